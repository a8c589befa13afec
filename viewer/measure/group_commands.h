#pragma once

namespace skylarq {

class Shell;

/// "measure.combine" joins the selected objects of the active picture into a group; "measure.uncombine" dissolves
/// the groups they begin. Each is a step that undo takes back.
void RegisterGroupCommands(Shell& shell);

}  // namespace skylarq
