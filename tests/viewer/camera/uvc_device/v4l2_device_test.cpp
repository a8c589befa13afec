// The controls of a UVC device, over a device node whose ioctls umockdev hands to a table of the test.

#include <linux/videodev2.h>
// GLib names a member after Qt's keyword.
#pragma push_macro("signals")
#undef signals
#include <umockdev.h>
#pragma pop_macro("signals")

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "gtest/gtest.h"
#include "tests/viewer/support/dialog_script.h"
#include "tests/viewer/support/live/live_test.h"
#include "viewer/camera/camera_group.h"
#include "viewer/camera/camera_pane.h"
#include "viewer/camera/control.h"
#include "viewer/camera/slider_row.h"
#include "viewer/libs/kavrel/v4l2_device.h"

namespace skylarq::camera {
namespace {

// Tests how V4L2 controls are queried, read and set, from kavrel::V4l2Device up to the sliders of
// the camera pane. A Driver keeps a table of controls, and a Testbed has umockdev publish a video
// node and pass the ioctls on it to that table. A test fills the table, opens the node, acts
// through a Control or a slider, and then looks into the table for what arrived. The table is
// shared by the test's thread and the testbed's worker thread, so a mutex guards it. The node
// answers while a Testbed lives, so it is opened after the fixture has built one.
constexpr const char* kNode = "/dev/video0";

/// The driver's side: controls by id, answered on the testbed's worker thread.
class Driver {
 public:
  // Replaces a control of the same id. The value starts at the default, and a menu that Menu()
  // gave the id earlier stays, as it is kept in a table of its own.
  void Add(uint32_t id, int32_t minimum, int32_t maximum, int32_t fallback, uint32_t flags = 0) {
    const std::scoped_lock lock(mutex_);
    // The fields that are not named here become zero, the type and the name among them.
    controls_[id] = {
        {.id = id, .minimum = minimum, .maximum = maximum, .step = 1, .default_value = fallback, .flags = flags},
        fallback};
  }
  /// Makes a control a menu that lists only the items of `items`.
  void Menu(uint32_t id, std::set<uint32_t> items) {
    const std::scoped_lock lock(mutex_);
    // The control must have been added before, since at() throws for an id that the table lacks.
    controls_.at(id).query.type = V4L2_CTRL_TYPE_MENU;
    menus_[id] = std::move(items);
  }
  // The menus go with the controls: ServeMenu() does not look at the controls, so a menu left
  // behind would still be answered for the next control of that id.
  void Clear() {
    const std::scoped_lock lock(mutex_);
    controls_.clear();
    menus_.clear();
  }
  // Changes the value as the device itself might, with no check of the range, unlike a write
  // through VIDIOC_S_CTRL.
  void Set(uint32_t id, int32_t value) {
    const std::scoped_lock lock(mutex_);
    controls_.at(id).value = value;
  }
  // Reads the table and not the node, so it shows what the driver took, whatever the program
  // believes it has set.
  int32_t Value(uint32_t id) {
    const std::scoped_lock lock(mutex_);
    return controls_.at(id).value;
  }

  // Handles the "handle-ioctl" signal; `self` is the Driver whose address Testbed gave to
  // g_signal_connect. An error number from Serve() reaches the program as a result of -1 with that
  // errno, and zero as success.
  static gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    const int error = static_cast<Driver*>(self)->Serve(client);
    umockdev_ioctl_client_complete(client, error ? -1 : 0, error);
    // TRUE marks the request as taken; it has been completed just above, for errors as well.
    return TRUE;
  }

 private:
  // What VIDIOC_QUERYCTRL hands out whole, and beside it the present value, for which that record
  // has no field.
  struct Entry {
    v4l2_queryctrl query;
    int32_t value;
  };

  /// The argument of the program's call, copied here and back when it is released.
  static UMockdevIoctlData* Record(UMockdevIoctlClient* client, size_t length) {
    // The argument is itself a pointer, so it is resolved at offset 0 to reach the record behind
    // it. The caller gets a reference of its own and has to drop it.
    return umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, length, nullptr);
  }

