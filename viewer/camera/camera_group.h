#pragma once

#include <QWidget>
#include <functional>
#include <span>

#include "viewer/document/live_session.h"
#include "viewer/libs/kavrel/family_device.h"
#include "viewer/libs/kavrel/net_camera.h"

namespace skylarq {
class Shell;
}

namespace skylarq::camera {

/// The layouts of the pane, by the kind of camera. The numbers are stored, and the OEM file names one by its keyword.
enum class Layout : int {
  Sdk = 0,
  Uvc = 1,
  Quintel = 2,
  QuintelCheck = 3,
  NetUvc = 4,
  Fbs = 5,
  QuintelGain = 6,
  QuintelCheckGain = 7,
  Trigger1 = 8,
  UvcWithoutWb = 9,
  Nxp = 10,
  FourK = 11,
  Sam = 12,
  Trigger2 = 13,
  His = 14,
  Gh = 15,
};

/// The layouts of SDK cameras that trigger; their capture group holds the exposure and the trigger.
constexpr bool IsTriggerLayout(Layout layout) {
  return layout == Layout::Trigger1 || layout == Layout::Trigger2 || layout == Layout::Gh;
}

/// What the pane learnt of the camera when it was opened; the groups and their conditions read it.
struct CameraTraits {
  /// Decided first: some of the traits below mean something only in some layouts.
  Layout layout = Layout::Sdk;
  uint64_t modelFlags = 0;
  bool colour = true;
  bool rgbGain = false;           ///< white balance in gains rather than temperature and tint
  bool cooler = false;            ///< a cooler, switchable or not
  bool coolerSwitchable = false;  ///< its state and target can be set, and its power read
  bool fan = false;
  bool heater = false;
  bool trigger = false;
  unsigned ioLines = 0;
  bool presets = false;  ///< of a his device; every SDK camera has the group
  bool levels = false;   ///< a UVC device that sets a level range of its own
  bool whiteBalance = true;
  bool powerFrequency = false;  ///< a device over Video4Linux that avoids the flicker of the light
  int maxBitDepth = 8;
  bool filterWheel = false;  ///< the SDK lists one beside the camera
  bool astronomy = false;    ///< the edition, which moves some groups
  /// How the format of the sensor's data is chosen: not at all, eight bits or the deepest, eight bits, the deepest
  /// raw format or the camera's HDR format, or from a list.
  enum class Format { None, BitDepth, ThreeChoices, PixelFormat } format = Format::None;
  /// The sensor options of an SDK camera that have a group of their own.
  bool blackLevel = false;
  bool cds = false;
  bool antiBlooming = false;
  bool voltageBias = false;
  bool hdr = false;
  bool hardwareDefect = false;
  bool lanes = false;
  bool shutter = false;
  bool denoise = false;
  bool overclock = false;
  bool sampling = false;  ///< reduced sizes come binned or skipped
  bool readout = false;
  bool hardwareBin = false;  ///< the sensor bins by more than one value
  bool lightSource = false;
  bool preciseFrameRate = false;  ///< a frame rate in tenths of a frame a second in place of speed levels
  bool bandwidth = false;         ///< the share of the bus, or the bit rate of a network camera or his device
  bool codec = false;             ///< a choice of the stream's compression
  bool greySwitch = false;        ///< a network camera or a his device that turns its own video grey
  /// The steps of conversion gain: none, low and high, those and HDR, or low, middle and high.
  enum class ConversionGain { None, TwoSteps, WithHdr, ThreeSteps } conversionGain = ConversionGain::None;
  /// The motorised lens: a focus motor in the camera, an electronic lens, or a focus lens with or without zoom.
  enum class Lens { None, FocusMotor, Electronic, Focus, ZoomAndFocus } lens = Lens::None;

