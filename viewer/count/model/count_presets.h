#pragma once

#include <QByteArray>
#include <optional>
#include <vector>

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

/// The presets kept in the settings; none when the value is missing or damaged.
inline const Setting<QByteArray> kCountPresets{"CountOption/preset"};
std::vector<CountOptionPreset> StoredCountPresets();
void StoreCountPresets(const std::vector<CountOptionPreset>& presets);

}  // namespace skylarq
