#pragma once

// The speed pages: a coarse speed level, or the bandwidth and a precise frame rate for the cameras that have one.

#include <array>
#include <string>

#include "include/orvex/options.h"
#include "pages/control_table.h"
#include "pages/sensor_port.h"

namespace orvex::pages {

constexpr int kIdSpeed = 1445, kIdBandwidth = 1445, kIdPreciseRate = 1444, kIdBandwidthText = 1453, kIdRateText = 1454,
              kIdRateRange = 1182;
/// Options of the precise frame rate, in tenths of a frame a second, and the bandwidth in percent.
constexpr unsigned kOptionRateHighest = ORVEX_OPTION_MAX_PRECISE_FRAMERATE,
                   kOptionRate = ORVEX_OPTION_PRECISE_FRAMERATE, kOptionBandwidth = ORVEX_OPTION_BANDWIDTH,
                   kOptionRateLowest = ORVEX_OPTION_MIN_PRECISE_FRAMERATE;

extern const std::array<ControlSpec, 4> kSpeedPageControls;
extern const std::array<ControlSpec, 9> kPrecisePageControls;

class SpeedPage {
 public:
  explicit SpeedPage(SensorPort& port) : port_(port) {}

  void OnEvent(int code);
  void Move(int position);
  const SliderState& Slider() const { return slider_; }

 private:
  SensorPort& port_;
  SliderState slider_;
};

class PrecisePage {
 public:
  explicit PrecisePage(SensorPort& port) : port_(port) {}

  void OnEvent(int code);
  void MoveBandwidth(int position);
  void MoveRate(int position);

  const SliderState& Bandwidth() const { return bandwidth_; }
  const SliderState& Rate() const { return rate_; }
  const std::string& BandwidthText() const { return bandwidthText_; }
  const std::string& RateText() const { return rateText_; }
  const std::string& RangeText() const { return rangeText_; }

 private:
  void ReadRate();

  SensorPort& port_;
  SliderState bandwidth_{1, 100, 1, false};
  SliderState rate_;
  std::string bandwidthText_;
  std::string rateText_;
  std::string rangeText_;
};

}  // namespace orvex::pages
