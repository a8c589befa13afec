#pragma once

#include <QString>
#include <optional>

#include "viewer/measure/model/column_layout.h"
#include "viewer/measure/model/definitions.h"

namespace skylarq {

inline constexpr int32_t kPresetUserColumn = 128;
/// The longest name a new preset is given.
inline constexpr int kPresetNameLength = 255;
/// The longest name a rename gives a preset, a few characters more than a new one takes.
inline constexpr int kPresetRenameLength = 259;

/// The preset of a layout: its columns in order up to the end of the list, widths brought into range. A user column
/// is kept by the id of its column type.
ColumnPreset PresetOfLayout(const QString& name, const ColumnLayout& layout, const Definitions& definitions);
/// The layout that a preset gives; built-in columns unknown now and user columns whose types are gone are left out,
/// and user columns the preset does not name follow hidden. None when what is left is not a layout: a column twice,
/// fewer than two, not the row number then the name first, or more than the list holds.
std::optional<ColumnLayout> LayoutOfPreset(const ColumnPreset& preset, const Definitions& definitions);

}  // namespace skylarq
