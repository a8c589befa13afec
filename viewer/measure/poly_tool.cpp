#include "viewer/measure/poly_tool.h"

#include <QApplication>
#include <array>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/layer_overlay.h"
#include "viewer/measure/model/poly.h"
#include "viewer/measure/model/tool_defaults.h"
#include "viewer/view/image_canvas.h"
#include "viewer/view/shell.h"
#include "viewer/view/tool.h"

namespace skylarq {
namespace {

struct PolygonToolRow {
  const char* id;
  MeaType type;
  const char* text;
  const char* icon;
};

// The order of the Measure menu, after the shapes of two points.
constexpr std::array kPolygonTools{
    PolygonToolRow{"poly", MeaType::Poly, "ids_polygon", "measure-poly"},
    PolygonToolRow{"poly2", MeaType::Poly2, "ids_freepolygon", "measure-poly2"},
    PolygonToolRow{"curve2", MeaType::Curve2, "ids_curve", "measure-curve2"},
    PolygonToolRow{"curve1", MeaType::Curve1, "ids_freecurve", "measure-curve1"},
    PolygonToolRow{"linemulti", MeaType::LineMulti, "ids_linemulti", "measure-linemulti"},
    PolygonToolRow{"rect3", MeaType::Rect3, "ids_rect3p", "measure-rect3"},
    PolygonToolRow{"ellipse3p", MeaType::Ellipse3P, "ids_ellipse3p", "measure-ellipse3p"},
    PolygonToolRow{"ellipse5p", MeaType::Ellipse5P, "ids_ellipse5p", "measure-ellipse5p"},
    PolygonToolRow{"polyhollowness", MeaType::PolyHollowness, "ids_phollowness", "measure-hollowness"},
    PolygonToolRow{"ncr1", MeaType::Ncr1, "ids_ncr", "measure-ncr"},
    PolygonToolRow{"ncr2", MeaType::Ncr2, "ids_freencr", "measure-ncr"},
};

QPoint Whole(QPointF imagePoint) { return {qFloor(imagePoint.x()), qFloor(imagePoint.y())}; }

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
class PolygonTool final : public Overlay {
 public:
  PolygonTool(ImageCanvas& canvas, MeaType type, const char* text, const ToolDefaults& defaults)
      : canvas_(canvas), type_(type), text_(text), defaults_(defaults) {}

  void Paint(QPainter& /*painter*/, const PaintContext& /*context*/) override {}

