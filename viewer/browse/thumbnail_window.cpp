/*
 * Shows the shell's document windows as tiles and registers the commands that work on the selected
 * ones. `shown_` and the view's tiles run in parallel, so an index from the view is also an index
 * into `shown_`; Add and Remove change both together. A changed picture goes from the document's
 * signal to Renew, is scaled in the background and comes back through SetPictures. The commands
 * find their window through ActiveThumbnails, and many of their `run` functions use it unchecked,
 * relying on `enabled` having been true.
 */
#include "viewer/browse/thumbnail_window.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QVBoxLayout>
#include <algorithm>

#include "viewer/base/jobs.h"
#include "viewer/browse/browser.h"
#include "viewer/browse/thumbnail.h"
#include "viewer/capture/batch_save.h"
#include "viewer/capture/capture.h"
#include "viewer/capture/external_app.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/compare_window.h"
#include "viewer/view/live_video.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/file_dialogs.h"
#include "viewer/widgets/messages.h"

namespace skylarq {
namespace {

// Both thumbnails of a picture, made on a pool thread.
std::pair<QImage, QImage> Pictures(const SharedImage& image, int box, qreal ratio) {
  // A document without a picture gives two null images, which then replace whatever its tile
  // showed.
  if (!image) return {};
  // Boxes are in logical pixels and the thumbnails in device pixels: a box of 100 at a ratio of
  // 1.5 is filled with up to 150 pixels. A fraction is cut off by the cast.
  const ThumbnailSet set = MakeThumbnails(*image, static_cast<int>(box * ratio),
                                          static_cast<int>(TileGeometry::Of(TileMode::Small).box * ratio));
  QImage large = ToQImage(set.large);
  QImage small = ToQImage(set.small);
  // Tells Qt that the extra pixels are resolution and not size; without it the pictures would be
  // drawn larger than their box on a scaled screen.
  large.setDevicePixelRatio(ratio);
  small.setDevicePixelRatio(ratio);
  return {large, small};
}

ThumbnailWindow* ActiveThumbnails(Shell& shell) { return shell.ActiveWindowAs<ThumbnailWindow>(); }

/// The name of a picture, or "Video [camera]" for the live video.
QString CaptionOf(const ImageDocument& document) {
  if (IsStillKind(document.Kind())) return document.Title();
  return QStringLiteral("%1 [%2]").arg(Tr("ids_video"), document.Title());
}

}  // namespace

ThumbnailWindow::ThumbnailWindow(Shell& shell)
    : DocumentWindow(WindowKind::Thumbnail),
      shell_(shell),
      view_(new TileView(this, {.dragSelection = false, .openUnderPointer = true, .renumberOnSelectAll = false})) {
  // The same text labels the command "window.thumbnails", where the ampersand marks the access
  // key. A window title would show it as a character.
  setWindowTitle(Tr("ids_thumbnails").remove(u'&'));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  // The caption is one line of the window's font, with a little room.
  view_->SetGeometry(TileGeometry::OfWindows(fontMetrics().height() + 4));
  // The live video comes first, then the pictures in the order of opening.
  if (DocumentWindow* live = shell.LiveWindow()) Add(live);
  // Should the live window be in this list too, Add passes over it, since it is already shown.
  for (DocumentWindow* window : shell.Windows()) Add(window);
  connect(&shell, &Shell::WindowAdded, this, &ThumbnailWindow::Add);
  connect(&shell, &Shell::WindowClosing, this, &ThumbnailWindow::Remove);
  connect(view_, &TileView::SelectionChanged, this, &ThumbnailWindow::UpdateStatus);
  connect(view_, &TileView::DeletePressed, this, &ThumbnailWindow::DeleteSelected);
  // Works by index alone because `shown_` has the order of the tiles.
  connect(view_, &TileView::Activated, this, [this](int index) { shell_.ActivateWindow(*shown_[index]); });
  connect(view_, &TileView::ContextMenuRequested, this, [this](QPoint at) {
    static const MenuLayout kMenu = {"thumbnails.open",
                                     kSeparator,
                                     "thumbnails.quicksave",
                                     "thumbnails.batchsave",
                                     kSeparator,
                                     "thumbnails.close",
                                     "thumbnails.closeothers",
                                     "edit.delete",
                                     kSeparator,
                                     "edit.selectall",
                                     "edit.selectnone",
                                     kSeparator,
                                     "thumbnails.properties",
                                     "thumbnails.copypath",
                                     "thumbnails.browsefolder",
                                     "thumbnails.openfolder",
                                     "thumbnails.external",
                                     kSeparator,
                                     "thumbnails.compare",
                                     "thumbnails.colorcomposite",
                                     "thumbnails.stitch",
                                     "thumbnails.hdr",
                                     "thumbnails.edf",
                                     kSeparator,
                                     "report.current",
                                     "report.templates",
                                     kSeparator,
                                     "db.insertinto"};
    // Which commands are enabled depends on the selection at this moment, so they are brought up
    // to date before the menu is filled from them.
    shell_.Commands().Update();
    QMenu menu(this);
    shell_.Commands().FillMenu(menu, kMenu);
    menu.exec(at);
  });
  // Needed when no window was added above: Add sets the status only for a window it takes.
  UpdateStatus();
}

// Takes a window at most once, and only one that has a document; the rest of the class relies on
// this when it calls Document() on a shown window without a check. The window itself is refused as
// well, since the shell may announce it like any other.
void ThumbnailWindow::Add(DocumentWindow* window) {
  if (!window || window == this || !window->Document() || shown_.contains(window)) return;
  // The entry and its tile are both in place before the signals are connected and Renew is called,
  // because those look the window up in `shown_`.
  shown_ << window;
  view_->Tiles().push_back({.caption = CaptionOf(*window->Document())});
  view_->Relayout();
  const ImageDocument* document = window->Document().get();
  connect(document, &ImageDocument::ImageChanged, this, [this, window] { Renew(window); });
  connect(document, &ImageDocument::StateChanged, this, [this, window] {
    // Looked up anew for each signal: closing an earlier window moves the later tiles down, so an
    // index kept from Add would point at a neighbour.
    const int index = static_cast<int>(shown_.indexOf(window));
    if (index < 0) return;
    view_->Tiles()[static_cast<size_t>(index)].caption = CaptionOf(*window->Document());
    view_->UpdateTile(index);
  });
  Renew(window);
  UpdateStatus();
}

// Undoes Add for a window that is about to close. A window that was never shown, such as one
// without a document, is ignored.
void ThumbnailWindow::Remove(DocumentWindow* window) {
  const int index = static_cast<int>(shown_.indexOf(window));
  if (index < 0) return;
  shown_.removeAt(index);
  view_->Tiles().erase(view_->Tiles().begin() + index);
  // Cuts both connections that Add made from this document. Their functions hold a bare pointer to
  // the window and must not run once it is gone.
  disconnect(window->Document().get(), nullptr, this, nullptr);
  // A picture of this window may still be in the making. Its result finds no entry here and is
  // dropped without touching the window.
  renewals_.remove(window);
  view_->Relayout();
  UpdateStatus();
}

// Asks for new thumbnails of a window, with at most one job per window at a time. `wanted` records
// that the picture changed, `running` that a job is out. If a picture changes three times during a
// job, `wanted` is simply set three times, and one further job follows, which takes the newest
// picture.
void ThumbnailWindow::Renew(DocumentWindow* window) {
  if (!shown_.contains(window)) return;
  Renewal& renewal = renewals_[window];
  renewal.wanted = true;
  // The live video changes its picture with every frame: while a tile is being made, or cannot be seen, the frames
  // are skipped as the screen skips them, and the newest is made once it can.
  if (renewal.running || (!IsStillKind(window->Document()->Kind()) && !isVisible())) return;
  // Also clears `wanted`, so that finding it set at the end of the job means a change after this
  // point. A return above leaves it set, which is how a hidden live tile is remembered for
  // showEvent.
  renewal = {.running = true};
  // The picture, box and ratio are read here, before the job starts, so that the work itself uses
  // nothing of the window or its view.
  RunInBackground(
      this,
      [image = window->Document()->Image(), box = view_->Geometry().box, ratio = devicePixelRatioF()] {
        return Pictures(image, box, ratio);
      },
      [this, window](const std::pair<QImage, QImage>& pictures) {
        // Found again by key, as other windows may have been added or removed while the job ran,
        // and a reference taken before could be stale.
        const auto entry = renewals_.find(window);
        if (entry == renewals_.end()) return;  // its window closed meanwhile
        // Has to come before the call of Renew below, which would otherwise take the job for still
        // running and return.
        entry->running = false;
        const bool wanted = entry->wanted;
        SetPictures(window, pictures);
        if (wanted) Renew(window);
      });
}

// Catches up on the tiles whose renewal was put off while the window was hidden. Qt marks a widget
// visible before it sends this event, so the live tile now passes the test in Renew.
void ThumbnailWindow::showEvent(QShowEvent* event) {
  DocumentWindow::showEvent(event);
  QList<DocumentWindow*> stale;
  for (auto it = renewals_.cbegin(); it != renewals_.cend(); ++it) {
    // A tile with a job out is left alone, since the end of that job calls Renew by itself. The
    // windows are gathered first because Renew writes to `renewals_`, which is being walked here.
    if (it->wanted && !it->running) stale << it.key();
  }
  for (DocumentWindow* window : stale) Renew(window);
}

// Puts finished thumbnails into the window's tile, wherever that tile stands by now.
void ThumbnailWindow::SetPictures(DocumentWindow* window, const std::pair<QImage, QImage>& pictures) {
  const int index = static_cast<int>(shown_.indexOf(window));
  if (index < 0) return;
  Tile& tile = view_->Tiles()[static_cast<size_t>(index)];
  tile.large = pictures.first;
  tile.small = pictures.second;
  view_->UpdateTile(index);
}

// Returns a list of its own, so callers can close windows while walking it although each closing
// changes `shown_` and the selection.
QList<DocumentWindow*> ThumbnailWindow::SelectedWindows() const {
  QList<DocumentWindow*> windows;
  for (const int i : view_->Selected()) windows << shown_[i];
  return windows;
}

// The list can be shorter than the selection: unless video is kept, two pictures and the live tile
// selected together give two documents. An empty result therefore does not mean that nothing is
// selected.
QList<DocumentPtr> ThumbnailWindow::SelectedDocuments(Order order, Video video) const {
  QList<DocumentPtr> documents;
  for (const int i : view_->Selected(order == Order::Picked)) {
    if (video == Video::Kept || IsStillKind(shown_[i]->Document()->Kind())) documents << shown_[i]->Document();
  }
  return documents;
}

// One question covers the whole selection; the windows are then closed with SavePrompt::Skip. Each
// closing comes back through Remove, which is why the list is taken beforehand.
void ThumbnailWindow::DeleteSelected() {
  const QList<DocumentWindow*> windows = SelectedWindows();
  if (windows.isEmpty() || !Confirm(Tr("ids_deleteitem"))) return;
  for (DocumentWindow* window : windows) shell_.CloseWindow(*window, SavePrompt::Skip);
}

// Tells which edits this window answers at all, whatever its state; CanEdit tells whether one can
// be done now. With no tiles, Select All is still taken here but cannot be run.
bool ThumbnailWindow::Takes(Edit edit) const {
  return edit == Edit::SelectAll || edit == Edit::SelectNone || edit == Edit::Delete;
}

bool ThumbnailWindow::CanEdit(Edit edit) const {
  switch (edit) {
    case Edit::SelectAll: return !view_->Tiles().empty();
    case Edit::SelectNone:
    case Edit::Delete: return view_->SelectedCount() > 0;
    case Edit::Cut:
    case Edit::Copy:
    case Edit::Paste: return false;
  }
  // Reached only by a value that is none of the enumerators; the switch has no default case.
  return false;
}

void ThumbnailWindow::RunEdit(Edit edit) {
  switch (edit) {
    case Edit::SelectAll: return view_->SelectAll();
    case Edit::SelectNone: return view_->SelectNone();
    case Edit::Delete: return DeleteSelected();
    case Edit::Cut:
    case Edit::Copy:
    case Edit::Paste: return;
  }
}

void ThumbnailWindow::UpdateStatus() {
  // Selected tiles over all tiles, such as "2/7".
  SetStatus(StatusField::SelectionCount, QString("%1/%2").arg(view_->SelectedCount()).arg(view_->Tiles().size()));
}

namespace {

/// The pictures a job that joins several takes: those of the selected tiles, or of all when none is selected; in tile
/// order. The first picture's depth decides, and those of other depths are left out. A running live composition has no
/// picture: it takes no part, and so decides nothing.
QList<DocumentPtr> JoinSources(ThumbnailWindow& tiles) {
  QList<DocumentPtr> documents = tiles.SelectedDocuments();
  // The count of selected tiles is asked, not whether `documents` is empty. With the live tile
  // alone selected the list can be empty, and the job must not then fall back to every picture.
  if (tiles.View().SelectedCount() == 0) {
    for (DocumentWindow* window : tiles.Shown()) {
      if (IsStillKind(window->Document()->Kind())) documents << window->Document();
    }
  }
  static constexpr int kJoinableBits[] = {8, 24, 30, 33, 36, 42, 48};
  QList<DocumentPtr> joined;
  for (const DocumentPtr& document : documents) {
    // HasImage comes first because the depth is read through the image. A picture whose depth is
    // not listed is skipped before it can become the first one, which sets the depth for the rest.
    if (!document->HasImage() ||
        std::ranges::find(kJoinableBits, document->Image()->BitCount()) == std::end(kJoinableBits))
      continue;
    // Depths of 8, 24, 24 and 8 in tile order leave the two pictures of 8, although a 24 stands
    // between them.
    if (joined.isEmpty() || document->Image()->BitCount() == joined.front()->Image()->BitCount()) joined << document;
  }
  return joined;
}

// Registers the three commands that hand several pictures to one job. They differ only in their
// row: the identifier, the text, the job and whether the pictures must have 24 bits.
void AddJoinCommands(Shell& shell) {
  struct JoinRow {
    const char* id;
    const char* text;
    JoinJob job;
    bool only24Bit;
  };
  static constexpr JoinRow kRows[] = {
      {"thumbnails.stitch", "ids_cmdstitch", JoinJob::Stitch, false},
      {"thumbnails.hdr", "ids_cmdhdr", JoinJob::Hdr, false},
      {"thumbnails.edf", "ids_cmdedf", JoinJob::FocusStack, true},
  };
  for (const JoinRow& row : kRows) {
    shell.AddCommand(
        {.id = row.id,
         .text = row.text,
         .run = [&shell, job = row.job] { shell.Hooks().processImages(job, JoinSources(*ActiveThumbnails(shell))); },
         .enabled =
             [&shell, only24Bit = row.only24Bit] {
               // The hook can be unset, and the command is then disabled. Both tests must precede
               // JoinSources, which needs an active thumbnail window.
               if (!shell.Hooks().processImages || !ActiveThumbnails(shell)) return false;
               const QList<DocumentPtr> sources = JoinSources(*ActiveThumbnails(shell));
               // At least two pictures have to remain after the filtering, not merely be selected.
               // Looking at the first one's depth is enough, since JoinSources returns a single
               // depth.
               return sources.size() >= 2 && (!only24Bit || sources.front()->Image()->BitCount() == 24);
             }});
  }
}

}  // namespace

void RegisterThumbnails(Shell& shell) {
  AddJoinCommands(shell);
  // The live tile alone composes the live video; otherwise the pictures, their channels in the order in which their
  // tiles were picked.
  const auto compositeSources = [&shell] {
    // Requires an active thumbnail window: `enabled` below tests for one before it calls this, and
    // `run` counts on that test.
    const ThumbnailWindow& tiles = *ActiveThumbnails(shell);
    const QList<DocumentWindow*> windows = tiles.SelectedWindows();
    if (windows.size() == 1 && !IsStillKind(windows.front()->Document()->Kind())) {
      return QList<DocumentPtr>{windows.front()->Document()};
    }
    return tiles.SelectedDocuments(DocumentWindow::Order::Picked);
  };
  shell.AddCommand({.id = "thumbnails.colorcomposite",
                    .text = "ids_cmdcolorcomposite",
                    .run = [&shell, compositeSources] { shell.Hooks().composeImages(compositeSources()); },
                    .enabled =
                        [&shell, compositeSources] {
                          if (!shell.Hooks().composeImages || !shell.Hooks().canCompose || !ActiveThumbnails(shell)) {
                            return false;
                          }
                          const QList<DocumentPtr> sources = compositeSources();
                          // Only the first document is put to canCompose. With tiles picked in the
                          // order C, A, B that is C, not the leftmost one.
                          return !sources.isEmpty() && shell.Hooks().canCompose(*sources.front());
                        }});
  shell.AddCommand(
      {.id = "thumbnails.compare",
       .text = "ids_cmdcomparetiles",
       .run =
           [&shell] {
             // The list is built again when the command runs, and an empty one opens no window.
             std::vector<DocumentWindow*> sources = CompareList(shell, ActiveThumbnails(shell)->SelectedWindows());
             if (!sources.empty()) shell.AddWindow(std::make_unique<CompareWindow>(shell, std::move(sources)));
           },
       .enabled =
           [&shell] {
             return ActiveThumbnails(shell) && !CompareList(shell, ActiveThumbnails(shell)->SelectedWindows()).empty();
           }});
  shell.AddCommand({.id = "window.thumbnails", .text = "ids_thumbnails", .icon = "thumbnails", .run = [&shell] {
                      // Keeps to one thumbnail window: an existing one is brought forward, and
                      // only when the search finds none is another made.
                      for (DocumentWindow* window : shell.Windows()) {
                        if (auto* tiles = dynamic_cast<ThumbnailWindow*>(window)) return shell.ActivateWindow(*tiles);
                      }
                      shell.AddWindow(std::make_unique<ThumbnailWindow>(shell));
                    }});
  const auto hasSelection = [&shell] {
    return ActiveThumbnails(shell) && ActiveThumbnails(shell)->View().SelectedCount() > 0;
  };
  shell.AddCommand({.id = "thumbnails.close",
                    .text = "ids_cmdclosetiles",
                    .run =
                        [&shell] {
                          for (DocumentWindow* window : ActiveThumbnails(shell)->SelectedWindows()) {
                            // A window that does not close ends the loop; those after it stay
                            // open, and those before it are already closed.
                            if (!shell.CloseWindow(*window)) break;
                          }
                        },
                    .enabled = hasSelection});
  shell.AddCommand({.id = "thumbnails.closeothers",
                    .text = "ids_cmdcloseothertiles",
                    .run =
                        [&shell] {
                          ThumbnailWindow& tiles = *ActiveThumbnails(shell);
                          const QList<DocumentWindow*> keep = tiles.SelectedWindows();
                          // Walks a copy, since every closing makes Remove take an entry out of
                          // the list behind Shown(). `keep` is fetched before the loop for the
                          // same reason: selected tiles are known by index, and the indices shift.
                          for (DocumentWindow* window : QList<DocumentWindow*>(tiles.Shown())) {
                            if (!keep.contains(window) && !shell.CloseWindow(*window)) break;
                          }
                        },
                    .enabled =
                        [&shell] {
                          ThumbnailWindow* tiles = ActiveThumbnails(shell);
                          // Needs at least one tile outside the selection. With five tiles and
                          // none selected the command is enabled and closes all five.
                          return tiles && tiles->View().SelectedCount() < static_cast<int>(tiles->Shown().size());
                        }});
  shell.AddCommand({.id = "thumbnails.quicksave",
                    .text = "ids_cmdquicksave",
                    .icon = "quick-save",
                    .run =
                        [&shell] {
                          // In tile order; the tile of the camera or video file takes a still as its window's Quick
                          // Save does.
                          for (DocumentWindow* window : ActiveThumbnails(shell)->SelectedWindows()) {
                            const DocumentPtr document = window->Document();
                            if (IsStillKind(document->Kind())) {
                              QuickSaveDocuments(shell, {document});
                            } else {
                              shell.Service<Capture>().QuickSave();
                            }
                          }
                        },
                    .enabled =
                        [&shell] {
                          const ThumbnailWindow* tiles = ActiveThumbnails(shell);
                          if (!tiles) return false;
                          // A camera or video file takes no still until its source runs.
                          const bool live = shell.Service<LiveVideo>().Session() != nullptr;
                          // One selected tile that can give a picture is enough, and an empty
                          // selection gives false. A still needs an image, the live tile a running
                          // session.
                          return std::ranges::any_of(tiles->SelectedWindows(), [live](const DocumentWindow* window) {
                            const DocumentPtr& document = window->Document();
                            return IsStillKind(document->Kind()) ? document->HasImage() : live;
                          });
                        }});
  // Serves both `run` and `enabled`, so what is saved is chosen by the same rule that enabled the
  // command. It needs an active thumbnail window, which `enabled` checks first.
  const auto unsaved = [&shell] {
    QList<DocumentPtr> documents;
    for (const DocumentPtr& document : ActiveThumbnails(shell)->SelectedDocuments()) {
      if (document->HasImage() && document->NeedsSave()) documents << document;
    }
    return documents;
  };
  shell.AddCommand({.id = "thumbnails.batchsave",
                    .text = "ids_cmdbatchsave",
                    .icon = "batch-save",
                    .run = [&shell, unsaved] { RunBatchSave(shell, unsaved()); },
                    .enabled = [&shell, unsaved] { return ActiveThumbnails(shell) && !unsaved().isEmpty(); }});
  // The file of the one picture selected.
  const auto selectedPath = [&shell] {
    const ThumbnailWindow* tiles = ActiveThumbnails(shell);
    const QList<DocumentWindow*> windows = tiles ? tiles->SelectedWindows() : QList<DocumentWindow*>();
    // No selection, several tiles or the live tile all give an empty string, so the same function
    // finds the file and decides through `hasPath` whether the command is enabled.
    if (windows.size() != 1 || !IsStillKind(windows.front()->Document()->Kind())) return QString();
    const QString& path = windows.front()->Document()->Path();
    // Asks the disk each time: a picture never saved, or one whose file has since been deleted,
    // counts as having no path.
    return QFileInfo(path).isFile() ? QFileInfo(path).absoluteFilePath() : QString();
  };
  const auto hasPath = [selectedPath] { return !selectedPath().isEmpty(); };
  shell.AddCommand({.id = "thumbnails.properties",
                    .text = "ids_cmdfileproperties",
                    .icon = "properties",
                    .run =
                        [&shell, selectedPath] {
                          // front() relies on `hasPath`: it is true only with exactly one still
                          // picture selected, so the list has that one entry.
                          const DocumentPtr document = ActiveThumbnails(shell)->SelectedDocuments().front();
                          const SharedImage& image = document->Image();
                          // A document without an image is shown with an invalid size and a depth
                          // of 0.
                          shell.Hooks().showFileProperties(selectedPath(),
                                                           image ? QSize(image->Width(), image->Height()) : QSize(),
                                                           image ? image->BitCount() : 0);
                        },
                    .enabled = [&shell, hasPath] { return shell.Hooks().showFileProperties && hasPath(); }});
  // As the picture's own window copies it: the path, or the title of a picture that has no file yet.
  const auto selectedName = [&shell] {
    const ThumbnailWindow* tiles = ActiveThumbnails(shell);
    const QList<DocumentWindow*> windows = tiles ? tiles->SelectedWindows() : QList<DocumentWindow*>();
    if (windows.size() != 1 || !IsStillKind(windows.front()->Document()->Kind())) return QString();
    const DocumentPtr& document = windows.front()->Document();
    // Unlike `selectedPath`, this does not ask whether the file exists, so the path of a deleted
    // file can still be copied.
    return document->Path().isEmpty() ? document->Title() : QDir::toNativeSeparators(document->Path());
  };
  shell.AddCommand({.id = "thumbnails.copypath",
                    .text = "ids_cmdcopyfullpath",
                    .run = [selectedName] { QGuiApplication::clipboard()->setText(selectedName()); },
                    .enabled = [selectedName] { return !selectedName().isEmpty(); }});
  shell.AddCommand({.id = "thumbnails.browsefolder",
                    .text = "ids_browsefolder",
                    .run = [&shell, selectedPath] { BrowseFolderOf(shell, selectedPath()); },
                    .enabled = hasPath});
  // Opens the directory that holds the file: for /pics/a.tif that is /pics.
  shell.AddCommand({.id = "thumbnails.openfolder",
                    .text = "ids_cmdopenfolder",
                    .run = [selectedPath] { OpenWithDesktop(QFileInfo(selectedPath()).absolutePath()); },
                    .enabled = hasPath});
  // One tile selected; a selected live tile is left alone, though its own window offers the command.
  const auto externalSource = [&shell]() -> DocumentPtr {
    const ThumbnailWindow* tiles = ActiveThumbnails(shell);
    const QList<DocumentWindow*> windows = tiles ? tiles->SelectedWindows() : QList<DocumentWindow*>();
    // A null document stands for no tile or several, and `enabled` tests for just that. The live
    // tile's document is returned like any other, so `run` has to check the kind itself.
    return windows.size() == 1 ? windows.front()->Document() : nullptr;
  };
  shell.AddCommand({.id = "thumbnails.external",
                    .text = "ids_cmdexternal",
                    .run =
                        [&shell, externalSource] {
                          const DocumentPtr document = externalSource();
                          if (IsStillKind(document->Kind())) OpenInExternalApp(shell, document);
                        },
                    .enabled = [externalSource] { return HasExternalApp() && externalSource(); }});
  shell.AddCommand({.id = "thumbnails.open",
                    .text = "ids_cmdbrowseopen",
                    .run =
                        [&shell] {
                          // With several tiles selected only the first in the list is activated;
                          // `hasSelection` ensures that there is one.
                          const QList<DocumentWindow*> windows = ActiveThumbnails(shell)->SelectedWindows();
                          shell.ActivateWindow(*windows.front());
                        },
                    .enabled = hasSelection});
}

}  // namespace skylarq
