/*
 * Works out frame rates from the camera's record and the current settings. The line length is the
 * sensor's shortest, stretched where the link could not carry the pixels in time; the pixel clock
 * divided by rows times line length then gives the rate. Nothing is stored, so each call computes
 * afresh.
 */
#include "sdk/gige/device/frame_timing.h"

#include <algorithm>

namespace orvex::gige {
namespace {

// A second element is for deep formats. An empty list gives 0, which the callers take as no limit
// or no rate.
uint32_t ValueForDepth(const std::vector<uint32_t>& list, PixelFormat format) {
  return list.empty() ? 0 : list[list.size() > 1 && IsDeep(format) ? 1 : 0];
}

uint32_t ValueForFormat(const std::vector<uint32_t>& list, const PixelFormatSet& formats, PixelFormat format) {
  // Only a list with one value per format can be indexed by format; others go by depth.
  if (list.size() == formats.Count()) {
    for (size_t index = 0; index < list.size(); ++index) {
      if (formats.At(index) == format) return list[index];
    }
  }
  return ValueForDepth(list, format);
}

}  // namespace

const ModeLists* FrameTiming::LowNoiseLists() const {
  const auto found = std::ranges::find(resolution.modes, "LN", &ModeLists::name);
  return found == resolution.modes.end() ? nullptr : &*found;
}

uint32_t FrameTiming::gige_pixel_clock() const {
  // Speed 0 means sensorclock and speed 1 the first listed clock; speeds past the end use the
  // last.
  const size_t level = std::min<size_t>(settings.speed, camera.pixelClocks.size());
  return level == 0 ? camera.sensorclock : camera.pixelClocks[level - 1];
}

uint32_t FrameTiming::gige_line_length() const {
  const ModeLists& lists = settings.lowNoise && LowNoiseLists() ? *LowNoiseLists() : resolution.timing;
  const PixelFormatSet formats = camera.PixelFormats();
  const uint32_t shortest = ValueForFormat(lists.hmin, formats, settings.pixelFormat);

  // The link limits the pixels per second, so a wider window needs a longer line.
  const uint64_t pixels = resolution.pixelsOverride != 0
                              ? resolution.pixelsOverride
                              : (uint64_t{camera.vminmargin} + resolution.height) * resolution.width;
  // Both factors come from the camera; a product beyond 64 bits leaves the line as short as the camera says.
  const uint64_t rate = ValueForFormat(lists.maxfps, formats, settings.pixelFormat);
  if (rate != 0 && pixels > UINT64_MAX / rate) return shortest;
  const uint64_t pixelRate = pixels * rate;
  if (pixelRate == 0) return shortest;
  const uint64_t width = roi.IsNull() ? resolution.width : roi.Width();
  // Rounded to nearest. Width 4000, clock 72000000 and 4000 * 3000 pixels at 10 fps need 2400
  // ticks, which replaces a shortest line of 2000.
  const uint64_t needed = (width * gige_pixel_clock() + pixelRate / 2) / pixelRate;
  return needed <= UINT32_MAX ? std::max<uint32_t>(shortest, needed) : shortest;
}

uint32_t FrameTiming::MaxFrameRate() const {
  constexpr uint64_t kLongestLine = 65534;
  const uint64_t height = roi.IsNull() ? resolution.height : roi.Height();
  const uint64_t rows = resolution.rowsOverride != 0 ? resolution.rowsOverride : height + camera.vminmargin;
  const uint64_t line =
      std::min(uint64_t{gige_line_length()} * 100 / std::max<uint8_t>(settings.bandwidth, 1), kLongestLine);
  // An odd line is rounded up to even. With 3000 rows, 2400 ticks give 72000000 / 7200000 = 10; at
  // a bandwidth of 50 the line doubles and the rate is 5.
  const uint64_t ticks = rows * (line + line % 2);
  return ticks == 0 ? 0 : gige_pixel_clock() / ticks;
}

uint32_t FrameTiming::MinFrameRate() const {
  const uint64_t ticks = uint64_t{ValueForDepth(resolution.timing.hmin, settings.pixelFormat)} * camera.vminmax;
  // One is added to the rounded-down quotient, so the result lies above the rate of the longest
  // frame.
  return ticks == 0 ? 0 : gige_pixel_clock() / ticks + 1;
}

}  // namespace orvex::gige
