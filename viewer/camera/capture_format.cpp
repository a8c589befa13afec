/*
 * Decides which capture formats, still sizes and buttons the capture group offers, from plain
 * values passed in, with no camera access or stored state. The still functions build on one
 * another: the single-still flag steers how the list is filled, what a pick does and whether a
 * snap needs the camera.
 */
#include "viewer/camera/capture_format.h"

#include <algorithm>
#include <array>

namespace skylarq::camera {
namespace {

// The first character lands in the lowest byte, so 'R','G','G','B' gives 0x42474752.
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
  // The range check must precede the cast, since a stored setting can hold any integer.
  if (stored < 0 || stored > static_cast<int>(Rgb48)) stored = static_cast<int>(Rgb24);
  const auto format = static_cast<kavrel::CaptureFormat>(stored);
  // A stored Rgb24 also stands for no choice, so the preference overrides it; a stored Raw is
  // kept.
  if (offer.rgb48 && format == Rgb24 && preferRgb48) return Rgb48;
  if (!offer.raw || (format == Rgb48 && !offer.rgb48)) return Rgb24;
  return format;
}

CaptureLists UsableCaptureLists(bool stillPending, bool busy, bool hasVideoSizes, bool hasStillSizes) {
  if (stillPending) return {};
  return {.video = !busy && hasVideoSizes, .still = hasStillSizes, .format = true};
}

bool IsSingleStill(int stillCount, int videoCount, bool trigger) {
  return !trigger && stillCount == 1 && videoCount > 1;
}

bool HasDuplicateSizes(const QList<QSize>& sizes) {
  // Each size counts itself once, so only a count above one means a twin.
  return std::ranges::any_of(sizes, [&sizes](QSize size) { return sizes.count(size) > 1; });
}

bool StillDiffersFromVideo(QSize still, QSize video) { return !still.isEmpty() && still != video; }

StillList FillStillList(bool singleStill, QSize still, QSize video, int videoCount, int stillCount,
                        std::optional<int> remembered, int cameraStill) {
  const bool videoSizes = singleStill && StillDiffersFromVideo(still, video);
  const int count = videoSizes ? videoCount : stillCount;
  // The remembered index is checked against the list about to be shown: with three video sizes and
  // one still, index 2 holds until the video reaches the still size, then gives way to
  // `cameraStill`.
  if (singleStill && remembered && *remembered >= 0 && *remembered < count) return {videoSizes, *remembered};
  return {videoSizes, videoSizes ? 0 : cameraStill};
}

StillPick PickStill(bool singleStill, int index, int cameraStill) {
  if (singleStill) return StillPick::Remember;
  return index == cameraStill ? StillPick::Keep : StillPick::Send;
}

bool SnapNeedsCameraStill(const SnapState& state) {
  if (state.singleStill) {
    // Entry 0 falls through to the size comparison below.
    if (state.stillIndex > 0) return false;
  } else if (state.duplicateSizes && state.stillIndex != state.videoIndex) {
    return true;
  }
  return StillDiffersFromVideo(state.still, state.video);
}

PreviewButtons UsablePreviewButtons(QuickSaveButton mode, bool stillPending, bool busy, bool trueStill,
                                    bool recordHeld) {
  const bool snap = !stillPending && !(trueStill && busy);
  // Outside Record mode a pending still does not hold this button by itself; the caller must count
  // it in `recordHeld`.
  return {.snap = snap, .record = mode == QuickSaveButton::Record ? snap : !recordHeld};
}

}  // namespace skylarq::camera
