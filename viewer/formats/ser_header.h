#pragma once

#include <QDateTime>

#include "common/byte_io.h"
#include "viewer/base/image.h"
#include "viewer/libs/pixora/file_status.h"
#include "viewer/libs/pixora/options.h"

namespace skylarq {

/// What stands in front of the frames of a SER file. After them may come one time stamp for each.
struct SerHeader {
  static constexpr int64_t kSize = 178;
  static constexpr int64_t kFrameCountOffset = 38;
  static constexpr int64_t kStampSize = 8;
  static constexpr std::string_view kFileId = "LUCAM-RECORDER";

  BayerCode bayer = BayerCode::Mono;
  ByteOrder byteOrder = ByteOrder::Little;
  int32_t width = 0;
  int32_t height = 0;
  int32_t sampleBits = 0;
  int32_t frameCount = 0;
  QString observer{};
  QString instrument{};
  QString telescope{};
  int64_t localTime = 0;  ///< in ticks
  int64_t utcTime = 0;

  FileStatus Decode(orvex::ByteSpan bytes);
  orvex::Bytes Encode() const;

  bool HasLegalFrames() const;
  int64_t RowBytes() const { return int64_t{width} * (sampleBits > 8 ? 2 : 1); }
  int64_t FrameBytes() const { return RowBytes() * height; }
  int64_t FrameOffset(int64_t index) const { return kSize + index * FrameBytes(); }
};

/// SER counts time in ticks of 100 ns since the year 1.
int64_t ToSerTicks(const QDateTime& time);
/// Invalid for ticks that are no time.
QDateTime FromSerTicks(int64_t ticks);

}  // namespace skylarq
