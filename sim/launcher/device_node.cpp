/*
 * Makes a FIFO whose fill level tells a poller whether transfers wait to be reaped. It starts
 * full, and AddReapable drains or refills it under the mutex as the count changes.
 */
#include "sim/launcher/device_node.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>

namespace orvex::sim {
namespace {

constexpr int kPageSize = 4096;

int OpenNewFifo(const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  std::filesystem::remove(path);
  Checked(mkfifo(path.c_str(), S_IRUSR | S_IWUSR), path.string());
  // Holding both ends keeps the open from waiting for a peer, and O_NONBLOCK is what ends the
  // loops in Fill and Drain.
  return open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

}  // namespace

DeviceNode::DeviceNode(const std::filesystem::path& path) : fifo_(OpenNewFifo(path), path.string()) {
  fcntl(fifo_.Get(), F_SETPIPE_SZ, kPageSize);  // Only makes filling cheaper.
  Fill();
}

void DeviceNode::AddReapable(int count) {
  const std::lock_guard lock(mutex_);
  const bool wasReady = reapable_ > 0;
  reapable_ += count;
  // Only crossing zero matters: going from 2 to 1 leaves the FIFO drained.
  if (wasReady == (reapable_ > 0)) return;
  wasReady ? Fill() : Drain();
}

void DeviceNode::Fill() {
  const std::array<char, kPageSize> page{};
  while (write(fifo_.Get(), page.data(), page.size()) > 0) {
  }
}

void DeviceNode::Drain() {
  std::array<char, kPageSize> page{};
  while (read(fifo_.Get(), page.data(), page.size()) > 0) {
  }
}

}  // namespace orvex::sim
