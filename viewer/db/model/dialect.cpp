/*
 * Turns a driver name into a row of the dialect table, and that row together with column names and
 * settings into SQL fragments, whole statements and connection text. The table is built once and
 * never changes, so the references handed out stay good for the life of the program and the
 * functions share no other state. DetectDialect is the usual way in from a driver name, and the
 * other builders take the row it gives. Names are placed in the SQL without escaping, so they must
 * have passed IsValidDbName first.
 */
#include "viewer/db/model/dialect.h"

#include <algorithm>
#include <cctype>

namespace skylarq::db {
namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char past ASCII can be.
std::string Lower(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return std::tolower(c); });
  return result;
}

// An empty part is found in any text, so an empty keyword in the table would make its dialect
// claim each driver that gets as far as its row.
bool ContainsNoCase(std::string_view text, std::string_view part) {
  return Lower(text).find(Lower(part)) != std::string::npos;
}

// A value of a connection text, in braces when it holds what could end it or start another keyword; plain otherwise,
// since some drivers keep the braces of a value that has no need of them.
std::string Braced(std::string_view value) {
  // An empty value and one with a space at either end are braced too. The test for empty has to
  // stand before front() and back(), which need at least one character.
  const bool plain = value.find_first_of(";{}=") == std::string_view::npos && !value.empty() && value.front() != ' ' &&
                     value.back() != ' ';
  if (plain) {
    return std::string(value);
  }
  std::string result = "{";
  for (char c : value) {
    result += c;
    // A closing brace inside the value is doubled so that it doesn't end the value early: "a;b}"
    // becomes "{a;b}}}". An opening brace needs no doubling.
    if (c == '}') {
      result += '}';
    }
  }
  return result + "}";
}

// The SQLite file as the driver can be handed it. The driver manager passes the connection text to this driver one
// byte per character, so that a letter past ASCII would name another folder, and the driver reads a value up to the
// next ";": a name holding either goes as a "file:" name with those bytes written as "%XX", which SQLite decodes.
std::string SqliteFileValue(std::string_view file) {
  const bool plain = std::none_of(file.begin(), file.end(), [](char c) { return c == ';' || (c & 0x80) != 0; });
  if (plain) {
    return std::string(file);
  }
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  // A name that starts with "//", a share, would read as a host: an empty one goes before it.
  std::string uri = file.starts_with("//") ? "file://" : "file:";
  for (const char c : file) {
    const auto byte = static_cast<unsigned char>(c);
    // The range test comes first because isalnum may accept bytes past ASCII in some locales. "%",
    // "?" and "#" are not in the list and so are escaped: left bare in a "file:" name they would
    // start an escape, the query or the fragment.
    if (byte < 0x80 && (std::isalnum(byte) || std::string_view("/-._~ ").find(c) != std::string_view::npos)) {
      uri += c;
    } else {
      uri += '%';
      // High half of the byte first, then the low half: ";" is 0x3B and gives "3" and "B".
      uri += kDigits[byte >> 4];
      uri += kDigits[byte & 0xF];
    }
  }
  return uri;
}

// Filled by position in the member order of SqlTypes. All members are string views, so two swapped
// entries would still compile and give columns the wrong type.
constexpr SqlTypes kServerTypes{"NVARCHAR(4000)", "SMALLINT", "INT", "BIGINT",         "DOUBLE PRECISION", "DECIMAL",
                                "DATETIME",       "DATE",     "BIT", "VARBINARY(MAX)", "NVARCHAR(256)"};

}  // namespace

