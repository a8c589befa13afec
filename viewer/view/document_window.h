#pragma once

#include <QWidget>
#include <map>

#include "viewer/base/zoom.h"
#include "viewer/document/image_document.h"
#include "viewer/view/status_field.h"

namespace skylarq {

/// Decides the fields of the status bar and the tab's icon.
enum class WindowKind { Image, Video, Browse, Thumbnail, Stitch, Edf, Compare, Database };

/// Whether closing a window asks to save what it holds, or discards it as the user chose.
enum class SavePrompt { Ask, Skip };

/// Dragged from a live view; dropping it on the main window captures a still.
inline const QString kLiveSnapshotFormat = "application/x-skylarq-live-snapshot";

/// One tab of the main window. The tab shows the window's title, which follows the document when there is one.
class DocumentWindow : public QWidget {
  Q_OBJECT

 public:
  /// A window that shows one image or video.
  explicit DocumentWindow(DocumentPtr document);
  /// A window without a document of its own, such as the browser. It sets its own title.
  explicit DocumentWindow(WindowKind kind);

  WindowKind Kind() const;
  /// Null for a window without a document.
  const DocumentPtr& Document() const { return document_; }

  /// Asked before the window closes and before the question whether to save, which `prompt` says is skipped when the
  /// user has chosen to discard the window. False keeps it open.
  virtual bool QueryClose(SavePrompt /*prompt*/) { return true; }

  /// Nothing while the window shows no picture; the zoom commands are disabled then.
  virtual std::optional<Zoom> CurrentZoom() const { return std::nullopt; }
  /// Zooms about the centre, within the window's own limits.
  virtual void SetZoom(Zoom /*zoom*/) {}
  virtual void FitZoom(FitMode /*mode*/) {}
  /// The picture's point at the centre of the window. Full screen restores it together with the zoom.
  virtual QPointF ViewCentre() const { return {}; }
  virtual void CentreOn(QPointF /*imagePoint*/) {}

  /// The pictures that the window's commands act on: its own document, or those of the tiles chosen in a window of
  /// tiles, in the order of the tiles or in the order in which they were picked. A chosen tile of the live video is
  /// left out, as it holds no picture of its own, unless the command must know of it.
  enum class Order { Tiles, Picked };
  enum class Video { LeftOut, Kept };
  virtual QList<DocumentPtr> SelectedDocuments(Order order = Order::Tiles, Video video = Video::LeftOut) const;

  /// What a field of the status bar shows while this window is the active one.
  void SetStatus(StatusField field, StatusValue value) { status_[field] = std::move(value); }
  StatusValue Status(StatusField field) const;

 private:
  void FollowDocument();

  const DocumentPtr document_;
  const WindowKind kind_ = WindowKind::Image;
  std::map<StatusField, StatusValue> status_;
};

}  // namespace skylarq
