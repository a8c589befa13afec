#include "viewer/browse/browser.h"

#include <QDir>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QScrollBar>
#include <QToolBar>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "viewer/base/app_settings.h"
#include "viewer/base/oem_config.h"
#include "viewer/base/paths.h"
#include "viewer/browse/browser_window.h"
#include "viewer/browse/folder_model.h"
#include "viewer/capture/capture.h"
#include "viewer/capture/output_pages.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/misc_options.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/file_dialogs.h"
#include "viewer/widgets/icons.h"
#include "viewer/widgets/messages.h"

namespace skylarq {
namespace {

QString CaptureFolderNow() { return CaptureFolder(AstronomyMode() ? settings::kAstroFolder : settings::kAutoFolder); }

/// The folders of the disk as a tree, with the way back and forward and the capture folder above it.
class FolderPane : public QWidget {
 public:
  FolderPane(Shell& shell, Browser& browser, QWidget* parent) : QWidget(parent), shell_(shell), browser_(browser) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setIconSize(kToolIconSize);
    for (const char* id : {"browse.back", "browse.forward", "-", "browse.show", "browse.capturefolder", "-",
                           "browse.explorecapture", "browse.explorerecord"}) {
      if (QString(id) == "-") {
        bar->addSeparator();
      } else if (QAction* action = shell.Commands().Action(id)) {
        bar->addAction(action);
        if (QWidget* button = bar->widgetForAction(action)) {
          button->setProperty(kFolderTip, id);
          button->installEventFilter(this);
        }
      }
    }
    layout->addWidget(bar);
    tree_ = new QTreeView(this);
    // A folder chosen that is taken away or renamed, or one on the way to it, leaves the choice to the nearest folder
    // that is still there, the one it was in. Told before the tree, whose own choice would be a folder beside it. The
    // browser goes there when it showed what went; one that was sent where the tree has no row, as to a hidden
    // folder, stays where it is.
    connect(&model_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& above, int first, int last) {
              for (QModelIndex at = tree_->currentIndex(); at.isValid(); at = at.parent()) {
                if (at.parent() == above && at.row() >= first && at.row() <= last) {
                  const QString gone = model_.filePath(at);
                  const QString shown = browser_.Folder();
                  following_ = shown != gone && !shown.startsWith(gone + '/');
                  tree_->setCurrentIndex(above);
                  following_ = false;
                  return;
                }
              }
            });
    tree_->setModel(&model_);
    tree_->header()->hide();
    // As wide as the names, so that deep down the pane scrolls sideways to them.
    tree_->header()->setStretchLastSection(false);
    tree_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    const QModelIndex root = model_.index(QDir::rootPath());
    tree_->setRootIndex(root);
    model_.SetOpen(root, true);
    connect(tree_, &QTreeView::expanded, this, [this](const QModelIndex& index) { model_.SetOpen(index, true); });
    connect(tree_, &QTreeView::collapsed, this, [this](const QModelIndex& index) { model_.SetOpen(index, false); });
    layout->addWidget(tree_);
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
      // The row that tells of a folder being read is no folder.
      if (const QString path = model_.filePath(index); !following_ && !path.isEmpty()) browser_.Go(path);
    });
    connect(tree_, &QTreeView::doubleClicked, this, [this] {
      if (kDoubleClickFolders.Get()) browser_.Show();
    });
    // Folders that come and go above it move the rows: the folder it was sent to stays in sight if it was.
    for (const auto& [before, after] :
         {std::pair(&QAbstractItemModel::rowsAboutToBeInserted, &QAbstractItemModel::rowsInserted),
          std::pair(&QAbstractItemModel::rowsAboutToBeRemoved, &QAbstractItemModel::rowsRemoved)}) {
      connect(&model_, before, this, [this] { keepInSight_ = placing_ && IsCurrentInSight(); });
      connect(&model_, after, this, [this] {
        if (std::exchange(keepInSight_, false) && !IsCurrentInSight()) {
          ScrollToCurrent(QAbstractItemView::PositionAtCenter);
        }
      });
    }
    // Once the user takes the tree in hand, it no longer moves under the pointer: a slow folder read while they click,
    // expand or scroll would otherwise carry the next click to another folder.
    tree_->installEventFilter(this);
    tree_->viewport()->installEventFilter(this);
    // The column widens as the names on the way are listed.
    connect(tree_->horizontalScrollBar(), &QAbstractSlider::rangeChanged, this, [this] {
      if (placing_) ShowCurrentName();
    });
    // The tree measures the names about those in sight as it lays them out, and not again as it scrolls: a longer one
    // scrolled into sight later would be cut short.
    connect(tree_->verticalScrollBar(), &QAbstractSlider::valueChanged, tree_,
            [this] { tree_->resizeColumnToContents(0); });
    for (const QScrollBar* scroll : {tree_->verticalScrollBar(), tree_->horizontalScrollBar()}) {
      connect(scroll, &QAbstractSlider::actionTriggered, this, [this] { placing_ = false; });
    }
    connect(&browser_, &Browser::FolderChanged, this, &FolderPane::Follow);
    Follow(browser_.Folder().isEmpty() ? QDir::homePath() : browser_.Folder());
  }

 protected:
  /// A folder that cannot be listed cannot be watched: shown again, the pane checks the folders known in it.
  void showEvent(QShowEvent* event) override {
    model_.CheckUnlisted();
    QWidget::showEvent(event);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::ToolTip && watched->property(kFolderTip).isValid()) {
      const QString tip = FolderTip(watched->property(kFolderTip).toString());
      if (tip.isEmpty()) return QWidget::eventFilter(watched, event);
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, static_cast<QWidget*>(watched));
      return true;
    }
    if (type == QEvent::MouseButtonPress || type == QEvent::Wheel || type == QEvent::KeyPress) placing_ = false;
    // Sent to a folder while hidden behind another pane, it placed the row for the size it had then; it places it
    // again once the tree has taken its size.
    if (type == QEvent::Resize && watched == tree_->viewport() && placing_) {
      QMetaObject::invokeMethod(
          this,
          [this] {
            if (placing_) ScrollToCurrent(QAbstractItemView::EnsureVisible);
          },
          Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
  }

 private:
  /// Whether the current folder's row lies within the pane's height; its name is brought into the width apart.
  bool IsCurrentInSight() const {
    const QRect place = tree_->visualRect(tree_->currentIndex());
    return place.height() > 0 && place.bottom() >= 0 && place.top() < tree_->viewport()->height();
  }

  void ScrollToCurrent(QAbstractItemView::ScrollHint hint) {
    tree_->scrollTo(tree_->currentIndex(), hint);
    ShowCurrentName();
  }

  /// The tree scrolls sideways only as far as the column starts, and deep down a name starts far beyond that: it is
  /// brought into the pane's width, whole if it fits, else from its branch on.
  void ShowCurrentName() {
    const QRect place = tree_->visualRect(tree_->currentIndex());
    const int left = place.left() - tree_->indentation();
    const int width = tree_->viewport()->width();
    int shift = 0;
    if (place.right() - left >= width || left < 0) {
      shift = left;
    } else if (place.right() >= width) {
      shift = place.right() - width + 1;
    }
    tree_->horizontalScrollBar()->setValue(tree_->horizontalScrollBar()->value() + shift);
  }

  void Follow(const QString& folder) {
    const QModelIndex index = model_.index(folder);
    if (!index.isValid() || tree_->currentIndex() == index) return;
    following_ = true;
    tree_->setCurrentIndex(index);
    ScrollToCurrent(QAbstractItemView::EnsureVisible);
    following_ = false;
    placing_ = true;
  }

  /// The tip of a button that goes to a folder names the folder, which is read without making it; the buttons of
  /// no folder, and those of a folder that is not to be had, keep their usual tip.
  QString FolderTip(const QString& id) const {
    QString folder;
    const char* verb = "ids_open";
    if (id == "browse.capturefolder") {
      folder = CaptureFolderNow();
      verb = "ids_browse";
    } else if (id == "browse.explorecapture") {
      folder = CaptureFolderNow();
    } else if (id == "browse.explorerecord") {
      folder = shell_.Service<Capture>().RecordFolder(false);
    }
    return folder.isEmpty() ? QString() : Tr(verb) + ' ' + QDir::toNativeSeparators(folder);
  }

  static constexpr const char* kFolderTip = "folderTip";

  Shell& shell_;
  Browser& browser_;
  FolderModel model_;
  QTreeView* tree_ = nullptr;
  bool following_ = false;
  bool placing_ = false;  ///< bringing the folder it was sent to into sight, until the user takes the tree in hand
  bool keepInSight_ = false;
};

