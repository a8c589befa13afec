#pragma once

namespace skylarq {

class Shell;

/// Focus stacking, HDR, stitching, mosaics, stacking of video frames, dyeing of stills and of live video, and the dye
/// list.
void RegisterCompose(Shell& shell);

}  // namespace skylarq
