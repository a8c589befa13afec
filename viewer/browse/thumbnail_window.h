#pragma once

#include <QHash>

#include "viewer/browse/tile_view.h"
#include "viewer/view/document_window.h"
#include "viewer/view/edit_target.h"

namespace skylarq {

class Shell;

/// Every open picture and the live video as a tile, in the order of opening. A tile's picture is made at its display
/// size off the user-interface thread; the live tile follows the camera while it can be seen.
class ThumbnailWindow : public DocumentWindow, public EditTarget {
  Q_OBJECT

 public:
  explicit ThumbnailWindow(Shell& shell);

  TileView& View() { return *view_; }
  /// The windows that the tiles stand for, in tile order.
  const QList<DocumentWindow*>& Shown() const { return shown_; }
  QList<DocumentWindow*> SelectedWindows() const;
  /// The pictures of the selected tiles; the live tile is left out unless `video` keeps it.
  QList<DocumentPtr> SelectedDocuments(Order order = Order::Tiles, Video video = Video::LeftOut) const override;
  /// After a question, closes the windows of the selected tiles without asking to save them.
  void DeleteSelected();

  bool CanEdit(Edit edit) const override;
  void RunEdit(Edit edit) override;
  /// Only selecting and deleting tiles: a picture pasted or dropped here opens as a new window, as anywhere else.
  bool Takes(Edit edit) const override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  /// What became of the last change of a tile's picture.
  struct Renewal {
    bool running = false;  // its picture is being made
    bool wanted = false;   // it changed since, or while the tiles could not be seen
  };

  void Add(DocumentWindow* window);
  void Remove(DocumentWindow* window);
  /// Makes a tile's picture anew off the user-interface thread, one job per tile at a time; a change meanwhile is made
  /// next, from the newest picture. A video tile follows only while the tiles can be seen.
  void Renew(DocumentWindow* window);
  void SetPictures(DocumentWindow* window, const std::pair<QImage, QImage>& pictures);
  void UpdateStatus();

  Shell& shell_;
  TileView* view_;
  QList<DocumentWindow*> shown_;
  QHash<DocumentWindow*, Renewal> renewals_;
};

/// The window of tiles and its commands.
void RegisterThumbnails(Shell& shell);

}  // namespace skylarq