BrowserWindow* ActiveBrowser(Shell& shell) { return shell.ActiveWindowAs<BrowserWindow>(); }

void AddSortCommands(Shell& shell) {
  struct SortRow {
    const char* id;
    const char* text;
    SortKey key;
  };
  static constexpr SortRow kRows[] = {
      {"browse.sortname", "ids_sortname", SortKey::Name},       {"browse.sorttype", "ids_sorttype", SortKey::Type},
      {"browse.sortsize", "ids_sortsize", SortKey::Size},       {"browse.sortwidth", "ids_sortwidth", SortKey::Width},
      {"browse.sortheight", "ids_sortheight", SortKey::Height},
  };
  for (const SortRow& row : kRows) {
    shell.AddCommand({.id = row.id,
                      .text = row.text,
                      .group = "browse.sort",
                      .run = [&shell, key = row.key] { ActiveBrowser(shell)->SetSort(key); },
                      .enabled = [&shell] { return ActiveBrowser(shell) && ActiveBrowser(shell)->AllLoaded(); },
                      .checked = [key = row.key] { return kBrowseSortBy.Get() == static_cast<int>(key); }});
  }
  for (const bool descending : {false, true}) {
    shell.AddCommand({.id = descending ? "browse.descending" : "browse.ascending",
                      .text = descending ? "ids_descending" : "ids_ascending",
                      .group = "browse.sort",
                      .run = [&shell, descending] { ActiveBrowser(shell)->SetDescending(descending); },
                      .enabled = [&shell] { return ActiveBrowser(shell) && ActiveBrowser(shell)->AllLoaded(); },
                      .checked = [descending] { return kBrowseDescending.Get() == descending; }});
  }
  for (const bool large : {true, false}) {
    shell.AddCommand(
        {.id = large ? "browse.large" : "browse.small",
         .text = large ? "ids_largeicons" : "ids_smallicons",
         .group = "browse.icons",
         .run = [&shell, large] { ActiveBrowser(shell)->SetMode(large ? TileMode::Large : TileMode::Small); },
         .enabled = [&shell] { return ActiveBrowser(shell) != nullptr; },
         .checked = [large] { return kBrowseLarge.Get() == large; }});
  }
}