// The order of the rows matters: DetectDialect falls back on the first one and otherwise takes the
// first match. The unknown row has no keywords, so the search never picks it. A row whose ids come
// from a sequence fills nextId and createSequence, which must name the same sequence, and leaves
// lastId empty; the identity rows do the reverse.
const std::vector<Dialect>& Dialects() {
  static const std::vector<Dialect> dialects{
      {DbKind::Unknown,
       "",
       {},
       "",
       "",
       "",
       "",
       "",
       "",
       "",
       {},
       Paging::LimitOffset,
       NameCase::Keep,
       true,
       "37000",
       {},
       {"NVARCHAR(4000)", "SMALLINT", "INT", "BIGINT", "DOUBLE PRECISION", "DECIMAL", "DATETIME", "DATE", "BOOLEAN",
        "BLOB", "NVARCHAR(256)"},
       {"ALTER TABLE TBMAINZY ALTER COLUMN ", " ", ""},
       true,
       "",
       false},
      {DbKind::SqlServer,
       "SQL Server",
       {"Sql Server", "Azure Cosmos"},
       "sa",
       "[",
       "]",
       "CID INT IDENTITY(1, 1) PRIMARY KEY",
       "",
       "SELECT SCOPE_IDENTITY()",
       "GETDATE()",
       {},
       Paging::OffsetFetch,
       NameCase::Keep,
       true,
       "42000",
       1801,
       kServerTypes,
       {"ALTER TABLE TBMAINZY ALTER COLUMN ", " ", ""},
       true,
       "SELECT COUNT(*) FROM sys.indexes WHERE name = ? AND object_id = OBJECT_ID('TBMAINZY')",
       false},
      {DbKind::MySql,
       "MySQL",
       {"MySql", "MariaDB", "Aurora", "PolarDB"},
       "root",
       "`",
       "`",
       "CID INT PRIMARY KEY AUTO_INCREMENT",
       "",
       "SELECT LAST_INSERT_ID()",
       "NOW()",
       {},
       Paging::LimitOffset,
       NameCase::Keep,
       true,
       "HY000",
       1007,
       {"NVARCHAR(768)", "SMALLINT", "INT", "BIGINT", "DOUBLE PRECISION", "DECIMAL", "DATETIME", "DATE", "BOOLEAN",
        "LONGBLOB", "NVARCHAR(256)"},
       {"ALTER TABLE TBMAINZY MODIFY ", " ", ""},
       true,
       "SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'TBMAINZY' "
       "AND INDEX_NAME = ?",
       true},
      {DbKind::PostgreSql,
       "PostgreSQL",
       {"Postgre"},
       "postgres",
       "\"",
       "\"",
       "CID INTEGER PRIMARY KEY",
       "SELECT NEXTVAL('SMAINXL')",
       "",
       "LOCALTIMESTAMP(0)",
       "CREATE SEQUENCE SMAINXL INCREMENT BY 1 MINVALUE 1 NO MAXVALUE START WITH 1",
       Paging::LimitOffset,
       NameCase::Lower,
       true,
       "42P04",
       {},
       {"VARCHAR(8000)", "SMALLINT", "INTEGER", "BIGINT", "DOUBLE PRECISION", "DECIMAL", "TIMESTAMP", "DATE", "BOOLEAN",
        "BYTEA", "VARCHAR(256)"},
       {"ALTER TABLE TBMAINZY ALTER COLUMN ", " TYPE ", ""},
       false,
       "SELECT COUNT(*) FROM pg_index JOIN pg_class ON pg_class.oid = pg_index.indexrelid WHERE pg_index.indrelid = "
       "'tbmainzy'::regclass AND pg_class.relname = ?",
       false},
      {DbKind::Oracle,
       "Oracle",
       {"Oracle"},
       "system",
       "",
       "",
       "CID INTEGER",
       "SELECT SMAINXL.NEXTVAL FROM DUAL",
       "",
       "SYSDATE",
       "CREATE SEQUENCE SMAINXL INCREMENT BY 1 START WITH 1 NOMAXVALUE NOCYCLE",
       Paging::OffsetFetch,
       NameCase::Upper,
       false,
       "",
       {},
       {"NVARCHAR2(2000)", "SMALLINT", "INT", "NUMBER(19,0)", "BINARY_DOUBLE", "DECIMAL", "TIMESTAMP", "DATE",
        "NUMBER(1,0)", "BLOB", "NVARCHAR2(256)"},
       {"ALTER TABLE TBMAINZY MODIFY (", " ", ")"},
       false,
       // The record table and the index of the schema that names without one reach, as the statements and DROP
       // INDEX do: the user's own unless the session was given another. The user may own an index on another's table.
       "SELECT COUNT(*) FROM ALL_INDEXES WHERE TABLE_OWNER = SYS_CONTEXT('USERENV', 'CURRENT_SCHEMA') AND TABLE_NAME = "
       "'TBMAINZY' AND OWNER = TABLE_OWNER AND INDEX_NAME = ?",
       true},
      {DbKind::Db2,
       "DB2",
       {"DB2"},
       "db2admin",
       "",
       "",
       "CID INT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY",
       "",
       "SELECT IDENTITY_VAL_LOCAL() FROM SYSIBM.SYSDUMMY1",
       "CURRENT TIMESTAMP",
       {},
       Paging::OffsetFetch,
       NameCase::Upper,
       false,
       "",
       {},
       {"NVARCHAR(4000)", "SMALLINT", "INT", "BIGINT", "DOUBLE PRECISION", "DECIMAL", "TIMESTAMP", "DATE", "BOOLEAN",
        "BLOB", "NVARCHAR(256)"},
       {"ALTER TABLE TBMAINZY ALTER COLUMN ", " SET DATA TYPE ", ""},
       false,
       "",
       false},
      {DbKind::Sqlite,
       "SQLite",
       {"SQLite3"},
       "",
       "\"",
       "\"",
       "CID INTEGER PRIMARY KEY AUTOINCREMENT",
       "",
       "SELECT last_insert_rowid()",
       "datetime('now','localtime')",
       {},
       Paging::LimitOffset,
       NameCase::Keep,
       false,
       "",
       {},
       {"TEXT", "SMALLINT", "INTEGER", "BIGINT", "DOUBLE PRECISION", "DECIMAL", "TIMESTAMP", "DATE", "BOOLEAN", "BLOB",
        "VARCHAR(256)"},
       {},
       false,
       "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'TBMAINZY' AND name = ?",
       false},
  };
  return dialects;
}

