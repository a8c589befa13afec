#pragma once

// What the pixel-format, cooling, frame-rate and miscellaneous pages ask of the open camera.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pages/camera_page.h"
#include "pages/colour_page.h"  // SliderState

namespace orvex::pages {

/// Page events that these pages send or follow besides the shared ones: the sub-sampling, the low-noise mode or the
/// resolution changed.
constexpr int kSamplingChanged = 17;
constexpr int kLowNoiseChanged = 20;
constexpr int kResolutionChanged = 21;

/// A drop-down list as a page wants it shown: its items, the number each stands for, and the one selected.
struct ChoiceList {
  std::vector<std::string> items;
  std::vector<int> data;
  int selected = -1;
  bool enabled = false;

  void Add(std::string text, int value) {
    items.push_back(std::move(text));
    data.push_back(value);
  }
  void Clear() {
    items.clear();
    data.clear();
    selected = -1;
  }
  /// Selects the item that stands for `value`; with none, the selection stays.
  void SelectValue(int value) {
    const auto found = std::ranges::find(data, value);
    if (found != data.end()) selected = static_cast<int>(found - data.begin());
  }
};

/// A check box as a page wants it shown.
struct CheckState {
  bool checked = false;
  bool enabled = false;
};

/// Frames counted by the camera over its last period.
struct FrameCounts {
  unsigned frames = 0;
  unsigned milliseconds = 0;
  unsigned total = 0;
};

class SensorPort {
 public:
  virtual bool IsOpen() const = 0;
  virtual bool IsMono() = 0;
  virtual uint64_t ModelFlags() = 0;
  /// Posts a page event to every page.
  virtual void Announce(int event) = 0;

  /// Nothing when the camera cannot read the option.
  virtual std::optional<int> Option(unsigned id) = 0;
  /// False only for an option that the camera lacks altogether.
  virtual bool HasOption(unsigned id) = 0;
  virtual void SetOption(unsigned id, int value) = 0;
  /// The answer to a question about the model, such as "maxCDS".
  virtual int Capability(const char* name) = 0;

  /// The kind of pixel-format page that the bridge chose when the camera opened (`PixelFormatPageKind`).
  virtual int FormatPageKind() = 0;
  virtual int MaxBitDepth() = 0;
  virtual std::optional<int> BitDepth() = 0;
  virtual void SetBitDepth(int deep) = 0;
  /// The pixel formats the device offers beyond its model flags; nothing when it cannot list them.
  virtual std::optional<std::vector<int>> DeviceFormats() = 0;
  /// Whether the current resolution allows the format.
  virtual bool FormatAllowed(int code) = 0;

  virtual std::optional<bool> Cooler() = 0;
  virtual void SetCooler(bool on) = 0;
  /// In tenths of a degree Celsius.
  virtual std::optional<int> CoolerTarget() = 0;
  virtual void SetCoolerTarget(int target) = 0;
  virtual std::optional<int> Fan() = 0;
  virtual int FanMax() = 0;
  virtual void SetFan(int speed) = 0;
  virtual std::optional<FrameCounts> FrameRate() = 0;
  /// In tenths of a degree Celsius.
  virtual std::optional<int> Temperature() = 0;

  virtual std::optional<int> Speed() = 0;
  virtual int MaxSpeed() = 0;
  virtual void SetSpeed(int level) = 0;
  virtual std::optional<bool> Negative() = 0;
  virtual void SetNegative(bool on) = 0;

  /// A warning box over the pages, captioned "Error".
  virtual void Warn(const std::string& text) = 0;

 protected:
  ~SensorPort() = default;
};

}  // namespace orvex::pages
