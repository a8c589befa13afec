#include "viewer/browse/thumbnail_window.h"

#include <QMenu>
#include <QVBoxLayout>

#include "viewer/base/jobs.h"
#include "viewer/browse/thumbnail.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/live_video.h"
#include "viewer/view/shell.h"

namespace skylarq {
namespace {

// Both thumbnails of a picture, made on a pool thread.
std::pair<QImage, QImage> Pictures(const SharedImage& image, qreal ratio) {
  if (!image) return {};
  const ThumbnailSet set = MakeThumbnails(*image, static_cast<int>(96 * ratio), static_cast<int>(32 * ratio));
  QImage large = ToQImage(set.large);
  QImage small = ToQImage(set.small);
  large.setDevicePixelRatio(ratio);
  small.setDevicePixelRatio(ratio);
  return {large, small};
}

ThumbnailWindow* ActiveThumbnails(Shell& shell) { return shell.ActiveWindowAs<ThumbnailWindow>(); }

}  // namespace

ThumbnailWindow::ThumbnailWindow(Shell& shell)
    : DocumentWindow(WindowKind::Thumbnail), shell_(shell), view_(new TileView(this, {.dragSelection = false})) {
  setWindowTitle(Tr("ids_thumbnails"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  for (DocumentWindow* window : shell.Windows()) Add(window);
  connect(&shell, &Shell::WindowAdded, this, &ThumbnailWindow::Add);
  connect(&shell, &Shell::WindowClosing, this, &ThumbnailWindow::Remove);
  connect(view_, &TileView::SelectionChanged, this, &ThumbnailWindow::UpdateStatus);
  connect(view_, &TileView::Activated, this, [this](int index) { shell_.ActivateWindow(*shown_[index]); });
  connect(view_, &TileView::ContextMenuRequested, this, [this](QPoint at) {
    static const MenuLayout kMenu = {"thumbnails.open", kSeparator, "thumbnails.close", "thumbnails.closeothers"};
    shell_.Commands().Update();
    QMenu menu(this);
    shell_.Commands().FillMenu(menu, kMenu);
    menu.exec(at);
  });
  if (LiveSession* session = shell.Service<LiveVideo>().Session()) {
    connect(session, &LiveSession::FrameChanged, this, &ThumbnailWindow::RenewLive);
  }
  connect(&shell.Service<LiveVideo>(), &LiveVideo::Started, this, [this](LiveSession* session) {
    connect(session, &LiveSession::FrameChanged, this, &ThumbnailWindow::RenewLive);
  });
  UpdateStatus();
}

void ThumbnailWindow::Add(DocumentWindow* window) {
  if (!window || window == this || !window->Document() || shown_.contains(window)) return;
  shown_ << window;
  view_->Tiles().push_back({.caption = window->Document()->Title()});
  view_->Relayout();
  const ImageDocument* document = window->Document().get();
  connect(document, &ImageDocument::ImageChanged, this, [this, window] { Renew(window); });
  connect(document, &ImageDocument::StateChanged, this, [this, window] {
    const int index = static_cast<int>(shown_.indexOf(window));
    if (index < 0) return;
    view_->Tiles()[static_cast<size_t>(index)].caption = window->Document()->Title();
    view_->UpdateTile(index);
  });
  Renew(window);
  UpdateStatus();
}

void ThumbnailWindow::Remove(DocumentWindow* window) {
  const int index = static_cast<int>(shown_.indexOf(window));
  if (index < 0) return;
  shown_.removeAt(index);
  view_->Tiles().erase(view_->Tiles().begin() + index);
  disconnect(window->Document().get(), nullptr, this, nullptr);
  view_->Relayout();
  UpdateStatus();
}

void ThumbnailWindow::Renew(DocumentWindow* window) {
  if (!shown_.contains(window)) return;
  RunInBackground(
      this, [image = window->Document()->Image(), ratio = devicePixelRatioF()] { return Pictures(image, ratio); },
      [this, window](const std::pair<QImage, QImage>& pictures) { SetPictures(window, pictures); });
}

void ThumbnailWindow::RenewLive() {
  DocumentWindow* live = shell_.LiveWindow();
  LiveSession* session = shell_.Service<LiveVideo>().Session();
  // One frame at a time, and only while the tiles can be seen; the rest are skipped as the screen skips them.
  if (!live || !session || liveBusy_ || !isVisible() || !shown_.contains(live)) return;
  const SharedImage image = session->CurrentFrame().image;
  if (!image) return;
  liveBusy_ = true;
  RunInBackground(
      this, [image, ratio = devicePixelRatioF()] { return Pictures(image, ratio); },
      [this, live](const std::pair<QImage, QImage>& pictures) {
        liveBusy_ = false;
        SetPictures(live, pictures);
      });
}

void ThumbnailWindow::SetPictures(DocumentWindow* window, const std::pair<QImage, QImage>& pictures) {
  const int index = static_cast<int>(shown_.indexOf(window));
  if (index < 0) return;
  Tile& tile = view_->Tiles()[static_cast<size_t>(index)];
  tile.large = pictures.first;
  tile.small = pictures.second;
  view_->UpdateTile(index);
}

QList<DocumentWindow*> ThumbnailWindow::SelectedWindows() const {
  QList<DocumentWindow*> windows;
  for (const int i : view_->Selected()) windows << shown_[i];
  return windows;
}

QList<DocumentPtr> ThumbnailWindow::SelectedDocuments(Order order) const {
  QList<DocumentPtr> documents;
  for (const int i : view_->Selected(order == Order::Picked)) documents << shown_[i]->Document();
  return documents;
}

void ThumbnailWindow::UpdateStatus() {
  SetStatus(StatusField::SelectionCount, QString("%1, %2").arg(view_->SelectedCount()).arg(view_->Tiles().size()));
}

void RegisterThumbnails(Shell& shell) {
  shell.AddCommand({.id = "window.thumbnails", .text = "ids_thumbnails", .icon = "thumbnails", .run = [&shell] {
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
                          for (DocumentWindow* window : QList<DocumentWindow*>(tiles.Shown())) {
                            if (!keep.contains(window) && !shell.CloseWindow(*window)) break;
                          }
                        },
                    .enabled = hasSelection});
  shell.AddCommand({.id = "thumbnails.open",
                    .text = "ids_cmdbrowseopen",
                    .run =
                        [&shell] {
                          const QList<DocumentWindow*> windows = ActiveThumbnails(shell)->SelectedWindows();
                          shell.ActivateWindow(*windows.front());
                        },
                    .enabled = hasSelection});
}

}  // namespace skylarq
