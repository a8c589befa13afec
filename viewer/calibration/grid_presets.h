#pragma once

#include <QList>
#include <QString>

#include "viewer/calibration/grids.h"

namespace skylarq {

inline constexpr int kMaxGridPresetName = 255;

/// Why preset `index` of `presets` cannot take `name`, as a text key; empty when it can. Its own name is fine; the
/// name of the factory settings and another preset's exact name are not. `index` -1 checks the name of a new preset,
/// which may take the factory settings' name.
const char* GridPresetNameObjection(const QList<GridPreset>& presets, int index, const QString& name);

/// The name as a preset keeps it: trimmed and cut to its longest.
QString GridPresetName(const QString& typed);

}  // namespace skylarq
