#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "viewer/libs/kavrel/family_device.h"

namespace skylarq::kavrel {

/// A device of one of the three families that keeps its properties in memory, with the ranges and defaults that
/// such devices report. The families have no wire protocol of their own here, so this is how their groups run.
class SimulatedFamilyDevice final : public FamilyDevice {
 public:
  /// His devices of the generations before `his::kNewerGeneration` pack red and blue into one property, and those
  /// before `his::kSwitchingGeneration` switch automatic exposure through the standard exposure control.
  explicit SimulatedFamilyDevice(UvcFamily family, int hisGeneration = his::kNewerGeneration);

  UvcFamily Family() const override { return family_; }
  std::optional<int> Get(unsigned id) override;
  void Put(unsigned id, int value) override;
  std::optional<PropertyRange> Range(unsigned id) override;
  std::optional<StandardValue> GetStandard(Standard control) override;
  void PutStandard(Standard control, int value, int flags) override;
  std::optional<PropertyRange> StandardRange(Standard control) override;
  bool IsGrey() override { return false; }
  bool IsNegative() override;
  void SetNegative(bool on) override;
  void SetHistogramListener(std::function<void(const Histograms&)> listener) override;
  HRESULT ExportFlatField(const std::filesystem::path& file) override;
  HRESULT ImportFlatField(const std::filesystem::path& file) override;

  /// What a running device does by itself: a histogram for each frame, and a balance or levels asked for once end
  /// with values of their own.
  void Step();

  /// What the device holds for a property, also for one that it lets nobody read back.
  std::optional<int> Held(unsigned id);

  /// Gives the device a property that not every device of its family has, such as those of a motorised lens.
  void Add(unsigned id, PropertyRange range);

  /// What a device does when another video size allows other times: the value is kept within the new range.
  void SetRange(unsigned id, PropertyRange range);
  void SetStandardRange(Standard control, PropertyRange range);

  /// The size of the pictures that the device streams, which a flat field that it takes has, and one that it is given
  /// must have.
  void SetVideoSize(int width, int height);

 private:
  void PutFlatField(unsigned id, int value);

  struct Property {
    PropertyRange range;
    int value;
  };

  UvcFamily family_;
  std::mutex lock_;
  std::map<unsigned, Property> properties_;
  struct StandardControl {
    PropertyRange range;
    StandardValue value;
  };
  std::map<Standard, StandardControl> standard_;
  bool negative_ = false;
  bool levelsAsked_ = false;
  int width_ = 640;
  int height_ = 480;
  /// The background that the flat field divides by, a grey byte a pixel; empty while there is none.
  std::vector<uint8_t> flatField_;
  int flatWidth_ = 0;
  int flatHeight_ = 0;
  std::function<void(const Histograms&)> listener_;
};

}  // namespace skylarq::kavrel
