// An ODBC driver that stands in for SQLite's, to show what the database does with a driver that holds no
// transactions. It is the SQLite driver, which it links, except that auto-commit cannot be turned off (HYC00).
// It exports only ANSI calls, as the driver it stands in for, so that the driver manager converts the same way.

#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>

namespace {

struct Diagnostic {
  std::string_view state;
  std::string_view message;
};

constexpr Diagnostic kNoTransactions{"HYC00", "[stand-in] transactions are not supported"};

// The driver manager may call from any thread, one call at a time per connection.
// What the stand-in keeps of the handles.
struct Handles {
  std::mutex mutex;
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

void Forget(SQLHANDLE handle) {
  const std::scoped_lock lock(State().mutex);
  State().diagnostics.erase(handle);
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

}  // namespace

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
  Forget(handle);
  return Next<decltype(SQLFreeHandle)>("SQLFreeHandle")(type, handle);
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC connection, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
  Forget(connection);
  if (attribute == SQL_ATTR_AUTOCOMMIT && reinterpret_cast<SQLULEN>(value) == SQL_AUTOCOMMIT_OFF) {
    return Fail(connection, kNoTransactions);
  }
  return Next<decltype(SQLSetConnectAttr)>("SQLSetConnectAttr")(connection, attribute, value, length);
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
