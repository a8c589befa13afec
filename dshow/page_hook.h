#pragma once

// How the filter's settings pages reach it. Private to this module: no host sees the interface.

#include <unknwn.h>
#include <windows.h>

#include "include/orvex/icam.h"

namespace orvex::dshow {

// {ED689156-ACA0-4166-B428-BA2AE6555BA8}
constexpr IID kPageHookId = {0xED689156, 0xACA0, 0x4166, {0xB4, 0x28, 0xBA, 0x2A, 0xE6, 0x55, 0x5B, 0xA8}};

/// The message that carries a camera event, as its wParam, to the page that asked for events.
constexpr UINT kMsgPageCameraEvent = WM_APP + 101;

class PageHook : public IUnknown {
 public:
  /// The filter's camera, or null when it found none. Owned by the filter.
  virtual ICam* STDMETHODCALLTYPE PageCamera() = 0;
  /// Where camera events go from now on; a null window stops them.
  virtual HRESULT STDMETHODCALLTYPE SetPageWindow(HWND window) = 0;
};

}  // namespace orvex::dshow
