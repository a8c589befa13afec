#include "sdk/gige/network_host.h"

#include <atomic>

#include "sdk/base/log.h"
#include "sdk/platform/shared_word.h"

namespace orvex::gige {

NetworkHost::NetworkHost(GQueue::Sender sendAddressCommand)
    : wake_(UdpSocket::Open(kLoopbackAddress, false)),
      addressQueue_(SystemClock(), true, std::move(sendAddressCommand), [this] { Wake(); }) {
  if (wake_ && !wake_.Connect(wake_.Local())) wake_ = {};

  std::string error;
  sessionCounter_ = MapSharedWord("{7c494dbc-b9b8-4e42-89ed-157256c67516}", error);
  if (!sessionCounter_) {
    LOG_DEBUG("GMngr", "shm exception, %s", error.c_str());
    sessionCounter_ = std::make_shared<uint32_t>(0);
  }
  LOG_DEBUG("GMngr", "ok, sid = %u", std::atomic_ref(*sessionCounter_).load());
}

void NetworkHost::Wake() const {
  if (wake_) wake_.Send(AsBytes("t"));
}

uint8_t NetworkHost::NewSession() {
  for (;;) {
    if (const auto id = static_cast<uint8_t>(++std::atomic_ref(*sessionCounter_))) return id;
  }
}

}  // namespace orvex::gige
