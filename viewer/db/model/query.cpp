/*
 * Turns the choices of a search form into a WHERE clause with bound parameters, and builds the
 * statements that count and page through the matching rows. BuildSearch adds tests and parameters
 * in step, since each question mark takes the parameter at its own position. Input that does not
 * suit the column's type gives a result with a message key in place of a clause. An accepted
 * clause goes into both CountSql and PageSql, so the count and the pages cover the same rows.
 * ClampPage then keeps a page index within that count.
 */
#include "viewer/db/model/query.h"

#include <algorithm>

namespace skylarq::db {
namespace {

constexpr const char* kInvalid = "ids_inputv";
constexpr const char* kInvalidInteger = "ids_integerinvalid";
constexpr const char* kOutOfRange = "ids_intminmax";

// Why a typed number is refused: an integer that its column cannot hold has its own warning.
const char* Refusal(ColumnType type, std::string_view text, const char* otherwise) {
  const auto value = ParseInteger(text);
  return value && !FitsColumn(type, *value) ? kOutOfRange : otherwise;
}

// A typed number for a numeric column as the parameter that compares with it.
std::optional<Param> NumberParam(ColumnType type, std::string_view text) {
  // An integer outside the column's range gives nothing, just as unreadable text does; Refusal
  // parses the text again to tell the two apart.
  if (IsInteger(type)) {
    const auto value = ParseInteger(text);
    if (!value || !FitsColumn(type, *value)) {
      return std::nullopt;
    }
    return Param{*value};
  }
  // A decimal goes as its text, which the server reads as a number of its own kind: as a double it would match the
  // values that differ from it past fifteen digits.
  if (type == ColumnType::Decimal) {
    return IsNumberText(text) ? std::optional<Param>(Param{std::string(TrimText(text))}) : std::nullopt;
  }
  const auto value = ParseNumber(text);
  if (!value) {
    return std::nullopt;
  }
  return Param{*value};
}

// Both values must hold the same alternative, as two results of NumberParam for one column type
// do; std::get throws otherwise. Decimals are held as text but compared as numbers, so "9" is
// below "10".
bool Less(const Param& a, const Param& b) {
  if (std::holds_alternative<std::int64_t>(a)) {
    return std::get<std::int64_t>(a) < std::get<std::int64_t>(b);
  }
  if (std::holds_alternative<std::string>(a)) {
    return CompareNumbers(std::get<std::string>(a), std::get<std::string>(b)) == std::strong_ordering::less;
  }
  return std::get<double>(a) < std::get<double>(b);
}

}  // namespace

// The caller must add ESCAPE '/' when `escaped` comes back true. "50%*" becomes "50/%%": a literal
// percent sign, then the wildcard. Text without a star gets no wildcard.
std::string LikePattern(std::string_view text, bool& escaped) {
  // A backslash is an escape of its own where LIKE has one by default (PostgreSQL, MySQL): naming the escape takes
  // that away, so that it is the character typed.
  escaped = text.find_first_of("%_[/\\") != std::string_view::npos;
  std::string pattern;
  for (char c : text) {
    if (c == '*') {
      pattern += '%';
    } else {
      if (escaped && (c == '%' || c == '_' || c == '[' || c == '/')) {
        pattern += '/';
      }
      pattern += c;
    }
  }
  return pattern;
}

SearchResult BuildSearch(const Dialect& dialect, const std::vector<DbColumn>& columns, const Search& search) {
  WhereClause where;
  std::vector<std::string> tests;
  // A span counts only with both ends. Its parameters go in first because its test does.
  if (search.spanFrom && search.spanTo) {
    tests.push_back(search.spanToExcluded ? "CTIME >= ? AND CTIME < ?" : "CTIME BETWEEN ? AND ?");
    where.params.push_back(*search.spanFrom);
    where.params.push_back(*search.spanTo);
  }
  const auto column =
      std::find_if(columns.begin(), columns.end(), [&](const DbColumn& c) { return c.name == search.field; });
  const std::string_view text = TrimText(search.text);
  // Moves the clause out, so it may run only once, as the last step of a path. Without tests the
  // clause stays empty and restricts nothing.
  const auto finish = [&]() {
    for (std::size_t i = 0; i < tests.size(); ++i) {
      where.sql += (i == 0 ? " WHERE " : " AND ") + tests[i];
    }
    return SearchResult{std::move(where), {}};
  };
  // A missing field, blank text or unknown column is no error: the time span, if there is one,
  // filters alone.
  if (search.field.empty() || text.empty() || column == columns.end()) {
    return finish();
  }
  const ColumnType type = column->type;
  const std::string name = QuoteColumn(dialect, column->name);
  const auto refuse = [](const char* key) { return SearchResult{std::nullopt, key}; };

  if (type == ColumnType::Text || type == ColumnType::File) {
    bool escaped = false;
    const std::string pattern = search.mode == SearchMode::Simple ? LikePattern(text, escaped) : std::string(text);
    tests.push_back(name + " LIKE ?" + (escaped ? " ESCAPE '/'" : ""));
    where.params.emplace_back(pattern);
    return finish();
  }
  if (!IsInteger(type) && !IsReal(type) && !IsTime(type)) {
    return refuse(kInvalid);
  }
  const std::vector<std::string_view> parts = SplitText(text, ";,");
  if (parts.size() > 2 || std::any_of(parts.begin(), parts.end(), [](auto p) { return TrimText(p).empty(); })) {
    return refuse(kInvalid);
  }
  // One angle bracket anywhere makes every part a comparison, so a part without a leading operator
  // is refused. Two parts must both hold, as in ">=5;<9".
  const bool comparison = text.find_first_of("<>") != std::string_view::npos;
  if (comparison) {
    for (std::string_view raw : parts) {
      const std::string_view part = TrimText(raw);
      std::string_view op;
      // The two-character operators come first: "<=5" would otherwise match "<" and leave "=5" as
      // the value.
      for (std::string_view candidate : {"<>", "<=", ">=", "<", ">"}) {
        if (part.substr(0, candidate.size()) == candidate) {
          op = candidate;
          break;
        }
      }
      if (op.empty()) {
        return refuse(kInvalid);
      }
      const std::string_view value = TrimText(part.substr(op.size()));
      std::optional<Param> param;
      if (IsTime(type)) {
        const std::vector<SqlTime> bounds = ParseDateTimeInput(value, type, search.dateOrder);
        if (bounds.size() == 2 && op == "<>") {
          // Unequal to a span is outside it.
          tests.push_back(name + " NOT BETWEEN ? AND ?");
          where.params.insert(where.params.end(), bounds.begin(), bounds.end());
          continue;
        }
        if (!bounds.empty()) {
          // A span counts whole: before it or from it on compares with its start, after it or up to it with its end.
          param = op == ">" || op == "<=" ? bounds.back() : bounds.front();
        }
      } else {
        param = NumberParam(type, value);
      }
      if (!param) {
        return refuse(IsInteger(type) ? Refusal(type, value, kInvalid) : kInvalid);
      }
      tests.push_back(name + " " + std::string(op) + " ?");
      where.params.push_back(*param);
    }
    return finish();
  }
  if (IsTime(type)) {
    std::vector<SqlTime> bounds;
    for (std::string_view part : parts) {
      std::vector<SqlTime> b = ParseDateTimeInput(part, type, search.dateOrder);
      if (b.empty()) {
        return refuse(kInvalid);
      }
      // Of two parts, the first gives the start of its span and the second the end of its own, so
      // the range covers both whole.
      bounds.push_back(parts.size() == 2 && !bounds.empty() ? b.back() : b.front());
      if (parts.size() == 1 && b.size() == 2) {
        bounds.push_back(b.back());
      }
    }
    if (bounds.size() == 1) {
      tests.push_back(name + " = ?");
    } else {
      tests.push_back(name + " BETWEEN ? AND ?");
    }
    where.params.insert(where.params.end(), bounds.begin(), bounds.end());
    return finish();
  }
  std::vector<Param> values;
  for (std::string_view part : parts) {
    std::optional<Param> value = NumberParam(type, part);
    if (!value) {
      return refuse(IsInteger(type) ? Refusal(type, part, parts.size() == 2 ? kInvalidInteger : kInvalid) : kInvalid);
    }
    values.push_back(*value);
  }
  // Bounds typed in reverse are put in order: "9;5" searches from 5 to 9.
  if (values.size() == 2 && Less(values[1], values[0])) {
    std::swap(values[0], values[1]);
  }
  // After the swap the first value is not above the second, so integers that are not less are
  // equal: "7;7" becomes a plain test for 7.
  if (values.size() == 1 || (IsInteger(type) && !Less(values[0], values[1]))) {
    tests.push_back(name + " = ?");
    where.params.push_back(values[0]);
  } else {
    tests.push_back(name + " >= ? AND " + name + " <= ?");
    where.params.insert(where.params.end(), values.begin(), values.end());
  }
  return finish();
}

std::string CountSql(const WhereClause& where) { return "SELECT COUNT(CID) FROM TBMAINZY" + where.sql; }

std::string PageSql(const Dialect& dialect, const WhereClause& where, const Order& order, long long offset,
                    long long count) {
  return "SELECT * FROM TBMAINZY" + where.sql + PageClause(dialect, order.column, order.descending, offset, count);
}

// Rounds up: 101 matches at 50 a page give (101 + 49) / 50 = 3 pages. A page size of zero or less
// gives none, which also avoids dividing by zero.
long long PageCount(long long matches, long long rowsPerPage) {
  return rowsPerPage > 0 ? (matches + rowsPerPage - 1) / rowsPerPage : 0;
}

long long ClampPage(long long page, long long matches, long long rowsPerPage) {
  const long long pages = PageCount(matches, rowsPerPage);
  // Pages count from 0, so of 3 pages the last is 2. Without matches the upper bound would be -1,
  // below the lower one, which std::clamp does not allow; the max keeps it at 0.
  return std::clamp(page, 0LL, std::max(0LL, pages - 1));
}

}  // namespace skylarq::db
