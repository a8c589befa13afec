#include <array>
#include <string>

#include "tests/viewer/support/fuzz_entry.h"
#include "viewer/db/model/query.h"
#include "viewer/db/model/repository.h"
#include "viewer/db/model/schema.h"
#include "viewer/db/model/values.h"

namespace skylarq::db {
namespace {

constexpr std::array kTypes{ColumnType::Text,   ColumnType::SmallInt, ColumnType::Int,   ColumnType::BigInt,
                            ColumnType::Double, ColumnType::Decimal,  ColumnType::File,  ColumnType::Timestamp,
                            ColumnType::Date,   ColumnType::Bool,     ColumnType::Binary};

/// Two texts from the rest of the input, split at its first NUL.
std::pair<std::string, std::string> TwoTexts(orvex::ByteReader& input) {
  const orvex::ByteSpan rest = input.Rest();
  const std::string all(reinterpret_cast<const char*>(rest.data()), rest.size());
  const size_t split = all.find('\0');
  if (split == std::string::npos) return {all, {}};
  return {all.substr(0, split), all.substr(split + 1)};
}

/// A value list as its configuration row keeps it: whatever splits joins to a list that splits the same, when its
/// items can be stored.
void ValueList(const std::string& text) {
  const std::vector<std::string> items = SplitValueList(text);
  if (std::ranges::all_of(items, IsStorableListItem)) Require(SplitValueList(JoinValueList(items)) == items);
}

/// A file column's cell: the blob id and the file name read back as they were written.
void FileCellOf(const std::string& text) {
  const std::optional<FileCell> cell = ParseFileCell(text);
  if (!cell) return;
  const std::optional<FileCell> again = ParseFileCell(FileCellText(*cell));
  Require(again && again->id == cell->id && again->fileName == cell->fileName);
}

/// A field as read from its row, with what the user types over it.
void FieldEdit(ColumnType type, DateOrder order, const std::string& stored, const std::string& typed) {
  const std::vector<std::string> allowed = SplitValueList(stored);
  const Edit edit = EditField(type, stored, typed, allowed, order);
  EditField(type, std::nullopt, typed, {}, order);
  if (edit.outcome == EditOutcome::Changed) Require(ValueParam(type, typed, order).has_value() || typed.empty());
  Require(ParseDateTimeInput(typed, type, order).size() <= 2);
  Require(ParseDateInput(stored, order).size() <= 2);
}

void SearchOf(ColumnType type, DateOrder order, const std::string& text, bool like) {
  std::vector<DbColumn> columns = DefaultColumns();
  columns.push_back({.type = type, .name = "C", .valueList = "a;b"});
  for (const Dialect& dialect : Dialects()) {
    const SearchResult result = BuildSearch(
        dialect, columns,
        {.field = "C", .text = text, .mode = like ? SearchMode::Like : SearchMode::Simple, .dateOrder = order});
    Require(result.clause.has_value() == result.error.empty());
  }
}

}  // namespace
}  // namespace skylarq::db

/// The first byte picks the value, the second the column's type and the order of dates.
void skylarq::FuzzInput(orvex::ByteReader& input) {
  using namespace db;
  const uint8_t choice = input.U8();
  const uint8_t column = input.U8();
  const ColumnType type = kTypes[column % kTypes.size()];
  const DateOrder order = column & 0x80 ? DateOrder::MonthDayYear : DateOrder::YearMonthDay;
  const auto [first, second] = TwoTexts(input);
  switch (choice % 4) {
    case 0: ValueList(first); break;
    case 1: FileCellOf(first); break;
    case 2: FieldEdit(type, order, first, second); break;
    default: SearchOf(type, order, first, choice & 0x80); break;
  }
}
