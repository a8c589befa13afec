#include "viewer/measure/poly_tool.h"

#include <QApplication>
#include <optional>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/creation_base.h"
#include "viewer/measure/layer_overlay.h"
#include "viewer/measure/model/poly.h"
#include "viewer/measure/model/tool_defaults.h"
#include "viewer/view/image_canvas.h"
#include "viewer/view/tool.h"

namespace skylarq {
namespace {

/// The kinds whose vertices a selected object lets Ctrl+press insert, and those that Shift or Ctrl with the right
/// button remove.
bool TakesInsertedVertices(const PolyMobj& shape) {
  return shape.kind == MobjKind::Polygon || shape.kind == MobjKind::Polyline ||
         shape.kind == MobjKind::PolyHollowness || shape.kind == MobjKind::Ncr;
}
bool GivesUpVertices(const PolyMobj& shape) {
  return shape.kind == MobjKind::Polygon || shape.kind == MobjKind::PolyHollowness || shape.kind == MobjKind::Ncr;
}

/// Draws one shape of a list of points. A vertex shape takes a point at each press while its last point follows the
/// pointer; a free-hand one takes the points of a drag, each at least the user's spacing from the one before. The
/// rectangle and the ellipses end at their number of points, the others at a right press (the two-contour shapes at
/// one for each contour), and the whole shape goes to the document as one undo step. With nothing being drawn,
/// Ctrl+press on a vertex of the one selected polygon inserts one after it, which follows the drag, and Shift or Ctrl
/// with a right press removes the vertex under the pointer.
class PolygonTool final : public CreationToolBase {
 public:
  PolygonTool(ImageCanvas& canvas, MeaType type, const char* text, const ToolDefaults& defaults, Shell& shell)
      : CreationToolBase(canvas, shell, text), type_(type), defaults_(defaults) {}

  bool Press(const PointerEvent& event) override {
    const auto layers = Layers();
    if (!layers) return false;
    if (event.button == Qt::RightButton) return RightPress(*layers, event);
    if (event.button != Qt::LeftButton) return false;
    LayerSet& set = layers->Edit();
    if (!set.ImageRect().Contains(WholePixel(event.image))) {
      // A vertex being inserted goes on following the pointer.
      if (!Object() && insertedVertex_ == 0) layers->Abort();
      QApplication::beep();
      return true;
    }
    buttonDown_ = true;
    const QPoint at = WholePixel(event.image);
    const int flags = MeasureKeyFlags(event.modifiers);
    if (insertedVertex_ != 0 && !Object()) {
      // A vertex released beyond the picture has followed the pointer since: the press puts it down.
      PutDownInsertedVertex(*layers, at, flags);
      return true;
    }
    if (PolyMobj* shape = Object()) {
      if (event.view == lastView_) return true;
      if (shape->IsVertexByPress()) {
        shape->TrackPoint(at, flags);
        if (shape->FixedPointCount() == shape->HandleCount()) {
          Done();
          return true;
        }
        shape->AddPoint(at, flags);
        lastView_ = event.view;
        if (shape->HasTwoContours() && shape->onSecondContour && shape->points2.size() == 1) {
          shape->AddPoint(at, flags);
        }
      } else if (shape->AddPoint(at, flags | kKeyPolygonPoint)) {
        lastView_ = event.view;
      }
      Repaint();
      return true;
    }
    if (event.modifiers & Qt::ControlModifier) {
      InsertVertex(*layers, event);
      return true;
    }
    std::unique_ptr<PolyMobj> shape = PolyMobj::ForType(type_, at);
    // Free-hand points are kept in 16 bits, which a larger picture would overflow.
    if (shape->IsFreehand() && (set.ImageRect().Normalised().x2 > kMaxCompactCoordinate ||
                                set.ImageRect().Normalised().y2 > kMaxCompactCoordinate)) {
      layers->Abort();
      QApplication::beep();
      return true;
    }
    ApplyToolDefaults(*shape, defaults_);
    lastView_ = event.view;
    PolyMobj* made = shape.get();
    Begin(set, std::move(shape));
    made->AddPoint(at, flags | (made->IsFreehand() ? kKeyPolygonPoint : 0));
    if (made->IsVertexByPress()) made->AddPoint(at, flags);
    Repaint();
    return true;
  }

