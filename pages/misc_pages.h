/*
 * Declares two page models that hold the state of their controls and reach the camera only through
 * a port. A window would feed them events and user actions, then show what the const accessors
 * return. The port is kept by reference and must outlive the page.
 */
#pragma once

// The correlated double sampling page, and the miscellaneous page of sensor switches and processing choices.

#include <array>
#include <string>
#include <utility>

#include "include/orvex/options.h"
#include "pages/control_table.h"
#include "pages/sensor_port.h"

namespace orvex::pages {

constexpr int kIdCds = 1445, kIdCdsValue = 1552, kIdCdsMax = 1548, kIdCdsDisable = 1092, kIdCdsDefaults = 1101;
constexpr int kIdLowNoise = 1102, kIdLowPower = 1469, kIdNegative = 1467, kIdAntiShutter = 1468, kIdDemosaic = 1452,
              kIdToneMapping = 1086, kIdShutterMode = 1024, kIdReadoutMode = 1025;
constexpr unsigned kOptionCds = ORVEX_OPTION_CDS, kOptionLowNoise = ORVEX_OPTION_LOW_NOISE,
                   kOptionLowPower = ORVEX_OPTION_LOW_POWER, kOptionAntiShutter = ORVEX_OPTION_ANTI_SHUTTER,
                   kOptionDemosaic = ORVEX_OPTION_DEMOSAIC, kOptionToneCurve = ORVEX_OPTION_CURVE,
                   kOptionShutterMode = ORVEX_OPTION_GLOBAL_RESET, kOptionReadoutMode = ORVEX_OPTION_READOUT_MODE;

extern const std::array<ControlSpec, 6> kCdsPageControls;
extern const std::array<ControlSpec, 12> kMiscPageControls;
/// The demosaicing methods offered to a colour camera, with the value each writes.
extern const std::array<std::pair<const char*, int>, 4> kDemosaicItems;

// The slider's enabled flag serves as the state of the whole page: Move, Disable and Defaults do
// nothing while it is off.
class CdsPage {
 public:
  explicit CdsPage(SensorPort& port) : port_(port) {}

  void OnEvent(int code);
  void Move(int position);
  void Disable();
  /// The camera's default level; the slider stays until the values are read again.
  void Defaults();

  const SliderState& Slider() const { return slider_; }
  bool Enabled() const { return slider_.enabled; }
  const std::string& ValueText() const { return value_; }
  const std::string& MaxText() const { return maxText_; }

 private:
  SensorPort& port_;
  SliderState slider_;
  // Kept apart from the slider's position, because Disable and Defaults change the text alone.
  std::string value_;
  std::string maxText_;
};

// Opening must come before any selection counts, since it fills the camera-dependent lists and
// enables the controls.
class MiscPage {
 public:
  explicit MiscPage(SensorPort& port);

  void OnEvent(int code);
  // The order indexes both boxes_ and the option table in the source file, so a new box needs an
  // entry at the same place in each.
  enum class Box { LowNoise, LowPower, Negative, AntiShutter };
  void Check(Box box, bool on);
  void SelectDemosaic(int item);
  void SelectToneMapping(int item);
  void SelectShutter(int item);
  void SelectReadout(int item);

  const CheckState& State(Box box) const { return boxes_[static_cast<size_t>(box)]; }
  const ChoiceList& Demosaic() const { return demosaic_; }
  const ChoiceList& ToneMapping() const { return tone_; }
  const ChoiceList& Shutter() const { return shutter_; }
  const ChoiceList& Readout() const { return readout_; }

 private:
  void Enable(bool on);
  void Open();
  void Read();

  SensorPort& port_;
  // One state per Box value; a disabled one ignores Check.
  std::array<CheckState, 4> boxes_;
  // Holds either the colour methods or a single "NA" for a mono camera.
  ChoiceList demosaic_;
  ChoiceList tone_;
  ChoiceList shutter_;
  ChoiceList readout_;
};

}  // namespace orvex::pages
