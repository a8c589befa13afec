#include "viewer/db/model/odbc.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <QtCore/QString>
#include <algorithm>

namespace skylarq::db {
namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager must use UTF-16 for SQLWCHAR");

// The bytes of a blob that go to or come from the driver at once.
constexpr std::size_t kBlobPiece = 64 * 1024;
// A text parameter of more units than this is bound as a long text rather than as a varchar.
constexpr SQLULEN kLongestVarchar = 4000;
// The states of a driver that refuses to turn auto-commit off: the feature, the attribute, its value or the call is
// not one it has.
constexpr std::string_view kNoTransactions[] = {"HYC00", "HY092", "HY024", "IM001"};
// What SQLite says at the end of a transaction that it has taken back by itself, as it does when a write fails for a
// full disk or an error of the disk.
constexpr std::string_view kNoActiveTransaction = "no transaction is active";

std::u16string Wide(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdU16String();
}

std::string Narrow(const char16_t* text, std::size_t length) {
  return QString::fromUtf16(text, static_cast<qsizetype>(length)).toStdString();
}

SQLWCHAR* Sql(std::u16string& text) { return reinterpret_cast<SQLWCHAR*>(text.data()); }

bool Succeeded(SQLRETURN code) { return code == SQL_SUCCESS || code == SQL_SUCCESS_WITH_INFO; }

std::vector<OdbcDiagnostic> ReadDiagnostics(SQLSMALLINT type, SQLHANDLE handle) {
  std::vector<OdbcDiagnostic> result;
  for (SQLSMALLINT record = 1;; ++record) {
    std::u16string state(6, u'\0');
    std::u16string message(1024, u'\0');
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLRETURN code = SQLGetDiagRecW(type, handle, record, Sql(state), &native, Sql(message),
                                    static_cast<SQLSMALLINT>(message.size()), &length);
    if (code == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
      message.assign(static_cast<std::size_t>(length) + 1, u'\0');
      code = SQLGetDiagRecW(type, handle, record, Sql(state), &native, Sql(message),
                            static_cast<SQLSMALLINT>(message.size()), &length);
    }
    if (!Succeeded(code)) {
      return result;
    }
    result.push_back({Narrow(state.data(), 5), static_cast<int>(native),
                      Narrow(message.data(), std::min<std::size_t>(static_cast<std::size_t>(length), message.size()))});
  }
}

bool Dead(SQLHDBC dbc) {
  SQLUINTEGER dead = SQL_CD_FALSE;
  return Succeeded(SQLGetConnectAttrW(dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) && dead == SQL_CD_TRUE;
}

void Check(SQLRETURN code, SQLSMALLINT type, SQLHANDLE handle, const char* what) {
  if (!Succeeded(code) && code != SQL_NO_DATA) {
    throw OdbcError(what, handle ? ReadDiagnostics(type, handle) : std::vector<OdbcDiagnostic>{}, code);
  }
}

// As Check, for a statement of the connection `dbc`. A driver may give no reason for a statement that failed over
// a link that is lost, as the PostgreSQL driver once its server is gone, and yet know the link to be lost: the
// failure then says so, and counts as a lost link.
void CheckStatement(SQLRETURN code, SQLHSTMT stmt, SQLHDBC dbc, const char* what) {
  if (Succeeded(code) || code == SQL_NO_DATA) {
    return;
  }
  std::vector<OdbcDiagnostic> diagnostics = ReadDiagnostics(SQL_HANDLE_STMT, stmt);
  if (diagnostics.empty() && Dead(dbc)) {
    diagnostics.push_back({"08S01", 0, "The link to the database is lost."});
  }
  throw OdbcError(what, std::move(diagnostics), code);
}

// Turns auto-commit on; false, with the driver's reason in `error` where it is given, where it stays off. A driver
// may fail the call though auto-commit is on, as where the commit that it runs with it finds no transaction left.
bool TurnOnAutoCommit(SQLHDBC dbc, std::optional<OdbcError>* error = nullptr) {
  const SQLRETURN code =
      SQLSetConnectAttrW(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
  if (Succeeded(code)) {
    return true;
  }
  std::vector<OdbcDiagnostic> diagnostics = ReadDiagnostics(SQL_HANDLE_DBC, dbc);
  SQLULEN state = SQL_AUTOCOMMIT_OFF;
  if (Succeeded(SQLGetConnectAttrW(dbc, SQL_ATTR_AUTOCOMMIT, &state, 0, nullptr)) && state == SQL_AUTOCOMMIT_ON) {
    return true;
  }
  if (error) {
    error->emplace("turning auto-commit back on", std::move(diagnostics), code);
  }
  return false;
}

// After the server has ended a transaction by itself, the driver still counts it open and begins none again: the
// statements of the next ones would each commit by themselves, and every commit fail after they had. A transaction
// begun here and ended through the driver sets it straight; where none can begin, there is none for it to end.
void EndWithTheDriver(SQLHDBC dbc) {
  SQLHSTMT stmt = nullptr;
  if (Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) {
    char16_t begin[] = u"BEGIN";
    SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR*>(begin), SQL_NTS);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  }
  SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
}

// The values of the parameters of one execution, held where the driver can read them until it is done.
struct BoundValues {
  std::vector<std::u16string> texts;
  std::vector<std::string> narrow;
  std::vector<std::int64_t> ints;
  std::vector<double> doubles;
  std::vector<unsigned char> bits;
  std::vector<SQLLEN> lengths;
};

void Bind(SQLHSTMT stmt, const std::vector<Param>& params, BoundValues& values) {
  // Reserve first: the driver keeps pointers into these vectors.
  values.texts.reserve(params.size());
  values.narrow.reserve(params.size());
  values.ints.reserve(params.size());
  values.doubles.reserve(params.size());
  values.bits.reserve(params.size());
  values.lengths.assign(params.size(), 0);
  for (std::size_t i = 0; i < params.size(); ++i) {
    const auto number = static_cast<SQLUSMALLINT>(i + 1);
    SQLLEN& length = values.lengths[i];
    SQLRETURN code = SQL_SUCCESS;
    const Param& param = params[i];
    if (const auto* text = std::get_if<std::string>(&param)) {
      std::u16string& wide = values.texts.emplace_back(Wide(*text));
      length = static_cast<SQLLEN>(wide.size() * sizeof(char16_t));
      const SQLULEN size = std::max<SQLULEN>(1, wide.size());
      code = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_WCHAR,
                              size > kLongestVarchar ? SQL_WLONGVARCHAR : SQL_WVARCHAR, size, 0, wide.data(), length,
                              &length);
    } else if (const auto* integer = std::get_if<std::int64_t>(&param)) {
      code = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                              &values.ints.emplace_back(*integer), 0, nullptr);
    } else if (const auto* real = std::get_if<double>(&param)) {
      code = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0,
                              &values.doubles.emplace_back(*real), 0, nullptr);
    } else if (const auto* bit = std::get_if<bool>(&param)) {
      code = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_BIT, SQL_BIT, 1, 0,
                              &values.bits.emplace_back(*bit ? 1 : 0), 0, nullptr);
    } else if (const auto* time = std::get_if<SqlTime>(&param)) {
      std::string& iso = values.narrow.emplace_back(time->iso);
      length = static_cast<SQLLEN>(iso.size());
      code = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR,
                              time->dateOnly ? SQL_TYPE_DATE : SQL_TYPE_TIMESTAMP, time->dateOnly ? 10 : 19, 0,
                              iso.data(), length, &length);
    } else if (const auto* blob = std::get_if<Blob>(&param)) {
      // Sent at execution in pieces, so that no driver needs a buffer of the whole size.
      length = SQL_LEN_DATA_AT_EXEC(static_cast<SQLLEN>(blob->size()));
      code = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY,
                              std::max<SQLULEN>(1, blob->size()), 0,
                              reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(i + 1)), 0, &length);
    } else {
      length = SQL_NULL_DATA;
      code = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0, &length);
    }
    Check(code, SQL_HANDLE_STMT, stmt, "binding a parameter");
  }
}

