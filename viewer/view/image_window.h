#pragma once

#include <functional>

#include "viewer/view/document_window.h"
#include "viewer/view/image_canvas.h"

class QGridLayout;

namespace skylarq {

class RectangleOverlay;
class Shell;

/// The window of a still, and the base of the windows of video. A feature adds its overlays to each one when the
/// shell says `WindowAdded`.
class ImageWindow : public DocumentWindow {
  Q_OBJECT

 public:
  ImageWindow(Shell& shell, DocumentPtr document);

  ImageCanvas& Canvas() const { return *canvas_; }

  /// Asked before the window closes and before the question whether to save; false keeps it open.
  std::function<bool(SavePrompt prompt)> mayClose;
  bool QueryClose(SavePrompt prompt) override { return !mayClose || mayClose(prompt); }

  /// Lays widgets along the top and the left of the canvas. Their first pixel is level with the viewport's, so they
  /// map through `Canvas().View()`. The window owns them; hide them to take them away.
  void SetRulers(QWidget* top, QWidget* left, QWidget* corner);
  /// Lays a bar below the canvas.
  void AddBottomBar(QWidget* bar);

  /// In the picture's pixels; empty when nothing is selected.
  QRect Selection() const;
  void SetSelection(const QRect& rect);
  /// What shows the selection and lets the user move and resize it, for a tool that draws new ones.
  RectangleOverlay& SelectionOverlay() const { return *selection_; }

  std::optional<Zoom> CurrentZoom() const override;
  void SetZoom(Zoom zoom) override { canvas_->SetZoom(zoom); }
  void FitZoom(FitMode mode) override { canvas_->Fit(mode); }
  QPointF ViewCentre() const override { return canvas_->View().Centre(); }
  void CentreOn(QPointF imagePoint) override { canvas_->CentreOn(imagePoint); }

 signals:
  void SelectionChanged();

 private:
  void ShowDocumentImage();
  void ShowPixelStatus();
  void OnSelectionChanged();
  void ApplyInterpolation();

  QGridLayout* layout_;
  ImageCanvas* canvas_;
  std::shared_ptr<RectangleOverlay> selection_;
  std::optional<QPointF> pointer_;
};

/// "640 × 480".
QString SizeText(QSize size);

}  // namespace skylarq
