#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "viewer/camera/control.h"
#include "viewer/libs/kavrel/family_device.h"

namespace skylarq::camera {

/// The settings of a his device under a name, kept by the viewer in a JSON file per device.
struct HisPreset {
  static constexpr size_t kValueCount = 24;
  /// A value that was not read; it is never applied.
  static constexpr int32_t kNotCaptured = INT32_MIN;

  QString name{};
  std::array<int32_t, kValueCount> values{};

  bool operator==(const HisPreset&) const = default;
};
using HisPresets = std::vector<HisPreset>;

/// Where a value of the preset comes from.
enum class HisSource { Property, Gain, Negative, None };
struct HisField {
  const char* key;  ///< in the JSON file
  HisSource source;
  unsigned property = 0;
};
/// The 24 values in their order.
const std::array<HisField, HisPreset::kValueCount>& HisFields();

/// 0, or a negative `orvex::PresetStatus`; the list changes only when the whole file is good.
int ReadJsonPresetFile(const QString& path, HisPresets& presets);
/// Replaces the file in one step; a failure is reported, never passed as success.
int WriteJsonPresetFile(const QString& path, const HisPresets& presets);

/// The file name of a device's presets: its name with ".hpst", and characters that a name cannot hold replaced.
QString HpstFileName(const QString& deviceName);

/// Reads a device's own preset file. One that exists but cannot be read is moved aside under a name of its own,
/// so that the next save does not overwrite what the user may still recover; the list is then left as it was. A
/// folder in its place stays. Answers what the user is told of it, if anything.
std::optional<QString> LoadHpstFile(const QString& path, HisPresets& presets);
/// Writes a device's own preset file. One there that cannot be read is first moved aside, as LoadHpstFile does, and
/// `told` gets what the user is told of it; one that cannot be moved is not written over, and the write fails.
int SaveHpstFile(const QString& path, const HisPresets& presets, std::optional<QString>& told);

/// The device's values now; a value it does not give is not captured. `gain` may not exist.
HisPreset CaptureHisPreset(kavrel::FamilyDevice& device, const Control& gain, const QString& name);
/// Writes every captured value, the negative switch always.
void ApplyHisPreset(kavrel::FamilyDevice& device, const Control& gain, const HisPreset& preset);
/// Writes every property's default.
void ApplyHisDefaults(kavrel::FamilyDevice& device, const Control& gain);

}  // namespace skylarq::camera
