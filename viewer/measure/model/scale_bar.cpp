/*
 * Draws a scale bar over a picture, tests points and rectangles against it, and stores, lists and
 * edits its properties. PixelLength() settles the length, and its 0 means that nothing is drawn or
 * hit. Pen and text sizes are kept as percentages and become image pixels by the picture's width;
 * Draw() multiplies by the zoom to get view pixels. Draw() also leaves the measured text sizes in
 * textSize and magTextSize, from which TextRects(), and through it Extent() and HitTest(), work,
 * so the texts count there only once the bar has been drawn.
 */
#include "viewer/measure/model/scale_bar.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

#include "viewer/base/export_options.h"
#include "viewer/calibration/units.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/builtin_defaults.h"
#include "viewer/measure/model/drawing.h"
#include "viewer/measure/model/geometry.h"
#include "viewer/measure/model/tool_defaults.h"
#include "viewer/measure/model/values.h"

namespace skylarq {

namespace {

// A length or resolution not above this counts as not given.
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
/// Pen and text sizes are percentages of their standard sizes on a picture this wide.
constexpr int kStandardImageWidth = 1024;
constexpr int kStandardPenPixels = 8;
constexpr int kStandardTextPixels = 16;
// Divides out the percent and the standard width in one step, so that rounding happens once.
constexpr int kPercentScale = kStandardImageWidth * 100;
constexpr int kMinPercent = 25;
constexpr int kMaxPercent = 400;
// Masks of the bits that exclude one another; an edit clears the whole group before it sets one.
constexpr uint32_t kWeightBits = kScaleBarWeightNormal | kScaleBarWeightBold | kScaleBarWeightHeavy;
constexpr uint32_t kTickBits = kScaleBarNoTicks | kScaleBarTicksUp;
constexpr const char* kPrefix = "SCALEBAR";

// Numbers other than 1 and 2 count as normal, so the result is one weight bit in every case.
uint32_t WeightBit(int weight) {
  return weight == 1 ? kScaleBarWeightBold : weight == 2 ? kScaleBarWeightHeavy : kScaleBarWeightNormal;
}

// Style 1 has no bit of its own: it is stored as neither bit set, and unknown numbers end up there
// too.
uint32_t TickBits(int endStyle) { return endStyle == 0 ? kScaleBarNoTicks : endStyle == 2 ? kScaleBarTicksUp : 0; }

/// A size stored in image pixels by older versions, as a percentage of its standard at this image width.
int32_t PercentOfOlder(int32_t stored, int64_t imageWidth, int32_t unit) {
  if (imageWidth < 1 || unit < 1) return 100;
  // In 64 bits: a damaged record may give any width, and the product would not fit 32.
  const int64_t divisor = imageWidth * unit;
  // Half the divisor is added to round to the nearest percent. A text of 16 pixels on a picture
  // 2048 wide gives 16 * 102400 / (2048 * 16) = 50.
  const int64_t percent = (int64_t{stored} * kPercentScale + divisor / 2) / divisor;
  // A result outside 25 to 400, a negative one included, becomes the standard size rather than the
  // nearest limit.
  return percent >= kMinPercent && percent <= kMaxPercent ? static_cast<int32_t>(percent) : 100;
}

/// `rect` turned by quarter turns clockwise about `anchor`.
QRectF Turned(const QRectF& rect, QPointF anchor, int rotation) {
  // QTransform applies the last call first: the anchor moves to the origin, the turn is made
  // there, and the anchor moves back. Quarter turns keep the sides level, so mapRect() gives the
  // turned rectangle itself and not a larger one around it.
  QTransform turn;
  turn.translate(anchor.x(), anchor.y());
  turn.rotate(90.0 * rotation);
  turn.translate(-anchor.x(), -anchor.y());
  return turn.mapRect(rect);
}

// An empty rectangle must stay as it is. A default one that gained width would no longer be null,
// and united() would then stretch the union to the origin.
QRectF Widened(const QRectF& rect, double by) { return rect.isEmpty() ? rect : rect.adjusted(-by, 0, by, 0); }

}  // namespace

// Both corners of the box lie on the anchor. Neither length nor pixelLength is set here, so
// PixelLength() is 0 and the bar stays undrawn until one of them is given. The last argument of
// each BuiltInDefault() call is the value used here as the fallback.
ScaleBarMobj::ScaleBarMobj(QPoint anchor) : Mobj(MobjKind::ScaleBar, Box::Of(anchor, anchor)) {
  pen.style = static_cast<uint32_t>(BuiltInDefault(kPrefix, DefaultProperty::Style, 0));
  pen.width = BuiltInDefault(kPrefix, DefaultProperty::WidthPercent, 100);
  pen.colour = static_cast<uint32_t>(BuiltInDefault(kPrefix, DefaultProperty::Colour, 0x0000ff));
  fontPercent = BuiltInDefault(kPrefix, DefaultProperty::FontPercent, 100);
  textColour = static_cast<uint32_t>(BuiltInDefault(kPrefix, DefaultProperty::TextColour, 0x0000ff));
  backColour = static_cast<uint32_t>(BuiltInDefault(kPrefix, DefaultProperty::BackgroundColour, 0xffffff));
  rotation = std::clamp(BuiltInDefault(kPrefix, DefaultProperty::Rotation, 0), 0, 3);
  flags = StyleFlags(BuiltInDefault(kPrefix, DefaultProperty::FontWeight, 0),
                     BuiltInDefault(kPrefix, DefaultProperty::EndStyle, 1),
                     BuiltInDefault(kPrefix, DefaultProperty::Transparent, 1) != 0,
                     BuiltInDefault(kPrefix, DefaultProperty::ShowMagnification, 0) != 0);
  labelMix = 0;
}

uint32_t ScaleBarMobj::StyleFlags(int weight, int endStyle, bool transparent, bool magnification) {
  return WeightBit(weight) | TickBits(endStyle) | (transparent ? kScaleBarTransparent : 0) |
         (magnification ? kScaleBarShowMagnification : 0);
}

// If a stored record has both tick bits, no ticks wins; Weight() likewise prefers heavy to bold.
// Neither can return a number outside 0 to 2.
int ScaleBarMobj::EndStyle() const { return (flags & kScaleBarNoTicks) ? 0 : (flags & kScaleBarTicksUp) ? 2 : 1; }
int ScaleBarMobj::Weight() const { return (flags & kScaleBarWeightHeavy) ? 2 : (flags & kScaleBarWeightBold) ? 1 : 0; }

// A positive pixelLength comes before the length in metres. Otherwise the resolution, in pixels
// per metre, converts it: 0.0001 m at 2000000 gives 200. A length under half a pixel rounds to 0
// and so counts as no bar.
int ScaleBarMobj::PixelLength() const {
  if (pixelLength > 0) return pixelLength;
  const double resolution = View().resolution;
  // Far longer than any picture, and short enough that the bar's ends can be reckoned from its anchor in an int: a
  // length typed in the wrong unit keeps a bar that long rather than wrapping round to some other one.
  constexpr double kLongestBar = 1 << 30;
  if (length > kEpsilon && resolution > kEpsilon)
    return static_cast<int>(std::min(std::round(length * resolution), kLongestBar));
  return 0;
}

namespace {

/// The pixels of a size given in percent of its standard on the standard width, for the image's width. A percentage
/// that a damaged file holds is taken as it is, and its size kept to what a bar may be long.
int PercentToPixels(int32_t percent, int standardPixels, const Box& image) {
  constexpr int64_t kLargest = 1 << 30;
  // A pen of 100 percent on a picture 2048 wide gives 100 * 8 * 2048 / 102400 = 16 pixels. The
  // width is subtracted in 64 bits because the corners of a damaged picture may lie further apart
  // than an int holds.
  const int64_t pixels = MulDiv(int64_t{percent} * standardPixels, int64_t{image.x2} - image.x1, kPercentScale);
  return static_cast<int>(std::clamp(pixels, -kLargest, kLargest));
}

}  // namespace

int ScaleBarMobj::PenPixels() const {
  return PercentToPixels(pen.width, kStandardPenPixels, View().imageRect.Normalised());
}

int ScaleBarMobj::TextPixels() const {
  return PercentToPixels(fontPercent, kStandardTextPixels, View().imageRect.Normalised());
}

QString ScaleBarMobj::FormatText() const {
  const MeasureDisplay& display = Display();
  const UnitTable& units = DisplayUnits(display);
  const QString space = display.unitSpace ? QStringLiteral(" ") : QString();
  // A bar given in pixels is labelled in pixels whatever unit is current, since its length in
  // metres is not known.
  if (pixelLength > 0) {
    return QString::number(pixelLength) + space + UnitAbbreviation(units.rows[kPixelUnit]);
  }
  const UnitEntry& unit = units.Current();
  if (length > kEpsilon && View().resolution > kEpsilon && unit.ratio > 0) {
    const QString number = FormatScaleBarLength(length, unit, display.decimals);
    if (!number.isEmpty()) return number + space + UnitAbbreviation(unit);
  }
  return {};
}

// The value in the current unit, where FormatText() gives the text. A bar in metres is multiplied
// by the unit's ratio, so 0.002 m at a ratio of 1000 gives 2; in the pixel unit it gives its drawn
// length instead.
std::optional<double> ScaleBarMobj::Length() const {
  const UnitTable& units = DisplayUnits(Display());
  const bool calibrated = View().resolution > kEpsilon && units.Current().ratio > 0;
  if (pixelLength < 1) {
    if (units.currentUnit == kPixelUnit) return PixelLength();
    if (calibrated) return units.Current().ratio * length;
    return std::nullopt;
  }
  // With a calibrated unit current, a pixel count would be mistaken for a length in that unit, so
  // there is no value.
  if (calibrated) return std::nullopt;
  return pixelLength;
}

std::optional<QRectF> ScaleBarMobj::BarRect() const {
  const int l = PixelLength();
  if (l <= 0) return std::nullopt;
  const int pen = HalfPixels(PenPixels());
  // One side of the anchor takes this half and the other takes the rest, so the ends are exactly l
  // apart for odd lengths too. Draw() splits the bar in the same way.
  const int half = HalfPixels(l);
  const int x1 = box.x1, y1 = box.y1;
  // At one or three quarter turns the bar stands upright, and its length runs along y.
  if (rotation == 1 || rotation == 3) {
    return QRectF(QPointF(x1 - pen, y1 - half - pen), QPointF(x1 + pen, y1 + l - half + pen));
  }
  return QRectF(QPointF(x1 - half - pen, y1 - pen), QPointF(x1 + l - half + pen, y1 + pen));
}

// Converts the view sizes that Draw() measured back to image pixels. A text 80 wide at zoom 2
// takes 40 image pixels, 20 on each side of the anchor. The texts keep a full pen's width from the
// line, which is as far as the ticks reach.
std::pair<QRectF, QRectF> ScaleBarMobj::TextRects() const {
  const double zoom = View().zoom.Factor();
  const QPointF anchor(box.First());
  const int p = PenPixels();
  const auto place = [&](QSize size, bool above) {
    if (size.isEmpty()) return QRectF();
    const double w = size.width() / zoom, h = size.height() / zoom;
    const QRectF upright(anchor.x() - w / 2, above ? anchor.y() - p - h : anchor.y() + p, w, h);
    return Turned(upright, anchor, rotation);
  };
  // Asked again here, so that switching the magnification off takes effect before the next Draw()
  // clears its size.
  const bool magnification = (flags & kScaleBarShowMagnification) && !View().magnification.isEmpty();
  return {place(textSize, true), magnification ? place(magTextSize, false) : QRectF()};
}

QRectF ScaleBarMobj::Extent() const {
  const auto bar = BarRect();
  if (!bar) return {};
  const double margin = View().handleHalf;
  // BarRect() reaches half a pen from the line but the ticks reach a whole one, so the other half
  // is added here.
  const int halfPen = HalfPixels(PenPixels());
  const QRectF around = bar->adjusted(-margin - halfPen, -margin - halfPen, margin + halfPen, margin + halfPen);
  const auto [text, magnification] = TextRects();
  const bool vertical = rotation == 1 || rotation == 3;
  // The margin goes on along the reading direction only, which is y when the bar stands upright.
  const auto widen = [&](const QRectF& rect) {
    if (rect.isEmpty()) return rect;
    return vertical ? rect.adjusted(0, -margin, 0, margin) : Widened(rect, margin);
  };
  return around.united(widen(text)).united(widen(magnification));
}

bool ScaleBarMobj::HitTest(QPointF point) const {
  const auto bar = BarRect();
  if (!bar) return false;
  // Rounds outwards, so that the integer box holds the whole rectangle.
  const auto toBox = [](const QRectF& rect) {
    return Box{static_cast<int32_t>(std::floor(rect.left())), static_cast<int32_t>(std::floor(rect.top())),
               static_cast<int32_t>(std::ceil(rect.right())), static_cast<int32_t>(std::ceil(rect.bottom()))};
  };
  // An opaque background belongs to the bar, so a hit anywhere on it counts. A transparent one
  // lets points between the bar and its texts through to what lies behind.
  if (!(flags & kScaleBarTransparent)) return HitBoxWithTolerance(*this, toBox(Extent()), point);
  // The bar's own pen, in pixels: the stored width is a percentage.
  if (HitBoxWithPen(*this, toBox(*bar), point, PenPixels())) return true;
  const auto [text, magnification] = TextRects();
  return (!text.isEmpty() && HitBoxWithTolerance(*this, toBox(text), point)) ||
         (!magnification.isEmpty() && HitBoxWithTolerance(*this, toBox(magnification), point));
}

// Texts and margins must lie inside too, and touching the edge is enough. A bar without length has
// no extent, so the base class decides by the box.
bool ScaleBarMobj::IsInRect(const Box& rect) const {
  const QRectF extent = Extent();
  if (extent.isEmpty()) return Mobj::IsInRect(rect);
  const Box outer = rect.Normalised();
  return extent.left() >= outer.x1 && extent.right() <= outer.x2 && extent.top() >= outer.y1 &&
         extent.bottom() <= outer.y2;
}

QFont ScaleBarMobj::TextFont(double zoom) const {
  QFont font;
  // A picture less than 64 pixels wide gives its text no height.
  font.setPointSizeF(std::max(1.0, ReadablePixels(TextPixels()) * zoom));
  // Indexed by Weight(), so the order must stay normal, bold, heavy.
  static constexpr QFont::Weight kWeights[] = {QFont::Normal, QFont::Bold, QFont::Black};
  font.setWeight(kWeights[Weight()]);
  return font;
}

void ScaleBarMobj::Draw(QPainter& painter, DrawOptions /*options*/) const {
  const int l = PixelLength();
  // Cleared before the early return, so that a bar that has lost its length leaves no old text
  // sizes behind for TextRects().
  textSize = magTextSize = {};
  if (l <= 0) return;
  const ViewState& view = View();
  const double zoom = view.zoom.Factor();
  const QPointF anchor = ToView(view, box.First());
  const double p = PenPixels() * zoom;
  // The line stays at least one view pixel wide when zoomed out. Ticks and texts are placed by p,
  // which has no such minimum.
  const double penWidth = std::max(1.0, p);
  const double margin = view.handleHalf * zoom;
  const double left = anchor.x() - HalfPixels(l) * zoom;
  const double right = anchor.x() + (l - HalfPixels(l)) * zoom;

  painter.save();
  if (rotation != 0) {
    // Turned about the anchor, so the bar stays where it was placed.
    painter.translate(anchor);
    painter.rotate(90.0 * rotation);
    painter.translate(-anchor);
  }
  const QString text = FormatText();
  const QString magnification = (flags & kScaleBarShowMagnification) ? view.magnification : QString();
  painter.setFont(TextFont(zoom));
  const QFontMetricsF metrics(painter.font());
  // An empty line gives QSize(), which is -1 by -1 and counts as empty; the rectangles built from
  // it below are not used. Other sizes are rounded up so that the text fits.
  const auto measure = [&](const QString& line) {
    if (line.isEmpty()) return QSize();
    const QRectF bounds = metrics.boundingRect(line);
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(line))),
                 static_cast<int>(std::ceil(bounds.height())));
  };
  textSize = measure(text);
  magTextSize = measure(magnification);
  // Laid out as for a level bar, since the painter is already turned. TextRects() has no painter
  // and must turn its rectangles itself.
  const QRectF textRect(anchor.x() - textSize.width() / 2.0, anchor.y() - p - textSize.height(), textSize.width(),
                        textSize.height());
  const QRectF magRect(anchor.x() - magTextSize.width() / 2.0, anchor.y() + p, magTextSize.width(),
                       magTextSize.height());

  const auto drawBar = [&] {
    QPen line = MakePen(pen, penWidth);
    painter.setPen(line);
    painter.drawLine(QPointF(left, anchor.y()), QPointF(right, anchor.y()));
    const int ends = EndStyle();
    if (ends == 0) return;
    // The ticks stand inside the bar's ends, so that their outer edges end with it.
    const double inset = penWidth / 2;
    const double top = anchor.y() - p;
    // For a line at y 50 and p of 8, ticks run from 42 to 58, or from 42 to 50 in style 2.
    const double bottom = ends == 2 ? anchor.y() : anchor.y() + p;
    for (const double x : {left + inset, right - inset}) painter.drawLine(QPointF(x, top), QPointF(x, bottom));
  };
  const auto drawTexts = [&] {
    painter.setPen(FromColorRef(textColour));
    const int flagsOfText = Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine | Qt::TextDontClip;
    if (!text.isEmpty()) painter.drawText(textRect, flagsOfText, text);
    if (!magnification.isEmpty()) painter.drawText(magRect, flagsOfText, magnification);
  };
  // The background goes first, or it would cover the rest. On it the bar is painted over the
  // texts; without it the texts come last and lie over the bar.
  if (!(flags & kScaleBarTransparent)) {
    const double halfPen = HalfPixels(PenPixels()) * zoom;
    QRectF background(QPointF(left - halfPen - margin, anchor.y() - p - margin),
                      QPointF(right + halfPen + margin, anchor.y() + p + margin));
    if (!text.isEmpty()) background = background.united(Widened(textRect, margin));
    if (!magnification.isEmpty()) background = background.united(Widened(magRect, margin));
    painter.fillRect(background, FromColorRef(backColour));
    drawTexts();
    drawBar();
  } else {
    drawBar();
    drawTexts();
  }
  painter.restore();
}

