#include "viewer/measure/creation_tools.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <array>
#include <tuple>
#include <utility>

#include "viewer/calibration/measure_defaults.h"
#include "viewer/calibration/options_store.h"
#include "viewer/calibration/units.h"
#include "viewer/document/image_document.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/creation_base.h"
#include "viewer/measure/csv_append.h"
#include "viewer/measure/group_commands.h"
#include "viewer/measure/layer_overlay.h"
#include "viewer/measure/layer_pane.h"
#include "viewer/measure/measure_files.h"
#include "viewer/measure/measure_options.h"
#include "viewer/measure/model/definition_store.h"
#include "viewer/measure/model/geometry.h"
#include "viewer/measure/model/line2.h"
#include "viewer/measure/model/rect.h"
#include "viewer/measure/model/text.h"
#include "viewer/measure/model/tool_defaults.h"
#include "viewer/measure/object_edits.h"
#include "viewer/measure/poly_tool.h"
#include "viewer/measure/property_pane.h"
#include "viewer/measure/results_pane.h"
#include "viewer/measure/select_tool.h"
#include "viewer/options/scale_bar_dialogs.h"
#include "viewer/view/image_window.h"
#include "viewer/view/misc_options.h"
#include "viewer/view/shell.h"
#include "viewer/view/tool.h"

