#include "viewer/db/model/repository.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>

#include <QtCore/QUuid>

#include "viewer/db/model/values.h"

namespace skylarq::db {
namespace {

std::vector<std::string> SplitIds(std::string_view text) {
  std::vector<std::string> ids;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    if (end > start) {
      ids.emplace_back(text.substr(start, end - start));
    }
    start = end + 1;
  }
  return ids;
}

std::string NewBlobId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

// SQLite takes a transaction's write lock at its first write. A transaction that has read first may then be refused
// it with "database is locked" while another program writes the same file, however long it would wait; one that
// writes first waits its turn. For the transactions that read before they write.
void LockForWriting(Connection& connection, const Dialect& dialect) {
  if (dialect.kind == DbKind::Sqlite) {
    // The records' table, which every database that opens has.
    connection.Execute("DELETE FROM " + std::string(kRecordTable) + " WHERE 1 = 0");
  }
}

ColumnType TypeFromDriver(int sqlType) {
  struct Entry {
    int sql;
    ColumnType type;
  };
  static constexpr Entry kTypes[] = {
      {SQL_NUMERIC, ColumnType::Decimal},     {SQL_DECIMAL, ColumnType::Decimal},
      {SQL_INTEGER, ColumnType::Int},         {SQL_SMALLINT, ColumnType::SmallInt},
      {SQL_FLOAT, ColumnType::Double},        {SQL_REAL, ColumnType::Double},
      {SQL_DOUBLE, ColumnType::Double},       {SQL_DATETIME, ColumnType::Timestamp},
      {SQL_TIMESTAMP, ColumnType::Timestamp}, {SQL_TYPE_TIMESTAMP, ColumnType::Timestamp},
      {SQL_VARCHAR, ColumnType::Text},        {SQL_WVARCHAR, ColumnType::Text},
      {SQL_LONGVARCHAR, ColumnType::Text},    {SQL_WLONGVARCHAR, ColumnType::Text},
      {SQL_TYPE_DATE, ColumnType::Date},      {SQL_BIT, ColumnType::Bool},
      {SQL_BIGINT, ColumnType::BigInt},
  };
  for (const Entry& e : kTypes) {
    if (e.sql == sqlType) {
      return e.type;
    }
  }
  return ColumnType::Unknown;
}

bool IsKnownType(std::int64_t code) {
  for (ColumnType t :
       {ColumnType::Text, ColumnType::SmallInt, ColumnType::Int, ColumnType::BigInt, ColumnType::Double,
        ColumnType::Decimal, ColumnType::File, ColumnType::Timestamp, ColumnType::Date, ColumnType::Bool}) {
    if (static_cast<int>(t) == code) {
      return true;
    }
  }
  return false;
}

}  // namespace

DigitsNotKept::DigitsNotKept(std::string column, int digits)
    : std::runtime_error("the decimal has more digits than the database keeps"),
      column(std::move(column)),
      digits(digits) {}

std::optional<FileCell> ParseFileCell(std::string_view cell) {
  const auto star = cell.find('*');
  if (star == std::string_view::npos || star == 0) {
    return std::nullopt;
  }
  return FileCell{std::string(cell.substr(0, star)), std::string(cell.substr(star + 1))};
}

std::string FileCellText(const FileCell& cell) { return cell.id + "*" + cell.fileName; }

void CreateDatabase(Connection& server, const Dialect& dialect, const std::string& name) {
  if (!dialect.createDatabase) {
    return;
  }
  try {
    server.Execute("CREATE DATABASE " + Quote(dialect, name));
  } catch (const OdbcError& error) {
    if (dialect.existsState.empty() || !error.HasState(dialect.existsState, dialect.existsNative)) {
      throw;
    }
  }
}

