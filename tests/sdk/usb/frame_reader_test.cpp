#include "sdk/usb/frame_reader.h"

#include <gtest/gtest.h>

#include <deque>

#include "sdk/device/front_buffer.h"
#include "sdk/platform/clock.h"
#include "sdk/platform/event.h"

namespace orvex {
namespace {

using namespace std::chrono_literals;
using enum TransferStatus;

constexpr uint32_t kBlock = 16;

/// What the device sends for one read: `length` bytes of the number of their frame.
struct Block {
  uint8_t frame = 0;
  uint32_t length = 0;
  TransferStatus status = Complete;
  std::chrono::milliseconds delay{0};
};
using Script = std::deque<Block>;

Script operator+(Script a, const Script& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Script Frame(uint8_t number, uint32_t length, std::chrono::milliseconds delay = {}) {
  Script blocks(length / kBlock, {number, kBlock, Complete, delay});
  blocks.push_back({number, length % kBlock, Complete, delay});
  return blocks;
}

/// A device that is always ahead of the host: a read takes its block when it is submitted, so a cancelled read loses
/// it.
class ScriptedTransport final : public UsbTransport {
 public:
  explicit ScriptedTransport(GrabPolicy policy) : policy_(policy) {}

  UsbIdentity Identity() const override { return {}; }
  GrabPolicy Policy() const override { return policy_; }
  int Control(const VenReqSetup&, std::span<uint8_t>) override { return E_NOTIMPL; }
  int BulkWrite(uint8_t, std::span<const uint8_t>) override { return E_NOTIMPL; }
  std::unique_ptr<BulkRead> NewRead(uint8_t, size_t, ReadUse /*use*/) override { return std::make_unique<Read>(*this); }
  TransferStatus ClearHalt(uint8_t) override {
    ++clears;
    return clearAnswer;
  }

  Script script;
  VirtualClock clock;
  int inFlight = 0;
  int clears = 0;
  TransferStatus clearAnswer = Complete;

 private:
  class Read final : public BulkRead {
   public:
    explicit Read(ScriptedTransport& device) : device_(device) {}

    TransferStatus Submit() override {
      ++device_.inFlight;
      block_ = {.delay = 1000h};
      if (!device_.script.empty()) {
        block_ = device_.script.front();
        device_.script.pop_front();
      }
      return Complete;
    }

    void Cancel() override { block_ = {.status = Cancelled}; }

    std::optional<TransferResult> Reap(std::chrono::milliseconds timeout) override {
      const auto waited = std::min(timeout, block_.delay);
      device_.clock.Advance(waited);
      block_.delay -= waited;
      if (block_.delay > 0ms) return std::nullopt;
      --device_.inFlight;
      data_.assign(block_.length, block_.frame);
      return TransferResult{block_.status, data_};
    }

   private:
    ScriptedTransport& device_;
    Block block_;
    std::vector<uint8_t> data_;
  };

  const GrabPolicy policy_;
};

struct Rig {
  Rig(GrabPolicy policy, Script script)
      : device(policy), reader(FrameReader::Create(device, device.clock, 0x81, kBlock, false)) {
    device.script = std::move(script);
  }

  /// The number of the frame that was read, or the result of a read that gave none.
  int Read(uint32_t length, GrabLimits limits = {.timeout = 1s, .retries = 1}) {
    std::vector<uint8_t> frame(length);
    const int result = reader->Read(frame, limits, stop);
    EXPECT_EQ(device.inFlight, 0);
    if (result != kGrabFrame) return result;
    EXPECT_EQ(std::ranges::count(frame, frame[0]), std::ssize(frame)) << "a torn frame";
    return frame[0];
  }

  ScriptedTransport device;
  std::unique_ptr<FrameReader> reader;
  Event stop{Event::Mode::ManualReset};
};

constexpr GrabPolicy kPolicies[] = {GrabPolicy::WholeFrame, GrabPolicy::PerBlock};

TEST(FrameReader, ReadsConsecutiveFramesOfAnyLength) {
  for (const uint32_t length : {5U, kBlock, 5 * kBlock / 2, 3 * kBlock, 9 * kBlock + 1}) {
    Rig rig(GrabPolicy::WholeFrame, Frame(1, length) + Frame(2, length));
    EXPECT_EQ(rig.Read(length), 1) << length;
    EXPECT_EQ(rig.Read(length), 2) << length;
  }
}

TEST(FrameReader, OneFaultAnywhereCostsAtMostItsFrame) {
  constexpr uint32_t kLength = 6 * kBlock + 7;
  const std::function<void(Script&, Script::iterator)> kFaults[] = {
      [](Script&, auto at) { at->length = 3; },  // Short.
      [](Script& s, auto at) {
        s.insert(at, {99, 3});
      },  // Stray.
      [](Script& s, auto at) {
        s.insert(at, {99, kBlock});
      },                                                               // Stray, of a whole block.
      [](Script& s, auto at) { s.erase(std::min(at, s.end() - 2)); },  // Lost.
      [](Script&, auto at) { at->status = Error; },                    // Failed, but of the right length.
  };
  for (size_t fault = 0; fault < std::size(kFaults); ++fault) {
    for (int position = 0; position < 7; ++position) {
      Script first = Frame(1, kLength);
      kFaults[fault](first, first.begin() + position);
      Rig rig(GrabPolicy::WholeFrame, first + Frame(2, kLength) + Frame(3, kLength));
      const int read = rig.Read(kLength);
      EXPECT_EQ(read == 1 ? rig.Read(kLength) : read, 2) << "fault " << fault << " at " << position;
      EXPECT_GT(rig.reader->Counters().badPackets, 0U);
    }
  }
}

TEST(FrameReader, GivesUpAfterItsRetries) {
  for (const int retries : {0, 2}) {
    Rig rig(GrabPolicy::WholeFrame, Script(8, {9, 3}));
    EXPECT_EQ(rig.Read(40, {.timeout = 1s, .retries = retries}), kGrabNothing);
    EXPECT_EQ(rig.reader->Counters().directRetries, static_cast<uint32_t>(retries));
  }
}

TEST(FrameReader, TimesTheFrameOrEachBlockByPolicy) {
  const Script slow = Frame(1, 5 * kBlock, 400ms);
  EXPECT_EQ(Rig(GrabPolicy::WholeFrame, slow).Read(5 * kBlock), kGrabNothing);
  EXPECT_EQ(Rig(GrabPolicy::PerBlock, slow).Read(5 * kBlock), 1);

  for (const GrabPolicy policy : kPolicies) {
    EXPECT_EQ(Rig(policy, {}).Read(40, {.timeout = 500ms, .silenceIsFault = true}), kGrabNoPacket);
    EXPECT_EQ(Rig(policy, Frame(1, 40, 1min)).Read(40, {}), 1) << "a trigger may be awaited without limit";
  }
}

TEST(FrameReader, ClearsAStallAndNoticesARemoval) {
  for (const GrabPolicy policy : kPolicies) {
    Rig rig(policy, Script(2, {.status = Stall}));
    EXPECT_EQ(rig.Read(40), kGrabNothing);
    EXPECT_EQ(rig.device.clears, 1);

    rig.device.script = Script(2, {.status = Stall});
    rig.device.clearAnswer = NoDevice;
    EXPECT_EQ(rig.Read(40), kGrabDeviceGone);

    Rig unplugged(policy, {{1, kBlock}, {.status = NoDevice}});
    EXPECT_EQ(unplugged.Read(80), kGrabDeviceGone);
    EXPECT_EQ(unplugged.device.clears, 0);
  }
}

TEST(FrameReader, ErrorsInARowUseUpABudgetThatAGoodBlockRestores) {
  Rig rig(GrabPolicy::PerBlock, {});
  const auto failOnce = [&] {
    rig.device.script = {{.status = Error}};
    return rig.Read(5);
  };
  for (int i = 0; i < 4; ++i) EXPECT_EQ(failOnce(), kGrabNothing);
  rig.device.script = Frame(1, 5);
  EXPECT_EQ(rig.Read(5), 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(failOnce(), kGrabNothing);
  EXPECT_EQ(failOnce(), kGrabFailed);
}

TEST(FrameReader, StopEndsAWaitWithoutLimit) {
  Rig rig(GrabPolicy::WholeFrame, {});
  const std::jthread stopper([&] { rig.stop.Set(); });
  EXPECT_EQ(rig.Read(80, {}), kGrabNothing);
}

}  // namespace
}  // namespace orvex
