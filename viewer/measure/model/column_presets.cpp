/*
 * Converts a column layout into a named preset and back. Both directions look user columns up in
 * the given definitions and leave out those whose type is not there, so a preset stays usable
 * after a type is removed. Going back, user columns that the preset does not name are added at the
 * end, hidden, so that the layout covers every defined type.
 */
#include "viewer/measure/model/column_presets.h"

#include <algorithm>

namespace skylarq {

ColumnPreset PresetOfLayout(const QString& name, const ColumnLayout& layout, const Definitions& definitions) {
  // Trimming comes before cutting, so leading blanks do not use up the permitted length.
  ColumnPreset preset{.name = name.trimmed().left(kPresetNameLength)};
  for (int position = 0; position < kColumnPositions; ++position) {
    const ColumnKey& column = layout.order[position];
    if (position > 0 && column == 0u) break;  // the row number ends the list
    ColumnPresetItem item{.width = std::clamp(layout.width[position], kMinColumnWidth, kMaxColumnWidth),
                          .visible = layout.visible[position] ? 1 : 0};
    if (column.IsUser()) {
      if (std::ranges::find(definitions.columns, column.user, &ColumnType::id) == definitions.columns.end()) continue;
      item.column = kPresetUserColumn;
      item.columnId = column.user;
    } else {
      item.column = static_cast<int32_t>(column.builtIn);
    }
    preset.items.push_back(std::move(item));
  }
  return preset;
}

std::optional<ColumnLayout> LayoutOfPreset(const ColumnPreset& preset, const Definitions& definitions) {
  std::vector<std::pair<ColumnKey, const ColumnPresetItem*>> columns;
  const auto known = [&definitions](const std::string& id) {
    return std::ranges::find(definitions.columns, id, &ColumnType::id) != definitions.columns.end();
  };
  for (const ColumnPresetItem& item : preset.items) {
    if (item.column >= 0 && item.column < kBuiltInColumns) {
      columns.emplace_back(static_cast<uint32_t>(item.column), &item);
    } else if (item.column == kPresetUserColumn && !item.columnId.empty() && known(item.columnId)) {
      // A user column whose type is gone is left out.
      columns.emplace_back(ColumnKey::User(item.columnId), &item);
    }
  }
  std::vector<ColumnKey> seen;
  // The search also fills `seen`, which the hidden columns below are checked against. It stops
  // early only on a double, and then the function returns before `seen` is used again.
  const bool twice = std::ranges::any_of(columns, [&seen](const auto& c) {
    if (std::ranges::find(seen, c.first) != seen.end()) return true;
    seen.push_back(c.first);
    return false;
  });
  // The size is tested before the first two entries are read.
  if (twice || columns.size() < 2 || columns[0].first != 0u || columns[1].first != 1u) return std::nullopt;
  std::vector<ColumnKey> hiddenUserColumns;
  for (const ColumnType& type : definitions.columns) {
    ColumnKey column = ColumnKey::User(type.id);
    if (std::ranges::find(seen, column) == seen.end()) hiddenUserColumns.push_back(std::move(column));
  }
  // Columns past the list's end are refused rather than cut off.
  if (columns.size() + hiddenUserColumns.size() > size_t{kColumnPositions}) return std::nullopt;
  ColumnLayout layout;
  size_t position = 0;
  for (const auto& [column, item] : columns) {
    layout.order[position] = column;
    layout.visible[position] = item->visible != 0;
    layout.width[position++] = std::clamp(item->width, kMinColumnWidth, kMaxColumnWidth);
  }
  for (const ColumnKey& column : hiddenUserColumns) {
    // Visibility is left at its initial false, which is what hides the column.
    layout.order[position] = column;
    layout.width[position++] = kStandardColumnWidth;
  }
  return layout;
}

}  // namespace skylarq
