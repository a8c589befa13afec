#pragma once

#include "tests/viewer/support/live/fake_source.h"
#include "tests/viewer/support/shell/shell_test.h"
#include "viewer/view/live_video.h"

namespace skylarq {

/// The main window with the image view and live video.
class LiveTest : public ShellTest {
 protected:
  /// Starts the program with these further features. Its camera list holds one `FakeSource`, described by `device`.
  void StartLiveShell(std::vector<Feature> features = {}, const kavrel::DeviceInfo& device = FakeSource::Device());
  /// The same with the cameras of the real SDK instead, for a test that runs under the simulator and `DEPENDS orvex`.
  void StartSdkShell(std::vector<Feature> features = {});

  /// Opens a camera of the list and waits until it runs.
  LiveSession& OpenCamera(int index = 0);
  /// Waits until a frame made after this call is the current one. The fake camera is told to deliver it.
  const kavrel::Frame& NextFrame();

  LiveVideo& Live() { return shell->Service<LiveVideo>(); }
  FakeSource& Fake() { return dynamic_cast<FakeSource&>(Live().Session()->Source()); }

 private:
  void StartWith(const Feature& providers, std::vector<Feature> features);
};

}  // namespace skylarq
