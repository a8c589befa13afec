#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "viewer/db/model/schema.h"

class QWidget;

namespace skylarq::db {

// What the column dialog may change: everything of a new column; not the name and type of a stored one, whose records
// hold values of that type under that name; only the display name of a fixed one.
enum class ColumnEdit { New, Stored, Fixed };

// One column's settings. `others` are the other columns, whose names and display names it must not repeat. `keep`,
// when given, takes the column on OK; while it fails, the dialog stays open with what was entered. Nothing when the
// user cancels.
std::optional<DbColumn> AskColumn(DbColumn column, std::vector<DbColumn> others, ColumnEdit edit, QWidget* parent,
                                  const std::function<bool(const DbColumn&)>& keep = {});

// The columns of a new database, the fixed ones first, in their order.
std::optional<std::vector<DbColumn>> AskNewColumns(QWidget* parent);

// Which of these columns the list shows, one flag for each; at least two stay.
std::optional<std::vector<bool>> AskShownColumns(const std::vector<DbColumn>& columns, QWidget* parent);

}  // namespace skylarq::db
