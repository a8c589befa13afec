/*
 * Checks the PCIe grabber from its packets up to its streaming engine, with simulated cameras
 * behind the driver's file interface. A `Board` hands out a `PcieBoardFiles` whose window forwards
 * register traffic to its camera, and keeps hold of that camera so a test can detach it or look at
 * what was written. The tests climb in layers: request bytes and ids, then `PciBase` register
 * access, then `PciMngr` polling and `PciCam` ownership, and last the stopping of `PciEng`. Time
 * comes from a virtual clock, except in the engine test, which also waits on a real read.
 */
#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "common/byte_io.h"
#include "sdk/base/implcfg.h"
#include "sdk/grabber/feature_access.h"
#include "sdk/grabber/pcie_device.h"
#include "sdk/grabber/pcie_manager.h"
#include "sim/pcie/pcie_camera.h"

namespace orvex::grabber {
namespace {

TEST(PcieProtocol, RequestsCarryTheirChecksums) {
  // The identifier 0x1234 lands in bytes 14 and 15, the address in bytes 16 to 23 and the count in
  // the last two, each with its high byte first.
  const std::array<uint8_t, 28> read = PcieReadRequest(0x1234, 0x1D0, 8);
  const std::array<uint8_t, 28> expected = {0x01, 0x00, 0, 0, 0, 0, 0, 0, 0x40, 0x01, 0x08, 0x00, 0x00, 0x0C,
                                            0x12, 0x34, 0, 0, 0, 0, 0, 0, 0x01, 0xD0, 0,    0,    0x00, 0x08};
  for (size_t i = 0; i < read.size(); ++i) {
    // Bytes 2 to 5 hold the two checksums, which are left out here and verified by the sums below.
    // The first covers the 8 bytes from offset 8, the second all 20 bytes from there to the end.
    if (i < 2 || i > 5) {
      EXPECT_EQ(read[i], expected[i]) << i;
    }
  }
  // Summed with its own checksum, a block gives all ones.
  EXPECT_EQ(PcieSum(std::span(read).subspan(8, 8), LoadBe<uint16_t>(&read[2])), 0xFFFFu);
  EXPECT_EQ(PcieSum(std::span(read).subspan(8, 20), LoadBe<uint16_t>(&read[4])), 0xFFFFu);

  // An odd block is summed with a zero pad byte that is not sent.
  const uint8_t data[3] = {0xAB, 0xCD, 0xEF};
  const std::vector<uint8_t> write = PcieWriteRequest(7, 0x48, data);
  // 24 bytes come before the 3 of data, and the pad byte is not counted. The length field checked
  // below is 11: 8 address bytes and the 3 of data.
  ASSERT_EQ(write.size(), 27u);
  EXPECT_EQ(LoadBe<uint16_t>(&write[10]), 0x0802);
  EXPECT_EQ(LoadBe<uint16_t>(&write[12]), 11);
  const uint8_t padded[] = {0x40, 0x01, 0x08, 0x02, 0x00, 0x0B, 0x00, 0x07, 0,    0,
                            0,    0,    0,    0,    0,    0x48, 0xAB, 0xCD, 0xEF, 0};
  EXPECT_EQ(LoadBe<uint16_t>(&write[4]), PcieChecksum(padded));
  // One byte over the limit yields an empty request, not a shortened one.
  EXPECT_TRUE(PcieWriteRequest(1, 0, std::vector<uint8_t>(kPcieMostWrite + 1)).empty());
  // Carries of the sum go round into its lowest bit.
  const uint8_t carry[] = {0xFF, 0xFF, 0x00, 0x02};
  // 0xFFFF + 0x0002 = 0x10001; the carry is added back to give 0x0002, and the checksum is its
  // complement, 0xFFFD.
  EXPECT_EQ(PcieChecksum(carry), static_cast<uint16_t>(~0x0002));
}

// The single-byte arguments 2 and 24 sit at offsets 17 and 18, and the 32-bit value follows at 19
// to 22. Unlike a read request, the block leaves bytes 2 to 5 zero.
TEST(PcieProtocol, ModeBlockSendsTapGeometryMostSignificantByteFirst) {
  const std::array<uint8_t, 28> block = PcieModeBlock(0x12345678, 2, 24);
  const std::array<uint8_t, 28> expected = {0x05, 0x05, 0,    0, 0,  0,    0,    0,    0x40, 0x01, 0xA0, 0, 0x00, 0x0C,
                                            0x00, 0x00, 0x04, 2, 24, 0x12, 0x34, 0x56, 0x78, 0,    0,    0, 0,    0};
  EXPECT_EQ(block, expected);
}

// The leading `\\?\pci#`, the field labels and the interface class at the end are dropped. A piece
// that is not found is no error: in the second path only `dev_` goes and the rest stays as it was.
TEST(PcieProtocol, BoardIdsDropWhatEveryPathHas) {
  const struct {
    std::string_view path, id;
  } kCases[] = {
      {R"(\\?\pci#ven_10ee&dev_7024&subsys_000710ee&rev_00#4&2b3&0&0008#{a8af2540-e35c-458a-b92c-7236b55ec8d9})",
       "10ee&7024&000710ee&00#4&2b3&0&0008"},
      // The pieces are found in lower case only.
      {R"(\\?\PCI#VEN_10EE&dev_7024#{A8AF2540-E35C-458A-B92C-7236B55EC8D9})",
       R"(\\?\PCI#VEN_10EE&7024#{A8AF2540-E35C-458A-B92C-7236B55EC8D9})"},
  };
  for (const auto& c : kCases) EXPECT_EQ(PathToId(c.path), c.id);
}

/// The register window of a simulated board, as the driver's file gives it.
class SimulatedWindow final : public PcieFile {
 public:
  // Holds a reference to the caller's counters, so the map must outlive the window; the camera is
  // shared.
  SimulatedWindow(std::shared_ptr<sim::PcieCamera> camera, std::map<uint32_t, int>& reads)
      : camera_(std::move(camera)), reads_(reads) {}
  Moved Read(uint32_t offset, std::span<uint8_t> data) override {
    ++reads_[offset];
    // The error is 0 whatever the camera does, so a camera that gives too little shows only in the
    // byte count.
    return {0, static_cast<uint32_t>(camera_->Read(offset, data))};
  }
  Moved Write(uint32_t offset, std::span<const uint8_t> data) override {
    return {0, static_cast<uint32_t>(camera_->Write(offset, data))};
  }
  Moved Control(uint32_t, std::span<uint8_t> output) override {
    std::memcpy(output.data(), "simulated", 10);
    return {0, 10};
  }

