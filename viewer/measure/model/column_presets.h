#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>
#include <vector>

#include "viewer/measure/model/column_layout.h"

namespace skylarq {

/// One column of a preset: a built-in column by its number, or a user column (`kPresetUserColumn`) by the id text
/// of its type.
struct PresetColumn {
  int32_t column = 0;
  int32_t width = 0;
  int32_t visible = 0;
  QString guid;

  bool operator==(const PresetColumn&) const = default;
};

/// A named copy of the columns of the results list: which, in which order, how wide and whether shown.
struct ColumnPreset {
  QString name;
  std::vector<PresetColumn> columns;

  bool operator==(const ColumnPreset&) const = default;
};

inline constexpr int32_t kPresetUserColumn = 128;
/// The longest name a preset keeps.
inline constexpr int kPresetNameLength = 255;

/// The presets file: the 16 bytes that name its kind, then the presets as a JSON array.
QByteArray WriteColumnPresets(const std::vector<ColumnPreset>& presets);
/// The presets of a file; none when it is not such a file or any preset in it cannot be read, so that one damaged
/// preset never leaves half of them. Columns of a negative width and presets without a name or columns are dropped.
std::optional<std::vector<ColumnPreset>> ReadColumnPresets(QByteArrayView file);

/// The user's presets, from the file in the user's data folder; none there gives none.
std::vector<ColumnPreset> LoadColumnPresets();
/// Writes them, or removes the file when there are none; false when the file could not be written.
bool SaveColumnPresets(const std::vector<ColumnPreset>& presets);

/// The preset of a layout: its columns in order up to the end of the list, widths brought into range.
ColumnPreset PresetOfLayout(const QString& name, const ColumnLayout& layout);
/// The layout that a preset gives; columns unknown now are left out. None when what is left is not a layout: a
/// column twice, fewer than two, not the row number then the name first, or more than the list holds.
std::optional<ColumnLayout> LayoutOfPreset(const ColumnPreset& preset);

}  // namespace skylarq
