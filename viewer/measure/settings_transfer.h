#pragma once

#include <QString>

#include "viewer/measure/model/column_layout.h"

namespace skylarq {

class DefinitionStore;

/// Writes the user's custom types, columns, rows, scripts and column presets and these columns as a bundle file,
/// whole or not at all; says so when it cannot.
bool ExportMeasureSettings(const DefinitionStore& store, const QString& path, const ColumnLayout& columns);

/// Reads a bundle file and keeps every part of it, or, when any part cannot be read or kept, none; says why then.
/// Scripts that are compiled code rather than text are refused with the rest.
bool ImportMeasureSettings(DefinitionStore& store, const QString& path);

}  // namespace skylarq
