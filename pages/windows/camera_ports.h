/*
 * Answers the settings pages' questions and orders through one object that stands between them and
 * the camera. It keeps no camera pointer of its own: IsOpen and Part ask the CameraSource at the
 * moment of the call, so a camera may open or close while the pages stay up. Short answers are
 * built here from the general calls, such as Option, Get and Set, so that one value has one path.
 * Page events leave through the announce callback, and the front end's stored values are kept
 * apart from the camera in a SettingsStore.
 */
#pragma once

// The settings pages' view of a front end's camera: every port of the pages, answered by the open camera.

#include <windows.h>

#include <functional>
#include <memory>

#include "include/orvex/icam.h"
#include "include/orvex/options.h"
#include "pages/calibration_page.h"
#include "pages/colour_page.h"
#include "pages/exposure_page.h"
#include "pages/histogram_plot.h"
#include "pages/level_page.h"
#include "pages/preset_page.h"
#include "pages/resolution_page.h"
#include "pages/roi_page.h"
#include "pages/sensor_port.h"
#include "pages/setting_pages.h"
#include "pages/windows/settings_store.h"
#include "pages/windows/settings_window.h"

namespace orvex::pages {

/// The pixel formats that the camera's device offers beyond its model flags; nothing when it cannot list them.
std::optional<std::vector<int>> DeviceFormatsOf(ICam& camera);

/// Where the ports find the camera; none while no camera is open.
class CameraSource {
 public:
  // Null means that no camera is open. The answer may change between two calls, so test it each
  // time and do not keep the pointer.
  virtual ICam* Camera() const = 0;
  /// The picture was mirrored; a front end that draws rectangles over it moves them.
  virtual void Mirrored() {}

