#pragma once

// The region-of-interest page in a page window: a picture of the frame that the mouse and the arrow keys work on.

#include <memory>

#include "pages/roi_page.h"
#include "pages/windows/settings_window.h"

namespace orvex::pages {

std::unique_ptr<PageView> MakeRoiView(RoiPort& port);

}  // namespace orvex::pages
