#pragma once

#include <string>

namespace skylarq {

class Shell;

/// The custom measurement type that the custom type tool draws, as the menu chose it. `shell.Service<...>()`.
struct CustomTypeChoice {
  std::string typeId;
};

/// The Custom menu of the measurement types of the user's own, and the tool that draws one: it hands each step to
/// the tool of the step's object type and gathers the finished objects into the type's group.
void RegisterCustomTypeTool(Shell& shell);

}  // namespace skylarq
