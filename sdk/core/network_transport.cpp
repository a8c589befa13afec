// Starts the network transport, and answers for network cameras that are not open.

#include <atomic>

#include "sdk/core/transports.h"
#include "sdk/gige/manager.h"

namespace orvex {
namespace {

std::shared_ptr<gige::GMngr> Manager() {
  // Null when no network transport runs, and also when the installed one is not a `GMngr`.
  return std::dynamic_pointer_cast<gige::GMngr>(RunningTransport(TransportKind::Gige));
}

/// Runs `action` on the camera; E_INVALIDARG when there is none.
template <typename Action>
HRESULT WithCamera(std::string_view camId, Action action) {
  // Both shared pointers last until `action` returns, so a transport that is stopped meanwhile on
  // another thread does not take the camera away during the call.
  const std::shared_ptr<gige::GMngr> manager = Manager();
  const std::shared_ptr<gige::GCam> camera = manager ? manager->gige_find(camId) : nullptr;
  return camera ? action(*camera) : E_INVALIDARG;
}

}  // namespace

HRESULT gige_init(std::string_view options, ChangeCallback onChange) {
  static std::atomic<bool> started = false;
  // The exchange lets exactly one caller go on to start the transport, even when two threads
  // arrive together; the others can only offer their callback.
  if (started.exchange(true)) {
    const std::shared_ptr<gige::GMngr> manager = Manager();
    // S_FALSE covers both a missing manager and a callback that was not taken.
    return manager && manager->InstallCallback(std::move(onChange)) ? S_OK : S_FALSE;
  }

  LOG_DEBUG("gige_init", "opt = %s", std::string(options).c_str());
  const std::shared_ptr<gige::GMngr> manager = gige::GMngr::ginit(options, std::move(onChange));
  if (!manager) return E_NOTIMPL;
  // Installed before it starts, so a failed start has to take it out again below.
  InstallTransport(TransportKind::Gige, manager);
  if (manager->Start()) return S_OK;
  LOG_ERROR("gige_init", "thread constructor failed");
  InstallTransport(TransportKind::Gige, nullptr);
  return E_OUTOFMEMORY;
}

HRESULT gige_busy(std::string_view camId) {
  return WithCamera(camId, [](gige::GCam& camera) { return camera.IsOpen() ? E_BUSY : S_OK; });
}

HRESULT gige_read_id(std::string_view camId, GigeIpRecord& record) {
  return WithCamera(camId, [&](gige::GCam& camera) {
    const gige::DiscoveryRecord& known = camera.Record();
    // The camera's gateway travels in `secondAddress`.
    record = {.mode = known.ipMode, .address = known.address, .secondAddress = known.gateway, .mask = known.subnetMask};
    return S_OK;
  });
}

HRESULT gige_read_id(std::string_view camId, MacAddress& address) {
  return WithCamera(camId, [&](gige::GCam& camera) {
    address = camera.Record().mac;
    return S_OK;
  });
}

HRESULT gige_write_id(std::string_view camId, const GigeIpRecord& record) {
  return WithCamera(camId, [&](gige::GCam& camera) { return camera.WriteAddress(record); });
}

HRESULT gige_write_id(std::string_view camId, const MacAddress& address) {
  return WithCamera(camId, [&](gige::GCam& camera) { return camera.WriteAddress(address); });
}

}  // namespace orvex
