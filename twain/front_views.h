#pragma once

// The camera page and the global page as pages of the settings list: the first and the last of it.

#include <memory>

#include "pages/windows/page_window.h"
#include "pages/windows/settings_window.h"
#include "twain/device.h"

namespace orvex::twain {

/// The camera page's view; `shown` is told of its window, through which the source shows the page again.
std::unique_ptr<pages::PageView> MakeCameraView(pages::CameraPage& page, Device& device,
                                                pages::CameraPageWindow*& shown);
std::unique_ptr<pages::PageView> MakeGlobalView(pages::GlobalPage& page);

}  // namespace orvex::twain