 private:
  std::shared_ptr<sim::PcieCamera> camera_;
  std::map<uint32_t, int>& reads_;  ///< Reads by offset.
};

// Must outlive the files it gives out, since their window counts into `reads`. Replacing `camera`
// affects only files made afterwards, whereas changing the camera's state reaches windows already
// handed over.
struct Board {
  std::string path;
  std::shared_ptr<sim::PcieCamera> camera = std::make_shared<sim::PcieCamera>();
  std::map<uint32_t, int> reads;
  PcieBoardFiles Files() { return {path, std::make_unique<SimulatedWindow>(camera, reads), nullptr}; }
};

std::string PathOf(std::string_view instance) {
  return std::string(R"(\\?\pci#ven_10ee&dev_7024&subsys_000710ee&rev_00#)") + std::string(instance) + "#" +
         kPcieInterfaceClass;
}

TEST(PcieBoard, ReadsAndWritesTheCameraRegisters) {
  VirtualClock clock;
  Board board{PathOf("a")};
  PciBase base("a", board.Files(), clock);
  uint8_t manifest[8] = {};
  // The result counts the whole reply: a 16-byte header and 8 bytes of data.
  EXPECT_EQ(base.ReadPort(kPcieManifestRegister, manifest, 8, 50), 24);
  EXPECT_EQ(LoadBe<uint64_t>(manifest), 0x400u);
  const uint32_t value = 0x2A;
  EXPECT_EQ(base.WritePort(0x4C, &value, 4), S_OK);
  EXPECT_EQ(board.camera->Register(0x4C), 0x2Au);
  EXPECT_EQ(base.ReadPort(0x4C, nullptr, 0, 50), 16) << "a read of nothing gives the reply's header";

  board.camera->SetShortReplies(true);
  EXPECT_EQ(base.ReadPort(0x4C, manifest, 4, 50), kWrongByteCount);

  board.camera->SetAttached(false);
  // Forgets the earlier polls, so that the count below belongs to the one read that times out.
  board.reads.clear();
  const Clock::Duration start = clock.Now();
  EXPECT_EQ(base.ReadPort(0x4C, manifest, 4, 50), RPC_E_TIMEOUT);
  EXPECT_EQ(clock.Now() - start, std::chrono::milliseconds(50));
  // Ten looks at the acknowledge register in 50 ms make one every 5 ms.
  EXPECT_EQ(board.reads[kPcieReadAck], 10);
  // Writes wait for an acknowledgement too, so a detached camera makes them time out as well.
  EXPECT_EQ(base.WritePort(0x4C, &value, 4), RPC_E_TIMEOUT);

  // The camera is still detached: board commands need no answer from it, and success is 28, not
  // `S_OK`.
  EXPECT_EQ(base.WriteFPGA(kFpgaStreamStart), 28);
  EXPECT_EQ(board.camera->FpgaCommands(), std::vector<uint8_t>{kFpgaStreamStart});
}

TEST(PcieManager, ListsTheCameraOfEachBoardWhileItAnswers) {
  VirtualClock clock;
  Board first{PathOf("1")}, twin{PathOf("1")}, second{PathOf("2")}, foreign{PathOf("3")};
  // This camera answers, but with a description that the manager does not accept; its board is
  // counted while its camera stays off the list.
  foreign.camera = std::make_shared<sim::PcieCamera>("<RegisterDescription/>");
  Board tooLong{PathOf(std::string(63, 'x'))};
  PciMngr manager(
      [&] {
        std::vector<PcieBoardFiles> files;
        for (Board* board : {&first, &twin, &second, &foreign, &tooLong}) files.push_back(board->Files());
        return files;
      },
      nullptr, clock, PciMngr::Start::Manual);
  EXPECT_EQ(manager.BoardCount(), 3u) << "a second board of the same id, and one of too long an id, are left out";
  EXPECT_TRUE(manager.List().empty());

  // `Poll()` tells whether the list changed: true here, and false below when nothing has happened
  // since.
  EXPECT_TRUE(manager.Poll());
  std::vector<CameraIdentity> listed = manager.List();
  ASSERT_EQ(listed.size(), 2u) << "the camera without a description of ours is not listed";
  EXPECT_EQ(listed[0].id, "|10ee&7024&000710ee&00#1");
  EXPECT_EQ(listed[0].serialNumber, "PC0001");
  EXPECT_EQ(listed[0].model, listed[1].model) << "cameras of one model share a record";
  EXPECT_TRUE(manager.Find("sn:PC0001"));
  EXPECT_EQ(manager.Find("sn:PC0001")->id, listed[0].id) << "the lower board id first";
  EXPECT_FALSE(manager.Find("name:"));
  EXPECT_FALSE(manager.Find(listed[1].id + "x"));
  EXPECT_FALSE(manager.Poll());

  // The camera of a board that is held open stays, whatever it does meanwhile.
  const std::shared_ptr<PciCam> held = manager.pcicam_find(listed[1].id);
  // While slot 0 is held, polls leave the board alone, so the detached camera is noticed only by
  // the first poll after the unlock.
  ASSERT_TRUE(held && held->board->lock_slot(0, false, clock));
  second.camera->SetAttached(false);
  EXPECT_FALSE(manager.Poll());
  held->board->unlock_slot(0);
  EXPECT_TRUE(manager.Poll());
  ASSERT_EQ(manager.List().size(), 1u);
  EXPECT_FALSE(manager.Find(listed[1].id));
}

/// The camera core's buffers: one, taken again and again.
struct OneBuffer final : FrontBufferSource {
  std::vector<uint8_t> memory = std::vector<uint8_t>(4096);
  FrontBuffer buffer;
  // `buffer` points into this object's own `memory`, so a copied object would still point at the
  // original's bytes.
  OneBuffer() {
    buffer.buffer = buffer.data = memory.data();
    buffer.capacity = static_cast<uint32_t>(memory.size());
  }
  FrontBuffer* Take(FrontBuffer*) override { return &buffer; }
  void Queue(FrontBuffer&, bool) override {}
  uint32_t FreeCount() const override { return 1; }
};

TEST(PcieCamera, ASecondObjectIsRefusedAndTakesNothingFromTheHolder) {
  VirtualClock clock;
  Board board{PathOf("1")};
  PciMngr manager(
      [&] {
        std::vector<PcieBoardFiles> files;
        files.push_back(board.Files());
        return files;
      },
      nullptr, clock, PciMngr::Start::Manual);
  ASSERT_TRUE(manager.Poll());
  const std::vector<CameraIdentity> listed = manager.List();
  ASSERT_EQ(listed.size(), 1u);
  const Implcfg config(*listed[0].model);
  const std::unique_ptr<Cam> holder = manager.MakeDevice(listed[0], config);
  const std::unique_ptr<Cam> second = manager.MakeDevice(listed[0], config);
  ASSERT_TRUE(holder && second);
  // The board is itself the lock. Its one camera uses slot 0, hence the mask of 1 while it is
  // held.
  const CtiLock& lock = *manager.pcicam_find(listed[0].id)->board;
  OneBuffer frames;
  ASSERT_EQ(holder->acquire(frames), S_OK);

  const auto before = clock.Now();
  EXPECT_EQ(second->acquire(frames), ORVEX_E_BUSY);
  EXPECT_GE(clock.Now() - before, CtiLock::kWait) << "the busy mark is waited for";
  EXPECT_EQ(second->bFirstOpen(), E_UNEXPECTED) << "the holder's format and region stay as they are";
  // Releasing the object that was refused must leave the holder's bit set, or a third object could
  // take the camera.
  second->release();
  EXPECT_EQ(lock.mask(), 1u) << "the refused object gives back nothing";
  EXPECT_EQ(holder->bSetExpoTime(15000), S_OK) << "the holder still reaches its camera";
  holder->release();
  EXPECT_EQ(lock.mask(), 0u);
}

/// A data channel whose reads wait for a frame that never comes, until they are called off.
class SilentData final : public PcieFile {
 public:
  Moved Read(uint32_t, std::span<uint8_t>) override {
    std::unique_lock lock(mutex_);
    // Announced under the mutex before the wait, so `WaitForRead()` can return only once a read
    // has really begun.
    reading_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return cancelled_; });
    // Uses up the cancellation, so a further read would block again until the next `Cancel()`.
    cancelled_ = false;
    return {995, 0};  // the read was called off
  }
  Moved Write(uint32_t, std::span<const uint8_t>) override { return {}; }
  Moved Control(uint32_t, std::span<uint8_t>) override { return {}; }
  void Cancel() override {
    const std::lock_guard lock(mutex_);
    // Kept as a flag, so a cancellation that arrives just before the read starts waiting is not
    // lost.
    cancelled_ = true;
    // Both kinds of waiter use the one condition variable, so all are woken and each checks its
    // own flag.
    changed_.notify_all();
  }
  // `reading_` is not reset, so this waits for the first read only.
  void WaitForRead() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return reading_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool reading_ = false, cancelled_ = false;
};

TEST(PcieEngine, StopsWhileAReadWaitsForAFrame) {
  VirtualClock clock;
  Board board{PathOf("1")};
  // Borrowed: the object belongs to whoever called `openData`, so the pointer must not be used
  // once the engine is gone.
  SilentData* data = nullptr;
  PcieBoardFiles files = board.Files();
  files.openData = [&](uint32_t&) {
    auto made = std::make_unique<SilentData>();
    data = made.get();
    return made;
  };
  const auto camera = std::make_shared<PciCam>(std::make_shared<PciBase>("1", std::move(files), clock));
  OneBuffer frames;
  auto engine = std::make_unique<PciEng>(camera, frames, PciEng::Setup{});
  ASSERT_EQ(engine->status(), 28);
  ASSERT_NE(data, nullptr);
  // Without this the engine might stop before its read had begun, and the case under test would
  // not occur.
  data->WaitForRead();
  engine.reset();  // returns only once the waiting read was called off
  // The engine must also tell the board to stop, and no other command may follow that one.
  EXPECT_EQ(board.camera->FpgaCommands().back(), kFpgaStreamStop);
}

}  // namespace
}  // namespace orvex::grabber