void Repository::Create(const std::vector<DbColumn>& columns, std::vector<std::string>* left) {
  const std::vector<SchemaStatement> statements = CreateStatements(dialect_, columns);
  std::size_t made = 0;
  bool held = false;
  try {
    Transaction transaction(connection_);
    held = transaction.Held();
    for (; made < statements.size(); ++made) {
      connection_.Execute(statements[made].sql);
    }
    connection_.Execute("INSERT INTO TBCFGPZ (CID, CORD, CDEF, CVLIST) VALUES (?, ?, '', ?)",
                        {std::string(kVersionRow), std::int64_t{kSchemaVersion}, std::string(kSchemaId)});
    for (std::size_t i = 0; i < columns.size(); ++i) {
      connection_.Execute(ConfigRowInsertSql(), ConfigRowParams(dialect_, columns[i], static_cast<int>(i)));
    }
    transaction.Commit();
  } catch (const OdbcError&) {
    // A server that commits each change of its schema by itself (MySQL, Oracle), or a driver that could hold no
    // transaction, has kept the tables made before the failure, and a database that holds them without the version
    // row can be neither connected to nor dropped. What this run made and still stands is taken out again, the last
    // first; a table in the way that was there before made its own statement fail and stays. The failure that is
    // reported is the first. Any other server has taken everything back with the transaction, and nothing is looked
    // for.
    if (held && !dialect_.schemaChangesCommit) {
      throw;
    }
    for (const SchemaUndo& undo : UndoStatements(dialect_, std::span(statements).first(made))) {
      if (!MayStand(undo.find)) {
        continue;
      }
      try {
        connection_.Execute(undo.drop);
      } catch (const OdbcError&) {
        if (left) {
          left->push_back(undo.name);
        }
      }
    }
    throw;
  }
}

bool Repository::Listed(const std::string& id) {
  try {
    return Count("SELECT COUNT(*) FROM TBCFGPZ WHERE CID = ?", {id}) > 0;
  } catch (const OdbcError& error) {
    // As for a part of a failed New: a row that cannot be looked for over a lost link may well stand.
    return error.LinkFailed() || connection_.Lost();
  }
}

bool Repository::MayStand(const std::string& query) {
  try {
    connection_.Query(query);
    return true;
  } catch (const OdbcError& error) {
    // Over a link that is lost the part cannot be looked for, and may well stand: it is named with those that would
    // not go. Not every driver knows its link to be lost, but the look's failure says so.
    return error.LinkFailed() || connection_.Lost();
  }
}

void Repository::Drop() {
  // Each statement on its own, so that a half-made schema can still be removed.
  std::optional<OdbcError> first;
  for (const std::string& statement : DropStatements(dialect_)) {
    try {
      connection_.Execute(statement);
    } catch (const OdbcError& error) {
      if (!first) {
        first = error;
      }
    }
  }
  if (first) {
    throw *first;
  }
}

bool Repository::CheckVersion(std::string* failure) {
  try {
    Statement row = connection_.Query("SELECT CORD, CVLIST FROM TBCFGPZ WHERE CID = ?", {std::string(kVersionRow)});
    if (!row.Fetch()) {
      return false;
    }
    const auto version = row.Int(0);
    const auto id = row.Text(1);
    return version && *version < 0 && id && *id == kSchemaId;
  } catch (const OdbcError& error) {
    if (failure) {
      *failure = error.Text();
    }
    return false;
  }
}

