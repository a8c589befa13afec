#include "pages/global_page.h"

namespace orvex::pages {

const std::array<ControlSpec, 2> kGlobalPageControls{{
    {kIdSwapRedBlue, ControlKind::CheckBox, "RGB/BGR", 2, 3, 168, 10},
    // Two lines: the note on reopening does not fit beside the text.
    {kIdWhiteBalanceRgb, ControlKind::CheckBox, "White balance RGB mode (Take effect after reopening the camera)", 2,
     16, 168, 20},
}};

void GlobalPage::CheckSwapRedBlue(bool on) {
  port_.SetSwapRedBlue(on);
  const std::wstring host = port_.HostName();
  if (!host.empty()) port_.WriteBool(L"BGR" + host, on);
}

}  // namespace orvex::pages