namespace skylarq {
namespace {

/// The length in pixels first offered for a new scale bar on a picture without calibration; a calibrated one asks
/// for a number in its unit with an empty field.
constexpr int kNewScaleBarPixels = 100;

/// The tool that makes a kind of object: press by press, from a list of points, or from what a dialog asks for.
enum class ToolKind { Presses, Points, Text, ScaleBar };

struct CreationToolRow {
  const char* id;
  MeaType type;
  const char* text;
  const char* icon;
  ToolKind kind = ToolKind::Presses;
};

// The order of the Measure menu and its tool-bar group.
constexpr std::array kCreationTools{
    CreationToolRow{"point", MeaType::Point, "ids_point", "measure-point"},
    CreationToolRow{"angle3", MeaType::Angle3, "ids_angle3p", "measure-angle"},
    CreationToolRow{"angle4", MeaType::Angle4, "ids_angle4p", "measure-angle4"},
    CreationToolRow{"rect", MeaType::Rect2, "ids_rect2p", "measure-rect"},
    CreationToolRow{"ellipse", MeaType::Ellipse2P, "ids_ellipse2p", "measure-ellipse"},
    CreationToolRow{"line", MeaType::Line, "ids_line", "measure-line"},
    CreationToolRow{"vline", MeaType::VLine, "ids_vline", "measure-line"},
    CreationToolRow{"hline", MeaType::HLine, "ids_hline", "measure-line"},
    CreationToolRow{"line3p", MeaType::Line3P, "ids_line3p", "measure-line3p"},
    CreationToolRow{"vline3p", MeaType::VLine3P, "ids_vline3p", "measure-line3p"},
    CreationToolRow{"hline3p", MeaType::HLine3P, "ids_hline3p", "measure-line3p"},
    CreationToolRow{"parallel2", MeaType::Parallel2, "ids_line2", "measure-parallel"},
    CreationToolRow{"vertical4", MeaType::Vertical4, "ids_vertical4p", "measure-vertical"},
    CreationToolRow{"vertical3", MeaType::Vertical3, "ids_vertical3p", "measure-vertical"},
    CreationToolRow{"parallel4", MeaType::Parallel4, "ids_line4", "measure-parallel"},
    CreationToolRow{"profiledegree", MeaType::ProfileDegree, "ids_pdegree", "measure-parallel"},
    CreationToolRow{"flatnessratio", MeaType::FlatnessRatio, "ids_fratio", "measure-parallel"},
    CreationToolRow{"parallel3", MeaType::Parallel3, "ids_line3", "measure-parallel"},
    CreationToolRow{"parallelany", MeaType::ParallelAny, "ids_linea", "measure-parallel"},
    CreationToolRow{"verticalany", MeaType::VerticalAny, "ids_verany", "measure-vertical"},
    CreationToolRow{"circle1", MeaType::Circle1, "ids_circle1", "measure-circle"},
    CreationToolRow{"circle2", MeaType::Circle2, "ids_circle2", "measure-circle"},
    CreationToolRow{"circle3", MeaType::Circle3, "ids_circle3", "measure-circle"},
    CreationToolRow{"arc", MeaType::Arc, "ids_arc", "measure-arc"},
    CreationToolRow{"annulus", MeaType::Annulus, "ids_annulus2", "measure-annulus"},
    CreationToolRow{"twocircle1", MeaType::TwoCircle1, "ids_twocircle2p", "measure-twocircles"},
    CreationToolRow{"twocircle3", MeaType::TwoCircle3, "ids_twocircle3p", "measure-twocircles"},
    CreationToolRow{"circlehollowness", MeaType::CircleHollowness, "ids_chollowness", "measure-twocircles"},
    CreationToolRow{"annulus3", MeaType::Annulus3, "ids_annulus3", "measure-annulus"},
    CreationToolRow{"poly", MeaType::Poly, "ids_polygon", "measure-poly", ToolKind::Points},
    CreationToolRow{"curve1", MeaType::Curve1, "ids_freecurve", "measure-curve1", ToolKind::Points},
    CreationToolRow{"curve2", MeaType::Curve2, "ids_curve", "measure-curve2", ToolKind::Points},
    CreationToolRow{"linemulti", MeaType::LineMulti, "ids_linemulti", "measure-linemulti", ToolKind::Points},
    CreationToolRow{"ellipse5p", MeaType::Ellipse5P, "ids_ellipse5p", "measure-ellipse5p", ToolKind::Points},
    CreationToolRow{"ellipse3p", MeaType::Ellipse3P, "ids_ellipse3p", "measure-ellipse3p", ToolKind::Points},
    CreationToolRow{"rect3", MeaType::Rect3, "ids_rect3p", "measure-rect3", ToolKind::Points},
    CreationToolRow{"poly2", MeaType::Poly2, "ids_freepolygon", "measure-poly2", ToolKind::Points},
    CreationToolRow{"polyhollowness", MeaType::PolyHollowness, "ids_phollowness", "measure-hollowness",
                    ToolKind::Points},
    CreationToolRow{"ncr1", MeaType::Ncr1, "ids_ncr", "measure-ncr", ToolKind::Points},
    CreationToolRow{"ncr2", MeaType::Ncr2, "ids_freencr", "measure-ncr", ToolKind::Points},
    CreationToolRow{"scalebar", MeaType::ScaleBar, "ids_scalebar", "measure-scalebar", ToolKind::ScaleBar},
    CreationToolRow{"text", MeaType::Text, "ids_text", "measure-text", ToolKind::Text},
    CreationToolRow{"arrow", MeaType::Arrow, "ids_arrow", "measure-arrow"},
};

/// Draws one object of its type press by press. The first press puts the object's first point; the pointer then
/// carries the point being placed and each further press fixes it, until the object says it is whole. A drag from a
/// press counts as a press where it is released, so that two-point figures may also be dragged out. A polyline of
/// parallels or perpendiculars ends with the right button. The object is handed to the document only when it is whole,
/// as one undo step; Escape, undo or another tool drop what is half made.
class CreationTool final : public CreationToolBase {
 public:
  CreationTool(ImageCanvas& canvas, MeaType type, const char* text, const ToolDefaults& defaults, Shell& shell)
      : CreationToolBase(canvas, shell, text), type_(type), defaults_(defaults) {}