  void Drag(const PointerEvent& event) override { Move(event); }

  std::optional<QCursor> Hover(const PointerEvent& event) override {
    Move(event);
    if (!Object() && (event.modifiers & (Qt::ShiftModifier | Qt::ControlModifier))) {
      if (const PolyMobj* shape = SelectedShape(); shape && TakesInsertedVertices(*shape)) {
        if (const int handle = shape->HitTestHandle(event.image)) return QCursor(shape->HandleCursor(handle));
      }
    }
    return CreationToolBase::Hover(event);
  }

  void Release(const PointerEvent& event) override {
    const auto layers = Layers();
    if (!layers || event.button != Qt::LeftButton) return;
    buttonDown_ = false;
    if (!layers->IsEditing() || !layers->Edit().ImageRect().Contains(WholePixel(event.image))) {
      // The inserted vertex goes on following the pointer until it is released inside the picture.
      if (insertedVertex_) QApplication::beep();
      return;
    }
    if (PolyMobj* shape = Object(); shape && shape->kind == MobjKind::Curve) {
      if (shape->AddPoint(WholePixel(event.image), MeasureKeyFlags(event.modifiers) | kKeyPolygonPoint)) {
        lastView_ = event.view;
        Repaint();
      }
    }
    if (insertedVertex_ != 0) PutDownInsertedVertex(*layers, std::nullopt, 0);
  }

  void Cancel() override {
    buttonDown_ = false;
    lastView_ = kNowhere;
    // A vertex being inserted is an edit of the layers without an object being made.
    if (std::exchange(insertedVertex_, 0) != 0 && !CreationToolBase::Busy()) {
      if (const auto layers = Layers(); layers && layers->IsEditing()) layers->Abort();
    }
    CreationToolBase::Cancel();
  }

 protected:
  bool Busy() const override { return CreationToolBase::Busy() || insertedVertex_ != 0; }

 private:
  static constexpr QPoint kNowhere{INT32_MIN, INT32_MIN};

  /// The shape being drawn, in the layers being edited.
  PolyMobj* Object() const { return dynamic_cast<PolyMobj*>(CreationToolBase::Object()); }

  /// The one selected object, when it is a shape of points; in the layers being edited, or else the document's.
  const PolyMobj* SelectedShape() const {
    const auto layers = Layers();
    if (!layers) return nullptr;
    const std::shared_ptr<const LayerSet> shown = layers->Layers();
    const LayerSet* set = layers->IsEditing() ? &layers->Edit() : shown.get();
    if (!set || set->Selection().size() != 1) return nullptr;
    return dynamic_cast<const PolyMobj*>(set->Find(set->Selection().front()));
  }

  void Move(const PointerEvent& event) {
    const auto layers = Layers();
    if (!layers || !layers->IsEditing() || !layers->Edit().ImageRect().Contains(WholePixel(event.image))) return;
    const QPoint at = WholePixel(event.image);
    const int flags = MeasureKeyFlags(event.modifiers);
    if (PolyMobj* shape = Object()) {
      if (event.view == lastView_) return;
      if (shape->IsVertexByPress() || !buttonDown_) {
        shape->TrackPoint(at, flags);
      } else if (shape->AddPoint(at, flags)) {
        lastView_ = event.view;
      }
      Repaint();
      return;
    }
    if (insertedVertex_ == 0) return;
    LayerSet& set = layers->Edit();
    if (set.Selection().size() != 1) return;
    if (auto* shape = dynamic_cast<PolyMobj*>(set.Find(set.Selection().front()))) {
      shape->MoveHandle(insertedVertex_, at, flags);
      Repaint();
    }
  }

