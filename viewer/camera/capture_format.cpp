#include "viewer/camera/capture_format.h"

#include <array>

namespace skylarq::camera {
namespace {

constexpr uint32_t FourCc(char a, char b, char c, char d) {
  return static_cast<uint32_t>(a) | static_cast<uint32_t>(b) << 8 | static_cast<uint32_t>(c) << 16 |
         static_cast<uint32_t>(d) << 24;
}

constexpr std::array kRawFourCcs{FourCc('R', 'G', 'G', 'B'), FourCc('G', 'R', 'B', 'G'), FourCc('G', 'B', 'R', 'G'),
                                 FourCc('B', 'G', 'G', 'R'), FourCc('Y', 'Y', 'Y', 'Y')};
constexpr unsigned kEightBits = 8;

}  // namespace

CaptureOffer OfferedCaptures(uint32_t rawFourCc, unsigned rawBits) {
  CaptureOffer offer;
  offer.raw = std::ranges::find(kRawFourCcs, rawFourCc) != kRawFourCcs.end();
  offer.rgb48 = offer.raw && rawBits > kEightBits;
  return offer;
}

kavrel::CaptureFormat ChooseCaptureFormat(int stored, CaptureOffer offer, bool preferRgb48) {
  using enum kavrel::CaptureFormat;
  if (stored < 0 || stored > static_cast<int>(Rgb48)) stored = static_cast<int>(Rgb24);
  const auto format = static_cast<kavrel::CaptureFormat>(stored);
  if (offer.rgb48 && format == Rgb24 && preferRgb48) return Rgb48;
  if (!offer.raw || (format == Rgb48 && !offer.rgb48)) return Rgb24;
  return format;
}

CaptureLists UsableCaptureLists(bool stillPending, bool busy, bool hasVideoSizes, bool hasStillSizes) {
  if (stillPending) return {};
  return {.video = !busy && hasVideoSizes, .still = hasStillSizes, .format = true};
}

PreviewButtons UsablePreviewButtons(QuickSaveButton mode, bool stillPending, bool busy, bool trueStill,
                                    bool recordHeld) {
  const bool snap = !stillPending && !(trueStill && busy);
  return {.snap = snap, .record = mode == QuickSaveButton::Record ? snap : !recordHeld};
}

}  // namespace skylarq::camera