// These fields take 32 bytes, the number that RecordSize() adds to the base record. Their order
// must match ReadRecord(), and a change to either needs a new version there.
void ScaleBarMobj::WriteRecord(orvex::ByteWriter& out, QPoint offset) const {
  Mobj::WriteRecord(out, offset);
  out.Le<int32_t>(fontPercent).Le<uint32_t>(textColour).Le<uint32_t>(backColour).Le<double>(length);
  out.Le<int32_t>(pixelLength).Le<uint32_t>(flags).Le<int32_t>(rotation);
}

bool ScaleBarMobj::ReadRecord(orvex::ByteReader& in, uint32_t size, int version) {
  if (!Mobj::ReadRecord(in, size, version)) return false;
  fontPercent = in.Le<int32_t>();
  textColour = in.Le<uint32_t>();
  backColour = in.Le<uint32_t>();
  length = in.Le<double>();
  pixelLength = in.Le<int32_t>();
  flags = in.Le<uint32_t>();
  // Records before version 7 hold no rotation, so reading it would run past their fields; the
  // value from the constructor stays.
  if (version >= 7) rotation = in.Le<int32_t>();
  rotation = std::clamp(rotation, 0, 3);
  // Before version 8 both sizes were pixels. The conversion needs the picture's rectangle to be
  // set in the view before the record is read; with no width, both become 100.
  if (version < 8) {
    const Box image = View().imageRect.Normalised();
    fontPercent = PercentOfOlder(fontPercent, int64_t{image.x2} - image.x1, kStandardTextPixels);
    pen.width = PercentOfOlder(pen.width, int64_t{image.x2} - image.x1, kStandardPenPixels);
  }
  // An infinite length would pass the test in PixelLength() and come out as the longest bar; 0
  // makes it a bar without length.
  if (!std::isfinite(length)) length = 0;
  // The single reads are not checked, so on failure the fields may already have been overwritten.
  return in.Ok();
}

