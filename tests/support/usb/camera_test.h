#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "include/orvex/orvex.h"
#include "sdk/base/result.h"
#include "tests/support/eventually.h"
#include "tests/support/usb/simulated_bus.h"

namespace orvex {

/// A frame as it was pulled, with rows that follow each other without padding.
struct PulledFrame {
  OrvexFrameInfoV4 info{};
  int width = 0;
  int height = 0;
  int channels = 0;
  int sampleBytes = 0;
  Bytes bytes;

  /// `row` and `channel` count in the order of memory.
  unsigned At(int column, int row, int channel = 0) const {
    const uint8_t* sample = &bytes.at(((static_cast<size_t>(row) * width + column) * channels + channel) * sampleBytes);
    return sampleBytes == 1 ? *sample : LoadLe<uint16_t>(sample);
  }

  /// Of all samples, estimated from a sparse grid.
  double Mean() const {
    constexpr int kOddStep = 7;  // Visits every site of a colour cell.
    double sum = 0;
    int count = 0;
    for (int row = 0; row < height; row += kOddStep) {
      for (int column = 0; column < width; column += kOddStep, ++count) sum += At(column, row, count % channels);
    }
    return sum / count;
  }
};

/// A camera opened through the C API, and closed at the end. It converts to its handle, so it can be passed to any
/// `Orvex_` function. What must work for a test to make sense throws when it does not, which fails the test.
class OpenCamera {
 public:
  enum class Preset {
    Defaults,
    Quick,  ///< The smallest resolution and no automatic exposure: fast, and the same every time.
  };

  explicit OpenCamera(const std::string& id, Preset preset = Preset::Defaults)
      : handle_(Orvex_Open(std::basic_string<OrvexChar>(id.begin(), id.end()).c_str())) {
    if (handle_ == nullptr) throw std::runtime_error("cannot open " + id);
    if (preset == Preset::Defaults) return;
    Orvex_put_eSize(handle_, static_cast<unsigned>(Orvex_get_ResolutionNumber(handle_)) - 1);
    Orvex_put_AutoExpoEnable(handle_, 0);
  }
  OpenCamera(const OpenCamera&) = delete;
  OpenCamera& operator=(const OpenCamera&) = delete;
  ~OpenCamera() { Close(); }

  operator OrvexHandle() const { return handle_; }
  void Close() { Orvex_Close(std::exchange(handle_, nullptr)); }

  HRESULT Put(unsigned option, int value) { return Orvex_put_Option(handle_, option, value); }
  int Get(unsigned option) const {
    int value = 0;
    Must(Orvex_get_Option(handle_, option, &value), "get_Option");
    return value;
  }

  /// Starts in pull mode, and counts the events.
  HRESULT Start() {
    const auto record = [](unsigned event, void* context) {
      auto& self = *static_cast<OpenCamera*>(context);
      const std::lock_guard lock(self.mutex_);
      self.events_.push_back(event);
    };
    return Orvex_StartPullModeWithCallback(handle_, record, this);
  }

  int EventCount(unsigned event) const {
    const std::lock_guard lock(mutex_);
    return static_cast<int>(std::ranges::count(events_, event));
  }
  [[nodiscard]] bool AwaitEvent(unsigned event, int count = 1) const {
    return Eventually([&] { return EventCount(event) >= count; });
  }

  /// Waits for the next video frame. `bits` is 8, 16, 24, 32, 48 or 64 a pixel; in raw mode, 8 or 16 as the format is.
  PulledFrame Pull(int bits = 24) {
    PulledFrame frame;
    Must(Orvex_get_FinalSize(handle_, &frame.width, &frame.height), "get_FinalSize");
    return Await(std::move(frame), bits, false);
  }

  /// Asks for a raw still, and waits for it.
  PulledFrame SnapRaw(unsigned resolution, int bits) {
    PulledFrame frame;
    Must(Orvex_get_StillResolution(handle_, resolution, &frame.width, &frame.height), "get_StillResolution");
    const int stills = EventCount(ORVEX_EVENT_STILL_IMAGE);
    Must(Orvex_SnapR(handle_, resolution, 1), "SnapR");
    Must(AwaitEvent(ORVEX_EVENT_STILL_IMAGE, stills + 1) ? S_OK : E_FAIL, "waiting for the still");
    return Await(std::move(frame), bits, true);
  }

  /// The first frame that `device` begins after this call: it shows every setting made so far.
  PulledFrame PullFresh(const sim::UsbCamera& device, int bits = 24) {
    constexpr int kMostQueued = 16;
    const uint32_t first = device.FrameCount();
    for (int unnumbered = 0;;) {
      PulledFrame frame = Pull(bits);
      if (frame.info.flag & ORVEX_FRAMEINFO_SEQ ? frame.info.seq >= first : ++unnumbered > kMostQueued) return frame;
    }
  }

 private:
  PulledFrame Await(PulledFrame frame, int bits, bool still) {
    frame.sampleBytes = bits == 16 || bits > 32 ? 2 : 1;
    frame.channels = bits / 8 / frame.sampleBytes;
    const int pitch = frame.width * bits / 8;
    frame.bytes.resize(static_cast<size_t>(pitch) * frame.height);
    const auto waitMs = static_cast<unsigned>(std::chrono::milliseconds(kPatience).count());
    Must(Orvex_WaitImageV4(handle_, waitMs, frame.bytes.data(), still, bits, pitch, &frame.info), "WaitImageV4");
    return frame;
  }

  static void Must(HRESULT result, const std::string& call) {
    if (FAILED(result))
      throw std::runtime_error((testing::Message() << call << ": " << std::hex << result).GetString());
  }

  OrvexHandle handle_;
  mutable std::mutex mutex_;
  std::vector<unsigned> events_;
};

/// The base of tests that use simulated cameras as an application does:
///
///     sim::UsbCamera& device = bus.Attach(kMonoCamera);
///     OpenCamera camera = Open(device);
///     ASSERT_EQ(camera.Start(), S_OK);
///     Orvex_put_ExpoTime(camera, 1000);
///     const PulledFrame frame = camera.PullFresh(device, 8);
class CameraTest : public testing::Test {
 protected:
  /// `parameters` are appended to the id, as in ";wb=rgb".
  OpenCamera Open(const sim::UsbDevice& device, const std::string& parameters = {}) {
    return OpenCamera(bus.IdOf(device) + parameters, OpenCamera::Preset::Quick);
  }

  SimulatedBus bus;
};

}  // namespace orvex
