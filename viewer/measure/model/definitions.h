#pragma once

// The user's own measurement definitions: measurement types composed of several objects, result columns and rows,
// the scripts that fill them, which script values labels show, and presets of the result list's columns. Each kind
// is kept in a file of its own in the user's data folder: a 16-byte id of the kind, then a JSON array of records.
// Records refer to each other by id, never by position, so that replacing one list leaves no reference dangling.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/calibration/measure_kinds.h"

namespace skylarq {

/// What a script's value is, for its unit and its formatting. The numbers are stored.
enum class ValueKind : int32_t { Real = 0, Length = 1, Angle = 2, Area = 3, Percent = 4, Bool = 5, String = 6 };

/// Whether the value of one script definition is shown in a label.
struct LabelItem {
  std::string scriptId;
  bool enabled = false;
  bool operator==(const LabelItem&) const = default;
};

/// The label settings of a label group, a named set of object types ("line", "angle3p").
struct LabelGroupSetting {
  std::string group;
  std::vector<MeaType> types;  ///< not stored: from the table of label groups
  std::vector<LabelItem> labels;
  bool operator==(const LabelGroupSetting&) const = default;
};

/// A measurement type composed of several objects that the user draws one after the other.
struct CustomMeaType {
  std::string id;
  QString name;
  std::vector<MeaType> steps;  ///< in drawing order; only types that scripts can describe
  std::vector<LabelItem> labels;
  bool showSubLabels = true;  ///< the members show their own labels too
  bool operator==(const CustomMeaType&) const = default;
};

/// A user result column, whose values come from script definitions.
struct ColumnType {
  std::string id;
  QString name;
  bool shown = false;  ///< not stored: whether the result list shows it
  bool operator==(const ColumnType&) const = default;
};

/// A user result row, computed over a whole layer; or one of the statistic rows.
struct RowType {
  std::string id;
  QString name;
  bool operator==(const RowType&) const = default;
};

inline constexpr int32_t kScriptUserColumn = 0;

/// One script that computes one result column for one kind of target: every object of a type, every instance of a
/// custom type (`MeaType::MeaObj`), or a whole layer for a user row (`MeaType::None`).
struct ScriptDefinition {
  ValueKind kind = ValueKind::Real;
  std::string id;
  std::string script;                  ///< Lua source, UTF-8
  int32_t column = kScriptUserColumn;  ///< a built-in column of `LuaColumnIds()`, or `kScriptUserColumn`
  MeaType objectType = MeaType::None;
  std::string columnId;      ///< the user column, for `kScriptUserColumn`; else empty
  std::string customTypeId;  ///< the custom type, for `MeaType::MeaObj`; else empty
  std::string rowId;         ///< the user row, for `MeaType::None`; else empty
  bool operator==(const ScriptDefinition&) const = default;
};

struct ColumnPresetItem {
  int32_t column = 0;  ///< 0 the index column, 1..127 a built-in column, 128 a user column
  int32_t width = 0;   ///< pixels
  int32_t visible = 0;
  std::string columnId;  ///< of the user column; else empty
  bool operator==(const ColumnPresetItem&) const = default;
};

/// A named layout of the result list's columns.
struct ColumnPreset {
  QString name;
  std::vector<ColumnPresetItem> items;
  bool operator==(const ColumnPreset&) const = default;
};

/// Everything the six files hold. The row list holds the user's rows only: the statistic rows are made from their
/// switches and never stored.
struct Definitions {
  std::vector<LabelGroupSetting> labelGroups;
  std::vector<CustomMeaType> customTypes;
  std::vector<ColumnType> columns;
  std::vector<RowType> rows;
  std::vector<ScriptDefinition> scripts;
  std::vector<ColumnPreset> presets;
  bool operator==(const Definitions&) const = default;

