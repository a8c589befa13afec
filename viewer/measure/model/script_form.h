#pragma once

// What the dialog that adds a script definition offers and checks, without its widgets.

#include <QString>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "viewer/measure/model/definitions.h"

namespace skylarq {

/// A column a script can fill: a built-in one, or a user column.
struct ScriptColumnChoice {
  QString text;
  int32_t column = kScriptUserColumn;
  std::string columnId;
};
/// The built-in columns in their order, then the user's columns.
std::vector<ScriptColumnChoice> ScriptColumnChoices(const Definitions& definitions);

/// What a script runs over: objects of a type, instances of a custom type, or a whole layer for a user row.
struct ScriptTargetChoice {
  QString text;
  MeaType type = MeaType::None;
  std::string customTypeId;
  std::string rowId;
};
/// The object types, then the custom types, then the user's rows.
std::vector<ScriptTargetChoice> ScriptTargetChoices(const Definitions& definitions);
/// The target chosen when the dialog opens: the straight line.
inline constexpr int kDefaultScriptTarget = 3;

/// The names of the kinds of value, in the order of `ValueKind`.
std::vector<QString> ValueKindNames();
/// The kind a column's values usually are.
ValueKind PresetKindOfColumn(const ScriptColumnChoice& column);

struct ScriptForm {
  int column = -1;  ///< in `ScriptColumnChoices`; -1 for none
  int target = kDefaultScriptTarget;
  ValueKind kind = ValueKind::Real;
  QString path;
};

/// Why the form was refused, and the field to go back to.
struct ScriptFormRefusal {
  enum class Field { Column, Path, None };
  Field field = Field::None;
  QString message;
};

/// The new definition the form describes, with a new id; or why not: no column, a file that cannot be read or is
/// empty, a script that does not compile or whose chunk fails (Lua's message), or a second definition for the same
/// column and target. A file that is not UTF-8 is taken as Latin-1.
std::variant<ScriptDefinition, ScriptFormRefusal> CompleteScriptForm(const ScriptForm& form,
                                                                     const Definitions& definitions);

}  // namespace skylarq