// The search result is dereferenced unchecked, which holds because each DbKind has a row. A new
// kind needs its row in the table before it is asked for here.
const Dialect& DialectOf(DbKind kind) {
  const auto& all = Dialects();
  return *std::find_if(all.begin(), all.end(), [kind](const Dialect& d) { return d.kind == kind; });
}

const Dialect& DetectDialect(std::string_view driver) {
  // Needs its own case: no keyword is contained in an empty name, so the loop would end at the
  // unknown dialect.
  if (driver.empty()) {
    return DialectOf(DbKind::Sqlite);
  }
  for (const Dialect& dialect : Dialects()) {
    for (std::string_view keyword : dialect.keywords) {
      if (ContainsNoCase(driver, keyword)) {
        return dialect;
      }
    }
  }
  return Dialects().front();
}

bool IsOfferedDriver(std::string_view driver) {
  // The empty name is refused first, since DetectDialect would take it for SQLite. "SQL Server" is
  // compared whole and with its case, so a longer name that contains it is still offered, while "
  // ANSI" is looked for anywhere in the name and in any case.
  return !driver.empty() && DetectDialect(driver).kind != DbKind::Unknown && driver != "SQL Server" &&
         !ContainsNoCase(driver, " ANSI");
}

std::string SqlTypeName(const Dialect& dialect, ColumnType type, int scale) {
  const SqlTypes& t = dialect.types;
  switch (type) {
    case ColumnType::Text: return std::string(t.text);
    case ColumnType::SmallInt: return std::string(t.smallInt);
    case ColumnType::Int: return std::string(t.integer);
    case ColumnType::BigInt: return std::string(t.bigInt);
    case ColumnType::Double: return std::string(t.real);
    // The scale counts for this type alone: 2 gives "DECIMAL(38, 2)" in each dialect of the table.
    case ColumnType::Decimal: return std::string(t.decimal) + "(38, " + std::to_string(scale) + ")";
    case ColumnType::Timestamp: return std::string(t.timestamp);
    case ColumnType::Date: return std::string(t.date);
    case ColumnType::Bool: return std::string(t.boolean);
    case ColumnType::Binary: return std::string(t.binary);
    case ColumnType::File: return std::string(t.text256);
    // There is no default label, so that a compiler can warn when a new column type is not handled
    // here.
    case ColumnType::Unknown: break;
  }
  return {};
}

// For Oracle and DB2 both quotes are empty, so the name comes out bare and the server folds it.
std::string Quote(const Dialect& dialect, std::string_view name) {
  if (name.empty()) {
    return {};
  }
  return std::string(dialect.quoteOpen) + std::string(name) + std::string(dialect.quoteClose);
}

// The comparison is exact: "CTIME" stays bare but "ctime" is quoted as a user's column. On
// PostgreSQL a bare CID reaches the column held as cid, which a quoted "CID" would miss.
std::string QuoteColumn(const Dialect& dialect, std::string_view name) {
  static constexpr std::string_view kFixed[] = {"CID", "CTIME", "CIMAGE"};
  return std::ranges::find(kFixed, name) != std::end(kFixed) ? std::string(name) : Quote(dialect, name);
}

std::string FoldName(const Dialect& dialect, std::string_view name) {
  std::string result(name);
  if (dialect.nameCase == NameCase::Keep) {
    return result;
  }
  const bool lower = dialect.nameCase == NameCase::Lower;
  std::transform(result.begin(), result.end(), result.begin(),
                 [lower](unsigned char c) { return lower ? std::tolower(c) : std::toupper(c); });
  return result;
}

// Differs from FoldName where names are both quoted and folded: for PostgreSQL "Mass" stays "Mass"
// here, while FoldName gives "mass". Oracle and DB2 have no quotes in the table, so both give
// "MASS".
std::string HeldName(const Dialect& dialect, std::string_view name) {
  return dialect.quoteOpen.empty() ? FoldName(dialect, name) : std::string(name);
}

// Prefix and column are folded together: "Mass" gives "indexmass" for PostgreSQL, "INDEXMASS" for
// Oracle and "INDEXMass" for SQLite.
std::string IndexName(const Dialect& dialect, std::string_view column) {
  return FoldName(dialect, "INDEX" + std::string(column));
}

