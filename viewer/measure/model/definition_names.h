#pragma once

// The names the user gives custom types, result columns and rows, and what the dialogs that edit them refuse.

#include <QString>
#include <span>
#include <vector>

#include "viewer/measure/model/definitions.h"

namespace skylarq {

/// The longest name a column or a row keeps.
inline constexpr int kMaxColumnName = 127;

/// A type's steps as the type list shows them: their names, joined by "; ".
QString StepsText(std::span<const MeaType> steps);

/// Whether a new custom type may not take the name: that of an object type, or of one of the custom types of
/// `definitions`. Letter case counts.
bool IsTakenTypeName(const QString& name, const Definitions& definitions);

/// The name a column or row keeps: trimmed, and cut to `kMaxColumnName`.
QString ColumnName(const QString& typed);
/// Whether a column or row may not take the name: that of a built-in column, or one of `names`.
bool IsTakenColumnName(const QString& name, std::span<const QString> names);

/// A new custom type with a new id, no label items and the members' own labels shown.
CustomMeaType NewCustomType(const QString& name, std::vector<MeaType> steps);

}  // namespace skylarq
