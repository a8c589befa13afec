/*
 * Runs the simulator as a child process to check its exit status and output, then drives a
 * simulated camera from this process through plain libusb calls. `Simulator` serves both halves,
 * since some camera tests use it to send orders that change the camera they are talking to. The
 * fixture opens the camera and claims its interface before each test. A test that closes `handle_`
 * must leave it null or replaced, because `TearDown` closes what it holds.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <libusb.h>
#include <poll.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "common/byte_io.h"
#include "tests/support/eventually.h"
#include "tests/support/temp_dir.h"

namespace orvex {
namespace {

using testing::HasSubstr;

constexpr uint16_t kVendor = 0x0547;
constexpr uint16_t kCamera = 0x140A;
constexpr uint8_t kFrames = 0x81;
constexpr unsigned kTimeoutMs = 60'000;

struct Exit {
  int status;
  std::string output;
};

// The arguments pass through a shell, so quotes group words. `fread` returns at the end of the
// output or after 65,536 bytes, and `pclose` waits for the exit status.
Exit Simulator(const std::string& arguments) {
  FILE* pipe = popen((ORVEX_SIM " 2>&1 " + arguments).c_str(), "r");
  std::string output(1 << 16, '\0');
  output.resize(std::fread(output.data(), 1, output.size(), pipe));
  const int status = pclose(pipe);
  return {WEXITSTATUS(status), output};
}

TEST(Launcher, RunsTheCommandOrSaysWhyNot) {
  // Status 125 is the launcher's own refusal and 127 a program it cannot find; a command that runs
  // passes its status on, such as 7. The single quotes keep `$PPID` from the outer shell, so the
  // inner one signals its own parent, giving 128 + 15 = 143.
  const std::pair<const char*, Exit> kCases[] = {
      {"--usb 13d2 -- lsusb -v", {0, "EP 2 IN"}},
      {"-- sh -c 'echo hello; exit 7'", {7, "hello"}},
      {"-- sh -c 'kill -TERM $PPID; exec sleep 60'", {128 + SIGTERM, ""}},
      {"-- no-such-program", {127, "no-such-program: No such file"}},
      {"--list", {0, "140a"}},
      {"--usb 140a", {125, "no command"}},
      {"--usb 140az -- true", {125, "product id '140az'"}},
      {"--usb", {125, "needs a value"}},
      {"--scene /no/such.png -- true", {125, "cannot read the scene"}},
      {"--trace /no/such/file -- true", {125, "cannot write the trace"}},
      {"--send unplug 9", {125, "no device 9"}},
      {"--send stage 12 -4", {0, ""}},
      {"--send focus 0.5", {0, ""}},
      {"--send stage 12", {125, "stage needs X and Y"}},
      {"--send focus near", {125, "focus needs a height"}},
  };
  for (const auto& [arguments, expected] : kCases) {
    const Exit exit = Simulator(arguments);
    EXPECT_EQ(exit.status, expected.status) << arguments;
    EXPECT_THAT(exit.output, HasSubstr(expected.output)) << arguments;
  }
}

class OverLibusb : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(libusb_init(&context_), 0);
    handle_ = Open();
    ASSERT_NE(handle_, nullptr);
    ASSERT_EQ(libusb_claim_interface(handle_, 0), 0);
  }

  void TearDown() override {
    libusb_close(handle_);
    libusb_exit(context_);
  }

  libusb_device_handle* Open() { return libusb_open_device_with_vid_pid(context_, kVendor, kCamera); }

  // Bit 7 of `type` sets the direction: 0xC0 fills `data` from the camera, 0x40 sends it. Returns
  // the bytes moved, so 0 is success without data, or a negative libusb error.
  int Control(uint8_t type, uint8_t code, void* data = nullptr, uint16_t length = 0) {
    return libusb_control_transfer(handle_, type, code, 0, 0, static_cast<uint8_t*>(data), length, kTimeoutMs);
  }

  /// 64 x 32 pixels of 8 bits, exposed until white saturates.
  void Start() {
    std::array<uint8_t, 2> ready{};
    std::array<uint16_t, 10> registers{0x0800, 16, 0x0900, 32, 0x0A00, 1, 0x0B00, 10, 0xEC06, 9};
    ASSERT_EQ(Control(0xC0, 0x16, ready.data(), 2), 2);
    ASSERT_EQ(ready[0], 0xA5);
    ASSERT_EQ(Control(0x40, 0x87), 0);
    ASSERT_EQ(Control(0x40, 0xDA, registers.data(), sizeof registers), 20);
    ASSERT_EQ(Control(0x40, 0x8A), 0);
  }

  /// The length, or an error of libusb.
  int Read(uint8_t endpoint, unsigned timeoutMs = kTimeoutMs) {
    // An error wins over `length`, so bytes that arrived before a failure go unreported.
    int length = 0;
    const int result = libusb_bulk_transfer(handle_, endpoint, block_.data(), 4096, &length, timeoutMs);
    return result < 0 ? result : length;
  }

  libusb_context* context_ = nullptr;
  libusb_device_handle* handle_ = nullptr;
  Bytes block_ = Bytes(4096);
};

TEST_F(OverLibusb, ACameraStreamsTheSceneItIsGivenAndRecoversFromAStall) {
  const TempDir folder;
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // simulator reads it.
  std::ofstream(folder / "white.pgm") << "P2 1 1 255 255\n";
  ASSERT_EQ(Simulator("--send scene " + (folder / "white.pgm").string()).status, 0);
  EXPECT_EQ(Control(0x40, 0xC7), LIBUSB_ERROR_PIPE);
  Start();
  EXPECT_EQ(Read(kFrames), 64 * 32 + 68);
  EXPECT_EQ(block_[1], 255);

  ASSERT_EQ(Simulator("--send stall 0").status, 0);
  // A halted bulk endpoint stays halted until it is cleared; frames then resume without another
  // `Start`.
  EXPECT_EQ(Read(kFrames), LIBUSB_ERROR_PIPE);
  EXPECT_EQ(libusb_clear_halt(handle_, kFrames), 0);
  EXPECT_EQ(Read(kFrames), 64 * 32 + 68);
}

TEST_F(OverLibusb, AnIdleCameraDoesNotWakeItsHost) {
  EXPECT_EQ(Read(0x82, 20), LIBUSB_ERROR_TIMEOUT);
  const libusb_pollfd** descriptors = libusb_get_pollfds(context_);
  int nodes = 0;
  for (const libusb_pollfd** next = descriptors; *next != nullptr; ++next) {
    pollfd node{(*next)->fd, (*next)->events};
    // On Linux, libusb waits for POLLOUT on device nodes and POLLIN on its own descriptors, so
    // this keeps the camera's node. If it polled ready while idle, an event loop would spin.
    if (node.events != POLLOUT) continue;
    ++nodes;
    EXPECT_EQ(poll(&node, 1, 0), 0);
  }
  libusb_free_pollfds(descriptors);
  EXPECT_EQ(nodes, 1);
}

TEST_F(OverLibusb, TheInterfaceIsFreeAgainOnceItsHolderHasClosed) {
  libusb_device_handle* holder = std::exchange(handle_, Open());
  EXPECT_EQ(libusb_claim_interface(handle_, 0), LIBUSB_ERROR_BUSY);
  libusb_close(holder);
  EXPECT_EQ(libusb_claim_interface(handle_, 0), 0);
}

TEST_F(OverLibusb, ACopyOfAnOpenNodeCanBeWrapped) {
  std::array<char, 32> path{};
  std::snprintf(path.data(), path.size(), "/dev/bus/usb/001/%03d",
                libusb_get_device_address(libusb_get_device(handle_)));
  libusb_close(std::exchange(handle_, nullptr));
  const int node = open(path.data(), O_RDWR);
  // The copy shares the open file with `node`, so it survives closing `node`. libusb does not
  // close a wrapped descriptor; the test does, once `libusb_close` is done with it.
  const int copy = fcntl(node, F_DUPFD_CLOEXEC, 0);
  close(node);
  ASSERT_EQ(libusb_wrap_sys_device(context_, copy, &handle_), 0);
  ASSERT_EQ(libusb_claim_interface(handle_, 0), 0);
  Start();
  EXPECT_EQ(Read(kFrames), 64 * 32 + 68);
  libusb_close(std::exchange(handle_, nullptr));
  close(copy);
}

TEST_F(OverLibusb, AnUnpluggedCameraFailsItsReadsAndReturnsAtANewAddress) {
  const uint8_t address = libusb_get_device_address(libusb_get_device(handle_));
  // Stays empty until the callback runs inside `libusb_handle_events`, which ends the loop below.
  std::optional<libusb_transfer_status> status;
  libusb_transfer* read = libusb_alloc_transfer(0);
  const auto ended = [](libusb_transfer* transfer) {
    *static_cast<decltype(status)*>(transfer->user_data) = transfer->status;
  };
  libusb_fill_bulk_transfer(read, handle_, 0x82, block_.data(), 256, ended, &status, kTimeoutMs);
  ASSERT_EQ(libusb_submit_transfer(read), 0);
  ASSERT_EQ(Simulator("--send unplug 0").status, 0);
  while (!status) libusb_handle_events(context_);
  libusb_free_transfer(read);
  EXPECT_EQ(status, LIBUSB_TRANSFER_NO_DEVICE);
  EXPECT_EQ(Control(0x40, 0x87), LIBUSB_ERROR_NO_DEVICE);
  libusb_close(std::exchange(handle_, nullptr));

  ASSERT_EQ(Simulator("--send plug 0").status, 0);
  // The camera may take a moment to reappear, so opening is retried; each miss leaves `handle_`
  // null.
  ASSERT_TRUE(Eventually([&] { return (handle_ = Open()) != nullptr; }));
  EXPECT_NE(libusb_get_device_address(libusb_get_device(handle_)), address);
  Start();
  EXPECT_EQ(Read(kFrames), 64 * 32 + 68);
}

}  // namespace
}  // namespace orvex