  static CameraTraits Probe(orvex::ICam& camera, const kavrel::DeviceInfo& device);
  static CameraTraits Probe(kavrel::V4l2Device& device);
  static CameraTraits Probe(kavrel::NetCamera& camera);
  /// The source tells the device's path and its picture formats.
  static CameraTraits Probe(kavrel::FamilyDevice& device, kavrel::Source& source);
};

/// The ids that name a group in the settings and in the OEM file; they are fixed.
enum class GroupId : unsigned {
  Capture = 0,
  Exposure = 1,
  BitDepth = 2,
  WhiteBalance = 3,
  ColourAdjust = 4,
  Power = 5,
  FrameRate = 6,
  ColourMode = 7,
  Flip = 8,
  Rotate = 9,
  Sampling = 10,
  Roi = 11,
  DigitalBin = 12,
  Histogram = 13,
  DarkField = 14,
  BlackLevel = 15,
  LiveStack = 16,
  Cool = 17,
  Misc = 18,
  Preset = 19,
  Bandwidth = 20,
  VideoFormat = 21,
  ConversionGain = 22,
  BlackBalance = 23,
  PixelFormat = 24,
  FlatField = 25,
  Sharpen = 26,
  Focus = 27,
  Denoise = 28,
  Heat = 29,
  Codec = 30,
  LightSource = 31,
  DynamicDefect = 32,
  Hdr = 33,
  Overclock = 34,
  FilterWheel = 35,
  PseudoColour = 36,
  FixedPattern = 37,
  Nosepiece = 38,
  Cds = 39,
  Shutter = 40,
  Readout = 41,
  HardwareBin = 42,
  Lane = 43,
  VoltageBias = 44,
  AntiBlooming = 45,
  HardwareDefect = 46,
};

/// What one group changed that another shows: the exposure group reads time and gain again, or, on a network
/// camera whose mains frequency needs it, switches automatic exposure on.
enum class ExposureNews { TimeAndGain, AutomaticOn };

/// The body of one group of the pane. It reads the camera when made and on `Refresh`, and never writes to it
/// unless the user asks.
class CameraGroup : public QWidget {
 public:
  using QWidget::QWidget;

  virtual void Refresh() {}
  /// An ORVEX_EVENT_* of the camera.
  virtual void OnCameraEvent(unsigned /*code*/) {}
  /// A trigger run started or ended; what would change the frames under it waits meanwhile.
  virtual void OnTriggerRun(bool /*running*/) {}
  /// The camera went over to triggered frames, or back to video; what only concerns video rests meanwhile.
  virtual void OnTriggerMode(bool /*triggered*/) {}
  /// Another group changed the exposure.
  virtual void OnExposureNews(ExposureNews /*news*/) {}
  /// The viewer's own grey video of a device that cannot give it was switched.
  virtual void OnColourMode(bool /*grey*/) {}
  /// Of the group that holds the capture sizes: whether a snap must be a still of the camera rather than a copy of
  /// the frame on the screen.
  virtual bool NeedsStillCapture() const { return false; }
};

struct GroupContext {
  Shell& shell;
  LiveSession& session;
  orvex::ICam* sdk;              ///< of an SDK camera
  kavrel::V4l2Device* v4l2;      ///< of a UVC device
  kavrel::NetCamera* net;        ///< of a network video camera
  kavrel::FamilyDevice* family;  ///< of a UVC device of the fbs, his or sam family
  const CameraTraits& traits;
  /// Makes every group read the camera again, after something changed many settings at once.
  std::function<void()> reloadAll;
  /// Tells every group that a trigger run started or ended.
  std::function<void(bool running)> triggerRun = {};
  /// Tells every group that the camera went over to triggered frames or back to video.
  std::function<void(bool triggered)> triggerMode = {};
  /// Tells every group what one of them changed of the exposure.
  std::function<void(ExposureNews news)> exposureChanged = {};
  /// Tells the frame-rate group that the rates the camera can reach may have changed.
  std::function<void()> frameRateLimitsChanged = {};
  /// Tells every group that the viewer turned the video grey, or back to colour.
  std::function<void(bool grey)> colourModeChanged = {};
};

/// One row of the pane's table: the groups appear in this order, when their condition holds.
struct GroupSpec {
  GroupId id;
  const char* name;     ///< the name by which the OEM file hides it at first; empty when it cannot
  const char* caption;  ///< text key
  bool (*shown)(const CameraTraits&);
  CameraGroup* (*make)(const GroupContext&);
};

std::span<const GroupSpec> SdkGroups();
/// How the camera's formats are chosen, by the formats that its model flags announce and those that it lists beside
/// them.
CameraTraits::Format FormatKindOf(orvex::ICam& camera, uint64_t modelFlags);

/// The motorised nosepiece, which leads the pane of every camera while one is defined.
const GroupSpec& NosepieceGroup();
/// Devices over Video4Linux.
std::span<const GroupSpec> UvcGroups();
/// Cameras of the network-camera library.
std::span<const GroupSpec> NetGroups();
/// UVC devices of the three families.
std::span<const GroupSpec> FamilyGroups();

}  // namespace skylarq::camera
