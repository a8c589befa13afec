#include "sdk/base/preset.h"

#include <algorithm>

#include "common/utf.h"
#include "sdk/base/log.h"

namespace orvex {
namespace {

std::u16string OwnerName(const Model& model, bool tempTint) {
  const std::u16string_view mark = tempTint ? u"" : kRgbOwnerMark;
  return ToUtf16(model.displayName).substr(0, kMaxPresetOwnerLength - mark.size()).append(mark);
}

}  // namespace

Preset::Preset(Implcfg& cfg, const Model& model)
    : cfg_(cfg), key_(cfg.tempTint ? "pgt" : "pgt@WBRGB"), owner_(OwnerName(model, cfg.tempTint)) {}

PresetStatus Preset::load() {
  const std::vector<uint8_t> blob = cfg_.getBlob(key_);
  if (blob.empty()) return PresetStatus::Failed;
  const PresetStatus status = ParsePresetBlob(blob, owner_, records_);
  if (status != PresetStatus::Ok) LOG_ERROR("Preset", "bad %s, %d", key_, static_cast<int>(status));
  return status;
}

PresetStatus Preset::save() {
  cfg_.putBlob(key_, records_.empty() ? std::vector<uint8_t>{} : make_preset_blob(records_, owner_));
  return PresetStatus::Ok;
}

PresetRecord Preset::GetRecord(size_t index) const {
  return index < records_.size() ? records_[index] : PresetRecord{};
}

PresetStatus Preset::SaveAs(std::u16string_view name, PresetRecord record) {
  record.SetName(name);
  if (record.Name().empty()) return PresetStatus::EmptyName;
  if (std::ranges::count(records_, record.Name(), &PresetRecord::Name) > 0) return PresetStatus::DuplicateName;
  records_.push_back(record);
  return save();
}

PresetStatus Preset::Overwrite(size_t index, PresetRecord record) {
  if (index >= records_.size()) return PresetStatus::Failed;
  record.name = records_[index].name;
  records_[index] = record;
  return save();
}

PresetStatus Preset::ReplaceAll(std::span<const PresetRecord> records) {
  records_ = std::vector(records.begin(), records.end());
  return save();
}

}  // namespace orvex
