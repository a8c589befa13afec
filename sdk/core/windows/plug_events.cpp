#include "sdk/core/hot_plug.h"

namespace orvex {

// A Windows application learns of devices through its own window's WM_DEVICECHANGE.
std::unique_ptr<PlugEvents> PlugEvents::Open() { return nullptr; }

}  // namespace orvex
