#pragma once

#include <atomic>

#include "sim/gige/server/camera_server.h"
#include "tests/support/gige/answer_time.h"
#include "tests/support/usb/camera_test.h"

namespace orvex {

/// The base of tests that use a simulated network camera as an application does. Link sdk_api, support_usb and
/// sim_network, and launch the program with `orvex-sim --network --`.
///
///     sim::CameraServer& server = Attach("lens");
///     OpenCamera camera(id);
///     server.With([](sim::NetworkCamera& device) { device.PostEvent(3, report); });
class NetworkTest : public testing::Test {
 protected:
  /// Plugs a new unit in, and waits until it is listed.
  sim::CameraServer& Attach(std::string_view product,
                            const std::function<void(sim::NetworkDescription&)>& change = {}) {
    static int units = 0;
    sim::NetworkDescription description = sim::NetworkDescription::Of(product, units++);
    if (change) change(description);
    id = "sn:" + description.serial;
    // This throws outside the private network, so it comes before discovery is switched on.
    sim::CameraServer& server = server_.emplace(description);

    AllowTheMostTimeForAnswers();
    Orvex_GigeEnable([](void*) { ++changes; }, nullptr);
    if (!Eventually([this] { return IsListed(); })) throw std::runtime_error("the camera is not found");
    return server;
  }

  bool IsListed() const {
    char serial[ORVEX_MAX_TEXT];
    return Orvex_query_SerialNumber(id.c_str(), serial) == S_OK;
  }

  static inline std::atomic<int> changes = 0;
  std::string id;

 private:
  SimulatedBus emptyBus_;
  std::optional<sim::CameraServer> server_;
};

}  // namespace orvex
