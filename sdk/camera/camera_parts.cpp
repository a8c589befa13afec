/*
 * Answers questions about the open camera that need more than one of its parts: the code that
 * names a raw frame's layout, the turning of a window for an upside-down image, and whether a
 * pixel format can be used. The methods are const and combine the fixed model with state read from
 * the pipeline at the moment of the call, so an answer may differ after the resolution or
 * orientation changes.
 */
#include "sdk/camera/camera_parts.h"

#include "sdk/base/log.h"
#include "sdk/base/options.h"

namespace orvex {

// A transport's own thread must keep draining its sockets, so it cannot be lent to the application's callback.
CameraSettings::CameraSettings(const Model& model)
    : frontLength(Options().frontEnd), backLength(Options().backEnd), callbackThread(model.IsNetwork()) {}

// The window's start matters only for Bayer data, whose colour pattern repeats every two pixels,
// so an odd offset can begin on another colour.
uint32_t CameraParts::RawFourCC(PixelFormat format, int32_t x, int32_t y) const {
  if (model.IsMono()) return kFourCcMono;
  switch (format) {
    case PixelFormat::Yuv411: return ORVEX_FOURCC_Y411;
    case PixelFormat::Vuyy: return ORVEX_FOURCC_VUYY;
    case PixelFormat::Yuv444: return ORVEX_FOURCC_Y444;
    case PixelFormat::Rgb888: return ORVEX_FOURCC_RGB8;
    case PixelFormat::Uyvy: return ORVEX_FOURCC_UYVY;
    case PixelFormat::Gmcy8:
    case PixelFormat::Gmcy12: return ORVEX_FOURCC_RGGB;  // What they are converted to.
    default: break;
  }
  // Read once, so that the value tested against `kBayerNone` is the one converted; from
  // `kBayerNone` upwards there is no pattern and the frame counts as mono.
  const uint8_t order = pipeline.State().bayerOrder;
  return order < kBayerNone ? FourCc(CalcBayerOrder(static_cast<BayerOrder>(order), x, y)) : kFourCcMono;
}

// Mirroring twice gives the window back, so one call serves both directions: rows 100 to 300 of a
// 1000-row frame become 700 to 900, and those become 100 to 300 again. Columns stay as they are.
Rect CameraParts::MirrorIfUpsideDown(const Rect& window, Size frame) const {
  return pipeline.State().upsideDown ? MirroredRows(window, frame) : window;
}

bool CameraParts::CheckFormatAvailable(PixelFormat format, const char* logName) const {
  // Kept in a local so that a refusal logs the resolution that was really tested.
  const uint8_t resolution = pipeline.GetResIndex();
  if (device.IsFormatAvailable(format, resolution)) return true;
  LOG_ERROR(logName, "checkepf failed, pixelformat = %s, res = %hhu", PixelFormatName(format), resolution);
  return false;
}

}  // namespace orvex
