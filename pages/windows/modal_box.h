#pragma once

// The modal boxes of the settings pages, and the templates of boxes laid out in code rather than in resources.

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace orvex::pages {

/// A dialog template of `width` by `height` dialog units titled `title`, without controls: the box makes its own when
/// it starts. It names the font of the dialogs when `style` holds DS_SETFONT. Its words are aligned as a template must
/// be.
std::vector<WORD> BoxTemplate(DWORD style, std::wstring_view title, int width, int height);

/// Runs a modal box of `width` by `height` dialog units titled `title` over `owner`, whose procedure finds `state`
/// as the WM_INITDIALOG parameter. What the box ended with, as DialogBoxIndirectParamW returns it.
INT_PTR RunModalBox(HWND owner, std::wstring_view title, int width, int height, DLGPROC procedure, void* state);

/// The state that the box was given as its WM_INITDIALOG parameter, as `RunModalBox` gives it, kept from then on; null
/// before it.
template <typename State>
State* BoxState(HWND box, UINT message, LPARAM lParam) {
  if (message == WM_INITDIALOG) SetWindowLongPtrW(box, DWLP_USER, lParam);
  return reinterpret_cast<State*>(GetWindowLongPtrW(box, DWLP_USER));
}

/// Makes a visible control of the window class `kind` in `box`, at `area` in dialog units, in the box's font.
HWND MakeBoxControl(HWND box, const wchar_t* kind, const wchar_t* text, DWORD style, int id, RECT area);

/// What a file box asks for.
struct FileQuestion {
  /// Pairs of a name and a pattern, each ended by a NUL.
  std::wstring filter;
  /// The extension that a name without one takes.
  std::wstring extension;
  /// The box's title, or the system's when null.
  const wchar_t* title = nullptr;
  /// Flags beyond those that opening or saving needs.
  DWORD flags = 0;
};
/// Asks for a file to open, or to save to, which may be overwritten once the user agreed. The path in UTF-8, or empty
/// when the user cancelled.
std::string AskFilePath(HWND owner, const FileQuestion& question, bool open);

}  // namespace orvex::pages
