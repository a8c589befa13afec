#pragma once

// The screen's resolution, which the sizes of the source's own drawing follow.

namespace orvex::twain {

/// The resolution at which those sizes are given in pixels.
constexpr int kDesignDpi = 96;

/// The screen's horizontal resolution, in dots an inch.
int ScreenDpi();

}  // namespace orvex::twain
