#pragma once

#include <QObject>
#include <array>

#include "include/orvex/icam.h"
#include "viewer/base/settings.h"

namespace skylarq::camera {

/// The slot counts that filter wheels come with.
inline constexpr std::array kWheelSlotCounts{5, 7, 8};
inline constexpr int kDefaultWheelSlots = 7;

/// A count that no wheel has is taken as the usual one.
inline int ValidWheelSlots(int count) {
  return std::ranges::find(kWheelSlotCounts, count) != kWheelSlotCounts.end() ? count : kDefaultWheelSlots;
}

/// The slots of the user's wheel, as stored.
class WheelSlotSetting {
 public:
  int Get() const { return ValidWheelSlots(setting_.Get()); }
  void Set(int count) const { setting_.Set(ValidWheelSlots(count)); }

 private:
  Setting<int> setting_{"Fw/Slot", kDefaultWheelSlots};
};
inline WheelSlotSetting WheelSlots() { return {}; }

/// Whether the SDK lists a filter wheel beside the cameras.
bool SdkListsFilterWheel();

/// The filter wheel, opened once and kept while a camera runs, however often the pane's groups are made anew.
class FilterWheel : public QObject {
 public:
  FilterWheel() = default;
  ~FilterWheel() override;

  /// The open wheel, opening the first that the SDK lists if none is; null when there is none.
  orvex::ICam* Open();
  orvex::ICam* Current() const { return wheel_; }
  void Close();

 private:
  orvex::ICam* wheel_ = nullptr;
};

}  // namespace skylarq::camera
