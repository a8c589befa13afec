#pragma once

#include <QByteArray>
#include <optional>
#include <vector>

#include "viewer/calibration/digest_file.h"
#include "viewer/count/model/count_options.h"

namespace skylarq {

/// A named set of count options.
struct CountOptionPreset {
  QString name;
  QRgb objectColour = qRgb(255, 0, 0);
  CountOptions options;
  bool operator==(const CountOptionPreset&) const = default;
};

inline constexpr int kMaxCountPresets = 32;
inline constexpr int kMaxCountPresetName = 63;
/// What a preset file starts with.
inline constexpr const char* kCountPresetExtension = ".copst";

/// The presets as the settings and the files keep them: the MD5 of a JSON text, then the text.
QByteArray SerializeCountPresets(const std::vector<CountOptionPreset>& presets);
/// Nothing for a damaged payload, one that lacks a key or holds more than the limit of presets: never a part of one.
std::optional<std::vector<CountOptionPreset>> ParseCountPresets(const QByteArray& payload);

/// A preset file: its mark, the extension in UTF-16LE, then the payload.
QByteArray CountPresetFile(const std::vector<CountOptionPreset>& presets);
/// Nothing when the file is no such file or holds no preset.
std::optional<std::vector<CountOptionPreset>> ReadCountPresetFile(const QByteArray& file);

/// A JSON text as a payload: its MD5, then the text.
QByteArray DigestedPayload(const QByteArray& text);
/// The text of a payload whose digest holds.
std::optional<QByteArray> PayloadText(const QByteArray& payload);
/// What a preset file of this extension starts with: the extension in UTF-16LE.
QByteArray PresetFileMark(const char* extension);

/// The colour cube's tolerance: how far a colour may lie from a picked one, in steps of each channel.
inline constexpr int kMaxColourTolerance = 64;
inline constexpr int kDefaultColourTolerance = 16;
/// The most categories a count method names.
inline constexpr int kMaxCountCategories = 16;
/// The largest preset file that is read.
inline constexpr qint64 kLargestPresetFile = qint64{1} << 24;

/// A named set of a count method's values and categories.
struct MethodPreset {
  struct Category {
    QString name;
    QRgb colour = qRgb(255, 0, 0);
    std::array<int, 3> low{};  ///< histogram ranges
    std::array<int, 3> high{};
    std::vector<std::array<int, 3>> colours;  ///< colours picked for the cube
    bool operator==(const Category&) const = default;
  };
  QString name;
  int channel = 0;  ///< Otsu: luminance, red, green, blue
  bool brightObjects = true;
  int level = 0;
  pixwerk::ColourSpace space = pixwerk::ColourSpace::Rgb;
  int tolerance = kDefaultColourTolerance;
  int average = 1;
  std::vector<Category> categories;
  bool operator==(const MethodPreset&) const = default;
};

/// The file extension of a method's presets: ".cotsu", ".chist", ".ccube".
const char* MethodPresetExtension(pixwerk::CountMethod method);
QByteArray SerializeMethodPresets(const std::vector<MethodPreset>& presets);
/// Nothing for a damaged payload, a missing key, or more than the limit of presets.
std::optional<std::vector<MethodPreset>> ParseMethodPresets(const QByteArray& payload);
QByteArray MethodPresetFile(const std::vector<MethodPreset>& presets, pixwerk::CountMethod method);
/// Nothing when the file is not one of the method's or holds no preset.
std::optional<std::vector<MethodPreset>> ReadMethodPresetFile(const QByteArray& file, pixwerk::CountMethod method);
std::vector<MethodPreset> StoredMethodPresets(pixwerk::CountMethod method);
PresetsStored StoreMethodPresets(pixwerk::CountMethod method, const std::vector<MethodPreset>& presets);

/// The presets kept in the settings; none when the value is missing or damaged.
inline const Setting<QByteArray> kCountPresets{"CountOption/preset"};
std::vector<CountOptionPreset> StoredCountPresets();

/// Replaces the stored presets.
PresetsStored StoreCountPresets(const std::vector<CountOptionPreset>& presets);

}  // namespace skylarq
