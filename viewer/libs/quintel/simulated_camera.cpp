#include "viewer/libs/quintel/simulated_camera.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace quintel {
namespace {

constexpr int kFramePeriodMs = 66;
constexpr int kNeutralTemperature = 6503;
constexpr int kNeutralTint = 1000;
constexpr int kReferenceExposure = 20'000;
constexpr int kUnityGain = 100;
constexpr int kBalanceRounds = 6;

struct Parameter {
  unsigned id;
  int minimum;
  int maximum;
  int initial;
};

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
    {QUINTEL_PARA_GREY, 0, 1, 0},
    {QUINTEL_PARA_RESOLUTION, 0, 1, 0},
    {QUINTEL_PARA_BIT_RATE, 1024, 20480, 8192},
    {QUINTEL_PARA_CODEC, 0, 2, 0},
    {QUINTEL_PARA_SAMPLING, 0, 1, 0},
    {QUINTEL_PARA_LIGHT_SOURCE, 0, 5, 0},
};

constexpr uint32_t FourCc(const char (&code)[5]) {
  return static_cast<uint32_t>(code[0]) | static_cast<uint32_t>(code[1]) << 8 | static_cast<uint32_t>(code[2]) << 16 |
         static_cast<uint32_t>(code[3]) << 24;
}
/// Indexed by QUINTEL_PARA_CODEC.
constexpr uint32_t kCodecs[] = {FourCc("MJPG"), FourCc("H264"), FourCc("H265")};

constexpr QuintelSize kSizes[] = {{640, 480}, {1280, 960}};

const QuintelParameter* Find(const NetworkDeviceRecord& record, unsigned id) {
  if (id >= QUINTEL_PARA_COUNT || record.parameters[id].fixed) return nullptr;
  return &record.parameters[id];
}

uint8_t Clamp8(double value) { return static_cast<uint8_t>(std::clamp(value, 0.0, 255.0)); }

}  // namespace

NetworkDeviceRecord SimulatedCamera::Describe() {
  NetworkDeviceRecord record{};
  std::strncpy(record.id, "sim:0", sizeof record.id - 1);
  std::strncpy(record.name, "Simulated network camera", sizeof record.name - 1);
  record.sizeCount = std::size(kSizes);
  std::copy(std::begin(kSizes), std::end(kSizes), record.sizes);
  for (QuintelParameter& parameter : record.parameters) parameter.fixed = 1;
  for (const Parameter& parameter : kParameters) {
    record.parameters[parameter.id] = {0, parameter.minimum, parameter.maximum, parameter.initial};
  }
  return record;
}

int SimulatedCamera::Codecs(uint32_t codes[QUINTEL_MAX_CODECS]) {
  std::copy(std::begin(kCodecs), std::end(kCodecs), codes);
  return static_cast<int>(std::size(kCodecs));
}

SimulatedCamera::SimulatedCamera() : record_(Describe()) {
  for (const Parameter& parameter : kParameters) values_[parameter.id] = parameter.initial;
}

SimulatedCamera::~SimulatedCamera() { Stop(); }

int SimulatedCamera::Get(unsigned id, int* value) {
  if (!value || !Find(record_, id)) return -1;
  const std::scoped_lock hold(lock_);
  *value = values_[id];
  return 0;
}

int SimulatedCamera::Put(unsigned id, int value) {
  const QuintelParameter* parameter = Find(record_, id);
  if (!parameter) return -1;
  const int taken = std::clamp(value, parameter->minimum, parameter->maximum);
  {
    const std::scoped_lock hold(lock_);
    values_[id] = taken;
  }
  Report(id, taken);
  return 0;
}

void SimulatedCamera::Size(int* width, int* height) {
  const std::scoped_lock hold(lock_);
  const QuintelSize size = kSizes[values_[QUINTEL_PARA_RESOLUTION]];
  *width = size.width;
  *height = size.height;
}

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
  Stop();
  {
    const std::scoped_lock hold(lock_);
    frame_ = frame;
    event_ = event;
    context_ = context;
  }
  thread_ = std::jthread([this](const std::stop_token& stop) { Run(stop); });
  return 0;
}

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

int SimulatedCamera::Capture(QuintelFrameCallback still, void* context) {
  if (!still) return -1;
  int width = 0, height = 0;
  Size(&width, &height);
  std::vector<uint8_t> pixels;
  Render(pixels, width, height, 0);
  still(pixels.data(), width, height, width * 3, context);
  return 0;
}

