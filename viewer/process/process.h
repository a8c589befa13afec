#pragma once

namespace skylarq {

class Shell;

/// The Process menu: adjustments and filters of stills, each one undo step, inside the selection if there is one.
void RegisterProcess(Shell& shell);

}  // namespace skylarq
