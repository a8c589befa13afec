/*
 * Packs the shareable measurement settings into one file and unpacks them again. Writing puts a
 * fixed 16-byte mark before a compact JSON object in which the byte parts and the column tables
 * are arrays of numbers. Reading checks the mark, the JSON, the byte parts and then the tables,
 * and gives up at the first failure, so a caller never gets a half-filled bundle. Both directions
 * walk the same key table, which keeps names and fields paired.
 */
#include "viewer/measure/model/settings_bundle.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <array>

namespace skylarq {
namespace {

constexpr std::array<uint8_t, 16> kKind{0x80, 0xa5, 0x90, 0x16, 0x2d, 0xb6, 0xcc, 0x43,
                                        0x9a, 0x64, 0x6f, 0x2b, 0x53, 0x30, 0xf7, 0x66};

QByteArrayView KindBytes() { return {reinterpret_cast<const char*>(kKind.data()), qsizetype{kKind.size()}}; }

using Part = QByteArray SettingsBundle::*;
constexpr std::array<std::pair<const char*, Part>, 5> kParts{{
    {"meatype", &SettingsBundle::measureTypes},
    {"coltype", &SettingsBundle::columnTypes},
    {"rowtype", &SettingsBundle::rowTypes},
    {"luaobj", &SettingsBundle::scripts},
    {"colpreset", &SettingsBundle::presets},
}};

// The cast to unsigned matters where `char` is signed: byte 0xFF must be written as 255, since
// `ReadBytes` refuses the -1 it would otherwise become.
QJsonArray BytesArray(const QByteArray& bytes) {
  QJsonArray array;
  for (const char byte : bytes) array.append(static_cast<uint8_t>(byte));
  return array;
}

template <typename T>
QJsonArray TableArray(const std::array<T, kColumnPositions>& table) {
  QJsonArray array;
  for (const T value : table) array.append(static_cast<qint64>(value));
  return array;
}

/// A whole number of any JSON number, and a truth value as 0 or 1; none for a number past what 64 bits hold.
std::optional<int64_t> Whole(const QJsonValue& value) {
  if (value.isBool()) return value.toBool() ? 1 : 0;
  if (!value.isDouble()) return std::nullopt;
  // 2^63 is exact as a double and is itself excluded, being one more than the largest `int64_t`; a
  // fraction below it is cut, so 3.7 gives 3.
  constexpr double kLimit = 0x1p63;
  const double number = value.toDouble();
  // Written as a negated range test so that a NaN is refused too.
  if (!(number >= -kLimit && number < kLimit)) return std::nullopt;
  return static_cast<int64_t>(number);
}

// A missing key arrives as an undefined value and gives none, while an empty array is a valid
// empty part.
std::optional<QByteArray> ReadBytes(const QJsonValue& value) {
  if (!value.isArray()) return std::nullopt;
  const QJsonArray array = value.toArray();
  QByteArray bytes;
  for (qsizetype i = 0; i < array.size(); ++i) {
    const auto byte = Whole(array[i]);
    if (!byte || *byte < 0 || *byte > 255) return std::nullopt;
    bytes.append(static_cast<char>(*byte));
  }
  return bytes;
}

// On failure the table may already be partly overwritten, so the caller has to drop it.
template <typename T>
bool ReadTable(const QJsonValue& value, std::array<T, kColumnPositions>& table) {
  const QJsonArray array = value.toArray();
  if (!value.isArray() || array.size() != kColumnPositions) return false;
  for (int i = 0; i < kColumnPositions; ++i) {
    const auto number = Whole(array[i]);
    if (!number) return false;
    table[i] = static_cast<T>(*number);
  }
  return true;
}

}  // namespace

QByteArray WriteSettingsBundle(const SettingsBundle& bundle) {
  QJsonObject object;
  for (const auto& [key, part] : kParts) object.insert(key, BytesArray(bundle.*part));
  object.insert("width", TableArray(bundle.columns.width));
  // Visibility travels as 0 or 1; the reader takes any number other than 0, or a JSON true, as
  // visible.
  std::array<int32_t, kColumnPositions> visible{};
  for (int i = 0; i < kColumnPositions; ++i) visible[i] = bundle.columns.visible[i] ? 1 : 0;
  object.insert("visible", TableArray(visible));
  object.insert("order", TableArray(bundle.columns.order));
  return KindBytes().toByteArray() + QJsonDocument(object).toJson(QJsonDocument::Compact);
}

BundleReadResult ReadSettingsBundle(QByteArrayView file) {
  if (file.size() <= KindBytes().size() || !file.startsWith(KindBytes())) return {.refusal = BundleRefusal::NotABundle};
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(file.sliced(KindBytes().size()).toByteArray(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return {.refusal = BundleRefusal::Damaged};
  const QJsonObject object = document.object();
  SettingsBundle bundle;
  for (const auto& [key, part] : kParts) {
    std::optional<QByteArray> bytes = ReadBytes(object.value(key));
    if (!bytes) return {.refusal = BundleRefusal::Damaged};
    bundle.*part = std::move(*bytes);
  }
  ColumnTables& columns = bundle.columns;
  std::array<int32_t, kColumnPositions> visible{};
  if (!ReadTable(object.value("width"), columns.width) || !ReadTable(object.value("visible"), visible) ||
      !ReadTable(object.value("order"), columns.order)) {
    return {.refusal = BundleRefusal::Columns};
  }
  for (int i = 0; i < kColumnPositions; ++i) columns.visible[i] = visible[i] != 0;
  // Starts at 1 because a 0 in position 0 is left as it is; an `order[5]` of 0 becomes 5.
  for (uint32_t column = 1; column < kBuiltInColumns; ++column) {
    if (columns.order[column] == 0) columns.order[column] = column;
  }
  return {.bundle = std::move(bundle)};
}

}  // namespace skylarq
