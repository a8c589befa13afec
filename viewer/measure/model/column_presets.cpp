#include "viewer/measure/model/column_presets.h"

#include <algorithm>
#include <set>

namespace skylarq {
namespace {

constexpr int kMinWidth = 16;
constexpr int kMaxWidth = 512;
constexpr int kStandardWidth = 96;

int UserColumnIndex(const Definitions& definitions, const std::string& id) {
  const auto found = std::ranges::find(definitions.columns, id, &ColumnType::id);
  return found == definitions.columns.end() ? -1 : static_cast<int>(found - definitions.columns.begin());
}

}  // namespace

ColumnPreset PresetOfLayout(const QString& name, const ColumnLayout& layout, const Definitions& definitions) {
  ColumnPreset preset{.name = name.trimmed().left(kPresetNameLength)};
  for (int position = 0; position < kColumnPositions; ++position) {
    const uint32_t column = layout.order[position];
    if (position > 0 && column == 0) break;  // the row number ends the list
    ColumnPresetItem item{.width = std::clamp(layout.width[position], kMinWidth, kMaxWidth),
                          .visible = layout.visible[position] ? 1 : 0};
    if ((column & kUserColumn) != 0) {
      const auto index = static_cast<size_t>(column & ~kUserColumn);
      if (index >= definitions.columns.size()) continue;
      item.column = kPresetUserColumn;
      item.columnId = definitions.columns[index].id;
    } else {
      item.column = static_cast<int32_t>(column);
    }
    preset.items.push_back(std::move(item));
  }
  return preset;
}

std::optional<ColumnLayout> LayoutOfPreset(const ColumnPreset& preset, const Definitions& definitions) {
  std::vector<std::pair<uint32_t, const ColumnPresetItem*>> columns;
  for (const ColumnPresetItem& item : preset.items) {
    if (item.column >= 0 && item.column < kBuiltInColumns) {
      columns.emplace_back(static_cast<uint32_t>(item.column), &item);
    } else if (item.column == kPresetUserColumn) {
      // A user column whose type is gone is left out.
      if (const int index = UserColumnIndex(definitions, item.columnId); index >= 0) {
        columns.emplace_back(kUserColumn | static_cast<uint32_t>(index), &item);
      }
    }
  }
  std::set<uint32_t> seen;
  const bool twice = std::ranges::any_of(columns, [&seen](const auto& c) { return !seen.insert(c.first).second; });
  if (twice || columns.size() < 2 || columns[0].first != 0 || columns[1].first != 1) return std::nullopt;
  std::vector<uint32_t> hiddenUserColumns;
  for (size_t index = 0; index < definitions.columns.size(); ++index) {
    const uint32_t column = kUserColumn | static_cast<uint32_t>(index);
    if (!seen.contains(column)) hiddenUserColumns.push_back(column);
  }
  // Columns past the list's end are refused rather than cut off.
  if (columns.size() + hiddenUserColumns.size() > size_t{kColumnPositions}) return std::nullopt;
  ColumnLayout layout;
  size_t position = 0;
  for (const auto& [column, item] : columns) {
    layout.order[position] = column;
    layout.visible[position] = item->visible != 0;
    layout.width[position++] = std::clamp(item->width, kMinWidth, kMaxWidth);
  }
  for (const uint32_t column : hiddenUserColumns) {
    layout.order[position] = column;
    layout.width[position++] = kStandardWidth;
  }
  return layout;
}

}  // namespace skylarq
