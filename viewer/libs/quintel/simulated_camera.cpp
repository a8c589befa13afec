/*
 * Draws a test scene in software and streams it from a thread as a camera would, with settings
 * that act on the picture and a lens that moves a step a frame. Tables give each model its
 * parameters; Describe turns them into a record, and Get and Put accept only what that record
 * offers. For each frame Run renders, passes the picture through the link, hands it to the
 * callback, then lets the automatics and the lens change settings for the next one. Settings and
 * callbacks are shared between threads under one lock, which is released before a callback runs.
 */
#include "viewer/libs/quintel/simulated_camera.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <span>
#include <utility>

namespace quintel {
namespace {

// Slept after the work of each frame, so the stream stays below about 15 frames a second.
constexpr int kFramePeriodMs = 66;
constexpr int kNeutralTemperature = 6503;
constexpr int kNeutralTint = 1000;
// At this time and unity gain the light factor in Render is exactly 1.
constexpr int kReferenceExposure = 20'000;
constexpr int kUnityGain = 100;
constexpr int kBalanceRounds = 6;
/// How far from its target, in levels, the automatic exposure leaves the picture's brightness alone.
constexpr double kExposureTolerance = 4;

// One row of a parameter table. The id indexes both the record and the current values; the range
// includes both ends, and Put clamps to it.
struct Parameter {
  unsigned id;
  int minimum;
  int maximum;
  int initial;
};

/// What every model has.
constexpr Parameter kParameters[] = {
    {QUINTEL_PARA_EXPO_TIME, 100, 1'000'000, kReferenceExposure},
    {QUINTEL_PARA_GAIN, kUnityGain, 1600, kUnityGain},
    {QUINTEL_PARA_EXPO_TARGET, 16, 220, 120},
    {QUINTEL_PARA_TEMPERATURE, 2000, 15000, kNeutralTemperature},
    {QUINTEL_PARA_TINT, 200, 2500, kNeutralTint},
    {QUINTEL_PARA_CONTRAST, -100, 100, 0},
    {QUINTEL_PARA_HUE, -180, 180, 0},
    {QUINTEL_PARA_SATURATION, 0, 255, 128},
    {QUINTEL_PARA_BRIGHTNESS, -64, 64, 0},
    {QUINTEL_PARA_GAMMA, 20, 180, 100},
    {QUINTEL_PARA_AUTO_EXPO, 0, 1, 0},
    {QUINTEL_PARA_AWB, 0, 1, 0},
    {QUINTEL_PARA_HZ, 0, 2, 2},
    {QUINTEL_PARA_VFLIP, 0, 1, 0},
    {QUINTEL_PARA_HFLIP, 0, 1, 0},
    {QUINTEL_PARA_RESOLUTION, 0, 1, 0},
    {QUINTEL_PARA_BIT_RATE, 1024, 20480, 8192},
    {QUINTEL_PARA_CODEC, 0, 2, 0},
    {QUINTEL_PARA_SAMPLING, 0, 1, 0},
    {QUINTEL_PARA_LIGHT_SOURCE, 0, 5, 0},
    {QUINTEL_PARA_MISC, 0, 100, 50},  // sharpness
    {QUINTEL_PARA_DENOISE, 0, 100, 0},
};

/// The plain model turns grey through a parameter; the others through Quintel_put_Chrome.
constexpr Parameter kPlain[] = {{QUINTEL_PARA_GREY, 0, 1, 0}};

constexpr int kFocusHome = 500;
constexpr int kZoomHome = 10;
/// Where the scene is sharp, for a focus that looks for it.
constexpr int kSharpFocus = 620;
// Per frame: from home at 500 the focus passes 540 and 580 and is sharp at 620 on the third.
constexpr int kFocusStep = 40;
/// The lens distances at the ends of the focus, micrometres.
constexpr int kNearDistance = 100'000, kFarDistance = 300'000;

// The mode's range of 0 to 3 matches the enum that MoveLens switches on for these lenses.
constexpr Parameter kFocusLens[] = {
    {QUINTEL_PARA_FOCUS_POSITION, 0, 1000, kFocusHome},
    {QUINTEL_PARA_FOCUS_MODE, 0, 3, 0},
};

constexpr Parameter kZoomLens[] = {
    {QUINTEL_PARA_FOCUS_POSITION, 0, 1000, kFocusHome},
    {QUINTEL_PARA_FOCUS_MODE, 0, 3, 0},
    {QUINTEL_PARA_ZOOM, kZoomHome, 120, kZoomHome},
};

constexpr int kLensHighestFocus = 3000;
constexpr int kLensSharpFocus = 1830;
// From the middle, 1500, the focus goes to 1650, 1800 and then a short step to 1830.
constexpr int kLensFocusStep = 150;
constexpr int kCalibrationFrames = 5;
/// Highest index 16 in the low byte, lowest 2, present 6: f/1.6 to f/7.1, at f/2.5.
constexpr int kApertures = 0x00060210;
constexpr int kByte = 8;
constexpr int kByteMask = 0xFF;

// The lens state starts at 0, which MoveLens reads as calibrating; the constructor sets the
// matching countdown.
constexpr Parameter kElectronicLens[] = {
    {QUINTEL_PARA_FOCUS_POSITION, 0, kLensHighestFocus, kLensHighestFocus / 2},
    {QUINTEL_PARA_LENS_STATE, 0, 3, 0},
    {QUINTEL_PARA_FOCAL_LENGTH, 0, 2000, 50},
    {QUINTEL_PARA_APERTURE, 0, 0xFFFFFF, kApertures},
    {QUINTEL_PARA_HIGHEST_FOCUS, 0, kLensHighestFocus, kLensHighestFocus},
    {QUINTEL_PARA_LENS_ID, 0, 0xFFFF, 61},
    {QUINTEL_PARA_FOCUS_SWITCH, 0, 0xFF, 0},
    {QUINTEL_PARA_WD_ON, 0, 1, 0},
    {QUINTEL_PARA_WD_NEAR, 0, 999, 30},
    {QUINTEL_PARA_WD_FAR, 0, 999, 300},
};

// The span refers to one of the constant tables above, which outlive every spec.
struct ModelSpec {
  SimulatedCamera::Model model;
  const char* id;
  const char* name;
  uint32_t flags;
  std::span<const Parameter> parameters;
};

// Looked up by model or by id, so the order of the rows carries no meaning.
const ModelSpec kModelSpecs[] = {
    {SimulatedCamera::Model::Plain, "sim:0", "Simulated network camera", 0, kPlain},
    {SimulatedCamera::Model::ZoomLens, "sim:1", "Simulated zoom camera", QUINTEL_FLAG_MOTOR_FOCUS | QUINTEL_FLAG_CHROME,
     kZoomLens},
    {SimulatedCamera::Model::FocusLens, "sim:3", "Simulated focus camera", QUINTEL_FLAG_AUTOFOCUS, kFocusLens},
    {SimulatedCamera::Model::ElectronicLens, "sim:2", "Simulated lens camera",
     QUINTEL_FLAG_FOCUS_LENS | QUINTEL_FLAG_CHROME, kElectronicLens},
};

// The result of the search is used unchecked: every model must have a row in `kModelSpecs`.
const ModelSpec& SpecOf(SimulatedCamera::Model model) {
  return *std::ranges::find(kModelSpecs, model, &ModelSpec::model);
}

/// One step of `from` towards `to`, no longer than `step`.
int StepTowards(int from, int to, int step) { return from + std::clamp(to - from, -step, step); }

// Packs four characters with the first in the lowest byte: "MJPG" gives 0x47504A4D. The fifth
// element of the array is the terminating null.
constexpr uint32_t FourCc(const char (&code)[5]) {
  return static_cast<uint32_t>(code[0]) | static_cast<uint32_t>(code[1]) << 8 | static_cast<uint32_t>(code[2]) << 16 |
         static_cast<uint32_t>(code[3]) << 24;
}
/// Indexed by QUINTEL_PARA_CODEC.
constexpr uint32_t kCodecs[] = {FourCc("MJPG"), FourCc("H264"), FourCc("H265")};

// Indexed by QUINTEL_PARA_RESOLUTION without a check. Its range of 0 to 1 keeps the index inside,
// so a further size needs a wider range in `kParameters`.
constexpr QuintelSize kSizes[] = {{640, 480}, {1280, 960}};

// The parameter if it can be read and set, else null. The id is compared with the count first,
// because it comes from the caller and indexes the array.
const QuintelParameter* Find(const NetworkDeviceRecord& record, unsigned id) {
  if (id >= QUINTEL_PARA_COUNT || record.parameters[id].fixed) return nullptr;
  return &record.parameters[id];
}

// Clamps before the cast, since converting a double outside the byte's range is undefined. The
// fraction is dropped: 127.9 gives 127.
uint8_t Clamp8(double value) { return static_cast<uint8_t>(std::clamp(value, 0.0, 255.0)); }

}  // namespace

NetworkDeviceRecord SimulatedCamera::Describe(Model model) {
  const ModelSpec& spec = SpecOf(model);
  NetworkDeviceRecord record{};
  // The record starts zeroed and the last byte is left out of the copy, so the text stays
  // terminated even when cut short.
  std::strncpy(record.id, spec.id, sizeof record.id - 1);
  std::strncpy(record.name, spec.name, sizeof record.name - 1);
  record.flags = spec.flags;
  record.sizeCount = std::size(kSizes);
  std::copy(std::begin(kSizes), std::end(kSizes), record.sizes);
  // Everything starts out as fixed, which Find takes as not offered; only the rows of the two
  // tables below open a parameter up.
  for (QuintelParameter& parameter : record.parameters) parameter.fixed = 1;
  for (const std::span<const Parameter> table : {std::span<const Parameter>(kParameters), spec.parameters}) {
    for (const Parameter& parameter : table) {
      record.parameters[parameter.id] = {0, parameter.minimum, parameter.maximum, parameter.initial};
    }
  }
  // The distances are the lens's, and no one sets them.
  if (model == Model::ZoomLens || model == Model::FocusLens) {
    // Still marked fixed, so the range can be read from the record while Get and Put refuse the
    // id.
    record.parameters[QUINTEL_PARA_LENS_DISTANCE] = {1, kNearDistance, kFarDistance, 0};
  }
  return record;
}

std::optional<SimulatedCamera::Model> SimulatedCamera::ModelOf(const char* id) {
  if (!id) return std::nullopt;
  for (const ModelSpec& spec : kModelSpecs) {
    if (std::strcmp(id, spec.id) == 0) return spec.model;
  }
  return std::nullopt;
}

int SimulatedCamera::Codecs(uint32_t codes[QUINTEL_MAX_CODECS]) {
  std::copy(std::begin(kCodecs), std::end(kCodecs), codes);
  return static_cast<int>(std::size(kCodecs));
}

SimulatedCamera::SimulatedCamera(Model model) : model_(model), record_(Describe(model)) {
  for (unsigned id = 0; id < QUINTEL_PARA_COUNT; ++id) {
    if (!record_.parameters[id].fixed) values_[id] = record_.parameters[id].initial;
  }
  // An electronic lens calibrates itself when the camera starts.
  if (model == Model::ElectronicLens) calibrating_ = kCalibrationFrames;
}

// The thread uses this object's members, so it must have ended before they are destroyed.
SimulatedCamera::~SimulatedCamera() { Stop(); }

int SimulatedCamera::Get(unsigned id, int* value) {
  if (!value || !Find(record_, id)) return -1;
  const std::scoped_lock hold(lock_);
  *value = values_[id];
  return 0;
}

// Clamps, stores and then reports the value actually taken: a gain of 5000 is kept and reported as
// 1600. A parameter the model lacks gives -1 and no event. An event is sent even when the value
// stays the same.
int SimulatedCamera::Put(unsigned id, int value) {
  const QuintelParameter* parameter = Find(record_, id);
  if (!parameter) return -1;
  int taken = std::clamp(value, parameter->minimum, parameter->maximum);
  {
    const std::scoped_lock hold(lock_);
    if (id == QUINTEL_PARA_APERTURE) {
      // An aperture is given by its index, and kept with the lens's highest and lowest.
      const int word = values_[id];
      const int highest = word & kByteMask, lowest = (word >> kByte) & kByteMask;
      // The table's range covers the whole packed word, so the clamp above says nothing about an
      // index; the lens's own limits decide, and an index outside them is refused, not clamped.
      if (value < lowest || value > highest) return -1;
      // With 0x00060210 stored, index 8 gives 0x00080210: the low two bytes keep the limits and
      // the third takes the new index.
      taken = (word & 0xFFFF) | value << (2 * kByte);
    } else if (id == QUINTEL_PARA_LENS_STATE && taken == 0) {
      // Asking for calibration starts the countdown afresh, even when one is already running.
      calibrating_ = kCalibrationFrames;
    }
    values_[id] = taken;
  }
  // Outside the lock, because Report takes it again and the callback may itself call Get or Put.
  Report(id, taken);
  return 0;
}

int SimulatedCamera::GetNegative(int* negative) {
  if (!negative) return -1;
  const std::scoped_lock hold(lock_);
  *negative = negative_ ? 1 : 0;
  return 0;
}

int SimulatedCamera::PutNegative(int negative) {
  const std::scoped_lock hold(lock_);
  negative_ = negative != 0;
  return 0;
}

int SimulatedCamera::GetChrome(int* grey) {
  // Models without the flag refuse this call; the plain one offers QUINTEL_PARA_GREY instead.
  if (!grey || !(record_.flags & QUINTEL_FLAG_CHROME)) return -1;
  const std::scoped_lock hold(lock_);
  *grey = grey_ ? 1 : 0;
  return 0;
}

int SimulatedCamera::PutChrome(int grey) {
  if (!(record_.flags & QUINTEL_FLAG_CHROME)) return -1;
  const std::scoped_lock hold(lock_);
  grey_ = grey != 0;
  return 0;
}

// Advances the lens by one frame. Run calls it, so the lens moves only while the camera streams.
// Changes are gathered under the lock and reported after it is released, in the order they were
// made.
void SimulatedCamera::MoveLens() {
  std::vector<std::pair<unsigned, int>> changed;
  {
    const std::scoped_lock hold(lock_);
    int& focus = values_[QUINTEL_PARA_FOCUS_POSITION];
    // Moves the focus one step and tells whether it has arrived. A focus already there adds no
    // event, so automatic mode falls silent once it is sharp.
    const auto go = [&](int to, int step) {
      const int next = StepTowards(focus, to, step);
      if (next != focus) changed.emplace_back(QUINTEL_PARA_FOCUS_POSITION, focus = next);
      return next == to;
    };
    const auto settle = [&](unsigned id, int value) { changed.emplace_back(id, values_[id] = value); };
    if (model_ == Model::ZoomLens || model_ == Model::FocusLens) {
      // The last mode resets a zoom lens and calibrates one without: either way the focus goes home.
      enum { kManual, kAutomatic, kOnce, kReset };
      switch (values_[QUINTEL_PARA_FOCUS_MODE]) {
        case kAutomatic: go(kSharpFocus, kFocusStep); break;
        case kOnce:
          // The mode returns to manual in the same frame that reaches the target, after the event
          // for the focus itself.
          if (go(kSharpFocus, kFocusStep)) settle(QUINTEL_PARA_FOCUS_MODE, kManual);
          break;
        case kReset:
          // The zoom jumps home at once while the focus takes its steps; the comparison keeps the
          // zoom from being reported again in each of those frames.
          if (model_ == Model::ZoomLens && values_[QUINTEL_PARA_ZOOM] != kZoomHome)
            settle(QUINTEL_PARA_ZOOM, kZoomHome);
          if (go(kFocusHome, kFocusStep)) settle(QUINTEL_PARA_FOCUS_MODE, kManual);
          break;
        default: break;
      }
    } else if (model_ == Model::ElectronicLens) {
      // The numbering differs from that of the other lenses: here 0 calibrates and 1 is manual.
      enum { kCalibrate, kManual, kOnce, kAutomatic };
      switch (values_[QUINTEL_PARA_LENS_STATE]) {
        case kCalibrate:
          // A countdown of 5 ends on the fifth call, which makes the state manual. The first test
          // keeps a finished countdown from going below zero.
          if (calibrating_ > 0 && --calibrating_ == 0) settle(QUINTEL_PARA_LENS_STATE, kManual);
          break;
        case kOnce:
          if (go(kLensSharpFocus, kLensFocusStep)) settle(QUINTEL_PARA_LENS_STATE, kManual);
          break;
        case kAutomatic: go(kLensSharpFocus, kLensFocusStep); break;
        default: break;
      }
    }
  }
  for (const auto& [id, value] : changed) Report(id, value);
}

void SimulatedCamera::Size(int* width, int* height) {
  const std::scoped_lock hold(lock_);
  const QuintelSize size = kSizes[values_[QUINTEL_PARA_RESOLUTION]];
  *width = size.width;
  *height = size.height;
}

// Copies the callback and its context together under the lock, so they always belong to the same
// Start, then calls without it. The event runs on the thread that made the change: the caller's
// for a Put from outside, the streaming one for the automatics and the lens.
void SimulatedCamera::Report(unsigned id, int value) {
  QuintelEventCallback event = nullptr;
  void* context = nullptr;
  {
    const std::scoped_lock hold(lock_);
    event = event_;
    context = context_;
  }
  if (event) event(id, value, context);
}

int SimulatedCamera::Start(QuintelFrameCallback frame, QuintelEventCallback event, void* context) {
  // Starting again replaces the running stream, and the old thread is gone before the new
  // callbacks are stored.
  Stop();
  {
    const std::scoped_lock hold(lock_);
    frame_ = frame;
    event_ = event;
    context_ = context;
  }
  // Last, so that the first frame already finds its callbacks.
  thread_ = std::jthread([this](const std::stop_token& stop) { Run(stop); });
  return 0;
}

// Waits for the frame in progress and its sleep, so no frame callback runs after the return. It
// joins the streaming thread and therefore must not be called from it. Without a stream it only
// clears the callbacks.
int SimulatedCamera::Stop() {
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
  const std::scoped_lock hold(lock_);
  frame_ = nullptr;
  event_ = nullptr;
  context_ = nullptr;
  return 0;
}

// Draws a still on the calling thread, with or without a stream. The callback runs before the
// return, and the pixels live only that long, so it must copy what it wants to keep.
int SimulatedCamera::Capture(QuintelFrameCallback still, void* context) {
  if (!still) return -1;
  int width = 0, height = 0;
  Size(&width, &height);
  std::vector<uint8_t> pixels;
  // Tick 0 puts the moving disc in the middle, so stills with equal settings are equal.
  Render(pixels, width, height, 0);
  still(pixels.data(), width, height, width * 3, context);
  return 0;
}

void SimulatedCamera::Run(const std::stop_token& stop) {
  // Thrown out of this thread, an exception would end the program that streams from the camera. A picture that
  // cannot be made or handed over loses the camera instead, which is told as the loss of a real one is.
  try {
    // Kept across frames so that their memory is reused.
    std::vector<uint8_t> pixels, received;
    for (uint64_t tick = 0; !stop.stop_requested(); ++tick) {
      int width = 0, height = 0;
      // The size is read once a frame and passed along, so a change of resolution in between
      // cannot part the buffer from its dimensions.
      Size(&width, &height);
      Render(pixels, width, height, tick);
      QuintelFrameCallback frame = nullptr;
      void* context = nullptr;
      {
        const std::scoped_lock hold(lock_);
        frame = frame_;
        context = context_;
      }
      // What comes out of the link is what is shown and measured, as with a real camera.
      if (link_.Pass(pixels.data(), width, height, received)) pixels.swap(received);
      if (frame) frame(pixels.data(), width, height, width * 3, context);
      FollowAutomatics(pixels);
      MoveLens();
      std::this_thread::sleep_for(std::chrono::milliseconds(kFramePeriodMs));
    }
  } catch (...) {
    Report(QUINTEL_EVENT_LOST, 0);
  }
}

// Draws one frame as tightly packed rows of blue, green, red. The settings are copied under the
// lock first, so one frame never mixes old and new values and a Put need not wait for the drawing.
void SimulatedCamera::Render(std::vector<uint8_t>& pixels, int width, int height, uint64_t tick) {
  std::array<int, QUINTEL_PARA_COUNT> v{};
  bool grey = false, negative = false;
  {
    const std::scoped_lock hold(lock_);
    v = values_;
    grey = grey_ || v[QUINTEL_PARA_GREY] != 0;
    negative = negative_;
  }
  const double light =
      static_cast<double>(v[QUINTEL_PARA_EXPO_TIME]) / kReferenceExposure * v[QUINTEL_PARA_GAIN] / kUnityGain;
  // A warm scene: blue is weak until the balance makes up for it.
  const double warm = static_cast<double>(v[QUINTEL_PARA_TEMPERATURE]) / kNeutralTemperature;
  const double tint = static_cast<double>(v[QUINTEL_PARA_TINT]) / kNeutralTint;
  // The balance divides by the tint and the temperature, and gamma is inverted further down; the
  // lowest values in `kParameters` keep all three above zero.
  const std::array<double, 3> channel{0.8 * warm, 1.0 / tint, 1.25 / warm};  // blue, green, red
  const double contrast = 1 + v[QUINTEL_PARA_CONTRAST] / 100.0;
  const double gamma = v[QUINTEL_PARA_GAMMA] / 100.0;
  const double saturation = v[QUINTEL_PARA_SATURATION] / 128.0;
  pixels.resize(static_cast<size_t>(width) * height * 3);
  // The disc swings between 0.2 and 0.8 of the width, once in about 126 frames.
  const double discX = width * (0.5 + 0.3 * std::sin(tick * 0.05)), discY = height * 0.5;
  const double radius = height * 0.15;
  constexpr std::array<std::array<double, 3>, 6> kBars{
      {{60, 60, 200}, {60, 200, 60}, {200, 60, 60}, {60, 200, 200}, {200, 60, 200}, {200, 200, 60}}};
  for (int y = 0; y < height; ++y) {
    // Flipping changes which point of the scene is read, so bars, ramp and disc all turn together.
    const int sourceY = v[QUINTEL_PARA_VFLIP] ? height - 1 - y : y;
    uint8_t* row = pixels.data() + static_cast<size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      const int sourceX = v[QUINTEL_PARA_HFLIP] ? width - 1 - x : x;
      std::array<double, 3> colour{};
      if (sourceY < height / 4) {
        // At a width of 640, column 106 gives bar 0 and column 107 bar 1. Since the column stays
        // below the width, the index never reaches 6.
        colour = kBars[static_cast<size_t>(sourceX * 6 / width)];
      } else {
        const double ramp = 40 + 160.0 * sourceX / width;
        colour = {ramp, ramp, ramp};
      }
      const double dx = sourceX - discX, dy = sourceY - discY;
      if (dx * dx + dy * dy < radius * radius) colour = {90, 90, 90};
      const double mean = (colour[0] + colour[1] + colour[2]) / 3;
      std::array<uint8_t, 3> out{};
      for (size_t c = 0; c < 3; ++c) {
        // Scales the distance from grey: 0 leaves only the mean, 128 the colour as it is.
        double value = mean + (colour[c] - mean) * saturation;
        value = value * light * channel[c] / 255;
        // Brought into 0 to 1 first, because the power needs a base that is not negative and must
        // leave full white in place.
        value = std::pow(std::clamp(value, 0.0, 1.0), 1 / gamma) * 255;
        // Contrast turns about 128: at -100 every level becomes 128 plus the brightness, at 100
        // its distance from 128 doubles.
        value = (value - 128) * contrast + 128 + v[QUINTEL_PARA_BRIGHTNESS];
        out[c] = negative ? static_cast<uint8_t>(255 - Clamp8(value)) : Clamp8(value);
      }
      // Grey as the camera makes it: after the balance, so that no tint is left.
      if (grey) out.fill(static_cast<uint8_t>((out[0] + out[1] + out[2]) / 3));
      std::copy(out.begin(), out.end(), row + 3 * x);
    }
  }
}

