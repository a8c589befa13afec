#pragma once

namespace skylarq {

class Shell;

/// The Process menu's commands that look at a picture: the line profile.
void RegisterProcessAnalysis(Shell& shell);

}  // namespace skylarq
