#pragma once

// The small device pages: radio groups, check boxes and sliders that each set one value of the camera at once, and
// read it back when the pages re-read. One table per page says which value, and how its controls show it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "include/orvex/options.h"

namespace orvex::pages {

/// A single value of the camera: an option by id, or one of the calls of its own.
enum class SettingKind : int { Option, Chrome, Frequency, SkipMode, HorizontalFlip, VerticalFlip, Speed, Negative };

struct Setting {
  SettingKind kind;
  unsigned option = 0;

  bool operator==(const Setting&) const = default;
};

constexpr Setting OptionSetting(unsigned id) { return {SettingKind::Option, id}; }

class SettingPort {
 public:
  virtual bool IsOpen() const = 0;
  /// Nothing when the camera cannot read it, also when it lacks the value altogether.
  virtual std::optional<int> Get(Setting setting) = 0;
  virtual void Set(Setting setting, int value) = 0;
  virtual bool IsMono() = 0;
  virtual uint64_t ModelFlags() = 0;
  /// Posts a page event to every page.
  virtual void Announce(int event) = 0;

 protected:
  ~SettingPort() = default;
};

constexpr unsigned kOptionConversionGain = ORVEX_OPTION_CG;
constexpr unsigned kOptionPixelFormat = ORVEX_OPTION_PIXEL_FORMAT;

/// Pixel formats that blend two gains.
constexpr bool IsHdrFormat(int code) { return code >= 14 && code <= 18; }

/// A radio group over one value.
struct RadioSpec {
  int id;
  const char* text;
  int value;
};
struct RadioPageSpec {
  const char* pageId;
  Setting setting;
  std::span<const RadioSpec> radios;
  /// Announced after a write; 0 for none.
  int announces;
  /// The model flags that must be set and those that must be clear for the page to act.
  uint64_t needs;
  uint64_t excludes;
  /// Any value but 0 checks the radio of 1.
  bool nonzeroIsOne;
  /// Radios are off while the pixel format blends two gains.
  bool offForHdr;
  /// ... re-checked after every read, not only when the pixel format changes.
  bool hdrCheckOnRead;
};

enum class RadioPageKind {
  ConversionGain,
  ConversionGainHdr,
  ConversionGainHml,
  ColourMode,
  Frequency,
  Sampling,
  ToneMapping
};
const RadioPageSpec& RadioPageOf(RadioPageKind kind);

class RadioPage {
 public:
  RadioPage(SettingPort& port, RadioPageKind kind) : port_(port), spec_(RadioPageOf(kind)) {}

  void OnEvent(int code);
  void Click(size_t radio);

  const RadioPageSpec& Spec() const { return spec_; }
  bool Enabled() const { return enabled_ && !hdrOff_; }
  /// The radio checked, or -1.
  int Checked() const { return checked_; }

 private:
  bool Acts();
  void Read();
  void CheckFormat();

  SettingPort& port_;
  const RadioPageSpec& spec_;
  bool enabled_ = false;
  bool hdrOff_ = false;
  int checked_ = -1;
};

/// A slider that shows a bit field of a value.
struct FieldSliderSpec {
  int id;
  const char* label;
  Setting setting;
  int shift, bits;
  int min, max;
  /// The text shows the position divided by this, with two decimals when it is not 1.
  int divisor;
  /// What a field of 0 reads as.
  int zeroMeans = 0;
};
struct SliderButton {
  int id;
  const char* text;
  /// The value written: the fields of all sliders from it, or -1 where the camera restores its own.
  std::vector<int> values;
};
struct SliderPageSpec {
  const char* pageId;
  std::span<const FieldSliderSpec> sliders;
  std::span<const SliderButton> buttons;
  /// The value must be readable for the page to read it.
  bool readNeedsValue;
};

enum class SliderPageKind { NoiseReduction, Sharpening, DynamicDefect, Hdr };
const SliderPageSpec& SliderPageOf(SliderPageKind kind);

struct FieldState {
  int position = 0;
  std::string text;
};

class SliderPage {
 public:
  SliderPage(SettingPort& port, SliderPageKind kind);

  void OnEvent(int code);
  /// A slider moved: its field, and only its field, of the camera's value changes.
  void Move(size_t slider, int position);
  void Press(size_t button);

  const SliderPageSpec& Spec() const { return spec_; }
  bool Enabled() const { return enabled_; }
  const std::vector<FieldState>& Fields() const { return fields_; }

 private:
  void Show(size_t slider, int value);
  void Read();

  SettingPort& port_;
  const SliderPageSpec& spec_;
  bool enabled_ = false;
  std::vector<FieldState> fields_;
};

/// Check boxes that each switch one value.
struct CheckSpec {
  int id;
  const char* text;
  Setting setting;
};
class CheckPage {
 public:
  CheckPage(SettingPort& port, std::span<const CheckSpec> boxes) : port_(port), boxes_(boxes), states_(boxes.size()) {}

  void OnEvent(int code);
  void Check(size_t box, bool on);

  struct State {
    bool checked = false;
    bool enabled = false;
  };
  const std::vector<State>& States() const { return states_; }

 private:
  SettingPort& port_;
  std::span<const CheckSpec> boxes_;
  std::vector<State> states_;
};

extern const std::vector<CheckSpec> kFlipBoxes;

}  // namespace orvex::pages
