#include "viewer/measure/creation_tools.h"

#include <QApplication>
#include <algorithm>
#include <array>

#include "viewer/calibration/options_store.h"
#include "viewer/document/image_document.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/layer_overlay.h"
#include "viewer/measure/layer_pane.h"
#include "viewer/measure/model/point.h"
#include "viewer/measure/model/rect.h"
#include "viewer/measure/model/tool_defaults.h"
#include "viewer/measure/select_tool.h"
#include "viewer/view/image_window.h"
#include "viewer/view/shell.h"
#include "viewer/view/tool.h"

namespace skylarq {
namespace {

struct CreationToolRow {
  const char* id;
  MeaType type;
  const char* text;
  const char* icon;
};

// The order of the Measure menu and its tool-bar group.
constexpr std::array kCreationTools{
    CreationToolRow{"point", MeaType::Point, "ids_point", "measure-point"},
    CreationToolRow{"line", MeaType::Line, "ids_line", "measure-line"},
    CreationToolRow{"vline", MeaType::VLine, "ids_vline", "measure-line"},
    CreationToolRow{"hline", MeaType::HLine, "ids_hline", "measure-line"},
    CreationToolRow{"line3p", MeaType::Line3P, "ids_line3p", "measure-line3p"},
    CreationToolRow{"vline3p", MeaType::VLine3P, "ids_vline3p", "measure-line3p"},
    CreationToolRow{"hline3p", MeaType::HLine3P, "ids_hline3p", "measure-line3p"},
    CreationToolRow{"rect", MeaType::Rect2, "ids_rect2p", "measure-rect"},
    CreationToolRow{"ellipse", MeaType::Ellipse2P, "ids_ellipse2p", "measure-ellipse"},
    CreationToolRow{"arrow", MeaType::Arrow, "ids_arrow", "measure-arrow"},
};

std::unique_ptr<Mobj> MakeObject(MeaType type, QPoint at) {
  if (type == MeaType::Point) return std::make_unique<PointMobj>(at);
  return std::make_unique<RectMobj>(*RectMobj::SubtypeOf(type), at);
}

/// Draws one object of its type: a press puts the first point, the drag the second and the release ends it; a
/// three-point line takes its third point with one more click. The object is handed to the document only when it is
/// whole, as one undo step; Escape, undo or another tool drop what is half made.
class CreationTool final : public Overlay {
 public:
  CreationTool(ImageCanvas& canvas, MeaType type, const char* text, const ToolDefaults& defaults)
      : canvas_(canvas), type_(type), text_(text), defaults_(defaults) {}

  void Paint(QPainter& /*painter*/, const PaintContext& /*context*/) override {}

  bool Press(const PointerEvent& event) override {
    if (event.button != Qt::LeftButton) return false;
    const auto layers = canvas_.FindOverlay<LayerSetOverlay>();
    if (!layers) return false;
    if (stage_ == Stage::ThirdPoint) return true;
    LayerSet& set = layers->Edit();
    set.EnsureCurrentLayer();
    std::unique_ptr<Mobj> object = MakeObject(type_, Clamped(set, event.image));
    ApplyToolDefaults(*object, defaults_);
    object_ = set.AddToCurrentLayer(object);
    set.SetEditing(object_);
    stage_ = Stage::SecondPoint;
    Repaint();
    return true;
  }

  void Drag(const PointerEvent& event) override {
    if (stage_ == Stage::SecondPoint) Track(event);
  }

  std::optional<QCursor> Hover(const PointerEvent& event) override {
    if (stage_ == Stage::ThirdPoint) Track(event);
    return QCursor(Qt::CrossCursor);
  }

  void Release(const PointerEvent& event) override {
    Mobj* object = Object();
    if (!object) return;
    Track(event);
    const auto* rect = dynamic_cast<const RectMobj*>(object);
    if (stage_ == Stage::SecondPoint && rect && rect->IsThreePoint()) {
      stage_ = Stage::ThirdPoint;
      return;
    }
    if (stage_ == Stage::SecondPoint && rect && rect->box.First() == rect->box.Second()) {
      // A click without a drag makes nothing worth keeping.
      return Cancel();
    }
    Finish();
  }

