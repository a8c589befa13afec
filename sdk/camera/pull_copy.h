#pragma once

#include <cstddef>
#include <cstdint>

#include "sdk/base/geometry.h"
#include "sdk/base/pixel_format.h"
#include "sdk/base/result.h"

namespace orvex {

/// How a waiting frame gets into the caller's buffer. Planning checks the caller's arguments before the frame is taken
/// from its queue, so that a mistake in them loses nothing.
class PullCopy {
 public:
  /// Checks `bits` against the output mode, whose sample width it must share, and replaces 0 by the mode's own.
  static HRESULT CheckBits(RgbMode mode, int& bits);

  /// Plans to copy raw samples as they are. Rows are never padded unless `rowPitch` asks for it.
  HRESULT PlanRaw(Size size, PixelFormat format, int rowPitch);
  /// Plans to turn an image in `mode` into one of `bits` a pixel.
  HRESULT PlanImage(Size size, RgbMode mode, int bits, int rowPitch);

  void Run(const uint8_t* source, void* target) const;

 private:
  using RowConverter = void (*)(const uint8_t* source, uint8_t* target, size_t pixels);

  HRESULT ChoosePitch(int rowPitch, size_t paddedRowBytes);

  Size size_;
  size_t sourcePitch_ = 0;
  size_t targetPitch_ = 0;
  size_t targetRowBytes_ = 0;
  RowConverter convert_ = nullptr;  ///< Null when rows are copied unchanged.
};

}  // namespace orvex
