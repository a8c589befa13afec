#pragma once

// The names the user gives custom types, result columns, rows and column presets, and what the dialogs that edit them
// refuse.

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

/// A name for a custom type that another took meanwhile: `name` and the first number from 2 in brackets that is not
/// taken, as a copy is named beside a file of the same name.
QString FreeTypeName(const QString& name, const Definitions& kept);
/// The same for a column or row beside `names`, cut so that the number stays within `kMaxColumnName`.
QString FreeColumnName(const QString& name, std::span<const QString> names);
/// The same for a column preset beside `names`, within `kPresetNameLength`.
QString FreePresetName(const QString& name, std::span<const QString> names);

/// A new custom type with a new id, no label items and the members' own labels shown.
CustomMeaType NewCustomType(const QString& name, std::vector<MeaType> steps);

}  // namespace skylarq
