#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "sdk/base/implcfg.h"
#include "sdk/models/factory.h"
#include "sdk/models/model_table.h"
#include "sdk/platform/event.h"
#include "sdk/usb/cusb.h"
#include "tests/support/usb/simulated_bus.h"

namespace orvex {

using Writes = std::vector<sim::RegisterWrite>;

/// The least of a pipeline control: it holds settings, and sends them when a driver asks.
class StubHost final : public DeviceHost {
 public:
  explicit StubHost(Cam& cam) : cam_(cam) { cam.AttachHost(*this); }

  DeviceSettings Settings() const override { return settings; }
  uint8_t ResolutionIndex() const override { return resolution; }
  void SetResolutionIndex(uint8_t index) override { resolution = index; }
  HRESULT InitPipeLineStep1(uint8_t index) override {
    resolution = index;
    return S_OK;
  }
  HRESULT CallExpoTime() override { return cam_.bSetExpoTime(settings.expoTime); }
  HRESULT CallExpoGain() override { return cam_.bSetExpoGain(settings.expoGain); }
  HRESULT CallExpoBoth() override {
    RETURN_IF_FAILED(CallExpoTime());
    const HRESULT result = CallExpoGain();
    return result == E_NOTIMPL ? S_OK : result;
  }
  HRESULT PSetExpoTime(uint32_t microseconds) override { return cam_.bSetExpoTime(microseconds); }
  HRESULT tSetSpeed(uint16_t speed, bool /*force*/) override {
    RETURN_IF_FAILED(cam_.bSetSpeed(settings.speed = speed));
    return CallExpoTime();
  }
  HRESULT SetPrecise(uint32_t precise) override {
    settings.precise = std::min(precise, cam_.bGetMaxFrameRate());
    return CallExpoTime();
  }
  void SetVoltageBiasDefault(uint16_t /*bias*/) override {}
  void SetDefHdr(uint16_t k, uint16_t b, uint16_t threshold) override {
    settings.hdrK = k;
    settings.hdrB = b;
    settings.hdrThreshold = threshold;
  }

  DeviceSettings settings{.expoTime = 10'000};
  uint8_t resolution = 0;

 private:
  Cam& cam_;
};

/// One driver on a simulated camera, without camera object or pipeline. Users also link sdk_models.
struct DriverRig {
  explicit DriverRig(uint16_t productId = kMonoCamera, sim::CameraOptions options = {})
      : DriverRig(*FindModelByPid(kVendorId, productId), productId, std::move(options)) {}

  /// The driver of `drivenAs` on the device with `productId`.
  DriverRig(const Model& drivenAs, uint16_t productId, sim::CameraOptions options = {})
      : device(bus.Attach(productId, std::move(options))),
        model(drivenAs),
        config(model),
        owner(MakeUsbDevice(model, bus.IdOf(device), config)),
        cam(dynamic_cast<CUsb&>(*owner)),
        host(cam) {}

  HRESULT Open() {
    const HRESULT result = cam.OpenUSB();
    cam.SetOpenResult(result);
    return result;
  }

  /// The device's share of a camera's start.
  HRESULT Start(uint8_t resolution = 0) {
    if (!cam.bIsOpen()) RETURN_IF_FAILED(Open());
    RETURN_IF_FAILED(cam.StartStream(resolution));
    if (model.Has(ModelFlag::PreciseFrameRate)) RETURN_IF_FAILED(cam.bSetBandwidth(host.settings.bandwidth, false));
    RETURN_IF_FAILED(host.CallExpoBoth());
    RETURN_IF_FAILED(cam.bStartStream());
    return cam.StartTransfer();
  }

  /// Reads one frame of the current region into `frame` and `samples`.
  int Grab() {
    constexpr uint32_t kRoomForTrailer = 4096;
    samples.resize(model.frameBytes + kRoomForTrailer);
    frame = {.format = host.settings.pixelFormat, .frameRect = cam.EffectiveRoi()};
    frame.roiActive = frame.frameRectActive = !frame.frameRect.IsNull();
    frame.data = frame.buffer = samples.data();
    frame.capacity = static_cast<uint32_t>(samples.size());
    return cam.GrabRaw(frame, cam.GetBinSize(), stop);
  }

  /// The registers that `action` writes. It must succeed.
  template <typename Action>
  Writes WritesOf(Action action) {
    bus.Trace().Clear();
    EXPECT_GE(action(), 0);
    return bus.Trace().Writes();
  }

  /// The codes of the requests since the trace was last cleared, which this does too.
  std::vector<int> TakeRequestCodes() {
    std::vector<int> codes;
    for (const sim::Request& request : bus.Trace().Requests()) codes.push_back(request.code);
    bus.Trace().Clear();
    return codes;
  }

  SimulatedBus bus;
  sim::UsbCamera& device;
  Model model;
  Implcfg config;
  std::unique_ptr<Cam> owner;
  CUsb& cam;
  StubHost host;
  Event stop{Event::Mode::ManualReset};
  FrontBuffer frame;
  Bytes samples;
};

}  // namespace orvex
