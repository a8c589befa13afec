#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

#include "common/byte_io.h"
#include "sdk/gige/stream/driver_engine.h"

namespace orvex::gige {
namespace {

constexpr uint32_t kErrorNotFound = 1168;

template <typename T>
T At(const void* base, size_t offset) {
  T value{};
  std::memcpy(&value, static_cast<const uint8_t*>(base) + offset, sizeof value);
  return value;
}

/// A filter driver in the engine's own process, which, like the real one, writes through the addresses it is bound
/// to: it fills a frame buffer for each frame it is given, and reports it.
class InProcessDriver final : public FilterDriver {
 public:
  explicit InProcessDriver(DriverVersion version, uint32_t selectError = 0)
      : version_(version), selectError_(selectError) {}

  Result Control(uint32_t code, ByteSpan input, std::span<uint8_t> output) override {
    const std::lock_guard lock(mutex_);
    switch (code) {
      case 0x17001C: return {selectError_};
      case 0x170004: std::memcpy(output.data(), &version_, sizeof version_); return {0, sizeof version_};
      case 0x170020:
      case 0x17003C: Bind(input); return {};
      case 0x170014: puts.push_back(At<uint32_t>(input.data(), 0)); return {};
      case 0x170027:
      case 0x17003B: return Report();
      case 0x17002B:
      case 0x17002F:
      case 0x170033:
      case 0x170037: {
        const size_t slot = DriverStatus::SlotOffset(version_.major) + 16 * ((code - 0x17002B) / 4);
        returned.push_back(At<uint64_t>(status_, slot + 8));
        return {};
      }
      default: return {1};
    }
  }
  uint64_t EventHandle() const override { return 0x5A5A; }
  void WaitEvent(std::chrono::milliseconds timeout) override {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [this] { return !frames_.empty(); });
  }

  /// The camera sends a frame of `length` bytes, each its frame number.
  void Send(uint32_t length) {
    const std::lock_guard lock(mutex_);
    frames_.push_back(length);
    changed_.notify_all();
  }

  std::vector<uint32_t> puts;
  std::vector<uint64_t> returned;
  Bytes bound;

 private:
  size_t Prefix() const { return version_.major >= 5 ? 1 : 0; }
  void Bind(ByteSpan block) {
    bound.assign(block.begin(), block.end());
    const size_t c = Prefix() * 16;
    status_ = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(At<uint64_t>(block.data(), c + 120)));
    const auto count = At<uint32_t>(block.data(), c + 132);
    for (uint32_t i = 0; i < count; ++i) {
      buffers_.push_back({At<uint64_t>(block.data(), c + 176 + 64 * i), At<uint64_t>(block.data(), c + 192 + 64 * i)});
    }
  }
  Result Report() {
    std::memset(status_, 0, 32);
    if (frames_.empty() || next_ >= buffers_.size()) return {};
    const uint32_t length = frames_.front();
    frames_.pop_front();
    const auto [memory, record] = buffers_[next_];
    std::memset(reinterpret_cast<void*>(static_cast<uintptr_t>(memory)), static_cast<int>(++fno_), length);
    const uint32_t words[] = {1, 0, fno_, length};
    std::memcpy(status_, words, sizeof words);
    std::memcpy(status_ + 16, &record, 8);
    const uint64_t handle = 0x100 + next_++;
    std::memcpy(status_ + 24, &handle, 8);
    return {};
  }

  const DriverVersion version_;
  const uint32_t selectError_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<uint32_t> frames_;
  uint8_t* status_ = nullptr;
  std::vector<std::pair<uint64_t, uint64_t>> buffers_;
  size_t next_ = 0;
  uint32_t fno_ = 0;
};

/// Frame buffers, and what the engine hands out of them.
class Frames final : public FrameSink {
 public:
  static constexpr uint32_t kBytes = 4096;
  Frames() {
    for (size_t i = 0; i < records_.size(); ++i) {
      memory_[i].resize(kBytes);
      records_[i] = {.data = memory_[i].data(), .capacity = kBytes};
      all.push_back(&records_[i]);
    }
    free = all;
  }
  uint32_t FreeCount() const override { return static_cast<uint32_t>(free.size()); }
  FrontBuffer* Take(FrontBuffer* wanted) override {
    const std::lock_guard lock(mutex);
    return std::erase(free, wanted) != 0 ? wanted : nullptr;
  }
  void Done(FrontBuffer& frame, uint32_t length) override {
    const std::lock_guard lock(mutex);
    delivered.emplace_back(&frame, length);
    changed.notify_all();
  }
  bool WaitDelivered(size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), [&] { return delivered.size() >= count; });
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<FrontBuffer*> all, free;
  std::vector<std::pair<FrontBuffer*, uint32_t>> delivered;

 private:
  std::array<Bytes, 8> memory_;
  std::array<FrontBuffer, 8> records_;
};

