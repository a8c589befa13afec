#pragma once

#include "viewer/libs/kavrel/source.h"

namespace skylarq::kavrel {

/// The cameras of the bound SDK, without its accessories. They open with the user's settings for white balance,
/// queue lengths and real-time mode.
SourceProvider SdkProvider();

}  // namespace skylarq::kavrel
