#pragma once

// The Win32 views of the pixel-format, thermal, speed and miscellaneous pages.

#include <memory>

#include "pages/pixel_format_page.h"
#include "pages/windows/settings_window.h"

namespace orvex::pages {

std::unique_ptr<PageView> MakePixelFormatView(SensorPort& port, PixelFormatPageKind kind);
std::unique_ptr<PageView> MakeCoolView(SensorPort& port);
std::unique_ptr<PageView> MakeHeatView(SensorPort& port);
std::unique_ptr<PageView> MakeStatusView(SensorPort& port);
std::unique_ptr<PageView> MakeSpeedView(SensorPort& port);
std::unique_ptr<PageView> MakePreciseView(SensorPort& port);
std::unique_ptr<PageView> MakeCdsView(SensorPort& port);
std::unique_ptr<PageView> MakeMiscView(SensorPort& port);

}  // namespace orvex::pages
