#pragma once

namespace skylarq {

class Shell;

/// Length units, magnifications and calibration, rulers, grids and guide lines, the preferences and the targets.
void RegisterOptions(Shell& shell);

}  // namespace skylarq