 protected:
  // Protected and not virtual: nobody can delete a source through this interface, and the ports
  // only borrow it.
  ~CameraSource() = default;
};

// One object serves ten ports, so members from different ports meet in one scope. Overloads tell
// them apart by their parameters: Read with a ColourValue belongs to colour, Read without one to
// levels. Where two ports declare the same signature, a single override answers both, so a change
// to it reaches both pages.
class CameraPorts final : public pages::ExposurePort,
                          public pages::ColourPort,
                          public pages::SettingPort,
                          public pages::LevelPort,
                          public pages::CalibrationPort,
                          public pages::PresetPort,
                          public pages::SensorPort,
                          public pages::HistogramPort,
                          public pages::ResolutionPort,
                          public pages::RoiPort {
 public:
  /// `product` names the front end whose stored values the pages read and write.
  CameraPorts(CameraSource& device, const std::wstring& product, std::function<void(int)> announce)
      : device_(device), settings_(product), announce_(std::move(announce)) {}

  // True only for this moment. A caller that waits for the user in between, as the options box
  // does, has to ask again.
  bool IsOpen() const override { return device_.Camera() != nullptr; }
  bool IsMono() override;

  // Exposure.
  std::optional<bool> AutoExposure() override;
  void SetAutoExposure(bool on) override;
  std::optional<int> Target() override;
  void SetTarget(int target) override;
  std::optional<std::array<unsigned, 3>> TimeRange() override;
  std::optional<unsigned> Time() override;
  void SetTime(unsigned microseconds) override;
  std::optional<unsigned> RealTime() override;
  std::optional<std::array<int, 3>> GainRange() override;
  std::optional<int> Gain() override;
  void SetGain(int gain) override;
  std::optional<int> Option(unsigned id) override;
  void SetOption(unsigned id, int value) override;
  std::optional<std::pair<unsigned, int>> MaxAutoTimeGain() override;
  void SetMaxAutoTimeGain(unsigned microseconds, int gain) override;
  int StoredPercent() override;
  // The exposure options box calls this after its entries were accepted, whether peak mode is on
  // or off.
  void StorePercent(int percent) override;

  // Colour.
  std::optional<std::vector<int>> Read(pages::ColourValue value) override;
  void Write(pages::ColourValue value, std::span<const int> numbers) override;
  void Once(pages::ColourValue value) override;
  // The interval is an ordinary camera option, so an option that cannot be read arrives here as an
  // empty value too. The stored interval below has its own pair of calls.
  std::optional<int> ContinuousInterval() override { return Option(kOptionContinuousWhiteBalance); }
  void SetContinuousInterval(int milliseconds) override { SetOption(kOptionContinuousWhiteBalance, milliseconds); }
  int StoredInterval() override;
  void StoreInterval(int milliseconds) override;
  int BlackLevelMax() override;

  // Single values.
  std::optional<int> Get(pages::Setting setting) override;
  void Set(pages::Setting setting, int value) override;
  uint64_t ModelFlags() override;
  // An empty std::function throws when it is called, so without a callback the event is dropped.
  void Announce(int event) override {
    if (announce_) announce_(event);
  }

  // Levels.
  bool HasModes() const override;
  std::optional<bool> Grey() override;
  std::optional<pages::LevelRange> Read() override;
  std::optional<pages::LevelMode> Mode() override;
  void Write(pages::LevelMode mode, const pages::LevelRange& range) override;
  void Auto() override;

  // Calibration.
  std::optional<unsigned> Status(unsigned option) override;
  bool SetStatus(unsigned option, unsigned value) override;
  void Capture(pages::Calibration calibration) override;
  int Import(pages::Calibration calibration, const std::string& path, bool& mismatch) override;
  int Export(pages::Calibration calibration, const std::string& path) override;
  bool HasShutter() override;
  void SetShutter(int value) override;
  int StoredQuantity(const wchar_t* setting) override;
  void StoreQuantity(const wchar_t* setting, int frames) override;
  void ShowMessage(const std::string& text, const std::string& caption, bool error) override;

  // Presets.
  std::vector<pages::PresetRecord> Records() override;
  int Save(const std::u16string& name) override;
  int Load(int index) override;
  int Overwrite(int index) override;
  int SetAll(const std::vector<pages::PresetRecord>& records) override;
  std::u16string Head() override;
  // Sends kReadValues through the same callback as every other announcement, so it does nothing
  // when no callback was given.
  void NotifyPages() override { Announce(kReadValues); }
  // Presets know no error flag; their messages take the calibration port's three-argument form
  // with the flag off.
  void ShowMessage(const std::string& text, const std::string& caption) override { ShowMessage(text, caption, false); }

  // The sensor side.
  bool HasOption(unsigned id) override;
  int Capability(const char* name) override;
  int FormatPageKind() override { return formatPageKind_; }
  // A plain value kept in this object and not read from a camera: FormatPageKind answers 0 until
  // this is called.
  void SetFormatPageKind(int kind) { formatPageKind_ = kind; }
  int MaxBitDepth() override;
  std::optional<int> BitDepth() override;
  void SetBitDepth(int deep) override;
  std::optional<std::vector<int>> DeviceFormats() override;
  bool FormatAllowed(int code) override;
  std::optional<bool> Cooler() override;
  void SetCooler(bool on) override;
  std::optional<int> CoolerTarget() override;
  void SetCoolerTarget(int target) override;
  std::optional<int> Fan() override;
  int FanMax() override;
  void SetFan(int speed) override;
  std::optional<pages::FrameCounts> FrameRate() override;
  std::optional<int> Temperature() override;
  // Only the kind is given; the other members of the Setting keep their defaults. Reading and
  // setting the speed both go through the single-value calls.
  std::optional<int> Speed() override { return Get({pages::SettingKind::Speed}); }
  int MaxSpeed() override;
  void SetSpeed(int level) override { Set({pages::SettingKind::Speed}, level); }
  std::optional<bool> Negative() override;
  void SetNegative(bool on) override { Set({pages::SettingKind::Negative}, on ? 1 : 0); }
  void Warn(const std::string& text) override;

  // Histograms.
  void WatchHistograms(Sink sink, void* context, bool on) override;
  // Resolutions.
  std::optional<unsigned> VideoIndex() override;
  std::optional<std::pair<int, int>> VideoSize(unsigned index) override;
  int SetVideoIndex(unsigned index) override;
  std::optional<unsigned> StillIndex() override;
  int StillCount() override;
  int SetStillIndex(unsigned index) override;

  // The region of interest.
  std::optional<std::pair<int, int>> FrameSize() override;
  std::optional<pages::RoiRect> Region() override;
  void SetRegion(const pages::RoiRect& region) override;
  // A flip that cannot be read counts as not flipped: an empty value becomes 0, and 0 compares as
  // false.
  bool FlippedHorizontally() override { return Get({pages::SettingKind::HorizontalFlip}).value_or(0) != 0; }
  bool FlippedVertically() override { return Get({pages::SettingKind::VerticalFlip}).value_or(0) != 0; }
  void MarkRegion(bool on) override;

  static constexpr unsigned kOptionContinuousWhiteBalance = ORVEX_OPTION_AWB_CONTINUOUS;

  // Only the handle is kept; the window stays the property of whoever made it.
  void SetOwner(HWND owner) { owner_ = owner; }

 private:
  /// A secondary interface of the camera for one call. A camera of the core counts no references, but the capture
  /// filter's face of it does, so each is given back.
  struct GiveBack {
    // A unique_ptr calls its deleter only for a pointer that is not null, so no test is needed
    // here.
    void operator()(IObject* part) const { part->Release(); }
  };
  template <typename T>
  using Held = std::unique_ptr<T, GiveBack>;
  // Asks the source for the camera, queries it for T and wraps the result so that it is released
  // at the end of the scope. The result is null when no camera is open and also when the query
  // yields null, so callers test it before use. Keep it in a local variable, not in a field.
  template <typename T>
  Held<T> Part() {
    ICam* camera = device_.Camera();
    return Held<T>(camera ? Query<T>(*camera) : nullptr);
  }
  Held<IPreset> Presets() { return Part<IPreset>(); }

  // Held by reference, so the source must outlive this object.
  CameraSource& device_;
  SettingsStore settings_;
  HWND owner_ = nullptr;
  int formatPageKind_ = 0;
  // May be empty; Announce tests it before calling.
  std::function<void(int)> announce_;
};

/// Preset files in the store's own format.
PresetFiles PresetFilesOnDisk();

}  // namespace orvex::pages
