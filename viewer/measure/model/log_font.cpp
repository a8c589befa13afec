/*
 * Converts fonts between their stored byte records and LogFont, and builds the QFont used for
 * drawing. Both readers share one routine for the fixed part and differ only in how they take the
 * face name after it. The writer produces the wide form alone.
 */
#include "viewer/measure/model/log_font.h"

#include <QStringDecoder>
#include <cmath>

#include "viewer/calibration/measure_defaults.h"

namespace skylarq {

namespace {

constexpr size_t kFaceUnits = 32;

// Five 4-byte numbers and eight single bytes, 28 in all; the order must match WriteLogFont.
void ReadFixedPart(orvex::ByteReader& in, LogFont& font) {
  font.height = in.Le<int32_t>();
  font.width = in.Le<int32_t>();
  font.escapement = in.Le<int32_t>();
  font.orientation = in.Le<int32_t>();
  font.weight = in.Le<int32_t>();
  font.italic = in.U8();
  font.underline = in.U8();
  font.strikeOut = in.U8();
  font.charSet = in.U8();
  font.outPrecision = in.U8();
  font.clipPrecision = in.U8();
  font.quality = in.U8();
  font.pitchAndFamily = in.U8();
}

}  // namespace

QFont LogFont::ToFont(double zoom) const {
  QFont font(face);
  // The sign of the height is dropped, so -12 at zoom 1.5 gives 18 points; the floor of 1 is there
  // because Qt rejects sizes of zero or less.
  font.setPointSizeF(std::max(1.0, std::abs(height) * zoom));
  font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(weight <= 0 ? kNormalFontWeight : weight, 1, 1000)));
  font.setItalic(italic != 0);
  font.setUnderline(underline != 0);
  font.setStrikeOut(strikeOut != 0);
  return font;
}

void WriteLogFont(orvex::ByteWriter& out, const LogFont& font) {
  out.Le<int32_t>(font.height).Le<int32_t>(font.width).Le<int32_t>(font.escapement).Le<int32_t>(font.orientation);
  out.Le<int32_t>(font.weight);
  out.U8(font.italic).U8(font.underline).U8(font.strikeOut).U8(font.charSet);
  out.U8(font.outPrecision).U8(font.clipPrecision).U8(font.quality).U8(font.pitchAndFamily);
  out.Utf16Text(font.face.left(kFaceUnits - 1).toStdU16String(), kFaceUnits);
}

LogFont ReadLogFont(orvex::ByteReader& in) {
  LogFont font;
  ReadFixedPart(in, font);
  font.face = QString::fromStdU16String(in.Utf16Text(kFaceUnits)).left(kFaceUnits - 1);
  return font;
}

QString DecodeNarrowText(orvex::ByteSpan bytes) {
  const auto text = orvex::AsText(bytes);
  const QByteArrayView view(text.data(), static_cast<qsizetype>(text.size()));
  // Stateless makes a sequence cut off at the end count as an error, which the fallback below
  // relies on.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString decoded = utf8.decode(view);
  if (utf8.hasError()) decoded = QString::fromLatin1(view);
  return decoded;
}

LogFont ReadNarrowLogFont(orvex::ByteReader& in) {
  LogFont font;
  ReadFixedPart(in, font);
  // Takes the whole field, wherever the name ends, so that the reader stands after the record.
  const orvex::ByteSpan face = in.Take(kFaceUnits);
  const auto end = std::find(face.begin(), face.end(), uint8_t{0});
  font.face = DecodeNarrowText(face.first(static_cast<size_t>(end - face.begin())));
  return font;
}

}  // namespace skylarq
