/*
 * Drives the small device pages from constant tables. A page object picks its table row by kind,
 * turns page events into reads through its SettingPort, and turns user actions into writes through
 * the same port. Opening enables a page and reads the camera, closing disables it, and actions on
 * a disabled page are dropped. Several sliders may share one camera word, so the field helpers
 * split and merge its bits. Page objects keep references into the tables, which must therefore
 * outlive them.
 */
#include "pages/setting_pages.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "include/orvex/constants.h"
#include "include/orvex/options.h"
#include "pages/camera_page.h"

namespace orvex::pages {
namespace {

constexpr std::array<RadioSpec, 2> kCgRadios{{{1034, "HCG", 1}, {1035, "LCG", 0}}};
constexpr std::array<RadioSpec, 3> kCgHdrRadios{{{1034, "HCG", 1}, {1035, "LCG", 0}, {1036, "HDR", 2}}};
constexpr std::array<RadioSpec, 3> kCgHmlRadios{{{1034, "HCG", 1}, {1035, "MCG", 2}, {1036, "LCG", 0}}};
constexpr std::array<RadioSpec, 2> kModeRadios{{{1007, "&Color", 0}, {1008, "&Gray", 1}}};
constexpr std::array<RadioSpec, 3> kHzRadios{{{1043, "AC (50 Hz)", 1}, {1044, "AC (60 Hz)", 0}, {1042, "DC", 2}}};
constexpr std::array<RadioSpec, 2> kSampleRadios{{{1320, "Bin", 0}, {1321, "Skip", 1}}};
constexpr std::array<RadioSpec, 3> kToneRadios{
    {{1024, "Logarithmic", 2}, {1025, "Polynomial", 1}, {1026, "Disable", 0}}};

constexpr unsigned kOptionToneMapping = ORVEX_OPTION_CURVE;

// Rows stand in the order of RadioPageKind, because RadioPageOf uses the enum value as an index.
// The three conversion gain rows write the same option with different meanings: 2 is MCG on one
// page and HDR on another, so a value can be read only together with its row.
const std::array<RadioPageSpec, 7> kRadioPages{{
    {"IDD_CG", OptionSetting(kOptionConversionGain), kCgRadios, 0, ORVEX_FLAG_CG, ORVEX_FLAG_CG_HDR | ORVEX_FLAG_QELVO,
     false, true, true},
    {"IDD_CGHDR", OptionSetting(kOptionConversionGain), kCgHdrRadios, 0, ORVEX_FLAG_CG_HDR, 0, false, false, false},
    {"IDD_CGHML", OptionSetting(kOptionConversionGain), kCgHmlRadios, 0, ORVEX_FLAG_CG | ORVEX_FLAG_QELVO, 0, false,
     true, false},
    {"IDD_MODE", {SettingKind::Chrome}, kModeRadios, 9, 0, 0, true, false, false},
    {"IDD_HZ", {SettingKind::Frequency}, kHzRadios, 8, 0, 0, false, false, false},
    {"IDD_SAMPLE", {SettingKind::SkipMode}, kSampleRadios, 17, 0, 0, true, false, false},
    {"IDD_TONEMAPPING", OptionSetting(kOptionToneMapping), kToneRadios, 0, 0, 0, false, false, false},
}};

constexpr unsigned kOptionNoiseReduction = ORVEX_OPTION_DENOISE;
constexpr unsigned kOptionSharpening = ORVEX_OPTION_SHARPENING;
constexpr unsigned kOptionDynamicDefect = ORVEX_OPTION_DYNAMIC_DEFECT;
constexpr unsigned kOptionHdrKb = ORVEX_OPTION_HDR_KB;
constexpr unsigned kOptionHdrThreshold = ORVEX_OPTION_HDR_THRESHOLD;

const std::array<FieldSliderSpec, 1> kNoiseSliders{{
    {1445, "", OptionSetting(kOptionNoiseReduction), 0, 32, 0, 100, 1},
}};
const std::array<FieldSliderSpec, 3> kSharpenSliders{{
    {1445, "Strength:", OptionSetting(kOptionSharpening), 0, 16, 0, 500, 1},
    {1444, "Radius:", OptionSetting(kOptionSharpening), 16, 8, 1, 10, 1, 2},
    {1091, "Threshold:", OptionSetting(kOptionSharpening), 24, 8, 0, 255, 1},
}};
const std::array<FieldSliderSpec, 2> kDefectSliders{{
    {1445, "Dead:", OptionSetting(kOptionDynamicDefect), 16, 16, 0, 100, 100},
    {1444, "Hot:", OptionSetting(kOptionDynamicDefect), 0, 16, 0, 100, 100},
}};
// K and B share one word, K in the high half and B in the low half. K shown as 2.00 is position
// 200, so with B at 5 the word is 200 * 65536 + 5 = 13107205.
const std::array<FieldSliderSpec, 3> kHdrSliders{{
    {1445, "K:", OptionSetting(kOptionHdrKb), 16, 16, 1, 25500, 100},
    {1444, "B:", OptionSetting(kOptionHdrKb), 0, 16, 0, 65535, 1},
    {1091, "Threshold:", OptionSetting(kOptionHdrThreshold), 0, 32, 0, 4094, 1},
}};
// Values stand in slider order. The button vectors must be defined before kSliderPages, whose
// spans take their address and size while it is initialised.
const std::vector<SliderButton> kSharpenButtons{{1023, "Defaults", {0, 2, 0}}};
const std::vector<SliderButton> kDefectButtons{{1092, "Disable", {0, 0}}, {1101, "Defaults", {90, 90}}};
const std::vector<SliderButton> kHdrButtons{{1092, "Defaults", {-1, -1, -1}}};

const std::array<SliderPageSpec, 4> kSliderPages{{
    {"IDD_NR", kNoiseSliders, {}, true},
    {"IDD_USM", kSharpenSliders, kSharpenButtons, false},
    {"IDD_DYNAMICDEFECT", kDefectSliders, kDefectButtons, false},
    {"IDD_HDR", kHdrSliders, kHdrButtons, true},
}};

// A 32-bit field is handled apart since shifting a 32-bit number by 32 is undefined. Otherwise 8
// bits at shift 16 give 0xFF << 16 = 0x00FF0000.
unsigned FieldMask(const FieldSliderSpec& spec) {
  return spec.bits >= 32 ? ~0u : ((1u << spec.bits) - 1) << spec.shift;
}

// Works unsigned so that a word with its top bit set shifts down without dragging the sign along.
// A radius field of 0 comes back as 2 through zeroMeans.
int FieldOf(const FieldSliderSpec& spec, int word) {
  const unsigned field = (static_cast<unsigned>(word) & FieldMask(spec)) >> spec.shift;
  return field == 0 && spec.zeroMeans ? spec.zeroMeans : static_cast<int>(field);
}

// Bits of a value too large for its field are masked off rather than spilling into the neighbour.
// Putting radius 3 into 0x05010064 clears 0x00FF0000 and gives 0x05030064, so threshold 5 and
// strength 100 survive.
int WithField(const FieldSliderSpec& spec, int word, int value) {
  const unsigned mask = FieldMask(spec);
  return static_cast<int>((static_cast<unsigned>(word) & ~mask) | (static_cast<unsigned>(value) << spec.shift & mask));
}

}  // namespace

const std::vector<CheckSpec> kFlipBoxes{{1222, "Horizontal", {SettingKind::HorizontalFlip}},
                                        {1223, "Vertical", {SettingKind::VerticalFlip}}};

const RadioPageSpec& RadioPageOf(RadioPageKind kind) { return kRadioPages[static_cast<size_t>(kind)]; }
const SliderPageSpec& SliderPageOf(SliderPageKind kind) { return kSliderPages[static_cast<size_t>(kind)]; }

// A mask of 0 passes for any model. A model with both ORVEX_FLAG_CG and ORVEX_FLAG_CG_HDR is
// refused by the IDD_CG row and accepted by the IDD_CGHDR row.
bool RadioPage::Acts() {
  const uint64_t flags = port_.ModelFlags();
  return (flags & spec_.needs) == spec_.needs && (flags & spec_.excludes) == 0;
}

void RadioPage::OnEvent(int code) {
  const bool open = port_.IsOpen();
  switch (code) {
    case kClosed: enabled_ = false; return;
    case kOpened:
      enabled_ = open;
      if (open) Read();
      return;
    case kReadValues:
      if (open) Read();
      return;
    case kFormatChanged:
      if (open && spec_.offForHdr) CheckFormat();
      return;
    default: return;
  }
}

void RadioPage::CheckFormat() { hdrOff_ = IsHdrFormat(port_.Get(OptionSetting(kOptionPixelFormat)).value_or(0)); }

void RadioPage::Read() {
  // The colour mode means nothing to a mono camera.
  if (spec_.setting.kind == SettingKind::Chrome && port_.IsMono()) {
    checked_ = -1;
    return;
  }
  std::optional<int> value = port_.Get(spec_.setting);
  // A camera that cannot report the frequency is shown as DC, the radio whose value is 2.
  if (!value && spec_.setting.kind == SettingKind::Frequency) value = 2;
  if (value) {
    // Folded before the search, so a sampling mode of 3 would check Skip.
    if (spec_.nonzeroIsOne && *value != 0) value = 1;
    checked_ = -1;
    for (size_t radio = 0; radio < spec_.radios.size(); ++radio)
      if (spec_.radios[radio].value == *value) checked_ = static_cast<int>(radio);
  } else if (spec_.setting.kind != SettingKind::SkipMode) {
    // A failed read clears the group, except for the sampling mode, which keeps the radio it last
    // showed.
    checked_ = -1;
  }
  if (spec_.hdrCheckOnRead) CheckFormat();
}

// Shows the choice at once without reading it back; only a later read corrects it. The
// announcement follows the write, so pages that answer it by reading ask after the new value was
// sent.
void RadioPage::Click(size_t radio) {
  if (radio >= spec_.radios.size() || !Enabled() || !Acts()) return;
  checked_ = static_cast<int>(radio);
  port_.Set(spec_.setting, spec_.radios[radio].value);
  if (spec_.announces) port_.Announce(spec_.announces);
}

// `spec_` is declared before `fields_` and so is ready to size it. Until the first read each
// slider shows its minimum.
SliderPage::SliderPage(SettingPort& port, SliderPageKind kind)
    : port_(port), spec_(SliderPageOf(kind)), fields_(spec_.sliders.size()) {
  for (size_t slider = 0; slider < fields_.size(); ++slider) Show(slider, spec_.sliders[slider].min);
}

void SliderPage::Show(size_t slider, int value) {
  const FieldSliderSpec& spec = spec_.sliders[slider];
  fields_[slider].position = value;
  char text[32];
  if (spec.divisor == 1)
    std::snprintf(text, sizeof text, "%d", value);
  else
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value) / spec.divisor);
  fields_[slider].text = text;
}

