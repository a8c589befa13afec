#pragma once

// A thin RAII layer over the wide entry points of the ODBC driver manager. Texts cross this interface as UTF-8 and
// cross the driver manager as UTF-16; nothing is cut to a buffer size.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace skylarq::db {

struct OdbcDiagnostic {
  std::string state;  // five characters, such as "42P04"
  int native = 0;
  std::string message;
};

// A failed call, with every diagnostic record the driver left.
class OdbcError : public std::runtime_error {
 public:
  OdbcError(const std::string& what, std::vector<OdbcDiagnostic> diagnostics, int code);
  bool HasState(std::string_view state, std::optional<int> native = {}) const;
  // Whether the link to the server failed (a state of class 08), as when it is lost.
  bool LinkFailed() const;
  // The text that the user is shown: one line per diagnostic, "[state] message (native)".
  std::string Text() const;

 private:
  std::vector<OdbcDiagnostic> diagnostics_;
  int code_;
};

using Blob = std::vector<std::uint8_t>;

// A timestamp or date as ISO text ("2024-02-01 00:00:00" or "2024-02-01"), bound with its SQL type so that the
// server compares it as a time and not as text.
struct SqlTime {
  std::string iso;
  bool dateOnly = false;
  friend bool operator==(const SqlTime&, const SqlTime&) = default;
};

// One bound parameter. Texts and blobs of any length; blobs go to the driver in pieces at execution.
using Param = std::variant<std::monostate, std::string, std::int64_t, double, bool, SqlTime, Blob>;

// What a result column is, as the driver describes it.
struct ColumnInfo {
  std::string name;
  int sqlType = 0;
  std::uint64_t size = 0;
  int scale = 0;
};

class Environment;
class Statement;

class Connection {
 public:
  // Opens a driver connection without any prompt. Throws OdbcError.
  Connection(const Environment& environment, const std::string& connectionText, int loginTimeoutSeconds = 30);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs one statement with its parameters, for its effect; returns the rows it changed (-1 when unknown).
  std::int64_t Execute(const std::string& sql, const std::vector<Param>& params = {});
  // Runs a statement and hands back its cursor.
  Statement Query(const std::string& sql, const std::vector<Param>& params = {});
  // The first column of the first row as a number; nothing when there is no row or the value is null.
  std::optional<std::int64_t> QueryInt(const std::string& sql, const std::vector<Param>& params = {});

  // Transactions. TryBegin turns off auto-commit, and is false, with each statement committed by itself, where the
  // driver refuses to hold a transaction; it throws where the driver fails otherwise. Commit and Rollback turn
  // auto-commit back on; where the driver fails to, the next statement outside a transaction tries again first, and
  // fails without running where it still cannot.
  bool TryBegin();
  void Commit();
  void Rollback();
  bool InTransaction() const { return inTransaction_; }
  // Whether the driver knows the link to the server to be lost; false where it cannot tell.
  bool Lost() const;

  void* Handle() const { return dbc_; }

 private:
  // Turns auto-commit back on before a statement outside a transaction, where the end of the last one could not.
  void CommitEachStatement();

  void* dbc_ = nullptr;
  bool inTransaction_ = false;
  bool autoCommitOff_ = false;
};

// Rolls back on scope exit unless committed. Where the driver cannot hold a transaction the statements run without
// one, each committed by itself, and nothing is rolled back.
class Transaction {
 public:
  explicit Transaction(Connection& connection);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  // Whether the statements run in it, to be taken back together.
  bool Held() const { return held_; }
  void Commit();

 private:
  Connection& connection_;
  bool held_;
};

class Statement {
 public:
  explicit Statement(void* dbc);
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;

  void Execute(const std::string& sql, const std::vector<Param>& params);
  bool Fetch();
  int ColumnCount() const;
  ColumnInfo Describe(int column) const;  // columns count from 0
  std::int64_t RowCount() const;

  // Reads of the current row; nothing for null. Texts and blobs are read whole.
  std::optional<std::string> Text(int column);
  std::optional<std::int64_t> Int(int column);
  std::optional<double> Double(int column);
  std::optional<Blob> Bytes(int column);

 private:
  void* stmt_ = nullptr;
  void* dbc_ = nullptr;
};

class Environment {
 public:
  Environment();
  ~Environment();
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  // The descriptions of the installed drivers, in the driver manager's order.
  std::vector<std::string> Drivers() const;
  void* Handle() const { return env_; }

 private:
  void* env_ = nullptr;
};

}  // namespace skylarq::db
