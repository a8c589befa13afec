// The preset page's window, the box that asks for a preset's name and the preset management.

#include "pages/windows/settings_window.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <utility>

#include "pages/windows/controls.h"
#include "pages/windows/modal_box.h"

namespace orvex::pages {
namespace {

// Controls of the preset page and its name box.
constexpr int kIdPresetList = 1452, kIdPresetSave = 1112, kIdPresetLoad = 1114, kIdPresetOverwrite = 1117,
              kIdPresetName = 1041;

constexpr int kIdPresetManagement = 1122;

// Joins the preset page to its controls. The port serves both the page object and the management
// box, which works on it apart from the page; Managed tells the page afterwards that the stored
// list was replaced.
class PresetView final : public PageView {
 public:
  PresetView(PresetPort& port, PresetFiles files) : port_(port), files_(std::move(files)), page_(port) {}

  std::vector<ControlSpec> Controls() const override {
    return {{kIdPresetList, ControlKind::DropDownList, "", 2, 2, 176, 100},
            {kIdPresetSave, ControlKind::PushButton, "Save...", 4, 19, 54, 15},
            {kIdPresetLoad, ControlKind::PushButton, "Load", 63, 19, 54, 15},
            {kIdPresetOverwrite, ControlKind::PushButton, "Overwrite", 122, 19, 54, 15},
            {kIdPresetManagement, ControlKind::PushButton, "Management...", 63, 37, 54, 15}};
  }
  void OnEvent(int code) override { page_.OnEvent(code); }
  bool OnCommand(HWND page, int id, int notification) override {
    // The list is matched first because its notification differs from the clicks that the switch
    // below handles.
    if (id == kIdPresetList && notification == CBN_SELCHANGE) {
      page_.Select(static_cast<int>(SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0)));
      return true;
    }
    if (notification != BN_CLICKED) return false;
    switch (id) {
      case kIdPresetSave: {
        std::u16string name;
        // Save runs only with a name that the box has confirmed; cancelling leaves the page as it
        // was.
        if (AskPresetName(page, name)) page_.Save(name);
        return true;
      }
      case kIdPresetLoad: page_.Load(); return true;
      case kIdPresetOverwrite: page_.Overwrite(); return true;
      case kIdPresetManagement:
        // The page hears of the management only when a new list was stored, not when the box was
        // cancelled.
        if (RunPresetManagement(page, port_, files_)) page_.Managed();
        return true;
      default: return false;
    }
  }
  void Show(HWND page) override {
    const HWND list = GetDlgItem(page, kIdPresetList);
    // The list is rebuilt on each call, which drops its selection, so the selection is set again
    // after the last item.
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (const std::u16string& item : page_.Items()) {
      // Both character types hold UTF-16 in 16 bits on Windows, so copying unit by unit keeps
      // surrogate pairs whole.
      const std::wstring wide(item.begin(), item.end());
      SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    }
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(page_.Selected()), 0);
    for (const int id : {kIdPresetList, kIdPresetSave, kIdPresetLoad, kIdPresetManagement})
      Enable(page, id, page_.Enabled());
    // Overwriting has a condition of its own and is therefore left out of the loop above.
    Enable(page, kIdPresetOverwrite, page_.OverwriteEnabled());
  }

 private:
  PresetPort& port_;
  PresetFiles files_;
  PresetPage page_;
};

// Points at the caller's string, which is written only when OK ends the box with a confirmed name.
struct NameBox {
  std::u16string* name;
};

