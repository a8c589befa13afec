/*
 * Cleans a typed preset name and finds the reason, if any, why a preset cannot take it, comparing
 * names in their cleaned form.
 */
#include "viewer/calibration/grid_presets.h"

#include "viewer/libs/langpak/langpak.h"

namespace skylarq {

// Trimmed before the cut, so that leading blanks use up none of the length.
QString GridPresetName(const QString& typed) { return typed.trimmed().left(kMaxGridPresetName); }

const char* GridPresetNameObjection(const QList<GridPreset>& presets, int index, const QString& typed) {
  const QString name = GridPresetName(typed);
  if (index >= 0 && name == Tr("ids_fset")) return "ids_errsamename";
  if (index >= 0 && index < presets.size() && presets[index].name == name) return "";
  for (const GridPreset& preset : presets) {
    if (preset.name == name) return "ids_errsamename";
  }
  return "";
}

}  // namespace skylarq
