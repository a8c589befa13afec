#include "viewer/view/edit_target.h"

#include "viewer/view/image_window.h"
#include "viewer/view/shell.h"

namespace skylarq {

EditTarget* ActiveEditTarget(const Shell& shell) {
  if (auto* target = dynamic_cast<EditTarget*>(shell.ActiveWindow())) return target;
  // A picture's tool may give the Edit commands a meaning of its own, as the selection of measured objects does.
  const auto* window = shell.ActiveWindowAs<ImageWindow>();
  return window ? dynamic_cast<EditTarget*>(window->Canvas().Tool().get()) : nullptr;
}

EditTarget* ActiveEditTarget(const Shell& shell, EditTarget::Edit edit) {
  EditTarget* target = ActiveEditTarget(shell);
  return target && target->Takes(edit) ? target : nullptr;
}

}  // namespace skylarq
