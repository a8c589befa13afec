#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "include/orvex/icam.h"

namespace skylarq::camera {

/// A region that the user keeps under a name, in camera pixels after binning. Four zeros stand for the whole frame.
struct RoiPreset {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;  ///< exclusive
  int32_t bottom = 0;
  int32_t def = 0;  ///< nonzero: the default region of its resolution
  QString name{};

  bool operator==(const RoiPreset&) const = default;
};
using RoiPresets = std::vector<RoiPreset>;

/// The resolution and binning that a list of regions was made for.
struct RoiKey {
  QString model;
  uint32_t resolution = 0;
  QSize size{};  ///< of that resolution, before binning
  int binX = 1;
  int binY = 1;
};

/// The narrowest and lowest region a camera takes.
inline constexpr int kSmallestRoi = 32;

/// Whether the region fits the resolution and binning of `key`. The arithmetic is wide enough that no edges,
/// however far apart, can wrap into the range.
bool IsRoiPresetValid(const RoiPreset& preset, const RoiKey& key);

/// A block of regions as the profile and ".roi" files hold it: a kind tag, the model's name, the resolution index
/// and the list as JSON.
QByteArray BuildRoiPresetBlock(const RoiPresets& presets, const QString& model, uint32_t resolution);
/// 0 and the regions of the block that fit `key`, or a negative `orvex::PresetStatus`; `presets` changes only on
/// success.
int ParseRoiPresetBlock(const QByteArray& block, const RoiKey& key, RoiPresets& presets);

/// The message for a result of reading or writing a block, or empty for success. A block of another resolution is
/// named as such.
QString RoiPresetErrorText(int status);

/// The name under which the profile keeps the regions of one model, resolution and binning.
QString RoiPresetValueName(const RoiKey& key);

/// The key of what the camera shows now; nothing for a camera that cannot tell.
std::optional<RoiKey> CurrentRoiKey(orvex::ICam& camera);
/// The stored regions of that key, or none when the profile has nothing readable.
RoiPresets LoadRoiPresets(const RoiKey& key);
void SaveRoiPresets(const RoiPresets& presets, const RoiKey& key);

/// The first default region, if any.
const RoiPreset* DefaultRoiPreset(const RoiPresets& presets);
/// Marks `index` as the only default, or clears it when it was.
void ToggleDefaultRoiPreset(RoiPresets& presets, size_t index);

/// Why a typed region is refused, in the order the fields are checked: X, Y, width, height, then the sums.
struct RoiRefusal {
  int field = -1;  ///< 0 X, 1 Y, 2 width, 3 height; -1 for the sum of offset and size
  QString text;
};
/// Offsets and sizes must be even, sizes at least `kSmallestRoi`, and each region inside the frame.
std::optional<RoiRefusal> CheckTypedRoi(const std::array<int64_t, 4>& typed, QSize frame);

/// "name [w × h]*" as the load menu shows a region, with ampersands kept visible.
QString RoiPresetMenuText(const RoiPreset& preset);

}  // namespace skylarq::camera
