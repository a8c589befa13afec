#pragma once

// IAdvanced: what the filter adds to the camera's interfaces. Hosts read and write how sample times are made; the
// filter's own settings pages also ask the filter for the camera's events through it.

#include <unknwn.h>
#include <windows.h>

#include <cstdint>

namespace orvex::dshow {

// {88822AD8-3FF5-4252-B615-520925E4FF3B}
constexpr IID kAdvancedId = {0x88822AD8, 0x3FF5, 0x4252, {0xB6, 0x15, 0x52, 0x09, 0x25, 0xE4, 0xFF, 0x3B}};

/// The message that carries a camera event, as its wParam, to the page that asked for events.
constexpr UINT kMsgPageEvent = 0x8065;

class IAdvanced : public IUnknown {
 public:
  /// Non-zero: preview samples carry the camera's own time stamps; 0: times of the system's clock.
  virtual HRESULT STDMETHODCALLTYPE get_CameraTimes(uint32_t* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_CameraTimes(uint32_t value) = 0;

  // For the filter's own pages only; hosts know the two above.
  /// The window that camera events are posted to, or null.
  virtual HRESULT STDMETHODCALLTYPE get_EventWindow(HWND* window) = 0;
  /// Where camera events go from now on, with which message; a null window stops them.
  virtual HRESULT STDMETHODCALLTYPE put_EventWindow(HWND window, UINT message) = 0;
};

}  // namespace orvex::dshow
