#pragma once

namespace skylarq {

class Shell;

/// Focus stacking, HDR, stitching, dyeing of stills and of live video, and the dye list.
void RegisterCompose(Shell& shell);

}  // namespace skylarq
