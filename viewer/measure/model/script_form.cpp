/*
 * Supplies the choices for a form that adds a script, and turns the filled form into a
 * ScriptDefinition or a refusal naming the field at fault. The form holds positions in the lists
 * of ScriptColumnChoices() and ScriptTargetChoices(), and CompleteScriptForm() builds both lists
 * again to resolve them. The definitions must therefore be the same as when the form was filled,
 * or a position may mean another entry.
 */
#include "viewer/measure/model/script_form.h"

#include <QFileInfo>
#include <algorithm>

#include "viewer/calibration/digest_file.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/lua_bridge.h"
#include "viewer/measure/model/values.h"

namespace skylarq {
namespace {

constexpr const char* kValueKindKeys[] = {"ids_real",  "ids_sheet5", "ids_angle", "ids_sheet4",
                                          "ids_perct", "ids_bool",   "ids_str"};

struct ColumnKind {
  int32_t column;
  ValueKind kind;
};
// Keyed by column id, in no order that matters, as the search is linear.
constexpr ColumnKind kColumnKinds[] = {
    {3, ValueKind::Length},   {5, ValueKind::Length},  {9, ValueKind::Length},  {10, ValueKind::Length},
    {11, ValueKind::Length},  {14, ValueKind::Length}, {16, ValueKind::Length}, {20, ValueKind::Length},
    {21, ValueKind::Length},  {4, ValueKind::Area},    {6, ValueKind::Angle},   {13, ValueKind::Angle},
    {17, ValueKind::Percent},
};

ScriptFormRefusal Refuse(ScriptFormRefusal::Field field, const QString& message) { return {field, message}; }

}  // namespace

// Built-in columns come first, then the user's. Those share one column number and are told apart
// by columnId.
std::vector<ScriptColumnChoice> ScriptColumnChoices(const Definitions& definitions) {
  std::vector<ScriptColumnChoice> choices;
  for (const LuaColumn& column : LuaColumnIds()) choices.push_back({Tr(column.textKey), column.id, {}});
  for (const ColumnType& column : definitions.columns) choices.push_back({column.name, kScriptUserColumn, column.id});
  return choices;
}

std::vector<ScriptTargetChoice> ScriptTargetChoices(const Definitions& definitions) {
  std::vector<ScriptTargetChoice> choices;
  for (const MeaType type : LuaObjectTypes()) choices.push_back({FormatTypeName(type), type});
  for (const CustomMeaType& type : definitions.customTypes) {
    choices.push_back({type.name, MeaType::MeaObj, type.id});
  }
  for (const RowType& row : definitions.rows) {
    // Statistic rows are left out, so a position in this list is not a position in
    // definitions.rows.
    if (!IsStatisticRowGuid(row.id)) choices.push_back({row.name, MeaType::None, {}, row.id});
  }
  return choices;
}

std::vector<QString> ValueKindNames() {
  std::vector<QString> names;
  for (const char* key : kValueKindKeys) names.push_back(Tr(key));
  return names;
}

// A column that the table lacks gets Real: column 6 gives Angle, column 7 gives Real.
ValueKind PresetKindOfColumn(const ScriptColumnChoice& column) {
  const auto found = std::ranges::find(kColumnKinds, column.column, &ColumnKind::column);
  return found == std::end(kColumnKinds) ? ValueKind::Real : found->kind;
}

std::variant<ScriptDefinition, ScriptFormRefusal> CompleteScriptForm(const ScriptForm& form,
                                                                     const Definitions& definitions) {
  using Field = ScriptFormRefusal::Field;
  const std::vector<ScriptColumnChoice> columns = ScriptColumnChoices(definitions);
  // Also catches -1, a position with no entry; ssize() is signed, so the comparison holds for it.
  if (form.column < 0 || form.column >= std::ssize(columns)) return Refuse(Field::Column, Tr("ids_errnullname"));
  const ScriptColumnChoice& column = columns[form.column];

  const QString path = form.path.trimmed();
  // An empty path, a folder, a missing file and a failed read all end in the same refusal.
  const std::optional<QByteArray> bytes =
      path.isEmpty() || !QFileInfo(path).isFile() ? std::nullopt : ReadWholeFile(path);
  if (!bytes) return Refuse(Field::Path, Tr("ids_erropenfile"));
  if (bytes->isEmpty()) return Refuse(Field::Path, Tr("ids_errfileformat"));

  ScriptDefinition script{
      .kind = form.kind, .script = ScriptTextFromFile(*bytes), .column = column.column, .columnId = column.columnId};
  // Reported at the path, since the chosen file holds the faulty script.
  if (const std::optional<QString> error = CheckLuaScript(script.script)) return Refuse(Field::Path, *error);

  const std::vector<ScriptTargetChoice> targets = ScriptTargetChoices(definitions);
  if (form.target < 0 || form.target >= std::ssize(targets)) return Refuse(Field::None, Tr("ids_errnullname"));
  const ScriptTargetChoice& target = targets[form.target];
  script.objectType = target.type;
  script.customTypeId = target.customTypeId;
  script.rowId = target.rowId;
  // Must follow the assignments above, because SameTarget() is given the new script with its
  // column and target filled in.
  if (std::ranges::any_of(definitions.scripts,
                          [&](const ScriptDefinition& other) { return SameTarget(other, script); })) {
    return Refuse(Field::None, Tr("ids_sameluaerr"));
  }
  // The id is made only once nothing can be refused any more. Storing the script is left to the
  // caller, as the definitions are const here.
  script.id = NewDefinitionId();
  return script;
}

}  // namespace skylarq
