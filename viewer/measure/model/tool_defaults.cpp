/*
 * Keeps the defaults that new measuring objects start with, and puts them into those objects. A
 * `ToolDefaults` begins with built-in values; `Load` lays the stored settings over them, and the
 * setters update memory and the settings store together. `ApplyToolDefaults` finds an object's
 * type by its prefix and copies over what that type lists, with further steps for each object
 * class. `InsertScaleBar` uses the same path for a bar made from a typed length instead of a drag.
 */
#include "viewer/measure/model/tool_defaults.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <cmath>
#include <limits>
#include <optional>

#include "viewer/measure/model/angle.h"
#include "viewer/measure/model/circle.h"
#include "viewer/measure/model/line2.h"
#include "viewer/measure/model/point.h"
#include "viewer/measure/model/poly.h"
#include "viewer/measure/model/rect.h"
#include "viewer/measure/model/scale_bar.h"
#include "viewer/measure/model/text.h"

namespace skylarq {
namespace {

using P = DefaultProperty;

// Marks an absent setting, so this one number cannot itself be told from a value that was never
// stored.
constexpr int64_t kNotStored = std::numeric_limits<int64_t>::min();
/// Font heights are kept in the pixels of a screen of this many to the inch.
constexpr int kFontHeightDpi = 96;
constexpr int kPointsPerInch = 72;
constexpr int kMaxFaceName = 31;

QString KeyOf(const QString& name) { return "layerdll/" + name; }

/// A stored number, or none when there is none or it is not a number.
std::optional<int64_t> StoredNumber(const QString& name) {
  const int64_t stored = Setting<int64_t>(KeyOf(name)).GetOr(kNotStored);
  return stored == kNotStored ? std::nullopt : std::optional(stored);
}

void Store(const QString& name, int64_t value) { Setting<int64_t>(KeyOf(name)).Set(value); }

/// The interface font stands in for the menu font that the defaults of texts and labels follow.
struct MenuFont {
  double points = 9;
  QString face = "Sans Serif";
};

MenuFont SystemMenuFont() {
  MenuFont menu;
  // A model runs under a core application too, where there are no fonts to ask.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return menu;
  const QFont font = QGuiApplication::font();
  // Qt reports a point size of -1 for a font set in pixels; the fallback of 9 then stays.
  if (font.pointSizeF() > 0) menu.points = font.pointSizeF();
  if (!font.family().isEmpty()) menu.face = font.family();
  return menu;
}

bool IsListed(const MeasureTypeDefaults& type, DefaultProperty property) {
  return std::ranges::find(type.properties, property) != type.properties.end();
}

const MeasureTypeDefaults* TypeOf(const QString& prefix) { return FindMeasureType(prefix); }

}  // namespace

// 9 points give 9 * 96 / 72 = 12 pixels, returned as -12. `PointsOfFontHeight` ignores the sign,
// so -12 turns back into 9.
int FontHeightOfPoints(double points) {
  return -static_cast<int>(std::lround(points * kFontHeightDpi / kPointsPerInch));
}

double PointsOfFontHeight(int height) {
  return std::abs(height) * static_cast<double>(kPointsPerInch) / kFontHeightDpi;
}

// The floating-point root is only a first guess, as a double cannot hold every large 64-bit number
// exactly; the two loops then move it to the largest whole root. 24 gives 4 and 25 gives 5. Values
// below 2, negative ones included, come back unchanged.
int64_t IntegerSquareRoot(int64_t value) {
  if (value < 2) return value;
  auto root = static_cast<int64_t>(std::sqrt(static_cast<double>(value)));
  while (root * root > value) --root;
  while ((root + 1) * (root + 1) <= value) ++root;
  return root;
}

// Reads no stored settings, so the object is usable before `Load` with built-in values alone.
ToolDefaults::ToolDefaults() {
  for (const MeasureTypeDefaults& type : MeasureTypes()) {
    for (DefaultProperty property : type.properties) {
      // The font is not a single number, so it stays out of `values_` and is kept in `textFont_`.
      if (property != P::Font) values_[DefaultValueName(type, property)] = BuiltInValue(type, property);
    }
    if (type.kind != MobjKind::None) labelMasks_[type.prefix] = ReadLabelMask(type, std::nullopt);
  }
  const MenuFont menu = SystemMenuFont();
  // Text starts at twice the menu font's height: 9 points give -12, so -24 is passed to
  // `ReadFontHeight`.
  textFont_ = {.height = ReadFontHeight(2 * FontHeightOfPoints(menu.points)), .face = menu.face};
}

void ToolDefaults::Load() {
  *this = ToolDefaults();
  // The object has just been reset to its built-in values, so a second load leaves nothing behind
  // from settings that were removed in between.
  for (const MeasureTypeDefaults& type : MeasureTypes()) {
    for (DefaultProperty property : type.properties) {
      if (property == P::Font) continue;
      const QString name = DefaultValueName(type, property);
      std::optional<int64_t> stored = StoredNumber(name);
      // The older switch counts only when no end style is stored; a newer value, once written,
      // takes precedence.
      if (property == P::EndStyle && !stored) {
        stored = EndStyleOfOlderSwitch(StoredNumber(QString(type.prefix) + "_nohstyle"));
      }
      values_[name] = ReadStoredValue(type, property, stored);
    }
    if (type.kind != MobjKind::None) {
      const std::optional<int64_t> mask = StoredNumber(LabelValueName(type));
      // The mask is stored as a signed number, and the cast back restores its bits, the top one
      // included. A missing mask is passed on as none, which differs from a stored 0.
      labelMasks_[type.prefix] = ReadLabelMask(type, mask ? std::optional(static_cast<uint64_t>(*mask)) : std::nullopt);
    }
    if (IsListed(type, P::Font)) {
      const QStringList names = FontValueNames(type);
      const TextFontDefaults builtIn = textFont_;
      textFont_.height = ReadFontHeight(static_cast<int>(StoredNumber(names[0]).value_or(builtIn.height)));
      textFont_.weight = ReadFontWeight(static_cast<int>(StoredNumber(names[1]).value_or(builtIn.weight)));
      // Only the low byte counts, so a stored 256 reads as 0 and 257 as 1.
      textFont_.italic = static_cast<int>(StoredNumber(names[2]).value_or(0) & 0xff);
      const QString face = Setting<QString>(KeyOf(names[3])).Get();
      if (!face.isEmpty()) textFont_.face = face.left(kMaxFaceName);
    }
  }
  const int spacing = kFreehandSpacing.Get();
  // Widened before multiplying so that the square is computed in 64 bits. The square is the form
  // handed to polygons; `FreehandSpacing` takes the root again for display.
  spacingSquared_ = int64_t{spacing} * spacing;

  display_.labelColour = static_cast<uint32_t>(kLabelColour.Get());
  for (int i = 0; i < std::ssize(kStatisticSwitches); ++i) display_.statistics[i] = StatisticsSwitch(i).Get();
}

int LabelFontSize() {
  // In whole points, as the menu font's height gives them.
  const int menuPoints = static_cast<int>(SystemMenuFont().points);
  // Whole-number arithmetic cuts the fraction: a 9-point menu font gives 9 * 125 / 100 = 11. It
  // applies only while no label size is stored.
  return kLabelFontSize.GetOr(menuPoints * 125 / 100);
}

Setting<bool> StatisticsSwitch(int index) { return Setting<bool>(KeyOf(kStatisticSwitches[index].name), false); }

// An unknown prefix or an absent value gives 0, which looks the same as a real 0; callers that
// must tell them apart check the type's list first, as `ApplyToolDefaults` does.
int ToolDefaults::Value(const QString& prefix, DefaultProperty property) const {
  const MeasureTypeDefaults* type = TypeOf(prefix);
  return type ? values_.value(DefaultValueName(*type, property), 0) : 0;
}

// Requests for an unknown prefix, a property the type does not list, or the font are ignored
// without a message; the font goes through `SetTextFont`.
void ToolDefaults::SetValue(const QString& prefix, DefaultProperty property, int value) {
  const MeasureTypeDefaults* type = TypeOf(prefix);
  if (!type || !IsListed(*type, property) || property == P::Font) return;
  // What is kept is what the next start reads back.
  const int kept = ReadStoredValue(*type, property, value);
  const QString name = DefaultValueName(*type, property);
  values_[name] = kept;
  Store(name, kept);
}

uint64_t ToolDefaults::LabelMask(const QString& prefix) const { return labelMasks_.value(prefix, 0); }

// Types without an object kind have no label mask, and a call for one changes nothing. The mask
// goes through `ReadLabelMask` first, so memory and store hold the same filtered value.
void ToolDefaults::SetLabelMask(const QString& prefix, uint64_t mask) {
  const MeasureTypeDefaults* type = TypeOf(prefix);
  if (!type || type->kind == MobjKind::None) return;
  const uint64_t kept = ReadLabelMask(*type, mask);
  labelMasks_[prefix] = kept;
  Store(LabelValueName(*type), static_cast<int64_t>(kept));
}

void ToolDefaults::SetTextFont(const TextFontDefaults& font) {
  const MeasureTypeDefaults* type = TypeOf("TEXT");
  const QStringList names = FontValueNames(*type);
  // The new value is built completely before it is assigned, so an empty face can still pick up
  // the current one. The four names used below are in the order height, weight, italic, face, as
  // `Load` reads them.
  textFont_ = {.height = ReadFontHeight(font.height),
               .weight = ReadFontWeight(font.weight),
               .italic = font.italic & 0xff,
               .face = font.face.isEmpty() ? textFont_.face : font.face.left(kMaxFaceName)};
  Store(names[0], textFont_.height);
  Store(names[1], textFont_.weight);
  Store(names[2], textFont_.italic);
  Setting<QString>(KeyOf(names[3])).Set(textFont_.face);
}

int ToolDefaults::FreehandSpacing() const { return static_cast<int>(IntegerSquareRoot(spacingSquared_)); }

// Out-of-range input moves to the nearest bound the setting declares. A spacing of 5 is held as 25
// and stored as 5.
void ToolDefaults::SetFreehandSpacing(int spacing) {
  const int kept = std::clamp(spacing, *kFreehandSpacing.Minimum(), *kFreehandSpacing.Maximum());
  spacingSquared_ = int64_t{kept} * kept;
  kFreehandSpacing.Set(static_cast<int>(IntegerSquareRoot(spacingSquared_)));
}

// Reads the settings store directly, so it needs no loaded `ToolDefaults` and reflects what is
// stored at the time of the call.
int StoredToolDefault(const QString& prefix, DefaultProperty property) {
  const MeasureTypeDefaults* type = TypeOf(prefix);
  if (!type || !IsListed(*type, property)) return 0;
  return ReadStoredValue(*type, property, StoredNumber(DefaultValueName(*type, property)));
}

QString ToolDefaultsPrefix(const Mobj& object) {
  // These families stand for one type each and list none.
  switch (object.GetMeaType()) {
    case MeaType::Text: return "TEXT";
    case MeaType::ScaleBar: return "SCALEBAR";
    case MeaType::Arrow: return "ARROW";
    default: break;
  }
  // The first type in the table that lists the object's measure type wins, so the table's order
  // matters if two list the same one. An object that matches none gets an empty prefix.
  for (const MeasureTypeDefaults& type : MeasureTypes()) {
    if (std::ranges::find(type.measureTypes, object.GetMeaType()) != type.measureTypes.end()) return type.prefix;
  }
  return {};
}

void ApplyToolDefaults(Mobj& object, const ToolDefaults& defaults) {
  const QString prefix = ToolDefaultsPrefix(object);
  const MeasureTypeDefaults* type = TypeOf(prefix);
  if (!type) return;
  const auto value = [&](DefaultProperty property) { return defaults.Value(prefix, property); };
  // Guards the assignments below: `Value` gives 0 for a property the type lacks, and copying that
  // would wipe the object's own setting.
  const auto has = [type](DefaultProperty property) { return IsListed(*type, property); };
  if (type->kind != MobjKind::None) object.labelMix = defaults.LabelMask(prefix);
  object.labelColour = defaults.Display().labelColour;
  if (has(P::Colour)) object.pen.colour = static_cast<uint32_t>(value(P::Colour));
  if (has(P::Width)) object.pen.width = value(P::Width);
  if (has(P::Style)) object.pen.style = static_cast<uint32_t>(value(P::Style));
  if (has(P::Fill)) object.brushOn = value(P::Fill) != 0;
  if (has(P::FillColour)) object.brush.colour = static_cast<uint32_t>(value(P::FillColour));
  if (has(P::LabelPosition)) object.labelPos = static_cast<uint8_t>(value(P::LabelPosition));

  // These casts are separate tests, not alternatives, so an object goes through each block whose
  // class it is or derives from.
  if (auto* point = dynamic_cast<PointMobj*>(&object)) point->len = value(P::PointSize);
  if (auto* line = dynamic_cast<RectMobj*>(&object)) {
    if (has(P::FirstArrow)) line->startArrow = static_cast<ArrowStyle>(value(P::FirstArrow));
    if (has(P::SecondArrow)) line->endArrow = static_cast<ArrowStyle>(value(P::SecondArrow));
    if (has(P::Arrow)) line->startArrow = line->endArrow = static_cast<ArrowStyle>(value(P::Arrow));
    // The arrow object keeps its one head at its second end.
    if (has(P::SingleArrow)) line->endArrow = static_cast<ArrowStyle>(value(P::SingleArrow));
    // Touches one bit and leaves the rest: with options 5 and bit 2, on gives 7 and off gives 5
    // again.
    const auto option = [&](DefaultProperty property, int32_t bit) {
      if (has(property)) line->options = value(property) ? (line->options | bit) : (line->options & ~bit);
    };
    option(P::Midpoint, kRectMidpoint);
    option(P::AuxiliaryLine, kRectAuxiliaryLines);
    option(P::CrossMarker, kRectCross);
  }
  if (auto* poly = dynamic_cast<PolyMobj*>(&object)) {
    const auto option = [&](DefaultProperty property, uint32_t bit) {
      if (has(property)) poly->options = value(property) ? (poly->options | bit) : (poly->options & ~bit);
    };
    option(P::CrossMarker, kPolyCross);
    option(P::ConnectionPoints, kPolyConnectionPoints);
    poly->freehandSpacingSquared = defaults.FreehandSpacingSquared();
  }
  if (auto* angle = dynamic_cast<AngleMobj*>(&object)) {
    if (has(P::Arrow)) angle->arrow = static_cast<ArrowStyle>(value(P::Arrow));
    if (has(P::AngleMarker)) angle->markerFlags = value(P::AngleMarker) ? kAngleMarker : 0;
  }
  if (auto* lines = dynamic_cast<Line2Mobj*>(&object)) {
    // The auxiliary pen of the profile degree and the flatness ratio is that of the parallels.
    const QString auxiliary = has(P::AuxiliaryLines) ? prefix : QStringLiteral("PARALLEL");
    const auto aux = [&](DefaultProperty property) { return defaults.Value(auxiliary, property); };
    // `Parallel3` keeps the auxiliary pen it already has.
    if (lines->lineType != Line2Kind::Parallel3 && TypeOf(auxiliary)) {
      lines->auxOn = aux(P::AuxiliaryLines) != 0;
      lines->auxPen.width = aux(P::AuxiliaryWidth);
      lines->auxPen.colour = static_cast<uint32_t>(aux(P::AuxiliaryColour));
      lines->auxPen.style = static_cast<uint32_t>(aux(P::AuxiliaryStyle));
    }
    if (has(P::Cumulative)) {
      lines->lineFlags =
          value(P::Cumulative) ? (lines->lineFlags | kLine2Cumulative) : (lines->lineFlags & ~kLine2Cumulative);
    }
  }
  if (auto* circle = dynamic_cast<CircleMobj*>(&object); circle && has(P::Diameter)) {
    // Replaces all the circle's flags, not just these two bits. A type that lists the diameter but
    // not the centre gets a 0 from `Value`, which leaves the centre hidden.
    circle->circleFlags = (value(P::Diameter) ? kCircleShowDiameter : 0) | (value(P::Centre) ? kCircleShowCentre : 0);
  }
  if (auto* text = dynamic_cast<TextMobj*>(&object)) {
    const TextFontDefaults& font = defaults.TextFont();
    text->penOn = value(P::Frame) != 0;
    text->colour = static_cast<uint32_t>(value(P::TextColour));
    text->alignment = value(P::TextAlignment);
    text->logFont.height = font.height;
    text->logFont.weight = font.weight;
    text->logFont.italic = static_cast<uint8_t>(font.italic);
    text->logFont.face = font.face;
  }
  if (auto* bar = dynamic_cast<ScaleBarMobj*>(&object)) {
    bar->fontPercent = value(P::FontPercent);
    bar->textColour = static_cast<uint32_t>(value(P::TextColour));
    bar->backColour = static_cast<uint32_t>(value(P::BackgroundColour));
    // Comes after the general pen width above, so the percentage is what a scale bar ends up with.
    bar->pen.width = value(P::WidthPercent);
    bar->rotation = value(P::Rotation);
    bar->flags = ScaleBarMobj::StyleFlags(value(P::FontWeight), value(P::EndStyle), value(P::Transparent) != 0,
                                          value(P::ShowMagnification) != 0);
  }
}

// Needs a length that suits the set: metres when it is calibrated, pixels when not, and the other
// argument is ignored. A length that is not positive gives `kNoObject` before anything is created
// or a layer is added.
ObjectHandle InsertScaleBar(LayerSet& set, QPoint anchor, double metres, int pixels, const ToolDefaults& defaults) {
  const bool calibrated = set.IsCalibrated();
  // The negated comparison also refuses a NaN, which a plain `<=` would let through.
  if (calibrated ? !(metres > std::numeric_limits<double>::epsilon()) : pixels <= 0) return kNoObject;
  auto bar = std::make_unique<ScaleBarMobj>(anchor);
  ApplyToolDefaults(*bar, defaults);
  bar->length = calibrated ? metres : 0;
  // Just one of the two lengths is in force: 0.001 metres is kept with a pixel length of -1, and
  // 200 pixels with a length of 0.
  bar->pixelLength = calibrated ? -1 : pixels;
  bar->finished = true;
  set.EnsureCurrentLayer();
  // `AddToCurrentLayer` is given a base-class pointer by name, so ownership moves into one first;
  // `bar` is empty from here on.
  std::unique_ptr<Mobj> object = std::move(bar);
  const ObjectHandle handle = set.AddToCurrentLayer(object);
  if (!set.IsSelected(handle)) set.Select(handle, true);
  return handle;
}

}  // namespace skylarq
