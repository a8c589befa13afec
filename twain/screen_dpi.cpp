#include "twain/screen_dpi.h"

#include <windows.h>

namespace orvex::twain {

int ScreenDpi() {
  const HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(nullptr, dc);
  return dpi;
}

}  // namespace orvex::twain
