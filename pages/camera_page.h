#pragma once

// The camera page: which camera is open, its live and snap resolutions, and the preview zoom.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pages/control_table.h"

namespace orvex::pages {

struct CameraEntry {
  std::string id;
  std::string name;

  bool operator==(const CameraEntry&) const = default;
};

struct Resolution {
  int width;
  int height;
};

/// What the camera page asks of the camera and of the bridge that holds it.
class CameraPort {
 public:
  virtual bool IsOpen() const = 0;
  virtual bool Open(const CameraEntry& camera) = 0;
  virtual std::vector<Resolution> VideoResolutions() = 0;
  /// Empty for a camera that takes stills at its video resolution.
  virtual std::vector<Resolution> StillResolutions() = 0;
  virtual std::optional<unsigned> VideoIndex() = 0;
  virtual std::optional<unsigned> StillIndex() = 0;
  virtual void PutStillIndex(unsigned index) = 0;
  /// False also when `index` is the current one.
  virtual bool SetVideoResolution(unsigned index) = 0;
  virtual void SetZoom(int numerator, int denominator) = 0;

 protected:
  ~CameraPort() = default;
};

// Controls of the camera page.
constexpr int kIdSnapButton = 1092;
constexpr int kIdLiveList = 1143;
constexpr int kIdCameraList = 1144;
constexpr int kIdSnapList = 1147;
constexpr int kIdZoom = 1152;

extern const std::array<ControlSpec, 9> kCameraPageControls;

/// Zoom steps of the list, in percent.
constexpr std::array<int, 10> kZoomSteps{10, 25, 33, 50, 67, 80, 100, 150, 200, 400};
constexpr int kZoomFit = 10;
constexpr int kZoomFullScreen = 11;

/// The zoom the preview takes for a request of numerator / denominator: between 10 % and 1000 %.
std::pair<int, int> ClampZoom(int numerator, int denominator);

/// The zoom step, in percent, that a turn of the wheel leads to from numerator / denominator: the next step up or down
/// the list, or nothing past its ends.
std::optional<int> WheelZoomStep(int numerator, int denominator, bool up);

/// The zoom a typed text asks for, as (tenths of a percent, 1000), or nothing for text of another form or a zoom not
/// above 0.
std::optional<std::pair<int, int>> ParseZoom(std::string_view text);

/// A list control as the page wants it shown.
struct ListState {
  std::vector<std::string> items;
  int selected = -1;
  bool enabled = false;
};

/// Page events, as the bridge and the other pages send them.
enum PageEvent : int {
  kFirstFrame = 0,
  kStopping = 1,
  kZoomChanged = 2,
  kStillBegins = 3,
  kStillEnded = 4,
  kOpened = 5,
  kCameraListChanged = 6,
  kReadValues = 7,
  /// The exposure time that the camera really uses is shown anew.
  kRealTimeChanged = 8,
  /// The camera switched between colour and monochrome output.
  kChromeChanged = 9,
  /// A flat-field correction finished.
  kFlatFieldNotice = 10,
  /// A dark-field correction finished.
  kDarkFieldNotice = 11,
  /// Automatic exposure changed the exposure.
  kExposureChanged = 12,
  /// The range of the levels changed.
  kLevelRangeChanged = 14,
  /// The pixel format changed.
  kFormatChanged = 16,
  kClosed = 18,
  /// A fixed-pattern correction finished.
  kFixedPatternNotice = 19,
};

class CameraPage {
 public:
  /// The camera list keeps at most this many entries, as many as the enumeration delivers.
  static constexpr size_t kMaxCameras = 128;

  explicit CameraPage(CameraPort& port) : port_(port) {}

  /// Re-lists the cameras: an unchanged list changes nothing; else the open camera is selected again, or the first one
  /// while none was opened, and opened when it is not open yet.
  void Relist(std::span<const CameraEntry> cameras);
  void OnEvent(int code);

  void SelectCamera(int index);
  void SelectLive(int index);
  void SelectSnap(int index);
  /// A zoom list item; `frame` and `client` serve the item that fits the window.
  void SelectZoom(int index, Resolution frame, Resolution client);
  void EnterZoom(std::string_view text);
  /// After the bridge changed the zoom.
  void ShowZoom(int numerator, int denominator);

  const ListState& Cameras() const { return cameras_; }
  const ListState& Live() const { return live_; }
  const ListState& Snap() const { return snap_; }
  /// The zoom item selected, or -1 with `ZoomText` to show.
  int ZoomItem() const { return zoomItem_; }
  const std::string& ZoomText() const { return zoomText_; }
  bool ZoomEnabled() const { return zoomEnabled_; }
  bool SnapButtonEnabled() const { return snapButton_; }

 private:
  void OpenSelected();
  void FillResolutions();
  void EnableControls(bool on);

  CameraPort& port_;
  std::vector<CameraEntry> entries_;
  CameraEntry opened_;
  ListState cameras_{{}, -1, true};
  ListState live_;
  ListState snap_;
  int zoomItem_ = -1;
  std::string zoomText_;
  bool zoomEnabled_ = false;
  bool snapButton_ = false;
  bool hasStills_ = false;
};

}  // namespace orvex::pages