void SliderPage::OnEvent(int code) {
  const bool open = port_.IsOpen();
  if (code == kClosed) enabled_ = false;
  if (code == kOpened) enabled_ = open;
  if ((code == kOpened || code == kReadValues) && open) Read();
}

void SliderPage::Read() {
  for (size_t slider = 0; slider < fields_.size(); ++slider) {
    const FieldSliderSpec& spec = spec_.sliders[slider];
    const auto word = port_.Get(spec.setting);
    if (!word) {
      // Stops at the first unreadable value and keeps the sliders after it as they were; pages
      // without this flag skip just that slider.
      if (spec_.readNeedsValue) return;
      continue;
    }
    Show(slider, FieldOf(spec, *word));
  }
}

// Clamps before showing and writing, so the text and the camera get the same number. A 32-bit
// field replaces the whole word, which makes the prior read needless.
void SliderPage::Move(size_t slider, int position) {
  if (slider >= fields_.size() || !enabled_) return;
  const FieldSliderSpec& spec = spec_.sliders[slider];
  position = std::clamp(position, spec.min, spec.max);
  Show(slider, position);
  // Only this slider's bits change: the other fields of the word stay as the camera holds them.
  const int word = spec.bits >= 32 ? 0 : port_.Get(spec.setting).value_or(0);
  port_.Set(spec.setting, WithField(spec, word, position));
}

