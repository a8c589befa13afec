// The groups of the camera pane over the simulated cameras of the bundled network-camera library: what is written
// reads back from the camera, and its lenses move.

#include <QLineEdit>
#include <QRadioButton>
#include <new>

#include "tests/viewer/camera/lens_group_parts.h"
#include "tests/viewer/libs/kavrel/recording_listener.h"
#include "tests/viewer/support/dialog_script.h"
#include "tests/viewer/support/live/live_test.h"
#include "viewer/base/bound_library.h"
#include "viewer/camera/camera_pane.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/lens_widgets.h"
#include "viewer/camera/slider_row.h"
#include "viewer/capture/capture.h"
#include "viewer/libs/kavrel/net_camera.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq::camera {
namespace {

/// The cameras of the library, loaded once.
std::optional<kavrel::SourceProvider> QuintelCameras() {
  static BoundLibrary library;
  if (!library.IsLoaded()) {
    EXPECT_TRUE(library.Load(QStringLiteral("libquintel.so")));
  }
  return kavrel::NetCameraProvider(library);
}

class QuintelPaneTest : public LiveTest {
 protected:
  /// Opens the library's camera whose name ends so.
  CameraPane& Open(const QString& name) {
    const std::optional<kavrel::SourceProvider> provider = QuintelCameras();
    EXPECT_TRUE(provider);
    StartLiveShell({RegisterCameraPane, RegisterCapture,
                    [provider](Shell& shell) { shell.Service<LiveVideo>().AddProvider(*provider); }});
    Live().EnumerateCameras();
    const auto found = [&] {
      return std::ranges::find_if(Live().Devices(), [&](const auto& device) { return device.name.endsWith(name); });
    };
    EXPECT_TRUE(WaitFor([&] { return found() != Live().Devices().end(); }));
    LiveTest::OpenCamera(static_cast<int>(found() - Live().Devices().begin()));
    CameraPane& pane = *shell->MainWindow()->findChild<CameraPane*>();
    for (GroupSection* section : pane.Sections()) section->SetCollapsed(false);
    return pane;
  }

  kavrel::NetCamera& Camera() { return *Live().Session()->Source().Network(); }
  int Para(unsigned id) { return Camera().GetPara(id).value_or(-1); }

  LensGroupParts Parts() { return {*shell->MainWindow()->findChild<CameraPane*>()}; }
  GroupSection& Lens() { return Parts().Lens(); }
  LensAxis& Axis(const QString& caption) { return Parts().Axis(caption); }
  QRadioButton& Radio(const QString& text) { return Parts().Radio(text); }

