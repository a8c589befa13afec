#pragma once

#include <stdexcept>
#include <string_view>
#include <vector>

#include "tests/viewer/camera/pane_sliders.h"
#include "tests/viewer/support/live/live_test.h"
#include "viewer/camera/camera_pane.h"
#include "viewer/capture/capture.h"
#include "viewer/view/live_video.h"

namespace skylarq::camera {

/// The pane over one of the simulator's cameras, chosen by its model's name.
class SdkFeatureTest : public LiveTest {
 protected:
  /// Opens the camera with the settings that it starts with.
  /// Of two models of one name, `flags` tells which: the one that has them all.
  LiveSession& Open(std::string_view model, uint64_t flags = 0) {
    StartSdkShell({RegisterCameraPane, RegisterCapture});
    const auto& devices = Live().Devices();
    const auto found = std::ranges::find_if(devices, [model, flags](const auto& one) {
      return one.model && std::string_view(one.model->name) == model && (one.model->flags & flags) == flags;
    });
    if (found == devices.end()) throw std::runtime_error("The simulator has no such camera.");
    LiveSession& session = OpenCamera(static_cast<int>(found - devices.begin()));
    session.ChangeGeometry([](kavrel::Source& source) {
      return orvex::Query<orvex::IPreset>(*source.Camera())->Load(orvex::IPreset::kDefaults);
    });
    Pane().ReloadAll();
    return session;
  }

  CameraPane& Pane() { return *shell->MainWindow()->findChild<CameraPane*>(); }
  orvex::ICam& Camera() { return *Live().Session()->Camera(); }

  /// The group, unfolded.
  GroupSection& Group(GroupId id) {
    GroupSection* section = Pane().Section(id);
    if (!section) throw std::runtime_error("The group is not there.");
    section->SetCollapsed(false);
    return *section;
  }

  /// The slider with this caption in a group, unfolded.
  SliderRow& Row(GroupId id, const QString& caption) { return camera::Row(Group(id), caption); }

  /// The groups that the pane shows, in their order.
  std::vector<GroupId> Ids() {
    std::vector<GroupId> ids;
    for (GroupSection* section : Pane().Sections()) ids.push_back(section->Id());
    return ids;
  }

  /// The camera's value of an option, which it must be able to give.
  int Option(unsigned id) {
    int value = 0;
    EXPECT_GE(Camera().get_Option(id, &value), 0) << id;
    return value;
  }
};

}  // namespace skylarq::camera
