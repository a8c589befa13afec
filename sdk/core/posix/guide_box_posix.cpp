#include "sdk/core/guide_box.h"

namespace orvex {

// The guide box is reached through the Windows HID library only.
std::unique_ptr<GuideBox> OpenGuideBox() { return nullptr; }

}  // namespace orvex