void SimulatedCamera::Run(const std::stop_token& stop) {
  std::vector<uint8_t> pixels, received;
  for (uint64_t tick = 0; !stop.stop_requested(); ++tick) {
    int width = 0, height = 0;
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
    std::this_thread::sleep_for(std::chrono::milliseconds(kFramePeriodMs));
  }
}

void SimulatedCamera::Render(std::vector<uint8_t>& pixels, int width, int height, uint64_t tick) {
  std::array<int, QUINTEL_PARA_COUNT> v{};
  {
    const std::scoped_lock hold(lock_);
    v = values_;
  }
  const double light =
      static_cast<double>(v[QUINTEL_PARA_EXPO_TIME]) / kReferenceExposure * v[QUINTEL_PARA_GAIN] / kUnityGain;
  // A warm scene: blue is weak until the balance makes up for it.
  const double warm = static_cast<double>(v[QUINTEL_PARA_TEMPERATURE]) / kNeutralTemperature;
  const double tint = static_cast<double>(v[QUINTEL_PARA_TINT]) / kNeutralTint;
  const std::array<double, 3> channel{0.8 * warm, 1.0 / tint, 1.25 / warm};  // blue, green, red
  const double contrast = 1 + v[QUINTEL_PARA_CONTRAST] / 100.0;
  const double gamma = v[QUINTEL_PARA_GAMMA] / 100.0;
  const double saturation = v[QUINTEL_PARA_SATURATION] / 128.0;
  const bool grey = v[QUINTEL_PARA_GREY] != 0;
  pixels.resize(static_cast<size_t>(width) * height * 3);
  const double discX = width * (0.5 + 0.3 * std::sin(tick * 0.05)), discY = height * 0.5;
  const double radius = height * 0.15;
  constexpr std::array<std::array<double, 3>, 6> kBars{
      {{60, 60, 200}, {60, 200, 60}, {200, 60, 60}, {60, 200, 200}, {200, 60, 200}, {200, 200, 60}}};
  for (int y = 0; y < height; ++y) {
    const int sourceY = v[QUINTEL_PARA_VFLIP] ? height - 1 - y : y;
    uint8_t* row = pixels.data() + static_cast<size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      const int sourceX = v[QUINTEL_PARA_HFLIP] ? width - 1 - x : x;
      std::array<double, 3> colour{};
      if (sourceY < height / 4) {
        colour = kBars[static_cast<size_t>(sourceX * 6 / width)];
      } else {
        const double ramp = 40 + 160.0 * sourceX / width;
        colour = {ramp, ramp, ramp};
      }
      const double dx = sourceX - discX, dy = sourceY - discY;
      if (dx * dx + dy * dy < radius * radius) colour = {90, 90, 90};
      const double mean = (colour[0] + colour[1] + colour[2]) / 3;
      for (size_t c = 0; c < 3; ++c) {
        double value = grey ? mean : mean + (colour[c] - mean) * saturation;
        value = value * light * channel[c] / 255;
        value = std::pow(std::clamp(value, 0.0, 1.0), 1 / gamma) * 255;
        value = (value - 128) * contrast + 128 + v[QUINTEL_PARA_BRIGHTNESS];
        row[3 * x + c] = Clamp8(value);
      }
    }
  }
}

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
  if (automatic && mean > 0) {
    const double brightness = mean / samples;
    if (std::abs(brightness - target) > 4) {
      const int next = static_cast<int>(time * std::clamp(target / std::max(brightness, 1.0), 0.5, 2.0));
      Put(QUINTEL_PARA_EXPO_TIME, next);
    }
  }
  if (balance) {
    // One balance: the temperature and tint that make blue, green and red of the ramp equal.
    const double blue = sums[0], green = sums[1], red = sums[2];
    if (blue > 0 && green > 0 && red > 0) {
      Put(QUINTEL_PARA_TEMPERATURE, static_cast<int>(temperature * std::sqrt(red / blue)));
      Put(QUINTEL_PARA_TINT, static_cast<int>(tint * green / ((red + blue) / 2)));
    }
    // A few rounds, since clipped samples make one round fall short.
    if (++balanceRounds_ >= kBalanceRounds) {
      balanceRounds_ = 0;
      Put(QUINTEL_PARA_AWB, 0);
    }
  }
}

}  // namespace quintel
