#pragma once

// Win32 controls for the pages: made from a page's table, shown from its state, their commands handed back.

#include <windows.h>

#include <span>

#include "pages/camera_page.h"
#include "pages/global_page.h"

namespace orvex::pages {

/// Creates the controls of `table` in `parent`, their dialog units offset by `origin` dialog units and measured by
/// the dialog `units` (`parent` when null).
void CreateControls(HWND parent, HINSTANCE module, std::span<const ControlSpec> table, POINT origin,
                    HWND units = nullptr);

/// Shows `state` in the list control `id` of `parent`.
void ShowList(HWND parent, int id, const ListState& state);

/// The camera page on a window that holds its controls.
class CameraPageWindow {
 public:
  CameraPageWindow(HWND parent, HINSTANCE module, CameraPage& page, POINT origin, HWND units = nullptr);
  ~CameraPageWindow();
  CameraPageWindow(const CameraPageWindow&) = delete;
  CameraPageWindow& operator=(const CameraPageWindow&) = delete;

  /// A WM_COMMAND of the parent. True when it was one of the page's; the Snap button is left to the parent.
  bool OnCommand(WPARAM wParam, Resolution frame, Resolution client);
  /// Shows the page's state.
  void Refresh();

 private:
  static LRESULT CALLBACK ZoomEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);

  HWND parent_;
  CameraPage& page_;
  HWND zoomEdit_ = nullptr;
  WNDPROC previousEditProc_ = nullptr;
};

/// The global page on a window that holds its check boxes.
class GlobalPageWindow {
 public:
  GlobalPageWindow(HWND parent, HINSTANCE module, GlobalPage& page, POINT origin, HWND units = nullptr);
  /// A WM_COMMAND of the parent; true when it was one of the page's.
  bool OnCommand(WPARAM wParam);

 private:
  HWND parent_;
  GlobalPage& page_;
};

}  // namespace orvex::pages
