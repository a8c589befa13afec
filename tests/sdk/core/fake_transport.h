/*
 * Replaces the transport of one kind with a scripted one. Listing and finding answer from the same
 * stored identities, and attempts to make a device are noted in order, so a test can tell which
 * transport an id was sent to.
 */
#pragma once

#include <algorithm>

#include "sdk/core/transports.h"
#include "sdk/device/cam.h"

namespace orvex {

/// Lists the cameras it is given, and records which of them was asked for instead of opening it.
class FakeTransport : public CameraTransport {
 public:
  // The library and the test share the transport, so the test can still read `asked` after an
  // open.
  static std::shared_ptr<FakeTransport> Install(TransportKind kind, std::vector<CameraIdentity> cameras) {
    auto transport = std::make_shared<FakeTransport>();
    transport->cameras_ = std::move(cameras);
    InstallTransport(kind, transport);
    return transport;
  }

  std::vector<CameraIdentity> List() override { return cameras_; }

  std::optional<CameraIdentity> Find(std::string_view camId) override {
    // Matches a whole id or "sn:" followed by the whole serial number; the first match wins.
    const auto found = std::ranges::find_if(
        cameras_, [&](const CameraIdentity& c) { return camId == c.id || camId == "sn:" + c.serialNumber; });
    return found == cameras_.end() ? std::nullopt : std::optional(*found);
  }

  std::unique_ptr<Cam> MakeDevice(const CameraIdentity& camera, const Implcfg&) override {
    asked.push_back(camera.id);
    // Null makes the open fail after the request has been recorded.
    return nullptr;
  }

  std::vector<std::string> asked;

 private:
  std::vector<CameraIdentity> cameras_;
};

}  // namespace orvex
