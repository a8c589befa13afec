// Starts the transport of frame-grabber cameras behind producer modules, and answers for its cameras.

#include <atomic>
#include <cstdlib>

#include "common/utf.h"
#include "sdk/base/log.h"
#include "sdk/base/options.h"
#include "sdk/core/transports.h"
#include "sdk/grabber/manager.h"
#include "sdk/platform/flavour.h"

namespace orvex {
namespace {

std::shared_ptr<grabber::CtiMngr> Manager() {
  return std::dynamic_pointer_cast<grabber::CtiMngr>(RunningTransport(TransportKind::GenTl));
}

/// Producer modules exist for the desktop systems only.
bool HasProducers() { return ThisFlavour() == Flavour::Windows || ThisFlavour() == Flavour::Linux; }

}  // namespace

HRESULT cticam_init(std::optional<std::vector<std::string>> producers, ChangeCallback onChange) {
  if (!HasProducers()) return E_NOTIMPL;
  if (Options().disableCti) {
    LOG_DEBUG("cticam_init", "disable");
    return E_NOTIMPL;
  }
  static std::atomic<int> calls = 0;
  if (calls++ != 0) return S_FALSE;
  LOG_DEBUG("cticam_init");
  std::vector<std::filesystem::path> paths;
  if (producers) {
    for (const std::string& producer : *producers) paths.push_back(PathFromUtf8(producer));
  } else if (const char* searchPath = std::getenv("GENICAM_GENTL64_PATH")) {
    grabber::find_producers(searchPath, paths);
  }
  // Without producers the transport stays off for the life of the process.
  if (!paths.empty()) {
    InstallTransport(TransportKind::GenTl,
                     std::make_shared<grabber::CtiMngr>(std::move(paths), std::move(onChange), SystemClock()));
  }
  return S_OK;
}

HRESULT cticam_busy(std::string_view camId) {
  const std::shared_ptr<grabber::CtiMngr> manager = Manager();
  return manager && manager->cticam_find(camId) ? E_NOTIMPL : E_INVALIDARG;
}

HRESULT cticam_replug(std::string_view camId) {
  const std::shared_ptr<grabber::CtiMngr> manager = Manager();
  return manager ? manager->replug(camId) : E_NOTIMPL;
}

}  // namespace orvex
