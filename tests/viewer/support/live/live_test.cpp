/*
 * Starts a shell with live video on a fake camera or the SDK's, opens a camera and fetches frames
 * from it. The helpers wait for what they started and throw if it does not come, so a test goes on
 * only from a state that was reached. A shell must be started before OpenCamera, and a session
 * must be open before NextFrame.
 */
#include "tests/viewer/support/live/live_test.h"

#include <stdexcept>

#include "viewer/base/sdk_library.h"
#include "viewer/libs/kavrel/sdk_source.h"
#include "viewer/live/live_commands.h"
#include "viewer/view/image_commands.h"

namespace skylarq {
namespace {

/// More than can be on their way between the sensor and the window.
constexpr uint64_t kFramesInFlight = 8;

/// A failed assertion would only leave the helper; this ends the test.
void Require(bool condition, const char* what) {
  if (!condition) throw std::runtime_error(what);
}

}  // namespace

void LiveTest::StartWith(const Feature& providers, std::vector<Feature> features) {
  features.insert(features.begin(), {RegisterImageView, RegisterLiveVideo, providers});
  StartShell(features);
  Require(WaitFor([this] { return Live().HasSearched(); }), "The search for cameras did not end.");
}

void LiveTest::StartLiveShell(std::vector<Feature> features, const kavrel::DeviceInfo& device) {
  const kavrel::SourceProvider provider{
      device.kind, [device] { return QList{device}; },
      [](const kavrel::DeviceInfo& info) { return kavrel::OpenResult{std::make_unique<FakeSource>(info)}; }};
  StartWith([provider](Shell& shell) { shell.Service<LiveVideo>().AddProvider(provider); }, std::move(features));
}

void LiveTest::StartSdkShell(std::vector<Feature> features) {
  Require(Sdk().IsLoaded() || LoadSdk(Oem().sdkLibrary), "The SDK could not be loaded.");
  StartWith([](Shell& shell) { shell.Service<LiveVideo>().AddProvider(kavrel::SdkProvider()); }, std::move(features));
}

LiveSession& LiveTest::OpenCamera(int index) {
  Require(index < Live().Devices().size(), "There is no such camera.");
  Live().OpenCamera(Live().Devices()[index]);
  // The wait also ends when the window goes away, so a failed start need not use up the timeout;
  // the second check tells the two endings apart.
  Require(WaitFor([this] { return Live().Session() || !Live().Window(); }) && Live().Session(), "It did not start.");
  return *Live().Session();
}

const kavrel::Frame& LiveTest::NextFrame() {
  LiveSession& session = *Live().Session();
  auto* fake = dynamic_cast<FakeSource*>(&session.Source());
  // After 5 shown frames, a fake source waits for the 6th and a real camera for the 13th, which
  // passes over frames already under way.
  const uint64_t wanted = session.ShownFrames() + (fake ? 1 : kFramesInFlight);
  if (fake) fake->Deliver();
  // The session may end during the wait, so its presence is tested before the reference is used.
  Require(WaitFor([&] { return !Live().Session() || session.ShownFrames() >= wanted; }) && Live().Session(),
          "No frame came.");
  return session.CurrentFrame();
}

}  // namespace skylarq
