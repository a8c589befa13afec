#include "tests/viewer/support/fuzz_edits.h"
#include "viewer/browse/thumbnail_cache.h"

namespace skylarq {
namespace {

/// The source's path, in UTF-16 and padded, that a cache file begins with.
constexpr qsizetype kPathField = 2 * kMaxCachedPathUnits;

const QString kSource = QString::fromUtf8("/data/ä.png");

Thumbnail Noise(QSize size, uint8_t start) {
  Thumbnail thumbnail{.size = size};
  thumbnail.pixels.resize(Thumbnail::StrideOf(size.width()) * static_cast<size_t>(size.height()));
  for (uint8_t& byte : thumbnail.pixels) byte = start += 37;
  return thumbnail;
}

QByteArray Seed(const ThumbnailSet& set) {
  const orvex::Bytes bytes = EncodeThumbnailFile(kSource, set);
  Require(DecodeThumbnailFile(bytes, kSource) == set);
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

}  // namespace
}  // namespace skylarq

void skylarq::FuzzInput(orvex::ByteReader& input) {
  static const std::vector<QByteArray> seeds = {
      Seed({.large = Noise({5, 3}, 1), .small = Noise({2, 1}, 2), .imageSize = {640, 384}, .bitCount = 24}),
      Seed(
          {.large = Noise({1, 4}, 3), .small = Noise({1, 1}, 4), .imageSize = {10, 40}, .bitCount = 8, .grey8 = true})};
  const QByteArray file = FuzzedFile(seeds, input, seeds[0].left(kPathField));
  const std::optional<ThumbnailSet> set =
      DecodeThumbnailFile({reinterpret_cast<const uint8_t*>(file.data()), static_cast<size_t>(file.size())}, kSource);
  if (!set) return;
  // A thumbnail taken has as many pixels as its size needs, paints, and is cached again the same.
  for (const Thumbnail* thumbnail : {&set->large, &set->small}) {
    Require(thumbnail->pixels.size() == thumbnail->Stride() * static_cast<size_t>(thumbnail->size.height()));
    Require(ToQImage(*thumbnail).size() == thumbnail->size);
  }
  Require(DecodeThumbnailFile(EncodeThumbnailFile(kSource, *set), kSource) == set);
}
