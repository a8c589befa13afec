#pragma once

#include <QByteArray>
#include <QString>
#include <span>
#include <vector>

#include "viewer/base/settings.h"
#include "viewer/calibration/digest_file.h"
#include "viewer/compose/composite/composite.h"

namespace skylarq {

/// The settings of one channel as a preset keeps them: no image and no file name.
struct PresetChannel {
  DyeColour colour = kWhiteDye;
  Levels levels;
  QPoint offset;
  bool background = false;
  bool autoExposure = false;
  uint32_t exposureTime = 0;  ///< microseconds
  uint32_t gain = 0;
  QString dyeName;

  bool operator==(const PresetChannel&) const = default;
};

/// A named set of channels with the composite's global levels and offset.
struct CompositePreset {
  QString name;
  Levels levels;
  QPoint offset;
  std::vector<PresetChannel> channels;

  bool operator==(const CompositePreset&) const = default;
};

inline constexpr int kMaxCompositePresets = 32;
/// The longest preset or dye name a preset file may hold, in UTF-16 code units.
inline constexpr int kMaxPresetNameUnits = 200;

enum class PresetsStatus {
  Loaded,
  Refused,    ///< not a preset file, or its digest does not match: nothing was taken
  Damaged,    ///< the body ends early or holds an impossible field: the presets before it were taken
  Truncated,  ///< more presets than fit: the first ones were taken
};

struct ParsedPresets {
  std::vector<CompositePreset> presets;
  PresetsStatus status = PresetsStatus::Refused;
};

/// The bytes of the setting and of a preset file, in the newest layout.
QByteArray SerializeCompositePresets(std::span<const CompositePreset> presets);
/// Reads any of the three layouts. The digest is checked before a single field is parsed.
ParsedPresets ParseCompositePresets(QByteArrayView bytes);

/// Where the presets are kept between runs: the same bytes as a preset file.
inline const Setting<QByteArray> kCompositePresets{"ColorComposite/save"};

/// The stored presets; what cannot be read gives none, and a damaged setting the presets before the damage.
ParsedPresets LoadCompositePresets();

/// Replaces the stored presets.
PresetsStored StoreCompositePresets(std::span<const CompositePreset> presets);

/// A preset file read whole; a missing or unreadable file is refused.
ParsedPresets ReadPresetFile(const QString& path);
/// Replaces the file in one step. False when it could not be written.
bool WritePresetFile(const QString& path, std::span<const CompositePreset> presets);

}  // namespace skylarq