  /// Ends the insertion of a vertex, moved to `at` first when given, as one undo step.
  void PutDownInsertedVertex(LayerSetOverlay& layers, std::optional<QPoint> at, int flags) {
    const int handle = std::exchange(insertedVertex_, 0);
    if (!layers.IsEditing()) return;
    LayerSet& set = layers.Edit();
    if (at && set.Selection().size() == 1) {
      if (auto* shape = dynamic_cast<PolyMobj*>(set.Find(set.Selection().front())))
        shape->MoveHandle(handle, *at, flags);
    }
    set.SetEditing(kNoObject);
    layers.Commit(Tr(Text()));
  }

  void InsertVertex(LayerSetOverlay& layers, const PointerEvent& event) {
    LayerSet& set = layers.Edit();
    auto* shape = set.Selection().size() == 1 ? dynamic_cast<PolyMobj*>(set.Find(set.Selection().front())) : nullptr;
    const int handle = shape && TakesInsertedVertices(*shape) ? shape->HitTestHandle(event.image) : 0;
    insertedVertex_ = handle ? shape->InsertVertex(handle, WholePixel(event.image)) : 0;
    if (insertedVertex_ == 0) return layers.Abort();
    set.SetEditing(set.Selection().front());
    Repaint();
  }

  bool RightPress(LayerSetOverlay& layers, const PointerEvent& event) {
    PolyMobj* shape = Object();
    if (!shape) {
      if (!(event.modifiers & (Qt::ShiftModifier | Qt::ControlModifier))) return false;
      RemoveVertex(layers, event.image);
      return true;
    }
    const bool twoContours = shape->HasTwoContours();
    const bool inner = twoContours && shape->onSecondContour;
    const bool done = shape->FinishCreation();
    // The next press starts afresh, even where the last one was.
    lastView_ = kNowhere;
    if (inner) {
      if (done) Done();
    } else if (twoContours || shape->FixedPointCount() != 0) {
      if (!done) {
        Cancel();
      } else if (!twoContours) {
        // The right button steps back one point, which then follows the pointer.
        shape->TrackPoint(WholePixel(event.image), MeasureKeyFlags(event.modifiers));
      }
    } else if (done) {
      Done();
    } else {
      Cancel();
    }
    Repaint();
    return true;
  }

  void RemoveVertex(LayerSetOverlay& layers, QPointF imagePoint) {
    LayerSet& set = layers.Edit();
    auto* shape = set.Selection().size() == 1 ? dynamic_cast<PolyMobj*>(set.Find(set.Selection().front())) : nullptr;
    bool removed = false;
    if (shape && GivesUpVertices(*shape)) {
      const int outer = static_cast<int>(shape->points.size());
      for (int handle = 1; handle <= shape->HandleCount() && !removed; ++handle) {
        const QRectF rect = shape->HandleRect(handle);
        if (imagePoint.x() < rect.left() || imagePoint.x() > rect.right() || imagePoint.y() < rect.top() ||
            imagePoint.y() > rect.bottom()) {
          continue;
        }
        const bool inner = handle > outer;
        removed = shape->DeleteVertex(inner ? handle - 1 - outer : handle - 1, inner);
        break;
      }
    }
    if (removed) {
      layers.Commit(Tr(Text()));
    } else {
      layers.Abort();
    }
    Repaint();
  }

  void Done() {
    lastView_ = kNowhere;
    Finish();
  }

  MeaType type_;
  const ToolDefaults& defaults_;
  bool buttonDown_ = false;
  QPoint lastView_ = kNowhere;
  int insertedVertex_ = 0;  ///< the handle of a vertex that follows the pointer until the release
};

}  // namespace

std::unique_ptr<Overlay> MakePolygonTool(ImageCanvas& canvas, MeaType type, const char* text,
                                         const ToolDefaults& defaults, Shell& shell) {
  return std::make_unique<PolygonTool>(canvas, type, text, defaults, shell);
}

}  // namespace skylarq