void SendDataAtExecution(SQLHSTMT stmt, SQLHDBC dbc, const std::vector<Param>& params) {
  for (;;) {
    SQLPOINTER token = nullptr;
    const SQLRETURN code = SQLParamData(stmt, &token);
    if (code != SQL_NEED_DATA) {
      CheckStatement(code, stmt, dbc, "executing a statement");
      return;
    }
    const auto index = reinterpret_cast<std::uintptr_t>(token) - 1;
    const Blob& blob = std::get<Blob>(params.at(index));
    if (blob.empty()) {
      CheckStatement(SQLPutData(stmt, const_cast<std::uint8_t*>(blob.data()), 0), stmt, dbc, "sending a blob");
    }
    for (std::size_t offset = 0; offset < blob.size(); offset += kBlobPiece) {
      const std::size_t piece = std::min(kBlobPiece, blob.size() - offset);
      CheckStatement(SQLPutData(stmt, const_cast<std::uint8_t*>(blob.data() + offset), static_cast<SQLLEN>(piece)),
                     stmt, dbc, "sending a blob");
    }
  }
}

// A value of fixed size from the current row; nothing for null.
template <typename T>
std::optional<T> Fixed(void* stmt, int column, SQLSMALLINT type) {
  T value{};
  SQLLEN length = 0;
  Check(SQLGetData(stmt, static_cast<SQLUSMALLINT>(column + 1), type, &value, 0, &length), SQL_HANDLE_STMT, stmt,
        "reading a number");
  if (length == SQL_NULL_DATA) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

OdbcError::OdbcError(const std::string& what, std::vector<OdbcDiagnostic> diagnostics, int code)
    : std::runtime_error(
          what + (diagnostics.empty() ? "" : ": " + diagnostics.front().state + " " + diagnostics.front().message)),
      diagnostics_(std::move(diagnostics)),
      code_(code) {}

bool OdbcError::HasState(std::string_view state, std::optional<int> native) const {
  return std::any_of(diagnostics_.begin(), diagnostics_.end(),
                     [&](const OdbcDiagnostic& d) { return d.state == state && (!native || d.native == *native); });
}

bool OdbcError::LinkFailed() const {
  return std::any_of(diagnostics_.begin(), diagnostics_.end(),
                     [](const OdbcDiagnostic& d) { return d.state.starts_with("08"); });
}

std::string OdbcError::Text() const {
  if (diagnostics_.empty()) {
    return std::string(what()) + ": ODBC " + std::to_string(code_);
  }
  std::string text;
  for (const OdbcDiagnostic& d : diagnostics_) {
    if (d.state == "01004") {
      continue;
    }
    if (!text.empty()) {
      text += '\n';
    }
    text += "[" + d.state + "] " + d.message + " (" + std::to_string(d.native) + ")";
  }
  // A failure that brought only truncation notes still says what failed.
  return text.empty() ? std::string(what()) : text;
}

Environment::Environment() {
  SQLHENV env = nullptr;
  if (!Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
    throw OdbcError("allocating the ODBC environment", {}, SQL_ERROR);
  }
  env_ = env;
  Check(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0), SQL_HANDLE_ENV, env,
        "choosing ODBC 3");
}

