#pragma once

namespace skylarq {

class Shell;

/// The Process menu's commands that pick or colour levels, and the line profile.
void RegisterProcessAnalysis(Shell& shell);

}  // namespace skylarq
