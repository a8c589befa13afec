/*
 * Backs two alternative speed pages: one slider for a coarse level, or a bandwidth slider paired
 * with a precise frame rate. Camera events refresh the slider ranges, positions and texts, and
 * user moves are stored and written through the SensorPort. On the precise page the two sliders
 * are linked, since every bandwidth change is followed by a fresh read of the rate and its limits.
 */
#include "pages/frame_rate_pages.h"

#include <cstdio>

#include "pages/camera_page.h"

namespace orvex::pages {
namespace {

constexpr const char kSpeedNote[] =
    "Move the slider to the right to ensure that the camera plays live video at the fastest frame rate that the "
    "computer USB hub supports. If live video fails to display, move the slider to the left to decrease the frame "
    "rate.";

// Rates are held as whole tenths: 305 becomes "30.5".
std::string Tenths(int value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value / 10.0);
  return text;
}

}  // namespace

const std::array<ControlSpec, 4> kSpeedPageControls{{
    {-1, ControlKind::Label, "Low", 4, 5, 20, 10},
    {kIdSpeed, ControlKind::Slider, "", 24, 3, 128, 12},
    {-1, ControlKind::Value, "High", 152, 5, 24, 10},
    {-1, ControlKind::Label, kSpeedNote, 4, 18, 172, 42},
}};
// The bandwidth slider has the same id as the slider of the coarse page, so ids must be looked up
// within one page's table.
const std::array<ControlSpec, 9> kPrecisePageControls{{
    {-1, ControlKind::Label, "Bandwidth:", 4, 2, 60, 10},
    {kIdBandwidthText, ControlKind::Value, "", 100, 2, 40, 10},
    {-1, ControlKind::Value, "100%", 146, 2, 30, 10},
    {kIdBandwidth, ControlKind::Slider, "", 2, 12, 174, 12},
    {-1, ControlKind::Label, "Frame Rate:", 4, 27, 50, 10},
    {kIdRateText, ControlKind::Value, "", 56, 27, 40, 10},
    {kIdRateRange, ControlKind::Value, "", 100, 27, 76, 10},
    {kIdPreciseRate, ControlKind::Slider, "", 2, 37, 174, 12},
    {-1, ControlKind::Label, kSpeedNote, 4, 52, 172, 42},
}};

void SpeedPage::OnEvent(int code) {
  if (code == kClosed) slider_.enabled = false;
  if (code == kOpened && port_.IsOpen()) slider_.enabled = true;
  if ((code != kOpened && code != kReadValues) || !port_.IsOpen()) return;
  // A camera with a precise frame rate keeps the slider as it is.
  if (port_.HasOption(kOptionRate)) return;
  slider_.min = 0;
  slider_.max = port_.MaxSpeed();
  // A failed read leaves the slider where it was, although its range has been renewed.
  if (const auto speed = port_.Speed()) slider_.position = *speed;
}

void SpeedPage::Move(int position) {
  if (!slider_.enabled) return;
  slider_.position = position;
  // Only the low eight bits reach the camera, while the slider keeps the full position.
  port_.SetSpeed(position & 0xFF);
}

void PrecisePage::OnEvent(int code) {
  if (code == kClosed) bandwidth_.enabled = rate_.enabled = false;
  if (code == kOpened && port_.IsOpen()) bandwidth_.enabled = rate_.enabled = true;
  // Format, sampling and low-noise changes also trigger a full read, so the shown limits do not go
  // stale when the camera reports new ones.
  if ((code != kOpened && code != kReadValues && code != kFormatChanged && code != kSamplingChanged &&
       code != kLowNoiseChanged) ||
      !port_.IsOpen())
    return;
  if (const auto bandwidth = port_.Option(kOptionBandwidth)) {
    bandwidth_.position = *bandwidth;
    bandwidthText_ = std::to_string(*bandwidth);
  }
  ReadRate();
}

void PrecisePage::ReadRate() {
  const int lowest = port_.Option(kOptionRateLowest).value_or(1);
  // An unreadable highest rate collapses the range to the lowest, leaving a single position.
  // Limits of 10 and 305 show as "[1.0, 30.5]".
  const int highest = port_.Option(kOptionRateHighest).value_or(lowest);
  // The fields are set one by one so that the enabled flag survives, as does the old position when
  // the rate cannot be read.
  rate_.min = lowest;
  rate_.max = highest;
  rangeText_ = "[" + Tenths(lowest) + ", " + Tenths(highest) + "]";
  if (const auto rate = port_.Option(kOptionRate)) {
    rate_.position = *rate;
    rateText_ = Tenths(*rate);
  }
}

void PrecisePage::MoveBandwidth(int position) {
  if (!bandwidth_.enabled) return;
  bandwidth_.position = position;
  bandwidthText_ = std::to_string(position);
  port_.SetOption(kOptionBandwidth, position);
  // This has to come after the write, so that the limits and rate shown are those the camera
  // reports under the new bandwidth.
  ReadRate();
}

void PrecisePage::MoveRate(int position) {
  if (!rate_.enabled) return;
  rate_.position = position;
  port_.SetOption(kOptionRate, position);
  rateText_ = Tenths(position);
}

}  // namespace orvex::pages
