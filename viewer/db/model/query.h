#pragma once

// The statements that count and page the records: a WHERE clause from the time span and the search, with every
// value typed by the user bound as a parameter, and the same clause and parameters for the count and the page.

#include <optional>
#include <string>
#include <vector>

#include "viewer/db/model/dialect.h"
#include "viewer/db/model/odbc.h"
#include "viewer/db/model/schema.h"
#include "viewer/db/model/values.h"

namespace skylarq::db {

enum class SearchMode { Simple, Like };

struct Search {
  std::string field;  // a column's name; empty for none
  std::string text;
  SearchMode mode = SearchMode::Simple;
  std::optional<SqlTime> spanFrom, spanTo;  // the time span on CTIME
  bool spanToExcluded = false;              // spanTo is the first moment after the span, not its last
  DateOrder dateOrder = DateOrder::YearMonthDay;
};

struct WhereClause {
  std::string sql;  // empty or " WHERE ..."
  std::vector<Param> params;
};

// The clause, or the key of the warning for input it refuses ("ids_inputv", "ids_integerinvalid", and
// "ids_intminmax" for an integer that its column cannot hold).
struct SearchResult {
  std::optional<WhereClause> clause;
  std::string error;
};

// A simple pattern: "*" is any run, every other character literal. Sets `escaped` when the pattern escapes.
std::string LikePattern(std::string_view text, bool& escaped);

SearchResult BuildSearch(const Dialect& dialect, const std::vector<DbColumn>& columns, const Search& search);

struct Order {
  std::string column = "CID";
  bool descending = false;
};

std::string CountSql(const WhereClause& where);
std::string PageSql(const Dialect& dialect, const WhereClause& where, const Order& order, long long offset,
                    long long count);

// The page to show: a kept page past the end shows the last one.
long long PageCount(long long matches, long long rowsPerPage);
long long ClampPage(long long page, long long matches, long long rowsPerPage);

}  // namespace skylarq::db
