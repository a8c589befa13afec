#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>
#include <optional>

namespace skylarq {

/// The columns of the measurement list: which column stands at each of its positions, whether it shows and how wide
/// it is. A column is a built-in one (0..26; 0 is the row number, 1 the name) or, with `kUserColumn` set, the index
/// of a user column. Position 0 always holds column 0, position 1 column 1; the first 0 after them ends the list.
inline constexpr int kColumnPositions = 128;
inline constexpr int kBuiltInColumns = 27;
inline constexpr uint32_t kUserColumn = 0x80000000;

struct ColumnLayout {
  std::array<uint32_t, kColumnPositions> order{};
  std::array<bool, kColumnPositions> visible{};
  std::array<int32_t, kColumnPositions> width{};  ///< 96-dpi pixels

  bool operator==(const ColumnLayout&) const = default;
};

/// The built-in columns in their order, the first thirteen shown.
ColumnLayout BuiltInColumnLayout();

/// Checks a layout and brings its widths into range; none when a column is missing, doubled or unknown, or a gap
/// breaks the list. `userColumns` is the number of user columns, each of which must be shown somewhere.
std::optional<ColumnLayout> ValidateColumnLayout(const ColumnLayout& layout, int userColumns);

/// The layout kept in the settings, as the three tables of 128 entries; values of older versions, which were shorter,
/// give their first entries. None when it is not a valid layout, and the caller keeps its own.
std::optional<ColumnLayout> ReadColumnLayout(int userColumns);
/// The layout as kept, not yet checked.
ColumnLayout StoredColumnLayout();
void SaveColumnLayout(const ColumnLayout& layout);

/// The layout over `userColumns` user columns: entries of user columns that no longer exist are dropped, the rest
/// closing up, and every user column that it does not name is appended at the end of its list, shown or not.
ColumnLayout FitUserColumns(const ColumnLayout& layout, int userColumns, bool shown);

}  // namespace skylarq
