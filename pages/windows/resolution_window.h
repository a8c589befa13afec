#pragma once

// The resolution pages in a page window: radio buttons for the video resolution, and for the still one on the still
// pages, applied when the frame applies the pages.

#include <memory>

#include "pages/resolution_page.h"
#include "pages/windows/settings_window.h"

namespace orvex::pages {

std::unique_ptr<PageView> MakeResolutionView(ResolutionPort& port, ResolutionPageKind kind);

}  // namespace orvex::pages
