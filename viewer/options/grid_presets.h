#pragma once

#include <QDialog>

#include "viewer/options/grids.h"

namespace skylarq {

class NamedListEditor;

inline constexpr int kMaxGridPresetName = 255;

/// Why preset `index` of `presets` cannot take `name`, as a text key; empty when it can. Its own name is fine; the
/// name of the factory settings and another preset's exact name are not. `index` -1 checks the name of a new preset,
/// which may take the factory settings' name.
const char* GridPresetNameObjection(const QList<GridPreset>& presets, int index, const QString& name);

/// The name as a preset keeps it: trimmed and cut to its longest.
QString GridPresetName(const QString& typed);

/// Renames, removes, orders, imports and exports a working copy of the grid presets.
class GridPresetManager : public QDialog {
 public:
  GridPresetManager(QWidget* parent, QList<GridPreset> presets);
  const QList<GridPreset>& Presets() const { return presets_; }

  /// Reads a preset file into the working list; a damaged file is reported and leaves the list as it was.
  void Import(const QString& path);

 private:
  QList<GridPreset> presets_;
  NamedListEditor* editor_;
};

}  // namespace skylarq