  // Returns zero or the errno of the call. The lock is held for the whole answer, ServeMenu()
  // included, so that method must not take it again: std::mutex is not recursive.
  int Serve(UMockdevIoctlClient* client) {
    const std::scoped_lock lock(mutex_);
    const gulong request = umockdev_ioctl_client_get_request(client);
    if (request == VIDIOC_QUERYMENU) return ServeMenu(client);
    if (request != VIDIOC_QUERYCTRL && request != VIDIOC_G_CTRL && request != VIDIOC_S_CTRL) return ENOTTY;
    // The request decides which record the pointer leads to: a query passes the long
    // v4l2_queryctrl, a read or a write the short v4l2_control.
    const size_t length = request == VIDIOC_QUERYCTRL ? sizeof(v4l2_queryctrl) : sizeof(v4l2_control);
    UMockdevIoctlData* data = Record(client, length);
    if (!data) return EFAULT;
    uint32_t id = 0;
    std::memcpy(&id, data->data, sizeof id);  // both records begin with the id
    const auto found = controls_.find(id);
    int error = 0;
    // The id has to match exactly. One with V4L2_CTRL_FLAG_NEXT_CTRL in it finds nothing, so a
    // walk over the controls by that flag would end at once with EINVAL.
    if (found == controls_.end()) {
      error = EINVAL;
    } else if (request == VIDIOC_QUERYCTRL) {
      // A disabled control is answered like the others; the program has to heed the flag in the
      // record.
      std::memcpy(data->data, &found->second.query, sizeof(v4l2_queryctrl));
    } else {
      v4l2_control control{};
      std::memcpy(&control, data->data, sizeof control);
      if (request == VIDIOC_G_CTRL) {
        control.value = found->second.value;
        std::memcpy(data->data, &control, sizeof control);
      } else if (control.value < found->second.query.minimum || control.value > found->second.query.maximum) {
        // A value out of range is refused and not clamped, and the old one stays.
        error = ERANGE;
      } else {
        found->second.value = control.value;
      }
    }
    // The error paths come through here too, so the reference from Record() is dropped whatever
    // the outcome.
    g_object_unref(data);
    return error;
  }

  /// An item of a menu: named where the menu lists it.
  int ServeMenu(UMockdevIoctlClient* client) {
    UMockdevIoctlData* data = Record(client, sizeof(v4l2_querymenu));
    if (!data) return EFAULT;
    v4l2_querymenu item{};
    std::memcpy(&item, data->data, sizeof item);
    const auto menu = menus_.find(item.id);
    // With the items 1 and 2 listed, the indices 0 and 3 end in EINVAL, which is how a program
    // learns of the gaps in a menu.
    const bool listed = menu != menus_.end() && menu->second.contains(item.index);
    if (listed) {
      // The name is an array of unsigned bytes, hence the cast; snprintf keeps within it and ends
      // it with a zero.
      std::snprintf(reinterpret_cast<char*>(item.name), sizeof item.name, "Mode %u", item.index);
      std::memcpy(data->data, &item, sizeof item);
    }
    g_object_unref(data);
    return listed ? 0 : EINVAL;
  }

  // One lock for both tables, so that a call from the program meets a menu with its type and its
  // items, or with neither.
  std::mutex mutex_;
  std::map<uint32_t, Entry> controls_;
  std::map<uint32_t, std::set<uint32_t>> menus_;
};

/// A device node of the test's driver, for as long as it lives.
class Testbed {
 public:
  // The driver is borrowed: the signal keeps its bare address, so it has to outlive the testbed.
  explicit Testbed(Driver& driver) {
    testbed_ = umockdev_testbed_new();
    // In umockdev's format P is the path in sysfs, N the node under /dev, E a property and A an
    // attribute.
    EXPECT_TRUE(umockdev_testbed_add_from_string(testbed_,
                                                 "P: /devices/virtual/video4linux/video0\n"
                                                 "N: video0\n"
                                                 "E: SUBSYSTEM=video4linux\n"
                                                 "E: DEVNAME=/dev/video0\n"
                                                 "A: name=Test camera\n",
                                                 nullptr));
    handler_ = umockdev_ioctl_base_new();
    // Connected before the node is attached, so that no ioctl can arrive without a handler.
    g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(Driver::OnIoctl), &driver);
    attached_ = umockdev_testbed_attach_ioctl(testbed_, kNode, handler_, nullptr);
    // A failure is recorded and the constructor goes on, as ASSERT_ cannot be used in one;
    // attached_ then keeps the destructor from detaching the node.
    EXPECT_TRUE(attached_);
  }
  // The node is detached first, so that it no longer leads to the handler when that is released.
  ~Testbed() {
    if (attached_) umockdev_testbed_detach_ioctl(testbed_, kNode, nullptr);
    g_object_unref(handler_);
    g_object_unref(testbed_);
  }
  // A copy would release the same GObjects a second time.
  Testbed(const Testbed&) = delete;
  Testbed& operator=(const Testbed&) = delete;

 private:
  UMockdevTestbed* testbed_ = nullptr;
  UMockdevIoctlBase* handler_ = nullptr;
  bool attached_ = false;
};

