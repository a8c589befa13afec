// Paging the record table of an image database: the count of a refresh and the first, a middle and the last page
// of 10,000 records sorted by an indexed text, through the ODBC driver, against the same statements in SQLite's own
// interface.

#include <sqlite3.h>

#include <QtCore/QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "bench/bench.h"
#include "viewer/db/model/query.h"
#include "viewer/db/model/repository.h"

namespace orvex::bench {
namespace {

using namespace skylarq::db;

constexpr int kRecords = 10000;
constexpr int kRowsPerPage = 50;

std::vector<DbColumn> FiveColumns() {
  std::vector<DbColumn> columns = DefaultColumns();
  const std::pair<const char*, ColumnType> user[] = {{"Sample", ColumnType::Text},
                                                     {"Lot", ColumnType::Int},
                                                     {"Width", ColumnType::Double},
                                                     {"Taken", ColumnType::Timestamp},
                                                     {"Remark", ColumnType::Text}};
  for (auto [name, type] : user) {
    DbColumn column;
    column.name = name;
    column.type = type;
    // Only the column that the pages are sorted by gets an index.
    column.hasIndex = column.name == "Sample";
    columns.push_back(column);
  }
  return columns;
}

// 10,000 records at 50 a page make 200 pages, so these are pages 0, 100 and 199, starting at
// records 0, 5,000 and 9,950. The last one is full as well.
const std::vector<long long> kPages{0, kRecords / kRowsPerPage / 2, kRecords / kRowsPerPage - 1};

const Case kPaging("viewer/db/page", [] {
  // Declared first and so destroyed last: the connection to the database inside is gone before the
  // folder is removed.
  const QTemporaryDir folder;
  if (!folder.isValid()) throw std::runtime_error("no temporary folder");
  // The packaged driver, whatever the machine has registered.
  std::ofstream(folder.filePath("odbcinst.ini").toStdString())
      << "[SQLite3]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n";
  // unixODBC looks in the directory named by ODBCSYSINI for the driver list named by ODBCINSTINI.
  // Both are set before the environment and the connection are made, and the 1 replaces values
  // already present.
  setenv("ODBCSYSINI", folder.path().toLocal8Bit().constData(), 1);
  setenv("ODBCINSTINI", "odbcinst.ini", 1);

  const std::string file = folder.filePath("DIMAGE.sqlite").toStdString();
  const Dialect& dialect = DialectOf(DbKind::Sqlite);
  Environment environment;
  // The driver name SQLite3 has to match the section written to odbcinst.ini above.
  Connection connection(environment, ConnectionText(dialect, {"SQLite3", "", "", "", "DIMAGE", file}, true, true));
  Repository repository(connection, dialect);
  const std::vector<DbColumn> columns = FiveColumns();
  repository.Create(columns);
  {
    // One transaction for all the inserts; otherwise SQLite would commit each of the 10,000 rows
    // by itself.
    Transaction transaction(connection);
    for (int i = 0; i < kRecords; ++i) {
      // 7919 shares no factor with 10,000, so every record gets a different Sample, in scattered
      // order: record 1 has S7919 and record 2 has S5838. Sorting by Sample therefore does not
      // follow the order of insertion.
      connection.Execute(
          "INSERT INTO TBMAINZY (CID, CTIME, CIMAGE, \"Sample\", \"Lot\", \"Width\", \"Taken\", \"Remark\") VALUES "
          "(NULL, datetime('now','localtime'), '', ?, ?, ?, ?, ?)",
          {"S" + std::to_string((i * 7919) % kRecords), std::int64_t{i}, i * 0.5, SqlTime{"2024-02-07 10:05:09"},
           std::string("remark")});
    }
    // The second connection, opened further down, sees only committed rows.
    transaction.Commit();
  }
  const WhereClause where = *BuildSearch(dialect, columns, {}).clause;
  const Order order{"Sample", false};
  // Adds up the bytes of text that both sides read, not the number of cells. It makes each side
  // fetch every value, and a total of 0 shows up in the remark.
  std::size_t cells = 0;

  const double odbc = Seconds([&] {
    // The search has no conditions, so the count must be that of all records.
    if (repository.Count(CountSql(where), where.params) != kRecords) throw std::runtime_error("wrong count");
    for (long long page : kPages) {
      Statement rows =
          connection.Query(PageSql(dialect, where, order, page * kRowsPerPage, kRowsPerPage), where.params);
      const int count = rows.ColumnCount();
      while (rows.Fetch()) {
        // A null adds nothing, as on the native side.
        for (int c = 0; c < count; ++c) cells += rows.Text(c).value_or("").size();
      }
    }
  });

  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    throw std::runtime_error("cannot open the database");
  }
  // Prepares and finalizes the statement on every call, so that preparation is part of the native
  // time too. Nothing is bound here, and SQLite takes unbound parameters as NULL, so a search with
  // conditions would need its parameters bound first.
  const auto run = [&](const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(db));
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        // The text is asked for before its length: this call converts numbers to text, and
        // sqlite3_column_bytes then gives the length of that text.
        const unsigned char* text = sqlite3_column_text(statement, c);
        cells += text ? static_cast<std::size_t>(sqlite3_column_bytes(statement, c)) : 0;
      }
    }
    sqlite3_finalize(statement);
  };
  const double native = Seconds([&] {
    run(CountSql(where));
    for (long long page : kPages) run(PageSql(dialect, where, order, page * kRowsPerPage, kRowsPerPage));
  });
  // Every statement has been finalized by now; with one still open, sqlite3_close would refuse to
  // close.
  sqlite3_close(db);
  // A goal of 0.5 lets the ODBC path take twice as long: 4 ms against 2 ms gives 250 / 500
  // refreshes per second.
  return Result{.ours = 1 / odbc,
                .peer = 1 / native,
                .unit = "refreshes/s",
                .peerName = "the same statements in SQLite's C interface",
                .goal = 0.5,
                .remark = cells == 0 ? "no cells read" : ""};
});

}  // namespace
}  // namespace orvex::bench
