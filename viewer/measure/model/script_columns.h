#pragma once

#include <QString>
#include <optional>

#include "viewer/measure/model/column_layout.h"
#include "viewer/measure/model/definitions.h"
#include "viewer/measure/model/mobj.h"

namespace skylarq {

/// Everything a script's text depends on besides the objects: the calibration, the unit, the angle unit and the
/// decimals.
QString ScriptUnitsStamp(const MeasureDisplay& display, const ViewState& view);

/// The unit that goes after a script's value in a label, by the kind of value; empty when labels carry no unit.
QString ScriptValueSuffix(ValueKind kind, const MeasureDisplay& display, bool calibrated);

/// The label lines of the scripts that the object's label shows, each after a line feed: "caption: value" when the
/// label shows several values, else the value alone. Scripts without a text are left out.
QString ScriptLabelLines(const Mobj& object);

/// Whether a script fills a column of the result list's layout (a built-in column or a user column).
bool ScriptFillsColumn(const ScriptDefinition& script, const ColumnKey& layoutColumn);

/// The text a script gives an object in a column of the result list's layout (a built-in column or a user column); none
/// when no script is defined for the object's type and that column.
std::optional<QString> ScriptCellText(const Mobj& object, const ColumnKey& layoutColumn);
/// The number behind that text, converted as the text is; none when there is no such script or it gave no number.
std::optional<double> ScriptCellNumber(const Mobj& object, const ColumnKey& layoutColumn);

/// A value row for every script column of the object's type, its text or "N/A".
void AddScriptValueRows(const Mobj& object, ResultItems& items, bool useCache);

}  // namespace skylarq