// For tests without a pane: they open the node themselves and call the control functions on it.
class V4l2DeviceTest : public testing::Test {
 protected:
  Driver driver;

 private:
  // Declared after the driver, so that it is built with a driver that exists and is destroyed
  // before it.
  Testbed testbed_{driver};
};

// Brightness goes through a whole life: query, read, write, refusal and reset, with the driver's
// table compared after the writes. The ids at the end settle what counts as existing.
TEST_F(V4l2DeviceTest, ControlsAreReadRangedAndWrittenThroughTheNode) {
  driver.Add(V4L2_CID_BRIGHTNESS, -64, 64, 8);
  driver.Add(V4L2_CID_HUE, -40, 40, 0, V4L2_CTRL_FLAG_DISABLED);
  driver.Add(V4L2_CID_AUTO_WHITE_BALANCE, 0, 1, 1);
  const std::unique_ptr<kavrel::V4l2Device> device = kavrel::V4l2Device::Open(kNode);
  ASSERT_TRUE(device) << std::strerror(errno);

  const Control brightness = V4l2Control(*device, V4L2_CID_BRIGHTNESS);
  ASSERT_TRUE(brightness.Exists());
  EXPECT_EQ(brightness.GetRange().minimum, -64);
  EXPECT_EQ(brightness.GetRange().maximum, 64);
  EXPECT_EQ(brightness.Get(), 8);
  EXPECT_GE(brightness.Set(-20), 0);
  EXPECT_EQ(driver.Value(V4L2_CID_BRIGHTNESS), -20);
  EXPECT_LT(brightness.Set(65), 0) << "refused before the driver sees it";
  EXPECT_EQ(driver.Value(V4L2_CID_BRIGHTNESS), -20);
  // Reset() goes to the default that the driver reported, 8, and not to zero.
  EXPECT_GE(brightness.Reset(), 0);
  EXPECT_EQ(driver.Value(V4L2_CID_BRIGHTNESS), 8);

  EXPECT_FALSE(V4l2Control(*device, V4L2_CID_HUE).Exists()) << "a disabled control is not offered";
  EXPECT_FALSE(V4l2Control(*device, V4L2_CID_GAMMA).Exists()) << "nor one that the driver does not know";
  // The switch is enough for the trait; no temperature was added.
  EXPECT_TRUE(CameraTraits::Probe(*device).whiteBalance);
}