std::string PageClause(const Dialect& dialect, std::string_view orderColumn, bool descending, long long offset,
                       long long count) {
  const char* direction = descending ? " DESC" : " ASC";
  std::string clause = " ORDER BY " + QuoteColumn(dialect, orderColumn) + direction;
  // CID settles the order of rows with equal values; without it a row could show on two pages or
  // on none. It carries no direction, so ties run upwards even in a descending list.
  if (orderColumn != "CID") {
    clause += ", CID";
  }
  // The two forms take their numbers in opposite order. Offset 40 and count 20 give "OFFSET 40
  // ROWS FETCH NEXT 20 ROWS ONLY" here and "LIMIT 20 OFFSET 40" below.
  if (dialect.paging == Paging::OffsetFetch) {
    return clause + " OFFSET " + std::to_string(offset) + " ROWS FETCH NEXT " + std::to_string(count) + " ROWS ONLY";
  }
  return clause + " LIMIT " + std::to_string(count) + " OFFSET " + std::to_string(offset);
}

// For Oracle, "Mass" and "NUMBER(19,0)" give "ALTER TABLE TBMAINZY MODIFY (Mass NUMBER(19,0))".
// The SQLite row leaves all three parts empty, so the result is no statement there and must not be
// run.
std::string AlterTypeSql(const Dialect& dialect, std::string_view column, std::string_view type) {
  const auto& a = dialect.alterType;
  return std::string(a.before) + Quote(dialect, column) + std::string(a.between) + std::string(type) +
         std::string(a.after);
}

// The name is folded before it is quoted, because a quoted name is matched with its case:
// PostgreSQL must be given "indexmass".
std::string DropIndexSql(const Dialect& dialect, std::string_view column) {
  return "DROP INDEX " + Quote(dialect, IndexName(dialect, column)) +
         (dialect.dropIndexNamesTable ? " ON TBMAINZY" : "");
}

bool IsValidDbName(std::string_view name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front()))) {
    return false;
  }
  // Limiting names to ASCII letters and digits keeps quotes, spaces and semicolons out of the
  // statements they are joined into. An underscore is refused as well.
  return std::all_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x80 && std::isalnum(c); });
}

std::string ConnectionText(const Dialect& dialect, const ConnectionSettings& settings, bool withDatabase,
                           bool mayCreate) {
  std::string text = "DRIVER={" + settings.driver + "}";
  // A file database has no server or login, so this branch returns before host, user and password
  // are looked at. It is also the one place where mayCreate counts.
  if (dialect.kind == DbKind::Sqlite) {
    text += ";Database=" + SqliteFileValue(settings.sqliteFile);
    // Without this the driver would make a new, empty database when the path names no file.
    if (!mayCreate) {
      text += ";NoCreat=1";
    }
    return text + ";Timeout=5000";
  }
  const std::string user = settings.user.empty() ? std::string(dialect.defaultUser) : settings.user;
  // Host and database go in as one value, such as "db:1521/orcl", so a port stays within the host
  // and withDatabase makes no difference for Oracle.
  if (dialect.kind == DbKind::Oracle) {
    text += ";Dbq=" + Braced(settings.host + "/" + settings.database);
  } else {
    // "host:port" gives the host to SERVER and the port to PORT; anything else goes to SERVER whole.
    const auto colon = settings.host.find(':');
    // Takes exactly one colon with text on both sides. "db:3306" splits into "db" and "3306";
    // ":3306", "db:" and an IPv6 address such as "fe80::1" go to SERVER whole. The port is not
    // checked to be a number.
    const bool hasPort = colon != std::string::npos && colon > 0 && colon + 1 < settings.host.size() &&
                         settings.host.find(':', colon + 1) == std::string::npos;
    text += ";SERVER=" + Braced(hasPort ? settings.host.substr(0, colon) : settings.host);
    if (hasPort) {
      text += ";PORT=" + Braced(settings.host.substr(colon + 1));
    }
  }
  // Still empty when neither the settings nor the dialect name a user, as for the unknown dialect;
  // the keyword is then left out.
  if (!user.empty()) {
    text += ";UID=" + Braced(user);
  }
  if (!settings.password.empty()) {
    text += ";PWD=" + Braced(settings.password);
  }
  if (dialect.kind == DbKind::Oracle) {
    return text + ";FWC=T";
  }
  if (dialect.kind == DbKind::MySql) {
    text += ";DYNAMIC_CURSOR=1";
  }
  // Leaving the name out lets a connection reach the server while that database does not exist
  // yet.
  if (withDatabase) {
    text += ";DATABASE=" + Braced(settings.database);
  }
  return text;
}

}  // namespace skylarq::db
