#include "viewer/app/quit_signals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace skylarq {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

// A signal handler is given no context, so where it writes has to be global. It is set once, by the one QuitSignals.
std::atomic<int> writeEnd = -1;

extern "C" void OnSignal(int /*signal*/) {
  // The signal may come between a failed call and the reading of its errno, which a full pipe would change.
  const int interruptedError = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(writeEnd, &byte, 1);  // a full pipe already holds a request
  errno = interruptedError;
}

}  // namespace

QuitSignals::QuitSignals() {
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends_) != 0) return;
  writeEnd = ends_[0];
  notifier_ = std::make_unique<QSocketNotifier>(ends_[1], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    char bytes[16];
    while (read(ends_[1], bytes, sizeof bytes) > 0) {
    }
    emit Received();
  });
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int signal : kSignals) sigaction(signal, &action, nullptr);
}

QuitSignals::~QuitSignals() {
  if (!notifier_) return;
  for (const int signal : kSignals) std::signal(signal, SIG_DFL);
  writeEnd = -1;
  notifier_.reset();
  for (const int end : ends_) close(end);
}

}  // namespace skylarq