Environment::~Environment() { SQLFreeHandle(SQL_HANDLE_ENV, env_); }

std::vector<std::string> Environment::Drivers() const {
  std::vector<std::string> drivers;
  std::u16string description(1024, u'\0');
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  for (;;) {
    SQLSMALLINT length = 0;
    SQLSMALLINT attributesLength = 0;
    const SQLRETURN code =
        SQLDriversW(static_cast<SQLHENV>(env_), direction, Sql(description),
                    static_cast<SQLSMALLINT>(description.size()), &length, nullptr, 0, &attributesLength);
    if (code == SQL_NO_DATA) {
      return drivers;
    }
    Check(code, SQL_HANDLE_ENV, env_, "listing the ODBC drivers");
    drivers.push_back(Narrow(description.data(), std::min<std::size_t>(length, description.size() - 1)));
    direction = SQL_FETCH_NEXT;
  }
}

Connection::Connection(const Environment& environment, const std::string& connectionText, int loginTimeoutSeconds) {
  SQLHDBC dbc = nullptr;
  Check(SQLAllocHandle(SQL_HANDLE_DBC, environment.Handle(), &dbc), SQL_HANDLE_ENV, environment.Handle(),
        "allocating a connection");
  SQLSetConnectAttrW(dbc, SQL_ATTR_LOGIN_TIMEOUT,
                     reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(loginTimeoutSeconds)), 0);
  std::u16string text = Wide(connectionText);
  const SQLRETURN code = SQLDriverConnectW(dbc, nullptr, Sql(text), static_cast<SQLSMALLINT>(text.size()), nullptr, 0,
                                           nullptr, SQL_DRIVER_NOPROMPT);
  if (!Succeeded(code)) {
    OdbcError error("connecting", ReadDiagnostics(SQL_HANDLE_DBC, dbc), code);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    throw error;
  }
  dbc_ = dbc;
}

