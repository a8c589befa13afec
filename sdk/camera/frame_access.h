#pragma once

// What a front end that carries the core inside it reaches besides ICam: the finished frames of pull mode, taken out
// of their queues and held for as long as it draws or transfers them.

#include <cstdint>
#include <vector>

#include "include/orvex/icam.h"

namespace orvex {

/// One finished frame out of a back queue: 24-bit pixels, blue first, rows padded to four bytes. Empty when no frame
/// waited.
struct BackFrame {
  std::vector<uint8_t> pixels;
  int width = 0;
  int height = 0;
  OrvexFrameInfoExt info{};

  bool Empty() const { return pixels.empty(); }
};

class IFrameAccess : public IObject {
 public:
  static constexpr InterfaceId kId{0x3E4A51C7, 0x9D2B, 0x4F60, {0x8A, 0x13, 0x5C, 0x77, 0xE0, 0x2D, 0x91, 0x4B}};

  /// Takes the oldest video frame into `out`, which is empty when none waits; the queue is left as it was then.
  virtual void PopVideoFrame(BackFrame& out) = 0;
  /// The same for stills.
  virtual void PopStillFrame(BackFrame& out) = 0;
  /// Keeps the frame's memory for a later pop; `frame` is empty afterwards. Returns 0.
  virtual int ReturnFrame(BackFrame& frame) = 0;
  /// Releases the frame's memory; `frame` is empty afterwards. Returns 0.
  virtual int FreeFrame(BackFrame& frame) = 0;

 protected:
  ~IFrameAccess() = default;
};

}  // namespace orvex
