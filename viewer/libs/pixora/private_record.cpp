/*
 * Writes the private record as a 16-byte identifier, a CRC-32 of the body, the body's length and
 * the body itself, and reads it back in that order. Nothing in the body marks where a field
 * begins, so EncodeBody and ApplyPrivateRecord have to agree on the order and width of the fields.
 * The reader fills a copy of the metadata and replaces the loaded image only once the whole body
 * has been read.
 */
#include "viewer/libs/pixora/private_record.h"

#include <cmath>

#include "common/crc.h"
#include "viewer/libs/pixora/samples.h"

namespace skylarq::pixora {
namespace {

constexpr std::array<uint8_t, 16> kGuid = {0x5C, 0x1E, 0xA7, 0x42, 0x9B, 0x03, 0x4E, 0x6D,
                                           0x8F, 0x21, 0xD4, 0x7A, 0x36, 0xC9, 0xB0, 0x58};
// With the other fields this leaves room for the largest measurement block of a JPEG segment.
constexpr size_t kNameLength = 128;

orvex::Bytes EncodeBody(int sampleBits, BayerCode bayer, const ImageMetadata& metadata) {
  const ImageInfo& info = metadata.info;
  orvex::ByteWriter body;
  body.Le<uint32_t>(static_cast<uint32_t>(sampleBits)).Le<BayerCode>(bayer).Le<double>(metadata.resolution);
  body.Utf16Text(metadata.magnificationName.toStdU16String(), kNameLength);
  body.Le<uint64_t>(info.timestamp).Le<uint32_t>(info.sequence).Le<uint32_t>(info.gain).Le<int32_t>(info.binning);
  body.Le<float>(info.pixelWidth).Le<float>(info.pixelHeight);
  // The measurement block has no length of its own. It must stay last, because the reader takes
  // whatever is left as the block.
  body.Append(orvex::AsBytes({metadata.measureBlock.constData(), static_cast<size_t>(metadata.measureBlock.size())}));
  return body.Take();
}

// Turns NaN, infinities and negative numbers from a damaged or foreign body into 0.
template <typename Number>
Number PositiveOrZero(Number number) {
  return std::isfinite(number) && number > 0 ? number : 0;
}

}  // namespace

orvex::Bytes EncodePrivateRecord(const ImageDib& image, const ImageMetadata& metadata) {
  // A depth that needs no padding is written as 0, so that an ordinary image can still equal the
  // empty body below.
  const int sampleBits = NeedsZeroPadding(image.SampleBits()) ? image.SampleBits() : 0;
  const orvex::Bytes body = EncodeBody(sampleBits, image.Bayer(), metadata);
  // The body of default metadata serves as the measure of having nothing to keep, so a field added
  // to EncodeBody is covered here as well.
  if (body == EncodeBody(0, BayerCode::None, {})) return {};
  orvex::ByteWriter record;
  record.Append(kGuid).Le<uint32_t>(orvex::Crc32(body)).Le<uint32_t>(static_cast<uint32_t>(body.size()));
  return record.Append(body).Take();
}

bool IsPrivateRecord(orvex::ByteSpan bytes) {
  return bytes.size() >= kGuid.size() && std::ranges::equal(bytes.first(kGuid.size()), kGuid);
}

void ApplyPrivateRecord(orvex::ByteReader& reader, LoadedImage& loaded) {
  if (!loaded || !IsPrivateRecord(reader.Take(kGuid.size()))) return reader.Fail();
  const auto crc = reader.Le<uint32_t>();
  const orvex::ByteSpan bytes = reader.Take(reader.Le<uint32_t>());
  // The reader already stands behind the body here. A wrong CRC returns without calling Fail,
  // while `loaded` stays as it was.
  if (!reader.Ok() || orvex::Crc32(bytes) != crc) return;

  orvex::ByteReader body(bytes);
  ImageMetadata metadata = loaded.metadata;
  const auto sampleBits = body.Le<int32_t>();
  const auto bayer = body.Le<BayerCode>();
  metadata.resolution = PositiveOrZero(body.Le<double>());
  metadata.magnificationName = QString::fromStdU16String(body.Utf16Text(kNameLength));
  metadata.info.timestamp = body.Le<uint64_t>();
  metadata.info.sequence = body.Le<uint32_t>();
  metadata.info.gain = body.Le<uint32_t>();
  metadata.info.binning = std::max(0, body.Le<int32_t>());
  metadata.info.pixelWidth = PositiveOrZero(body.Le<float>());
  metadata.info.pixelHeight = PositiveOrZero(body.Le<float>());
  const std::string_view block = orvex::AsText(body.Rest());
  metadata.measureBlock = QByteArray(block.data(), std::ssize(block));
  // One check after the last field is enough, since nothing has touched `loaded` before it.
  if (body.Ok()) loaded = LoadedImage(RestoreFormat(std::move(loaded.image), sampleBits, bayer), std::move(metadata));
}

}  // namespace skylarq::pixora
