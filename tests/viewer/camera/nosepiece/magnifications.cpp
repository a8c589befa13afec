// The magnifications of the run, set apart from the test: the calibration's file types and the pictures' cannot meet
// in one file.

#include <QStringList>

#include "viewer/calibration/options_store.h"
#include "viewer/view/shell.h"

namespace skylarq::camera {

bool UseMagnifications(Shell& shell, const QStringList& names) {
  MagnificationTable table;
  for (const QString& name : names) table.Add({name, 1e6, "µm"});
  return shell.Service<OptionsStore>().SetMagnifications(table);
}

}  // namespace skylarq::camera
