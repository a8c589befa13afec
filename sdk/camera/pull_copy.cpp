/*
 * Works out how a frame is laid out in the caller's buffer, then copies it there. `PlanRaw` or
 * `PlanImage` sets the pitches, the row length and the converter, and `Run` only follows them.
 * `Run` checks nothing itself, so it needs a plan that returned S_OK and a target with room for
 * the planned pitch times the height.
 */
#include "sdk/camera/pull_copy.h"

#include <cstring>

#include "sdk/base/log.h"

namespace orvex {
namespace {

/// Grey takes a pixel's first sample, and becomes three equal ones. A fourth sample is left as the caller had it,
/// except that 24-bit colour sets it to 0. The caller's rows may start at any address, hence the byte copies.
template <size_t kSampleBytes, size_t kFrom, size_t kTo>
void ConvertRow(const uint8_t* __restrict source, uint8_t* __restrict target, size_t pixels) {
  constexpr size_t kColours = kTo == 1 ? 1 : 3;
  // Both pointers move by whole pixels: from 3 to 4 samples of 2 bytes, the source advances 6
  // bytes and the target 8.
  for (size_t x = 0; x < pixels; ++x, source += kFrom * kSampleBytes, target += kTo * kSampleBytes) {
    for (size_t colour = 0; colour < kColours; ++colour) {
      std::memcpy(target + colour * kSampleBytes, source + (kFrom == 1 ? 0 : colour * kSampleBytes), kSampleBytes);
    }
    if constexpr (kSampleBytes == 1 && kFrom == 3 && kTo == 4) target[3] = 0;
  }
}

// Null tells `Run` to copy rows unchanged. A count other than 1 or 3 is taken as 4, which holds
// for targets because `CheckBits` admits no others.
template <size_t kSampleBytes>
auto ConverterFor(int from, int to) -> void (*)(const uint8_t*, uint8_t*, size_t) {
  if (from == to) return nullptr;
  if (from == 1) return to == 3 ? ConvertRow<kSampleBytes, 1, 3> : ConvertRow<kSampleBytes, 1, 4>;
  if (from == 3) return to == 1 ? ConvertRow<kSampleBytes, 3, 1> : ConvertRow<kSampleBytes, 3, 4>;
  return to == 1 ? ConvertRow<kSampleBytes, 4, 1> : ConvertRow<kSampleBytes, 4, 3>;
}

}  // namespace

HRESULT PullCopy::CheckBits(RgbMode mode, int& bits) {
  // Replaced before the checks, so that the mode's own depth passes through them too.
  if (bits == 0) bits = BitsPerPixel(mode);

  const bool narrow = bits == 8 || bits == 24 || bits == 32;
  const bool wide = bits == 16 || bits == 48 || bits == 64;
  if (!narrow && !wide) {
    LOG_ERROR("CheckBits", "invalidarg, bits = %d", bits);
    return E_INVALIDARG;
  }
  // Samples are never widened or narrowed: 48 bits from a mode with 8-bit samples is refused,
  // though 24 to 32 is fine.
  if (wide != IsDeep(mode)) {
    LOG_ERROR("CheckBits", "invalidarg, e = %u, bits = %d", static_cast<unsigned>(mode), bits);
    return E_INVALIDARG;
  }
  return S_OK;
}

HRESULT PullCopy::PlanRaw(Size size, PixelFormat format, int rowPitch) {
  size_ = size;
  // Raw rows are stored without padding, so the padded and the packed pitch come out the same
  // here.
  sourcePitch_ = targetRowBytes_ = static_cast<size_t>(size.width) * static_cast<size_t>(BytesPerPixel(format));
  convert_ = nullptr;
  return ChoosePitch(rowPitch, targetRowBytes_);
}

HRESULT PullCopy::PlanImage(Size size, RgbMode mode, int bits, int rowPitch) {
  // Must come first, as the arithmetic below needs the real depth in place of 0. The caller's own
  // `bits` is not changed.
  RETURN_IF_FAILED(CheckBits(mode, bits));
  size_ = size;
  sourcePitch_ = PaddedRowBytes(size.width, BitsPerPixel(mode));
  targetRowBytes_ = static_cast<size_t>(size.width) * static_cast<size_t>(bits / 8);

  const int components = bits / TraitsOf(mode).sampleBits;
  convert_ =
      IsDeep(mode) ? ConverterFor<2>(Components(mode), components) : ConverterFor<1>(Components(mode), components);
  return ChoosePitch(rowPitch, PaddedRowBytes(size.width, bits));
}

// `targetRowBytes_` must be set before this call. For 5 pixels of 24 bits it is 15, so a pitch of
// 14 is refused and 20 accepted.
HRESULT PullCopy::ChoosePitch(int rowPitch, size_t paddedRowBytes) {
  if (rowPitch == ORVEX_PITCH_PADDED) {
    targetPitch_ = paddedRowBytes;
  } else if (rowPitch == ORVEX_PITCH_PACKED) {
    targetPitch_ = targetRowBytes_;
  } else if (rowPitch > 0 && static_cast<size_t>(rowPitch) >= targetRowBytes_) {
    targetPitch_ = static_cast<size_t>(rowPitch);
  } else {
    LOG_ERROR("pullbuffer", "bad, rowpitch = %d", rowPitch);
    return E_INVALIDARG;
  }
  return S_OK;
}

void PullCopy::Run(const uint8_t* source, void* target) const {
  auto* row = static_cast<uint8_t*>(target);
  // With equal pitches the whole image goes in one copy, padding included. The loop below writes
  // only the pixels of each row and leaves the caller's padding bytes as they were.
  if (!convert_ && sourcePitch_ == targetPitch_) {
    std::memcpy(row, source, sourcePitch_ * static_cast<size_t>(size_.height));
    return;
  }
  for (int32_t y = 0; y < size_.height; ++y, source += sourcePitch_, row += targetPitch_) {
    if (convert_) {
      convert_(source, row, static_cast<size_t>(size_.width));
    } else {
      std::memcpy(row, source, targetRowBytes_);
    }
  }
}

}  // namespace orvex
