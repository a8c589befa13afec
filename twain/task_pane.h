#pragma once

// The settings list of the source dialog: every page under a header that expands or collapses it, pages that do not
// apply to the camera left out, and a vertical scroll bar when they do not fit.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "pages/task_pane.h"
#include "pages/windows/settings_window.h"

namespace orvex::twain {

class TaskPaneWindow {
 public:
  TaskPaneWindow(HWND dialog, HINSTANCE module);
  ~TaskPaneWindow();
  TaskPaneWindow(const TaskPaneWindow&) = delete;
  TaskPaneWindow& operator=(const TaskPaneWindow&) = delete;

  HWND Handle() const { return window_; }
  /// The page width in pixels.
  int PageWidth() const { return pageWidth_; }
  /// The width the pane needs: a page, and its scroll bar while it shows one.
  int Width() const { return pageWidth_ + (pane_.ScrollBarShown() ? GetSystemMetrics(SM_CXVSCROLL) : 0); }
  void Append(const char* caption, const char* pageId, std::unique_ptr<pages::PageView> view);
  void SetPresent(const char* pageId, bool present);
  /// True for a page that is present and expanded.
  bool Shown(const char* pageId) const;
  /// A page event for every page.
  void Notify(int code);
  void Move(const RECT& area);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Position();
  void UpdateScrollBar();
  void Paint();

  HWND dialog_;
  HINSTANCE module_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  int pageWidth_ = 0;
  pages::TaskPane pane_;
  std::vector<std::unique_ptr<pages::PageWindow>> windows_;
};

}  // namespace orvex::twain
