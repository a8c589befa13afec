#pragma once

#include <cstdint>

namespace orvex {

/// Posts `message` to a window, with `wParam` and an lParam of 0. False when it was not queued, as always on systems
/// that have no window messages.
bool PostWindowMessage(void* window, uint32_t message, uint32_t wParam);

}  // namespace orvex
