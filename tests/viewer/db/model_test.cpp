/*
 * Checks the database model as plain functions: text and values go in, and the exact SQL,
 * connection text, value or outcome that comes back is compared, with no server or driver
 * involved. The dialect tests pick a server kind and expect its literal wording, so a change to
 * the generated SQL has to be made here as well. The value tests cover list storage, date input,
 * decimal comparison and the verdict on an edited field. The tests share no state and can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "viewer/db/model/dialect.h"
#include "viewer/db/model/query.h"
#include "viewer/db/model/schema.h"
#include "viewer/db/model/values.h"

namespace skylarq::db {
namespace {

// An empty driver name falls back to SQLite, while a name that is given but matches no server is
// Unknown.
TEST(DbDialect, TheDriverNameChoosesTheDialect) {
  for (auto [driver, kind] :
       std::initializer_list<std::pair<const char*, DbKind>>{{"ODBC Driver 18 for SQL Server", DbKind::SqlServer},
                                                             {"MariaDB Unicode", DbKind::MySql},
                                                             {"PostgreSQL Unicode", DbKind::PostgreSql},
                                                             {"Oracle in instantclient", DbKind::Oracle},
                                                             {"IBM DB2 ODBC DRIVER", DbKind::Db2},
                                                             {"SQLite3", DbKind::Sqlite},
                                                             {"", DbKind::Sqlite},
                                                             {"Text files", DbKind::Unknown}}) {
    EXPECT_EQ(DetectDialect(driver).kind, kind) << driver;
  }
}

// The driver comes from the settings and not from the dialect, which is why the MySQL and Oracle
// texts below still name PostgreSQL's. An empty user becomes the dialect's own default: postgres,
// root or system.
TEST(DbDialect, TheConnectionTextQuotesEveryValue) {
  const ConnectionSettings settings{"PostgreSQL Unicode", "db.lab:5433", "", "p;w}d", "DIMAGE", ""};
  // The host splits at its colon into SERVER and PORT. The password holds a semicolon, which would
  // end the attribute, so it goes in braces, and its own closing brace is doubled: p;w}d becomes
  // {p;w}}d}.
  EXPECT_EQ(ConnectionText(DialectOf(DbKind::PostgreSql), settings, true),
            "DRIVER={PostgreSQL Unicode};SERVER=db.lab;PORT=5433;UID=postgres;PWD={p;w}}d};DATABASE=DIMAGE");
  ConnectionSettings odd = settings;
  odd.host = "a:b:c";
  odd.password.clear();
  // With more than one colon no port can be told apart, so the host stays whole. The empty
  // password leaves out PWD altogether, and with the third argument false the text names no
  // database.
  EXPECT_EQ(ConnectionText(DialectOf(DbKind::MySql), odd, false),
            "DRIVER={PostgreSQL Unicode};SERVER=a:b:c;UID=root;DYNAMIC_CURSOR=1");
  // Oracle's text keeps host and port together and appends the database after a slash, all in Dbq.
  EXPECT_EQ(ConnectionText(DialectOf(DbKind::Oracle), settings, true),
            "DRIVER={PostgreSQL Unicode};Dbq=db.lab:5433/DIMAGE;UID=system;PWD={p;w}}d};FWC=T");
  const ConnectionSettings file{"SQLite3", "", "", "", "DIMAGE", "/data/DIMAGE.sqlite"};
  EXPECT_EQ(ConnectionText(DialectOf(DbKind::Sqlite), file, true),
            "DRIVER={SQLite3};Database=/data/DIMAGE.sqlite;NoCreat=1;Timeout=5000");
  const ConnectionSettings own{"SQLite3", "", "", "", "DIMAGE", "/home/jürgen/a;b %/DIMAGE.sqlite"};
  // The last argument turns the path into a file: URI and drops NoCreat. Bytes are percent-encoded
  // as UTF-8, so ü gives %C3%BC, the semicolon %3B and the percent sign %25, while spaces and
  // slashes stay as they are.
  EXPECT_EQ(ConnectionText(DialectOf(DbKind::Sqlite), own, true, true),
            "DRIVER={SQLite3};Database=file:/home/j%C3%BCrgen/a%3Bb %25/DIMAGE.sqlite;Timeout=5000");
}

TEST(DbDialect, NamesAreQuotedFoldedAndPaged) {
  const Dialect& postgres = DialectOf(DbKind::PostgreSql);
  EXPECT_EQ(Quote(postgres, "Note"), "\"Note\"");
  // An index is named "index" plus the column, in the case the server folds to: lower for
  // PostgreSQL, upper for Oracle.
  EXPECT_EQ(IndexName(postgres, "CTIME"), "indexctime");
  EXPECT_EQ(IndexName(DialectOf(DbKind::Oracle), "Note"), "INDEXNOTE");
  // A user column as the server reports it: Oracle and DB2 fold the name they were given bare, the others keep a
  // quoted one. The columns are read back by that name, and each must find the row it was listed under.
  for (auto [kind, reported] : std::initializer_list<std::pair<DbKind, const char*>>{{DbKind::Oracle, "NOTE"},
                                                                                     {DbKind::Db2, "NOTE"},
                                                                                     {DbKind::PostgreSql, "Note"},
                                                                                     {DbKind::SqlServer, "Note"},
                                                                                     {DbKind::MySql, "Note"},
                                                                                     {DbKind::Sqlite, "Note"}}) {
    const Dialect& dialect = DialectOf(kind);
    EXPECT_EQ(HeldName(dialect, "Note"), reported) << dialect.name;
    // Both sides are folded before they are compared, so the reported NOTE and the listed Note
    // meet on a folding server.
    EXPECT_EQ(FoldName(dialect, reported), FoldName(dialect, "Note")) << dialect.name;
  }
  // The last two arguments are the rows to skip and the rows to fetch. CID follows as a second
  // key, so that rows with equal notes keep one order from page to page.
  EXPECT_EQ(PageClause(postgres, "Note", true, 100, 50), " ORDER BY \"Note\" DESC, CID LIMIT 50 OFFSET 100");
  // Sorting by CID itself needs no second key.
  EXPECT_EQ(PageClause(DialectOf(DbKind::SqlServer), "CID", false, 0, 20),
            " ORDER BY CID ASC OFFSET 0 ROWS FETCH NEXT 20 ROWS ONLY");
  // The fixed columns were made unquoted, and a server that folds names holds them folded.
  EXPECT_EQ(PageClause(postgres, "CTIME", true, 0, 5), " ORDER BY CTIME DESC, CID LIMIT 5 OFFSET 0");
  // A name may not be empty, start with a digit, or hold a hyphen or a letter outside ASCII.
  for (auto [name, valid] : std::initializer_list<std::pair<const char*, bool>>{
           {"DIMAGE2", true}, {"2DIMAGE", false}, {"D-IMAGE", false}, {"", false}, {"Größe", false}}) {
    EXPECT_EQ(IsValidDbName(name), valid) << name;
  }
}

// A catalogue that lists the indexes of every table in the database is asked for the record table's only: an index
// of the same name on another table is not the column's.
TEST(DbDialect, TheIndexCheckAsksForTheRecordTablesIndexes) {
  for (auto [kind, sql] : std::initializer_list<std::pair<DbKind, std::string_view>>{
           {DbKind::MySql,
            "SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = "
            "'TBMAINZY' AND INDEX_NAME = ?"},
           // Oracle's of the schema that names without one reach, not of another schema's table of that name.
           {DbKind::Oracle,
            "SELECT COUNT(*) FROM ALL_INDEXES WHERE TABLE_OWNER = SYS_CONTEXT('USERENV', 'CURRENT_SCHEMA') AND "
            "TABLE_NAME = 'TBMAINZY' AND OWNER = TABLE_OWNER AND INDEX_NAME = ?"},
       }) {
    EXPECT_EQ(DialectOf(kind).indexCount, sql) << DialectOf(kind).name;
  }
}

// A creation that fails part way takes out what it made, the last first; an index goes with its table.
TEST(DbDialect, AFailedCreationDropsWhatItMadeTheLastFirst) {
  std::vector<DbColumn> columns = DefaultColumns();
  columns.push_back({ColumnType::Text, "Note", "Note", "", true});
  // Plays a creation that stopped after the first `made` statements and returns the drops that
  // would undo it, in the order they would run.
  const auto undo = [&](DbKind kind, std::size_t made) {
    const Dialect& dialect = DialectOf(kind);
    const std::vector<SchemaStatement> statements = CreateStatements(dialect, columns);
    std::vector<std::string> drops;
    for (const SchemaUndo& part : UndoStatements(dialect, std::span(statements).first(made))) {
      drops.push_back(part.drop);
    }
    return drops;
  };
  using Drops = std::vector<std::string>;
  // MySQL's statements: the record table, its two indexes, the configuration and the blob table.
  EXPECT_EQ(undo(DbKind::MySql, 0), Drops{});
  // Three statements made the table and both its indexes, yet one drop is enough.
  EXPECT_EQ(undo(DbKind::MySql, 3), Drops{"DROP TABLE TBMAINZY"});
  EXPECT_EQ(undo(DbKind::MySql, 5), (Drops{"DROP TABLE TBIMGTX", "DROP TABLE TBCFGPZ", "DROP TABLE TBMAINZY"}));
  // Oracle's first statement makes the sequence and its second the table, so the table is dropped
  // first.
  EXPECT_EQ(undo(DbKind::Oracle, 2), (Drops{"DROP TABLE TBMAINZY", "DROP SEQUENCE SMAINXL"}));
  // Each part is looked for before it is dropped: a server that takes back its schema with the transaction has none.
  const Dialect& mysql = DialectOf(DbKind::MySql);
  const std::vector<SchemaStatement> statements = CreateStatements(mysql, columns);
  // The last undo part belongs to the first statement. Its query can return no rows, so it only
  // tells whether the table exists.
  EXPECT_EQ(UndoStatements(mysql, statements).back().find, "SELECT * FROM TBMAINZY WHERE 1 = 0");
  EXPECT_EQ(UndoStatements(DialectOf(DbKind::Oracle), CreateStatements(DialectOf(DbKind::Oracle), columns)).back().find,
            "SELECT SMAINXL.NEXTVAL FROM DUAL");
}

TEST(DbValues, ValueListsKeepTheirItems) {
  // A semicolon inside an item is stored as $$, which leaves the bare semicolon as the separator.
  // A trailing separator means one more, empty item.
  EXPECT_EQ(JoinValueList({"a;b", "c"}), "a$$b;c");
  EXPECT_EQ(SplitValueList("a$$b;c;"), (std::vector<std::string>{"a;b", "c", ""}));
  // Empty items must survive at the start, in the middle and at the end, and two empty ones must
  // not shrink to one.
  for (const std::vector<std::string>& items : {std::vector<std::string>{"", "@2"}, {"", ""}, {"a", "", "b", ""}}) {
    EXPECT_EQ(SplitValueList(JoinValueList(items)), items) << JoinValueList(items);
  }
  // An item that already holds $$ would read back with a semicolon in its place. In a$;b the
  // semicolon would be written as a$$$b, where the pair can be found in two places. A dollar sign
  // is refused at the end but allowed at the start.
  for (auto [item, storable] : std::initializer_list<std::pair<const char*, bool>>{
           {"a;b", true}, {"a$$b", false}, {"a$;b", false}, {"cost$", false}, {"$5", true}}) {
    EXPECT_EQ(IsStorableListItem(item), storable) << item;
  }
}

TEST(DbValues, TypedDatesGiveTheirDaysAndSpans) {
  using Days = std::vector<std::string>;
  EXPECT_EQ(ParseDateInput("7/3/24", DateOrder::MonthDayYear), (Days{"2024-07-03"}));
  // The same text read year first: 7 is 2007, 3 is March and 24 the day.
  EXPECT_EQ(ParseDateInput("7/3/24", DateOrder::YearMonthDay), (Days{"2007-03-24"}));
  // A missing part gives the first and last day of the span. 1900 was no leap year and 2000 was,
  // so February ends on the 28th and the 29th.
  EXPECT_EQ(ParseDateInput("1900-2", DateOrder::YearMonthDay), (Days{"1900-02-01", "1900-02-28"}));
  EXPECT_EQ(ParseDateInput("2000-2", DateOrder::YearMonthDay), (Days{"2000-02-01", "2000-02-29"}));
  EXPECT_EQ(ParseDateInput("2024", DateOrder::YearMonthDay), (Days{"2024-01-01", "2024-12-31"}));
  // A month or day that does not exist gives an empty result; it is not carried over into the next
  // one.
  EXPECT_EQ(ParseDateInput("2024-13-01", DateOrder::YearMonthDay), Days{});
  EXPECT_EQ(ParseDateInput("2024-02-30", DateOrder::YearMonthDay), Days{});
  const auto isos = [](std::string_view text) {
    Days result;
    for (const SqlTime& t : ParseDateTimeInput(text, ColumnType::Timestamp, DateOrder::YearMonthDay)) {
      result.push_back(t.iso);
    }
    return result;
  };
  // A time without minutes or seconds spans up to the last second it covers, as 12 runs to
  // 12:59:59.
  EXPECT_EQ(isos("2024-05-06 12"), (Days{"2024-05-06 12:00:00", "2024-05-06 12:59:59"}));
  EXPECT_EQ(isos("2024-05-06 12:30"), (Days{"2024-05-06 12:30:00", "2024-05-06 12:30:59"}));
  EXPECT_EQ(isos("2024-02"), (Days{"2024-02-01 00:00:00", "2024-02-29 23:59:59"}));
  // A time of day needs a full date before it, and an hour of 25 is refused.
  EXPECT_EQ(isos("2024-05 12:00"), Days{});
  EXPECT_EQ(isos("2024-05-06 25"), Days{});
}

TEST(DbQuery, SimplePatternsEscapeWhatLikeWouldRead) {
  bool escaped = false;
  // The user's * becomes %, and the underscore, a wildcard in LIKE, is escaped with a slash.
  EXPECT_EQ(LikePattern("a_b*", escaped), "a/_b%");
  EXPECT_TRUE(escaped);
  // The flag is still true from the call before, so this also shows that the function clears it.
  EXPECT_EQ(LikePattern("ab*", escaped), "ab%");
  EXPECT_FALSE(escaped);
  // The escape character is doubled too, or the slash would escape whatever follows it.
  EXPECT_EQ(LikePattern("5%/x", escaped), "5/%//x");
}

TEST(DbValues, NumbersCompareByEveryDigit) {
  using std::strong_ordering;
  // The first two pairs differ only in their 22nd digit, beyond what a double can hold. Exponents,
  // leading and trailing zeros and the sign of zero make no difference: 1.25e1 equals 012.50.
  for (auto [a, b, order] : std::initializer_list<std::tuple<const char*, const char*, strong_ordering>>{
           {"12345678901234567890.12", "12345678901234567890.13", strong_ordering::less},
           {"-12345678901234567890.12", "-12345678901234567890.13", strong_ordering::greater},
           {"1.25e1", "012.50", strong_ordering::equal},
           {"0.00", "-0", strong_ordering::equal},
           {"-0.1", "0", strong_ordering::less},
           {"9.99", "10", strong_ordering::less},
           {"-9.99", "-10", strong_ordering::greater},
           {"0.0012", "0.00119", strong_ordering::greater}}) {
    EXPECT_EQ(CompareNumbers(a, b), order) << a << " " << b;
  }
  // Text that is not a number has no order, so a decimal comma gives nullopt.
  EXPECT_EQ(CompareNumbers("1,5", "1"), std::nullopt);
}

TEST(DbValues, LeavingAnEditorWritesOnlyAChange) {
  struct Case {
    ColumnType type;
    std::optional<std::string> stored;
    const char* typed;
    std::vector<std::string> allowed;
    EditOutcome outcome;
  };
  // Must outlive the loop, since one case keeps a pointer to its characters.
  const std::string wholeText(300, 'x');
  // A stored nullopt is a NULL, and leaving it empty is no change. Numbers compare by value, so +3
  // over 3 is unchanged. Clearing a stored 3 is a change, but clearing a double of 0.0 is not. A
  // timestamp typed without its time is invalid, and so is text outside a list of allowed values.
  for (const Case& c : std::initializer_list<Case>{
           {ColumnType::Text, wholeText, wholeText.c_str(), {}, EditOutcome::Unchanged},
           {ColumnType::Text, wholeText, "x", {}, EditOutcome::Changed},
           {ColumnType::Int, "3", "+3", {}, EditOutcome::Unchanged},
           {ColumnType::Int, "3", "3x", {}, EditOutcome::Invalid},
           {ColumnType::Int, "3", "", {}, EditOutcome::Changed},
           {ColumnType::Double, "0.0", "", {}, EditOutcome::Unchanged},
           {ColumnType::Int, std::nullopt, "", {}, EditOutcome::Unchanged},
           {ColumnType::Decimal, "1.50", "1.5", {}, EditOutcome::Unchanged},
           {ColumnType::Decimal, "1.50", "1.51", {}, EditOutcome::Changed},
           // A decimal holds more digits than a double: each of them counts.
           {ColumnType::Decimal, "12345678901234567890.12", "12345678901234567890.13", {}, EditOutcome::Changed},
           {ColumnType::Decimal, "0.10000000000000000001", "0.1", {}, EditOutcome::Changed},
           {ColumnType::Decimal, "-0012.500", "-1.25e1", {}, EditOutcome::Unchanged},
           {ColumnType::Decimal, "0.00", "-0", {}, EditOutcome::Unchanged},
           {ColumnType::Decimal, "-12345678901234567890.12", "-12345678901234567890.13", {}, EditOutcome::Changed},
           {ColumnType::Timestamp, "2024-02-07 10:05:09", "2024-02-07 10:05:09", {}, EditOutcome::Unchanged},
           {ColumnType::Timestamp, "2024-02-07 10:05:09", "2024-02-07", {}, EditOutcome::Invalid},
           {ColumnType::Date, std::nullopt, "2024-02-07", {}, EditOutcome::Changed},
           {ColumnType::Date, std::nullopt, "", {}, EditOutcome::Unchanged},
           {ColumnType::Text, "apple", "app", {"apple", "pear"}, EditOutcome::Invalid},
           {ColumnType::Text, "apple", "pear", {"apple", "pear"}, EditOutcome::Changed},
       }) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(EditField(c.type, c.stored, c.typed, c.allowed).outcome, c.outcome);
  }
}

}  // namespace
}  // namespace skylarq::db
