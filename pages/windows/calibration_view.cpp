// The window of the flat-field and dark-field pages.

#include "pages/windows/settings_window.h"

#include <commctrl.h>
#include <commdlg.h>

#include <string>

#include "pages/windows/controls.h"
#include "pages/windows/modal_box.h"

namespace orvex::pages {
namespace {

// Controls of the calibration pages.
constexpr int kIdCalibrationEnable = 1102, kIdCalibrationCapture = 1092, kIdQuantity = 1041, kIdProgress = 1453,
              kIdImport = 1101, kIdExport = 1131, kIdQuantityArrows = 1447;

// Binds the controls to a CalibrationPage: commands go into `page_`, and Show copies its state
// back to the window. The kinds of calibration differ here only in the notice and in what
// `page_.Kind()` supplies.
class CalibrationView final : public PageView {
 public:
  CalibrationView(CalibrationPort& port, Calibration calibration) : page_(port, calibration) {}

  std::vector<ControlSpec> Controls() const override {
    const char* notice = page_.Kind().calibration == Calibration::FlatField
                             ? "Remove the samples from the field of view. Click the \"Capture\" button to obtain the "
                               "background for flat field correction. Check \"Enable\" button to perform the flat "
                               "field correction function."
                             : "Cover the lens, and then push the \"Capture\" button to capture the dark field. Check "
                               "the \"Enable\" button to enable \"Dark Field Correction\".";
    return {{-1, ControlKind::Label, notice, 4, 2, 172, 34},
            {kIdCalibrationEnable, ControlKind::CheckBox, "Enable", 4, 39, 60, 12},
            {-1, ControlKind::Label, "Quantity:", 70, 41, 40, 10},
            {kIdQuantity, ControlKind::Edit, "", 112, 39, 24, 12},
            {kIdProgress, ControlKind::Value, "", 138, 41, 38, 10},
            {kIdCalibrationCapture, ControlKind::PushButton, "Capture", 4, 55, 54, 15},
            {kIdImport, ControlKind::PushButton, "Import...", 63, 55, 54, 15},
            {kIdExport, ControlKind::PushButton, "Export...", 122, 55, 54, 15}};
  }
  // Needs the controls to exist already. Two digits of text match the 1 to 99 of the arrows,
  // though the limit alone still admits 0 or an empty box.
  void Created(HWND page) override {
    SendDlgItemMessageW(page, kIdQuantity, EM_LIMITTEXT, 2, 0);
    SetDlgItemInt(page, kIdQuantity, static_cast<UINT>(page_.InitialQuantity()), FALSE);
    AttachUpDown(page, kIdQuantity, kIdQuantityArrows, 1, 99);
  }
  void OnEvent(int code) override { page_.OnEvent(code); }
  bool OnCommand(HWND page, int id, int notification) override {
    // Changes in the quantity box arrive with another notification code and are left unhandled;
    // the number is read when Capture is clicked.
    if (notification != BN_CLICKED) return false;
    switch (id) {
      case kIdCalibrationCapture: page_.Capture(EditText(page, kIdQuantity)); return true;
      case kIdCalibrationEnable:
        page_.CheckEnable(IsDlgButtonChecked(page, kIdCalibrationEnable) == BST_CHECKED);
        return true;
      case kIdImport:
      case kIdExport: {
        const std::string path = AskPath(page, id == kIdImport);
        // An empty path means there is nothing to load or save, and the click still counts as
        // handled.
        if (path.empty()) return true;
        if (id == kIdImport)
          page_.Import(path);
        else
          page_.Export(path);
        return true;
      }
      default: return false;
    }
  }
  // Refreshes everything but the quantity's text, which keeps what the user typed. Capture, import
  // and the quantity follow the page as a whole, while Enable and Export have conditions of their
  // own.
  void Show(HWND page) override {
    const bool on = page_.Enabled();
    for (const int id : {kIdCalibrationCapture, kIdImport, kIdQuantity, kIdQuantityArrows}) Enable(page, id, on);
    Check(page, kIdCalibrationEnable, page_.EnableChecked());
    Enable(page, kIdCalibrationEnable, page_.EnableEnabled());
    Enable(page, kIdExport, page_.ExportEnabled());
    SetText(page, kIdProgress, page_.Progress());
  }

 private:
  std::string AskPath(HWND page, bool open) const {
    const CalibrationKind& kind = page_.Kind();
    // The filter is a list of names and patterns, each ended by a null, and the list ends with one
    // more, which the string's own terminator provides. The nulls are appended as single
    // characters because a literal with a null inside would be cut there.
    const FileQuestion question{
        .filter =
            Wide(kind.filterName) + L'\0' + Wide(kind.pattern) + L'\0' + L"All Files (*.*)" + L'\0' + L"*.*" + L'\0',
        .extension = Wide(kind.extension),
        .flags = OFN_HIDEREADONLY,
    };
    return AskFilePath(page, question, open);
  }

  CalibrationPage page_;
};

}  // namespace

std::unique_ptr<PageView> MakeCalibrationView(CalibrationPort& port, Calibration calibration) {
  return std::make_unique<CalibrationView>(port, calibration);
}

}  // namespace orvex::pages
