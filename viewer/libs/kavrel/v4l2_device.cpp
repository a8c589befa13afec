/*
 * Puts one device file behind system calls that report failure as an `errno`, a null pointer or
 * false. The file is opened non-blocking, so a caller sleeps in `WaitForFrame` and then fetches
 * the frame through `Ioctl`.
 */
#include "viewer/libs/kavrel/v4l2_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

namespace skylarq::kavrel {
namespace {

class DeviceFile final : public V4l2Device {
 public:
  explicit DeviceFile(int descriptor) : descriptor_(descriptor) {}
  ~DeviceFile() override { close(descriptor_); }

  int Ioctl(unsigned long request, void* argument) override {
    // A signal may interrupt the call before it has done anything; only then is it repeated.
    while (ioctl(descriptor_, request, argument) < 0) {
      if (errno != EINTR) return errno;
    }
    return 0;
  }

  std::shared_ptr<const uint8_t> Map(uint32_t offset, size_t length) override {
    void* memory = mmap(nullptr, length, PROT_READ, MAP_SHARED, descriptor_, offset);
    if (memory == MAP_FAILED) return nullptr;
    // The mapping outlives the descriptor, so the deleter needs just the address and the length.
    return {static_cast<uint8_t*>(memory), [length](uint8_t* mapped) { munmap(mapped, length); }};
  }

  bool WaitForFrame(std::chrono::milliseconds limit) override {
    pollfd request{descriptor_, POLLIN, 0};
    // An error on the device also counts as ready, and the next `Ioctl` reports it.
    return poll(&request, 1, static_cast<int>(limit.count())) > 0;
  }

 private:
  const int descriptor_;
};

}  // namespace

std::unique_ptr<V4l2Device> V4l2Device::Open(const QString& path) {
  const int descriptor = open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  return descriptor < 0 ? nullptr : std::make_unique<DeviceFile>(descriptor);
}

}  // namespace skylarq::kavrel