// Asks for one name. ConfirmPresetName is the single judge: it decides while typing whether OK can
// be pressed, and on OK it gives the name that is handed out.
INT_PTR CALLBACK NameBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  // Reads the box, sets the OK button to match and returns the raw text, so the button and the
  // value checked on OK come from the same reading.
  const auto update = [box] {
    wchar_t text[PresetRecord::kNameChars] = {};
    GetDlgItemTextW(box, kIdPresetName, text, PresetRecord::kNameChars);
    std::u16string typed(text, text + wcslen(text));
    EnableWindow(GetDlgItem(box, IDOK), ConfirmPresetName(typed).has_value());
    return typed;
  };
  auto* state = BoxState<NameBox>(box, message, lParam);
  switch (message) {
    case WM_INITDIALOG: {
      const auto make = [box](const wchar_t* kind, const wchar_t* text, DWORD style, int id, RECT area) {
        return MakeBoxControl(box, kind, text, WS_TABSTOP | style, id, area);
      };
      const HWND edit = make(L"EDIT", L"", WS_BORDER | ES_AUTOHSCROLL, kIdPresetName, {7, 7, 193, 21});
      // The name field of a preset holds this many characters and its end.
      SendMessageW(edit, EM_LIMITTEXT, PresetRecord::kMaxName, 0);
      make(L"BUTTON", L"OK", BS_DEFPUSHBUTTON, IDOK, {89, 28, 139, 42});
      make(L"BUTTON", L"Cancel", BS_PUSHBUTTON, IDCANCEL, {143, 28, 193, 42});
      // Runs once the OK button exists, since it enables or disables that button for the text the
      // box starts with.
      update();
      SetFocus(edit);
      // FALSE keeps the focus just set; TRUE would let the dialog manager choose the focus itself.
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == kIdPresetName && HIWORD(wParam) == EN_CHANGE) {
        update();
      } else if (LOWORD(wParam) == IDOK) {
        // The text is judged again here, and the confirmed form is stored rather than the typed
        // one. A rejected name leaves the box open.
        if (const auto name = ConfirmPresetName(update())) {
          *state->name = *name;
          EndDialog(box, IDOK);
        }
      } else if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(box, IDCANCEL);
      }
      return TRUE;
    default: return FALSE;
  }
}

// Controls of the preset management.
constexpr int kIdManagementList = 1005, kIdRename = 1123, kIdRemove = 1124, kIdDown = 1121, kIdUp = 1120,
              kIdExportPresets = 1119, kIdImportPresets = 1118;

// Lives on the stack of RunPresetManagement for as long as the modal box runs, so the reference to
// the files stays valid. The flag tells the caller whether the list reached the store.
struct ManagementBox {
  PresetManagement management;
  const PresetFiles& files;
  bool stored = false;
};

std::string AskPresetFile(HWND owner, bool open) {
  static constexpr wchar_t kFilter[] = L"Preset Files (*.pgt)\0*.pgt\0All Files (*.*)\0*.*\0";
  const FileQuestion question{
      .filter = std::wstring(kFilter, std::size(kFilter) - 1),
      .extension = L"pgt",
      .title = open ? L"Import" : L"Export",
  };
  return AskFilePath(owner, question, open);
}

// Rebuilds the rows from the records and then selects those that the management holds as selected,
// since the reset clears the selection. The record at index 0 shows as 1, a tab and its name.
void FillManagement(HWND box, ManagementBox& state) {
  const HWND list = GetDlgItem(box, kIdManagementList);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  const auto& records = state.management.Records();
  for (size_t index = 0; index < records.size(); ++index) {
    const std::u16string name = records[index].Name();
    const std::wstring row = std::to_wstring(index + 1) + L"\t" + std::wstring(name.begin(), name.end());
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
  }
  for (const int row : state.management.Selection()) SendMessageW(list, LB_SETSEL, TRUE, row);
}

// Takes the selection from the list box into the management, then sets the buttons by what the
// management allows for it.
void UpdateManagementButtons(HWND box, ManagementBox& state) {
  const HWND list = GetDlgItem(box, kIdManagementList);
  // The count is LB_ERR, a negative number, on failure. Clamping it to 0 keeps the cast from
  // asking for a huge vector.
  std::vector<int> rows(static_cast<size_t>(std::max<LRESULT>(SendMessageW(list, LB_GETSELCOUNT, 0, 0), 0)));
  if (!rows.empty()) SendMessageW(list, LB_GETSELITEMS, rows.size(), reinterpret_cast<LPARAM>(rows.data()));
  // Must come before the buttons are set, because their conditions are read after the new
  // selection is known.
  state.management.SelectRows(rows);
  const PresetManagement& management = state.management;
  EnableWindow(GetDlgItem(box, kIdRename), management.RenameEnabled());
  EnableWindow(GetDlgItem(box, kIdRemove), management.RemoveEnabled());
  EnableWindow(GetDlgItem(box, kIdUp), management.UpEnabled());
  EnableWindow(GetDlgItem(box, kIdDown), management.DownEnabled());
  EnableWindow(GetDlgItem(box, kIdExportPresets), management.ExportEnabled());
}

