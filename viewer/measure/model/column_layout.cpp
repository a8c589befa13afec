#include "viewer/measure/model/column_layout.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "viewer/base/settings.h"

namespace skylarq {
namespace {

constexpr int kTableBytes = kColumnPositions * 4;
/// The sizes that earlier versions wrote: 13, 20, 24, 25, 26 and 27 entries.
constexpr std::array<int, 6> kOlderSizes{52, 80, 96, 100, 104, 108};
constexpr int kShownAtFirst = 13;
constexpr int kStandardWidth = 96;
constexpr int kMinWidth = 16;
constexpr int kMaxWidth = 512;

const Setting<QByteArray> kOrderSetting{"layerdll/MeasureListOrder"};
const Setting<QByteArray> kVisibleSetting{"layerdll/MeasureListVisible"};
const Setting<QByteArray> kWidthSetting{"layerdll/MeasureListWidth"};

/// The stored table over `table`, from its start; false when it is missing or of a size never written.
bool ReadTable(const Setting<QByteArray>& setting, std::array<uint32_t, kColumnPositions>& table) {
  const QByteArray stored = setting.Get();
  if (stored.size() != kTableBytes && std::ranges::find(kOlderSizes, stored.size()) == kOlderSizes.end()) return false;
  std::memcpy(table.data(), stored.constData(), stored.size());
  return stored.size() == kTableBytes;
}

template <typename T>
QByteArray TableBytes(const std::array<T, kColumnPositions>& table) {
  QByteArray bytes(kTableBytes, '\0');
  for (int i = 0; i < kColumnPositions; ++i) {
    const auto value = static_cast<uint32_t>(table[i]);
    std::memcpy(bytes.data() + 4 * i, &value, 4);
  }
  return bytes;
}

}  // namespace

ColumnLayout BuiltInColumnLayout() {
  ColumnLayout layout;
  layout.width.fill(kStandardWidth);
  for (int i = 0; i < kBuiltInColumns; ++i) {
    layout.order[i] = static_cast<uint32_t>(i);
    layout.visible[i] = i < kShownAtFirst;
  }
  return layout;
}

std::optional<ColumnLayout> ValidateColumnLayout(const ColumnLayout& layout, int userColumns) {
  if (layout.order[0] != 0 || layout.order[1] != 1) return std::nullopt;
  std::set<uint32_t> seen;
  bool ended = false;
  for (int k = 1; k < kColumnPositions; ++k) {
    const uint32_t id = layout.order[k];
    if (id == 0) {
      ended = true;
      continue;
    }
    if (ended || !seen.insert(id).second) return std::nullopt;
    const bool user = (id & kUserColumn) != 0;
    if (user ? static_cast<int>(id & ~kUserColumn) >= userColumns : id >= kBuiltInColumns) return std::nullopt;
  }
  for (int user = 0; user < userColumns; ++user) {
    if (!seen.contains(kUserColumn | static_cast<uint32_t>(user))) return std::nullopt;
  }
  ColumnLayout valid = layout;
  for (int32_t& width : valid.width) width = width == 0 ? kStandardWidth : std::clamp(width, kMinWidth, kMaxWidth);
  return valid;
}

std::optional<ColumnLayout> ReadColumnLayout(int userColumns) {
  return ValidateColumnLayout(StoredColumnLayout(), userColumns);
}

ColumnLayout StoredColumnLayout() {
  ColumnLayout layout;
  if (!ReadTable(kOrderSetting, layout.order)) {
    // Shorter tables end where the built-in columns of their day ended; the rest follows in its own order.
    for (int k = 1; k < kBuiltInColumns; ++k) {
      if (layout.order[k] == 0) layout.order[k] = static_cast<uint32_t>(k);
    }
  }
  std::array<uint32_t, kColumnPositions> visible{};
  for (int k = 0; k < kColumnPositions; ++k) visible[k] = (k <= 6 || (k >= 9 && k <= 12)) ? 1 : 0;
  ReadTable(kVisibleSetting, visible);
  std::array<uint32_t, kColumnPositions> width{};
  ReadTable(kWidthSetting, width);
  for (int k = 0; k < kColumnPositions; ++k) {
    layout.visible[k] = visible[k] != 0;
    layout.width[k] = static_cast<int32_t>(width[k]);
  }
  return layout;
}

ColumnLayout FitUserColumns(const ColumnLayout& layout, int userColumns, bool shown) {
  const auto exists = [userColumns](uint32_t column) {
    return (column & kUserColumn) == 0 || static_cast<int>(column & ~kUserColumn) < userColumns;
  };
  ColumnLayout fitted;
  fitted.order[0] = layout.order[0];
  fitted.visible[0] = layout.visible[0];
  fitted.width[0] = layout.width[0];
  int end = 1;
  for (int position = 1; position < kColumnPositions && layout.order[position] != 0; ++position) {
    if (!exists(layout.order[position])) continue;
    fitted.order[end] = layout.order[position];
    fitted.visible[end] = layout.visible[position];
    fitted.width[end++] = layout.width[position];
  }
  for (int user = 0; user < userColumns && end < kColumnPositions; ++user) {
    const uint32_t column = kUserColumn | static_cast<uint32_t>(user);
    if (std::ranges::find(fitted.order, column) != fitted.order.end()) continue;
    fitted.order[end] = column;
    fitted.visible[end++] = shown;
  }
  return fitted;
}

void SaveColumnLayout(const ColumnLayout& layout) {
  std::array<uint32_t, kColumnPositions> order = layout.order;
  order[0] = 0;
  kOrderSetting.Set(TableBytes(order));
  std::array<uint32_t, kColumnPositions> visible{};
  std::ranges::transform(layout.visible, visible.begin(), [](bool shown) { return shown ? 1u : 0u; });
  kVisibleSetting.Set(TableBytes(visible));
  kWidthSetting.Set(TableBytes(layout.width));
}

}  // namespace skylarq
