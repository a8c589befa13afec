/*
 * Converts lists of regions to and from a binary block, keeps that block in the settings, and
 * checks regions that were stored, imported or typed. The key built from the camera's present
 * state names the settings entry and supplies the model, resolution and binned size that a block
 * is tested against. Loading and importing share one parser, which replaces the caller's list only
 * after the whole block has been read. Saving and exporting share one builder, so a settings value
 * and a file have the same layout.
 */
#include "viewer/camera/roi_presets.h"

#include <QtEndian>
#include <array>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include "common/preset_codec.h"
#include "viewer/base/json_number.h"
#include "viewer/base/settings_store.h"
#include "viewer/camera/presets.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq::camera {
namespace {

using orvex::PresetStatus;

/// {80E5E669-DFD8-4B2F-A880-D473AB58DA2E} as it lies in memory.
constexpr std::array<uint8_t, 16> kKind{0x69, 0xE6, 0xE5, 0x80, 0xD8, 0xDF, 0x2F, 0x4B,
                                        0xA8, 0x80, 0xD4, 0x73, 0xAB, 0x58, 0xDA, 0x2E};
constexpr int kIndent = 4;
constexpr const char* kSection = "Roi/";

QByteArray KindTag() { return {reinterpret_cast<const char*>(kKind.data()), static_cast<qsizetype>(kKind.size())}; }

/// The model's name with its terminating zero, as UTF-16LE.
QByteArray NameField(const QString& model) {
  // The two bytes of each unit are written low byte first whatever the host's order: "AB" becomes
  // 41 00 42 00 00 00.
  QByteArray field;
  for (const char16_t unit : model.toStdU16String() + u'\0') {
    field.append(static_cast<char>(unit & 0xFF)).append(static_cast<char>(unit >> 8));
  }
  return field;
}

/// An edge or the default mark: any JSON number or a boolean. A whole number that int32 cannot hold is refused as a
/// fraction is, rather than cut to 32 bits, where it could wrap into a region that fits.
int32_t ReadField(const nlohmann::json& value) {
  // The unsigned test comes first because nlohmann's `is_number_integer` is also true for unsigned
  // values, and its parser stores non-negative whole numbers as unsigned. 3000000000 is caught by
  // the first branch, -3000000000 by the second.
  const bool beyond = value.is_number_unsigned()
                          ? value.get<uint64_t>() > uint64_t{std::numeric_limits<int32_t>::max()}
                          : value.is_number_integer() && !std::in_range<int32_t>(value.get<int64_t>());
  // Thrown as a JSON exception so that the handler in `ReadList` turns it into a refusal of the
  // whole list.
  if (beyond) throw nlohmann::json::out_of_range::create(406, "number out of range", &value);
  return WholeNumber<int32_t>(value);  // a boolean is taken as 0 or 1
}

// All or nothing: a single entry that is no object, lacks a field or holds a wrong type refuses
// the list. An empty array is a valid, empty list.
std::optional<RoiPresets> ReadList(const QByteArray& text) {
  try {
    const nlohmann::json items = nlohmann::json::parse(text.toStdString());
    if (!items.is_array()) return std::nullopt;
    RoiPresets presets;
    for (const nlohmann::json& item : items) {
      if (!item.is_object()) return std::nullopt;
      RoiPreset preset;
      const std::pair<const char*, int32_t*> fields[] = {{"left", &preset.left},
                                                         {"top", &preset.top},
                                                         {"right", &preset.right},
                                                         {"bottom", &preset.bottom},
                                                         {"def", &preset.def}};
      for (const auto& [name, field] : fields) {
        const auto found = item.find(name);
        if (found == item.end()) return std::nullopt;
        *field = ReadField(*found);
      }
      const auto name = item.find("name");
      if (name == item.end() || !name->is_string()) return std::nullopt;
      preset.name = QString::fromStdString(name->get<std::string>());
      presets.push_back(std::move(preset));
    }
    return presets;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

/// The size after binning, made even.
int64_t Binned(int size, int factor) { return factor <= 1 ? size : (size / factor) & ~1; }

/// "2x2" as the camera writes a binning.
std::optional<std::pair<int, int>> ReadBinning(const char* text) {
  if (!text) return std::nullopt;
  const QStringList parts = QString::fromLatin1(text).split(u'x');
  // "2" gives one part and "2x2x2" three, so both are refused; "2x" gives two, but its empty
  // second part fails as a number.
  if (parts.size() != 2) return std::nullopt;
  bool okX = false, okY = false;
  const int x = parts[0].toInt(&okX), y = parts[1].toInt(&okY);
  if (!okX || !okY || x < 1 || y < 1) return std::nullopt;
  return std::pair(x, y);
}

}  // namespace

bool IsRoiPresetValid(const RoiPreset& preset, const RoiKey& key) {
  // Four zeros pass although they are below the smallest size: applied, they make the same null
  // rectangle that the button for the whole frame sends.
  if (preset.left == 0 && preset.top == 0 && preset.right == 0 && preset.bottom == 0) return true;
  const int64_t width = Binned(key.size.width(), key.binX), height = Binned(key.size.height(), key.binY);
  // Widened before subtracting, since edges read from a file may be any int32 and their difference
  // could overflow.
  const int64_t w = int64_t{preset.right} - preset.left, h = int64_t{preset.bottom} - preset.top;
  return preset.left >= 0 && preset.top >= 0 && w >= kSmallestRoi && h >= kSmallestRoi && w <= width && h <= height &&
         preset.right <= width && preset.bottom <= height;
}

QByteArray BuildRoiPresetBlock(const RoiPresets& presets, const QString& model, uint32_t resolution) {
  // The ordered variant keeps the fields as written here; the plain one would sort them by name.
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (const RoiPreset& preset : presets) {
    items.push_back({{"left", preset.left},
                     {"top", preset.top},
                     {"right", preset.right},
                     {"bottom", preset.bottom},
                     {"def", preset.def},
                     {"name", preset.name.toStdString()}});
  }
  // Layout: 16 bytes of tag, the model's name with its terminator, 4 bytes of resolution index,
  // then the JSON text. For a model "AB" the index starts at byte 22 and the text at byte 26.
  QByteArray block = KindTag() + NameField(model);
  std::array<char, sizeof(uint32_t)> index{};
  qToLittleEndian(resolution, index.data());
  block.append(index.data(), index.size());
  return block + QByteArray::fromStdString(items.dump(kIndent));
}

int ParseRoiPresetBlock(const QByteArray& block, const RoiKey& key, RoiPresets& presets) {
  const QByteArray name = NameField(key.model);
  const qsizetype head = KindTag().size() + name.size();
  // Tested before anything is read at an offset; equality is refused too, as it would leave no
  // text.
  if (block.size() <= head + qsizetype{sizeof(uint32_t)}) return static_cast<int>(PresetStatus::BadFormat);
  if (!block.startsWith(KindTag())) return static_cast<int>(PresetStatus::BadFormat);
  // The terminator is part of the comparison, so a model whose name merely begins with this one
  // does not match.
  if (block.mid(KindTag().size(), name.size()) != name) return static_cast<int>(PresetStatus::OtherModel);
  if (qFromLittleEndian<uint32_t>(block.constData() + head) != key.resolution) {
    return static_cast<int>(PresetStatus::OtherWhiteBalance);
  }
  std::optional<RoiPresets> read = ReadList(block.mid(head + qsizetype{sizeof(uint32_t)}));
  if (!read) return static_cast<int>(PresetStatus::BadFormat);
  // The block does not record the binning, so regions kept at one binning may not fit at another.
  // Those are dropped one by one, and the rest still load.
  std::erase_if(*read, [&key](const RoiPreset& preset) { return !IsRoiPresetValid(preset, key); });
  presets = std::move(*read);
  return static_cast<int>(PresetStatus::Ok);
}

QString RoiPresetErrorText(int status) {
  // Camera presets use this code for another white-balance mode; regions have none.
  if (status == static_cast<int>(PresetStatus::OtherWhiteBalance)) return Tr("ids_errroiresolution");
  return PresetList::ErrorText(status);
}

// Model "M" at resolution 2 gives "M2" without binning and "M222" at 2x2, so each of these has a
// list of its own.
QString RoiPresetValueName(const RoiKey& key) {
  if (key.binX == 1 && key.binY == 1) return key.model + QString::number(key.resolution);
  return key.model + QString::number(key.resolution) + QString::number(key.binX) + QString::number(key.binY);
}

std::optional<RoiKey> CurrentRoiKey(orvex::ICam& camera) {
  const OrvexModelDescriptor* model = camera.query_Model();
  unsigned index = 0;
  // The index must lie within both the count the model reports and the fixed array it is about to
  // address.
  if (!model || camera.get_eSize(&index) < 0 || index >= model->previewCount || index >= ORVEX_MAX_RESOLUTIONS) {
    return std::nullopt;
  }
  RoiKey key{.model = QString::fromUtf8(reinterpret_cast<const char*>(model->name)),
             .resolution = index,
             .size = QSize(static_cast<int>(model->resolutions[index].width),
                           static_cast<int>(model->resolutions[index].height))};
  if (camera.get_BinningNumber() > 1) {
    const char* value = nullptr;
    const char* method = nullptr;
    if (camera.get_Binning(&value, &method) >= 0) {
      // When the binning cannot be read, the key keeps the factors it was created with.
      if (const auto factors = ReadBinning(value)) std::tie(key.binX, key.binY) = *factors;
    }
  }
  return key;
}

RoiPresets LoadRoiPresets(const RoiKey& key) {
  const QVariant stored = SettingsStore::Current().Value(kSection + RoiPresetValueName(key));
  RoiPresets presets;
  // The status is dropped on purpose: a refused block leaves the list empty, as if nothing were
  // stored.
  if (stored.isValid()) (void)ParseRoiPresetBlock(stored.toByteArray(), key, presets);
  return presets;
}

void SaveRoiPresets(const RoiPresets& presets, const RoiKey& key) {
  SettingsStore::Current().SetValue(kSection + RoiPresetValueName(key),
                                    BuildRoiPresetBlock(presets, key.model, key.resolution));
}

// The first marked entry wins, as an imported list may mark several. The pointer refers into
// `presets` and holds only while that list is unchanged.
const RoiPreset* DefaultRoiPreset(const RoiPresets& presets) {
  const auto found = std::ranges::find_if(presets, [](const RoiPreset& preset) { return preset.def != 0; });
  return found == presets.end() ? nullptr : &*found;
}

void ToggleDefaultRoiPreset(RoiPresets& presets, size_t index) {
  if (index >= presets.size()) return;
  // Read before the marks are cleared; afterwards it would be true every time, and a default could
  // not be taken back.
  const bool becomes = presets[index].def == 0;
  for (RoiPreset& preset : presets) preset.def = 0;
  presets[index].def = becomes ? 1 : 0;
}

std::optional<RoiRefusal> CheckTypedRoi(const std::array<int64_t, 4>& typed, QSize frame) {
  const std::array<int64_t, 4> minimum{0, 0, kSmallestRoi, kSmallestRoi};
  const std::array<int64_t, 4> maximum{frame.width(), frame.height(), frame.width(), frame.height()};
  for (int field = 0; field < 4; ++field) {
    const int64_t value = typed[static_cast<size_t>(field)];
    // Parity is tested first, so the 1 that `AskRoi` puts in for text that is no number ends here.
    if (value % 2 != 0) return RoiRefusal{field, Tr("ids_even")};
    if (field >= 2 && value < kSmallestRoi) return RoiRefusal{field, Tr("ids_roitosmall")};
    if (value < minimum[static_cast<size_t>(field)] || value > maximum[static_cast<size_t>(field)]) {
      return RoiRefusal{field, Tr("ids_outofrange")};
    }
  }
  const auto beyond = [](const char* offset, const char* size, int64_t sum, int limit) {
    return RoiRefusal{
        -1,
        QStringLiteral("%1\n%2 + %3 = %4 > %5").arg(Tr("ids_outofrange"), Tr(offset), Tr(size)).arg(sum).arg(limit)};
  };
  // Each value may fit alone and the pair still not: offset 1000 and width 1000 in a frame 1920
  // wide make 2000. No single field is at fault then, so the field is -1 and the focus stays put.
  if (typed[0] + typed[2] > frame.width()) return beyond("ids_xoff", "ids_width", typed[0] + typed[2], frame.width());
  if (typed[1] + typed[3] > frame.height()) {
    return beyond("ids_yoff", "ids_height", typed[1] + typed[3], frame.height());
  }
  return std::nullopt;
}

QString RoiPresetMenuText(const RoiPreset& preset) {
  QString name = preset.name;
  // Qt menus take a single "&" as the mark of a shortcut key, so it is doubled; the preset manager
  // undoes this for its own list.
  name.replace(u'&', QStringLiteral("&&"));
  return QStringLiteral("%1 [%2 %3 %4]%5")
      .arg(name)
      .arg(int64_t{preset.right} - preset.left)
      .arg(Tr("ids_mul"))
      .arg(int64_t{preset.bottom} - preset.top)
      .arg(preset.def ? QStringLiteral("*") : QString());
}

}  // namespace skylarq::camera
