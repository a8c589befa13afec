#pragma once

// Custom measurements: groups of a layer whose members were drawn one after the other for a measurement type of the
// user's own, and the scripts that compute their values and those of whole layers.

#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/measure/model/column_layout.h"
#include "viewer/measure/model/definitions.h"
#include "viewer/measure/model/layer_set.h"

namespace skylarq {

/// The custom type of a group: the one with its id, else, for pictures of older versions, the one with its name.
const CustomMeaType* CustomTypeOfGroup(const ObjectGroup& group, const Definitions& definitions);

/// The label keys of a group that it can show: "name", and the scripts defined for its custom type.
std::vector<std::string> KnownGroupKeys(const ObjectGroup& group, const Definitions& definitions);

/// The result-list row of the custom measurement that holds the object, as scripts are told it; none when it is in
/// none, or has no layer.
std::optional<int> GroupNumberOf(const Mobj& object);

/// The text of a script over a group's members in their order; empty when the group is not finished or has none.
QString GroupScriptText(const Layer& layer, const ObjectGroup& group, const ScriptDefinition& script);

/// The text of a user row's script over every measured object of the layer in its order (texts, scale bars and
/// arrows left out); empty when there is none.
QString LayerScriptText(const Layer& layer, const ScriptDefinition& script);

/// A custom measurement's cell in a result-list column: its display name in the
/// name column, else the text of its type's script for the column; empty when there is none.
QString GroupCellText(const Layer& layer, const ObjectGroup& group, const ColumnKey& layoutColumn);

/// The number behind a custom measurement's cell in a column: what its type's script gave there; none when it gave
/// no number or no script fills the column.
std::optional<double> GroupCellNumber(const Layer& layer, const ObjectGroup& group, const ColumnKey& layoutColumn);

/// The rows of a custom measurement in the property pane: its name, the choices of its label, the label's colour
/// (the user's label colour as the automatic one) and whether its members show labels of their own.
void AddGroupResultItems(const Layer& layer, int group, ResultItems& items);

/// A user row's cell in a result-list column: the text of the row's script for the column over the whole layer, or
/// "N/A" when the layer has nothing to run it over; none when no script fills that column of the row.
std::optional<QString> RowCellText(const Layer& layer, std::string_view rowId, const ColumnKey& layoutColumn);

/// A group's label: its name when its keys ask for it, then the lines of its scripts; empty when it shows none.
QString GroupLabelText(const Layer& layer, const ObjectGroup& group);

}  // namespace skylarq
