#include "viewer/view/edit_target.h"

#include "viewer/view/shell.h"

namespace skylarq {

EditTarget* ActiveEditTarget(const Shell& shell) { return dynamic_cast<EditTarget*>(shell.ActiveWindow()); }

}  // namespace skylarq
