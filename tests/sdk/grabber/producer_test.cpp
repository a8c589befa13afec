/*
 * Loads simulated GenTL producers and uses them as an application would. A search path goes
 * through find_producers to OpenProducers, which gives one CtiModule for each producer that can
 * serve. From a module the tests take the function table, open a device on its interface, and then
 * read its description or run a stream engine on it. The module list must outlive the references,
 * handles and ports taken from it, so each test keeps it in a local variable until the end.
 */
#include "sdk/grabber/producer.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>

#include "sdk/grabber/camera_description.h"
#include "sdk/grabber/stream_engine.h"

namespace orvex::grabber {
namespace {

std::vector<std::filesystem::path> Found(const std::string& searchPath) {
  std::vector<std::filesystem::path> list;
  find_producers(searchPath, list);
  return list;
}

TEST(Producer, OpensAProducerOnTheSearchPathAndReadsItsCamera) {
  const auto list = Found(SIM_GENTL_GOOD);
  // Each size is asserted before the list is indexed, so a missing simulator fails the test
  // instead of reading past the end.
  ASSERT_EQ(list.size(), 1u);
  const auto modules = OpenProducers(list);
  ASSERT_EQ(modules.size(), 1u);
  const CtiModule& module = *modules[0];
  EXPECT_EQ(module.index(), 0);
  EXPECT_STREQ(module.vendor_name(), "Hikrobot");
  ASSERT_EQ(module.interfaces().size(), 1u);
  EXPECT_EQ(module.interfaces()[0]->id, "sim0");
  EXPECT_EQ(module.interfaces()[0]->tlType, "CXP");

  const gentl::FunctionTable& f = module.functions();
  const gentl::IF_HANDLE interface = module.interfaces()[0]->handle;
  // In GenTL the device count and IDs reflect the last update of the list, so the update must come
  // first.
  ASSERT_EQ(f.IFUpdateDeviceList(interface, nullptr, 1000), 0);
  uint32_t count = 0;
  ASSERT_EQ(f.IFGetNumDevices(interface, &count), 0);
  ASSERT_EQ(count, 2u);
  char id[64];
  // The size goes in as the room in the buffer and comes back as the length of the ID.
  size_t size = sizeof id;
  ASSERT_EQ(f.IFGetDeviceID(interface, 0, id, &size), 0);
  gentl::DEV_HANDLE device = nullptr;
  gentl::PORT_HANDLE port = nullptr;
  ASSERT_EQ(f.IFOpenDevice(interface, id, 1, &device), 0);
  ASSERT_EQ(f.DevGetPort(device, &port), 0);

  // The description is fetched through the device's port, and the same port then serves the reads
  // that fill the camera model.
  const TLCamXml camera(module.getxml(port), module.ReadPort(port));
  ASSERT_EQ(camera.status(), S_OK);
  EXPECT_EQ(camera.modelName(), "Simulated Grabber Camera");
  EXPECT_STREQ(camera.model().modelCode, "SIMGT1");
  EXPECT_EQ(camera.model().resolutionTable[0].width, 640u);
  EXPECT_EQ(camera.model().expoDefault, 20000u);
  // Writing a string and reading it back shows that the feature's address and length from the
  // description work in both directions.
  ASSERT_EQ(TLWriteString(module.WritePort(port), &camera, "bench"), S_OK);
  std::string user;
  ASSERT_EQ(TLReadString(module.ReadPort(port), &camera, "DeviceUserID", user), S_OK);
  EXPECT_EQ(user, "bench");
  EXPECT_EQ(module.getxml(interface), "") << "the interface has no description";
  f.DevClose(device);
}

TEST(Producer, SkipsProducersThatCannotServe) {
  const auto broken = Found(SIM_GENTL_BROKEN);
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_TRUE(OpenProducers(broken).empty()) << "a required function is missing";
  EXPECT_TRUE(OpenProducers({"/no/such/MvFGProducerCML.cti"}).empty());
  // The broken producer is put first, so that a skipped one would show up in the index of the
  // next.
  const auto both = Found(std::string(SIM_GENTL_BROKEN) + ":" + SIM_GENTL_GOOD);
  ASSERT_EQ(both.size(), 2u);
  const auto modules = OpenProducers(both);
  ASSERT_EQ(modules.size(), 1u);
  EXPECT_EQ(modules[0]->index(), 0) << "indexes count only the producers that opened";
  EXPECT_EQ(modules[0]->path(), std::filesystem::path(SIM_GENTL_GOOD) / "MvFGProducerCML.cti");
}

// The callback drops the last reference to the engine, so the destructor runs inside the engine's
// own event. It must therefore not wait for that event to finish.
TEST(Producer, AStreamMayBeEndedFromItsOwnBrokenStreamEvent) {
  const auto modules = OpenProducers(Found(SIM_GENTL_GOOD));
  ASSERT_EQ(modules.size(), 1u);
  const CtiModule& module = *modules[0];
  const gentl::FunctionTable& f = module.functions();
  gentl::DEV_HANDLE device = nullptr;
  ASSERT_EQ(f.IFOpenDevice(module.interfaces()[0]->handle, "simcam0", gentl::DEVICE_ACCESS_EXCLUSIVE, &device), 0);

  // A buffer too small for any frame: the producer fails the first wait, and the stream is broken.
  std::vector<uint8_t> memory(16);
  FrontBuffer buffer;
  buffer.buffer = buffer.data = memory.data();
  buffer.capacity = static_cast<uint32_t>(memory.size());
  FrontBuffer* const buffers[] = {&buffer};
  // The event may arrive while the engine is still being constructed. Holding the mutex across
  // construction and assignment makes the callback wait; otherwise it would reset a null pointer,
  // and the engine stored afterwards would live on.
  std::mutex mutex;
  std::shared_ptr<CtiEng> engine;
  std::promise<void> ended;
  const CtiEng::Owner owner{.onframe = [](FrontBuffer&) {},
                            .onbroken =
                                [&] {
                                  // As an application that stops the camera when told of the broken stream.
                                  {
                                    const std::lock_guard lock(mutex);
                                    engine.reset();
                                  }
                                  // Signalled after the lock is released, because the test may
                                  // then leave and destroy the mutex.
                                  ended.set_value();
                                }};
  {
    const std::lock_guard lock(mutex);
    engine = std::make_shared<CtiEng>(module, device, "^0^simcam0", owner, buffers);
    ASSERT_EQ(engine->status(), S_OK);
  }
  ended.get_future().wait();
  EXPECT_EQ(engine, nullptr);
  // The device is closed after the engine that streams from it is gone.
  f.DevClose(device);
}

}  // namespace
}  // namespace orvex::grabber

namespace orvex::grabber {
namespace {

// Run under orvex-sim --gentl, which names the producer's folder in the search path.
TEST(SimulatedProducer, IsFoundThroughTheSearchPath) {
  const char* searchPath = std::getenv("GENICAM_GENTL64_PATH");
  // Without the variable there is no producer to find, so an ordinary test run skips this.
  if (!searchPath) GTEST_SKIP() << "runs under orvex-sim --gentl";
  std::vector<std::filesystem::path> list;
  find_producers(searchPath, list);
  const auto modules = OpenProducers(list);
  ASSERT_EQ(modules.size(), 1u);
  EXPECT_EQ(modules[0]->interfaces().size(), 1u);
}

}  // namespace
}  // namespace orvex::grabber
