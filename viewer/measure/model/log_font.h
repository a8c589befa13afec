#pragma once

#include <QFont>
#include <QString>
#include <cstdint>

#include "common/byte_io.h"

namespace skylarq {

/// A font as records store it: the 92 bytes of a wide logical font, or the 60 of an older narrow one. The height is
/// in points (negative: of the characters alone); the members this program does not use are kept as read.
struct LogFont {
  int32_t height = -12;
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = 400;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
  uint8_t charSet = 1;
  uint8_t outPrecision = 0;
  uint8_t clipPrecision = 0;
  uint8_t quality = 0;
  uint8_t pitchAndFamily = 0;
  QString face;  ///< at most 31 characters

  bool operator==(const LogFont&) const = default;

  /// The font at `zoom` times its size, for drawing.
  QFont ToFont(double zoom) const;
};

inline constexpr size_t kLogFontSize = 92;

void WriteLogFont(orvex::ByteWriter& out, const LogFont& font);
LogFont ReadLogFont(orvex::ByteReader& in);
/// The older form, whose face name is narrow text: UTF-8 where it is valid, else Latin-1.
LogFont ReadNarrowLogFont(orvex::ByteReader& in);
/// Narrow text of older records, taken as `ReadNarrowLogFont` takes the face.
QString DecodeNarrowText(orvex::ByteSpan bytes);

}  // namespace skylarq