// Gathers the fields by setting so that each camera word is written once, however many sliders
// share it. The defect defaults {90, 90} start a word with 90 << 16 and merge 90 below it: one
// write of 5898330.
void SliderPage::Press(size_t button) {
  if (button >= spec_.buttons.size() || !enabled_) return;
  const std::vector<int>& values = spec_.buttons[button].values;
  std::vector<Setting> written;
  std::vector<int> words;
  for (size_t slider = 0; slider < fields_.size() && slider < values.size(); ++slider) {
    const FieldSliderSpec& spec = spec_.sliders[slider];
    const auto at = std::find(written.begin(), written.end(), spec.setting);
    if (at == written.end()) {
      written.push_back(spec.setting);
      // -1 goes out as the entire word, not as a field; a further -1 for the same word adds
      // nothing.
      words.push_back(values[slider] < 0 ? -1 : WithField(spec, 0, values[slider]));
    } else if (values[slider] >= 0) {
      int& word = words[static_cast<size_t>(at - written.begin())];
      word = WithField(spec, word, values[slider]);
    }
    if (values[slider] >= 0) Show(slider, values[slider]);
  }
  for (size_t at = 0; at < written.size(); ++at) port_.Set(written[at], words[at]);
  // -1 lets the camera restore its own: show what it chose.
  if (std::find(values.begin(), values.end(), -1) != values.end()) Read();
}

// Closing only disables the boxes and leaves their checks standing. On a read, a value that cannot
// be fetched shows as unchecked, yet its box is enabled.
void CheckPage::OnEvent(int code) {
  const bool open = port_.IsOpen();
  if (code == kClosed)
    for (State& state : states_) state.enabled = false;
  if ((code != kOpened && code != kReadValues) || !open) return;
  for (size_t box = 0; box < boxes_.size(); ++box) {
    const auto value = port_.Get(boxes_[box].setting);
    states_[box] = {value.value_or(0) != 0, true};
  }
}

void CheckPage::Check(size_t box, bool on) {
  if (box >= boxes_.size() || !states_[box].enabled) return;
  states_[box].checked = on;
  port_.Set(boxes_[box].setting, on ? 1 : 0);
}

}  // namespace orvex::pages
