#pragma once

// The calibration pages: flat field, dark field and fixed-pattern noise, captured over a number of frames, applied,
// imported and exported. The camera averages and corrects; the page drives it and shows its state.

#include <optional>
#include <string>

#include "include/orvex/options.h"

namespace orvex::pages {

enum class Calibration { FlatField, DarkField, FixedPattern };

/// What differs between the three.
struct CalibrationKind {
  Calibration calibration;
  unsigned statusOption;
  const wchar_t* quantitySetting;
  const char* filterName;
  const char* pattern;
  const char* extension;
  int noticeEvent;
  bool shutter;
};
const CalibrationKind& KindOf(Calibration calibration);

/// The status word: bits 0-7 the state, 8-15 frames captured, 16-23 frames the running capture averages.
enum class CalibrationState : unsigned { None = 0, Applied = 1, Held = 2 };
constexpr unsigned kFrameCountPrefix = 0xFF000000u;
constexpr unsigned kOptionMechanicalShutter = ORVEX_OPTION_MECHANICAL_SHUTTER;

class CalibrationPort {
 public:
  virtual bool IsOpen() const = 0;
  virtual std::optional<unsigned> Status(unsigned option) = 0;
  /// False when the camera refused.
  virtual bool SetStatus(unsigned option, unsigned value) = 0;
  virtual void Capture(Calibration calibration) = 0;
  /// Negative on failure; `mismatch` tells a file of another kind, resolution or bit depth.
  virtual int Import(Calibration calibration, const std::string& path, bool& mismatch) = 0;
  virtual int Export(Calibration calibration, const std::string& path) = 0;
  virtual bool HasShutter() = 0;
  virtual void SetShutter(int value) = 0;
  virtual int StoredQuantity(const wchar_t* setting) = 0;
  virtual void StoreQuantity(const wchar_t* setting, int frames) = 0;
  virtual void ShowMessage(const std::string& text, const std::string& caption, bool error) = 0;

 protected:
  ~CalibrationPort() = default;
};

/// Frames to average for a typed quantity: 1..99.
int CaptureQuantity(const std::string& text);

class CalibrationPage {
 public:
  CalibrationPage(CalibrationPort& port, Calibration calibration) : port_(port), kind_(KindOf(calibration)) {}

  void OnEvent(int code);
  void Capture(const std::string& quantity);
  void CheckEnable(bool on);
  void Import(const std::string& path);
  void Export(const std::string& path);

  const CalibrationKind& Kind() const { return kind_; }
  /// The quantity shown when the page is made.
  int InitialQuantity() const;
  bool Enabled() const { return enabled_; }
  bool EnableChecked() const { return checked_; }
  bool EnableEnabled() const { return enabled_ && enableEnabled_; }
  bool ExportEnabled() const { return enabled_ && exportEnabled_; }
  const std::string& Progress() const { return progress_; }

 private:
  void Refresh();

  CalibrationPort& port_;
  const CalibrationKind& kind_;
  bool enabled_ = false;
  bool checked_ = false;
  bool enableEnabled_ = true;
  bool exportEnabled_ = true;
  std::string progress_;
};

}  // namespace orvex::pages
