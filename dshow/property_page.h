#pragma once

// The filter's settings pages as COM property pages: each page of the table is made of the shared pages' presenters,
// laid out in one page window, and reaches the camera through the camera interface of the filter or pin it was given.

#include <ocidl.h>
#include <windows.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pages/windows/camera_ports.h"
#include "pages/windows/settings_window.h"

namespace orvex::dshow {

class IAdvanced;

/// What a page's presenters may ask while they are made.
struct PageContext {
  pages::CameraPorts& ports;
  ICam& camera;
};

using ViewMaker = std::vector<std::unique_ptr<pages::PageView>> (*)(PageContext& context);
/// What a page needs of the camera before it can be shown: S_OK, or the camera's error.
using ConnectCheck = HRESULT (*)(ICam& camera);

/// When a page writes what the user chose.
enum class Applying {
  /// Each change reaches the camera at once; the frame's Apply finds nothing left.
  AtOnce,
  /// On every Apply of the frame, whether or not the user changed anything.
  Always,
  /// On the frame's Apply after the user typed into the page; the page tells its site that it is dirty.
  WhenEdited,
};

/// A page of the module: its registered name, class id and title, and its presenters, or none while the shared
/// pages have no presenter for it yet. A page without presenters is neither offered nor made.
struct PageClass {
  const wchar_t* name;
  CLSID id;
  const wchar_t* title;
  ViewMaker views;
  /// Takes the camera's events; the resolution pages, connected to a pin, do not.
  bool events;
  Applying applying = Applying::AtOnce;
  ConnectCheck connect = nullptr;
};

std::span<const PageClass> PageClasses();
const PageClass* FindPageClass(const CLSID& id);
const PageClass* FindPageClass(std::wstring_view name);

/// Fills `pages` with the class ids of the named pages that can be made, in that order.
HRESULT OfferPages(const std::vector<const wchar_t*>& names, CAUUID* pages);

/// Makes a page of that class, with one reference.
IPropertyPage* NewPropertyPage(const PageClass& page);

/// Messages between the pages of one frame; each reaches every page window of the frame, the sender's included.
constexpr UINT kMsgPagesReload = 0xA758;
constexpr UINT kMsgExposureLabel = 0xA759;
constexpr UINT kMsgPixelFormatChanged = 0xA760;
/// A page event of the presenters that has no message of its own; wParam is its code.
constexpr UINT kMsgPageNotice = 0xA763;
constexpr UINT kMsgCameraCallback = 0x83EA;
/// The exposure page to itself, once it has read the camera: the auto-exposure box is written back to the camera.
constexpr UINT kMsgReapplyAutoExposure = 0x83EB;

}  // namespace orvex::dshow