struct Rig {
  explicit Rig(uint64_t flags = 0)
      : camera{.mac = {2, 0, 0, 0, 0, 9},
               .address = 0x7F000001,
               .flags = flags,
               .streamPort = 47123,
               .resolutions = {{64, 32}}},
        adapter{.address = 0x7F000001, .mac = {2, 0, 0, 0, 0, 1}},
        setup{.camera = camera,
              .adapter = adapter,
              .sink = frames,
              .session = 7,
              .size = {64, 32},
              .buffers = frames.all} {}
  DiscoveryRecord camera;
  AdapterInfo adapter;
  Frames frames;
  StreamSetup setup;
};

TEST(FilterDriver, ServesOnlyTheCamerasItIsNewEnoughFor) {
  const uint64_t kFour = Bits(kFourStreams);
  const struct {
    uint64_t flags;
    DriverVersion version;
    uint32_t selectError;
    bool used;
  } kCases[] = {
      {0, {2, 0, 0}, 0, true},
      {0, {1, 9, 9}, 0, false},
      {kFour, {4, 0, 0}, 0, false},
      {kFour, {5, 0, 0}, 0, true},
      {0, {5, 0, 0}, kErrorNotFound, false},
  };
  for (const auto& c : kCases) {
    Rig rig(c.flags);
    DriverVersion version;
    const bool used =
        chkdrv(std::make_unique<InProcessDriver>(c.version, c.selectError), rig.setup, version) != nullptr;
    EXPECT_EQ(used, c.used) << c.version.major << ", " << c.flags;
  }
  Rig rig;
  DriverVersion version;
  EXPECT_EQ(chkdrv(nullptr, rig.setup, version), nullptr) << "no driver";
}

TEST(FilterDriver, BindBlockAddressesTheCameraAndEveryBuffer) {
  Rig rig;
  const uint16_t ports[] = {5000};
  const Bytes old = BindBlock(rig.setup, 4, ports, 0x7F000001, 1, 2, rig.frames.all);
  EXPECT_EQ(old.size(), 200u + 512);
  const Bytes block = BindBlock(rig.setup, 5, ports, 0x7F000001, 0xE0, 0x5000, rig.frames.all);
  ASSERT_EQ(block.size(), 216u + 512);
  EXPECT_EQ(LoadBe<uint16_t>(&block[0]) | LoadBe<uint16_t>(&block[2]) | LoadBe<uint16_t>(&block[4]), 0)
      << "a one-stream camera has no further ports";
  const uint8_t* c = block.data() + 16;
  EXPECT_EQ(c[28], 7);
  EXPECT_EQ(LoadBe<uint16_t>(c + 64), 47123);
  EXPECT_EQ(LoadBe<uint16_t>(c + 66), 5000);
  EXPECT_EQ(LoadBe<uint16_t>(c + 102), 5000);
  EXPECT_EQ(LoadBe<uint16_t>(c + 104), 47123);
  EXPECT_EQ(Ipv4Checksum({c + 82, 20}), 0) << "a header with its checksum sums to all ones";
  EXPECT_EQ(At<uint64_t>(c, 112), 0xE0u);
  EXPECT_EQ(At<uint32_t>(c, 132), 8u);
  EXPECT_EQ(At<uint64_t>(c, 176 + 64 * 3 + 16), reinterpret_cast<uintptr_t>(rig.frames.all[3]));
}

TEST(FilterDriver, FramesArriveInTheirBuffersAndGoBackToTheDriver) {
  // Drivers up to version 3 take buffers back through one channel, later ones through four.
  for (const uint32_t major : {3U, 4U, 5U}) {
    SCOPED_TRACE(major);
    Rig rig;
    const DriverVersion version{major, 1, 7};
    auto owned = std::make_unique<InProcessDriver>(version);
    InProcessDriver& driver = *owned;
    GDrv engine(rig.setup, std::move(owned), version);
    ASSERT_EQ(engine.Status(), S_OK);
    EXPECT_EQ(driver.puts, (std::vector<uint32_t>{0x40000004, 0x4000000A, 0x40000005, 0x40000006}));
    EXPECT_EQ(driver.bound.size(), (major >= 5 ? 216u : 200u) + 64 * 8);

    driver.Send(100);
    driver.Send(200);
    ASSERT_TRUE(rig.frames.WaitDelivered(2));
    const auto [first, length] = rig.frames.delivered[0];
    EXPECT_EQ(length, 100u);
    EXPECT_EQ(first->data[99], 1);
    EXPECT_EQ(first->transportWord, 0x100u) << "the driver's handle of the buffer";
    EXPECT_EQ(rig.frames.delivered[1].second, 200u);
    FrontBuffer* const back[] = {first, rig.frames.delivered[1].first};
    EXPECT_EQ(engine.cycle(back), S_OK);
    EXPECT_EQ(driver.returned, (std::vector<uint64_t>{0x100, 0x101}));

    std::array<uint8_t, 32> text{};
    ASSERT_EQ(engine.query("gigepdrv", text), S_OK);
    const std::basic_string<OrvexChar> expected = {static_cast<OrvexChar>('0' + major), '.', '1', '.', '7'};
    EXPECT_EQ(std::basic_string<OrvexChar>(reinterpret_cast<const OrvexChar*>(text.data())), expected);
    EXPECT_EQ(engine.query("other", text), E_NOTIMPL);
    engine.Stop();
  }
}

}  // namespace
}  // namespace orvex::gige
