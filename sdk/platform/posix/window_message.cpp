#include "sdk/platform/window_message.h"

namespace orvex {

bool PostWindowMessage(void* /*window*/, uint32_t /*message*/, uint32_t /*wParam*/) { return false; }

}  // namespace orvex
