/*
 * Builds a dialog template in memory and runs a modal box from it, so that no dialog resource is
 * needed. The template lists no controls; a box's procedure can add them with MakeBoxControl once
 * the window exists. Asking for a file path is separate and uses the system's own open and save
 * dialogs.
 */
#include "pages/windows/modal_box.h"

#include <commdlg.h>

#include <cstring>

#include "common/utf.h"

namespace orvex::pages {
namespace {

constexpr wchar_t kBoxFont[] = L"MS Shell Dlg";
constexpr WORD kBoxPointSize = 8;
// The template that follows the header word by word.
static_assert(sizeof(DLGTEMPLATE) % sizeof(WORD) == 0);

// Appends the text and its closing zero, one WORD for each UTF-16 unit: "ab" adds three words.
void AppendText(std::vector<WORD>& words, std::wstring_view text) {
  words.insert(words.end(), text.begin(), text.end());
  words.push_back(0);
}

}  // namespace

std::vector<WORD> BoxTemplate(DWORD style, std::wstring_view title, int width, int height) {
  DLGTEMPLATE header{};
  header.style = style;
  header.cx = static_cast<short>(width);
  header.cy = static_cast<short>(height);
  // The header, no menu, the usual class, the title, and the font.
  std::vector<WORD> words(sizeof header / sizeof(WORD));
  std::memcpy(words.data(), &header, sizeof header);
  // One zero word each for the absent menu and the default dialog class; the title has to follow
  // them directly.
  words.push_back(0);
  words.push_back(0);
  AppendText(words, title);
  // The size and font name may be present only with DS_SETFONT, as the system reads them only
  // then.
  if (style & DS_SETFONT) {
    words.push_back(kBoxPointSize);
    AppendText(words, kBoxFont);
  }
  return words;
}

INT_PTR RunModalBox(HWND owner, std::wstring_view title, int width, int height, DLGPROC procedure, void* state) {
  // The words must live until the box closes, which they do because the call below returns only
  // then. The procedure receives state as the lParam of WM_INITDIALOG.
  const std::vector<WORD> words =
      BoxTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT, title, width, height);
  return DialogBoxIndirectParamW(reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE)),
                                 reinterpret_cast<const DLGTEMPLATE*>(words.data()), owner, procedure,
                                 reinterpret_cast<LPARAM>(state));
}

HWND MakeBoxControl(HWND box, const wchar_t* kind, const wchar_t* text, DWORD style, int id, RECT area) {
  // The area comes in dialog units and is turned into pixels using the box's font.
  MapDialogRect(box, &area);
  const HWND control =
      CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, area.left, area.top, area.right - area.left,
                      area.bottom - area.top, box, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  // A new control starts with the system font, so it is given the box's.
  SendMessageW(control, WM_SETFONT, SendMessageW(box, WM_GETFONT, 0, 0), FALSE);
  return control;
}

std::string AskFilePath(HWND owner, const FileQuestion& question, bool open) {
  wchar_t file[MAX_PATH] = {};
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = question.filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file;
  dialog.nMaxFile = MAX_PATH;
  dialog.lpstrDefExt = question.extension.c_str();
  dialog.lpstrTitle = question.title;
  dialog.Flags = OFN_EXPLORER | OFN_ENABLESIZING | question.flags |
                 (open ? OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
  // Cancelling and failure both give an empty string.
  if (!(open ? GetOpenFileNameW(&dialog) : GetSaveFileNameW(&dialog))) return {};
  return ToUtf8(std::wstring_view(file));
}

}  // namespace orvex::pages
