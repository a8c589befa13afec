/*
 * Turns lists of presets into bytes and back, for the settings and for files. SerializePresetArray
 * writes a list as a JSON array with a digest before it, and a file adds a mark in front;
 * ReadPresetFile and ParsePresetArray undo these steps in reverse. Both kinds of preset share
 * these templates and differ in the conversion functions passed in. Those functions may throw on
 * bad input and ParsePresetArray is where that is caught, so they are to be called through it. A
 * list is read whole or refused whole.
 */
#include "viewer/count/model/count_presets.h"

#include <QCryptographicHash>
#include <nlohmann/json.hpp>

#include "viewer/base/json_number.h"
#include "viewer/base/utf16le.h"
#include "viewer/calibration/digest_file.h"

namespace skylarq {
namespace {

using Json = nlohmann::json;

// The length of an MD5 digest. It has to match the hash used in DigestedPayload, or PayloadText
// cuts at the wrong byte.
constexpr int kDigestBytes = 16;

QByteArray Mark() { return PresetFileMark(kCountPresetExtension); }

}  // namespace

QByteArray PresetFileMark(const char* extension) { return Utf16LeBytes(QString::fromLatin1(extension)); }

// The digest goes first at its fixed length, so PayloadText can split the two without a separator.
// It covers the text alone, not the mark of a file.
QByteArray DigestedPayload(const QByteArray& text) {
  return QCryptographicHash::hash(text, QCryptographicHash::Md5) + text;
}

std::optional<QByteArray> PayloadText(const QByteArray& payload) {
  // Exactly 16 bytes are a digest without text and are refused too. An empty list still has the
  // text "[]", 18 bytes in all, and passes.
  if (payload.size() <= kDigestBytes) return std::nullopt;
  QByteArray text = payload.mid(kDigestBytes);
  if (QCryptographicHash::hash(text, QCryptographicHash::Md5) != payload.left(kDigestBytes)) return std::nullopt;
  return text;
}

namespace {

std::string Utf8(const QString& text) { return text.toStdString(); }

// A filter that is off is written with empty limit texts, whatever was typed, just as ReadFilter
// clears them. The object colour is the preset's own field; the one inside its options is neither
// written here nor set by FromJson.
Json ToJson(const CountOptionPreset& preset) {
  const CountOptions& o = preset.options;
  // nlohmann's objects sort their keys, as the files have them.
  return {{"color", ToColorRef(preset.objectColour)},
          {"extra",
           {{"bEnableArea", o.areaOn ? 1 : 0},
            {"bEnablePerimeter", o.perimeterOn ? 1 : 0},
            {"labelcolor", ToColorRef(o.labelColour)},
            {"strmaxArea", Utf8(o.areaOn ? StoredLimitText(o.maxAreaText) : QString())},
            {"strmaxPerimeter", Utf8(o.perimeterOn ? StoredLimitText(o.maxPerimeterText) : QString())},
            {"strminArea", Utf8(o.areaOn ? StoredLimitText(o.minAreaText) : QString())},
            {"strminPerimeter", Utf8(o.perimeterOn ? StoredLimitText(o.minPerimeterText) : QString())}}},
          {"name", Utf8(preset.name)}};
}

/// Reads one filter; false when a key is missing or a limit is no number.
bool ReadFilter(const Json& extra, const char* on, const char* minimum, const char* maximum, bool& isOn, double& low,
                double& high, QString& lowText, QString& highText) {
  // A missing key makes at() throw, past FromJson and up to ParsePresetArray.
  isOn = WholeNumber<int>(extra.at(on)) != 0;
  if (!isOn) {
    // The limits of a filter that is off are not looked up, so an unreadable text there does not
    // refuse the preset.
    ClearLimits(low, high, lowText, highText);
    return true;
  }
  lowText = QString::fromStdString(extra.at(minimum).get<std::string>()).trimmed();
  highText = QString::fromStdString(extra.at(maximum).get<std::string>()).trimmed();
  // The texts "10" and "" give the limits 10 and FLT_MAX. The trimmed texts stay in the options
  // beside the numbers.
  const auto limits = ParseLimits(lowText, highText);
  if (!limits) return false;
  std::tie(low, high) = *limits;
  return true;
}

std::optional<CountOptionPreset> FromJson(const Json& json) {
  CountOptionPreset preset;
  preset.name = QString::fromStdString(json.at("name").get<std::string>());
  preset.objectColour = FromColorRef(WholeNumber<uint32_t>(json.at("color"))).rgb();
  const Json& extra = json.at("extra");
  CountOptions& o = preset.options;
  o.labelColour = FromColorRef(WholeNumber<uint32_t>(extra.at("labelcolor"))).rgb();
  if (!ReadFilter(extra, "bEnableArea", "strminArea", "strmaxArea", o.areaOn, o.minArea, o.maxArea, o.minAreaText,
                  o.maxAreaText) ||
      !ReadFilter(extra, "bEnablePerimeter", "strminPerimeter", "strmaxPerimeter", o.perimeterOn, o.minPerimeter,
                  o.maxPerimeter, o.minPerimeterText, o.maxPerimeterText))
    return std::nullopt;
  return preset;
}

template <typename Preset, typename ToJsonOf>
QByteArray SerializePresetArray(const std::vector<Preset>& presets, ToJsonOf toJson) {
  // Made an array explicitly: a default Json is null, so an empty list would be written as "null",
  // which ParsePresetArray refuses.
  Json array = Json::array();
  for (const Preset& preset : presets) array.push_back(toJson(preset));
  // The digest is taken of these indented bytes, so changing even the white space of a saved text
  // makes it unreadable.
  return DigestedPayload(QByteArray::fromStdString(array.dump(4)));
}

/// The presets of a payload, each read by `fromJson`, which answers nothing or throws for one it cannot read.
template <typename Preset, typename FromJsonOf>
std::optional<std::vector<Preset>> ParsePresetArray(const QByteArray& payload, FromJsonOf fromJson) {
  const std::optional<QByteArray> text = PayloadText(payload);
  if (!text) return std::nullopt;
  try {
    const Json array = Json::parse(text->toStdString());
    // A list that is too long is refused, not cut to the first kMaxCountPresets.
    if (!array.is_array() || array.size() > static_cast<size_t>(kMaxCountPresets)) return std::nullopt;
    std::vector<Preset> presets;
    for (const Json& element : array) {
      std::optional<Preset> preset = fromJson(element);
      // One unreadable preset gives up the whole list, so a caller does not get a part and save it
      // back over the rest.
      if (!preset) return std::nullopt;
      presets.push_back(std::move(*preset));
    }
    return presets;
  } catch (const std::exception&) {
    // Reached by the library's parse, type and missing key errors, and by the out_of_range that
    // MethodFromJson throws.
    return std::nullopt;
  }
}

/// Writes a payload over the presets of a setting. A value damaged, written by a later version or holding more presets
/// than fit reads as none: it goes to a preset file first, so that saving loses nothing.
template <typename Parse>
PresetsStored StorePresetPayload(const Setting<QByteArray>& setting, const QByteArray& payload, const char* extension,
                                 Parse parse) {
  // The lambda tells whether the old value can be read. Up to 16 bytes count as readable, since
  // they hold no text to lose, and so does an empty list, because an optional holding one is still
  // true.
  return ReplaceStoredPresets(
      setting, payload, [parse](const QByteArray& bytes) { return bytes.size() <= kDigestBytes || parse(bytes); },
      QLatin1String(extension), PresetFileMark(extension));
}

/// The presets of a file that starts with the mark of `extension`; nothing when it holds none.
template <typename Preset, typename Parse>
std::optional<std::vector<Preset>> ReadPresetFile(const QByteArray& file, const char* extension, Parse parse) {
  const QByteArray mark = PresetFileMark(extension);
  if (file.size() <= mark.size() + kDigestBytes || !file.startsWith(mark)) return std::nullopt;
  std::optional<std::vector<Preset>> presets = parse(file.mid(mark.size()));
  // An empty list is a failure here, though ParsePresetArray accepts it: a setting may hold no
  // presets, a file has to bring some.
  if (!presets || presets->empty()) return std::nullopt;
  return presets;
}

}  // namespace

QByteArray SerializeCountPresets(const std::vector<CountOptionPreset>& presets) {
  return SerializePresetArray(presets, [](const CountOptionPreset& preset) { return ToJson(preset); });
}

std::optional<std::vector<CountOptionPreset>> ParseCountPresets(const QByteArray& payload) {
  return ParsePresetArray<CountOptionPreset>(payload, [](const Json& json) { return FromJson(json); });
}

QByteArray CountPresetFile(const std::vector<CountOptionPreset>& presets) {
  return Mark() + SerializeCountPresets(presets);
}

std::optional<std::vector<CountOptionPreset>> ReadCountPresetFile(const QByteArray& file) {
  return ReadPresetFile<CountOptionPreset>(file, kCountPresetExtension, &ParseCountPresets);
}

std::vector<CountOptionPreset> StoredCountPresets() {
  // An empty value, a damaged one and an empty list all come back as an empty vector. The
  // difference matters on saving, in StorePresetPayload.
  return ParseCountPresets(kCountPresets.Get()).value_or(std::vector<CountOptionPreset>{});
}

PresetsStored StoreCountPresets(const std::vector<CountOptionPreset>& presets) {
  return StorePresetPayload(kCountPresets, SerializeCountPresets(presets), kCountPresetExtension, &ParseCountPresets);
}

namespace {

// The settings are function statics, so the returned reference outlives the call. Each method has
// its own key, and the payload itself does not record the method.
const Setting<QByteArray>& MethodPresetSetting(pixwerk::CountMethod method) {
  static const Setting<QByteArray> kOtsu{"CountOtsuDlg/preset"};
  static const Setting<QByteArray> kHistogram{"CountHistogramDlg/preset"};
  static const Setting<QByteArray> kCube{"CountColorCubeDlg/preset"};
  switch (method) {
    case pixwerk::CountMethod::Otsu: return kOtsu;
    case pixwerk::CountMethod::Histogram: return kHistogram;
    case pixwerk::CountMethod::ColourCube: break;
  }
  return kCube;
}

Json ToJson(const MethodPreset& preset) {
  Json categories = Json::array();
  for (const MethodPreset::Category& category : preset.categories) {
    Json colours = Json::array();
    for (const auto& colour : category.colours) colours.push_back(colour);
    categories.push_back({{"name", Utf8(category.name)},
                          {"color", ToColorRef(category.colour)},
                          {"low", category.low},
                          {"high", category.high},
                          {"colors", colours}});
  }
  // The colour space is kept as a flag, 1 for Hsv and 0 otherwise; MethodFromJson takes any number
  // but 0 as Hsv.
  return {{"name", Utf8(preset.name)},
          {"channel", preset.channel},
          {"bright", preset.brightObjects ? 1 : 0},
          {"level", preset.level},
          {"hsv", preset.space == pixwerk::ColourSpace::Hsv ? 1 : 0},
          {"tolerance", preset.tolerance},
          {"average", preset.average},
          {"categories", categories}};
}

/// The first three whole numbers of an array, as a range or a colour keeps them.
std::array<int, 3> Triple(const Json& json) {
  if (!json.is_array()) throw Json::type_error::create(302, "type must be array", &json);
  // Fewer than three entries make at() throw; further ones are ignored, so [1, 2, 3, 4] gives 1,
  // 2, 3.
  return {WholeNumber<int>(json.at(0)), WholeNumber<int>(json.at(1)), WholeNumber<int>(json.at(2))};
}

MethodPreset MethodFromJson(const Json& json) {
  MethodPreset preset;
  preset.name = QString::fromStdString(json.at("name").get<std::string>());
  // Numbers out of range are pulled in rather than refused: a channel of 7 becomes 3 and a level
  // of -5 becomes 0. The level has no upper bound here.
  preset.channel = std::clamp(WholeNumber<int>(json.at("channel")), 0, 3);
  preset.brightObjects = WholeNumber<int>(json.at("bright")) != 0;
  preset.level = std::max(WholeNumber<int>(json.at("level")), 0);
  preset.space = WholeNumber<int>(json.at("hsv")) != 0 ? pixwerk::ColourSpace::Hsv : pixwerk::ColourSpace::Rgb;
  preset.tolerance = std::clamp(WholeNumber<int>(json.at("tolerance")), 0, kMaxColourTolerance);
  preset.average = std::clamp(WholeNumber<int>(json.at("average")), 0, 3);
  for (const Json& category : json.at("categories")) {
    MethodPreset::Category read;
    read.name = QString::fromStdString(category.at("name").get<std::string>());
    read.colour = FromColorRef(WholeNumber<uint32_t>(category.at("color"))).rgb();
    read.low = Triple(category.at("low"));
    read.high = Triple(category.at("high"));
    const Json& colours = category.at("colors");
    // The loop below would also walk the values of a JSON object, so anything but an array is
    // turned away first. An empty array is accepted.
    if (!colours.is_array()) throw Json::type_error::create(302, "type must be array", &colours);
    for (const Json& colour : colours) read.colours.push_back(Triple(colour));
    preset.categories.push_back(std::move(read));
  }
  // A preset needs at least one category. The throw refuses the whole list, not just this preset.
  if (preset.categories.empty() || preset.categories.size() > kMaxCountCategories)
    throw std::out_of_range("categories");
  return preset;
}

}  // namespace

// The extension is also the text of the file mark, so after a change to it, files saved earlier
// would no longer be recognised.
const char* MethodPresetExtension(pixwerk::CountMethod method) {
  switch (method) {
    case pixwerk::CountMethod::Otsu: return ".cotsu";
    case pixwerk::CountMethod::Histogram: return ".chist";
    case pixwerk::CountMethod::ColourCube: break;
  }
  return ".ccube";
}

QByteArray SerializeMethodPresets(const std::vector<MethodPreset>& presets) {
  return SerializePresetArray(presets, [](const MethodPreset& preset) { return ToJson(preset); });
}

std::optional<std::vector<MethodPreset>> ParseMethodPresets(const QByteArray& payload) {
  // MethodFromJson throws where FromJson may return nothing, so the optional made here is always
  // filled.
  return ParsePresetArray<MethodPreset>(payload, [](const Json& json) { return std::optional(MethodFromJson(json)); });
}

QByteArray MethodPresetFile(const std::vector<MethodPreset>& presets, pixwerk::CountMethod method) {
  return PresetFileMark(MethodPresetExtension(method)) + SerializeMethodPresets(presets);
}

std::optional<std::vector<MethodPreset>> ReadMethodPresetFile(const QByteArray& file, pixwerk::CountMethod method) {
  // The mark tells the methods apart: a file marked ".cotsu" is refused for Histogram, although
  // its payload has the same form.
  return ReadPresetFile<MethodPreset>(file, MethodPresetExtension(method), &ParseMethodPresets);
}

std::vector<MethodPreset> StoredMethodPresets(pixwerk::CountMethod method) {
  return ParseMethodPresets(MethodPresetSetting(method).Get()).value_or(std::vector<MethodPreset>{});
}

PresetsStored StoreMethodPresets(pixwerk::CountMethod method, const std::vector<MethodPreset>& presets) {
  // Setting and extension have to come from the same method, as the extension marks what is put
  // aside from that setting.
  return StorePresetPayload(MethodPresetSetting(method), SerializeMethodPresets(presets), MethodPresetExtension(method),
                            &ParseMethodPresets);
}

}  // namespace skylarq