  void TearDown() override {
    if (Live().Session()) Live().Close();
    LiveTest::TearDown();
  }
};

using NetSourceTest = ViewerTest;

// The library calls the source on its own threads, or within a call, which an exception must not cross.
TEST_F(NetSourceTest, WhatAFrameAStillOrAnEventThrowsFailsTheCameraOnceAndNoFrameFollows) {
  const std::optional<kavrel::SourceProvider> provider = QuintelCameras();
  ASSERT_TRUE(provider);
  const QList<kavrel::DeviceInfo> cameras = provider->enumerate();
  const auto zoom =
      std::ranges::find_if(cameras, [](const auto& camera) { return camera.name.endsWith("zoom camera"); });
  ASSERT_NE(zoom, cameras.end());
  using At = kavrel::ThrowingListener::At;
  for (const At at : {At::Frame, At::Still, At::Event}) {
    SCOPED_TRACE(static_cast<int>(at));
    kavrel::ThrowingListener listener(at, [] { throw std::bad_alloc(); });
    const std::unique_ptr<kavrel::Source> source = provider->open(*zoom).source;
    ASSERT_TRUE(source);
    ASSERT_EQ(source->Start(listener), ORVEX_S_OK);
    if (at != At::Frame) {
      ASSERT_TRUE(WaitFor([&] { return listener.frames > 0; }));
    }
    if (at == At::Still) {
      EXPECT_EQ(source->RequestStill(kavrel::CaptureFormat::Rgb24, 1), ORVEX_S_OK);
    }
    // The lens travels by itself from one end, and tells where it is at every frame; the first event is this one.
    kavrel::NetCamera& camera = *source->Network();
    EXPECT_EQ(camera.PutPara(QUINTEL_PARA_FOCUS_POSITION, 0), ORVEX_S_OK);
    EXPECT_EQ(camera.PutPara(QUINTEL_PARA_FOCUS_MODE, 1), ORVEX_S_OK);
    EXPECT_TRUE(WaitFor([&] { return listener.failures > 0; }));
    EXPECT_EQ(listener.failure, ORVEX_E_OUTOFMEMORY) << "not the loss of the camera";
    // Once a frame that was on its way as the camera failed has come, the camera goes on for no one.
    constexpr int kEventsOnTheWay = 4;
    constexpr int kEventsAfter = 8;
    EXPECT_TRUE(WaitFor([&] { return listener.events >= kEventsOnTheWay; }));
    const int frames = listener.frames;
    EXPECT_TRUE(WaitFor([&] { return listener.events >= kEventsAfter; }));
    source->Stop();
    EXPECT_EQ(listener.failures, 1);
    EXPECT_EQ(listener.frames, frames) << "no frame comes after the failure";
    if (at == At::Frame) {
      EXPECT_EQ(listener.frames, 1);
    }
  }
}

TEST_F(QuintelPaneTest, TheZoomLensMovesByItsGroupAndAResetBringsItHome) {
  Open("zoom camera");
  LensAxis& zoom = Axis("Zoom");
  LensAxis& focus = Axis("Focus:");
  const NetworkDeviceRecord& record = Camera().Record();
  const int home = record.parameters[QUINTEL_PARA_FOCUS_POSITION].initial;
  EXPECT_EQ(focus.Value().text(), QString::number(home));

  focus.Plus().click();
  EXPECT_EQ(Para(QUINTEL_PARA_FOCUS_POSITION), home + 1);
  EXPECT_EQ(focus.Value().text(), QString::number(home + 1));
  zoom.Plus().click();
  zoom.Plus().click();
  EXPECT_EQ(Para(QUINTEL_PARA_ZOOM), record.parameters[QUINTEL_PARA_ZOOM].initial + 2);
  EXPECT_EQ(zoom.Value().text(), "1.2X");
  EXPECT_TRUE(Radio("Auto").isChecked()) << "a zoom hands the focus to the camera";

  // Automatic focus on the camera moves the lens, which the group follows.
  Radio("Auto").click();
  ASSERT_TRUE(WaitFor([&] { return focus.Value().text() != QString::number(home + 1); }));

  ClickButton(Lens(), "Reset");
  EXPECT_FALSE(zoom.isEnabled());
  // The lens travels home on its own; the group is the user's again once it is there.
  ASSERT_TRUE(WaitFor([&] { return zoom.isEnabled(); }));
  EXPECT_EQ(Para(QUINTEL_PARA_FOCUS_POSITION), home);
  EXPECT_EQ(focus.Value().text(), QString::number(home));
  EXPECT_EQ(Para(QUINTEL_PARA_ZOOM), record.parameters[QUINTEL_PARA_ZOOM].initial);
  EXPECT_TRUE(Radio("Manual").isChecked());
  EXPECT_TRUE(focus.Slider().isEnabled());
}

TEST_F(QuintelPaneTest, TheFocusLensShowsItsDistanceAndFocusesOnceByItself) {
  Open("focus camera");
  LensAxis& focus = Axis("Focus:");
  const int home = Camera().Record().parameters[QUINTEL_PARA_FOCUS_POSITION].initial;
  EXPECT_EQ(focus.Value().text(), QString::number(home));
  const QList<QPushButton*> buttons = Lens().findChildren<QPushButton*>();
  EXPECT_TRUE(std::ranges::any_of(buttons, [](QPushButton* button) { return button->text() == "200.00mm"; }))
      << "half way between the distances of the ends";
  focus.Minus().click();
  EXPECT_EQ(Para(QUINTEL_PARA_FOCUS_POSITION), home - 1);
  EXPECT_EQ(focus.Value().text(), QString::number(home - 1));

  ClickButton(Lens(), "Once");
  ASSERT_TRUE(WaitFor([&] { return Para(QUINTEL_PARA_FOCUS_MODE) == 0; }));
  const int sharp = Para(QUINTEL_PARA_FOCUS_POSITION);
  EXPECT_NE(sharp, home - 1);
  ASSERT_TRUE(WaitFor([&] { return focus.Value().text() == QString::number(sharp); })) << "the group follows the lens";
}

TEST_F(QuintelPaneTest, TheNegativeAndGreyVideoAreTheLibrarysOwnSwitches) {
  CameraPane& pane = Open("zoom camera");
  ASSERT_TRUE(pane.Section(GroupId::Misc));
  CameraGroup& misc = pane.Section(GroupId::Misc)->Body();
  auto* negative = misc.findChild<CheckRow*>();
  ASSERT_TRUE(negative);
  EXPECT_TRUE(negative->isEnabled());
  EXPECT_FALSE(negative->isChecked());
  negative->click();
  EXPECT_EQ(Camera().Negative(), true);
  SliderRow* sharpness = nullptr;
  for (SliderRow* row : misc.findChildren<SliderRow*>()) {
    if (row->Slider().accessibleName() == Tr("ids_sharpness")) sharpness = row;
  }
  ASSERT_TRUE(sharpness);
  ASSERT_TRUE(sharpness->isEnabled());
  sharpness->Slider().setValue(70);
  EXPECT_EQ(Para(QUINTEL_PARA_MISC), 70);
  ASSERT_TRUE(ClickButton(misc, "Default"));
  EXPECT_EQ(Camera().Negative(), false);
  EXPECT_FALSE(negative->isChecked());
  EXPECT_EQ(Para(QUINTEL_PARA_MISC), Camera().Record().parameters[QUINTEL_PARA_MISC].initial);

  // This camera has no grey parameter: its group goes through the library's switch.
  ASSERT_TRUE(Camera().Record().parameters[QUINTEL_PARA_GREY].fixed);
  ASSERT_TRUE(pane.Section(GroupId::ColourMode));
  auto& grey = *pane.Section(GroupId::ColourMode)->findChild<ChoiceRow*>();
  grey.setCurrentIndex(1);
  emit grey.activated(1);
  EXPECT_EQ(Camera().Grey(), true);
  ASSERT_TRUE(WaitFor([&] {
    const kavrel::Frame& frame = NextFrame();
    const uint8_t* pixel = frame.image->Row(frame.image->Height() - 1);
    return std::abs(pixel[0] - pixel[2]) <= 2;
  })) << "the video turns grey";
}

TEST_F(QuintelPaneTest, TheElectronicLensIsReadOnceCalibratedAndMovedByItsGroup) {
  Open("lens camera");
  LensAxis& focus = Axis("Focus:");
  LensAxis& aperture = Axis("F#");
  // The lens calibrates when the camera starts; then the group reads it.
  ASSERT_TRUE(WaitFor([&] { return focus.Slider().isEnabled(); }));
  EXPECT_EQ(aperture.Value().text(), "2.5");
  const QList<QLineEdit*> fields = Lens().findChildren<QLineEdit*>();
  EXPECT_TRUE(std::ranges::any_of(fields, [](QLineEdit* field) { return field->text() == "61"; }))
      << "a lens that the SDK cannot name shows its id";

  const int from = Para(QUINTEL_PARA_FOCUS_POSITION);
  focus.Minus().click();
  EXPECT_EQ(Para(QUINTEL_PARA_FOCUS_POSITION), from - 5);
  aperture.Plus().click();
  EXPECT_EQ((Para(QUINTEL_PARA_APERTURE) >> 16) & 0xFF, 7);
  EXPECT_EQ(aperture.Value().text(), "2.8");

  // Once: the lens focuses by itself and goes back to manual.
  ClickButton(Lens(), "Once");
  ASSERT_TRUE(WaitFor([&] { return Para(QUINTEL_PARA_LENS_STATE) == 1; }));
  EXPECT_NE(Para(QUINTEL_PARA_FOCUS_POSITION), from - 5);
  ASSERT_TRUE(WaitFor([&] { return Radio("Manual").isChecked(); }));
  ASSERT_TRUE(WaitFor([&] { return focus.Value().text() == QString::number(Para(QUINTEL_PARA_FOCUS_POSITION)); }));
}

}  // namespace
}  // namespace skylarq::camera
