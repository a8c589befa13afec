/*
 * Drives the manager of GenTL producers by hand on a virtual clock, so each step happens when a
 * test asks for it. A manager lists nothing until `init()` has opened the producers and
 * `loopiface()` has scanned an interface; its list then gives the identities from which devices
 * are made. Scans and devices share one `CtiLock` per interface, a mask of held slots, and much of
 * the testing is about who may take or give back its bits.
 */
#include "sdk/grabber/manager.h"

#include <gtest/gtest.h>

#include "sdk/base/implcfg.h"
#include "sdk/device/cam.h"
#include "sdk/device/front_buffer.h"

namespace orvex::grabber {
namespace {

/// The camera core's buffers, for objects that never stream.
struct NoFrames final : FrontBufferSource {
  FrontBuffer* Take(FrontBuffer*) override { return nullptr; }
  void Queue(FrontBuffer&, bool) override {}
  uint32_t FreeCount() const override { return 0; }
};

std::vector<std::filesystem::path> Producers(std::string_view searchPath) {
  std::vector<std::filesystem::path> list;
  find_producers(searchPath, list);
  return list;
}

TEST(GrabberManager, ListsTheProducersCameraAfterAPass) {
  VirtualClock clock;
  // The broken producer comes first in the path, yet the good one's camera carries index 0 in its
  // id.
  CtiMngr manager(Producers(std::string(SIM_GENTL_BROKEN) + ":" + SIM_GENTL_GOOD), {}, clock, CtiMngr::Start::Manual);
  EXPECT_TRUE(manager.List().empty());
  EXPECT_EQ(manager.cticam_find("^0^simcam0"), nullptr) << "nothing before the producers opened";
  manager.init();
  ASSERT_EQ(manager.modules().size(), 1u) << "the broken producer is skipped";
  EXPECT_TRUE(manager.List().empty()) << "nothing before the first pass";
  EXPECT_TRUE(manager.loopiface(0));
  const auto list = manager.List();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, "^0^simcam0");
  EXPECT_EQ(list[0].displayName, "Simulated Grabber Camera");
  EXPECT_TRUE(list[0].model->IsGrabber());
  EXPECT_STREQ(list[0].model->modelCode, "SIMGT1");
  EXPECT_TRUE(manager.loopiface(0)) << "the other maker's camera is probed again on every pass";
  EXPECT_EQ(manager.List().size(), 1u);
  EXPECT_EQ(manager.cticam_find("^0^foreign0"), nullptr);

  // The camera is seen again, as after a replug, though its model code is not its model name: it takes no new slot.
  CtiMngr again(Producers(SIM_GENTL_GOOD), {}, clock, CtiMngr::Start::Manual);
  again.init();
  again.loopiface(0);
  ASSERT_EQ(again.List().size(), 1u);
  EXPECT_EQ(again.List()[0].model, list[0].model);

  const auto camera = manager.cticam_find("^0^simcam0");
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->number, 0);
  EXPECT_NE(manager.cticam_find("sn:"), nullptr) << "the camera reports no serial number";
  EXPECT_EQ(manager.cticam_find("name:"), nullptr) << "an empty user name names no camera";
  EXPECT_EQ(manager.cticam_find("^1^simcam0"), nullptr);
  EXPECT_EQ(manager.cticam_find("^0^other"), nullptr);
  EXPECT_TRUE(manager.Find("^0^simcam0").has_value());

  // A held device keeps its interface from being scanned, and stays listed.
  ASSERT_TRUE(camera->interface->lock.lock_slot(static_cast<uint32_t>(camera->number), false, clock));
  EXPECT_FALSE(manager.loopiface(0));
  EXPECT_EQ(manager.List().size(), 1u);
  EXPECT_FALSE(camera->interface->lock.lock_slot(static_cast<uint32_t>(camera->number) + 32, true, clock))
      << "numbers 0 and 32 share a bit";
  camera->interface->lock.unlock_slot(static_cast<uint32_t>(camera->number));
  EXPECT_EQ(camera->interface->lock.mask(), 0u);
}

TEST(GrabberManager, ASecondObjectIsRefusedAndTakesNothingFromTheHolder) {
  VirtualClock clock;
  CtiMngr manager(Producers(SIM_GENTL_GOOD), {}, clock, CtiMngr::Start::Manual);
  manager.init();
  manager.loopiface(0);
  const auto identity = manager.Find("^0^simcam0");
  ASSERT_TRUE(identity.has_value());
  const CtiLock& lock = manager.cticam_find(identity->id)->interface->lock;
  const Implcfg config(*identity->model);
  // Making a device does not reserve the camera, so both objects can exist; `acquire()` decides
  // which of them holds it.
  const std::unique_ptr<Cam> holder = manager.MakeDevice(*identity, config);
  const std::unique_ptr<Cam> second = manager.MakeDevice(*identity, config);
  ASSERT_TRUE(holder && second);
  NoFrames frames;
  ASSERT_EQ(holder->acquire(frames), S_OK);
  const uint32_t held = lock.mask();
  EXPECT_NE(held, 0u);

  // Time is read from the virtual clock that the manager was given, so the wait shows there.
  const auto before = clock.Now();
  EXPECT_EQ(second->acquire(frames), ORVEX_E_BUSY);
  EXPECT_GE(clock.Now() - before, CtiLock::kWait) << "the busy mark is waited for";
  EXPECT_EQ(second->bFirstOpen(), E_UNEXPECTED) << "the holder's format and region stay as they are";
  // The refused object is released all the same, and this must not clear the bit that the holder
  // set.
  second->release();
  EXPECT_EQ(lock.mask(), held) << "the refused object gives back nothing";
  EXPECT_EQ(holder->bSetExpoTime(15000), S_OK) << "the holder still reaches its camera";

  holder->release();
  EXPECT_EQ(lock.mask(), 0u);
}

TEST(GrabberManager, ReadsModuleIndexes) {
  // The index stands between two carets. A missing first or second caret or eight digits give -1,
  // whereas a field that is no number gives 0.
  const struct {
    const char* id;
    int index;
  } cases[] = {{"^2^D0", 2}, {"^2", -1}, {"^x^D0", 0}, {"^12345678^D0", -1}, {"2^D0", -1}};
  for (const auto& c : cases) EXPECT_EQ(cti_index(c.id), c.index) << c.id;
  // Only the low byte of the index goes into the key: 258 - 256 = 2.
  EXPECT_EQ(CameraKey(258, "D0"), "^2^D0");
}

TEST(GrabberManager, SlotLockHoldsTheWholeInterfaceWithBit31) {
  VirtualClock clock;
  CtiLock lock;
  ASSERT_TRUE(lock.lock_slot(3, false, clock));
  // One held device is enough to refuse the whole interface. Without waiting the refusal is
  // immediate; with waiting, below, it comes after at least `kWait`.
  EXPECT_FALSE(lock.lock_slot(CtiLock::kWholeSlot, false, clock));
  const auto before = clock.Now();
  EXPECT_FALSE(lock.lock_slot(CtiLock::kWholeSlot, true, clock));
  EXPECT_GE(clock.Now() - before, CtiLock::kWait);
  // The failed attempts must leave no bit behind, or the next request for the whole interface
  // would be refused too.
  lock.unlock_slot(3);
  ASSERT_TRUE(lock.lock_slot(CtiLock::kWholeSlot, false, clock));
  // Slot numbers wrap at 32, so 63 falls on bit 31, the one that the whole-interface lock has just
  // taken.
  EXPECT_FALSE(lock.lock_slot(63, false, clock)) << "a scan holds every device";
}

}  // namespace
}  // namespace orvex::grabber