/// The items a job over several files takes: the selected ones when two or more are, else all of them; in tile order.
std::vector<const BrowseItem*> JobItems(BrowserWindow& window) {
  std::vector<const BrowseItem*> items;
  const std::vector<int> selected = window.View().Selected();
  if (selected.size() >= 2) {
    for (const int i : selected) items.push_back(&window.Items()[static_cast<size_t>(i)]);
  } else {
    for (const BrowseItem& item : window.Items()) items.push_back(&item);
  }
  return items;
}

void AddJoinJobCommands(Shell& shell) {
  struct JobRow {
    const char* id;
    const char* text;
    JoinJob job;
    bool only24Bit;  ///< the fusion takes colour pictures alone, so it waits for the loader to know them all
    const char* shortcut;
  };
  static constexpr JobRow kRows[] = {
      {"browse.stitch", "ids_cmdstitch", JoinJob::Stitch, false, "Ctrl+Shift+T"},
      {"browse.hdr", "ids_cmdhdr", JoinJob::Hdr, false, nullptr},
      {"browse.edf", "ids_cmdedf", JoinJob::FocusStack, true, "Ctrl+F"},
  };
  for (const JobRow& row : kRows) {
    shell.AddCommand({.id = row.id,
                      .text = row.text,
                      .shortcut = row.shortcut,
                      .run =
                          [&shell, job = row.job] {
                            QStringList paths;
                            for (const BrowseItem* item : JobItems(*ActiveBrowser(shell))) paths << item->Source();
                            shell.Hooks().processFiles(job, paths);
                          },
                      .enabled =
                          [&shell, only24Bit = row.only24Bit] {
                            if (!shell.Hooks().processFiles || !ActiveBrowser(shell)) return false;
                            if (ActiveBrowser(shell)->View().SelectedCount() == 1) return false;
                            const std::vector<const BrowseItem*> items = JobItems(*ActiveBrowser(shell));
                            return items.size() >= 2 &&
                                   (!only24Bit || std::ranges::all_of(items, [](const BrowseItem* item) {
                                     return item->bitCount == 24;
                                   }));
                          }});
  }
}

}  // namespace

