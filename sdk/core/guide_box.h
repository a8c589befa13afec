#pragma once

// The separate ST4 guide box, which the system reaches as a HID device.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace orvex {

inline constexpr uint16_t kGuideBoxVendor = 0x10C4;
inline constexpr uint16_t kGuideBoxProduct = 0x82CD;

inline constexpr uint8_t kGuidePulseReportId = 3;
inline constexpr uint8_t kGuideStateReportId = 5;

using GuidePulseReport = std::array<uint8_t, 4>;
using GuideStateReport = std::array<uint8_t, 2>;

/// The output report of one pulse; none for a direction or a duration that the box cannot carry.
std::optional<GuidePulseReport> MakeGuidePulse(unsigned direction, unsigned durationMs);

/// Whether a device-interface path names the guide box, in either case.
bool IsGuideBoxPath(std::string_view path);

class GuideBox {
 public:
  virtual ~GuideBox() = default;

  virtual bool Send(const GuidePulseReport& report) = 0;
  /// False when the box does not answer.
  virtual bool Query(GuideStateReport& report) = 0;
};

/// The first guide box present, opened; null when there is none, it cannot be opened, or the system lacks HID.
std::unique_ptr<GuideBox> OpenGuideBox();

}  // namespace orvex