  bool Press(const PointerEvent& event) override {
    const auto layers = Layers();
    if (!layers) return false;
    // The release of a refused press need not come: a dialog or another window may take the pointer meanwhile.
    refusedPress_ = false;
    if (event.button == Qt::RightButton) return RightPress();
    if (event.button != Qt::LeftButton) return false;
    if (Busy()) {
      // A press beyond the picture places nothing, nor does its release; the point goes on following the pointer.
      refusedPress_ = RefusedOutsideImage(Canvas(), event.image);
      if (refusedPress_) return true;
      pressedAt_ = Clamped(layers->Edit(), event.image);
      Place(event);
      return true;
    }
    if (RefusedOutsideImage(Canvas(), event.image)) return true;
    LayerSet& set = layers->Edit();
    pressedAt_ = Clamped(set, event.image);
    std::unique_ptr<Mobj> object = MakeMobj(type_, pressedAt_);
    if (!object) return false;
    ApplyToolDefaults(*object, defaults_);
    Begin(set, std::move(object));
    if (type_ == MeaType::Point) Finish();
    Repaint();
    return true;
  }

  void Drag(const PointerEvent& event) override { Track(event); }

  std::optional<QCursor> Hover(const PointerEvent& event) override {
    Track(event);
    return CreationToolBase::Hover(event);
  }

  void Cancel() override {
    refusedPress_ = false;
    CreationToolBase::Cancel();
  }

  void Release(const PointerEvent& event) override {
    const auto layers = Layers();
    if (event.button != Qt::LeftButton || std::exchange(refusedPress_, false) || !Object() || !layers) return;
    if (Clamped(layers->Edit(), event.image) != pressedAt_) Place(event);
  }

 private:
  /// Within the picture, whose far edges count as inside.
  static QPoint Clamped(const LayerSet& set, QPointF imagePoint) {
    return ClampToBox(WholePixel(imagePoint), set.ImageRect());
  }

  void Track(const PointerEvent& event) {
    Mobj* object = Object();
    if (!object) return;
    object->TrackPoint(Clamped(Layers()->Edit(), event.image), MeasureKeyFlags(event.modifiers));
    Repaint();
  }

  /// Fixes the point being placed where the pointer is, and finishes the object when that made it whole.
  void Place(const PointerEvent& event) {
    Mobj* object = Object();
    if (!object) return;
    const QPoint at = Clamped(Layers()->Edit(), event.image);
    const int keys = MeasureKeyFlags(event.modifiers);
    object->TrackPoint(at, keys);
    Repaint();
    auto* rect = dynamic_cast<RectMobj*>(object);
    if (!rect) {
      if (object->AddPoint(at, keys)) Finish();
      return;
    }
    // Two-point figures end at their second point; a three-point line then takes its third.
    if (rect->IsThreePoint() && rect->pointCount == 2) {
      rect->AddPoint(at, keys);
      return;
    }
    if (!rect->IsThreePoint() && rect->box.First() == rect->box.Second()) return Cancel();
    Finish();
  }

  bool RightPress() {
    Mobj* object = Object();
    if (!object) return false;
    auto* lines = dynamic_cast<Line2Mobj*>(object);
    if (lines && lines->IsList()) {
      if (lines->EndList()) {
        Finish();
      } else {
        Cancel();
      }
    } else if (!lines) {
      Cancel();
    }
    // A fixed line measurement keeps waiting for its points.
    return true;
  }

  MeaType type_;
  const ToolDefaults& defaults_;
  QPoint pressedAt_;
  bool refusedPress_ = false;  ///< the last press lay beyond the picture
};

/// Puts an object that a dialog describes where the pointer clicks: a text box, dragged out or clicked, whose text is
/// asked for, or a scale bar whose length is. The dialog opens once the press has been handled, and nothing is added
/// when it is cancelled.
class DialogTool final : public Overlay, public ObjectEdits {
 public:
  enum class Kind { Text, ScaleBar };

