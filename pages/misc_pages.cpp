/*
 * Runs two pages of sensor settings on top of a port: a slider with its value text, and a set of
 * check boxes and drop-down lists. Both react to the same events, where opening loads what depends
 * on the camera, reading refreshes the values shown, and closing disables controls. A user's
 * change updates the page's own state and is written to the port at once, without a separate apply
 * step. Lists whose option values differ from the item positions carry the value beside the text.
 */
#include "pages/misc_pages.h"

#include "include/orvex/constants.h"
#include "pages/camera_page.h"

namespace orvex::pages {
namespace {

/// Tone-mapping items and the tone curve each writes.
constexpr std::array<std::pair<const char*, int>, 3> kToneItems{
    {{"Logarithmic", 2}, {"Polynomial", 1}, {"Disable", 0}}};
}  // namespace

// The written values do not follow the item order, so an item must be translated through its pair:
// item 1 writes 4 and item 2 writes 1.
const std::array<std::pair<const char*, int>, 4> kDemosaicItems{{{"Bilinear (Default)", 0},
                                                                 {"Edge Aware", 4},
                                                                 {"Variable Number of Gradients", 1},
                                                                 {"Adaptive Homogeneity Directed", 3}}};

namespace {

/// The option behind each check box, in the order of `MiscPage::Box`; the negative image has calls of its own.
constexpr std::array<unsigned, 4> kBoxOptions{kOptionLowNoise, kOptionLowPower, 0, kOptionAntiShutter};

}  // namespace

// Captions carry -1 where the other controls have an id from the header.
const std::array<ControlSpec, 6> kCdsPageControls{{
    {-1, ControlKind::Label, "0", 4, 5, 16, 10},
    {kIdCds, ControlKind::Slider, "", 20, 3, 128, 12},
    {kIdCdsMax, ControlKind::Label, "", 150, 5, 26, 10},
    {kIdCdsValue, ControlKind::Value, "", 100, 18, 76, 10},
    {kIdCdsDisable, ControlKind::PushButton, "Disable", 9, 30, 67, 15},
    {kIdCdsDefaults, ControlKind::PushButton, "Defaults", 103, 30, 67, 15},
}};

const std::array<ControlSpec, 12> kMiscPageControls{{
    {kIdLowNoise, ControlKind::CheckBox, "Low Noise (Higher signal noise ratio, lower frame rate)", 4, 2, 172, 20},
    {kIdLowPower, ControlKind::CheckBox, "Low Power Consumption", 4, 24, 172, 12},
    {kIdNegative, ControlKind::CheckBox, "Negative", 4, 38, 172, 12},
    {kIdAntiShutter, ControlKind::CheckBox, "Anti Shutter Effect", 4, 52, 172, 12},
    {-1, ControlKind::Label, "Debayer:", 4, 69, 56, 10},
    {kIdDemosaic, ControlKind::DropDownList, "", 62, 67, 114, 80},
    {-1, ControlKind::Label, "Tone Mapping:", 4, 85, 56, 10},
    {kIdToneMapping, ControlKind::DropDownList, "", 62, 83, 114, 60},
    {-1, ControlKind::Label, "Shutter Mode:", 4, 101, 56, 10},
    {kIdShutterMode, ControlKind::DropDownList, "", 62, 99, 114, 60},
    {-1, ControlKind::Label, "Readout Mode:", 4, 117, 56, 10},
    {kIdReadoutMode, ControlKind::DropDownList, "", 62, 115, 114, 60},
}};

// The upper limit is taken only on opening, the level on opening and on each re-read. A closing
// event ends at the second test, after the slider is disabled.
void CdsPage::OnEvent(int code) {
  if (code == kClosed) slider_.enabled = false;
  if ((code != kOpened && code != kReadValues) || !port_.IsOpen()) return;
  if (code == kOpened) {
    const int most = port_.Capability("maxCDS");
    maxText_ = std::to_string(most);
    slider_.min = 0;
    slider_.max = most;
    slider_.enabled = true;
  }
  if (!port_.HasOption(kOptionCds)) return;
  // When the level cannot be read, the position and the text keep their last values.
  if (const auto level = port_.Option(kOptionCds)) {
    slider_.position = *level;
    value_ = std::to_string(*level);
  }
}

// The position is passed on without clamping, so callers must keep it within the limits set on
// opening.
void CdsPage::Move(int position) {
  if (!slider_.enabled) return;
  slider_.position = position;
  value_ = std::to_string(position);
  port_.SetOption(kOptionCds, position);
}

// Writes level 0 and shows it in the text, while the slider's position waits for the next
// kReadValues.
void CdsPage::Disable() {
  if (!slider_.enabled) return;
  port_.SetOption(kOptionCds, 0);
  value_ = std::to_string(0);
}

void CdsPage::Defaults() {
  if (!slider_.enabled) return;
  // The default is asked for on each call, so it is that of the camera now behind the port.
  const int level = port_.Capability("defCDS");
  port_.SetOption(kOptionCds, level);
  value_ = std::to_string(level);
}

// Tone mapping and readout offer the same items for every camera and are filled once here; the
// demosaic and shutter lists depend on the camera and wait for Open.
MiscPage::MiscPage(SensorPort& port) : port_(port) {
  for (const auto& [text, curve] : kToneItems) tone_.Add(text, curve);
  tone_.selected = 0;
  readout_.Add("IWR", 0);
  readout_.Add("ITR", 1);
  readout_.selected = 0;
}

// The readout list is left out because Open enables it according to whether the camera has the
// option.
void MiscPage::Enable(bool on) {
  for (CheckState& box : boxes_) box.enabled = on;
  demosaic_.enabled = tone_.enabled = shutter_.enabled = on;
}

void MiscPage::OnEvent(int code) {
  if (code == kClosed) Enable(false);
  if ((code != kOpened && code != kReadValues) || !port_.IsOpen()) return;
  if (code == kOpened) {
    Open();
    // Must come before Read, which disables the controls that the camera gives no value for; the
    // other way round they would be enabled again.
    Enable(true);
  }
  Read();
}

void MiscPage::Open() {
  // The list outlives a reopen of a camera of the same kind.
  if (!port_.IsMono()) {
    // The item count tells which kind of camera the list was filled for: four methods for colour,
    // the single "NA" for mono.
    if (demosaic_.items.size() != kDemosaicItems.size()) {
      demosaic_.Clear();
      for (const auto& [text, method] : kDemosaicItems) demosaic_.Add(text, method);
    }
  } else if (demosaic_.items.size() != 1) {
    demosaic_.Clear();
    demosaic_.Add("NA", 0);
  }
  shutter_.Clear();
  // Without the option there is nothing to choose, and the single item just tells which shutter
  // the model's flags name.
  if (!port_.HasOption(kOptionShutterMode)) {
    shutter_.Add(port_.ModelFlags() & ORVEX_FLAG_GLOBAL_SHUTTER ? "Global Shutter" : "Rolling Shutter", 0);
  } else {
    shutter_.Add("Rolling Shutter", 0);
    shutter_.Add("Global Reset", 1);
  }
  readout_.enabled = port_.HasOption(kOptionReadoutMode);
  // A failed read keeps the item selected so far.
  if (readout_.enabled) readout_.selected = port_.Option(kOptionReadoutMode).value_or(readout_.selected);
}

void MiscPage::Read() {
  for (size_t box = 0; box < boxes_.size(); ++box) {
    // The negative image has no option number, only an unused 0 in kBoxOptions, so it must be
    // skipped before the table is consulted.
    if (static_cast<Box>(box) == Box::Negative) {
      boxes_[box].checked = port_.Negative().value_or(false);
      continue;
    }
    const auto value = port_.Option(kBoxOptions[box]);
    boxes_[box].checked = value.value_or(0) != 0;
    // A box disabled here stays so on later re-reads, until the next opening enables the boxes
    // again.
    if (!value) boxes_[box].enabled = false;
  }
  const bool colour = !port_.IsMono();
  // A mono camera is not asked at all; the empty result takes the same path as a failed read and
  // disables the list.
  const auto method = colour ? port_.Option(kOptionDemosaic) : std::nullopt;
  demosaic_.selected = 0;
  if (method) {
    demosaic_.SelectValue(*method);
  } else {
    demosaic_.enabled = false;
  }
  const auto curve = colour ? port_.Option(kOptionToneCurve) : std::nullopt;
  // A curve that the list does not know shows as the first item; none shows as off.
  tone_.selected = 0;
  tone_.SelectValue(curve.value_or(0));
  if (!curve) tone_.enabled = false;
  // An empty optional never equals 1, so a failed read shows the first item.
  shutter_.selected = port_.HasOption(kOptionShutterMode) && port_.Option(kOptionShutterMode) == 1 ? 1 : 0;
  if (port_.HasOption(kOptionReadoutMode))
    readout_.selected = port_.Option(kOptionReadoutMode).value_or(readout_.selected);
}

void MiscPage::Check(Box box, bool on) {
  CheckState& state = boxes_[static_cast<size_t>(box)];
  if (!state.enabled) return;
  state.checked = on;
  if (box == Box::Negative) {
    port_.SetNegative(on);
    return;
  }
  port_.SetOption(kBoxOptions[static_cast<size_t>(box)], on ? 1 : 0);
  // Announced after the write, so a listener that reads the option back finds the new setting.
  if (box == Box::LowNoise && (port_.ModelFlags() & ORVEX_FLAG_PRECISE_FRAMERATE)) port_.Announce(kLowNoiseChanged);
}

void MiscPage::SelectDemosaic(int item) {
  // The bounds test protects the lookup in data below, which turns the item into the method's
  // value.
  if (!demosaic_.enabled || port_.IsMono() || item < 0 || item >= static_cast<int>(demosaic_.data.size())) return;
  demosaic_.selected = item;
  port_.SetOption(kOptionDemosaic, demosaic_.data[static_cast<size_t>(item)]);
}

void MiscPage::SelectToneMapping(int item) {
  if (!tone_.enabled || port_.IsMono() || item < 0 || item >= static_cast<int>(tone_.data.size())) return;
  tone_.selected = item;
  // Writes the curve value, not the position: item 0, "Logarithmic", writes 2 and item 2,
  // "Disable", writes 0.
  port_.SetOption(kOptionToneCurve, tone_.data[static_cast<size_t>(item)]);
}

void MiscPage::SelectShutter(int item) {
  if (!shutter_.enabled || item < 0 || !port_.HasOption(kOptionShutterMode)) return;
  shutter_.selected = item;
  // The item itself is the option's value here, since Open adds the two choices in the order 0, 1.
  port_.SetOption(kOptionShutterMode, item);
}

void MiscPage::SelectReadout(int item) {
  if (!readout_.enabled || item < 0 || !port_.HasOption(kOptionReadoutMode)) return;
  readout_.selected = item;
  // As with the shutter, position and value agree: "IWR" is 0 and "ITR" is 1.
  port_.SetOption(kOptionReadoutMode, item);
}

}  // namespace orvex::pages