Connection::~Connection() {
  if (inTransaction_) {
    SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
  }
  SQLDisconnect(dbc_);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
}

std::int64_t Connection::Execute(const std::string& sql, const std::vector<Param>& params) {
  CommitEachStatement();
  Statement statement(dbc_);
  statement.Execute(sql, params);
  return statement.RowCount();
}

Statement Connection::Query(const std::string& sql, const std::vector<Param>& params) {
  CommitEachStatement();
  Statement statement(dbc_);
  statement.Execute(sql, params);
  return statement;
}

std::optional<std::int64_t> Connection::QueryInt(const std::string& sql, const std::vector<Param>& params) {
  Statement statement = Query(sql, params);
  if (!statement.Fetch()) {
    return std::nullopt;
  }
  return statement.Int(0);
}

bool Connection::TryBegin() {
  const SQLRETURN code =
      SQLSetConnectAttrW(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
  if (!Succeeded(code)) {
    OdbcError error("beginning a transaction", ReadDiagnostics(SQL_HANDLE_DBC, dbc_), code);
    // Only a driver that will not turn auto-commit off holds no transactions. Any other failure, as of a link that is
    // lost, is one: the statements would otherwise run one by one where the server would take them back together.
    if (std::ranges::none_of(kNoTransactions, [&](std::string_view state) { return error.HasState(state); })) {
      throw error;
    }
    return false;
  }
  inTransaction_ = true;
  return true;
}

bool Connection::Lost() const { return Dead(dbc_); }

void Connection::Commit() {
  Check(SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT), SQL_HANDLE_DBC, dbc_, "committing");
  inTransaction_ = false;
  autoCommitOff_ = !TurnOnAutoCommit(dbc_);
}

void Connection::Rollback() {
  inTransaction_ = false;
  const SQLRETURN code = SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
  const bool failed = !Succeeded(code) && code != SQL_NO_DATA;
  std::vector<OdbcDiagnostic> diagnostics;
  if (failed) {
    diagnostics = ReadDiagnostics(SQL_HANDLE_DBC, dbc_);
    if (std::ranges::any_of(diagnostics, [](const OdbcDiagnostic& d) {
          return d.message.find(kNoActiveTransaction) != std::string::npos;
        })) {
      EndWithTheDriver(dbc_);
    }
  }
  autoCommitOff_ = !TurnOnAutoCommit(dbc_);
  if (failed) {
    throw OdbcError("rolling back", std::move(diagnostics), code);
  }
}

void Connection::CommitEachStatement() {
  // A transaction that ended is over whether or not auto-commit came back on; a statement after it would otherwise
  // open a transaction that nothing commits, and be lost. It runs only once auto-commit is on again.
  if (autoCommitOff_ && !inTransaction_) {
    if (std::optional<OdbcError> error; !TurnOnAutoCommit(dbc_, &error)) {
      throw *error;
    }
    autoCommitOff_ = false;
  }
}

Transaction::Transaction(Connection& connection) : connection_(connection), held_(connection_.TryBegin()) {}

void Transaction::Commit() {
  if (held_) {
    connection_.Commit();
  }
}

Transaction::~Transaction() {
  if (held_ && connection_.InTransaction()) {
    try {
      connection_.Rollback();
    } catch (const OdbcError&) {
      // The connection is gone; the server has dropped the transaction with it.
    }
  }
}

Statement::Statement(void* dbc) : dbc_(dbc) {
  SQLHSTMT stmt = nullptr;
  Check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_HANDLE_DBC, dbc, "allocating a statement");
  stmt_ = stmt;
}

Statement::~Statement() {
  if (stmt_) {
    SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
  }
}

Statement::Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)), dbc_(other.dbc_) {}

