/*
 * Converts his device settings between three forms: live values on the camera, `HisPreset` records
 * in memory, and a JSON file behind a 16-byte signature. One table, `kFields`, drives all of them,
 * so a value's place in `HisPreset::values`, its JSON key and its device property follow from a
 * single index. Loading and saving go through `ReadJsonPresetFile`, which also decides whether a
 * file already on disk must be moved aside. Capture and apply share the marker `kNotCaptured`,
 * which passes through the file like any other number.
 */
#include "viewer/camera/his_presets.h"

#include <QFileInfo>
#include <nlohmann/json.hpp>

#include "common/file_io.h"
#include "common/preset_codec.h"
#include "viewer/base/json_number.h"
#include "viewer/base/paths.h"
#include "viewer/camera/presets.h"

namespace skylarq::camera {
namespace {

using orvex::PresetStatus;
using namespace kavrel::his;

/// {E3926FA5-93BA-4873-B3E3-D935D57E26E5} as it lies in memory.
constexpr std::array<uint8_t, 16> kKind{0xA5, 0x6F, 0x92, 0xE3, 0xBA, 0x93, 0x73, 0x48,
                                        0xB3, 0xE3, 0xD9, 0x35, 0xD5, 0x7E, 0x26, 0xE5};
constexpr int kIndent = 4;
// 16 shifted left by 20 is 16,777,216 bytes, the limit handed to `ReadWholeFile`.
constexpr size_t kMaxFileSize = size_t{16} << 20;

// The order is the index into `HisPreset::values` and also the order in which `ApplyHisPreset`
// writes, so the exposure time goes out before the auto exposure switch. The keys are the file
// format: renaming one makes existing files unreadable, because the reader demands every key.
// `codec` and `res` have no source here; they are captured as `kNotCaptured` and skipped on apply,
// but must still be in the file.
constexpr std::array<HisField, HisPreset::kValueCount> kFields{{
    {"fliphorz", HisSource::Property, kFlipHorizontal},
    {"flipvert", HisSource::Property, kFlipVertical},
    {"aexpotarget", HisSource::Property, kTarget},
    {"denoise", HisSource::Property, kDenoise},
    {"wbmode", HisSource::Property, kBalanceMode},
    {"expotime", HisSource::Property, kExposureMs},
    {"aexpo", HisSource::Property, kAutoExposure},
    {"sharpness", HisSource::Property, kSharpness},
    {"saturation", HisSource::Property, kSaturation},
    {"gamma", HisSource::Property, kGamma},
    {"contrast", HisSource::Property, kContrast},
    {"brightness", HisSource::Property, kBrightness},
    {"hz", HisSource::Property, kMainsFrequency},
    {"wbred", HisSource::Property, kRed},
    {"wbgreen", HisSource::Property, kGreen},
    {"wbblue", HisSource::Property, kBlue},
    {"hue", HisSource::Property, kHue},
    {"chrome", HisSource::Property, kGrey},
    {"bps", HisSource::Property, kBitRate},
    {"light_adjustment", HisSource::Property, kLightSource},
    {"again", HisSource::Gain},
    {"negative", HisSource::Negative},
    {"codec", HisSource::None},
    {"res", HisSource::None},
}};

int Code(PresetStatus status) { return static_cast<int>(status); }

/// Hue is offered only where its range is a range.
bool HasHue(kavrel::FamilyDevice& device) {
  // A range with equal ends, such as 0 to 0, counts as no hue, and so does a missing range.
  const std::optional<kavrel::PropertyRange> range = device.Range(kHue);
  return range && range->minimum < range->maximum;
}

}  // namespace

const std::array<HisField, HisPreset::kValueCount>& HisFields() { return kFields; }

int ReadJsonPresetFile(const QString& path, HisPresets& presets) {
  orvex::Bytes bytes;
  // A true result from `ReadWholeFile` means failure, as it does for `WriteFileAtomically` below.
  if (orvex::ReadWholeFile(ToStdPath(path), bytes, kMaxFileSize)) return Code(PresetStatus::CannotOpen);
  // The size is tested first, since `std::equal` would otherwise run past the end of a file
  // shorter than the signature.
  if (bytes.size() < kKind.size() || !std::equal(kKind.begin(), kKind.end(), bytes.begin())) {
    return Code(PresetStatus::BadFormat);
  }
  try {
    const nlohmann::json items = nlohmann::json::parse(bytes.begin() + kKind.size(), bytes.end());
    if (!items.is_array()) return Code(PresetStatus::BadFormat);
    // Presets gather in a local list, so that any early return or parse exception leaves the
    // caller's list untouched.
    HisPresets read;
    for (const nlohmann::json& item : items) {
      if (!item.is_object()) return Code(PresetStatus::BadFormat);
      const auto name = item.find("name");
      if (name == item.end() || !name->is_string()) return Code(PresetStatus::BadFormat);
      HisPreset preset{.name = QString::fromStdString(name->get<std::string>())};
      for (size_t index = 0; index < kFields.size(); ++index) {
        // One missing or non-numeric value rejects the whole file, not just its preset. Keys
        // outside the table are ignored.
        const auto value = item.find(kFields[index].key);
        if (value == item.end() || !value->is_number()) return Code(PresetStatus::BadFormat);
        // A whole number beyond 32 bits is refused too, where converting it would wrap.
        const double number = value->get<double>();
        // INT32_MIN has to pass, because it is `kNotCaptured` as written by the viewer itself;
        // 3000000000 is refused.
        if (!(number >= INT32_MIN && number <= INT32_MAX)) return Code(PresetStatus::BadFormat);
        preset.values[index] = WholeNumber<int32_t>(*value);
      }
      read.push_back(std::move(preset));
    }
    presets = std::move(read);
    return Code(PresetStatus::Ok);
  } catch (const nlohmann::json::exception&) {
    return Code(PresetStatus::BadFormat);
  }
}

int WriteJsonPresetFile(const QString& path, const HisPresets& presets) {
  nlohmann::json items = nlohmann::json::array();
  for (const HisPreset& preset : presets) {
    // The inner braces form a key and value pair, which makes `item` an object to which the loop
    // adds the table's keys.
    nlohmann::json item{{"name", preset.name.toStdString()}};
    for (size_t index = 0; index < kFields.size(); ++index) item[kFields[index].key] = preset.values[index];
    items.push_back(std::move(item));
  }
  const std::string text = items.dump(kIndent);
  const orvex::ByteSpan head(kKind.data(), kKind.size());
  const orvex::ByteSpan body(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  // The signature goes first, where the reader expects it. Both spans only point at `kKind` and
  // `text`, so `text` must live until the write returns.
  return orvex::WriteFileAtomically(ToStdPath(path), {head, body}) ? Code(PresetStatus::CannotOpen)
                                                                   : Code(PresetStatus::Ok);
}

QString HpstFileName(const QString& deviceName) {
  QString name = deviceName;
  for (QChar& character : name) {
    // Control characters and the listed punctuation each become one underscore: "Cam:1" gives
    // "Cam_1.hpst".
    if (character < u' ' || QStringView(u"<>:\"/\\|?*").contains(character)) character = u'_';
  }
  if (name.endsWith(QStringLiteral(".hpst"), Qt::CaseInsensitive)) return name;
  // A name that already ends in a dot gets no second one: "Cam." gives "Cam.hpst".
  return name + (name.endsWith(u'.') ? QStringLiteral("hpst") : QStringLiteral(".hpst"));
}

std::optional<QString> LoadHpstFile(const QString& path, HisPresets& presets) {
  // A device without a file yet is the ordinary case. Without this test the failed read below
  // would lead to setting aside a file that does not exist.
  if (!QFileInfo::exists(path)) return std::nullopt;
  if (ReadJsonPresetFile(path, presets) == Code(PresetStatus::Ok)) return std::nullopt;
  return SetPresetFileAside(path);
}

int SaveHpstFile(const QString& path, const HisPresets& presets, std::optional<QString>& told) {
  // Reads into a throwaway list, purely to learn whether the file on disk is still good.
  const auto reads = [&path] {
    HisPresets read;
    return ReadJsonPresetFile(path, read) == Code(PresetStatus::Ok);
  };
  if (!SetPresetFileAsideBeforeWrite(path, reads, told)) return Code(PresetStatus::CannotOpen);
  return WriteJsonPresetFile(path, presets);
}

HisPreset CaptureHisPreset(kavrel::FamilyDevice& device, const Control& gain, const QString& name) {
  HisPreset preset{.name = name};
  for (size_t index = 0; index < kFields.size(); ++index) {
    const HisField& field = kFields[index];
    std::optional<int64_t> value;
    switch (field.source) {
      case HisSource::Property:
        // When hue has no real range, `value` stays empty and the preset records it as not
        // captured.
        if (field.property != kHue || HasHue(device)) value = device.Get(field.property);
        break;
      case HisSource::Gain: value = gain.Get(); break;
      case HisSource::Negative: value = device.IsNegative() ? 1 : 0; break;
      case HisSource::None: break;
    }
    preset.values[index] = value ? static_cast<int32_t>(*value) : HisPreset::kNotCaptured;
  }
  return preset;
}

void ApplyHisPreset(kavrel::FamilyDevice& device, const Control& gain, const HisPreset& preset) {
  for (size_t index = 0; index < kFields.size(); ++index) {
    const HisField& field = kFields[index];
    const int32_t value = preset.values[index];
    if (field.source == HisSource::Negative) {
      // Unlike the other values, an uncaptured negative is not skipped but switches the negative
      // off.
      device.SetNegative(value != HisPreset::kNotCaptured && value != 0);
      continue;
    }
    if (value == HisPreset::kNotCaptured) continue;
    if (field.source == HisSource::Property && (field.property != kHue || HasHue(device))) {
      device.Put(field.property, value);
    } else if (field.source == HisSource::Gain) {
      gain.Set(value);
    }
  }
}

void ApplyHisDefaults(kavrel::FamilyDevice& device, const Control& gain) {
  for (const HisField& field : kFields) {
    if (field.source != HisSource::Property) continue;
    // A property for which the device reports no range is left as it is.
    if (const std::optional<kavrel::PropertyRange> range = device.Range(field.property)) {
      device.Put(field.property, range->initial);
    }
  }
  device.SetNegative(false);
  gain.Reset();
}

}  // namespace skylarq::camera
