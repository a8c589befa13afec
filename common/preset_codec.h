#pragma once

// A list of presets as one block of bytes: the content of a ".pgt" file, and the form a camera's store keeps.
// It is a format tag, the owner's name, the records and a CRC-32. Fifteen layouts are read; the newest is written.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "common/preset_record.h"

namespace orvex {

/// The values cross `IPreset` and select the front ends' error messages.
enum class PresetStatus : int {
  Ok = 0,
  Failed = -1,  ///< Also: nothing is stored.
  EmptyName = -2,
  DuplicateName = -3,
  CannotOpen = -4,
  BadFormat = -5,
  OtherModel = -6,
  OtherUsbVariant = -7,
  OtherWhiteBalance = -8,
};

/// An owner is a model's display name, followed by this mark when white balance works in RGB gains.
inline constexpr std::u16string_view kRgbOwnerMark = u"@WBRGB";
inline constexpr size_t kMaxPresetOwnerLength = 63;

/// Ok when presets saved for `head` belong to `owner`; otherwise how the two differ.
PresetStatus ComparePresetOwner(std::u16string_view head, std::u16string_view owner);

std::vector<uint8_t> make_preset_blob(std::span<const PresetRecord> records, std::u16string_view owner);

/// Replaces `records` by the blob's, converted to the newest layout. A failure leaves them as they were.
PresetStatus ParsePresetBlob(std::span<const uint8_t> blob, std::u16string_view owner,
                             std::vector<PresetRecord>& records);

PresetStatus PresetImportFile(const std::filesystem::path& file, std::u16string_view owner,
                              std::vector<PresetRecord>& records);
PresetStatus PresetExportFile(const std::filesystem::path& file, std::u16string_view owner,
                              std::span<const PresetRecord> records);

}  // namespace orvex
