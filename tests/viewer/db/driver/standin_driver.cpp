// An ODBC driver that stands in for SQLite's, to show what the database does with a driver that holds no
// transactions or loses its link to the server. It is the SQLite driver, which it links, except that:
// - auto-commit cannot be turned off, as in a driver without transactions (HYC00);
// - except on a connection made while ODBC_STANDIN_STICKY_MANUAL is set, which holds transactions but fails (HY000)
//   the first time that auto-commit is to be turned back on after one;
// - a connection made while ODBC_STANDIN_LOSE_LINK_AT names the start of a statement loses its link at the first
//   statement that it is sent with that start: that one, every later one and every later change of its attributes
//   fail with 08S01, and the connection tells that it is dead;
// - a connection made while ODBC_STANDIN_HIDE_LOSS is set leaves the question whether it is dead to SQLite's driver,
//   as a driver that does not know;
// - a connection made while ODBC_STANDIN_SILENT_LOSS is set fails the statements over its lost link without any
//   diagnostic, as the PostgreSQL driver does once its server is gone, though it tells that it is dead.
// It exports only ANSI calls, as the driver it stands in for, so that the driver manager converts the same way.

#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace {

struct Diagnostic {
  std::string_view state;
  std::string_view message;
};

constexpr Diagnostic kNoTransactions{"HYC00", "[stand-in] transactions are not supported"};
constexpr Diagnostic kLinkLost{"08S01", "[stand-in] communication link failure"};
constexpr Diagnostic kAutoCommitStays{"HY000", "[stand-in] auto-commit stays off"};

// What the stand-in keeps of the handles. The driver manager may call from any thread, one call at a time per
// connection.
struct Handles {
  std::mutex mutex;
  std::map<SQLHDBC, std::string> loseAt;
  std::set<SQLHDBC> lost;
  std::set<SQLHDBC> hidingLoss;
  std::set<SQLHDBC> silentLoss;
  std::set<SQLHDBC> holding;
  std::set<SQLHDBC> stickyManual;
  std::map<SQLHSTMT, SQLHDBC> owners;
  std::map<SQLHANDLE, Diagnostic> diagnostics;
};

Handles& State() {
  static Handles handles;
  return handles;
}

// The linked driver's own call of this name.
template <typename Call>
Call* Next(const char* name) {
  return reinterpret_cast<Call*>(dlsym(RTLD_NEXT, name));
}

SQLRETURN Fail(SQLHANDLE handle, const Diagnostic& diagnostic) {
  const std::scoped_lock lock(State().mutex);
  State().diagnostics[handle] = diagnostic;
  return SQL_ERROR;
}

// A statement over a lost link fails, with the diagnostic of a lost link unless its connection keeps silent.
SQLRETURN FailLost(SQLHSTMT statement) {
  {
    Handles& handles = State();
    const std::scoped_lock lock(handles.mutex);
    const auto owner = handles.owners.find(statement);
    if (owner != handles.owners.end() && handles.silentLoss.contains(owner->second)) {
      return SQL_ERROR;
    }
  }
  return Fail(statement, kLinkLost);
}

void Forget(SQLHANDLE handle) {
  const std::scoped_lock lock(State().mutex);
  State().diagnostics.erase(handle);
}

// Whether the statement's connection has lost its link, or loses it with this text.
bool LinkLost(SQLHSTMT statement, std::string_view text = {}) {
  Handles& handles = State();
  const std::scoped_lock lock(handles.mutex);
  handles.diagnostics.erase(statement);
  const auto owner = handles.owners.find(statement);
  if (owner == handles.owners.end()) {
    return false;
  }
  const SQLHDBC connection = owner->second;
  const auto at = handles.loseAt.find(connection);
  if (at != handles.loseAt.end() && !text.empty() && text.starts_with(at->second)) {
    handles.lost.insert(connection);
  }
  return handles.lost.contains(connection);
}

void Copy(std::string_view text, SQLCHAR* buffer, SQLSMALLINT size, SQLSMALLINT* length) {
  if (length) {
    *length = static_cast<SQLSMALLINT>(text.size());
  }
  if (buffer && size > 0) {
    const std::size_t count = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), count);
    buffer[count] = 0;
  }
}

