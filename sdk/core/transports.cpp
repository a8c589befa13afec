/*
 * Keeps at most one running transport of each kind behind a single mutex. Readers copy the shared
 * pointer under the lock and use it after releasing it, so a transport that is replaced or stopped
 * meanwhile lives until its last user lets go.
 */
#include "sdk/core/transports.h"

#include <mutex>
#include <utility>

#include "sdk/base/immortal.h"
#include "sdk/base/log.h"

namespace orvex {
namespace {

// Indexed by `TransportKind`, so the order must match it.
constexpr const char* kStopNames[] = {"gige_fini", "pcicam_fini", "cticam_fini"};

struct Running {
  std::mutex mutex;
  std::shared_ptr<CameraTransport> transports[std::size(kTransportKinds)];
};

/// Hands the previous transport back, so that it ends outside the lock: its threads may be enumerating.
std::shared_ptr<CameraTransport> Exchange(TransportKind kind, std::shared_ptr<CameraTransport> transport) {
  auto& [mutex, transports] = Immortal<Running>();
  const std::lock_guard lock(mutex);
  return std::exchange(transports[static_cast<size_t>(kind)], std::move(transport));
}

}  // namespace

void InstallTransport(TransportKind kind, std::shared_ptr<CameraTransport> transport) {
  // The previous transport is dropped here, after `Exchange` has released the lock.
  Exchange(kind, std::move(transport));
}

std::shared_ptr<CameraTransport> RunningTransport(TransportKind kind) {
  auto& [mutex, transports] = Immortal<Running>();
  const std::lock_guard lock(mutex);
  return transports[static_cast<size_t>(kind)];
}

std::optional<CameraIdentity> FindTransportCamera(std::string_view camId) {
  for (const TransportKind kind : kTransportKinds) {
    const std::shared_ptr<CameraTransport> transport = RunningTransport(kind);
    // No lock is held during `Find`, and the first kind that knows the id wins.
    if (auto camera = transport ? transport->Find(camId) : std::nullopt) return camera;
  }
  return std::nullopt;
}

void StopTransports() {
  for (const TransportKind kind : kTransportKinds) {
    // `ending` is released after its log line and before the next kind is taken out.
    if (const std::shared_ptr<CameraTransport> ending = Exchange(kind, nullptr)) {
      LOG_DEBUG(kStopNames[static_cast<size_t>(kind)]);
    }
  }
}

}  // namespace orvex
