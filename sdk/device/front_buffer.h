#pragma once

#include <cstdint>
#include <optional>

#include "include/orvex/orvex.h"
#include "sdk/base/geometry.h"
#include "sdk/base/pixel_format.h"

namespace orvex {

/// What a frame read answers. Any result above zero is a frame; any other negative result ends the stream.
inline constexpr int kGrabFrameOnly = 2;    ///< A frame that automatic exposure must not measure.
inline constexpr int kGrabFrame = 1;        ///< A frame.
inline constexpr int kGrabNothing = 0;      ///< Stopped, timed out or discarded: try again.
inline constexpr int kGrabFailed = -1;      ///< The stream cannot go on.
inline constexpr int kGrabDeviceGone = -2;  ///< The device was removed.
inline constexpr int kGrabNoPacket = -3;    ///< Nothing within the packet time-out: reported, and the stream goes on.

/// One raw frame on its way from the device to the pipeline: the samples, and all that is needed to read them.
///
/// The record does not own its memory. At any time it is in the hands of exactly one party: the pool, whoever fills
/// it, the pipeline thread, or a back queue that delivers it raw.
struct FrontBuffer {
  PixelFormat format = PixelFormat::Raw8;
  bool roiActive = false;        ///< The frame is to be cut to `roi`.
  bool frameRectActive = false;  ///< The device delivers only `frameRect`. Meaningful when `roiActive` is set.
  bool isStill = false;          ///< Grabbed at the still resolution.
  uint8_t binMethod = 0;         ///< High nibble of the software binning code.
  uint8_t binFactor = 0;         ///< Software binning factor; 0 and 1 mean none.
  Rect roi;                      ///< What the caller asked for, in binned sensor coordinates.
  Rect frameRect;                ///< What the device delivers; null for the whole frame.

  uint8_t* data = nullptr;     ///< The first sample. A transport may move it forward, past a leader.
  uint8_t* buffer = nullptr;   ///< The allocation that `data` points into, aligned to 256 bytes.
  uint32_t capacity = 0;       ///< Bytes at `buffer`.
  uint32_t trailerLength = 0;  ///< Bytes that the device appended to the samples.
  uint64_t transportWord = 0;  ///< Free for the transport that fills the buffer.

  FrameInfoExt info{};
};

/// The outcome of one grab at the still resolution.
struct StillResult {
  int result = kGrabFailed;           ///< As of a frame read.
  std::optional<PixelFormat> format;  ///< Empty when no frame was read.
  FrameInfoExt info{};
};

/// The camera's front-buffer pool, as a transport with a stream thread of its own sees it. Safe on any thread.
class FrontBufferSource {
 public:
  /// A buffer to fill, prepared for the current format and window, or null when none is free. A transport that cycles
  /// the buffers itself names the one whose turn it is in `wanted`; any other passes null.
  virtual FrontBuffer* Take(FrontBuffer* wanted) = 0;

  /// Hands a taken buffer on to the pipeline when it is `filled`, and back to the pool otherwise.
  virtual void Queue(FrontBuffer& buffer, bool filled) = 0;

  virtual uint32_t FreeCount() const = 0;

 protected:
  ~FrontBufferSource() = default;
};

}  // namespace orvex
