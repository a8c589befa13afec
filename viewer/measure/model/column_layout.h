#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace skylarq {

/// The columns of the measurement list: which column stands at each of its positions, whether it shows and how wide
/// it is. Position 0 always holds the row number, position 1 the name; the first row number after them ends the list.
inline constexpr int kColumnPositions = 128;
inline constexpr int kBuiltInColumns = 27;
/// In the tables that settings and bundles keep, a user column is this bit over the index of its type in the list of
/// column types that was saved with them.
inline constexpr uint32_t kUserColumn = 0x80000000;

/// A column of the list: a built-in one by its number (0..26; 0 is the row number, 1 the name), or a user column by
/// the id of its column type, so that a layout keeps naming the same column when the list of types changes.
struct ColumnKey {
  uint32_t builtIn = 0;
  std::string user;  ///< the id of the column type; empty for a built-in column

  ColumnKey() = default;
  ColumnKey(uint32_t id) : builtIn(id) {}  // NOLINT(google-explicit-constructor): a built-in column is its number
  static ColumnKey User(std::string id) {
    ColumnKey key;
    key.user = std::move(id);
    return key;
  }
  bool IsUser() const { return !user.empty(); }
  /// The built-in column's number; for a user column one that no built-in column has.
  uint32_t BuiltIn() const { return IsUser() ? kUserColumn : builtIn; }
  bool operator==(const ColumnKey&) const = default;
};

/// The narrowest and the widest that a column is kept.
inline constexpr int32_t kMinColumnWidth = 16;
inline constexpr int32_t kMaxColumnWidth = 512;

/// The width of most columns that have none of their own yet.
inline constexpr int32_t kStandardColumnWidth = 96;

/// The width of a column that has none of its own yet.
int DefaultWidth(const ColumnKey& column);

struct ColumnLayout {
  std::array<ColumnKey, kColumnPositions> order{};
  std::array<bool, kColumnPositions> visible{};
  std::array<int32_t, kColumnPositions> width{};  ///< 96-dpi pixels

  bool operator==(const ColumnLayout&) const = default;
};

/// The three tables of 128 entries as settings and bundles keep a layout, user columns by index (`kUserColumn`).
struct ColumnTables {
  std::array<uint32_t, kColumnPositions> order{};
  std::array<bool, kColumnPositions> visible{};
  std::array<int32_t, kColumnPositions> width{};

  bool operator==(const ColumnTables&) const = default;
};
/// The tables of a layout over the ids of the user columns in their order; a user column not among them ends the
/// list there, as the tables cannot name it.
ColumnTables TablesOfLayout(const ColumnLayout& layout, std::span<const std::string> userColumns);
/// The layout that tables name over the ids of the user columns in their order; none when an index is past them.
std::optional<ColumnLayout> LayoutOfTables(const ColumnTables& tables, std::span<const std::string> userColumns);

/// The built-in columns in their order, the first thirteen shown.
ColumnLayout BuiltInColumnLayout();

/// Checks a layout and brings its widths into range; none when a column is missing, doubled or unknown, or a gap
/// breaks the list. `userColumns` are the ids of the user columns, each of which must be there.
std::optional<ColumnLayout> ValidateColumnLayout(const ColumnLayout& layout, std::span<const std::string> userColumns);

/// The layout kept in the settings, as the three tables of 128 entries and the ids of the user columns they name;
/// values of older versions, which were shorter or kept no ids, give their first entries, their user columns by
/// `userColumns`. None when it is not a valid layout over `userColumns`, and the caller keeps its own.
std::optional<ColumnLayout> ReadColumnLayout(std::span<const std::string> userColumns);
/// The layout as kept, not yet checked; none when it names a user column that it cannot say the id of.
std::optional<ColumnLayout> StoredColumnLayout(std::span<const std::string> userColumns);
void SaveColumnLayout(const ColumnLayout& layout);

/// The layout over the user columns `userColumns`: entries of user columns that no longer exist are dropped, the rest
/// closing up, and every user column that it does not name is appended at the end of its list, shown or not.
ColumnLayout FitUserColumns(const ColumnLayout& layout, std::span<const std::string> userColumns, bool shown);

}  // namespace skylarq