  DialogTool(ImageCanvas& canvas, Kind kind, const ToolDefaults& defaults, Shell& shell)
      : ObjectEdits(canvas, shell),
        canvas_(&canvas),
        kind_(kind),
        defaults_(defaults),
        store_(shell.Service<OptionsStore>()) {}

  void Paint(QPainter& painter, const PaintContext& context) override {
    if (!pressed_ || kind_ != Kind::Text || context.burning) return;
    painter.save();
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.drawRect(QRectF(context.Scaled(QPointF(start_)), context.Scaled(QPointF(end_))).normalized());
    painter.restore();
  }

  bool Press(const PointerEvent& event) override {
    if (event.button != Qt::LeftButton || !canvas_->FindOverlay<LayerSetOverlay>()) return false;
    if (RefusedOutsideImage(*canvas_, event.image)) return true;
    pressed_ = true;
    start_ = end_ = WholePixel(event.image);
    return true;
  }

  void Drag(const PointerEvent& event) override {
    end_ = WholePixel(event.image);
    Repaint();
  }

  std::optional<QCursor> Hover(const PointerEvent& event) override { return DrawingCursor(*canvas_, event.image); }

  void Release(const PointerEvent& event) override {
    if (!pressed_) return;
    pressed_ = false;
    end_ = WholePixel(event.image);
    Repaint();
    // A dialog opened inside the pointer's handling would leave the canvas thinking the button is still down.
    QTimer::singleShot(0, canvas_,
                       [canvas = canvas_, kind = kind_, start = start_, end = end_, &defaults = defaults_,
                        &store = store_] { Place(canvas, kind, start, end, defaults, store); });
  }

  void Cancel() override {
    pressed_ = false;
    Repaint();
  }

  bool KeyPress(const QKeyEvent& event) override { return EditKey(event); }

 protected:
  bool Busy() const override { return pressed_; }

 private:
  static void Place(QPointer<ImageCanvas> canvas, Kind kind, QPoint start, QPoint end, const ToolDefaults& defaults,
                    const OptionsStore& store) {
    const auto find = [&canvas] { return canvas ? canvas->FindOverlay<LayerSetOverlay>() : nullptr; };
    if (!find()) return;
    // The copy to add to; its calibration says which length to ask for.
    const LayerSet& edited = find()->Edit();
    const bool calibrated = edited.IsCalibrated();
    const auto abandon = [&find] {
      if (const auto layers = find()) layers->Abort();
    };
    if (kind == Kind::Text) {
      TextDialog dialog(canvas->window(), {}, kMaxTextLength);
      if (dialog.exec() != QDialog::Accepted || dialog.Text().isEmpty()) return abandon();
      const auto layers = find();
      if (!layers) return;
      LayerSet& set = layers->Edit();
      const auto inside = [image = set.ImageRect()](QPoint p) { return ClampToBox(p, image); };
      set.EnsureCurrentLayer();
      auto text = std::make_unique<TextMobj>(inside(start));
      ApplyToolDefaults(*text, defaults);
      text->SetText(dialog.Text());
      if (end != start) {
        text->TrackPoint(inside(end), 0);
      } else {
        // Clicked: a box that shows the whole text at the zoom it is seen at, moved back from the picture's far edges.
        const QSize size = text->FittingSize(set.View().zoom.Factor());
        const Box& image = set.ImageRect();
        const QPoint first(std::max(image.x1, std::min(start.x(), image.x2 - size.width())),
                           std::max(image.y1, std::min(start.y(), image.y2 - size.height())));
        text->box = Box::Of(first, first);
        text->TrackPoint(inside(first + QPoint(size.width(), size.height())), 0);
      }
      text->finished = true;
      std::unique_ptr<Mobj> object = std::move(text);
      const ObjectHandle added = set.AddToCurrentLayer(object);
      set.Select(added, false);
      return layers->Commit(Tr("ids_text"));
    }
    double metres = 0;
    int pixels = 0;
    if (calibrated) {
      ScaleBarLengthDialog dialog(canvas->window(), store.Units(), 0);
      if (dialog.exec() != QDialog::Accepted) return abandon();
      metres = dialog.Length();
    } else {
      ScaleBarPixelDialog dialog(canvas->window(), kNewScaleBarPixels);
      if (dialog.exec() != QDialog::Accepted) return abandon();
      pixels = dialog.Pixels();
    }
    const auto layers = find();
    if (!layers) return;
    if (InsertScaleBar(layers->Edit(), start, metres, pixels, defaults) == kNoObject) return layers->Abort();
    layers->Commit(Tr("ids_scalebar"));
  }