  bool KeyPress(const QKeyEvent& event) override {
    if (event.key() != Qt::Key_Escape || stage_ == Stage::None) return false;
    Cancel();
    return true;
  }

  void Cancel() override {
    if (stage_ == Stage::None) return;
    stage_ = Stage::None;
    object_ = kNoObject;
    if (const auto layers = canvas_.FindOverlay<LayerSetOverlay>()) layers->Abort();
  }

 private:
  enum class Stage { None, SecondPoint, ThirdPoint };

  Mobj* Object() const {
    const auto layers = canvas_.FindOverlay<LayerSetOverlay>();
    return stage_ == Stage::None || !layers || !layers->IsEditing() ? nullptr : layers->Edit().Find(object_);
  }

  /// Within the picture, whose far edges count as inside.
  static QPoint Clamped(const LayerSet& set, QPointF imagePoint) {
    const Box image = set.ImageRect();
    return {std::clamp(static_cast<int>(std::floor(imagePoint.x())), image.x1, image.x2),
            std::clamp(static_cast<int>(std::floor(imagePoint.y())), image.y1, image.y2)};
  }

  void Track(const PointerEvent& event) {
    Mobj* object = Object();
    if (!object) return;
    const auto layers = canvas_.FindOverlay<LayerSetOverlay>();
    const QPoint at = Clamped(layers->Edit(), event.image);
    auto* rect = dynamic_cast<RectMobj*>(object);
    // The first move after the second point places the third, which then follows the pointer.
    if (stage_ == Stage::ThirdPoint && rect && rect->pointCount == 2) {
      rect->AddPoint(at, MeasureKeyFlags(event.modifiers));
    } else {
      object->TrackPoint(at, MeasureKeyFlags(event.modifiers));
    }
    Repaint();
  }

  void Finish() {
    const auto layers = canvas_.FindOverlay<LayerSetOverlay>();
    if (Mobj* object = Object()) object->finished = true;
    stage_ = Stage::None;
    const ObjectHandle done = std::exchange(object_, kNoObject);
    LayerSet& set = layers->Edit();
    set.SetEditing(kNoObject);
    set.Select(done, false);
    layers->Commit(Tr(text_));
  }

  ImageCanvas& canvas_;
  MeaType type_;
  const char* text_;  ///< names the undo step
  const ToolDefaults& defaults_;
  Stage stage_ = Stage::None;
  ObjectHandle object_ = kNoObject;
};

void AttachLayers(Shell& shell, DocumentWindow* window) {
  auto* image = qobject_cast<ImageWindow*>(window);
  if (!image) return;
  ImageCanvas& canvas = image->Canvas();
  ImageDocument& document = *image->Document();
  canvas.AddOverlay(std::make_shared<LayerSetOverlay>(document, shell.Service<OptionsStore>()), OverlayLevel::Objects);
  QObject::connect(&document, &ImageDocument::LayersChanged, &canvas, [&canvas] { canvas.viewport()->update(); });
}

}  // namespace

void RegisterMeasureCanvas(Shell& shell) {
  ToolDefaults& defaults = shell.Service<ToolDefaults>();
  defaults.Load();
  QObject::connect(&shell, &Shell::WindowAdded, &shell,
                   [&shell](DocumentWindow* window) { AttachLayers(shell, window); });
  for (const CreationToolRow& row : kCreationTools) {
    shell.AddTool(
        {.id = row.id,
         .text = row.text,
         .icon = row.icon,
         .group = "measure.tools",
         .make = [&defaults, type = row.type, text = row.text](ToolContext& context) -> std::unique_ptr<Overlay> {
           return std::make_unique<CreationTool>(context.canvas, type, text, defaults);
         }});
  }
  RegisterObjectSelection(shell);
  RegisterLayerPane(shell);
}

}  // namespace skylarq
