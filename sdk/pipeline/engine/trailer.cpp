/*
 * Reads a frame's statistics from fixed offsets in a block of little-endian bytes. The sums and
 * the exposure report are empty when the block is too short, while the levels and the histogram
 * also need their flag byte set. Some offsets overlap, so the caller has to know which reading
 * applies.
 */
#include "sdk/pipeline/engine/trailer.h"

namespace orvex {
namespace {

constexpr size_t kExposureSumsOffset = 0;
constexpr size_t kAeWordOffset = 8;
constexpr size_t kWhiteBalanceSumsOffset = 24;
// The same bytes as the first white balance sum.
constexpr size_t kMonoBlackSumOffset = 24;
constexpr size_t kBlackBalanceSumsOffset = 48;
constexpr size_t kHistogramOffset = 64;
constexpr size_t kLowLevelOffset = 2112;
constexpr size_t kHighLevelOffset = 2120;
constexpr size_t kHistogramValidOffset = 2128;
constexpr size_t kLevelsValidOffset = 2129;

// The status bits of the exposure word.
constexpr uint16_t kAeOverTime = 1 << 8;
constexpr uint16_t kAeOverDark = 1 << 9;
constexpr uint16_t kAeOverBright = 1 << 10;
constexpr uint16_t kAeConverged = 1 << 11;
constexpr uint16_t kAeValid = 1 << 12;

}  // namespace

std::optional<Trailer::Sums> Trailer::ExposureSums() const { return SumsAt(kExposureSumsOffset, sizeof(int64_t)); }

std::optional<Trailer::Sums> Trailer::WhiteBalanceSums() const {
  return SumsAt(kWhiteBalanceSumsOffset, sizeof(int64_t));
}

std::optional<Trailer::Sums> Trailer::BlackBalanceSums() const {
  return SumsAt(kBlackBalanceSumsOffset, sizeof(int64_t));
}

// With a step of 0, all three colours read the one sum.
std::optional<Trailer::Sums> Trailer::MonoBlackSums() const { return SumsAt(kMonoBlackSumOffset, 0); }

std::optional<DeviceAeReport> Trailer::AeReport() const {
  ByteReader reader(bytes_);
  reader.Seek(kAeWordOffset);
  // Status, gain and time lie one after another at bytes 8, 10 and 12, so the order of the reads
  // matters. A report is returned even when its `valid` bit is clear.
  const auto status = reader.Le<uint16_t>();
  const auto gain = reader.Le<uint16_t>();
  const auto time = reader.Le<uint32_t>();
  if (!reader.Ok()) return std::nullopt;
  return DeviceAeReport{.time = time,
                        .gain = gain,
                        .valid = (status & kAeValid) != 0,
                        .converged = (status & kAeConverged) != 0,
                        .overBright = (status & kAeOverBright) != 0,
                        .overDark = (status & kAeOverDark) != 0,
                        .overTime = (status & kAeOverTime) != 0};
}

std::optional<Trailer::LevelRange> Trailer::Levels() const {
  if (!IsFlagged(kLevelsValidOffset)) return std::nullopt;
  // The flag lies behind both levels, so finding it within the block proves that they are too.
  return LevelRange{bytes_[kLowLevelOffset], bytes_[kHighLevelOffset]};
}

std::optional<Histograms> Trailer::Histogram() const {
  if (!IsFlagged(kHistogramValidOffset)) return std::nullopt;
  ByteReader reader(bytes_.subspan(kHistogramOffset));
  Histograms::value_type bins;
  // A float holds whole numbers exactly only up to 2^24; larger counts are rounded.
  for (float& bin : bins) bin = static_cast<float>(reader.Le<uint64_t>());
  return Histograms{bins, bins, bins, bins};
}

std::optional<Trailer::Sums> Trailer::SumsAt(size_t offset, size_t step) const {
  ByteReader reader(bytes_);
  Sums sums;
  for (size_t color = 0; color < sums.size(); ++color) {
    reader.Seek(offset + color * step);
    sums[color] = reader.Le<int64_t>();
  }
  return reader.Ok() ? std::optional(sums) : std::nullopt;
}

// A block that ends before the flag counts as not flagged. Only the lowest bit is looked at.
bool Trailer::IsFlagged(size_t offset) const { return offset < bytes_.size() && (bytes_[offset] & 1) != 0; }

}  // namespace orvex