// Adjusts exposure and balance from the picture just handed over, so contrast, negative and the
// link all count in what it measures. Settings are read under the lock, but changed through Put,
// which clamps them and reports each change.
void SimulatedCamera::FollowAutomatics(const std::vector<uint8_t>& pixels) {
  if (pixels.empty()) return;
  constexpr size_t kStride = 3 * 97;  // every 97th pixel
  std::array<double, 3> sums{};
  size_t sampled = 0;
  for (size_t at = 0; at + 2 < pixels.size(); at += kStride, ++sampled) {
    for (size_t c = 0; c < 3; ++c) sums[c] += pixels[at + c];
  }
  const double mean = (sums[0] + sums[1] + sums[2]) / 3;
  int automatic = 0, target = 0, time = 0, balance = 0, temperature = 0, tint = 0;
  {
    const std::scoped_lock hold(lock_);
    automatic = values_[QUINTEL_PARA_AUTO_EXPO];
    target = values_[QUINTEL_PARA_EXPO_TARGET];
    time = values_[QUINTEL_PARA_EXPO_TIME];
    balance = values_[QUINTEL_PARA_AWB];
    temperature = values_[QUINTEL_PARA_TEMPERATURE];
    tint = values_[QUINTEL_PARA_TINT];
  }
  const auto samples = static_cast<double>(sampled);
  // A wholly black picture gives no ratio to work from, so the exposure stays as it is.
  if (automatic && mean > 0) {
    const double brightness = mean / samples;
    if (std::abs(brightness - target) > kExposureTolerance) {
      // At most a halving or doubling each frame: with a target of 120 and a brightness of 40 the
      // ratio of 3 is cut to 2, and 20000 becomes 40000.
      const int next = static_cast<int>(time * std::clamp(target / std::max(brightness, 1.0), 0.5, 2.0));
      Put(QUINTEL_PARA_EXPO_TIME, next);
    }
  }
  if (balance) {
    // One balance: the temperature and tint that make blue, green and red of the ramp equal.
    const double blue = sums[0], green = sums[1], red = sums[2];
    if (blue > 0 && green > 0 && red > 0) {
      // The temperature raises blue and lowers red alike, hence the square root. At neutral, red
      // to blue is 1.25 to 0.8, whose root is 1.25, so 6503 becomes 8128 and the two come out
      // about equal.
      Put(QUINTEL_PARA_TEMPERATURE, static_cast<int>(temperature * std::sqrt(red / blue)));
      // Uses the red and blue measured before the new temperature, so the tint may miss at first
      // and settle in the next round.
      Put(QUINTEL_PARA_TINT, static_cast<int>(tint * green / ((red + blue) / 2)));
    }
    // A few rounds, since clipped samples make one round fall short.
    if (++balanceRounds_ >= kBalanceRounds) {
      balanceRounds_ = 0;
      // Switching itself off goes through Put, so the program learns from the event that the
      // balance is done.
      Put(QUINTEL_PARA_AWB, 0);
    }
  }
}

}  // namespace quintel
