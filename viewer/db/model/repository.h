#pragma once

// The records of an image database: its columns, and the statements that create, insert, update and delete. Every
// change that touches more than one row runs in one transaction where the driver can hold one; where it cannot, each
// statement stands on its own and what ran before a failure stays, unless it is said to be taken out. Every value is
// bound.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "viewer/db/model/dialect.h"
#include "viewer/db/model/odbc.h"
#include "viewer/db/model/schema.h"

namespace skylarq::db {

// One stored image or file.
struct StoredFile {
  std::string id;  // empty until stored
  std::string fileName;
  Blob bytes;
};

// A file column's cell: the blob id and the file name, joined by a star.
struct FileCell {
  std::string id;
  std::string fileName;
};
std::optional<FileCell> ParseFileCell(std::string_view cell);
std::string FileCellText(const FileCell& cell);

// A decimal with more significant digits than the database keeps of it: stored, it would come back as another
// number. SQLite keeps decimals as doubles, of which fifteen digits come back as they went.
struct DigitsNotKept : std::runtime_error {
  DigitsNotKept(std::string column, int digits);
  std::string column;  // the column's display name
  int digits;          // how many the database keeps
};
inline constexpr int kSqliteDecimalDigits = 15;

// Creates the database on the server unless it exists; SQLite and Oracle make none this way.
void CreateDatabase(Connection& server, const Dialect& dialect, const std::string& name);

class Repository {
 public:
  Repository(Connection& connection, const Dialect& dialect) : connection_(connection), dialect_(dialect) {}

  const Dialect& GetDialect() const { return dialect_; }

  // Creates the three tables, the version row and the column rows in one transaction, where the driver can hold one.
  // On a failure none of them stays, also where the server commits a change of its schema by itself or the driver
  // held no transaction; what could not be taken out again is named in `left`.
  void Create(const std::vector<DbColumn>& columns, std::vector<std::string>* left = nullptr);
  void Drop();

  // Whether the database carries the version row of this schema. When the row cannot be read, as in a file of
  // another kind, a damaged one or one locked by another program, `failure` gets the driver's reason.
  bool CheckVersion(std::string* failure = nullptr);
  // The columns of the record table: the fixed three, then the others in table order, configured from their rows.
  std::vector<DbColumn> LoadColumns();
  // Writes a column's row, with its name folded as it was inserted; a column without a row, as one that another
  // program made, is given one.
  void SaveColumn(const DbColumn& column, int position);

  // Adds a user column: its row, the column and its index, in one transaction. On a failure none of them stays, also
  // where the server commits a change of its schema by itself or the driver held no transaction. A row that could not
  // be taken out again, as over a link to the server that was lost, sets `rowLeft` where its column is gone.
  void AddColumn(const DbColumn& column, int position, bool* rowLeft = nullptr);
  // Changes a user column's settings, its index and the scale of a decimal. A new scale rounds the stored values.
  void ModifyColumn(const DbColumn& before, const DbColumn& after, int position);
  // Removes a user column with its row and index, in one transaction; the blobs of a file column stay. On a failure
  // the column keeps both, also where the server commits a change of its schema by itself or the driver held no
  // transaction.
  void DeleteColumn(const DbColumn& column);
  // Stores every column's place, giving a column without a row one.
  void SaveOrder(const std::vector<DbColumn>& columns);

  // Inserts a record with its images and the files of its file columns, in one transaction; returns its id and
  // gives each image its blob id. `values` holds one parameter per user column, in column order. Without a
  // transaction the blobs stored before a failure stay, referred to by no record, and a record whose id cannot be
  // read back once it is stored is returned as 0.
  std::int64_t Insert(const std::vector<DbColumn>& columns, std::vector<Param> values, std::vector<StoredFile>& images,
                      std::vector<std::optional<StoredFile>> files = {});
  // Reads one field of a record; the statement fetches no row when the record is gone.
  Statement QueryField(std::int64_t record, const DbColumn& column);
  // Changes one field of a record; false when the record is gone.
  bool UpdateField(std::int64_t record, const DbColumn& column, const Param& value);
  // Replaces a file cell's file: the new blob in, the cell set, the old one out, in one transaction.
  bool ReplaceFile(std::int64_t record, const DbColumn& column, StoredFile file);
  // Empties a file cell and deletes its blob, in one transaction; false when the record is gone.
  bool ClearFile(std::int64_t record, const DbColumn& column);

  std::optional<StoredFile> ReadFile(const std::string& id);
  // Writes a blob back; false when its row is gone.
  bool UpdateFile(const std::string& id, const Blob& bytes);

  // Deletes records and every blob they refer to, from CIMAGE and from every file column, shown or hidden, in one
  // transaction: when any statement fails nothing is deleted. Without a transaction the records deleted before a
  // failure stay deleted, and a record that stays keeps its blobs.
  void Delete(const std::vector<DbColumn>& columns, const std::vector<std::int64_t>& records);

  std::int64_t Count(const std::string& sql, const std::vector<Param>& params);

 private:
  std::string StoreFile(StoredFile& file);
  void DeleteFile(const std::string& id);
  // Puts a new file into a file cell, or none, and deletes the blob it held; false when the record is gone.
  bool SetFileCell(std::int64_t record, const DbColumn& column, std::optional<StoredFile> file);
  std::string ValueMarker(const DbColumn& column) const;
  // Refuses a value that the column would not give back as it was given.
  void CheckKept(const DbColumn& column, const Param& value) const;
  // Whether what the query reads may be there: the query runs, or could not be sent.
  bool MayStand(const std::string& query);
  // Whether the configuration table has this row, or may have it where the link was lost and it cannot be looked for.
  bool Listed(const std::string& id);
  void CreateIndex(const DbColumn& column);
  // Whether the record table has this user column, by the name that the server holds it under.
  bool HasColumn(std::string_view name);
  // Whether the column's index is in the dialect's catalogue; false where the dialect has none that is read.
  bool HasIndex(std::string_view column);
  void RebuildDecimal(const DbColumn& column);
  // Inserts the column's row where the update of it, which `changed` rows, found none, the column has none and it is
  // still in the record table.
  void ListIfUnlisted(std::int64_t changed, const DbColumn& column, int position);

  Connection& connection_;
  const Dialect& dialect_;
};

}  // namespace skylarq::db
