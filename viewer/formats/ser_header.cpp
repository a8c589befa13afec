/*
 * Translates between `SerHeader` and the 178 bytes at the start of a SER file, and between Qt
 * times and SER ticks. `Decode` and `Encode` go through the fields in the same order, so a change
 * to one needs the same change in the other. `Decode` fills the object as it goes, so after a
 * failure the fields may hold partial or illegal values.
 */
#include "viewer/formats/ser_header.h"

#include "viewer/libs/pixora/ifd.h"
#include "viewer/libs/pixora/samples.h"

namespace skylarq {
namespace {

constexpr int32_t kMinSide = 8;
// `SerWriter` counts on this limit: its conversion band must hold at least one whole row.
constexpr int32_t kMaxSide = 8192;
constexpr size_t kTextSize = 40;

struct ColourId {
  int32_t id;
  std::string_view pattern;
};

constexpr ColourId kColourIds[] = {{0, ""}, {8, "RGGB"}, {9, "GRBG"}, {10, "GBRG"}, {11, "BGGR"}};

constexpr int64_t kTicksPerMillisecond = 10'000;
// With this offset, the start of 1970 in UTC becomes 621,355,968,000,000,000 ticks.
constexpr int64_t kMillisecondsBefore1970 = 62'135'596'800'000;
constexpr int64_t kTicksBeforeYear10000 = 3'155'378'976'000'000'000;

}  // namespace

FileStatus SerHeader::Decode(orvex::ByteSpan bytes) {
  orvex::ByteReader reader(bytes);
  if (orvex::AsText(reader.Take(kFileId.size())) != kFileId) return {FileError::UnknownFormat};
  reader.Skip(4);  // the camera series
  const auto colourId = reader.Le<int32_t>();
  // The field is called "little-endian", but capture programs have long set it the other way round.
  byteOrder = reader.Le<int32_t>() != 0 ? ByteOrder::Big : ByteOrder::Little;
  // The frame count comes last of these, after 14 + 6 * 4 = 38 bytes, and `kFrameCountOffset` must
  // agree with that.
  for (int32_t* number : {&width, &height, &sampleBits, &frameCount}) *number = reader.Le<int32_t>();
  for (QString* text : {&observer, &instrument, &telescope}) *text = pixora::DecodeText(reader.Take(kTextSize));
  localTime = reader.Le<int64_t>();
  utcTime = reader.Le<int64_t>();
  // `Ok` answers for all the reads above at once, so a buffer that is too short is noticed here at
  // the latest.
  if (!reader.Ok() || !HasLegalFrames() || frameCount < 1) return {FileError::Damaged};

  const auto colour = std::ranges::find(kColourIds, colourId, &ColourId::id);
  if (colour == std::end(kColourIds)) {
    return {.error = FileError::Unsupported, .detail = "ColorID " + QString::number(colourId)};
  }
  bayer = pixora::BayerOfPattern(colour->pattern);
  return {};
}

orvex::Bytes SerHeader::Encode() const {
  orvex::ByteWriter out;
  out.Append(orvex::AsBytes(kFileId)).Le<int32_t>(0);
  out.Le<int32_t>(std::ranges::find(kColourIds, pixora::PatternOf(bayer), &ColourId::pattern)->id);
  out.Le<int32_t>(byteOrder == ByteOrder::Big);
  for (const int32_t number : {width, height, sampleBits, frameCount}) out.Le<int32_t>(number);
  for (const QString& text : {observer, instrument, telescope}) out.Text(text.toStdString(), kTextSize);
  return out.Le<int64_t>(localTime).Le<int64_t>(utcTime).Take();
}

bool SerHeader::HasLegalFrames() const {
  return std::min(width, height) >= kMinSide && std::max(width, height) <= kMaxSide && sampleBits >= 1 &&
         sampleBits <= 16;
}

int64_t ToSerTicks(const QDateTime& time) {
  return (time.toMSecsSinceEpoch() + kMillisecondsBefore1970) * kTicksPerMillisecond;
}

QDateTime FromSerTicks(int64_t ticks) {
  // Zero, which a header without a time holds, gives an invalid time and not a date in the year 1.
  if (ticks <= 0 || ticks >= kTicksBeforeYear10000) return {};
  return QDateTime::fromMSecsSinceEpoch(ticks / kTicksPerMillisecond - kMillisecondsBefore1970, Qt::UTC);
}

}  // namespace skylarq