std::vector<DbColumn> Repository::LoadColumns() {
  std::vector<DbColumn> columns = DefaultColumns();
  {
    Statement shape = connection_.Query("SELECT * FROM TBMAINZY WHERE CID = 0");
    const int count = shape.ColumnCount();
    for (int i = kFixedColumns; i < count; ++i) {
      const ColumnInfo info = shape.Describe(i);
      DbColumn column;
      column.name = info.name;
      column.type = TypeFromDriver(info.sqlType);
      column.scale = column.type == ColumnType::Decimal ? info.scale : 0;
      column.order = i;
      columns.push_back(column);
    }
  }
  if (dialect_.kind == DbKind::Sqlite) {
    // This driver reports a decimal without its scale; the declared type has it.
    Statement info = connection_.Query("PRAGMA table_info(TBMAINZY)");
    while (info.Fetch()) {
      const std::string name = info.Text(1).value_or("");
      const std::string type = info.Text(2).value_or("");
      const auto comma = type.find(',');
      for (DbColumn& column : columns) {
        if (column.name == name && comma != std::string::npos) {
          column.scale = static_cast<int>(ParseInteger(type.substr(comma + 1, type.find(')') - comma - 1)).value_or(0));
        }
      }
    }
  }
  for (std::size_t i = 0; i < columns.size(); ++i) {
    DbColumn& column = columns[i];
    Statement row = connection_.Query(
        "SELECT CNAME, CTYPE, CDEF, CVISIBLE, CWIDTH, CVLIST, CBENUM, CORD FROM TBCFGPZ WHERE CID = ?",
        {FoldName(dialect_, column.name)});
    if (!row.Fetch()) {
      continue;
    }
    const std::string name = row.Text(0).value_or("");
    const std::int64_t type = row.Int(1).value_or(0);
    if (i < kFixedColumns) {
      if (!name.empty()) {
        column.displayName = name;
      }
    } else {
      column.displayName = name;
      // The stored type is what the column was made as; drivers report some types as others (booleans as text).
      if (IsKnownType(type)) {
        column.type = static_cast<ColumnType>(type);
      }
      if (column.type != ColumnType::Decimal) {
        column.scale = 0;
      }
      column.defaultValue = row.Text(2).value_or("");
      column.valueList = row.Text(5).value_or("");
      column.enumerationOnly = row.Int(6).value_or(0) != 0;
    }
    column.visible = row.Int(3).value_or(0) != 0;
    column.width = row.Int(4).value_or(0);
    column.order = static_cast<int>(row.Int(7).value_or(column.order));
  }
  for (DbColumn& column : columns) {
    if (column.width == 0) {
      column.width = kWholeWidth / static_cast<std::int64_t>(columns.size());
    }
    if (column.displayName.empty()) {
      column.displayName = column.name;
    }
  }
  // Whether each user column has its index, by the dialect's catalogue.
  for (std::size_t i = kFixedColumns; i < columns.size(); ++i) {
    DbColumn& column = columns[i];
    column.hasIndex = column.type != ColumnType::File && HasIndex(column.name);
  }
  return columns;
}

void Repository::SaveColumn(const DbColumn& column, int position) {
  const std::int64_t changed = connection_.Execute(
      "UPDATE TBCFGPZ SET CNAME = ?, CTYPE = ?, CDEF = ?, CORD = ?, CVISIBLE = ?, CWIDTH = ?, CVLIST = ?, CBENUM = ? "
      "WHERE CID = ?",
      {column.displayName, std::int64_t{static_cast<int>(column.type)}, column.defaultValue, std::int64_t{position},
       std::int64_t{column.visible ? 1 : 0}, column.width, column.valueList,
       std::int64_t{column.enumerationOnly ? 1 : 0}, FoldName(dialect_, column.name)});
  ListIfUnlisted(changed, column, position);
}

void Repository::ListIfUnlisted(std::int64_t changed, const DbColumn& column, int position) {
  // A column that another program made, or whose row went, has no row to change; it is given one, or what was saved
  // would be gone at the next connection. Some servers count only the rows whose values changed, so a row that an
  // update left as it was is looked for before one is made.
  if (changed != 0) {
    return;
  }
  const bool listed =
      connection_.Query("SELECT CID FROM TBCFGPZ WHERE CID = ?", {FoldName(dialect_, column.name)}).Fetch();
  // Nor is a row made for a column that another window or program deleted while this one still listed it: the row
  // would stay behind, and a column added later under that name could not have its own. The fixed three always stay.
  const std::vector<DbColumn> fixed = DefaultColumns();
  const bool fixedColumn = std::ranges::any_of(fixed, [&column](const DbColumn& f) { return f.name == column.name; });
  if (!listed && (fixedColumn || HasColumn(column.name))) {
    connection_.Execute(ConfigRowInsertSql(), ConfigRowParams(dialect_, column, position));
  }
}

void Repository::CreateIndex(const DbColumn& column) {
  connection_.Execute("CREATE INDEX " + Quote(dialect_, IndexName(dialect_, column.name)) + " ON TBMAINZY (" +
                      Quote(dialect_, column.name) + ")");
}

bool Repository::HasColumn(std::string_view name) {
  const std::string held = HeldName(dialect_, name);
  Statement shape = connection_.Query("SELECT * FROM TBMAINZY WHERE CID = 0");
  for (int i = 0; i < shape.ColumnCount(); ++i) {
    if (shape.Describe(i).name == held) {
      return true;
    }
  }
  return false;
}

bool Repository::HasIndex(std::string_view column) {
  if (dialect_.indexCount.empty()) {
    return false;
  }
  try {
    return connection_.QueryInt(std::string(dialect_.indexCount), {IndexName(dialect_, column)}).value_or(0) > 0;
  } catch (const OdbcError&) {
    return false;
  }
}

