/*
 * Runs capture, switching on and off, import and export for one kind of calibration, chosen by a
 * row of a shared table. User actions go out through the port, and what the camera made of them
 * comes back by event: a notice, a format change or a request to read makes Refresh take the
 * status word and rebuild the check mark, the enabled flags and the progress text from it. While
 * the port is closed, events refresh nothing.
 */
#include "pages/calibration_page.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "pages/camera_page.h"

namespace orvex::pages {
namespace {

// KindOf indexes this table with the enumerator's value, so the rows must stay in the order of
// Calibration.
constexpr std::array<CalibrationKind, 3> kKinds{{
    {Calibration::FlatField, 27, L"FfcNum", "FFC Files (*.ffc)", "*.ffc", "ffc", kFlatFieldNotice, false},
    {Calibration::DarkField, 29, L"DfcNum", "DFC Files (*.dfc)", "*.dfc", "dfc", kDarkFieldNotice, true},
    {Calibration::FixedPattern, 103, L"FpncNum", "FPNC Files (*.fpnc)", "*.fpnc", "fpnc", kFixedPatternNotice, false},
}};

/// Frames that a calibration averages, at the fewest and the most.
constexpr int kFewestFrames = 1;
constexpr int kMostFrames = 99;

}  // namespace

const CalibrationKind& KindOf(Calibration calibration) { return kKinds[static_cast<size_t>(calibration)]; }

// Reads leading digits only: "12abc" gives 12, empty text gives 0 and is raised to 1, and "250"
// stops at 100 and is lowered to 99.
int CaptureQuantity(const std::string& text) {
  // Held just above the most while it is read, so that a long run of digits cannot wrap.
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min(value * 10 + (c - '0'), kMostFrames + 1);
  }
  return std::clamp(value, kFewestFrames, kMostFrames);
}

int CalibrationPage::InitialQuantity() const {
  return std::clamp(port_.StoredQuantity(kind_.quantitySetting), kFewestFrames, kMostFrames);
}

void CalibrationPage::OnEvent(int code) {
  if (code == kClosed) {
    enabled_ = false;
    return;
  }
  if (code == kOpened) {
    enabled_ = port_.IsOpen();
    code = kReadValues;
  }
  if (!port_.IsOpen()) return;
  if (code == kReadValues || code == kFormatChanged || code == kind_.noticeEvent) Refresh();
}

void CalibrationPage::Refresh() {
  const unsigned status = port_.Status(kind_.statusOption).value_or(0);
  // An unreadable status counts as 0, which is None; a state outside the three leaves the flags as
  // they were.
  switch (static_cast<CalibrationState>(status & 0xFF)) {
    case CalibrationState::None: checked_ = enableEnabled_ = exportEnabled_ = false; break;
    case CalibrationState::Applied: checked_ = enableEnabled_ = exportEnabled_ = true; break;
    case CalibrationState::Held:
      checked_ = false;
      enableEnabled_ = exportEnabled_ = true;
      break;
    default: break;
  }
  const unsigned captured = status >> 8 & 0xFF;
  const unsigned frames = status >> 16 & 0xFF;
  // With 0x000A0301 the state is Applied and the text "3 / 10"; a frame count of 0 means that no
  // capture is running.
  if (frames != 0) {
    char text[32];
    std::snprintf(text, sizeof text, "%u / %u", captured, frames);
    progress_ = text;
  } else {
    progress_.clear();
    // Takes back the 1 that Capture set, once no capture is running.
    if (kind_.shutter && port_.HasShutter()) port_.SetShutter(0);
  }
}

void CalibrationPage::Capture(const std::string& quantity) {
  const int frames = CaptureQuantity(quantity);
  port_.StoreQuantity(kind_.quantitySetting, frames);
  // Ten frames go out as 0xFF00000A. A refusal starts no capture, though the quantity is already
  // stored.
  if (!port_.SetStatus(kind_.statusOption, kFrameCountPrefix | static_cast<unsigned>(frames))) return;
  port_.Capture(kind_.calibration);
  if (kind_.shutter && port_.HasShutter()) port_.SetShutter(1);
}

void CalibrationPage::CheckEnable(bool on) {
  checked_ = on;
  port_.SetStatus(kind_.statusOption, on ? 1 : 0);
}

void CalibrationPage::Import(const std::string& path) {
  bool mismatch = false;
  if (port_.Import(kind_.calibration, path, mismatch) < 0)
    port_.ShowMessage(mismatch ? "Failed to import, mismatch." : "Failed to import.", "Error", false);
}

void CalibrationPage::Export(const std::string& path) {
  if (port_.Export(kind_.calibration, path) < 0) port_.ShowMessage("Failed to export.", "Error", true);
}

}  // namespace orvex::pages
