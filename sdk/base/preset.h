#pragma once

#include <string>
#include <vector>

#include "common/preset_codec.h"
#include "sdk/base/implcfg.h"

namespace orvex {

/// A camera's list of presets, kept as one blob in its configuration store. The two white-balance modes have separate
/// lists. The list starts empty: `load` it once the store is complete, which is after `Implcfg::init_eeprom`.
class Preset {
 public:
  Preset(Implcfg& cfg, const Model& model);

  /// Replaces the list by the stored one. A failure leaves the list as it was.
  PresetStatus load();
  /// Puts the list into the store, which reaches its source at the next dump.
  PresetStatus save();

  /// The name that marks a list as this camera's.
  const std::u16string& owner() const { return owner_; }
  const std::vector<PresetRecord>& records() const { return records_; }
  /// An empty record when there is none at `index`.
  PresetRecord GetRecord(size_t index) const;

  // Each of these saves the list after changing it.
  PresetStatus SaveAs(std::u16string_view name, PresetRecord record);
  /// The preset keeps its name.
  PresetStatus Overwrite(size_t index, PresetRecord record);
  PresetStatus ReplaceAll(std::span<const PresetRecord> records);

 private:
  Implcfg& cfg_;
  const char* key_;
  std::u16string owner_;
  std::vector<PresetRecord> records_;
};

}  // namespace orvex