Browser::Browser(Shell& shell)
    : shell_(shell), cache_(std::make_shared<ThumbnailCache>(ThumbnailCache::DefaultFolder())) {
  if (settings::kSaveCurrentDirectory.Get() && QFileInfo(kBrowseFolder.Get()).isDir()) folder_ = kBrowseFolder.Get();
  if (folder_.isEmpty()) folder_ = QDir::homePath();
  back_ << folder_;
  connect(&shell, &Shell::WindowClosing, this, [this](DocumentWindow* window) {
    if (window == window_) window_ = nullptr;
  });
}

BrowserWindow& Browser::Show() {
  if (!window_) {
    auto window = std::make_unique<BrowserWindow>(shell_, cache_);
    window_ = window.get();
    shell_.AddWindow(std::move(window));
    window_->SetFolder(folder_);
  } else {
    shell_.ActivateWindow(*window_);
  }
  return *window_;
}

void Browser::Visit(const QString& folder) {
  folder_ = folder;
  if (settings::kSaveCurrentDirectory.Get()) kBrowseFolder.Set(folder);
  if (window_) window_->SetFolder(folder);
  emit FolderChanged(folder);
}

void Browser::Go(const QString& folder) {
  const QString cleaned = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  if (cleaned == folder_) return;
  back_ << cleaned;
  Visit(cleaned);
}

void Browser::Back() {
  if (!CanGoBack()) return;
  forward_ << back_.takeLast();
  Visit(back_.last());
}

void Browser::Forward() {
  if (!CanGoForward()) return;
  back_ << forward_.takeLast();
  Visit(back_.last());
}

namespace {

bool CanComposeSelection(BrowserWindow& window) {
  const std::vector<int> selected = window.View().Selected();
  if (selected.empty()) return false;
  static constexpr int kColourBits[] = {24, 30, 33, 36, 42, 48};
  const QSize size = window.Items()[static_cast<size_t>(selected.front())].imageSize;
  return std::ranges::all_of(selected, [&](int i) {
    const BrowseItem& item = window.Items()[static_cast<size_t>(i)];
    return item.loaded && item.imageSize == size &&
           (item.grey8 || std::ranges::find(kColourBits, item.bitCount) != std::end(kColourBits));
  });
}

/// Opens the selected files, or goes to the windows that show them already, and composes their pictures with the
/// channels in the order in which the files were picked. A file that does not open ends it; its window says why. So
/// does one that opens as video, whose frames pass by where a channel needs a picture that stays; what opened before
/// stays open.
void ComposeSelectedFiles(Shell& shell, BrowserWindow& window) {
  QList<DocumentPtr> documents;
  for (const int i : window.View().Selected(true)) {
    const QString source = window.Items()[static_cast<size_t>(i)].Source();
    shell.OpenPath(source);
    const DocumentPtr opened = shell.ActiveDocument();
    if (!opened || QFileInfo(opened->Path()).canonicalFilePath() != QFileInfo(source).canonicalFilePath()) return;
    if (!IsStillKind(opened->Kind())) return ShowInformation(Tr("ids_errfiletype") + '\n' + source);
    documents << opened;
  }
  shell.Hooks().composeImages(documents);
}

}  // namespace

void BrowseFolderOf(Shell& shell, const QString& path) {
  Browser& browser = shell.Service<Browser>();
  browser.Go(QFileInfo(path).absolutePath());
  browser.Show();
  if (kAutoFoldersPane.Get()) shell.ShowPane("folders");
}