void Statement::Execute(const std::string& sql, const std::vector<Param>& params) {
  std::u16string text = Wide(sql);
  CheckStatement(SQLPrepareW(stmt_, Sql(text), static_cast<SQLINTEGER>(text.size())), stmt_, dbc_, sql.c_str());
  BoundValues values;
  Bind(stmt_, params, values);
  const SQLRETURN code = SQLExecute(stmt_);
  if (code == SQL_NEED_DATA) {
    SendDataAtExecution(stmt_, dbc_, params);
    return;
  }
  CheckStatement(code, stmt_, dbc_, sql.c_str());
}

bool Statement::Fetch() {
  const SQLRETURN code = SQLFetch(stmt_);
  if (code == SQL_NO_DATA) {
    return false;
  }
  CheckStatement(code, stmt_, dbc_, "fetching a row");
  return true;
}

int Statement::ColumnCount() const {
  SQLSMALLINT count = 0;
  Check(SQLNumResultCols(stmt_, &count), SQL_HANDLE_STMT, stmt_, "counting the columns");
  return count;
}

std::int64_t Statement::RowCount() const {
  SQLLEN count = -1;
  SQLRowCount(stmt_, &count);
  return count;
}

ColumnInfo Statement::Describe(int column) const {
  std::u16string name(256, u'\0');
  SQLSMALLINT length = 0;
  SQLSMALLINT type = 0;
  SQLULEN size = 0;
  SQLSMALLINT scale = 0;
  SQLSMALLINT nullable = 0;
  Check(SQLDescribeColW(stmt_, static_cast<SQLUSMALLINT>(column + 1), Sql(name), static_cast<SQLSMALLINT>(name.size()),
                        &length, &type, &size, &scale, &nullable),
        SQL_HANDLE_STMT, stmt_, "describing a column");
  return {Narrow(name.data(), std::min<std::size_t>(length, name.size() - 1)), type, size, scale};
}

std::optional<std::string> Statement::Text(int column) {
  std::u16string text;
  std::u16string piece(2048, u'\0');
  for (;;) {
    SQLLEN length = 0;
    const SQLRETURN code = SQLGetData(stmt_, static_cast<SQLUSMALLINT>(column + 1), SQL_C_WCHAR, piece.data(),
                                      static_cast<SQLLEN>(piece.size() * sizeof(char16_t)), &length);
    if (code == SQL_NO_DATA) {
      break;
    }
    CheckStatement(code, stmt_, dbc_, "reading a text");
    if (length == SQL_NULL_DATA) {
      return std::nullopt;
    }
    // A piece that did not fit fills the buffer but for its terminating zero.
    const bool more = length == SQL_NO_TOTAL || length >= static_cast<SQLLEN>(piece.size() * sizeof(char16_t));
    const std::size_t count = more ? piece.size() - 1 : static_cast<std::size_t>(length) / sizeof(char16_t);
    text.append(piece.data(), count);
    if (!more) {
      break;
    }
  }
  return Narrow(text.data(), text.size());
}

std::optional<std::int64_t> Statement::Int(int column) { return Fixed<SQLBIGINT>(stmt_, column, SQL_C_SBIGINT); }

std::optional<double> Statement::Double(int column) { return Fixed<double>(stmt_, column, SQL_C_DOUBLE); }

std::optional<Blob> Statement::Bytes(int column) {
  Blob bytes;
  std::vector<std::uint8_t> piece(kBlobPiece);
  for (;;) {
    SQLLEN length = 0;
    const SQLRETURN code = SQLGetData(stmt_, static_cast<SQLUSMALLINT>(column + 1), SQL_C_BINARY, piece.data(),
                                      static_cast<SQLLEN>(piece.size()), &length);
    if (code == SQL_NO_DATA) {
      break;
    }
    CheckStatement(code, stmt_, dbc_, "reading a blob");
    if (length == SQL_NULL_DATA) {
      return std::nullopt;
    }
    const bool more = length == SQL_NO_TOTAL || length > static_cast<SQLLEN>(piece.size());
    const std::size_t count = more ? piece.size() : static_cast<std::size_t>(length);
    bytes.insert(bytes.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(count));
    if (!more) {
      break;
    }
  }
  return bytes;
}

}  // namespace skylarq::db
