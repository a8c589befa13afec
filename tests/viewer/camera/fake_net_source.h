/*
 * Simulates a network camera out of a parameter table and opens the camera pane over it. The
 * fixture registers a provider with the shell, waits for the device list, opens the camera and
 * hands back the pane with its groups unfolded. What the pane writes goes through PutPara into the
 * table that GetPara and Geometry read, so a test can check either the current value or the log of
 * accepted writes. Flags and extra parameters are settled when the camera is opened, while the
 * public fields can be changed while it runs.
 */
#pragma once

#include <array>
#include <utility>
#include <vector>

#include "tests/viewer/support/live/fake_source.h"
#include "tests/viewer/support/live/live_test.h"
#include "viewer/camera/camera_pane.h"
#include "viewer/capture/capture.h"
#include "viewer/libs/kavrel/net_camera.h"

namespace skylarq::camera {

/// A network camera whose parameters a test holds: exposure, gain, white balance, a flip and two sizes, and what
/// else a test names.
class FakeNetSource final : public FakeSource, public kavrel::NetCamera {
 public:
  using Parameters = std::vector<std::pair<unsigned, QuintelParameter>>;

  FakeNetSource(const kavrel::DeviceInfo& info, uint32_t flags, const Parameters& more) : FakeSource(info) {
    // Every parameter starts out fixed, so only those that a table below replaces can be
    // adjustable.
    for (QuintelParameter& parameter : record_.parameters) parameter.fixed = 1;
    record_.flags = flags;
    const std::pair<unsigned, QuintelParameter> kParameters[] = {{QUINTEL_PARA_EXPO_TIME, {0, 100, 1'000'000, 20'000}},
                                                                 {QUINTEL_PARA_GAIN, {0, 100, 1600, 100}},
                                                                 {QUINTEL_PARA_AUTO_EXPO, {0, 0, 1, 0}},
                                                                 {QUINTEL_PARA_AWB, {0, 0, 2, 0}},
                                                                 {QUINTEL_PARA_RED, {0, -127, 127, 0}},
                                                                 {QUINTEL_PARA_GREEN, {0, -127, 127, 0}},
                                                                 {QUINTEL_PARA_BLUE, {0, -127, 127, 0}},
                                                                 {QUINTEL_PARA_HFLIP, {0, 0, 1, 0}},
                                                                 {QUINTEL_PARA_RESOLUTION, {0, 0, 1, 0}}};
    for (const auto& [id, parameter] : kParameters) {
      record_.parameters[id] = parameter;
      values[id] = parameter.initial;
    }
    // These come after the standard ones, so an entry with the same id replaces the standard
    // record and its starting value.
    for (const auto& [id, parameter] : more) {
      record_.parameters[id] = parameter;
      values[id] = parameter.initial;
    }
  }

  kavrel::NetCamera* Network() override { return this; }
  kavrel::VideoGeometry Geometry() override {
    kavrel::VideoGeometry shown = geometry;
    // Taken from the parameter table, so a resolution written with PutPara shows in the next
    // geometry read.
    shown.resolutionIndex = values[QUINTEL_PARA_RESOLUTION];
    return shown;
  }
  const NetworkDeviceRecord& Record() const override { return record_; }
  // A library may answer reads of parameters that the record marks fixed; `readsFixed` plays such a library.
  std::optional<int> GetPara(unsigned id) override {
    // The bound is checked first because the array is indexed unchecked below. With `readsFixed`,
    // a parameter that no table named reads as 0, since the array starts zeroed.
    if (id >= QUINTEL_PARA_COUNT || (!Has(id) && !readsFixed)) return std::nullopt;
    return values[id];
  }
  HRESULT PutPara(unsigned id, int value) override {
    // A refused write changes neither the value nor the log.
    if (!Has(id)) return ORVEX_E_NOTIMPL;
    values[id] = value;
    // Logged even if the value is the same as before, so a test can count repeated writes. The
    // value is not checked against the range.
    written.emplace_back(id, value);
    return ORVEX_S_OK;
  }
  std::vector<uint32_t> CodecList() const override { return codecs; }
  std::optional<bool> Negative() override { return negative; }
  HRESULT SetNegative(bool on) override {
    if (!negative) return ORVEX_E_NOTIMPL;
    negative = on;
    return ORVEX_S_OK;
  }

  QList<QSize> StillResolutions() override { return captureSize; }
  bool TakesOwnStills() override { return HasFlag(QUINTEL_FLAG_OWN_STILLS); }

  // The value stays in the table, so with `readsFixed` it can still be read.
  void Fix(unsigned id) { record_.parameters[id].fixed = 1; }

  QList<QSize> captureSize;

  std::array<int, QUINTEL_PARA_COUNT> values{};
  bool readsFixed = false;
  std::optional<bool> negative = false;           ///< none where the library has no negative
  std::vector<std::pair<unsigned, int>> written;  ///< in order
  // H264, first character in the low byte, and uncompressed RGB.
  std::vector<uint32_t> codecs{0x34363248, 0};

 private:
  NetworkDeviceRecord record_{};
};

/// The pane over one such camera.
class FakeNetCameraTest : public LiveTest {
 protected:
  CameraPane& OpenCamera(uint32_t flags, const FakeNetSource::Parameters& more = {}) {
    const kavrel::DeviceInfo info{kavrel::CameraKind::Network, "Net camera", "net"};
    // As in the viewer, captures are taken care of before any camera starts.
    StartLiveShell({RegisterCameraPane, RegisterCapture, [this, info, flags, more](Shell& shell) {
                      // The lambdas hold copies of the flags and parameters, because the provider
                      // stays registered after this method returns.
                      shell.Service<LiveVideo>().AddProvider({info.kind, [info] { return QList{info}; },
                                                              [this, flags, more](const kavrel::DeviceInfo& opened) {
                                                                auto source = std::make_unique<FakeNetSource>(
                                                                    opened, flags, more);
                                                                // Taken before the pointer is moved away. The opened
                                                                // source belongs to the receiver of the result, so
                                                                // `camera` is good only while that source lives.
                                                                camera = source.get();
                                                                return kavrel::OpenResult{std::move(source)};
                                                              }});
                    }});
    Live().EnumerateCameras();
    // Index 1 exists only once both devices are listed; this provider contributes one of them.
    EXPECT_TRUE(WaitFor([this] { return Live().Devices().size() == 2; }));
    LiveTest::OpenCamera(1);
    CameraPane& pane = *shell->MainWindow()->findChild<CameraPane*>();
    for (GroupSection* section : pane.Sections()) section->SetCollapsed(false);
    return pane;
  }

  FakeNetSource* camera = nullptr;
};

}  // namespace skylarq::camera
