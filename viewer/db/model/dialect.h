#pragma once

// The SQL dialects that the image database speaks, in one table: how each is recognised from its driver's name,
// how it names, quotes and pages, and the types it gives each kind of column.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skylarq::db {

enum class DbKind { Unknown, SqlServer, MySql, PostgreSql, Oracle, Db2, Sqlite };

enum class Paging { LimitOffset, OffsetFetch };
enum class NameCase { Keep, Lower, Upper };

// The column types of the record table. The codes are stored in the configuration rows and must not change.
enum class ColumnType : int {
  Unknown = 0,
  Text = -8,
  SmallInt = 5,
  Int = -16,
  BigInt = -25,
  Double = 8,
  Decimal = 3,
  File = -1000,
  Timestamp = 11,
  Date = 91,
  Bool = -7,
  Binary = -2,
};

struct SqlTypes {
  std::string_view text, smallInt, integer, bigInt, real, decimal, timestamp, date, boolean, binary, text256;
};

struct Dialect {
  DbKind kind;
  std::string_view name;
  std::vector<std::string_view> keywords;  // case-insensitive parts of the driver's name
  std::string_view defaultUser;
  std::string_view quoteOpen, quoteClose;
  std::string_view idColumn;  // the whole definition of CID in the record table
  std::string_view nextId;    // a query for the id of the next record, when ids come from a sequence
  std::string_view lastId;    // otherwise a query for the id that the last insert made
  std::string_view now;       // the value of CTIME in an insert
  std::optional<std::string_view> createSequence;
  Paging paging;
  NameCase nameCase;
  bool createDatabase;  // whether a new database is made with CREATE DATABASE
  std::string_view existsState;
  std::optional<int> existsNative;
  SqlTypes types;
  // How a column changes its type: the statement is before + column + between + type + after.
  struct {
    std::string_view before, between, after;
  } alterType;
  bool dropIndexNamesTable;  // "DROP INDEX x ON TBMAINZY" rather than "DROP INDEX x"
  // A query for how many indexes of the record table have the name that is its one parameter; empty where the
  // catalogue is not read.
  std::string_view indexCount;
  // Whether each change of the schema is committed at once, whatever the transaction, so that a creation that fails
  // part way keeps what it made until it is dropped by name. Elsewhere the rollback takes it back, and a name dropped
  // after it could reach a table of the same name in another schema.
  bool schemaChangesCommit;
};

// Every dialect; the unknown one first.
const std::vector<Dialect>& Dialects();
const Dialect& DialectOf(DbKind kind);
// The first dialect whose keyword the driver's name contains; SQLite when the name is empty.
const Dialect& DetectDialect(std::string_view driver);
// Whether the connect dialog offers this driver: one of ours, and its wide flavour.
bool IsOfferedDriver(std::string_view driver);

// The SQL type of a column; empty for types that the dialect does not store directly (files take text256).
std::string SqlTypeName(const Dialect& dialect, ColumnType type, int scale = 0);
// The name between the dialect's quotes; names reach it only after IsValidDbName.
std::string Quote(const Dialect& dialect, std::string_view name);
// A column of the record table in a statement: the fixed columns were made without quotes, so a server that folds
// names holds them folded and they are named bare; the user's are quoted.
std::string QuoteColumn(const Dialect& dialect, std::string_view name);
// A name as the dialect stores it in the configuration rows and index names.
std::string FoldName(const Dialect& dialect, std::string_view name);
// A user column's name as the server holds and reports it: one made without quotes is folded where names are.
std::string HeldName(const Dialect& dialect, std::string_view name);
std::string IndexName(const Dialect& dialect, std::string_view column);
// "ORDER BY <column> <direction>, CID" with the dialect's paging.
std::string PageClause(const Dialect& dialect, std::string_view orderColumn, bool descending, long long offset,
                       long long count);

std::string AlterTypeSql(const Dialect& dialect, std::string_view column, std::string_view type);
std::string DropIndexSql(const Dialect& dialect, std::string_view column);

// Letters and digits, not starting with a digit.
bool IsValidDbName(std::string_view name);

// The connection text. A value that could end itself is brace-quoted, so that none can add a keyword of its own.
struct ConnectionSettings {
  std::string driver, host, user, password, database;
  std::string sqliteFile;  // for SQLite: the file of the database
};
std::string ConnectionText(const Dialect& dialect, const ConnectionSettings& settings, bool withDatabase,
                           bool mayCreate = false);

}  // namespace skylarq::db