void RegisterBrowser(Shell& shell) {
  Browser& browser = shell.Service<Browser>();
  shell.AddCommand(
      {.id = "browse.show", .text = "ids_cmdbrowse", .icon = "folder", .shortcut = "Ctrl+B", .run = [&shell, &browser] {
         // The pane of folders is the only way to choose another folder, so a browser that opens
         // comes with it.
         const bool opening = !browser.Window();
         browser.Show();
         if (opening) shell.ShowPane("folders");
       }});
  shell.AddCommand({.id = "file.browsefolder",
                    .text = "ids_browsefolder",
                    .run = [&shell] { BrowseFolderOf(shell, shell.ActiveDocument()->Path()); },
                    .enabled =
                        [&shell] {
                          const DocumentPtr document = shell.ActiveDocument();
                          return document && !document->Path().isEmpty() && !IsUrl(document->Path());
                        }});
  shell.AddCommand({.id = "browse.back",
                    .text = "ids_back",
                    .icon = "chevron-left",
                    .run = [&browser] { browser.Back(); },
                    .enabled = [&browser] { return browser.CanGoBack(); }});
  shell.AddCommand({.id = "browse.forward",
                    .text = "ids_forward",
                    .icon = "chevron-right",
                    .run = [&browser] { browser.Forward(); },
                    .enabled = [&browser] { return browser.CanGoForward(); }});
  shell.AddCommand({.id = "browse.capturefolder", .text = "ids_browsecapture", .icon = "camera", .run = [&browser] {
                      const QString folder = CaptureFolderNow();
                      QDir().mkpath(folder);
                      browser.Go(folder);
                    }});
  shell.AddCommand({.id = "browse.explorecapture", .text = "ids_explorecapture", .icon = "open", .run = [] {
                      // A new user has no captures yet: the folder is made, as browsing to it makes it, so that the
                      // desktop is given one that is there.
                      const QString folder = CaptureFolderNow();
                      QDir().mkpath(folder);
                      OpenWithDesktop(folder);
                    }});
  shell.AddCommand({.id = "browse.explorerecord", .text = "ids_explorerecord", .icon = "record", .run = [&shell] {
                      OpenWithDesktop(shell.Service<Capture>().RecordFolder());
                    }});
  shell.AddCommand({.id = "browse.refresh",
                    .text = "ids_refresh",
                    .icon = "refresh",
                    .shortcut = "F5",
                    .run = [&shell] { ActiveBrowser(shell)->Refresh(); },
                    .enabled = [&shell] { return ActiveBrowser(shell) != nullptr; }});
  shell.AddCommand({.id = "browse.clearcache",
                    .text = "ids_clearcache",
                    .shortcut = "Ctrl+Alt+Shift+C",
                    .run = [&browser] { browser.Cache()->Clear(); },
                    .enabled = [&shell] { return ActiveBrowser(shell) != nullptr; }});
  shell.AddCommand({.id = "edit.pasteshortcut",
                    .text = "ids_cmdpasteshortcut",
                    .run = [&shell] { ActiveBrowser(shell)->PasteShortcuts(); },
                    .enabled = [&shell] { return ActiveBrowser(shell) && ActiveBrowser(shell)->CanPasteShortcuts(); }});
  shell.AddCommand({.id = "browse.properties",
                    .text = "ids_cmdbrowseproperties",
                    .icon = "properties",
                    .run =
                        [&shell] {
                          BrowserWindow& window = *ActiveBrowser(shell);
                          const BrowseItem& item =
                              window.Items()[static_cast<size_t>(window.View().Selected().front())];
                          shell.Hooks().showFileProperties(item.Source(), item.imageSize, item.bitCount);
                        },
                    .enabled =
                        [&shell] {
                          return shell.Hooks().showFileProperties && ActiveBrowser(shell) &&
                                 ActiveBrowser(shell)->View().SelectedCount() == 1;
                        }});
  shell.AddCommand(
      {.id = "browse.open",
       .text = "ids_cmdbrowseopen",
       .run =
           [&shell] {
             for (const QString& path : ActiveBrowser(shell)->SelectedPaths()) shell.OpenPath(path);
           },
       .enabled = [&shell] { return ActiveBrowser(shell) && ActiveBrowser(shell)->View().SelectedCount() > 0; }});
  AddSortCommands(shell);
  AddJoinJobCommands(shell);
  shell.AddCommand({.id = "browse.colorcomposite",
                    .text = "ids_cmdcolorcomposite",
                    .run = [&shell] { ComposeSelectedFiles(shell, *ActiveBrowser(shell)); },
                    .enabled =
                        [&shell] {
                          return shell.Hooks().composeImages && ActiveBrowser(shell) &&
                                 CanComposeSelection(*ActiveBrowser(shell));
                        }});
  shell.AddPane(
      {.id = "folders", .title = "ids_panefolders", .icon = "folder", .create = [&shell, &browser](QWidget* parent) {
         return new FolderPane(shell, browser, parent);
       }});
  MiscOptions& options = shell.Service<MiscOptions>();
  options.Add(CheckOption("ids_miscbrowse", "ids_miscdblclickfolders", kDoubleClickFolders));
  options.Add(CheckOption("ids_miscbrowse", "ids_miscautofolderspane", kAutoFoldersPane));
}

}  // namespace skylarq
