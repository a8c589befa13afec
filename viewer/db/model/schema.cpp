#include "viewer/db/model/schema.h"

namespace skylarq::db {

std::vector<DbColumn> DefaultColumns(std::string_view idName, std::string_view timeName, std::string_view imageName) {
  DbColumn id{ColumnType::Int, "CID", std::string(idName), "~", true};
  id.order = 0;
  DbColumn time{ColumnType::Timestamp, "CTIME", std::string(timeName), "~", true};
  time.order = 1;
  DbColumn image{ColumnType::Text, "CIMAGE", std::string(imageName), "~", false};
  image.order = 2;
  return {id, time, image};
}

std::vector<std::string> SplitValueList(std::string_view list) {
  std::vector<std::string> items;
  if (list.empty()) {
    return items;
  }
  std::string item;
  for (std::size_t i = 0; i <= list.size(); ++i) {
    if (i == list.size() || list[i] == ';') {
      items.push_back(item);
      item.clear();
    } else if (list.substr(i, 2) == "$$") {
      item += ';';
      ++i;
    } else {
      item += list[i];
    }
  }
  return items;
}

std::string JoinValueList(const std::vector<std::string>& items) {
  std::string list;
  for (const std::string& item : items) {
    // By place, not by what is written so far: an empty first item must keep its separator.
    if (&item != &items.front()) {
      list += ';';
    }
    for (char c : item) {
      list += c == ';' ? std::string("$$") : std::string(1, c);
    }
  }
  return list;
}

bool IsStorableListItem(std::string_view item) {
  // "$$" reads back as ";", and "$;" would join into "$$$" that reads back differently.
  return item.find("$$") == std::string_view::npos && item.find("$;") == std::string_view::npos &&
         (item.empty() || item.back() != '$');
}

std::string ColumnDefinition(const Dialect& dialect, const DbColumn& column) {
  return Quote(dialect, column.name) + " " + SqlTypeName(dialect, column.type, column.scale);
}

std::vector<SchemaStatement> CreateStatements(const Dialect& dialect, const std::vector<DbColumn>& columns) {
  using Part = SchemaStatement::Part;
  const std::string text256 = std::string(dialect.types.text256);
  const std::string integer = SqlTypeName(dialect, ColumnType::Int);
  const std::string text = SqlTypeName(dialect, ColumnType::Text);
  std::vector<SchemaStatement> statements;
  if (dialect.createSequence) {
    statements.push_back({std::string(*dialect.createSequence), Part::Sequence, "SMAINXL"});
  }
  std::string table = "CREATE TABLE TBMAINZY (" + std::string(dialect.idColumn) + ", CTIME " +
                      SqlTypeName(dialect, ColumnType::Timestamp) + ", CIMAGE " + text;
  for (std::size_t i = kFixedColumns; i < columns.size(); ++i) {
    table += ", " + ColumnDefinition(dialect, columns[i]);
  }
  statements.push_back({table + ")", Part::Table, "TBMAINZY"});
  const auto index = [&](std::string_view column, const std::string& quoted) {
    std::string name = Quote(dialect, IndexName(dialect, column));
    statements.push_back({"CREATE INDEX " + name + " ON TBMAINZY (" + quoted + ")", Part::Index, std::move(name)});
  };
  index("CTIME", "CTIME");
  for (std::size_t i = kFixedColumns; i < columns.size(); ++i) {
    if (columns[i].hasIndex && columns[i].type != ColumnType::File) {
      index(columns[i].name, Quote(dialect, columns[i].name));
    }
  }
  statements.push_back({"CREATE TABLE TBCFGPZ (CID " + text256 + " PRIMARY KEY, CNAME " + text256 +
                            " DEFAULT '', CTYPE " + integer + " DEFAULT 0, CDEF " + text + ", CORD " + integer +
                            " DEFAULT 0, CVISIBLE " + integer + " DEFAULT 0, CWIDTH " +
                            SqlTypeName(dialect, ColumnType::BigInt) + " DEFAULT 0, CVLIST " + text + ", CBENUM " +
                            integer + " DEFAULT 0)",
                        Part::Table, "TBCFGPZ"});
  statements.push_back({"CREATE TABLE TBIMGTX (CID " + text256 + " PRIMARY KEY, CFNAME " + text256 + ", CVAL " +
                            SqlTypeName(dialect, ColumnType::Binary) + ")",
                        Part::Table, "TBIMGTX"});
  return statements;
}

std::vector<SchemaUndo> UndoStatements(const Dialect& dialect, std::span<const SchemaStatement> made) {
  std::vector<SchemaUndo> undo;
  for (auto statement = made.rbegin(); statement != made.rend(); ++statement) {
    if (statement->part == SchemaStatement::Part::Table) {
      undo.push_back(
          {"SELECT * FROM " + statement->name + " WHERE 1 = 0", "DROP TABLE " + statement->name, statement->name});
    } else if (statement->part == SchemaStatement::Part::Sequence) {
      undo.push_back({std::string(dialect.nextId), "DROP SEQUENCE " + statement->name, statement->name});
    }
  }
  return undo;
}

std::string ConfigRowInsertSql() {
  return "INSERT INTO TBCFGPZ (CID, CNAME, CTYPE, CDEF, CORD, CVISIBLE, CWIDTH, CVLIST, CBENUM) VALUES "
         "(?, ?, ?, ?, ?, ?, ?, ?, ?)";
}

std::vector<Param> ConfigRowParams(const Dialect& dialect, const DbColumn& column, int position) {
  return {FoldName(dialect, column.name),
          column.displayName,
          std::int64_t{static_cast<int>(column.type)},
          column.defaultValue,
          std::int64_t{position},
          std::int64_t{column.visible ? 1 : 0},
          column.width,
          column.valueList,
          std::int64_t{column.enumerationOnly ? 1 : 0}};
}

std::vector<std::string> DropStatements(const Dialect& dialect) {
  std::vector<std::string> statements{"DROP TABLE TBIMGTX", "DROP TABLE TBMAINZY", "DROP TABLE TBCFGPZ"};
  if (dialect.createSequence) {
    statements.emplace_back("DROP SEQUENCE SMAINXL");
  }
  return statements;
}

}  // namespace skylarq::db
