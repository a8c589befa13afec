#include "viewer/measure/layer_overlay.h"

#include <QFontMetricsF>

#include "viewer/calibration/measure_defaults.h"
#include "viewer/calibration/options_store.h"
#include "viewer/calibration/units.h"
#include "viewer/document/image_document.h"
#include "viewer/measure/model/definition_store.h"
#include "viewer/measure/model/measure_block.h"
#include "viewer/measure/model/tool_defaults.h"
#include "viewer/measure/model/values.h"
#include "viewer/options/option_dialogs.h"
#include "viewer/view/image_canvas.h"

namespace skylarq {

namespace {

/// Whether the set was made with the picture's calibration as it stands.
bool HasCalibrationOf(const LayerSet& set, const ImageDocument& document) {
  return set.Resolution() == document.Resolution() &&
         set.MagnificationName() == document.MagnificationName().left(kMaxBlockMagnificationName);
}

/// The picture's calibration is the one in force, also when it changed after the layers were made.
void FollowCalibration(LayerSet& set, const ImageDocument& document) {
  if (set.Resolution() != document.Resolution()) set.SetResolution(document.Resolution());
  set.SetMagnificationName(document.MagnificationName());
}

}  // namespace

std::shared_ptr<LayerSet> EditableLayers(const ImageDocument& document) {
  const QSize size = document.HasImage() ? document.Image()->Size() : QSize();
  const Box picture{0, 0, size.width(), size.height()};
  if (const auto layers = document.AnnotationAs<LayerSet>(kMeasureLayers)) {
    auto set = std::make_shared<LayerSet>(*layers);
    if (set->Image() != document.Image()) set->SetImage(document.Image());
    // The frames of a camera change their size with its resolution, and objects are kept inside the one shown.
    if (!size.isEmpty() && set->ImageRect() != picture) set->SetImageRect(picture);
    FollowCalibration(*set, document);
    return set;
  }
  auto set = std::make_shared<LayerSet>();
  set->SetImage(document.Image());
  set->SetImageRect(picture);
  set->SetResolution(document.Resolution());
  set->SetMagnificationName(document.MagnificationName());
  return set;
}

int MeasureKeyFlags(Qt::KeyboardModifiers modifiers) {
  return (modifiers & Qt::ShiftModifier ? kKeyShift : 0) | (modifiers & Qt::ControlModifier ? kKeyCtrl : 0);
}

MeasureDisplay CurrentMeasureDisplay(const OptionsStore& store, const DefinitionStore* definitions) {
  MeasureDisplay display;
  display.decimals = kDecimals.Get();
  display.autoName = kAutoName.Get();
  display.showUnit = kUnitInLabel.Get();
  display.unitSpace = kSpaceBeforeUnit.Get();
  display.hideMoving = kHideLabelsWhileMoving.Get();
  display.allAngleUnits = kShowAllAngles.Get();
  display.units = &store.Units();
  display.labelColour = static_cast<uint32_t>(kLabelColour.Get());
  display.labelFont.setPointSize(LabelFontSize());
  if (definitions) display.definitions = definitions->Shared();
  return display;
}

namespace {

/// Automatic names are made when labels are laid out, from these.
QString NamePrefixes() {
  QString prefixes;
  for (int slot = 1; slot <= kNamePrefixSlots; ++slot) prefixes += ' ' + NamePrefix(slot);
  return prefixes;
}

/// What the label layout depends on besides the objects, so that a change of the user's settings lays it out again.
/// The current unit counts by what it is, not by its row: another unit may take the row of one that was removed.
QString DisplayKey(const MeasureDisplay& display) {
  const UnitEntry& unit = DisplayUnits(display).Current();
  return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 ")
             .arg(display.decimals)
             .arg(display.autoName)
             .arg(display.showUnit)
             .arg(display.unitSpace)
             .arg(display.hideMoving)
             .arg(display.units ? display.units->currentUnit : -1)
             .arg(display.units ? display.units->angleUnit : -1)
             .arg(display.labelColour)
             .arg(display.labelFont.pointSize())
             .arg(reinterpret_cast<quintptr>(display.definitions.get()))
             .arg(unit.ratio, 0, 'g', 17) +
         UnitAbbreviation(unit) + NamePrefixes();
}

}  // namespace

LayerSetOverlay::LayerSetOverlay(ImageDocument& document, const OptionsStore& store, const DefinitionStore* definitions)
    : document_(document), store_(store), definitions_(definitions) {}

std::shared_ptr<const LayerSet> LayerSetOverlay::Layers() const {
  return document_.AnnotationAs<LayerSet>(kMeasureLayers);
}

LayerSet& LayerSetOverlay::Edit() {
  if (editing_) return *editing_;
  editing_ = EditableLayers(document_);
  // Hit tests of labels and rubber bands are in view pixels: the copy is in the canvas's view from the start.
  if (Canvas()) Prepare(*editing_, {.zoom = Canvas()->View().GetZoom()});
  return *editing_;
}

void LayerSetOverlay::Commit(const QString& undoLabel) {
  // The document's change cancels the tools, and with them this edit: let go of it first.
  std::shared_ptr<LayerSet> edited = std::move(editing_);
  if (!edited) return;
  edited->SetEditing(kNoObject);
  // Without a label only the selection changed, which is neither a step to undo nor anything to save.
  document_.SetAnnotation(kMeasureLayers, std::move(edited), undoLabel,
                          undoLabel.isEmpty() ? AnnotationChange::Presentation : AnnotationChange::Content);
  Repaint();
}

void LayerSetOverlay::Abort() {
  if (!editing_) return;
  editing_.reset();
  Repaint();
}

void LayerSetOverlay::FollowImage(LayerSet& set) const {
  const SharedImage& image = document_.Image();
  if (set.Image() == image) return;
  // Statistics of every frame of a live picture would cost more than the frames themselves.
  const auto now = std::chrono::steady_clock::now();
  if (!IsStillKind(document_.Kind()) && set.Image() && now - imageTaken_ < kLiveImageInterval) return;
  imageTaken_ = now;
  set.SetImage(image);
}

void LayerSetOverlay::Prepare(LayerSet& set, const PaintContext& context) const {
  FollowImage(set);
  MeasureDisplay display = CurrentMeasureDisplay(store_, definitions_);
  if (context.exportFont) display.labelFont = *context.exportFont;
  set.SetDisplay(std::move(display));
  if (context.burning || !Canvas()) {
    set.SetView(context.zoom, {});
  } else {
    set.SetView(Canvas()->View().GetZoom(), Canvas()->View().ImageRect().topLeft());
  }
  set.LayoutLabels(QFontMetricsF(set.Display().labelFont));
}

void LayerSetOverlay::Paint(QPainter& painter, const PaintContext& context) {
  LayerSet* set = editing_.get();
  if (!set) {
    const auto layers = Layers();
    if (!layers) return;
    const QString key = DisplayKey(CurrentMeasureDisplay(store_, definitions_));
    if (layers != source_ || !shown_ || key != displayKey_ || !HasCalibrationOf(*shown_, document_)) {
      source_ = layers;
      shown_ = std::make_unique<LayerSet>(*layers);
      FollowCalibration(*shown_, document_);
      displayKey_ = key;
    }
    set = shown_.get();
  }
  Prepare(*set, context);
  painter.save();
  // The objects draw in view coordinates, the painter's origin is the picture's corner.
  painter.translate(-QPointF(set->View().scroll));
  set->Draw(painter, {.render = context.burning});
  painter.restore();
}

}  // namespace skylarq