void ScaleBarMobj::AddResultItems(ResultItems& items, bool /*useCache*/) const {
  if (items.Wants(ResultItems::kProperties)) {
    // The limits match those that ApplyPropertyEdit() clamps to, though a percentage read from a
    // record may lie outside them.
    items.AddRange(ResultItemId::ScaleBarPenPercent, pen.width, kMinPercent, kMaxPercent);
    // Each colour's Default is the one that new scale bars take.
    items.AddPair(ResultItemId::PenColour, static_cast<int32_t>(pen.colour),
                  StoredToolDefault(kPrefix, DefaultProperty::Colour));
    items.AddRange(ResultItemId::ScaleBarFontPercent, fontPercent, kMinPercent, kMaxPercent);
    items.AddRange(ResultItemId::FontWeight, Weight(), 0, 2);
    items.AddPair(ResultItemId::TextColour, static_cast<int32_t>(textColour),
                  StoredToolDefault(kPrefix, DefaultProperty::TextColour));
    items.AddValue(ResultItemId::Transparent, (flags & kScaleBarTransparent) ? 1 : 0);
    items.AddPair(ResultItemId::BackgroundColour, static_cast<int32_t>(backColour),
                  StoredToolDefault(kPrefix, DefaultProperty::BackgroundColour));
    items.AddValue(ResultItemId::ShowMagnification, (flags & kScaleBarShowMagnification) ? 1 : 0);
    items.AddRange(ResultItemId::Rotation, rotation, 0, 3);
    items.AddRange(ResultItemId::EndStyle, EndStyle(), 0, 2);
    items.AddText(ResultItemId::ScaleBarText, FormatText());
  }
  if (items.Wants(ResultItems::kPoints)) items.AddPointRow(Tr("ids_sheet7"), box.First());
}

