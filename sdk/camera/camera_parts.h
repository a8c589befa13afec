#pragma once

#include <atomic>
#include <cstdint>

#include "sdk/base/implcfg.h"
#include "sdk/base/model.h"
#include "sdk/device/cam.h"
#include "sdk/pipeline/pl_base.h"
#include "sdk/platform/clock.h"

namespace orvex {

/// The settings that belong to neither the device nor the pipeline. They last until the camera is closed.
struct CameraSettings {
  static constexpr uint32_t kAutomaticTimeout = 1;

  explicit CameraSettings(const Model& model);

  std::atomic<uint32_t> noFrameTimeout = 0;  ///< Milliseconds, 0 for none, or `kAutomaticTimeout`.
  std::atomic<uint32_t> gigeTimeout = 0;     ///< The long heartbeat time-out: 0 under a debugger, 1 never, 2 always.
  std::atomic<uint32_t> frontLength;
  std::atomic<uint32_t> backLength;
  std::atomic<uint8_t> stillIndex = 0;
  std::atomic<bool> callbackThread;
  std::atomic<bool> hardwareEvents = false;
  std::atomic<bool> histogram = false;  ///< `GetHistogram` asks for one with every frame.
  std::atomic<bool> dumpCfg = true;     ///< Every stop writes the configuration back.
};

constexpr Rect FromApi(const OrvexRect& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }
constexpr OrvexRect ToApi(const Rect& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

/// The same rows of `frame`, counted from its other edge.
constexpr Rect MirroredRows(const Rect& window, Size frame) {
  return {window.left, frame.height - window.bottom, window.right, frame.height - window.top};
}

/// What every part of a camera object works with.
struct CameraParts {
  const Model& model;
  Implcfg& cfg;
  Cam& device;
  PlBase& pipeline;
  CameraSettings& settings;
  Clock& clock;

  /// The four-character code of raw frames whose window starts at `x`, `y`.
  uint32_t RawFourCC(PixelFormat format, int32_t x = 0, int32_t y = 0) const;

  /// Whether frames reach the caller with width and height exchanged. Raw frames are never rotated.
  bool IsTransposed(bool raw) const { return !raw && pipeline.IsRotated90(); }

  /// Takes a window of the binned frame from the application's row order to the device's, or back.
  Rect MirrorIfUpsideDown(const Rect& window, Size frame) const;

  /// Whether the library has to imitate a software trigger by letting only so many frames through.
  bool SimulatesTrigger() const { return !model.Has(ModelFlag::AnyTrigger) && !device.IsVideoMode(); }

  /// Whether `format` may be used at the current resolution; a refusal is logged under `logName`.
  bool CheckFormatAvailable(PixelFormat format, const char* logName) const;
};

}  // namespace orvex
