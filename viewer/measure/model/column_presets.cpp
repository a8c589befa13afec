#include "viewer/measure/model/column_presets.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <set>

#include "viewer/base/paths.h"
#include "viewer/calibration/digest_file.h"

namespace skylarq {
namespace {

constexpr char kExtension[] = ".jct";
constexpr std::array<uint8_t, 16> kKind{0xf9, 0xc9, 0xe3, 0x60, 0xe3, 0x31, 0x18, 0x46,
                                        0xbf, 0x43, 0x8d, 0x65, 0x62, 0xf2, 0xf2, 0xd6};
constexpr int kMinWidth = 16;
constexpr int kMaxWidth = 512;

QByteArrayView KindBytes() { return {reinterpret_cast<const char*>(kKind.data()), qsizetype{kKind.size()}}; }

/// A whole number of any JSON number, and a truth value as 0 or 1; none for anything else.
std::optional<int32_t> Whole(const QJsonValue& value) {
  if (value.isBool()) return value.toBool() ? 1 : 0;
  if (!value.isDouble()) return std::nullopt;
  return static_cast<int32_t>(static_cast<int64_t>(value.toDouble()));
}

std::optional<PresetColumn> ReadColumn(const QJsonValue& value) {
  const QJsonObject object = value.toObject();
  const auto column = Whole(object.value("mtype"));
  const auto width = Whole(object.value("width"));
  const auto visible = Whole(object.value("visible"));
  if (!value.isObject() || !column || !width || !visible || !object.value("guid").isString()) return std::nullopt;
  return PresetColumn{*column, *width, *visible, object.value("guid").toString()};
}

std::optional<ColumnPreset> ReadPreset(const QJsonValue& value) {
  const QJsonObject object = value.toObject();
  if (!value.isObject() || !object.value("name").isString() || !object.value("vec").isArray()) return std::nullopt;
  ColumnPreset preset{.name = object.value("name").toString()};
  for (const QJsonValue& item : object.value("vec").toArray()) {
    const std::optional<PresetColumn> column = ReadColumn(item);
    if (!column) return std::nullopt;
    preset.columns.push_back(*column);
  }
  return preset;
}

bool IsBuiltIn(int32_t column) { return column >= 0 && column < kBuiltInColumns; }

}  // namespace

QByteArray WriteColumnPresets(const std::vector<ColumnPreset>& presets) {
  QJsonArray array;
  for (const ColumnPreset& preset : presets) {
    QJsonArray columns;
    for (const PresetColumn& column : preset.columns) {
      columns.append(QJsonObject{
          {"mtype", column.column}, {"width", column.width}, {"visible", column.visible}, {"guid", column.guid}});
    }
    array.append(QJsonObject{{"name", preset.name}, {"vec", columns}});
  }
  QByteArray json = QJsonDocument(array).toJson(QJsonDocument::Indented);
  while (json.endsWith('\n')) json.chop(1);
  return KindBytes().toByteArray() + json;
}

std::optional<std::vector<ColumnPreset>> ReadColumnPresets(QByteArrayView file) {
  if (file.size() <= KindBytes().size() || !file.startsWith(KindBytes())) return std::nullopt;
  QByteArrayView json = file.sliced(KindBytes().size());
  // The text ends at a NUL, as a C string would.
  if (const qsizetype end = json.indexOf('\0'); end >= 0) json = json.first(end);
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &error);
  if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
  std::vector<ColumnPreset> presets;
  for (const QJsonValue& value : document.array()) {
    std::optional<ColumnPreset> preset = ReadPreset(value);
    if (!preset) return std::nullopt;
    std::erase_if(preset->columns, [](const PresetColumn& column) {
      return column.width < 0 || (column.column > kPresetUserColumn && column.guid.isEmpty());
    });
    if (!preset->name.isEmpty() && !preset->columns.empty()) presets.push_back(std::move(*preset));
  }
  return presets;
}

std::vector<ColumnPreset> LoadColumnPresets() {
  const std::optional<QByteArray> file = ReadWholeFile(SettingsFilePath(kExtension));
  return file ? ReadColumnPresets(*file).value_or(std::vector<ColumnPreset>{}) : std::vector<ColumnPreset>{};
}

bool SaveColumnPresets(const std::vector<ColumnPreset>& presets) {
  const QString path = SettingsFilePath(kExtension);
  if (presets.empty()) return !QFile::exists(path) || QFile::remove(path);
  return WriteFileAtomically(path, WriteColumnPresets(presets));
}

ColumnPreset PresetOfLayout(const QString& name, const ColumnLayout& layout) {
  ColumnPreset preset{.name = name.trimmed().left(kPresetNameLength)};
  for (int position = 0; position < kColumnPositions; ++position) {
    const uint32_t column = layout.order[position];
    if (position > 0 && column == 0) break;  // the row number ends the list
    // A user column is kept by the id of its type, which only its definitions know.
    if ((column & kUserColumn) != 0) continue;
    preset.columns.push_back({.column = static_cast<int32_t>(column),
                              .width = std::clamp(layout.width[position], kMinWidth, kMaxWidth),
                              .visible = layout.visible[position] ? 1 : 0});
  }
  return preset;
}

std::optional<ColumnLayout> LayoutOfPreset(const ColumnPreset& preset) {
  std::vector<PresetColumn> columns;
  // Columns of later versions, and user columns whose types are gone, are left out.
  std::ranges::copy_if(preset.columns, std::back_inserter(columns),
                       [](const PresetColumn& column) { return IsBuiltIn(column.column); });
  std::set<int32_t> seen;
  const bool twice =
      std::ranges::any_of(columns, [&seen](const PresetColumn& c) { return !seen.insert(c.column).second; });
  if (twice || columns.size() < 2 || columns.size() > size_t{kColumnPositions} || columns[0].column != 0 ||
      columns[1].column != 1) {
    return std::nullopt;
  }
  ColumnLayout layout;
  for (size_t i = 0; i < columns.size(); ++i) {
    layout.order[i] = static_cast<uint32_t>(columns[i].column);
    layout.visible[i] = columns[i].visible != 0;
    layout.width[i] = std::clamp(columns[i].width, kMinWidth, kMaxWidth);
  }
  return layout;
}

}  // namespace skylarq