// The anchor is the only point, so other indices are refused. Bar and texts are reckoned from the
// first corner, so moving it moves them all. An unchanged point returns false and notifies nobody.
bool ScaleBarMobj::ApplyPointEdit(int index, QPoint point) {
  if (index != 0 || point == box.First()) return false;
  box.x1 = point.x();
  box.y1 = point.y();
  LayerChanged();
  NotifyChanged(false, true);
  return true;
}

bool ScaleBarMobj::ApplyPropertyEdit(const ResultItem& item) {
  const auto set = [this](auto& field, auto value) { return SetProperty(field, value); };
  // Sets or clears one flag and leaves the other style bits alone.
  const auto bit = [&](uint32_t which) { return set(flags, item.value1 ? (flags | which) : (flags & ~which)); };
  switch (item.id) {
    case ResultItemId::TextColour: return set(textColour, static_cast<uint32_t>(item.value1));
    case ResultItemId::ScaleBarFontPercent: return set(fontPercent, std::clamp(item.value1, kMinPercent, kMaxPercent));
    case ResultItemId::BackgroundColour: return set(backColour, static_cast<uint32_t>(item.value1));
    case ResultItemId::Rotation: return set(rotation, std::clamp(item.value1, 0, 3));
    case ResultItemId::ScaleBarPenPercent: return set(pen.width, std::clamp(item.value1, kMinPercent, kMaxPercent));
    case ResultItemId::Transparent: return bit(kScaleBarTransparent);
    case ResultItemId::ShowMagnification: return bit(kScaleBarShowMagnification);
    // The old weight must go first. From heavy to bold on a transparent bar, flags go from 9 to 1
    // to 5; without the clearing they would be 13, and Weight() would still say heavy.
    case ResultItemId::FontWeight: return set(flags, (flags & ~kWeightBits) | WeightBit(item.value1));
    case ResultItemId::EndStyle: return set(flags, (flags & ~kTickBits) | TickBits(item.value1));
    // The pen's colour, listed above, has no case here and is left to the base class.
    default: return Mobj::ApplyPropertyEdit(item);
  }
}

}  // namespace skylarq
