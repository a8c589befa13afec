// A network camera behind a link that loses, doubles and reorders packets.

#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>

#include "sim/gige/picture.h"
#include "sim/gige/server/camera_server.h"
#include "tests/sdk/soak/modes.h"
#include "tests/sdk/soak/process.h"
#include "tests/support/gige/answer_time.h"
#include "tests/support/usb/simulated_bus.h"

namespace orvex::soak {
namespace {

using namespace std::chrono_literals;

/// Any pattern but 0 makes the simulated camera send the one that `sim::FillPattern` draws.
constexpr int kTestPattern = 3;

/// Compares every byte of every frame with the test pattern that the camera sends.
struct PatternCheck {
  static void OnFrame(const void* image, const OrvexFrameInfoExt* info, int /*still*/, void* context) {
    auto& self = *static_cast<PatternCheck*>(context);
    // One byte is expected per pixel, so the check holds only for raw 8-bit mono frames. The width
    // is widened before multiplying so that the product is not computed in 32 bits.
    Bytes expected(size_t{info->width} * info->height);
    sim::FillPattern(expected, info->seq);
    // A frame adds at most one here, however many of its bytes differ.
    self.wrong += std::memcmp(image, expected.data(), expected.size()) != 0;
    if (self.first == kNone) self.first = info->seq;
    self.last = info->seq;
    ++self.delivered;
  }

  static constexpr uint32_t kNone = UINT32_MAX;
  std::atomic<uint32_t> first = kNone;
  std::atomic<uint32_t> last = 0;
  std::atomic<uint32_t> delivered = 0;
  std::atomic<uint32_t> wrong = 0;
};

}  // namespace

bool RunNetworkLoss(uint32_t frames) {
  constexpr double kPercent = 5;
  std::printf("== a network camera at %.0f %% packet loss, as many doubled and reordered, %u frames\n", kPercent,
              frames);
  const SimulatedBus noUsb;  // Only the network camera is listed.
  const sim::NetworkDescription description = sim::NetworkDescription::Of("mono", 41);
  std::optional<sim::CameraServer> server;
  try {
    server.emplace(description);
  } catch (const std::exception& error) {
    std::printf("  FAIL: %s; run the tool as orvex-sim --network -- orvex-soak\n", error.what());
    return false;
  }
  // The faults are set before the library starts looking for cameras, so finding and opening the
  // camera must also survive the loss.
  server->With([&](sim::NetworkCamera& device) {
    device.faults = {.loss = kPercent, .duplication = kPercent, .reordering = kPercent};
  });
  AllowTheMostTimeForAnswers();
  Orvex_GigeEnable(nullptr, nullptr);
  const std::string id = "sn:" + description.serial;
  char serial[ORVEX_MAX_TEXT];
  if (!Eventually([&] { return Orvex_query_SerialNumber(id.c_str(), serial) == S_OK; }, 60s)) {
    std::printf("  FAIL: the camera is not found\n");
    return false;
  }

  // Started after the search, whose own wait may last 60 s. The first beat comes after the first
  // wait for a frame, so opening and starting share this allowance with that wait.
  Watchdog watchdog(60s);
  const OrvexHandle camera = OpenId(id);
  if (camera == nullptr) {
    std::printf("  FAIL: the camera does not open\n");
    return false;
  }
  PatternCheck check;
  Orvex_put_AutoExpoEnable(camera, 0);
  // Raw output is needed because the frames are compared with the bytes that the camera sent.
  Orvex_put_Option(camera, ORVEX_OPTION_RAW, 1);
  Orvex_put_Option(camera, ORVEX_OPTION_TEST_PATTERN, kTestPattern);
  const auto begun = std::chrono::steady_clock::now();
  bool streamed = SUCCEEDED(Orvex_StartPushModeV4(camera, PatternCheck::OnFrame, &check, nullptr, nullptr));
  // Each pass waits for at least one new frame. Its 30 s limit is shorter than the watchdog's
  // patience, so a stream that stalls ends in a FAIL line and not in an abort.
  for (uint32_t last = 0; streamed && check.delivered < frames;) {
    streamed = Eventually([&] { return check.delivered > last; }, 30s);
    last = check.delivered;
    watchdog.Beat("streaming");
  }
  // The stream holds a pointer to `check`, so the camera is closed before that goes out of scope
  // and before its counts are read.
  Orvex_Close(camera);
  const double seconds = SecondsSince(begun);

  // Sequence numbers 10 to 109 make 100 frames sent. Frames lost before the first delivered or
  // after the last do not count. With 2000 delivered, 2020 sent gives 99.01 % and passes, while
  // 2021 gives 98.96 % and fails.
  const uint32_t sent = check.first == PatternCheck::kNone ? 0 : check.last - check.first + 1;
  const double share = sent == 0 ? 0 : 100.0 * check.delivered / sent;
  const bool good = streamed && check.wrong == 0 && share >= 99;
  std::printf("  %u of %u frames complete (%.2f %%), %u not byte-exact, in %.1f s\n", check.delivered.load(), sent,
              share, check.wrong.load(), seconds);
  std::printf("  %s: at least 99 %% of the frames complete and every one byte-exact\n", good ? "PASS" : "FAIL");
  return good;
}

}  // namespace orvex::soak
