#pragma once

// The three tables of the image database and the record of one column of the record table.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/db/model/dialect.h"
#include "viewer/db/model/odbc.h"

namespace skylarq::db {

inline constexpr std::string_view kRecordTable = "TBMAINZY";
inline constexpr std::string_view kConfigTable = "TBCFGPZ";
inline constexpr std::string_view kImageTable = "TBIMGTX";
// The configuration row that marks a database as ours.
inline constexpr std::string_view kVersionRow = "@VER";
inline constexpr std::string_view kSchemaId = "{c4f30363-df7b-4727-add9-238454d9bb41}";
inline constexpr int kSchemaVersion = -1;
inline constexpr int kFixedColumns = 3;  // CID, CTIME, CIMAGE
inline constexpr int kImagesColumn = 2;  // CIMAGE: the ids of a record's images, split by ";"
// A column's stored width is its share of the list's width, in these parts.
inline constexpr std::int64_t kWholeWidth = 1000000;

struct DbColumn {
  ColumnType type = ColumnType::Text;
  std::string name;
  std::string displayName;
  std::string defaultValue;  // "~" stands for the last value entered
  bool hasIndex = false;
  bool visible = true;
  bool enumerationOnly = false;
  std::int64_t width = 0;  // parts of kWholeWidth; 0 is an equal share
  int order = -1;
  int scale = 0;
  std::string valueList;  // see SplitValueList
};

// CID, CTIME and CIMAGE, with the given display names.
std::vector<DbColumn> DefaultColumns(std::string_view idName = "ID", std::string_view timeName = "Time",
                                     std::string_view imageName = "Image");

// The value list is the items joined by ";", with a ";" inside an item written "$$".
std::vector<std::string> SplitValueList(std::string_view list);
std::string JoinValueList(const std::vector<std::string>& items);
// Whether an item survives the list encoding unchanged.
bool IsStorableListItem(std::string_view item);

// The SQL that declares one user column, after its quoted name.
std::string ColumnDefinition(const Dialect& dialect, const DbColumn& column);

// A statement that makes a part of a new database, and the name of that part as the statement writes it.
struct SchemaStatement {
  enum class Part { Table, Index, Sequence };
  std::string sql;
  Part part;
  std::string name;
};

// The statements that create an empty database with these columns, in order; the configuration rows follow
// through ConfigRowInsert.
std::vector<SchemaStatement> CreateStatements(const Dialect& dialect, const std::vector<DbColumn>& columns);

// How a part made by a creation that failed later is taken out again: a query that runs only while the part is there,
// and the statement that drops it.
struct SchemaUndo {
  std::string find;
  std::string drop;
  std::string name;
};
// For the statements of CreateStatements that ran, the last first. An index has none: it goes with its table.
std::vector<SchemaUndo> UndoStatements(const Dialect& dialect, std::span<const SchemaStatement> made);
std::string ConfigRowInsertSql();
std::vector<Param> ConfigRowParams(const Dialect& dialect, const DbColumn& column, int position);
std::vector<std::string> DropStatements(const Dialect& dialect);

}  // namespace skylarq::db
