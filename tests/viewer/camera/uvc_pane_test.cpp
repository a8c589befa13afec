// The camera pane over a Video4Linux device whose controls a test holds.

#include <linux/videodev2.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <array>
#include <optional>
#include <set>

#include "tests/viewer/camera/fake_v4l2_device.h"
#include "tests/viewer/support/dialog_script.h"
#include "tests/viewer/support/live/live_test.h"
#include "viewer/base/oem_config.h"
#include "viewer/base/settings.h"
#include "viewer/camera/camera_exposure.h"
#include "viewer/camera/camera_pane.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/slider_row.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/libs/pixora/pixora.h"

namespace skylarq::camera {
namespace {

// Uses the camera pane as a user would, over a Video4Linux device held in memory, and checks both
// directions: what a click writes into the device, and what the pane shows once the device has
// changed by itself. The fixture fills the device before each test, and OpenDevice() starts a
// shell whose provider wraps it in a source. Test and source share that one device, so a test can
// read and change its records directly. After such a change it makes the pane read again or waits
// until the pane has noticed.
class FakeUvcSource final : public FakeSource {
 public:
  // The device belongs to the fixture and is held by reference, so its values last from one source
  // to the next.
  FakeUvcSource(const kavrel::DeviceInfo& info, FakeV4l2Device& device) : FakeSource(info), device_(device) {}
  kavrel::V4l2Device* V4l2() override { return &device_; }
  // The order counts: the tests choose MJPG by its index, 1.
  QList<uint32_t> Codecs() override { return {v4l2_fourcc('Y', 'U', 'Y', 'V'), v4l2_fourcc('M', 'J', 'P', 'G')}; }
  uint32_t Codec() override { return codec; }
  // Takes any code, listed or not, and reports success.
  HRESULT SetCodec(uint32_t chosen) override {
    codec = chosen;
    return ORVEX_S_OK;
  }

  // Starts at the first entry of Codecs(), so that a switch to MJPG shows. Tests reach it by
  // casting the session's source.
  uint32_t codec = v4l2_fourcc('Y', 'U', 'Y', 'V');

 private:
  FakeV4l2Device& device_;
};

// Keeps the device for the whole test, beyond the life of one source. Tests adjust it before they
// call OpenDevice(), or between two calls.
class UvcPaneTest : public LiveTest {
 protected:
  // The device starts in aperture priority, so it chooses the exposure time itself. Hue is present
  // but disabled. White balance, sharpness and power frequency are missing, and a test that needs
  // one adds it before it opens the device.
  void SetUp() override {
    device.Add(V4L2_CID_EXPOSURE_AUTO, 0, 3, V4L2_EXPOSURE_APERTURE_PRIORITY);
    // In units of 100 us: the default of 156 is 15.6 ms and the maximum of 5000 is half a second.
    device.Add(V4L2_CID_EXPOSURE_ABSOLUTE, 1, 5000, 156);
    device.Add(V4L2_CID_EXPOSURE_AUTO_PRIORITY, 0, 1, 0);
    device.Add(V4L2_CID_GAIN, 0, 100, 10);
    device.Add(V4L2_CID_BRIGHTNESS, -64, 64, 0);
    device.Add(V4L2_CID_HUE, -40, 40, 0, V4L2_CTRL_FLAG_DISABLED);
    device.Add(V4L2_CID_HFLIP, 0, 1, 0);
  }

  // Starts a shell on each call, so a test that calls it again has to take its groups and rows
  // from the pane that it returns.
  CameraPane& OpenDevice() {
    // A kind of its own, so that its provider and not the plain fake one opens it.
    const kavrel::DeviceInfo info{kavrel::CameraKind::Network, "Fake UVC", "fakeuvc"};
    // The provider's functions are kept by the shell and may run later, so they hold a copy of
    // `info` and reach the device through `this`.
    StartLiveShell({RegisterCameraPane, [this, info](Shell& shell) {
                      shell.Service<LiveVideo>().AddProvider({info.kind, [info] { return QList{info}; },
                                                              [this](const kavrel::DeviceInfo& opened) {
                                                                return kavrel::OpenResult{
                                                                    std::make_unique<FakeUvcSource>(opened, device)};
                                                              }});
                    }});
    Live().EnumerateCameras();
    // The plain fake camera comes first in the list and this one second, hence two entries and
    // index 1.
    EXPECT_TRUE(WaitFor([this] { return Live().Devices().size() == 2; }));
    OpenCamera(1);
    return *shell->MainWindow()->findChild<CameraPane*>();
  }

  // For tests that start a shell without opening a camera.
  CameraPane& Pane() { return *shell->MainWindow()->findChild<CameraPane*>(); }

  /// The ids of the disabled groups that stand for the last camera's.
  static std::vector<GroupId> LastLayout(const CameraPane& pane) {
    // Gathered in the pane's order, so that a comparison covers the order of the groups as well as
    // their presence.
    std::vector<GroupId> ids;
    for (const GroupSection* section : pane.LastLayout()) {
      EXPECT_FALSE(section->isEnabled()) << static_cast<unsigned>(section->Id());
      ids.push_back(section->Id());
    }
    return ids;
  }

  // Matches the caption that the slider bears as its accessible name. Disabled rows are found too;
  // null means that no row has the caption.
  SliderRow* Row(CameraPane& pane, const QString& caption) {
    for (SliderRow* row : pane.findChildren<SliderRow*>()) {
      if (row->Slider().accessibleName() == caption) return row;
    }
    return nullptr;
  }

