#pragma once

// For a front end whose own threads take the frames and fill their own memory from the pipeline, in place of the
// core's pipeline thread: the capture filter's pins, which render into the samples of the graph.

#include <cstddef>

#include "include/orvex/icam.h"

namespace orvex {

class IFrameRender : public IObject {
 public:
  static constexpr InterfaceId kId{0x3B0F6C2E, 0x8D41, 0x4E7A, {0x9C, 0x15, 0x62, 0xA8, 0x0D, 0x37, 0xE4, 0x91}};

  /// Starts the stream as a pull-mode start with that event callback would, but with no pipeline thread: video frames
  /// wait for `Render`, and stills are taken to be pulled while a caller renders.
  virtual HRESULT StartRendering(OrvexEventCallback event, void* context) = 0;
  /// Runs the pipeline on the next frame straight into `image`, which holds `bytes` bytes, at `bits` per pixel and
  /// with padded rows, and fills `info`. S_OK with a frame; S_FALSE when none came within a short wait, or when the
  /// step served a still instead; E_FAIL when the stream has failed, or when the frame does not fit the memory. With no
  /// `image`, a step only serves the stills asked for, and drops its video frame: for a caller that wants only stills.
  virtual HRESULT Render(void* image, size_t bytes, int bits, OrvexFrameInfoExt* info) = 0;

 protected:
  ~IFrameRender() = default;
};

}  // namespace orvex
