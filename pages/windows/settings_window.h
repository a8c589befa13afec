#pragma once

// Each settings page in a child window of its own: the page's controls made from its table, its state shown, and
// what the user does handed to the page.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "pages/calibration_page.h"
#include "pages/colour_page.h"
#include "pages/control_table.h"
#include "pages/exposure_page.h"
#include "pages/histogram_plot.h"
#include "pages/level_page.h"
#include "pages/preset_page.h"
#include "pages/setting_pages.h"

namespace orvex::pages {

/// What a page window asks of its page.
class PageView {
 public:
  virtual ~PageView() = default;
  /// The controls, in dialog units of the page.
  virtual std::vector<ControlSpec> Controls() const = 0;
  /// After the controls were made.
  virtual void Created(HWND /*page*/) {}
  /// A page event; the window shows the page again afterwards.
  virtual void OnEvent(int code) = 0;
  /// A WM_COMMAND of a control; true when the page took it.
  virtual bool OnCommand(HWND page, int id, int notification) = 0;
  virtual void OnSlider(int /*id*/, int /*position*/) {}
  /// A timer that the page set on its window went off.
  virtual void OnTimer() {}
  /// Shows the page's state in its controls.
  virtual void Show(HWND page) = 0;
  /// The frame applies its pages: the first failure, else 0. A page that writes each change at once has nothing left.
  virtual int Apply() { return 0; }
};

/// A child window that holds one page.
class PageWindow {
 public:
  /// `units` is the dialog whose font and dialog units the page takes.
  PageWindow(HWND parent, HWND units, HINSTANCE module, std::unique_ptr<PageView> view, int width);
  ~PageWindow();
  PageWindow(const PageWindow&) = delete;
  PageWindow& operator=(const PageWindow&) = delete;

  HWND Handle() const { return window_; }
  int Height() const { return height_; }
  PageView& View() { return *view_; }
  void OnEvent(int code);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  std::unique_ptr<PageView> view_;
  HWND window_ = nullptr;
  HWND units_ = nullptr;
  int height_ = 0;
};

std::unique_ptr<PageView> MakeExposureView(ExposurePort& port, bool hasGain);
std::unique_ptr<PageView> MakeColourView(ColourPort& port, ColourPageKind kind);
std::unique_ptr<PageView> MakeRadioView(SettingPort& port, RadioPageKind kind);
std::unique_ptr<PageView> MakeSliderView(SettingPort& port, SliderPageKind kind);
std::unique_ptr<PageView> MakeFlipView(SettingPort& port);
/// With `histograms` the page plots the camera's histogram while it can be seen, and its level lines can be dragged.
std::unique_ptr<PageView> MakeLevelView(LevelPort& port, HistogramPort* histograms = nullptr);
/// How the preset management reads and writes preset files.
struct PresetFiles {
  PresetFileReader read;
  PresetFileMaker make;
  FileWriter write;
};
std::unique_ptr<PageView> MakePresetView(PresetPort& port, PresetFiles files);
/// The preset management over a working copy of the store; true when it ended with OK and the store took the copy.
bool RunPresetManagement(HWND owner, PresetPort& port, const PresetFiles& files);
/// Asks for a preset name in a modal box; false when the user cancelled.
bool AskPresetName(HWND owner, std::u16string& name);
std::unique_ptr<PageView> MakeCalibrationView(CalibrationPort& port, Calibration calibration);

}  // namespace orvex::pages