// Each case fills an emptied driver with a control and perhaps its automatic switch, and compares
// what V4l2ControlModes() reports. The device is opened once, before the first case, so the
// answers have to come from the driver anew each time.
TEST_F(V4l2DeviceTest, WhoMaySetAControlFollowsItsFlagsAndItsAutomaticSwitch) {
  struct Switch {
    uint32_t id;
    int32_t value;
    uint32_t flags = 0;
    std::optional<std::set<uint32_t>> menu = {};  ///< the items that a menu lists
  };
  const struct {
    const char* name;
    uint32_t id;
    std::optional<uint32_t> flags;  ///< none: the driver lacks the control
    // Without a switch the flags decide alone: an inactive control is then taken as one that the
    // device sets.
    std::optional<Switch> automatic;
    // Who may set the control at some time, even if not at present. Zero leaves nothing to offer:
    // the control is disabled, missing, or read-only with no switch.
    uint32_t capabilities;
    // Who decides at this moment. For the exposure it is the time that counts, so shutter priority
    // is manual and aperture priority automatic.
    bool automaticNow;
  } cases[] = {
      {"the user's alone", V4L2_CID_HUE, 0, {}, kV4l2Manual, false},
      {"with its switch off", V4L2_CID_HUE, 0, Switch{V4L2_CID_HUE_AUTO, 0}, kV4l2Automatic | kV4l2Manual, false},
      {"with its switch on", V4L2_CID_HUE, V4L2_CTRL_FLAG_INACTIVE, Switch{V4L2_CID_HUE_AUTO, 1},
       kV4l2Automatic | kV4l2Manual, true},
      {"inactive, with no switch known",
       V4L2_CID_SATURATION,
       V4L2_CTRL_FLAG_INACTIVE,
       {},
       kV4l2Automatic | kV4l2Manual,
       true},
      {"with a switch that the driver disables", V4L2_CID_BRIGHTNESS, 0,
       Switch{V4L2_CID_AUTOBRIGHTNESS, 1, V4L2_CTRL_FLAG_DISABLED}, kV4l2Manual, false},
      {"read-only", V4L2_CID_GAMMA, V4L2_CTRL_FLAG_READ_ONLY, {}, 0, false},
      {"read-only and set by the device", V4L2_CID_GAIN, V4L2_CTRL_FLAG_READ_ONLY, Switch{V4L2_CID_AUTOGAIN, 1},
       kV4l2Automatic, true},
      {"disabled", V4L2_CID_HUE, V4L2_CTRL_FLAG_DISABLED, Switch{V4L2_CID_HUE_AUTO, 1}, 0, false},
      {"missing", V4L2_CID_CONTRAST, {}, {}, 0, false},
      {"a switch alone", V4L2_CID_HUE, {}, Switch{V4L2_CID_HUE_AUTO, 1}, 0, false},
      {"exposure by hand", V4L2_CID_EXPOSURE_ABSOLUTE, 0, Switch{V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL},
       kV4l2Automatic | kV4l2Manual, false},
      {"exposure by shutter priority", V4L2_CID_EXPOSURE_ABSOLUTE, 0,
       Switch{V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_SHUTTER_PRIORITY}, kV4l2Automatic | kV4l2Manual, false},
      {"exposure by aperture priority", V4L2_CID_EXPOSURE_ABSOLUTE, 0,
       Switch{V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_APERTURE_PRIORITY}, kV4l2Automatic | kV4l2Manual, true},
      {"exposure with a menu that lists no automatic mode", V4L2_CID_EXPOSURE_ABSOLUTE, 0,
       Switch{V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL, 0,
              std::set<uint32_t>{V4L2_EXPOSURE_MANUAL, V4L2_EXPOSURE_SHUTTER_PRIORITY}},
       kV4l2Manual, false},
      {"exposure with a menu of full automatic and manual", V4L2_CID_EXPOSURE_ABSOLUTE, 0,
       Switch{V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_AUTO, 0,
              std::set<uint32_t>{V4L2_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL}},
       kV4l2Automatic | kV4l2Manual, true},
      {"white balance by the device", V4L2_CID_WHITE_BALANCE_TEMPERATURE, 0, Switch{V4L2_CID_AUTO_WHITE_BALANCE, 1},
       kV4l2Automatic | kV4l2Manual, true},
  };
  const std::unique_ptr<kavrel::V4l2Device> device = kavrel::V4l2Device::Open(kNode);
  ASSERT_TRUE(device) << std::strerror(errno);
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // Several cases use V4L2_CID_HUE, and a switch left over from one would count for the next.
    driver.Clear();
    // Asks whether flags are given, not whether one is set: a case with 0 adds the control, and
    // one with none leaves it out.
    if (test.flags) driver.Add(test.id, -100, 100, 0, *test.flags);
    if (test.automatic) {
      // The range of 0 to 3 has room for the four exposure modes and for a plain on and off.
      driver.Add(test.automatic->id, 0, 3, test.automatic->value, test.automatic->flags);
      if (test.automatic->menu) driver.Menu(test.automatic->id, *test.automatic->menu);
    }
    const V4l2Modes modes = V4l2ControlModes(*device, test.id);
    EXPECT_EQ(modes.capabilities, test.capabilities);
    EXPECT_EQ(modes.automaticNow, test.automaticNow);
    // Of the two cases with a menu just the pair of full automatic and manual gets here; the other
    // lists no automatic mode that could be reported.
    if (test.automatic && test.automatic->menu && test.capabilities & kV4l2Automatic) {
      EXPECT_EQ(V4l2AutomaticExposureMode(*device), V4L2_EXPOSURE_AUTO) << "the one automatic mode it lists";
    }
  }
}

/// The pane's own camera, whose controls are those of the device node.
class NodeSource final : public FakeSource {
 public:
  // Takes the device over, so that the node stays open for as long as the source lives.
  NodeSource(const kavrel::DeviceInfo& info, std::unique_ptr<kavrel::V4l2Device> device)
      : FakeSource(info), device_(std::move(device)) {}
  // Lends the device out and keeps the ownership. Null if the node could not be opened, as the
  // provider passes on what Open() gave.
  kavrel::V4l2Device* V4l2() override { return device_.get(); }

