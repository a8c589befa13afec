#pragma once

#include <QString>

#include "viewer/measure/model/column_layout.h"

namespace skylarq {

/// Writes the user's column presets and these columns as a bundle file, whole or not at all; says so when it cannot.
bool ExportMeasureSettings(const QString& path, const ColumnLayout& columns);

/// Reads a bundle file and keeps every part of it, or, when any part cannot be read or kept, none; says why then.
bool ImportMeasureSettings(const QString& path);

}  // namespace skylarq