std::string_view Text(const SQLCHAR* text, SQLINTEGER length) {
  const auto* chars = reinterpret_cast<const char*>(text);
  return length == SQL_NTS ? std::string_view(chars) : std::string_view(chars, static_cast<std::size_t>(length));
}

}  // namespace

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC connection, SQLHWND window, SQLCHAR* in, SQLSMALLINT inLength, SQLCHAR* out,
                                   SQLSMALLINT outSize, SQLSMALLINT* outLength, SQLUSMALLINT completion) {
  const SQLRETURN code = Next<decltype(SQLDriverConnect)>("SQLDriverConnect")(connection, window, in, inLength, out,
                                                                              outSize, outLength, completion);
  if (SQL_SUCCEEDED(code)) {
    // A connection made anew may have the handle of one that lost its link.
    Handles& handles = State();
    const std::scoped_lock lock(handles.mutex);
    handles.lost.erase(connection);
    handles.loseAt.erase(connection);
    handles.hidingLoss.erase(connection);
    handles.silentLoss.erase(connection);
    handles.holding.erase(connection);
    handles.stickyManual.erase(connection);
    if (std::getenv("ODBC_STANDIN_STICKY_MANUAL")) {
      handles.holding.insert(connection);
      handles.stickyManual.insert(connection);
    }
    if (std::getenv("ODBC_STANDIN_HIDE_LOSS")) {
      handles.hidingLoss.insert(connection);
    }
    if (std::getenv("ODBC_STANDIN_SILENT_LOSS")) {
      handles.silentLoss.insert(connection);
    }
    if (const char* at = std::getenv("ODBC_STANDIN_LOSE_LINK_AT"); at && *at) {
      handles.loseAt[connection] = at;
    }
  }
  return code;
}

// The driver manager allocates the statements of this driver through this call.
SQLRETURN SQL_API SQLAllocStmt(SQLHDBC connection, SQLHSTMT* statement) {
  const SQLRETURN code = Next<decltype(SQLAllocStmt)>("SQLAllocStmt")(connection, statement);
  if (SQL_SUCCEEDED(code)) {
    const std::scoped_lock lock(State().mutex);
    State().owners[*statement] = connection;
  }
  return code;
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
  {
    Handles& handles = State();
    const std::scoped_lock lock(handles.mutex);
    handles.diagnostics.erase(handle);
    handles.owners.erase(handle);
  }
  return Next<decltype(SQLFreeHandle)>("SQLFreeHandle")(type, handle);
}

SQLRETURN SQL_API SQLPrepare(SQLHSTMT statement, SQLCHAR* text, SQLINTEGER length) {
  if (LinkLost(statement, Text(text, length))) {
    return FailLost(statement);
  }
  return Next<decltype(SQLPrepare)>("SQLPrepare")(statement, text, length);
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT statement) {
  if (LinkLost(statement)) {
    return FailLost(statement);
  }
  return Next<decltype(SQLExecute)>("SQLExecute")(statement);
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC connection, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
  Forget(connection);
  if (const std::scoped_lock lock(State().mutex); State().lost.contains(connection)) {
    State().diagnostics[connection] = kLinkLost;
    return SQL_ERROR;
  }
  if (attribute == SQL_ATTR_AUTOCOMMIT) {
    const bool off = reinterpret_cast<SQLULEN>(value) == SQL_AUTOCOMMIT_OFF;
    const std::scoped_lock lock(State().mutex);
    if (!State().holding.contains(connection) && off) {
      State().diagnostics[connection] = kNoTransactions;
      return SQL_ERROR;
    }
    if (!off && State().stickyManual.erase(connection) > 0) {
      State().diagnostics[connection] = kAutoCommitStays;
      return SQL_ERROR;
    }
  }
  return Next<decltype(SQLSetConnectAttr)>("SQLSetConnectAttr")(connection, attribute, value, length);
}

SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC connection, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER size,
                                    SQLINTEGER* length) {
  Forget(connection);
  if (attribute == SQL_ATTR_CONNECTION_DEAD) {
    const std::scoped_lock lock(State().mutex);
    if (!State().hidingLoss.contains(connection)) {
      *static_cast<SQLUINTEGER*>(value) = State().lost.contains(connection) ? SQL_CD_TRUE : SQL_CD_FALSE;
      return SQL_SUCCESS;
    }
  }
  return Next<decltype(SQLGetConnectAttr)>("SQLGetConnectAttr")(connection, attribute, value, size, length);
}

// The driver manager reads a driver's diagnostics through this call, one record a call.
SQLRETURN SQL_API SQLError(SQLHENV environment, SQLHDBC connection, SQLHSTMT statement, SQLCHAR* state,
                           SQLINTEGER* native, SQLCHAR* message, SQLSMALLINT size, SQLSMALLINT* length) {
  {
    Handles& handles = State();
    const std::scoped_lock lock(handles.mutex);
    const SQLHANDLE handle = statement ? statement : connection ? connection : environment;
    if (const auto ours = handles.diagnostics.find(handle); ours != handles.diagnostics.end()) {
      Copy(ours->second.state, state, SQL_SQLSTATE_SIZE + 1, nullptr);
      if (native) {
        *native = 0;
      }
      Copy(ours->second.message, message, size, length);
      handles.diagnostics.erase(ours);
      return SQL_SUCCESS;
    }
  }
  return Next<decltype(SQLError)>("SQLError")(environment, connection, statement, state, native, message, size, length);
}
