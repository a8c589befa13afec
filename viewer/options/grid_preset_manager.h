#pragma once

#include <QDialog>

#include "viewer/calibration/grids.h"

namespace skylarq {

class NamedListEditor;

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