  bool Press(const PointerEvent& event) override {
    const auto layers = canvas_.FindOverlay<LayerSetOverlay>();
    if (!layers) return false;
    if (event.button == Qt::RightButton) return RightPress(*layers, event);
    if (event.button != Qt::LeftButton) return false;
    LayerSet& set = layers->Edit();
    if (!set.ImageRect().Contains(Whole(event.image))) {
      if (!Object()) layers->Abort();
      QApplication::beep();
      return true;
    }
    buttonDown_ = true;
    const QPoint at = Whole(event.image);
    const int flags = MeasureKeyFlags(event.modifiers);
    if (PolyMobj* shape = Object()) {
      if (event.view == lastView_) return true;
      if (shape->IsVertexByPress()) {
        shape->TrackPoint(at, flags);
        if (shape->FixedPointCount() == shape->HandleCount()) {
          Finish(*layers);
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
    set.EnsureCurrentLayer();
    PolyMobj* made = shape.get();
    std::unique_ptr<Mobj> object = std::move(shape);
    object_ = set.AddToCurrentLayer(object);
    set.SetEditing(object_);
    set.Select(object_, false);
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
    return QCursor(Qt::CrossCursor);
  }

  void Release(const PointerEvent& event) override {
    const auto layers = canvas_.FindOverlay<LayerSetOverlay>();
    if (!layers || event.button != Qt::LeftButton) return;
    buttonDown_ = false;
    if (!layers->IsEditing() || !layers->Edit().ImageRect().Contains(Whole(event.image))) {
      // The inserted vertex goes on following the pointer until it is released inside the picture.
      if (insertedVertex_) QApplication::beep();
      return;
    }
    if (PolyMobj* shape = Object(); shape && shape->kind == MobjKind::Curve) {
      if (shape->AddPoint(Whole(event.image), MeasureKeyFlags(event.modifiers) | kKeyPolygonPoint)) {
        lastView_ = event.view;
        Repaint();
      }
    }
    if (std::exchange(insertedVertex_, 0) != 0) {
      layers->Edit().SetEditing(kNoObject);
      layers->Commit(Tr(text_));
    }
  }

  bool KeyPress(const QKeyEvent& event) override {
    // Delete drops what is being drawn, and never the selection while this tool is in use.
    if (event.key() != Qt::Key_Delete) return false;
    Cancel();
    return true;
  }

  void Cancel() override {
    buttonDown_ = false;
    insertedVertex_ = 0;
    lastView_ = kNowhere;
    if (std::exchange(object_, kNoObject) == kNoObject) {
      if (const auto layers = canvas_.FindOverlay<LayerSetOverlay>(); layers && layers->IsEditing()) layers->Abort();
      return;
    }
    if (const auto layers = canvas_.FindOverlay<LayerSetOverlay>()) layers->Abort();
  }

 private:
  static constexpr QPoint kNowhere{INT32_MIN, INT32_MIN};

  /// The shape being drawn, in the layers being edited.
  PolyMobj* Object() const {
    if (object_ == kNoObject) return nullptr;
    const auto layers = canvas_.FindOverlay<LayerSetOverlay>();
    return layers && layers->IsEditing() ? dynamic_cast<PolyMobj*>(layers->Edit().Find(object_)) : nullptr;
  }

  /// The one selected object, when it is a shape of points; in the layers being edited, or else the document's.
  const PolyMobj* SelectedShape() const {
    const auto layers = canvas_.FindOverlay<LayerSetOverlay>();
    if (!layers) return nullptr;
    const std::shared_ptr<const LayerSet> shown = layers->Layers();
    const LayerSet* set = layers->IsEditing() ? &layers->Edit() : shown.get();
    if (!set || set->Selection().size() != 1) return nullptr;
    return dynamic_cast<const PolyMobj*>(set->Find(set->Selection().front()));
  }

  void Move(const PointerEvent& event) {
    const auto layers = canvas_.FindOverlay<LayerSetOverlay>();
    if (!layers || !layers->IsEditing() || !layers->Edit().ImageRect().Contains(Whole(event.image))) return;
    const QPoint at = Whole(event.image);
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

  void InsertVertex(LayerSetOverlay& layers, const PointerEvent& event) {
    LayerSet& set = layers.Edit();
    auto* shape = set.Selection().size() == 1 ? dynamic_cast<PolyMobj*>(set.Find(set.Selection().front())) : nullptr;
    const int handle = shape && TakesInsertedVertices(*shape) ? shape->HitTestHandle(event.image) : 0;
    insertedVertex_ = handle ? shape->InsertVertex(handle, Whole(event.image)) : 0;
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
      if (done) Finish(layers);
    } else if (twoContours || shape->FixedPointCount() != 0) {
      if (!done) {
        Cancel();
      } else if (!twoContours) {
        // The right button steps back one point, which then follows the pointer.
        shape->TrackPoint(Whole(event.image), MeasureKeyFlags(event.modifiers));
      }
    } else if (done) {
      Finish(layers);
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
      layers.Commit(Tr(text_));
    } else {
      layers.Abort();
    }
    Repaint();
  }

  void Finish(LayerSetOverlay& layers) {
    if (PolyMobj* shape = Object()) shape->finished = true;
    const ObjectHandle done = std::exchange(object_, kNoObject);
    lastView_ = kNowhere;
    LayerSet& set = layers.Edit();
    set.SetEditing(kNoObject);
    set.Select(done, false);
    layers.Commit(Tr(text_));
  }

  ImageCanvas& canvas_;
  MeaType type_;
  const char* text_;  ///< names the undo step
  const ToolDefaults& defaults_;
  ObjectHandle object_ = kNoObject;
  bool buttonDown_ = false;
  QPoint lastView_ = kNowhere;
  int insertedVertex_ = 0;  ///< the handle of a vertex that follows the pointer until the release
};

}  // namespace

void RegisterPolygonTools(Shell& shell, const ToolDefaults& defaults) {
  for (const PolygonToolRow& row : kPolygonTools) {
    shell.AddTool(
        {.id = row.id,
         .text = row.text,
         .icon = row.icon,
         .group = "measure.tools",
         .make = [&defaults, type = row.type, text = row.text](ToolContext& context) -> std::unique_ptr<Overlay> {
           return std::make_unique<PolygonTool>(context.canvas, type, text, defaults);
         }});
  }
}

}  // namespace skylarq