  // Holds plain records by id. Erasing one takes the control from the device, and writing to a
  // value or to the flags acts as a change by the driver itself.
  FakeV4l2Device device;
};

// One control in two states: without flags the slider writes 9 and the button brings back the
// default of 4, and with the inactive flag the same row is disabled.
TEST_F(UvcPaneTest, TheSharpnessIsTheUsersOnlyWhileTheDeviceLeavesItToThem) {
  device.Add(V4L2_CID_SHARPNESS, 0, 10, 4);
  CameraPane& pane = OpenDevice();
  GroupSection& misc = *pane.Section(GroupId::Misc);
  misc.SetCollapsed(false);
  SliderRow* sharpness = Row(pane, "Sharpness");
  ASSERT_TRUE(sharpness);
  EXPECT_TRUE(sharpness->isEnabled());
  sharpness->Slider().setValue(9);
  EXPECT_EQ(device.controls[V4L2_CID_SHARPNESS].value, 9);
  ASSERT_TRUE(ClickButton(misc, "Default"));
  EXPECT_EQ(device.controls[V4L2_CID_SHARPNESS].value, 4);
  // A device that sets it itself for the moment keeps it.
  device.controls[V4L2_CID_SHARPNESS].query.flags = V4L2_CTRL_FLAG_INACTIVE;
  // Refreshing the one group is enough for a changed flag; the pane need not be reloaded.
  misc.Body().Refresh();
  EXPECT_FALSE(sharpness->isEnabled());
}

// Changes the fixture's controls in the pane one after another and looks each up in the device.
// The order matters: the low-light box can be clicked while the exposure is automatic, and the
// time can be moved once it is manual.
TEST_F(UvcPaneTest, ShowsTheControlsThatTheDriverHasAndSetsThem) {
  CameraPane& pane = OpenDevice();
  ASSERT_TRUE(pane.Section(GroupId::Exposure));
  EXPECT_FALSE(pane.Section(GroupId::WhiteBalance)) << "the device has no white balance";
  ASSERT_TRUE(Row(pane, "Hue"));
  EXPECT_FALSE(Row(pane, "Hue")->isEnabled()) << "a disabled control is not the user's";

  SliderRow& time = *Row(pane, "Exposure time");
  // 156 units of 100 us are 15,600 us.
  EXPECT_EQ(time.ValueText().text(), "15.600ms");
  EXPECT_FALSE(time.isEnabled()) << "the device exposes by itself";
  EXPECT_TRUE(Row(pane, "Gain")->isEnabled()) << "automatic exposure leaves the gain to the user";
  const QList<QCheckBox*> boxes = pane.Section(GroupId::Exposure)->findChildren<QCheckBox*>();
  // The boxes are told apart by their place in the group: the automatic one first, then the one
  // for low light.
  ASSERT_EQ(boxes.size(), 2);
  QCheckBox* automatic = boxes[0];
  QCheckBox* lowLight = boxes[1];
  ASSERT_TRUE(automatic->isChecked());
  ASSERT_TRUE(lowLight->isEnabled());
  // Writes V4L2_CID_EXPOSURE_AUTO_PRIORITY, which lets a driver lower the frame rate to expose for
  // longer.
  lowLight->click();
  EXPECT_EQ(device.controls[V4L2_CID_EXPOSURE_AUTO_PRIORITY].value, 1);
  automatic->click();
  EXPECT_EQ(device.controls[V4L2_CID_EXPOSURE_AUTO].value, V4L2_EXPOSURE_MANUAL);
  ASSERT_TRUE(time.isEnabled());
  EXPECT_FALSE(lowLight->isEnabled()) << "it only concerns automatic exposure";
  // 400 units are 40,000 us, shown as 40.000ms.
  time.Slider().setValue(400);
  EXPECT_EQ(device.controls[V4L2_CID_EXPOSURE_ABSOLUTE].value, 400);
  EXPECT_EQ(time.ValueText().text(), "40.000ms");

  Row(pane, "Brightness")->Slider().setValue(-20);
  EXPECT_EQ(device.controls[V4L2_CID_BRIGHTNESS].value, -20);
  ASSERT_TRUE(ClickButton(pane.Section(GroupId::ColourAdjust)->Body(), "Default"));
  EXPECT_EQ(device.controls[V4L2_CID_BRIGHTNESS].value, 0);
  // A reset has to move the slider along with the device's value.
  EXPECT_EQ(Row(pane, "Brightness")->Slider().value(), 0);
  pane.Section(GroupId::Flip)->findChild<QCheckBox*>()->click();
  EXPECT_EQ(device.controls[V4L2_CID_HFLIP].value, 1);
}

// The exposure changes twice from outside the pane: the device turns automatic again, and a new
// geometry brings other limits. The widgets have to follow in place, as the test goes on with the
// group that it took at the start.
TEST_F(UvcPaneTest, TheExposureFollowsTheDeviceAndDefaultsMakeItManual) {
  CameraPane& pane = OpenDevice();
  GroupSection& exposure = *pane.Section(GroupId::Exposure);
  QCheckBox* automatic = exposure.findChildren<QCheckBox*>().at(0);
  automatic->click();
  ASSERT_EQ(device.controls[V4L2_CID_EXPOSURE_AUTO].value, V4L2_EXPOSURE_MANUAL);
  Row(pane, "Exposure time")->Slider().setValue(700);
  // The device goes back to exposing by itself, and the box follows within a second.
  device.controls[V4L2_CID_EXPOSURE_AUTO].value = V4L2_EXPOSURE_APERTURE_PRIORITY;
  // Nothing asks the pane to reload here; the wait lasts until it has noticed by itself.
  EXPECT_TRUE(WaitFor([&] { return automatic->isChecked(); }));
  EXPECT_FALSE(Row(pane, "Exposure time")->isEnabled());

  Row(pane, "Gain")->Slider().setValue(50);
  ASSERT_TRUE(ClickButton(exposure, "Default"));
  // The button chooses manual although the mode's own default in SetUp() is aperture priority. The
  // time and the gain do go to the device's defaults, 156 and 10.
  EXPECT_EQ(device.controls[V4L2_CID_EXPOSURE_AUTO].value, V4L2_EXPOSURE_MANUAL);
  EXPECT_EQ(device.controls[V4L2_CID_EXPOSURE_ABSOLUTE].value, 156);
  EXPECT_EQ(device.controls[V4L2_CID_GAIN].value, 10);
  EXPECT_FALSE(automatic->isChecked());
  EXPECT_TRUE(Row(pane, "Exposure time")->isEnabled());

  // A smaller video size lets the device expose for longer frames, with another default; the group reads both.
  device.controls[V4L2_CID_EXPOSURE_ABSOLUTE].query.maximum = 10'000;
  device.controls[V4L2_CID_EXPOSURE_ABSOLUTE].query.default_value = 300;
  // The signal alone makes the group read the limits again; no size is changed here.
  emit Live().Session()->GeometryChanged();
  EXPECT_EQ(Row(pane, "Exposure time")->Slider().maximum(), 10'000);
  // 8000 lies beyond the old maximum of 5000, so it arrives just if the slider's range has grown.
  Row(pane, "Exposure time")->Slider().setValue(8000);
  EXPECT_EQ(device.controls[V4L2_CID_EXPOSURE_ABSOLUTE].value, 8000);
  ASSERT_TRUE(ClickButton(exposure, "Default"));
  EXPECT_EQ(device.controls[V4L2_CID_EXPOSURE_ABSOLUTE].value, 300);
}

// CameraExposure takes and gives microseconds, whatever the device's units. It works through the
// pane's rows, so the device, the rows and what the service reads back have to agree.
TEST_F(UvcPaneTest, OthersReadAndSetTheExposureThroughThePanesControls) {
  CameraPane& pane = OpenDevice();
  CameraExposure& exposure = shell->Service<CameraExposure>();
  ASSERT_TRUE(exposure.Readable());
  ASSERT_TRUE(exposure.Read());
  EXPECT_TRUE(exposure.Read()->automatic) << "aperture priority";

  // 70,000 us make 700 units. The last argument asks for manual exposure, so the same call also
  // takes the device out of aperture priority.
  exposure.ApplyExposure(70'000, 40, false);
  EXPECT_EQ(device.controls[V4L2_CID_EXPOSURE_AUTO].value, V4L2_EXPOSURE_MANUAL);
  EXPECT_EQ(device.controls[V4L2_CID_EXPOSURE_ABSOLUTE].value, 700) << "in the device's units of 100 us";
  EXPECT_EQ(device.controls[V4L2_CID_GAIN].value, 40);
  EXPECT_EQ(Row(pane, "Exposure time")->Slider().value(), 700) << "the pane follows";
  const std::optional<ExposureState> read = exposure.Read();
  ASSERT_TRUE(read);
  // The way back: 700 units give 70,000 us again.
  EXPECT_EQ(std::tuple(read->automatic, read->timeUs, read->gain), std::tuple(false, 70'000u, 40u));
  // 900,000 us would be 9000 units; the time is cut to the maximum of 5000 and not refused.
  exposure.ApplyExposure(900'000, 40, false);
  EXPECT_EQ(device.controls[V4L2_CID_EXPOSURE_ABSOLUTE].value, 5000) << "the longest it takes";

  // With automatic exposure asked for, the gain of 0 in the call is not written.
  exposure.ApplyExposure(0, 0, true);
  EXPECT_EQ(device.controls[V4L2_CID_EXPOSURE_AUTO].value, V4L2_EXPOSURE_APERTURE_PRIORITY);
  EXPECT_EQ(device.controls[V4L2_CID_GAIN].value, 40) << "left as it was";

  // Hiding another group builds them all anew; the exposure goes through the new rows.
  Setting<bool>(QStringLiteral("CameraSidebar/%1").arg(static_cast<unsigned>(GroupId::Flip)), true).Set(false);
  ASSERT_EQ(pane.Section(GroupId::Flip), nullptr);
  ASSERT_TRUE(exposure.Readable());
  exposure.ApplyExposure(30'000, 20, false);
  EXPECT_EQ(device.controls[V4L2_CID_EXPOSURE_ABSOLUTE].value, 300);
  EXPECT_EQ(Row(pane, "Exposure time")->Slider().value(), 300);
  // With the camera closed the service has nothing to read and has to say so.
  Live().Close();
  EXPECT_FALSE(exposure.Readable());
}

// The box answers one question, whether the device chooses the time. In shutter priority it is
// therefore unchecked and the time enabled, though the iris is the device's. Without the mode
// control both the box and the time are disabled, and the gain stays with the user throughout
// these cases.
TEST_F(UvcPaneTest, TheExposureTimeIsTheUsersWhereTheDeviceLeavesItAndCanAlsoTakeIt) {
  CameraPane& pane = OpenDevice();
  GroupSection& exposure = *pane.Section(GroupId::Exposure);
  QCheckBox* automatic = exposure.findChildren<QCheckBox*>().at(0);
  SliderRow& time = *Row(pane, "Exposure time");
  const struct {
    const char* what;
    std::optional<int32_t> mode;  ///< none: the device has no automatic exposure
    bool checked, boxEnabled, timeEnabled;
  } kModes[] = {
      {"by hand", V4L2_EXPOSURE_MANUAL, false, true, true},
      {"the time by hand, the iris by the device", V4L2_EXPOSURE_SHUTTER_PRIORITY, false, true, true},
      {"all by the device", V4L2_EXPOSURE_AUTO, true, true, false},
      {"the time by the device", V4L2_EXPOSURE_APERTURE_PRIORITY, true, true, false},
      {"by hand only", std::nullopt, false, false, false},
  };
  for (const auto& test : kModes) {
    SCOPED_TRACE(test.what);
    // Taken away first, so that the case without a mode does not find the one before it.
    device.controls.erase(V4L2_CID_EXPOSURE_AUTO);
    if (test.mode) device.Add(V4L2_CID_EXPOSURE_AUTO, 0, 3, *test.mode);
    // The box and the row were looked up before the loop, so a reload has to update them in place.
    pane.ReloadAll();
    EXPECT_EQ(automatic->isChecked(), test.checked);
    EXPECT_EQ(automatic->isEnabled(), test.boxEnabled);
    EXPECT_EQ(time.isEnabled(), test.timeEnabled);
    EXPECT_TRUE(Row(pane, "Gain")->isEnabled());
  }
  device.controls[V4L2_CID_EXPOSURE_ABSOLUTE].value = 700;
  // The last case left the device without the mode control. The button may therefore set the gain
  // but has to leave the 700.
  ASSERT_TRUE(ClickButton(exposure.Body(), "Default")) << "the gain is still the user's";
  EXPECT_EQ(device.controls[V4L2_CID_EXPOSURE_ABSOLUTE].value, 700) << "the time is not";

  // A gain that only the driver sets leaves nothing to the user.
  device.controls[V4L2_CID_GAIN].query.flags = V4L2_CTRL_FLAG_READ_ONLY;
  pane.ReloadAll();
  EXPECT_FALSE(Row(pane, "Gain")->isEnabled());
  // Neither the time nor the gain is the user's any more, so there is nothing to set back.
  EXPECT_FALSE(exposure.Body().findChild<QPushButton*>()->isEnabled());
}

// What the box sets depends on the menu: aperture priority where it is listed, else full
// automatic. With the items 0 to 3 a click gives 3, and with 0 and 1 it gives 0. A menu with
// neither leaves the box and the time disabled.
TEST_F(UvcPaneTest, TheBoxHandsTheExposureToTheDeviceInAModeThatItsMenuLists) {
  const struct {
    const char* what;
    std::set<int32_t> items;
    bool boxEnabled;
    int32_t automaticMode;  ///< what the box sets when checked
  } kMenus[] = {
      {"the usual pair",
       {V4L2_EXPOSURE_MANUAL, V4L2_EXPOSURE_APERTURE_PRIORITY},
       true,
       V4L2_EXPOSURE_APERTURE_PRIORITY},
      {"full automatic and manual", {V4L2_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL}, true, V4L2_EXPOSURE_AUTO},
      {"every mode", {0, 1, 2, 3}, true, V4L2_EXPOSURE_APERTURE_PRIORITY},
      {"none that leaves the time to the device", {V4L2_EXPOSURE_MANUAL, V4L2_EXPOSURE_SHUTTER_PRIORITY}, false, 0},
  };
  for (const auto& test : kMenus) {
    SCOPED_TRACE(test.what);
    // Manual to begin with, so that the click below is what hands the exposure over.
    device.controls[V4L2_CID_EXPOSURE_AUTO].value = V4L2_EXPOSURE_MANUAL;
    device.Menu(V4L2_CID_EXPOSURE_AUTO, test.items);
    CameraPane& pane = OpenDevice();
    QCheckBox* automatic = pane.Section(GroupId::Exposure)->findChildren<QCheckBox*>().at(0);
    EXPECT_FALSE(automatic->isChecked());
    EXPECT_EQ(automatic->isEnabled(), test.boxEnabled);
    EXPECT_EQ(Row(pane, "Exposure time")->isEnabled(), test.boxEnabled) << "offered only with both ways";
    // The last menu has no mode to hand over to, so its automaticMode is not looked at.
    if (test.boxEnabled) {
      automatic->click();
      EXPECT_EQ(device.controls[V4L2_CID_EXPOSURE_AUTO].value, test.automaticMode);
      EXPECT_TRUE(automatic->isChecked());
      EXPECT_FALSE(Row(pane, "Exposure time")->isEnabled());
    }
    Live().Close();
  }
}

// Runs three devices through the same steps. Unlike the exposure's button, the one here ends in
// automatic where the device has a switch: it writes the default temperature and lets the device
// balance again.
TEST_F(UvcPaneTest, TheWhiteBalanceFollowsTheDeviceAndDefaultsHandItBack) {
  const struct {
    const char* what;
    bool automatic;  // the device can balance by itself
    // The device's own default, and what the button is to set. A default of 1000 lies below the
    // range of 2800 to 10000, so the neutral 6503 takes its place.
    int32_t fallback, expected;
  } kDevices[] = {
      {"automatic and manual", true, 4600, 4600},
      {"a default outside the range", true, 1000, 6503},
      {"manual only", false, 4600, 4600},
  };
  for (const auto& test : kDevices) {
    SCOPED_TRACE(test.what);
    // A switch left from the case before would make the manual device automatic.
    device.controls.erase(V4L2_CID_AUTO_WHITE_BALANCE);
    device.Add(V4L2_CID_WHITE_BALANCE_TEMPERATURE, 2800, 10000, test.fallback);
    if (test.automatic) device.Add(V4L2_CID_AUTO_WHITE_BALANCE, 0, 1, 1);
    CameraPane& pane = OpenDevice();
    ASSERT_TRUE(pane.Section(GroupId::WhiteBalance));
    GroupSection& balance = *pane.Section(GroupId::WhiteBalance);
    SliderRow& temperature = *Row(pane, "Color Temperature");
    auto* automatic = balance.Body().findChild<QCheckBox*>();
    ASSERT_TRUE(automatic);
    EXPECT_EQ(automatic->isVisibleTo(&balance.Body()), test.automatic) << "shown only where the device has it";
    // A device with a switch starts out balancing by itself, as the switch is added with the value
    // 1.
    EXPECT_EQ(temperature.isEnabled(), !test.automatic);
    if (test.automatic) {
      // The device hands the balance back by itself; the pane follows within a second.
      device.controls[V4L2_CID_AUTO_WHITE_BALANCE].value = 0;
      device.controls[V4L2_CID_WHITE_BALANCE_TEMPERATURE].value = 3000;
      // Asks for the box and the temperature in one condition, so that the box alone does not
      // satisfy it.
      EXPECT_TRUE(WaitFor([&] { return !automatic->isChecked() && temperature.Slider().value() == 3000; }));
      EXPECT_TRUE(temperature.isEnabled());
    }
    // The temperature is the user's in all three cases by now: there is no switch, or the device
    // has just let go.
    temperature.Slider().setValue(9000);
    EXPECT_EQ(device.controls[V4L2_CID_WHITE_BALANCE_TEMPERATURE].value, 9000);
    ASSERT_TRUE(ClickButton(balance.Body(), "Default"));
    EXPECT_EQ(device.controls[V4L2_CID_WHITE_BALANCE_TEMPERATURE].value, test.expected);
    EXPECT_EQ(temperature.ValueText().text(), QString::number(test.expected));
    if (test.automatic) {
      EXPECT_EQ(device.controls[V4L2_CID_AUTO_WHITE_BALANCE].value, 1) << "the device balances again";
      EXPECT_TRUE(automatic->isChecked());
      EXPECT_FALSE(temperature.isEnabled());
    }
    Live().Close();
  }
}

// Takes one temperature and its switch through four states: read-only, inactive, free, and handed
// over and back with the box.
TEST_F(UvcPaneTest, ATemperatureThatOnlyTheDeviceSetsIsShownButNotOffered) {
  device.Add(V4L2_CID_WHITE_BALANCE_TEMPERATURE, 2800, 10000, 4600, V4L2_CTRL_FLAG_READ_ONLY);
  device.Add(V4L2_CID_AUTO_WHITE_BALANCE, 0, 1, 1);
  CameraPane& pane = OpenDevice();
  GroupSection& balance = *pane.Section(GroupId::WhiteBalance);
  SliderRow& temperature = *Row(pane, "Color Temperature");
  EXPECT_EQ(temperature.ValueText().text(), "4600");
  EXPECT_FALSE(temperature.isEnabled());
  // A read-only temperature has no manual side to change to, so the box is disabled along with the
  // button.
  EXPECT_FALSE(balance.Body().findChild<QCheckBox*>()->isEnabled());
  EXPECT_FALSE(balance.Body().findChild<QPushButton*>()->isEnabled());
  // Writable again, but inactive while the device balances.
  device.controls[V4L2_CID_WHITE_BALANCE_TEMPERATURE].query.flags = V4L2_CTRL_FLAG_INACTIVE;
  pane.ReloadAll();
  EXPECT_TRUE(balance.Body().findChild<QCheckBox*>()->isChecked()) << "inactive: the device decides";
  EXPECT_FALSE(temperature.isEnabled());
  device.controls[V4L2_CID_WHITE_BALANCE_TEMPERATURE].query.flags = 0;
  // The flag and the switch both have to be clear before the temperature counts as the user's.
  device.controls[V4L2_CID_AUTO_WHITE_BALANCE].value = 0;
  pane.ReloadAll();
  EXPECT_FALSE(balance.Body().findChild<QCheckBox*>()->isChecked());
  EXPECT_TRUE(balance.Body().findChild<QCheckBox*>()->isEnabled());
  EXPECT_TRUE(temperature.isEnabled());
  EXPECT_TRUE(balance.Body().findChild<QPushButton*>()->isEnabled());

  // Taken back from the device, the temperature starts from the device's default.
  balance.Body().findChild<QCheckBox*>()->click();
  ASSERT_EQ(device.controls[V4L2_CID_AUTO_WHITE_BALANCE].value, 1);
  // Put away from the default while the device balances, so that the 4600 below must come from
  // taking it back.
  device.controls[V4L2_CID_WHITE_BALANCE_TEMPERATURE].value = 9000;
  // Unchecking writes two controls: the switch goes to 0 and the temperature to its default, not
  // to the 9000 where the device had it.
  balance.Body().findChild<QCheckBox*>()->click();
  EXPECT_EQ(device.controls[V4L2_CID_AUTO_WHITE_BALANCE].value, 0);
  EXPECT_EQ(device.controls[V4L2_CID_WHITE_BALANCE_TEMPERATURE].value, 4600);
  EXPECT_EQ(temperature.ValueText().text(), "4600");
  EXPECT_TRUE(temperature.isEnabled());
}

// A switch with no temperature beside it. The row is there all the same, disabled, with a range
// and a value that the pane supplies, since the device reports none.
TEST_F(UvcPaneTest, ADeviceThatBalancesOnlyByItselfShowsANeutralTemperature) {
  device.Add(V4L2_CID_AUTO_WHITE_BALANCE, 0, 1, 1);
  CameraPane& pane = OpenDevice();
  ASSERT_TRUE(pane.Section(GroupId::WhiteBalance));
  ASSERT_TRUE(Row(pane, "Color Temperature"));
  SliderRow& temperature = *Row(pane, "Color Temperature");
  EXPECT_FALSE(temperature.isEnabled());
  EXPECT_EQ(temperature.Slider().minimum(), 2000);
  EXPECT_EQ(temperature.Slider().maximum(), 15000);
  EXPECT_EQ(temperature.Slider().value(), 6503);
  EXPECT_EQ(temperature.ValueText().text(), "6503");
  GroupSection& balance = *pane.Section(GroupId::WhiteBalance);
  EXPECT_FALSE(balance.Body().findChild<QCheckBox*>()->isEnabled()) << "no temperature to hand back";
  EXPECT_FALSE(balance.Body().findChild<QPushButton*>()->isEnabled());
}

// Puts one hue control into four situations under the same pane. Where the user alone sets it, the
// row takes the device's range and its 12. Otherwise it shows 0 within -180 to 180, and the device
// keeps its 12 even when the button is clicked.
TEST_F(UvcPaneTest, AColourValueIsTheUsersOnlyWhereTheDeviceLeavesItToTheUserAlone) {
  CameraPane& pane = OpenDevice();
  GroupSection& colour = *pane.Section(GroupId::ColourAdjust);
  // SetUp() has hue as a disabled control, and its row is there nonetheless.
  ASSERT_TRUE(Row(pane, "Hue")) << "every value has its row";
  SliderRow& hue = *Row(pane, "Hue");
  const struct {
    const char* what;
    uint32_t flags;
    bool automaticSwitch;
    bool usable;
  } kHues[] = {
      {"set by hand only", 0, false, true},
      {"with an automatic switch", 0, true, false},
      {"inactive while something else decides it", V4L2_CTRL_FLAG_INACTIVE, false, false},
      {"read-only", V4L2_CTRL_FLAG_READ_ONLY, false, false},
  };
  for (const auto& test : kHues) {
    SCOPED_TRACE(test.what);
    device.Add(V4L2_CID_HUE, -40, 40, 5, test.flags);
    // The value, the default and the neutral place are all different, 12, 5 and 0, so the checks
    // below can tell which of them a row shows.
    device.controls[V4L2_CID_HUE].value = 12;
    device.controls.erase(V4L2_CID_HUE_AUTO);
    if (test.automaticSwitch) device.Add(V4L2_CID_HUE_AUTO, 0, 1, 0);
    pane.ReloadAll();
    EXPECT_EQ(hue.isEnabled(), test.usable);
    EXPECT_EQ(hue.Slider().minimum(), test.usable ? -40 : -180);
    EXPECT_EQ(hue.Slider().maximum(), test.usable ? 40 : 180);
    EXPECT_EQ(hue.Slider().value(), test.usable ? 12 : 0);
    EXPECT_EQ(hue.ValueText().text(), test.usable ? "12" : "0");
    ASSERT_TRUE(ClickButton(colour.Body(), "Default"));
    EXPECT_EQ(device.controls[V4L2_CID_HUE].value, test.usable ? 5 : 12) << "only the user's values go back";
    EXPECT_EQ(hue.Slider().value(), test.usable ? 5 : 0);
  }

  // The other values keep their neutral ranges where the device lacks them; gamma is a plain number.
  device.Add(V4L2_CID_GAMMA, 100, 300, 150);
  pane.ReloadAll();
  EXPECT_EQ(Row(pane, "Gamma")->ValueText().text(), "150");
  EXPECT_TRUE(Row(pane, "Gamma")->isEnabled());
  EXPECT_FALSE(Row(pane, "Saturation")->isEnabled());
  EXPECT_EQ(Row(pane, "Saturation")->Slider().maximum(), 255);
  EXPECT_EQ(Row(pane, "Saturation")->ValueText().text(), "128");
  EXPECT_EQ(Row(pane, "Contrast")->Slider().minimum(), -255);
  // Saturation and contrast were never added, so without these four the device has no colour value
  // left.
  for (const uint32_t id : {V4L2_CID_HUE, V4L2_CID_HUE_AUTO, V4L2_CID_BRIGHTNESS, V4L2_CID_GAMMA})
    device.controls.erase(id);
  pane.ReloadAll();
  EXPECT_FALSE(Row(pane, "Gamma")->isEnabled());
  // The neutral 100, and not the 150 that the device had before the control went.
  EXPECT_EQ(Row(pane, "Gamma")->ValueText().text(), "100");
  EXPECT_FALSE(colour.Body().findChild<QPushButton*>()->isEnabled()) << "nothing is left to reset";
}

// The list of formats decides: a single colour format beside a grey one makes a colour camera, and
// so does an empty list. A monochrome camera has no white balance group, and hue, saturation and
// brightness go neutral although the device still has those controls.
TEST_F(UvcPaneTest, ADeviceWithOnlyGreyFormatsIsAMonochromeCamera) {
  device.Add(V4L2_CID_SATURATION, 0, 100, 50);
  device.Add(V4L2_CID_HUE, -40, 40, 10);
  device.Add(V4L2_CID_CONTRAST, 0, 50, 20);
  device.Add(V4L2_CID_AUTO_WHITE_BALANCE, 0, 1, 1);
  const struct {
    std::vector<uint32_t> formats;
    bool colour;
  } kDevices[] = {
      {{V4L2_PIX_FMT_GREY, V4L2_PIX_FMT_Y10, V4L2_PIX_FMT_Y12, V4L2_PIX_FMT_Y16}, false},
      {{V4L2_PIX_FMT_Y16}, false},
      {{V4L2_PIX_FMT_GREY, V4L2_PIX_FMT_YUYV}, true},
      {{}, true},  // a device that lists nothing is taken as it always was
  };
  for (const auto& test : kDevices) {
    // The number of formats, 4, 1, 2 or 0, tells the cases apart in a failure.
    SCOPED_TRACE(test.formats.size());
    device.formats = test.formats;
    CameraPane& pane = OpenDevice();
    EXPECT_EQ(pane.Section(GroupId::WhiteBalance) != nullptr, test.colour);
    for (const auto& [caption, neutral] : {std::pair{"Hue", 0}, {"Saturation", 128}, {"Brightness", 0}}) {
      SliderRow& row = *Row(pane, caption);
      EXPECT_EQ(row.isEnabled(), test.colour) << caption;
      if (!test.colour) {
        EXPECT_EQ(row.ValueText().text(), QString::number(neutral)) << caption;
      }
    }
    EXPECT_TRUE(Row(pane, "Contrast")->isEnabled()) << "a grey picture has a contrast";
    // setValue() moves a disabled slider too, so the row itself has to keep the 70 from a
    // monochrome device, which stays at 50.
    Row(pane, "Saturation")->Slider().setValue(70);
    EXPECT_EQ(device.controls[V4L2_CID_SATURATION].value, test.colour ? 70 : 50);
    // The next case opens the same device and expects 50 again.
    device.controls[V4L2_CID_SATURATION].value = 50;
  }
}

TEST_F(UvcPaneTest, TheFormatListIsFilledAfreshAndChoosesTheCodec) {
  CameraPane& pane = OpenDevice();
  QComboBox* format = nullptr;
  for (QComboBox* box : pane.Section(GroupId::Capture)->findChildren<QComboBox*>()) {
    // The format's box is known by one of its entries, since it is not the place in the group that
    // is tested.
    if (box->findText("MJPG") >= 0) format = box;
  }
  ASSERT_NE(format, nullptr);
  pane.ReloadAll();
  pane.ReloadAll();
  // Had the two reloads added to the list, it would hold six entries.
  EXPECT_EQ(format->count(), 2) << "refilling does not repeat the list";
  format->setCurrentIndex(1);
  // Qt sends activated() for a choice by the user and not for setCurrentIndex(), so the test sends
  // it itself, here and for the other combo boxes.
  emit format->activated(1);
  EXPECT_EQ(dynamic_cast<FakeUvcSource&>(Live().Session()->Source()).codec, v4l2_fourcc('M', 'J', 'P', 'G'));
  EXPECT_EQ(format->currentText(), "MJPG");
}

// The OEM file hides a group by keyword, the settings by the number of its GroupId: 8 is the flip
// group, 1 the exposure and 4 the colour adjustment. A changed setting acts on the open pane, with
// no reload in the test.
TEST_F(UvcPaneTest, GroupsHiddenByTheOemFileOrTheUserGoExceptExposure) {
  UseOem({.hiddenCameraGroups = {"coloradjust"}});
  CameraPane& pane = OpenDevice();
  EXPECT_FALSE(pane.Section(GroupId::ColourAdjust));
  ASSERT_TRUE(pane.Section(GroupId::Flip));

  Setting<bool>("CameraSidebar/8").Set(false);
  Setting<bool>("CameraSidebar/1").Set(false);
  EXPECT_FALSE(pane.Section(GroupId::Flip));
  // The exposure stays although its setting is now false.
  EXPECT_TRUE(pane.Section(GroupId::Exposure));
  // A setting of true brings back a group that the OEM file hides.
  Setting<bool>("CameraSidebar/4").Set(true);
  EXPECT_TRUE(pane.Section(GroupId::ColourAdjust));
}

// The layout outlives its camera twice: in the same pane after the camera has closed, and in the
// settings for a shell started later.
TEST_F(UvcPaneTest, TheLastCamerasGroupsStayDisabledUntilTheNextOneOpensAlsoAfterARestart) {
  CameraPane& pane = OpenDevice();
  EXPECT_TRUE(pane.LastLayout().empty()) << "a camera's own groups replace them";
  std::vector<GroupId> shown;
  // Noted while the camera is open, as the sections are gone once it has closed.
  for (const GroupSection* section : pane.Sections()) shown.push_back(section->Id());
  ASSERT_TRUE(Live().Close());
  // The sections may go some time after Close() has returned.
  EXPECT_TRUE(WaitFor([&] { return pane.Sections().empty(); }));
  EXPECT_EQ(LastLayout(pane), shown);

  // A group that the user hides goes, and comes back in its place.
  Setting<bool>("CameraSidebar/8").Set(false);
  const std::vector<GroupId> withoutFlip = LastLayout(pane);
  EXPECT_EQ(std::ranges::find(withoutFlip, GroupId::Flip), withoutFlip.end());
  Setting<bool>("CameraSidebar/8").Set(true);
  EXPECT_EQ(LastLayout(pane), shown);

  // Folding all of them is remembered for the camera's own groups.
  pane.SetAllCollapsed(true);
  EXPECT_TRUE(std::ranges::all_of(pane.LastLayout(), &GroupSection::IsCollapsed));

  ReloadSettings();
  // No camera is opened in this shell, so the groups and their folding have to come from what was
  // stored.
  StartLiveShell({RegisterCameraPane});
  EXPECT_EQ(LastLayout(Pane()), shown) << "without white balance, as that device had none";
  EXPECT_TRUE(std::ranges::all_of(Pane().LastLayout(), &GroupSection::IsCollapsed));
}

// The row's order is not the driver's: V4L2 numbers disabled 0, 50 Hz 1 and 60 Hz 2, while the row
// has 60 Hz at index 0 and disabled at index 2. Choosing index 2 therefore writes 0, and choosing
// index 0 writes 2.
TEST_F(UvcPaneTest, ThePowerFrequencyIsChosenFromTheDriversMenu) {
  EXPECT_FALSE(OpenDevice().Section(GroupId::Power)) << "the device has no such control";
  device.Add(V4L2_CID_POWER_LINE_FREQUENCY, 0, 2, 1);
  CameraPane& pane = OpenDevice();
  ASSERT_TRUE(pane.Section(GroupId::Power));
  auto* choice = pane.Section(GroupId::Power)->findChild<ChoiceRow*>();
  EXPECT_EQ(choice->currentText(), "AC (50 Hz)");
  choice->setCurrentIndex(2);
  emit choice->activated(2);
  EXPECT_EQ(device.controls[V4L2_CID_POWER_LINE_FREQUENCY].value, V4L2_CID_POWER_LINE_FREQUENCY_DISABLED);
  choice->setCurrentIndex(0);
  emit choice->activated(0);
  EXPECT_EQ(device.controls[V4L2_CID_POWER_LINE_FREQUENCY].value, V4L2_CID_POWER_LINE_FREQUENCY_60HZ);
}

// The viewer does the work itself: it averages the captured frames and takes the result off the
// later ones. After that the dark field makes a round trip through a file, and a file of another
// size is turned down with a message.
TEST_F(UvcPaneTest, TheViewerTakesTheDarkFieldOfTheDeviceAndSubtractsIt) {
  CameraPane& pane = OpenDevice();
  GroupSection& group = *pane.Section(GroupId::DarkField);
  group.SetCollapsed(false);
  auto* enable = group.findChild<QCheckBox*>();
  QLabel* progress = nullptr;
  for (QLabel* label : group.findChildren<QLabel*>()) {
    // The progress label is told from the others by its alignment to the right.
    if (label->alignment() & Qt::AlignRight) progress = label;
  }
  ASSERT_TRUE(enable && progress);
  // There is no dark field to subtract yet.
  EXPECT_FALSE(enable->isEnabled());
  auto& source = dynamic_cast<FakeSource&>(Live().Session()->Source());

  group.findChild<QSpinBox*>()->setValue(3);
  ASSERT_TRUE(ClickButton(group, "Capture"));
  EXPECT_EQ(progress->text(), "0 / 3");
  for (const uint8_t level : {18, 20, 22}) source.Deliver(level);
  // Both signs of the end are awaited: the counter is empty again and the box can be used.
  ASSERT_TRUE(WaitFor([&] { return progress->text().isEmpty() && enable->isEnabled(); }));
  enable->click();
  ASSERT_TRUE(enable->isChecked());
  // The dark field is (18 + 20 + 22) / 3 = 20, so a frame of 50 has to come out as 30.
  source.Deliver(50);
  ASSERT_TRUE(WaitFor([&] {
    const kavrel::Frame& frame = Live().Session()->CurrentFrame();
    return frame.image && frame.image->Row(0)[0] == 30;
  }));

  // The dark field goes out as a bitmap and comes back; one of another size does not fit.
  QTemporaryDir folder;
  const QString path = folder.filePath("dark.bmp");
  // The answer is given before the click, because the dialog opens and closes within it.
  dialogs.ChooseFile(path);
  ASSERT_TRUE(ClickButton(group, "Export"));
  ASSERT_TRUE(QFileInfo::exists(path));
  dialogs.ChooseFile(path);
  ASSERT_TRUE(ClickButton(group, "Import"));
  EXPECT_TRUE(dialogs.Messages().isEmpty());
  const QString small = folder.filePath("small.bmp");
  {
    // A well-formed bitmap of 24 bits, so that its size of 32 by 24 is all there is to object to.
    const pixora::Encoded file = pixora::EncodeBmp(ImageDib::Create(32, 24, {24}));
    // The block ends before the import, so that the destructor of QFile has flushed and closed the
    // file by then.
    QFile out(small);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<qint64>(file.bytes.size()));
  }
  dialogs.ChooseFile(small);
  // The mismatch brings up a message box, which the script has to close once the file is chosen.
  dialogs.Press("OK");
  ASSERT_TRUE(ClickButton(group, "Import"));
  ASSERT_EQ(dialogs.Messages().size(), 1);
  EXPECT_EQ(dialogs.Messages()[0], Tr("ids_dfcimportmis"));
}

// No camera is opened in this test, so the layout comes from the OEM file and the stored settings
// alone.
TEST_F(UvcPaneTest, BeforeTheFirstCameraTheOemFileChoosesTheLayout) {
  const std::vector<GroupId> uvc{GroupId::Capture,      GroupId::Exposure,   GroupId::WhiteBalance,
                                 GroupId::ColourAdjust, GroupId::ColourMode, GroupId::Flip,
                                 GroupId::DarkField,    GroupId::Misc,       GroupId::VideoFormat};
  // The keyword has to match exactly: "UVC" in capitals, in the first case below, counts as
  // unknown.
  UseOem({.cameraSidebar = "uvc"});
  StartLiveShell({RegisterCameraPane});
  EXPECT_EQ(LastLayout(Pane()), uvc);

  // An unknown keyword is the SDK camera's layout; a stored one is the last camera's, unless astronomy mode has none
  // such. The SDK layout of a camera of which nothing is known lacks the black balance, cooling, presets and the
  // groups of single sensor options.
  const size_t known = std::ranges::count_if(SdkGroups(), [](const GroupSpec& spec) { return spec.shown({}); });
  // Makes sure that the count means something: more than three of the SDK's groups have to be
  // missing for a camera of which nothing is known.
  EXPECT_LT(known, SdkGroups().size() - 3);
  const struct {
    OemConfig oem;
    bool stored;
    size_t groups;
  } cases[] = {
      {{.cameraSidebar = "UVC"}, false, known},
      {{}, true, 2},
      {{.astronomy = true}, true, known},
  };
  for (const auto& [oem, stored, groups] : cases) {
    UseOem(oem);
    const Setting<int> type("CameraPane/DeviceType");
    const Setting<QString> rows("CameraPane/GroupRows");
    // What the case before stored would otherwise pass for a last camera.
    type.Reset();
    rows.Reset();
    if (stored) {
      // Two stored rows give the two groups of the second case. In astronomy mode the same
      // settings are passed over for the SDK layout.
      type.Set(1);
      rows.Set("0,1");
    }
    StartLiveShell({RegisterCameraPane});
    EXPECT_EQ(LastLayout(Pane()).size(), groups) << oem.cameraSidebar.toStdString() << oem.astronomy;
  }
}

// Opens the two dialogs of the group in turn. What is chosen in them takes effect at once: both
// are rejected in the end, and the changes stay.
TEST_F(UvcPaneTest, TheVideoFormatGroupOpensTheDriversControlsAndTheStreamsFormat) {
  // The dialog goes by the driver's records: an integer gets a slider under the control's name,
  // and a boolean a check box.
  auto& brightness = device.controls.at(V4L2_CID_BRIGHTNESS).query;
  brightness.type = V4L2_CTRL_TYPE_INTEGER;
  // The field holds 32 unsigned bytes, so the text fits with its zero but needs the cast.
  std::strcpy(reinterpret_cast<char*>(brightness.name), "Brightness");
  device.controls.at(V4L2_CID_HFLIP).query.type = V4L2_CTRL_TYPE_BOOLEAN;
  CameraPane& pane = OpenDevice();
  GroupSection* group = pane.Section(GroupId::VideoFormat);
  ASSERT_TRUE(group);
  group->SetCollapsed(false);
  pane.Section(GroupId::ColourAdjust)->SetCollapsed(false);

  // Runs when the click below has opened the dialog.
  dialogs.Then([this](QDialog& dialog) {
    // Only what the driver lets the user set: the disabled hue is not there.
    SliderRow* row = nullptr;
    for (SliderRow* one : dialog.findChildren<SliderRow*>()) {
      if (one->Slider().accessibleName() == "Brightness") row = one;
    }
    ASSERT_TRUE(row);
    row->Slider().setValue(20);
    EXPECT_EQ(device.controls.at(V4L2_CID_BRIGHTNESS).value, 20);
    // The box is that of the horizontal flip, the one control marked as boolean.
    EXPECT_EQ(dialog.findChildren<QCheckBox*>().size(), 1);
    dialog.reject();
  });
  ASSERT_TRUE(ClickButton(group->Body(), "Properties"));
  // Shows that the script has run; had no dialog come up, the checks inside it would have been
  // passed over in silence.
  EXPECT_TRUE(dialogs.IsDone());
  // Every group reads the device again afterwards.
  SliderRow* shown = Row(pane, Tr("ids_brightness"));
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->Slider().value(), 20);

  dialogs.Then([this](QDialog& dialog) {
    // The frame rates that the device lists for its format and size, the present one chosen.
    auto* rates = dialog.findChildren<QComboBox*>().value(2);
    ASSERT_TRUE(rates);
    ASSERT_EQ(rates->count(), 2);
    EXPECT_EQ(rates->currentIndex(), 0);
    EXPECT_EQ(rates->itemText(1), Tr("ids_framespersecond", QStringLiteral("15.0")));
    rates->setCurrentIndex(1);
    emit rates->activated(1);
    // The device keeps the time between frames and not the rate, so 15 frames a second appear as a
    // denominator of 15.
    EXPECT_EQ(device.interval.denominator, 15U);
    EXPECT_EQ(rates->currentIndex(), 1);
    auto* formats = dialog.findChildren<QComboBox*>().value(0);
    ASSERT_TRUE(formats);
    ASSERT_EQ(formats->count(), 2);
    EXPECT_EQ(formats->itemText(1), "MJPG");
    formats->setCurrentIndex(1);
    emit formats->activated(1);
    dialog.reject();
  });
  ASSERT_TRUE(ClickButton(group->Body(), "Format"));
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_EQ(dynamic_cast<FakeUvcSource&>(Live().Session()->Source()).codec, v4l2_fourcc('M', 'J', 'P', 'G'));
}

// Sends the same blue picture through before, during and after the grey mode, and compares the
// first pixel that is shown.
TEST_F(UvcPaneTest, GreyTurnsTheDevicesFramesGreyUntilColourIsChosenAgain) {
  CameraPane& pane = OpenDevice();
  GroupSection* group = pane.Section(GroupId::ColourMode);
  ASSERT_TRUE(group);
  auto& mode = *group->findChild<ChoiceRow*>();
  // The first pixel of the next frame shown, of a blue picture.
  const auto shown = [this] {
    LiveSession& session = *Live().Session();
    // Counted before the delivery, so that a frame shown earlier cannot end the wait.
    const uint64_t wanted = session.ShownFrames() + 1;
    ImageDib picture = ImageDib::Create(4, 2, {24});
    for (int y = 0; y < 2; ++y) {
      // Four pixels of three bytes make 12 bytes a row, and every third byte from the first is the
      // blue one: blue, green and red is the order in the picture.
      for (int i = 0; i < 12; i += 3) picture.Row(y)[i] = 200;
    }
    Fake().Deliver(kavrel::Frame{.image = Share(std::move(picture))});
    EXPECT_TRUE(WaitFor([&] { return session.ShownFrames() >= wanted; }));
    const uint8_t* pixel = session.CurrentFrame().image->Row(0);
    // Copied out, so that no caller holds a pointer into a frame that the next one replaces.
    return std::array{pixel[0], pixel[1], pixel[2]};
  };
  EXPECT_EQ(shown(), (std::array<uint8_t, 3>{200, 0, 0}));
  // To grey and back with no frame between, to see that the control reports each choice.
  for (const int choice : {1, 0}) {
    mode.setCurrentIndex(choice);
    emit mode.activated(choice);
    EXPECT_EQ(mode.GetControl().Get(), choice);
  }
  mode.setCurrentIndex(1);
  emit mode.activated(1);
  const std::array grey = shown();
  // Blue weighs about 0.11 in the brightness of a pixel, and 0.11 of 200 is 22.
  EXPECT_EQ(grey[0], 22);
  EXPECT_EQ(grey[1], grey[0]);
  EXPECT_EQ(grey[2], grey[0]);
  mode.setCurrentIndex(0);
  emit mode.activated(0);
  // The grey leaves no trace: with colour chosen again the picture comes through as it was
  // delivered.
  EXPECT_EQ(shown(), (std::array<uint8_t, 3>{200, 0, 0}));
}

}  // namespace
}  // namespace skylarq::camera
