#pragma once

// Small helpers that show a page's state in its Win32 controls.

#include <windows.h>

#include <string>
#include <vector>

#include "pages/sensor_port.h"

namespace orvex::pages {

std::wstring Wide(const std::string& text);
/// Sets the text of control `id` when it differs, so that an unchanged value does not flicker.
void SetText(HWND page, int id, const std::string& text);
void SetSlider(HWND page, int id, int min, int max, int position, bool enabled);
inline void SetSlider(HWND page, int id, const SliderState& state) {
  SetSlider(page, id, state.min, state.max, state.position, state.enabled);
}
void Enable(HWND page, int id, bool on);
void Check(HWND page, int id, bool on);
/// The text of an edit, at most 256 characters; characters beyond ASCII read as '?'.
std::string EditText(HWND page, int id);
/// Fills a drop-down list when its items changed, and selects and enables it.
void FillList(HWND page, int id, const std::vector<std::string>& items, int selected, bool enabled);
inline void FillList(HWND page, int id, const ChoiceList& list) {
  FillList(page, id, list.items, list.selected, list.enabled);
}
/// Gives the number edit `editId` arrows at its right edge that step its number between `low` and `high`. The page
/// hears of a step as WM_VSCROLL from control `id`.
void AttachUpDown(HWND page, int editId, int id, int low, int high);
/// The edit whose number the arrows step, or 0 when `control` is no such arrows.
int UpDownBuddy(HWND control);

/// What an edit needs to tell its page of Enter; it must outlive the edit.
struct EnterSubclass {
  int notification = 0;
  WNDPROC previous = nullptr;
};
/// Makes Enter in an edit send WM_COMMAND with `subclass.notification` to the edit's parent, instead of pressing the
/// dialog's default button.
void NotifyOnEnter(HWND edit, EnterSubclass& subclass);

}  // namespace orvex::pages
