#pragma once

// The pixel-format pages: two depths, two depths and the HDR blend, or the list of every format the model offers. The
// bridge chooses at most one of them for a camera.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pages/control_table.h"
#include "pages/sensor_port.h"

namespace orvex::pages {

enum class PixelFormatPageKind : int { None = 0, BitDepth = 1, ThreeWay = 2, List = 3 };

/// How many of the model's pixel-format flags are set.
int ModelFormatCount(uint64_t flags);
/// True when every pixel-format flag that is set names a raw-sensor format, also when none is.
bool ModelFormatsAllRaw(uint64_t flags);
/// The page for a model: its flags, whether its formats follow the resolution, and the device's own formats.
PixelFormatPageKind ChoosePixelFormatPage(uint64_t flags, bool followsResolution,
                                          const std::optional<std::vector<int>>& deviceFormats);

/// The model's deep raw format, and its label on the radio pages. `alsoGmcy12` lets flag 33 stand for 12 bits.
struct DeepFormat {
  int code;
  std::string label;
};
DeepFormat DeepFormatOf(uint64_t flags, bool alsoGmcy12);

constexpr int kIdEightBits = 1003, kIdDeepBits = 1002, kIdHdrBits = 1009, kIdFormatList = 1452;

extern const std::array<ControlSpec, 2> kBitDepthControls;
extern const std::array<ControlSpec, 3> kThreeWayControls;
extern const std::array<ControlSpec, 1> kFormatListControls;

class PixelFormatPage {
 public:
  PixelFormatPage(SensorPort& port, PixelFormatPageKind kind);

  void OnEvent(int code);
  /// A radio of the two- and three-way pages.
  void Click(size_t radio);
  /// An item of the format list.
  void Select(int item);

  PixelFormatPageKind Kind() const { return kind_; }
  bool Enabled() const { return enabled_; }
  const std::vector<std::string>& Radios() const { return radios_; }
  /// The radio checked, or -1.
  int Checked() const { return checked_; }
  const ChoiceList& Formats() const { return list_; }

 private:
  bool Acts();
  void Label();
  void Rebuild();
  void Read();

  SensorPort& port_;
  PixelFormatPageKind kind_;
  bool enabled_ = false;
  std::vector<std::string> radios_;
  int checked_ = -1;
  ChoiceList list_;
};

}  // namespace orvex::pages
