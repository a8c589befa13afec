#pragma once

#include <vector>

#include "viewer/view/command_registry.h"
#include "viewer/view/document_window.h"

namespace skylarq {

/// How a field of the status bar looks and what the mouse does on it.
struct StatusFieldTraits {
  const char* icon = nullptr;
  const char* doubleClick = nullptr;  ///< a command
  MenuLayout menu{};
};

/// The fields for a kind of window, from the left. The first one takes the spare room.
std::vector<StatusField> StatusLayout(WindowKind kind);
StatusFieldTraits TraitsOf(StatusField field);

}  // namespace skylarq
