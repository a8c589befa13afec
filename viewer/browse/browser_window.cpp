#include "viewer/browse/browser_window.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <optional>

#include "viewer/base/jobs.h"
#include "viewer/base/oem_config.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/progress_dialog.h"

namespace skylarq {
namespace {

constexpr int kChangeDelayMs = 300;
constexpr int kSweepPeriodMs = 300000;

// A link whose file is gone is there all the same.
bool IsOnDisk(const QString& path) {
  const QFileInfo info(path);
  return info.exists() || info.isSymLink();
}

struct Found {
  QString path;
  DiskState state = DiskState::Unchanged;
  BrowseItem item;
};

}  // namespace

struct BrowserWindow::Checked {
  uint64_t generation = 0;
  std::vector<Found> found;
  std::vector<BrowseItem> added;
  bool unlisted = false;  ///< the folder could not be listed, and nothing was checked
};

BrowserWindow::BrowserWindow(Shell& shell, std::shared_ptr<const ThumbnailCache> cache, FolderLister list)
    : DocumentWindow(WindowKind::Browse),
      shell_(shell),
      cache_(std::move(cache)),
      list_(list),
      view_(new TileView(this)),
      loader_(cache_, TileGeometry::Of(TileMode::Large).box, TileGeometry::Of(TileMode::Small).box, this) {
  setWindowTitle(Tr("ids_browse"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  view_->SetMode(kBrowseLarge.Get() ? TileMode::Large : TileMode::Small);
  const qreal ratio = devicePixelRatioF();
  loader_.SetBoxes(static_cast<int>(TileGeometry::Of(TileMode::Large).box * ratio),
                   static_cast<int>(TileGeometry::Of(TileMode::Small).box * ratio));

  connect(&loader_, &ThumbnailLoader::Loaded, this, &BrowserWindow::Loaded);
  connect(&loader_, &ThumbnailLoader::Idle, this, [this] {
    if (Sort() >= SortKey::Size) ApplySort();
    UpdateStatus();
  });
  connect(view_, &TileView::FirstVisibleChanged, this, [this] { QueueLoads(); });
  connect(view_, &TileView::SelectionChanged, this, &BrowserWindow::UpdateStatus);
  connect(view_, &TileView::DragRequested, this, &BrowserWindow::StartDrag);
  connect(view_, &TileView::DeletePressed, this, [this](bool forGood) {
    if (view_->SelectedCount() > 0) DeleteSelected(forGood);
  });
  view_->dropAction = [this](const QDropEvent& event) {
    if (ReadFileMime(event.mimeData()).paths.isEmpty()) return Qt::IgnoreAction;
    const std::optional<Transfer> kind = DropKind(event);
    return kind ? DropActionOf(*kind) : Qt::IgnoreAction;
  };
  view_->drop = [this](QDropEvent* event) { Drop(event); };
  connect(view_, &TileView::Activated, this, [this] { shell_.Commands().Run("browse.open"); });
  connect(view_, &TileView::ContextMenuRequested, this, [this](QPoint at) {
    static const MenuLayout kMenu = {"browse.open",
                                     kSeparator,
                                     "edit.cut",
                                     "edit.copy",
                                     "edit.pasteasnew",
                                     "edit.pasteshortcut",
                                     "edit.delete",
                                     kSeparator,
                                     {"ids_menusort", {MenuItem::Group("browse.sort")}},
                                     {"ids_menuicons", {MenuItem::Group("browse.icons")}},
                                     "browse.refresh",
                                     kSeparator,
                                     "browse.properties",
                                     kSeparator,
                                     "browse.stitch",
                                     "browse.hdr",
                                     "browse.colorcomposite",
                                     "browse.edf"};
    // The astronomy edition's menu ends with Stitch: exposure merges, composites and focus stacking serve microscopy.
    static const MenuLayout kAstronomyMenu(kMenu.begin(), kMenu.end() - 3);
    shell_.Commands().Update();
    QMenu menu(this);
    shell_.Commands().FillMenu(menu, AstronomyMode() ? kAstronomyMenu : kMenu);
    menu.exec(at);
  });

  changed_.setSingleShot(true);
  changed_.setInterval(kChangeDelayMs);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, &changed_, qOverload<>(&QTimer::start));
  connect(&changed_, &QTimer::timeout, this, &BrowserWindow::CheckDisk);
  check_.setInterval(CheckPeriodMs(0));
  connect(&check_, &QTimer::timeout, this, [this] {
    if (loader_.IsIdle()) CheckDisk();
  });
  check_.start();
  // Now and then one of the cache's subfolders loses the files of pictures that are gone.
  auto* sweep = new QTimer(this);
  connect(sweep, &QTimer::timeout, this, [cache = cache_] {
    RunInBackground(
        qApp, [cache] { cache->Sweep(QRandomGenerator::global()->bounded(ThumbnailCache::kSubfolders)); }, [] {});
  });
  sweep->start(kSweepPeriodMs);
}

void BrowserWindow::SetFolder(const QString& folder) {
  const QString cleaned = folder.isEmpty() ? QString() : QFileInfo(folder).absoluteFilePath();
  if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
  folder_ = cleaned;
  if (!folder_.isEmpty()) watcher_.addPath(folder_);
  emit FolderChanged(folder_);
  Refresh();
}

void BrowserWindow::Refresh() {
  loader_.NewGeneration();
  const uint64_t generation = ++listingGeneration_;
  if (folder_.isEmpty()) {
    listFailed_ = false;
    ApplyListing({});
    return;
  }
  listing_ = true;
  RunInBackground(
      this, [folder = folder_, list = list_] { return list(folder); },
      [this, generation](std::optional<std::vector<BrowseItem>> listing) {
        if (generation != listingGeneration_) return;
        listing_ = false;
        listFailed_ = !listing;
        // The status says that the folder could not be listed or read, lest it look empty. What it showed stays; what
        // another folder showed goes, as it would be taken for this one's.
        if (listing) {
          ApplyListing(std::move(*listing));
        } else if (listed_ != folder_) {
          ApplyListing({});
        } else {
          UpdateStatus();
          QueueLoads();
        }
      });
}

void BrowserWindow::ApplyListing(std::vector<BrowseItem> listing) {
  const bool sameFolder = listed_ == folder_;
  items_ = std::move(listing);
  listed_ = folder_;
  // The sizes that the other keys need come with the thumbnails; those keys sort when the loader is done.
  if (Sort() <= SortKey::Type) Reorder(SortOrder(items_, Sort(), Descending()));
  RebuildTiles();
  // Another folder starts at its top; the same one listed again stays where the user was.
  if (!sameFolder) view_->verticalScrollBar()->setValue(0);
  QueueLoads();
}

void BrowserWindow::RebuildTiles() {
  std::vector<Tile>& tiles = view_->Tiles();
  std::vector<Tile> kept;
  kept.swap(tiles);
  QHash<QString, int> old;
  old.swap(index_);
  tiles.reserve(items_.size());
  for (size_t i = 0; i < items_.size(); ++i) {
    const auto found = old.find(items_[i].path);
    if (found != old.end()) {
      tiles.push_back(std::move(kept[static_cast<size_t>(*found)]));
    } else {
      tiles.push_back({.caption = items_[i].FileName()});
    }
    index_.insert(items_[i].path, static_cast<int>(i));
  }
  view_->Relayout();
  check_.setInterval(CheckPeriodMs(static_cast<int>(items_.size())));
  UpdateStatus();
}

void BrowserWindow::ApplySort() {
  const std::vector<int> order = SortOrder(items_, Sort(), Descending());
  if (Reorder(order)) RebuildTiles();
}

bool BrowserWindow::Reorder(const std::vector<int>& order) {
  bool moved = false;
  for (size_t i = 0; i < order.size(); ++i) moved = moved || order[i] != static_cast<int>(i);
  if (!moved) return false;
  std::vector<BrowseItem> sorted;
  sorted.reserve(items_.size());
  for (const int i : order) sorted.push_back(std::move(items_[static_cast<size_t>(i)]));
  items_ = std::move(sorted);
  return true;
}

bool BrowserWindow::AllLoaded() const { return !listing_ && std::ranges::all_of(items_, &BrowseItem::loaded); }

void BrowserWindow::SetSort(SortKey key) {
  // The same key again sorts only what the change check appended since.
  const bool wanted = key != Sort() || resortWanted_;
  kBrowseSortBy.Set(static_cast<int>(key));
  resortWanted_ = false;
  if (wanted) ApplySort();
}

void BrowserWindow::SetDescending(bool descending) {
  if (descending == Descending()) return;
  kBrowseDescending.Set(descending);
  ApplySort();
}

void BrowserWindow::SetMode(TileMode mode) {
  kBrowseLarge.Set(mode == TileMode::Large);
  view_->SetMode(mode);
  QueueLoads();
}

void BrowserWindow::QueueLoads() {
  std::vector<ThumbnailJob> jobs;
  for (const int i : LoadOrder(static_cast<int>(items_.size()), view_->FirstVisible())) {
    const BrowseItem& item = items_[static_cast<size_t>(i)];
    if (!item.loaded) jobs.push_back({.key = item.path, .source = item.Source()});
  }
  loader_.Queue(jobs);
}

QImage BrowserWindow::Picture(const Thumbnail& thumbnail) const {
  QImage picture = ToQImage(thumbnail);
  picture.setDevicePixelRatio(devicePixelRatioF());
  return picture;
}

void BrowserWindow::Loaded(const ThumbnailResult& result) {
  const auto found = index_.find(result.key);
  if (found == index_.end()) return;
  BrowseItem& item = items_[static_cast<size_t>(*found)];
  if (item.Source() != result.source) return;
  item.loaded = true;
  item.fileTime = result.fileTime;
  item.imageSize = result.set.imageSize;
  item.bitCount = result.set.bitCount;
  item.grey8 = result.set.grey8;
  Tile& tile = view_->Tiles()[static_cast<size_t>(*found)];
  tile.large = Picture(result.set.large);
  tile.small = Picture(result.set.small);
  view_->UpdateTile(*found);
  if (item.loaded && view_->Tiles()[static_cast<size_t>(*found)].selected) UpdateStatus();
}

QStringList BrowserWindow::SelectedPaths() const {
  QStringList paths;
  for (const int i : view_->Selected()) paths << items_[static_cast<size_t>(i)].path;
  return paths;
}

void BrowserWindow::CheckDisk() {
  if (folder_.isEmpty() || listing_ || checking_) return;
  // What a check would find missing, a listing finds in the order of the sort.
  if (listFailed_) return Refresh();
  checking_ = true;
  const uint64_t generation = listingGeneration_;
  RunInBackground(
      this,
      [folder = folder_, items = items_, generation, list = list_] {
        Checked checked{.generation = generation};
        // Files of a folder that cannot be read seem gone: what it shows stays, and says why.
        std::optional<std::vector<BrowseItem>> listing = list(folder);
        if (!listing) {
          checked.unlisted = true;
          return checked;
        }
        QSet<QString> known;
        for (BrowseItem item : items) {
          known.insert(item.path);
          const DiskState state = CheckOnDisk(item);
          if (state != DiskState::Unchanged) checked.found.push_back({item.path, state, std::move(item)});
        }
        for (BrowseItem& item : *listing) {
          if (!known.contains(item.path)) checked.added.push_back(std::move(item));
        }
        return checked;
      },
      [this](const Checked& checked) {
        checking_ = false;
        if (checked.generation == listingGeneration_) ApplyCheck(checked);
      });
}

void BrowserWindow::ApplyCheck(const Checked& checked) {
  if (checked.unlisted) {
    listFailed_ = true;
    return UpdateStatus();
  }
  if (checked.found.empty() && checked.added.empty()) return;
  bool listChanged = !checked.added.empty();
  QSet<QString> gone;
  for (const Found& found : checked.found) {
    const auto at = index_.find(found.path);
    if (at == index_.end()) continue;
    if (found.state == DiskState::Gone) {
      gone.insert(found.path);
      listChanged = true;
      continue;
    }
    // The old picture goes at once: it shows what the file no longer holds. Its size stays until the new one comes.
    BrowseItem& item = items_[static_cast<size_t>(*at)];
    // A link that points elsewhere now leaves the thumbnails of the file it pointed at, which are still that file's.
    if (found.item.target == item.target) cache_->Remove(item.Source());
    item.target = found.item.target;
    item.loaded = false;
    item.bitCount = 0;
    Tile& tile = view_->Tiles()[static_cast<size_t>(*at)];
    tile.large = {};
    tile.small = {};
    view_->UpdateTile(*at);
  }
  if (listChanged) {
    std::erase_if(items_, [&gone](const BrowseItem& item) { return gone.contains(item.path); });
    for (const BrowseItem& item : checked.added) items_.push_back(item);
    RebuildTiles();
    resortWanted_ = true;
  }
  QueueLoads();
}

void BrowserWindow::UpdateStatus() {
  const std::vector<int> selected = view_->Selected();
  SetStatus(StatusField::SelectionCount, SelectionText(selected, static_cast<int>(items_.size())));
  SetStatus(StatusField::SelectedFile, SelectedFileText(items_, selected));
  SetStatus(StatusField::LoaderProgress, listFailed_ ? Tr("ids_browselistfailed") : LoadProgressText(items_, selected));
}

bool BrowserWindow::CanPaste() const {
  return !folder_.isEmpty() && !ReadFileMime(QApplication::clipboard()->mimeData()).paths.isEmpty();
}

bool BrowserWindow::CanEdit(Edit edit) const {
  switch (edit) {
    case Edit::Cut:
    case Edit::Copy:
    case Edit::Delete:
    case Edit::SelectNone: return view_->SelectedCount() > 0;
    case Edit::Paste: return CanPaste();
    case Edit::SelectAll: return !items_.empty();
  }
  return false;
}

void BrowserWindow::RunEdit(Edit edit) {
  switch (edit) {
    case Edit::Cut:
    case Edit::Copy:
      QApplication::clipboard()->setMimeData(
          MakeFileMime({.paths = SelectedPaths(), .cut = edit == Edit::Cut}).release());
      break;
    case Edit::Paste: {
      const FileList files = ReadFileMime(QApplication::clipboard()->mimeData());
      // What was cut is moved now; pasting it again would find nothing. What was not moved stays to be pasted.
      if (TransferHere(files.paths, files.cut ? Transfer::Move : Transfer::Copy) && files.cut) {
        QApplication::clipboard()->clear();
      }
      break;
    }
    case Edit::Delete: DeleteSelected(false); break;
    case Edit::SelectAll: view_->SelectAll(); break;
    case Edit::SelectNone: view_->SelectNone(); break;
  }
}

void BrowserWindow::PasteShortcuts() {
  if (CanPasteShortcuts()) TransferHere(ReadFileMime(QApplication::clipboard()->mimeData()).paths, Transfer::Link);
}

bool BrowserWindow::CanPasteShortcuts() const {
  // Files that were cut are on their way elsewhere; a link to them would soon point nowhere.
  return CanPaste() && !ReadFileMime(QApplication::clipboard()->mimeData()).cut;
}

bool BrowserWindow::TransferHere(const QStringList& paths, Transfer kind) {
  if (folder_.isEmpty() || paths.isEmpty()) return false;
  const auto ask = [](const QString& name, bool& forAll) {
    const QMessageBox::StandardButton answer =
        Ask(Tr("ids_replacefile", name),
            QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::NoToAll | QMessageBox::Cancel);
    forAll = answer == QMessageBox::YesToAll || answer == QMessageBox::NoToAll;
    if (answer == QMessageBox::Yes || answer == QMessageBox::YesToAll) return Conflict::Replace;
    if (answer == QMessageBox::No || answer == QMessageBox::NoToAll) return Conflict::Skip;
    return Conflict::Cancel;
  };
  const std::optional<std::vector<TransferStep>> plan = PlanTransfer(paths, folder_, kind, ask);
  if (!plan) return false;
  if (plan->empty()) return true;
  static constexpr const char* kTitles[] = {"ids_copyingfiles", "ids_movingfiles", "ids_linkingfiles"};
  QStringList failed;
  // The window may close while the files move or a failure is shown, as when the program is told to end.
  const QPointer<BrowserWindow> self(this);
  const bool finished = RunWithProgress(this, Tr(kTitles[static_cast<int>(kind)]),
                                        [&](JobControl& job) { failed = RunTransfer(*plan, kind, job); });
  if (!failed.isEmpty()) ShowError(Tr("ids_transferfailed", failed.join('\n')));
  if (self) CheckDisk();
  return finished && failed.isEmpty();
}

void BrowserWindow::DeleteSelected(bool forGood) {
  const QStringList paths = SelectedPaths();
  if (paths.isEmpty()) return;
  // The browser may close while a question or a failure is shown, as when the program is told to end: what the user
  // confirmed is done all the same, and the folder is looked at only while the browser is open.
  const QPointer<BrowserWindow> self(this);
  QStringList left = paths;
  if (!forGood) {
    // The trash lies in the data folder, which a new account may not have yet.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    if (!Confirm(Tr("ids_confirmtrash", static_cast<int>(paths.size())))) return;
    left.clear();
    for (const QString& path : paths) {
      if (!QFile::moveToTrash(path) && IsOnDisk(path)) left << path;
    }
  }
  if (!left.isEmpty() && ConfirmIrreversible(Tr("ids_confirmdelete", static_cast<int>(left.size())))) {
    QStringList failed;
    for (const QString& path : left) {
      QFile file(path);
      if (!file.remove() && IsOnDisk(path)) failed << FailureLine(path, file.errorString());
    }
    if (!failed.isEmpty()) ShowError(Tr("ids_transferfailed", failed.join('\n')));
  }
  if (self) CheckDisk();
}

void BrowserWindow::StartDrag() {
  const QStringList paths = SelectedPaths();
  if (paths.isEmpty()) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(MakeFileMime({.paths = paths}).release());
  dragging_ = true;
  drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
  dragging_ = false;
  CheckDisk();
}

std::optional<Transfer> BrowserWindow::DropKind(const QDropEvent& event) const {
  if (folder_.isEmpty()) return std::nullopt;
  const std::optional<Transfer> wanted = DropTransfer(event.modifiers(), dragging_);
  if (!wanted) return std::nullopt;
  return OfferedTransfer(*wanted, event.possibleActions(), event.proposedAction());
}

void BrowserWindow::Drop(QDropEvent* event) {
  const FileList files = ReadFileMime(event->mimeData());
  if (files.paths.isEmpty()) return;
  // Nothing onto the folder that the files came from, where only links make sense, nor what the source does not allow.
  const std::optional<Transfer> found = DropKind(*event);
  if (!found) return;
  const Transfer kind = *found;
  // The source is told of a copy, so that it deletes nothing that the move below has not moved yet; the move runs
  // once the drag has ended and its source has let go.
  event->setDropAction(kind == Transfer::Link ? Qt::LinkAction : Qt::CopyAction);
  event->accept();
  QTimer::singleShot(0, this, [this, paths = files.paths, kind] { TransferHere(paths, kind); });
}

}  // namespace skylarq