  QPointer<ImageCanvas> canvas_;
  Kind kind_;
  const ToolDefaults& defaults_;
  const OptionsStore& store_;
  bool pressed_ = false;
  QPoint start_;
  QPoint end_;
};

void AttachLayers(Shell& shell, DocumentWindow* window) {
  auto* image = qobject_cast<ImageWindow*>(window);
  if (!image) return;
  ImageCanvas& canvas = image->Canvas();
  ImageDocument& document = *image->Document();
  canvas.AddOverlay(
      std::make_shared<LayerSetOverlay>(document, shell.Service<OptionsStore>(), &shell.Service<DefinitionStore>()),
      OverlayLevel::Objects);
  QObject::connect(&document, &ImageDocument::LayersChanged, &canvas, [&canvas] { canvas.viewport()->update(); });
  OnNamePrefixChange(&canvas, [&canvas] { canvas.viewport()->update(); });
  // Labels are in the current unit: a change of the unit, made anywhere, shows at once.
  QObject::connect(&shell.Service<OptionsStore>(), &OptionsStore::UnitsChanged, &canvas,
                   [&canvas] { canvas.viewport()->update(); });
  // So do the decimals and the look of the labels: a closing options dialog uncovers the picture without painting it.
  const auto repaint = [&canvas] { canvas.viewport()->update(); };
  kDecimals.OnChange(&canvas, repaint);
  kUnitInLabel.OnChange(&canvas, repaint);
  kSpaceBeforeUnit.OnChange(&canvas, repaint);
  kLabelColour.OnChange(&canvas, repaint);
  kLabelFontSize.OnChange(&canvas, repaint);
  kAutoName.OnChange(&canvas, repaint);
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
         .group = kMeasureToolGroup,
         .make = [&defaults, row](ToolContext& context) -> std::unique_ptr<Overlay> {
           switch (row.kind) {
             case ToolKind::Presses:
               return std::make_unique<CreationTool>(context.canvas, row.type, row.text, defaults, context.shell);
             case ToolKind::Points: return MakePolygonTool(context.canvas, row.type, row.text, defaults, context.shell);
             case ToolKind::Text:
               return std::make_unique<DialogTool>(context.canvas, DialogTool::Kind::Text, defaults, context.shell);
             case ToolKind::ScaleBar:
               return std::make_unique<DialogTool>(context.canvas, DialogTool::Kind::ScaleBar, defaults, context.shell);
           }
           return nullptr;
         }});
  }
  // The pointer that the creation tools show over the picture.
  MiscOption cursor = ChoiceOption("ids_cursor", "ids_type", kCreationCursor,
                                   {"ids_cursorcross", "ids_cursorcrosshair", "ids_cursorpoint", "ids_cursornull"});
  cursor.modes = Modes::Microscopy;
  shell.Service<MiscOptions>().Add(std::move(cursor));
  RegisterObjectSelection(shell);
  RegisterLayerPane(shell);
  RegisterResultsPane(shell);
  RegisterPropertyPane(shell);
  RegisterMeasureOptions(shell);
  RegisterCsvAppend(shell);
  RegisterMeasureFiles(shell);
  RegisterGroupCommands(shell);
}

}  // namespace skylarq