void Repository::AddColumn(const DbColumn& column, int position, bool* rowLeft) {
  const std::string id = FoldName(dialect_, column.name);
  bool held = false;
  bool listed = false;
  bool made = false;
  try {
    Transaction transaction(connection_);
    held = transaction.Held();
    connection_.Execute(ConfigRowInsertSql(), ConfigRowParams(dialect_, column, position));
    listed = true;
    connection_.Execute("ALTER TABLE TBMAINZY ADD " + ColumnDefinition(dialect_, column));
    made = true;
    if (column.hasIndex && column.type != ColumnType::File) {
      CreateIndex(column);
    }
    transaction.Commit();
  } catch (const OdbcError&) {
    // A server that commits each change of its schema by itself (MySQL, Oracle), or a driver that held no
    // transaction, has kept what came before the failure: the row, and the column once it was made. They are taken
    // out again, so that the schema is as it was and the column can be asked for anew. The failure that is reported
    // is the first.
    bool columnGone = !made;
    try {
      if (made && HasColumn(column.name)) {
        connection_.Execute("ALTER TABLE TBMAINZY DROP COLUMN " + Quote(dialect_, column.name));
      }
      columnGone = true;
      if (listed) {
        connection_.Execute("DELETE FROM TBCFGPZ WHERE CID = ?", {id});
      }
    } catch (const OdbcError&) {
      // A column that could not be taken out shows, with its row, when the columns are read again. A row whose
      // column is gone does not, and keeps a column of its name from being added until it is removed: it is named
      // where it is found, or where it cannot be looked for over a link that is lost and may well stand. A held
      // transaction has taken it back, unless the server committed it with a change of its schema.
      if (rowLeft && listed && columnGone && (!held || dialect_.schemaChangesCommit)) {
        *rowLeft = Listed(id);
      }
    }
    throw;
  }
}

void Repository::RebuildDecimal(const DbColumn& column) {
  // SQLite cannot change a column's type: a new column takes the rounded values and the old one's name.
  const std::string name = Quote(dialect_, column.name);
  const std::string scratch = Quote(dialect_, column.name + "0rebuilt");
  connection_.Execute("ALTER TABLE TBMAINZY ADD " + scratch + " " + SqlTypeName(dialect_, column.type, column.scale));
  connection_.Execute("UPDATE TBMAINZY SET " + scratch + " = ROUND(" + name + ", " + std::to_string(column.scale) +
                      ")");
  if (column.hasIndex) {
    connection_.Execute(DropIndexSql(dialect_, column.name));
  }
  connection_.Execute("ALTER TABLE TBMAINZY DROP COLUMN " + name);
  connection_.Execute("ALTER TABLE TBMAINZY RENAME COLUMN " + scratch + " TO " + name);
  if (column.hasIndex) {
    CreateIndex(column);
  }
}

void Repository::ModifyColumn(const DbColumn& before, const DbColumn& after, int position) {
  Transaction transaction(connection_);
  SaveColumn(after, position);
  DbColumn indexed = after;
  indexed.hasIndex = before.hasIndex;
  if (after.type == ColumnType::Decimal && after.scale != before.scale) {
    if (dialect_.kind == DbKind::Sqlite) {
      RebuildDecimal(indexed);
    } else {
      connection_.Execute(AlterTypeSql(dialect_, after.name, SqlTypeName(dialect_, after.type, after.scale)));
    }
  }
  if (after.hasIndex != before.hasIndex && after.type != ColumnType::File) {
    if (after.hasIndex) {
      CreateIndex(after);
    } else {
      connection_.Execute(DropIndexSql(dialect_, after.name));
    }
  }
  transaction.Commit();
}

