#include "viewer/count/model/count_presets.h"

#include <QCryptographicHash>
#include <nlohmann/json.hpp>

namespace skylarq {
namespace {

using Json = nlohmann::json;

constexpr int kDigestBytes = 16;

QByteArray Mark() {
  const QString mark = QString::fromLatin1(kCountPresetExtension);
  QByteArray bytes;
  for (const QChar unit : mark) {
    bytes.append(static_cast<char>(unit.unicode() & 0xFF));
    bytes.append(static_cast<char>(unit.unicode() >> 8));
  }
  return bytes;
}

uint32_t ToRef(QRgb colour) {
  return static_cast<uint32_t>(qRed(colour)) | (static_cast<uint32_t>(qGreen(colour)) << 8) |
         (static_cast<uint32_t>(qBlue(colour)) << 16);
}
QRgb FromRef(uint32_t ref) { return qRgb(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF); }

std::string Utf8(const QString& text) { return text.toStdString(); }

Json ToJson(const CountOptionPreset& preset) {
  const CountOptions& o = preset.options;
  // nlohmann's objects sort their keys, as the files have them.
  return {{"color", ToRef(preset.objectColour)},
          {"extra",
           {{"bEnableArea", o.areaOn ? 1 : 0},
            {"bEnablePerimeter", o.perimeterOn ? 1 : 0},
            {"labelcolor", ToRef(o.labelColour)},
            {"strmaxArea", Utf8(o.areaOn ? o.maxAreaText : QString())},
            {"strmaxPerimeter", Utf8(o.perimeterOn ? o.maxPerimeterText : QString())},
            {"strminArea", Utf8(o.areaOn ? o.minAreaText : QString())},
            {"strminPerimeter", Utf8(o.perimeterOn ? o.minPerimeterText : QString())}}},
          {"name", Utf8(preset.name)}};
}

/// Reads one filter; false when a key is missing or a limit is no number.
bool ReadFilter(const Json& extra, const char* on, const char* minimum, const char* maximum, bool& isOn, double& low,
                double& high, QString& lowText, QString& highText) {
  isOn = extra.at(on).get<int>() != 0;
  if (!isOn) {
    low = 0;
    high = FLT_MAX;
    lowText.clear();
    highText.clear();
    return true;
  }
  lowText = QString::fromStdString(extra.at(minimum).get<std::string>()).trimmed();
  highText = QString::fromStdString(extra.at(maximum).get<std::string>()).trimmed();
  const auto limits = ParseLimits(lowText, highText);
  if (!limits) return false;
  std::tie(low, high) = *limits;
  return true;
}

std::optional<CountOptionPreset> FromJson(const Json& json) {
  CountOptionPreset preset;
  preset.name = QString::fromStdString(json.at("name").get<std::string>());
  preset.objectColour = FromRef(json.at("color").get<uint32_t>());
  const Json& extra = json.at("extra");
  CountOptions& o = preset.options;
  o.labelColour = FromRef(extra.at("labelcolor").get<uint32_t>());
  if (!ReadFilter(extra, "bEnableArea", "strminArea", "strmaxArea", o.areaOn, o.minArea, o.maxArea, o.minAreaText,
                  o.maxAreaText) ||
      !ReadFilter(extra, "bEnablePerimeter", "strminPerimeter", "strmaxPerimeter", o.perimeterOn, o.minPerimeter,
                  o.maxPerimeter, o.minPerimeterText, o.maxPerimeterText))
    return std::nullopt;
  return preset;
}

}  // namespace

QByteArray SerializeCountPresets(const std::vector<CountOptionPreset>& presets) {
  Json array = Json::array();
  for (const CountOptionPreset& preset : presets) array.push_back(ToJson(preset));
  const QByteArray text = QByteArray::fromStdString(array.dump(4));
  return QCryptographicHash::hash(text, QCryptographicHash::Md5) + text;
}

std::optional<std::vector<CountOptionPreset>> ParseCountPresets(const QByteArray& payload) {
  if (payload.size() <= kDigestBytes) return std::nullopt;
  const QByteArray text = payload.mid(kDigestBytes);
  if (QCryptographicHash::hash(text, QCryptographicHash::Md5) != payload.left(kDigestBytes)) return std::nullopt;
  try {
    const Json array = Json::parse(text.toStdString());
    if (!array.is_array() || array.size() > static_cast<size_t>(kMaxCountPresets)) return std::nullopt;
    std::vector<CountOptionPreset> presets;
    for (const Json& element : array) {
      auto preset = FromJson(element);
      if (!preset) return std::nullopt;
      presets.push_back(std::move(*preset));
    }
    return presets;
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

QByteArray CountPresetFile(const std::vector<CountOptionPreset>& presets) {
  return Mark() + SerializeCountPresets(presets);
}

std::optional<std::vector<CountOptionPreset>> ReadCountPresetFile(const QByteArray& file) {
  const QByteArray mark = Mark();
  if (file.size() <= mark.size() + kDigestBytes || !file.startsWith(mark)) return std::nullopt;
  auto presets = ParseCountPresets(file.mid(mark.size()));
  if (!presets || presets->empty()) return std::nullopt;
  return presets;
}

std::vector<CountOptionPreset> StoredCountPresets() {
  return ParseCountPresets(kCountPresets.Get()).value_or(std::vector<CountOptionPreset>{});
}

void StoreCountPresets(const std::vector<CountOptionPreset>& presets) {
  kCountPresets.Set(SerializeCountPresets(presets));
}

}  // namespace skylarq
