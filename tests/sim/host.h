#pragma once

#include <gtest/gtest.h>

#include "sim/camera/usb_camera.h"
#include "sim/usb/usb_link.h"
#include "tests/support/eventually.h"

namespace orvex::sim {

inline constexpr uint16_t kMono = 0x13D4;
inline constexpr uint16_t kColour = 0x140A;
inline constexpr uint16_t kWithIsp = 0x13D2;

inline constexpr size_t kTrailerLength = 68;

/// The least that a host must do to get pictures out of a camera. It owes nothing to the SDK.
class Host {
 public:
  explicit Host(uint16_t productId = kMono, CameraOptions options = {.pace = Duration::zero()})
      : camera(std::make_shared<UsbCamera>(productId, std::move(options))), link(camera) {}

  Outcome Out(uint8_t code, uint16_t value = 0, uint16_t index = 0, Bytes data = {}) {
    return link.Control({false, code, value, index}, data);
  }

  /// Empty when refused.
  Bytes In(uint8_t code, size_t length, uint16_t value = 0, uint16_t index = 0) {
    Bytes data(length);
    data.resize(link.Control({true, code, value, index}, data).length);
    return data;
  }

  void Write(const std::vector<RegisterWrite>& writes) {
    Bytes list(writes.size() * sizeof(RegisterWrite));
    std::memcpy(list.data(), writes.data(), list.size());
    ASSERT_EQ(Out(kReqWritePairs, 0, 0, list).status, Status::Ok);
  }

  /// Starts a stream of 12-bit frames of a window in the binned mode.
  void Start(Window window = {0, 0, 64, 32}, uint16_t exposureUs = 1000) {
    In(kReqSelfCheck, 2);
    ASSERT_EQ(Out(kReqOpen), kAccepted);
    const auto word = [](int value) { return static_cast<uint16_t>(value); };
    Write({{kRegMode, 1},
           {kRegDeepSamples, 1},
           {kRegCropX, word(window.x / 4 + 1)},
           {kRegCropY, word(window.y + 10)},
           {kRegCropWidth, word(window.width / 4)},
           {kRegCropHeight, word(window.height)},
           {kRegExposureMiddle, word(exposureUs * 50 >> 16)},
           {kRegExposureLow, word(exposureUs * 50)}});
    ASSERT_EQ(Out(kReqStart), kAccepted);
  }

  /// One read. Without patience it times out unless there is something to send right now.
  Outcome Read(std::span<uint8_t> buffer, Duration patience = kPatience, uint8_t endpoint = kFrameEndpoint) {
    BulkIn read{endpoint, buffer};
    if (const Status status = link.Submit(read); status != Status::Ok) return {status};
    if (link.Await(Now() + patience) != nullptr) return *read.outcome;
    link.Cancel(read);
    link.Await(Now());
    return {Status::Timeout};
  }

  /// A whole message in one read; empty when none came.
  Bytes Message(Duration patience = kPatience, uint8_t endpoint = kFrameEndpoint) {
    Bytes message(64 * 1024);
    message.resize(Read(message, patience, endpoint).length);
    return message;
  }

  /// Takes the frames that are ready, but no more than ten.
  int Drain() {
    int count = 0;
    while (count < 10 && !Message(Duration::zero()).empty()) ++count;
    return count;
  }

  std::shared_ptr<UsbCamera> camera;
  UsbLink link;
};

inline int Sample(const Bytes& frame, size_t index) { return LoadLe<uint16_t>(&frame.at(2 * index)); }

}  // namespace orvex::sim