void Repository::DeleteColumn(const DbColumn& column) {
  const std::string id = FoldName(dialect_, column.name);
  bool unindexed = false;
  bool unlisted = false;
  try {
    Transaction transaction(connection_);
    if (column.hasIndex) {
      connection_.Execute(DropIndexSql(dialect_, column.name));
      unindexed = true;
    }
    // A column that another program made has no row to put back.
    unlisted = connection_.Execute("DELETE FROM TBCFGPZ WHERE CID = ?", {id}) != 0;
    connection_.Execute("ALTER TABLE TBMAINZY DROP COLUMN " + Quote(dialect_, column.name));
    transaction.Commit();
  } catch (const OdbcError&) {
    // A server that commits each change of its schema by itself (MySQL, Oracle), or a driver that held no
    // transaction, has dropped the index, and the row with it, before the column failed to go. Where they are gone
    // they are put back, so that the column, whose values are all still there, keeps its settings and its index and
    // can be deleted anew. The failure that is reported is the first.
    try {
      if (unlisted && Count("SELECT COUNT(*) FROM TBCFGPZ WHERE CID = ?", {id}) == 0) {
        connection_.Execute(ConfigRowInsertSql(), ConfigRowParams(dialect_, column, column.order));
      }
      if (unindexed && !HasIndex(column.name)) {
        CreateIndex(column);
      }
    } catch (const OdbcError&) {
      // What could not be put back shows when the columns are read again.
    }
    throw;
  }
}

void Repository::SaveOrder(const std::vector<DbColumn>& columns) {
  Transaction transaction(connection_);
  for (const DbColumn& column : columns) {
    const std::int64_t changed = connection_.Execute("UPDATE TBCFGPZ SET CORD = ? WHERE CID = ?",
                                                     {std::int64_t{column.order}, FoldName(dialect_, column.name)});
    ListIfUnlisted(changed, column, column.order);
  }
  transaction.Commit();
}

std::string Repository::ValueMarker(const DbColumn& column) const {
  // SQLite keeps whatever digits it is given; the declared scale rounds them as other servers do.
  if (column.type == ColumnType::Decimal && dialect_.kind == DbKind::Sqlite) {
    return "ROUND(?, " + std::to_string(column.scale) + ")";
  }
  return "?";
}

void Repository::CheckKept(const DbColumn& column, const Param& value) const {
  if (column.type != ColumnType::Decimal || dialect_.kind != DbKind::Sqlite) {
    return;
  }
  const auto* text = std::get_if<std::string>(&value);
  const std::optional<std::size_t> digits = text ? RoundedDigits(*text, column.scale) : std::nullopt;
  if (digits && *digits > static_cast<std::size_t>(kSqliteDecimalDigits)) {
    throw DigitsNotKept(column.displayName, kSqliteDecimalDigits);
  }
}

std::string Repository::StoreFile(StoredFile& file) {
  file.id = NewBlobId();
  connection_.Execute("INSERT INTO TBIMGTX (CID, CFNAME, CVAL) VALUES (?, ?, ?)", {file.id, file.fileName, file.bytes});
  return file.id;
}

void Repository::DeleteFile(const std::string& id) { connection_.Execute("DELETE FROM TBIMGTX WHERE CID = ?", {id}); }

std::int64_t Repository::Insert(const std::vector<DbColumn>& columns, std::vector<Param> values,
                                std::vector<StoredFile>& images, std::vector<std::optional<StoredFile>> files) {
  // Before anything is written: without a transaction the pictures would stay without their record.
  for (std::size_t i = 0; i < values.size() && kFixedColumns + i < columns.size(); ++i) {
    CheckKept(columns[kFixedColumns + i], values[i]);
  }
  Transaction transaction(connection_);
  std::string imageIds;
  for (StoredFile& image : images) {
    imageIds += (imageIds.empty() ? "" : ";") + StoreFile(image);
  }
  values.resize(columns.size() - kFixedColumns);
  files.resize(values.size());
  std::string names = "CTIME, CIMAGE";
  std::string marks = std::string(dialect_.now) + ", ?";
  std::vector<Param> params{imageIds};
  std::optional<std::int64_t> id;
  if (!dialect_.nextId.empty()) {
    id = connection_.QueryInt(std::string(dialect_.nextId));
    names = "CID, " + names;
    marks = "?, " + marks;
    params.insert(params.begin(), id.value_or(0));
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    const DbColumn& column = columns[kFixedColumns + i];
    if (column.type == ColumnType::File && files[i]) {
      StoreFile(*files[i]);
      values[i] = FileCellText({files[i]->id, files[i]->fileName});
    }
    names += ", " + Quote(dialect_, column.name);
    marks += ", " + ValueMarker(column);
    params.push_back(values[i]);
  }
  connection_.Execute("INSERT INTO TBMAINZY (" + names + ") VALUES (" + marks + ")", params);
  if (!id) {
    try {
      id = connection_.QueryInt(std::string(dialect_.lastId));
    } catch (const OdbcError&) {
      // Without a transaction the record stands once its insert ran: reported as failed, it would be filed again.
      if (transaction.Held()) {
        throw;
      }
    }
  }
  transaction.Commit();
  return id.value_or(0);
}