 private:
  std::unique_ptr<kavrel::V4l2Device> device_;
};

// Covers the whole way from a slider to the ioctl, with the same driver and node under a real
// pane.
class V4l2PaneTest : public LiveTest {
 protected:
  CameraPane& OpenDevice() {
    // A kind of its own, so that its provider and not the plain fake one opens it.
    const kavrel::DeviceInfo info{kavrel::CameraKind::Network, "Test camera", "node"};
    StartLiveShell({RegisterCameraPane, [info](Shell& shell) {
                      shell.Service<LiveVideo>().AddProvider(
                          {info.kind, [info] { return QList{info}; },
                           [](const kavrel::DeviceInfo& opened) {
                             std::unique_ptr<kavrel::V4l2Device> device = kavrel::V4l2Device::Open(kNode);
                             EXPECT_TRUE(device) << std::strerror(errno);
                             return kavrel::OpenResult{std::make_unique<NodeSource>(opened, std::move(device))};
                           }});
                    }});
    Live().EnumerateCameras();
    // The plain fake camera is listed as well, ahead of this one, so two entries are awaited and
    // index 1 is opened.
    EXPECT_TRUE(WaitFor([this] { return Live().Devices().size() == 2; }));
    OpenCamera(1);
    return *shell->MainWindow()->findChild<CameraPane*>();
  }

  // Finds a row by its caption, which the slider bears as its accessible name; null if there is
  // none.
  SliderRow* Row(const QString& caption) {
    for (SliderRow* row : shell->MainWindow()->findChildren<SliderRow*>()) {
      if (row->Slider().accessibleName() == caption) return row;
    }
    return nullptr;
  }

  Driver driver;

 private:
  Testbed testbed_{driver};
};

// Hue and saturation exist in the driver but may be set by the device too, hue by its switch and
// saturation by its flag. Their rows then ignore the driver's numbers: hue stands at 25 within -40
// to 40 there, and at 0 within -180 to 180 in the pane.
TEST_F(V4l2PaneTest, AColourValueThatTheDeviceMayAlsoSetKeepsADisabledSliderAtItsNeutralRange) {
  driver.Add(V4L2_CID_HUE, -40, 40, 10);
  // Moved off the default of 10, so that the last check can tell an untouched value from a reset
  // one.
  driver.Set(V4L2_CID_HUE, 25);
  driver.Add(V4L2_CID_HUE_AUTO, 0, 1, 0);
  driver.Add(V4L2_CID_SATURATION, 0, 100, 60, V4L2_CTRL_FLAG_INACTIVE);
  driver.Add(V4L2_CID_BRIGHTNESS, -64, 64, 8);
  CameraPane& pane = OpenDevice();
  ASSERT_TRUE(pane.Section(GroupId::ColourAdjust));

  const struct {
    const char* caption;
    bool enabled;
    int minimum, maximum, position;
  } kRows[] = {
      {"Hue", false, -180, 180, 0},        // with an automatic switch
      {"Saturation", false, 0, 255, 128},  // inactive: something else sets it
      {"Brightness", true, -64, 64, 8},    // the user's alone
      {"Contrast", false, -255, 255, 0},   // missing
      {"Gamma", false, 20, 180, 100},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.caption);
    ASSERT_TRUE(Row(row.caption)) << "every value has its row";
    SliderRow& slider = *Row(row.caption);
    EXPECT_EQ(slider.isEnabled(), row.enabled);
    EXPECT_EQ(slider.Slider().minimum(), row.minimum);
    EXPECT_EQ(slider.Slider().maximum(), row.maximum);
    EXPECT_EQ(slider.Slider().value(), row.position);
    EXPECT_EQ(slider.ValueText().text(), QString::number(row.position));
  }
  // Moving the slider writes at once; the driver is looked at with no wait in between.
  Row("Brightness")->Slider().setValue(-20);
  EXPECT_EQ(driver.Value(V4L2_CID_BRIGHTNESS), -20);
  ASSERT_TRUE(ClickButton(pane.Section(GroupId::ColourAdjust)->Body(), "Default"));
  EXPECT_EQ(driver.Value(V4L2_CID_BRIGHTNESS), 8);
  EXPECT_EQ(driver.Value(V4L2_CID_HUE), 25) << "the device's to set as well, so not reset";
}

}  // namespace
}  // namespace skylarq::camera
