/*
 * Converts the measurement list's column layout to and from its stored tables, and checks or
 * adapts layouts. Saving collects the user column ids from the layout itself, and TablesOfLayout
 * replaces each id by its index among them. Reading fills the tables from the settings, lets
 * LayoutOfTables turn the indices back into ids, and then has ValidateColumnLayout accept or
 * refuse the result. FitUserColumns works on a layout alone, for when the set of user columns has
 * changed. After position 0, a key of 0 marks the end of the list, which is why most loops start
 * at position 1.
 */
#include "viewer/measure/model/column_layout.h"

#include <QStringList>
#include <algorithm>
#include <cstring>

#include "viewer/base/settings.h"

namespace skylarq {
namespace {

// Each entry takes four bytes, so a full table is 128 * 4 = 512 bytes.
constexpr int kTableBytes = kColumnPositions * 4;
/// The sizes that earlier versions wrote: 13, 20, 24, 25, 26 and 27 entries.
constexpr std::array<int, 6> kOlderSizes{52, 80, 96, 100, 104, 108};
constexpr int kShownAtFirst = 13;
/// The centre and the diameters hold two numbers each, which the standard width cuts off once a picture is a thousand
/// pixels wide or calibrated: "(1234.56, 1234.56)".
constexpr int kPairWidth = 144;
constexpr uint32_t kPairColumns[] = {2, 3};

const Setting<QByteArray> kOrderSetting{"layerdll/MeasureListOrder"};
const Setting<QByteArray> kVisibleSetting{"layerdll/MeasureListVisible"};
const Setting<QByteArray> kWidthSetting{"layerdll/MeasureListWidth"};
/// The ids of the user columns that the order names by index, one a line; older versions kept none.
const Setting<QString> kUserColumnsSetting{"layerdll/MeasureListUserColumns"};

/// The stored table over `table`, from its start; false when it is missing or of a size never written.
bool ReadTable(const Setting<QByteArray>& setting, std::array<uint32_t, kColumnPositions>& table) {
  const QByteArray stored = setting.Get();
  // Only known sizes pass, none above 512 bytes, which keeps the copy below inside `table`.
  if (stored.size() != kTableBytes && std::ranges::find(kOlderSizes, stored.size()) == kOlderSizes.end()) return false;
  std::memcpy(table.data(), stored.constData(), stored.size());
  // A shorter table gives false as well, although its entries have been copied. With 52 bytes,
  // entries 0 to 12 are replaced and the rest keep what the caller put there. StoredColumnLayout
  // builds on this to complete the order.
  return stored.size() == kTableBytes;
}

// Every entry goes through an unsigned 32-bit value, so order, visibility and widths share one
// format. The bytes are in the machine's own order, as ReadTable expects.
template <typename T>
QByteArray TableBytes(const std::array<T, kColumnPositions>& table) {
  QByteArray bytes(kTableBytes, '\0');
  for (int i = 0; i < kColumnPositions; ++i) {
    const auto value = static_cast<uint32_t>(table[i]);
    std::memcpy(bytes.data() + 4 * i, &value, 4);
  }
  return bytes;
}

bool Contains(std::span<const std::string> ids, const std::string& id) {
  return std::ranges::find(ids, id) != ids.end();
}

/// The user columns that a layout names, in its order.
std::vector<std::string> UserColumnsOf(const ColumnLayout& layout) {
  std::vector<std::string> ids;
  // Position 0 holds the row number, whose key equals the end mark, so starting there would stop
  // the loop at once.
  for (int k = 1; k < kColumnPositions && layout.order[k] != ColumnKey{}; ++k) {
    if (layout.order[k].IsUser()) ids.push_back(layout.order[k].user);
  }
  return ids;
}

}  // namespace

int DefaultWidth(const ColumnKey& column) {
  return !column.IsUser() && std::ranges::find(kPairColumns, column.builtIn) != std::end(kPairColumns)
             ? kPairWidth
             : kStandardColumnWidth;
}

ColumnTables TablesOfLayout(const ColumnLayout& layout, std::span<const std::string> userColumns) {
  ColumnTables tables{.visible = layout.visible, .width = layout.width};
  for (int k = 1; k < kColumnPositions; ++k) {
    const ColumnKey& column = layout.order[k];
    if (!column.IsUser()) {
      tables.order[k] = column.builtIn;
      continue;
    }
    const auto found = std::ranges::find(userColumns, column.user);
    // The remaining order entries stay 0 and so end the list, while visibility and widths have
    // already been copied whole.
    if (found == userColumns.end()) break;
    // The second id in `userColumns` has index 1 and is stored as 0x80000001.
    tables.order[k] = kUserColumn | static_cast<uint32_t>(found - userColumns.begin());
  }
  return tables;
}

std::optional<ColumnLayout> LayoutOfTables(const ColumnTables& tables, std::span<const std::string> userColumns) {
  ColumnLayout layout{.visible = tables.visible, .width = tables.width};
  for (int k = 1; k < kColumnPositions; ++k) {
    const uint32_t column = tables.order[k];
    // A built-in number is taken over unchecked here; ValidateColumnLayout later refuses one of 27
    // or more.
    if ((column & kUserColumn) == 0) {
      layout.order[k] = column;
      continue;
    }
    const uint32_t index = column & ~kUserColumn;
    // One index without an id fails the whole layout. StoredColumnLayout drops such entries
    // beforehand for tables saved without ids.
    if (index >= userColumns.size()) return std::nullopt;
    layout.order[k] = ColumnKey::User(userColumns[index]);
  }
  return layout;
}

ColumnLayout BuiltInColumnLayout() {
  ColumnLayout layout;
  // Positions past the built-in columns need a width too, in case a column is put there later.
  layout.width.fill(kStandardColumnWidth);
  for (int i = 0; i < kBuiltInColumns; ++i) {
    layout.order[i] = static_cast<uint32_t>(i);
    layout.width[i] = DefaultWidth(layout.order[i]);
    layout.visible[i] = i < kShownAtFirst;
  }
  return layout;
}

std::optional<ColumnLayout> ValidateColumnLayout(const ColumnLayout& layout, std::span<const std::string> userColumns) {
  if (layout.order[0] != 0u || layout.order[1] != 1u) return std::nullopt;
  std::vector<ColumnKey> seen;
  bool ended = false;
  for (int k = 1; k < kColumnPositions; ++k) {
    const ColumnKey& column = layout.order[k];
    if (column == 0u) {
      ended = true;
      continue;
    }
    // After the first 0 only zeros may follow. The order 0, 1, 2, 0, 5 is refused at the 5, as is
    // a column that appears twice.
    if (ended || std::ranges::find(seen, column) != seen.end()) return std::nullopt;
    if (column.IsUser() ? !Contains(userColumns, column.user) : column.builtIn >= kBuiltInColumns) return std::nullopt;
    seen.push_back(column);
  }
  // Only user columns are required to be present; a built-in column other than the first two may
  // be absent.
  for (const std::string& user : userColumns) {
    if (std::ranges::find(seen, ColumnKey::User(user)) == seen.end()) return std::nullopt;
  }
  ColumnLayout valid = layout;
  for (int k = 0; k < kColumnPositions; ++k) {
    int32_t& width = valid.width[k];
    // A width of 0 means that none was chosen and takes the default. Others are clamped, so 5
    // becomes 16 and 600 becomes 512.
    width = width == 0 ? DefaultWidth(valid.order[k]) : std::clamp(width, kMinColumnWidth, kMaxColumnWidth);
  }
  return valid;
}

std::optional<ColumnLayout> ReadColumnLayout(std::span<const std::string> userColumns) {
  const std::optional<ColumnLayout> stored = StoredColumnLayout(userColumns);
  return stored ? ValidateColumnLayout(*stored, userColumns) : std::nullopt;
}

std::optional<ColumnLayout> StoredColumnLayout(std::span<const std::string> userColumns) {
  ColumnTables tables;
  if (!ReadTable(kOrderSetting, tables.order)) {
    // Shorter tables end where the built-in columns of their day ended; the rest follows in its own order.
    for (int k = 1; k < kBuiltInColumns; ++k) {
      // Only empty entries are filled, so stored ones win. With 13 entries stored, positions 13 to
      // 26 get their own numbers; with none stored, the built-in order results.
      if (tables.order[k] == 0) tables.order[k] = static_cast<uint32_t>(k);
    }
  }
  std::array<uint32_t, kColumnPositions> visible{};
  // These are the values for positions that the stored table does not reach, so the result of
  // ReadTable is not needed. Positions 7 and 8 start hidden.
  for (int k = 0; k < kColumnPositions; ++k) visible[k] = (k <= 6 || (k >= 9 && k <= 12)) ? 1 : 0;
  ReadTable(kVisibleSetting, visible);
  // Widths that are not stored stay 0, which ValidateColumnLayout turns into defaults.
  std::array<uint32_t, kColumnPositions> width{};
  ReadTable(kWidthSetting, width);
  for (int k = 0; k < kColumnPositions; ++k) {
    tables.visible[k] = visible[k] != 0;
    tables.width[k] = static_cast<int32_t>(width[k]);
  }
  if (!kUserColumnsSetting.IsStored()) {
    // Tables of older versions name user columns by their index in today's list; one past it has gone, and the
    // entries after it close up, as they always did.
    ColumnTables kept{.order = {}, .visible = {}, .width = {}};
    int end = 0;
    for (int k = 0; k < kColumnPositions; ++k) {
      const uint32_t column = tables.order[k];
      if ((column & kUserColumn) != 0 && (column & ~kUserColumn) >= userColumns.size()) continue;
      // Order, visibility and width move together, so each column keeps its own settings when an
      // earlier one drops out. With two user columns, entry 0x80000002 is dropped.
      kept.order[end] = column;
      kept.visible[end] = tables.visible[k];
      kept.width[end++] = tables.width[k];
    }
    return LayoutOfTables(kept, userColumns);
  }
  // The indices are those of the list saved with the tables, whatever the list of column types is now.
  std::vector<std::string> saved;
  // With no user columns saved the text is empty, and skipping empty parts gives no ids instead of
  // one blank id.
  for (const QString& id : kUserColumnsSetting.Get().split(u'\n', Qt::SkipEmptyParts))
    saved.push_back(id.toStdString());
  // An id whose type has since gone still resolves here; it is ValidateColumnLayout that refuses
  // it.
  return LayoutOfTables(tables, saved);
}

ColumnLayout FitUserColumns(const ColumnLayout& layout, std::span<const std::string> userColumns, bool shown) {
  const auto exists = [userColumns](const ColumnKey& column) {
    return !column.IsUser() || Contains(userColumns, column.user);
  };
  ColumnLayout fitted;
  fitted.order[0] = layout.order[0];
  fitted.visible[0] = layout.visible[0];
  fitted.width[0] = layout.width[0];
  int end = 1;
  for (int position = 1; position < kColumnPositions && layout.order[position] != 0u; ++position) {
    if (!exists(layout.order[position])) continue;
    fitted.order[end] = layout.order[position];
    fitted.visible[end] = layout.visible[position];
    fitted.width[end++] = layout.width[position];
  }
  for (const std::string& user : userColumns) {
    // Once all 128 positions are taken, the remaining user columns are left out.
    if (end == kColumnPositions) break;
    ColumnKey column = ColumnKey::User(user);
    // The search covers columns appended in this loop too, so an id listed twice is added once.
    if (std::ranges::find(fitted.order, column) != fitted.order.end()) continue;
    fitted.order[end] = std::move(column);
    // The width stays 0 here, to be replaced by the default on validation.
    fitted.visible[end++] = shown;
  }
  return fitted;
}

void SaveColumnLayout(const ColumnLayout& layout) {
  // Taking the ids from the layout means that TablesOfLayout finds each user column before the
  // list's end.
  const std::vector<std::string> users = UserColumnsOf(layout);
  ColumnTables tables = TablesOfLayout(layout, users);
  tables.order[0] = 0;
  kOrderSetting.Set(TableBytes(tables.order));
  std::array<uint32_t, kColumnPositions> visible{};
  std::ranges::transform(tables.visible, visible.begin(), [](bool shown) { return shown ? 1u : 0u; });
  kVisibleSetting.Set(TableBytes(visible));
  kWidthSetting.Set(TableBytes(tables.width));
  // The ids are split at line breaks on reading, so an id must not contain one.
  QStringList ids;
  for (const std::string& id : users) ids.push_back(QString::fromStdString(id));
  kUserColumnsSetting.Set(ids.join(u'\n'));
}

}  // namespace skylarq