Statement Repository::QueryField(std::int64_t record, const DbColumn& column) {
  return connection_.Query("SELECT " + Quote(dialect_, column.name) + " FROM TBMAINZY WHERE CID = ?", {record});
}

bool Repository::UpdateField(std::int64_t record, const DbColumn& column, const Param& value) {
  CheckKept(column, value);
  return connection_.Execute(
             "UPDATE TBMAINZY SET " + Quote(dialect_, column.name) + " = " + ValueMarker(column) + " WHERE CID = ?",
             {value, record}) > 0;
}

bool Repository::ReplaceFile(std::int64_t record, const DbColumn& column, StoredFile file) {
  return SetFileCell(record, column, std::move(file));
}

bool Repository::ClearFile(std::int64_t record, const DbColumn& column) {
  return SetFileCell(record, column, std::nullopt);
}

bool Repository::SetFileCell(std::int64_t record, const DbColumn& column, std::optional<StoredFile> file) {
  Transaction transaction(connection_);
  LockForWriting(connection_, dialect_);
  Statement row = QueryField(record, column);
  if (!row.Fetch()) {
    return false;
  }
  const auto old = ParseFileCell(row.Text(0).value_or(""));
  std::string cell;
  if (file) {
    StoreFile(*file);
    cell = FileCellText({file->id, file->fileName});
  }
  // The cell names its new file before the old one goes: where the driver holds no transaction, a failure between
  // them leaves a blob that no cell names, not a cell whose file is gone.
  UpdateField(record, column, cell);
  if (old) {
    DeleteFile(old->id);
  }
  transaction.Commit();
  return true;
}

std::optional<StoredFile> Repository::ReadFile(const std::string& id) {
  Statement row = connection_.Query("SELECT CFNAME, CVAL FROM TBIMGTX WHERE CID = ?", {id});
  if (!row.Fetch()) {
    return std::nullopt;
  }
  StoredFile file{id, row.Text(0).value_or(""), {}};
  file.bytes = row.Bytes(1).value_or(Blob{});
  return file;
}

bool Repository::UpdateFile(const std::string& id, const Blob& bytes) {
  // Counted first: some drivers report no row count for a statement with data at execution.
  if (connection_.QueryInt("SELECT COUNT(*) FROM TBIMGTX WHERE CID = ?", {id}).value_or(0) == 0) {
    return false;
  }
  connection_.Execute("UPDATE TBIMGTX SET CVAL = ? WHERE CID = ?", {bytes, id});
  return true;
}

void Repository::Delete(const std::vector<DbColumn>& columns, const std::vector<std::int64_t>& records) {
  std::string fields = "CIMAGE";
  for (std::size_t i = kFixedColumns; i < columns.size(); ++i) {
    if (columns[i].type == ColumnType::File) {
      fields += ", " + Quote(dialect_, columns[i].name);
    }
  }
  Transaction transaction(connection_);
  LockForWriting(connection_, dialect_);
  for (std::int64_t record : records) {
    std::vector<std::string> blobs;
    {
      Statement row = connection_.Query("SELECT " + fields + " FROM TBMAINZY WHERE CID = ?", {record});
      if (!row.Fetch()) {
        continue;
      }
      blobs = SplitIds(row.Text(0).value_or(""));
      for (int i = 1; i < row.ColumnCount(); ++i) {
        if (const auto cell = ParseFileCell(row.Text(i).value_or(""))) {
          blobs.push_back(cell->id);
        }
      }
    }
    // The record goes before its blobs: where the driver holds no transaction, a failure between them leaves blobs
    // that no record names, not a record whose images are gone.
    connection_.Execute("DELETE FROM TBMAINZY WHERE CID = ?", {record});
    for (const std::string& blob : blobs) {
      DeleteFile(blob);
    }
  }
  transaction.Commit();
}

std::int64_t Repository::Count(const std::string& sql, const std::vector<Param>& params) {
  return connection_.QueryInt(sql, params).value_or(0);
}

}  // namespace skylarq::db