  const CustomMeaType* FindCustomType(std::string_view id) const;
  const ColumnType* FindColumn(std::string_view id) const;
  const RowType* FindRow(std::string_view id) const;
  const ScriptDefinition* FindScript(std::string_view id) const;
};

/// The six files, in the order they are read: the scripts refer to the types, columns and rows read before them.
enum class DefinitionFile { LabelGroups, CustomTypes, Columns, Rows, Scripts, Presets };
inline constexpr std::array kDefinitionFiles{DefinitionFile::LabelGroups, DefinitionFile::CustomTypes,
                                             DefinitionFile::Columns,     DefinitionFile::Rows,
                                             DefinitionFile::Scripts,     DefinitionFile::Presets};

/// ".jdw", ".joj", ".jco", ".jro", ".jlu", ".jct".
const char* DefinitionFileExtension(DefinitionFile file);

/// The whole content of a file for the definitions' list of that kind: the kind's id, then the JSON array indented
/// by four spaces with sorted keys. Empty when the file should not exist: an empty list, label groups without a
/// single label item.
QByteArray BuildDefinitionFile(DefinitionFile file, const Definitions& definitions);

/// Reads a file's content into the list of its kind, then drops the records that are incomplete. Scripts are linked
/// against the types, columns and rows already in `into`. False, with the list as it was, when the content is not a
/// file of that kind or any record of it cannot be read: one bad record makes the whole file count as damaged.
bool ParseDefinitionFile(DefinitionFile file, QByteArrayView content, Definitions& into);

/// Removes the definitions whose target or column no longer exists, as after a custom type, column or row went, and
/// the label items of scripts that went with them.
void DropOrphanScripts(Definitions& definitions);

/// What start-up does after reading the files: every label group of the fixed table is there with its object types,
/// and label items that name no script for the group's types, or no script with a column, are dropped.
void CompleteLabelGroups(Definitions& definitions);
void ResolveLabelReferences(Definitions& definitions);

/// Whether two scripts fill one column for one target, which the editors allow one script to do.
bool SameTarget(const ScriptDefinition& a, const ScriptDefinition& b);

/// The caption of a script's column: the user column's name, else the built-in column's translated name; empty for
/// neither.
QString ScriptCaption(const ScriptDefinition& script, const Definitions& definitions);
/// The scripts whose values a new object of `type` shows in its label, as its label group says.
std::vector<std::string> DefaultScriptKeys(MeaType type, const Definitions& definitions);
/// The key of a custom type's label item that shows the group's name.
inline constexpr const char* kNameLabelKey = "name";

/// A value that the defaults offer to a label besides the built-in ones: a script's, or a custom type's name.
struct LabelOption {
  std::string key;  ///< the script's id, or `kNameLabelKey`
  QString caption;
  bool enabled = false;
};
/// The scripts that labels of a label group may show: those for one of its types that fill a column, in list order,
/// ticked as the group keeps them; none for a group that is not there.
std::vector<LabelOption> LabelGroupOptions(const Definitions& definitions, std::string_view group);
/// What the label of a custom type's measurements may show: its name first, then the scripts of the type that fill a
/// column, ticked as the type keeps them.
std::vector<LabelOption> CustomTypeLabelOptions(const Definitions& definitions, const CustomMeaType& type);
/// The label items that keep the options as ticked.
std::vector<LabelItem> LabelItemsOf(const std::vector<LabelOption>& options);

/// A new random id, lower case and without braces.
std::string NewDefinitionId();

// The tables the dialogs list and the readers check.

/// The object types that a script can describe and that a custom type can be composed of, in the dialogs' order.
std::span<const MeaType> LuaObjectTypes();
bool IsLuaObjectType(MeaType type);
/// The built-in result columns that a script can fill, with their name keys.
struct LuaColumn {
  int32_t id;
  const char* textKey;
};
std::span<const LuaColumn> LuaColumnIds();
/// The JSON name of a type; "NONE" for one without a name.
const char* MeaTypeJsonName(MeaType type);
/// The type of a JSON name; `MeaType::None` for a name that is not one.
MeaType MeaTypeFromJsonName(std::string_view name);

// The statistic rows.

/// The statistic rows that can close the results; the user chooses which.
enum class StatisticRow { Count, Mean, Maximum, Minimum, StdDev, SampleStdDev };

struct StatisticRowInfo {
  StatisticRow row;
  const char* key;   ///< the identity by which definitions name the row
  const char* name;  ///< the text key of its name
};
/// The six in the order in which they close the results. Their switches are made from them and never stored as rows.
extern const std::array<StatisticRowInfo, 6> kStatisticRows;

bool IsStatisticRowGuid(std::string_view id);

/// A script as read from a file: kept when it is UTF-8, else taken as Latin-1, so that no stored text is malformed.
std::string ScriptTextFromFile(QByteArrayView bytes);

}  // namespace skylarq