// Runs the management box. Edits change only the management object until OK; those that break out
// of the switch reach the refill at the end, while the cases that return leave the rows alone.
INT_PTR CALLBACK ManagementProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = BoxState<ManagementBox>(box, message, lParam);
  switch (message) {
    case WM_INITDIALOG: {
      const auto make = [box](const wchar_t* kind, const wchar_t* text, DWORD style, int id, RECT area) {
        return MakeBoxControl(box, kind, text, WS_TABSTOP | style, id, area);
      };
      // LBS_NOTIFY makes the list send LBN_SELCHANGE, which keeps the buttons current, and
      // LBS_USETABSTOPS expands the tab between number and name.
      make(L"LISTBOX", L"",
           WS_BORDER | WS_VSCROLL | LBS_EXTENDEDSEL | LBS_NOTIFY | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT,
           kIdManagementList, {7, 7, 160, 150});
      const std::array<std::pair<int, const wchar_t*>, 8> buttons{{{kIdRename, L"Rename..."},
                                                                   {kIdRemove, L"Remove"},
                                                                   {kIdUp, L"Up"},
                                                                   {kIdDown, L"Down"},
                                                                   {kIdImportPresets, L"Import..."},
                                                                   {kIdExportPresets, L"Export..."},
                                                                   {IDOK, L"OK"},
                                                                   {IDCANCEL, L"Cancel"}}};
      for (size_t button = 0; button < buttons.size(); ++button) {
        // Rows are 18 units apart, with 10 more before OK and Cancel: Rename is at 7, Export at 7
        // + 90 = 97, and OK at 7 + 108 + 10 = 125. The test counts on these two being entries 6
        // and 7.
        const int top = 7 + static_cast<int>(button) * 18 + (button >= 6 ? 10 : 0);
        make(L"BUTTON", buttons[button].second, buttons[button].first == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON,
             buttons[button].first, {166, top, 226, top + 15});
      }
      FillManagement(box, *state);
      UpdateManagementButtons(box, *state);
      return TRUE;
    }
    case WM_COMMAND: {
      // Commands that come before WM_INITDIALOG has stored the state find null here.
      if (!state) return FALSE;
      const int id = LOWORD(wParam);
      if (id == kIdManagementList) {
        if (HIWORD(wParam) == LBN_SELCHANGE) UpdateManagementButtons(box, *state);
        return TRUE;
      }
      PresetManagement& management = state->management;
      switch (id) {
        case kIdRename: {
          // Also guards the next line, which reads the first selected row.
          if (!management.RenameEnabled()) return TRUE;
          std::u16string name = management.Records()[management.Selection()[0]].Name();
          if (AskPresetName(box, name)) management.Rename(name);
          break;
        }
        case kIdRemove: management.Remove(); break;
        case kIdUp: management.Up(); break;
        case kIdDown: management.Down(); break;
        case kIdImportPresets:
          // An empty path means that the user cancelled; the rows are then filled again unchanged.
          if (const std::string path = AskPresetFile(box, true); !path.empty())
            management.Import(path, state->files.read);
          break;
        case kIdExportPresets:
          if (const std::string path = AskPresetFile(box, false); !path.empty())
            management.Export(path, state->files.make, state->files.write);
          break;
        case IDOK:
          // A store that refuses the list keeps the box open, so that nothing the user did is lost unseen.
          if (management.Ok()) {
            // Set only after the store took the list, so every other way out reports false.
            state->stored = true;
            EndDialog(box, IDOK);
          }
          return TRUE;
        case IDCANCEL: EndDialog(box, IDCANCEL); return TRUE;
        default: return FALSE;
      }
      // The order matters: the fill puts the management's selection into the list, and the update
      // reads it back. The other way round, the old rows of the list would replace the selection
      // that an edit such as Up has just set.
      FillManagement(box, *state);
      UpdateManagementButtons(box, *state);
      return TRUE;
    }
    default: return FALSE;
  }
}

}  // namespace

bool RunPresetManagement(HWND owner, PresetPort& port, const PresetFiles& files) {
  ManagementBox box{PresetManagement(port), files};
  RunModalBox(owner, L"Management", 233, 157, ManagementProc, &box);
  // The flag is returned rather than the box's result, which would not tell a box that failed to
  // open from other values without a check.
  return box.stored;
}

// The name is changed only when this returns true; Cancel and a box that could not be made both
// give false.
bool AskPresetName(HWND owner, std::u16string& name) {
  NameBox box{&name};
  return RunModalBox(owner, L"Name", 200, 49, NameBoxProc, &box) == IDOK;
}

std::unique_ptr<PageView> MakePresetView(PresetPort& port, PresetFiles files) {
  return std::make_unique<PresetView>(port, std::move(files));
}

}  // namespace orvex::pages
