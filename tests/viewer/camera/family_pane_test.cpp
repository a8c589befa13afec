// The camera pane over devices of the three UVC families, simulated.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <array>
#include <map>

#include "tests/viewer/camera/fake_v4l2_device.h"
#include "tests/viewer/camera/pane_sliders.h"
#include "tests/viewer/support/dialog_script.h"
#include "tests/viewer/support/live/live_test.h"
#include "viewer/base/paths.h"
#include "viewer/camera/camera_exposure.h"
#include "viewer/camera/camera_pane.h"
#include "viewer/camera/exposure_scale.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/his_presets.h"
#include "viewer/camera/lens_widgets.h"
#include "viewer/camera/slider_row.h"
#include "viewer/libs/kavrel/simulated_family.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq::camera {
namespace {

// A source that lends the pane a family device and, where a test sets them, picture formats and a
// V4L2 driver. It holds the device by reference and the driver by plain pointer, so both must
// outlive the session that owns the source.
class FakeFamilySource final : public FakeSource {
 public:
  FakeFamilySource(const kavrel::DeviceInfo& info, kavrel::FamilyDevice& device) : FakeSource(info), device_(device) {
    // Both rectangles exist from the start, so the tests of the ROI balance and of automatic
    // exposure have an area to show.
    areas[kavrel::Area::WhiteBalance] = QRect(0, 0, 64, 64);
    areas[kavrel::Area::Exposure] = QRect(0, 0, 64, 64);
    FollowVideoSize();
  }
  kavrel::FamilyDevice* Family() override { return &device_; }
  HRESULT SetResolution(int index) override {
    const HRESULT result = FakeSource::SetResolution(index);
    // After the base class has changed the geometry, because the new size is read from there. If
    // the change failed, the size sent is whatever the geometry still holds.
    FollowVideoSize();
    return result;
  }
  kavrel::V4l2Device* V4l2() override { return driver; }
  QList<uint32_t> Codecs() override { return codecs; }
  uint32_t Codec() override { return codec; }
  HRESULT SetCodec(uint32_t chosen) override {
    codec = chosen;
    return ORVEX_S_OK;
  }

  QList<uint32_t> codecs;
  uint32_t codec = 0;
  kavrel::V4l2Device* driver = nullptr;

 private:
  /// A simulated device streams what its source does, as a real one streams what it was asked for.
  void FollowVideoSize() {
    // The cast gives null for the hand-written devices below, which have no video size to follow.
    if (auto* simulated = dynamic_cast<kavrel::SimulatedFamilyDevice*>(&device_)) {
      simulated->SetVideoSize(geometry.sensor.width(), geometry.sensor.height());
    }
  }

  kavrel::FamilyDevice& device_;
};

/// A his device of the generations that pack red and blue into one property.
class OlderHisDevice final : public kavrel::FamilyDevice {
 public:
  kavrel::UvcFamily Family() const override { return kavrel::UvcFamily::His; }
  std::optional<int> Get(unsigned id) override {
    const auto found = values.find(id);
    // A property outside the table reads as absent, not as 0, so the pane can tell that the device
    // lacks it.
    return found == values.end() ? std::nullopt : std::optional(found->second);
  }
  void Put(unsigned id, int value) override {
    // Writes to properties outside the table are dropped, so a write cannot make a missing
    // property readable. Values are stored without a range check.
    if (values.contains(id)) values[id] = value;
  }
  std::optional<kavrel::PropertyRange> Range(unsigned id) override {
    const auto found = ranges.find(id);
    return found == ranges.end() ? std::nullopt : std::optional(found->second);
  }
  bool IsGrey() override { return false; }
  bool IsNegative() override { return false; }
  void SetNegative(bool) override {}
  void SetHistogramListener(std::function<void(const kavrel::Histograms&)>) override {}

  // Red in the low byte, blue in the next: 18 and 20 at first, up to 63 each.
  std::map<unsigned, kavrel::PropertyRange> ranges{{kavrel::his::kPackedGains, {0, 0x3F3F, 0x1412}},
                                                   {kavrel::his::kBalanceMode, {0, 2, 1}},
                                                   {kavrel::his::kSaturation, {0, 255, 128}},
                                                   {kavrel::his::kBrightness, {-64, 64, 0}},
                                                   {kavrel::his::kHue, {-180, 180, 0}}};
  // The generation has a value but no range: it can be read like the others, yet there is nothing
  // to build a slider from.
  std::map<unsigned, int> values{{kavrel::his::kPackedGains, 0x1412}, {kavrel::his::kBalanceMode, 1},
                                 {kavrel::his::kGeneration, 8},       {kavrel::his::kSaturation, 128},
                                 {kavrel::his::kBrightness, 0},       {kavrel::his::kHue, 0}};
};

/// An fbs device that takes every value but tells none back.
class MuteFbsDevice final : public kavrel::FamilyDevice {
 public:
  kavrel::UvcFamily Family() const override { return kavrel::UvcFamily::Fbs; }
  std::optional<int> Get(unsigned) override { return std::nullopt; }
  // Since Get answers nothing, a test looks into `written` to see what arrived. Only the last
  // value of each property is kept.
  void Put(unsigned id, int value) override { written[id] = value; }
  std::optional<kavrel::PropertyRange> Range(unsigned) override { return std::nullopt; }
  bool IsGrey() override { return false; }
  bool IsNegative() override { return false; }
  void SetNegative(bool) override {}
  void SetHistogramListener(std::function<void(const kavrel::Histograms&)>) override {}

  std::map<unsigned, int> written;
};

// Opens the pane over a family device, simulated or written by hand, and offers helpers for its
// controls. The device lives in the fixture or in the test body, outside the session, so the
// session has to be closed before the device is replaced or destroyed.
class FamilyPaneTest : public LiveTest {
 protected:
  /// Saves the device's settings as a preset of this name from the preset group.
  void SavePreset(GroupSection& presets, const QString& name) {
    // Queued before the click, because the click is what brings up the dialog that this answers.
    dialogs.Then([name](QDialog& dialog) {
      dialog.findChild<QLineEdit*>()->setText(name);
      EXPECT_TRUE(ClickButton(dialog, "OK"));
    });
    ASSERT_TRUE(ClickButton(presets, "Save"));
  }

  CameraPane& OpenDevice(kavrel::UvcFamily family, int hisGeneration = kavrel::his::kNewerGeneration,
                         const QString& path = QStringLiteral("family")) {
    // This destroys the previous simulated device. A test that opens several in turn must call
    // Live().Close() first, or the old session's source would refer to a device that is gone.
    device = std::make_unique<kavrel::SimulatedFamilyDevice>(family, hisGeneration);
    return OpenDevice(*device, path);
  }

  // The device is captured by reference and must live until the session is closed. `codecs` and
  // `driver` are read through `this` only when the camera is opened, so a test sets them before
  // calling this.
  CameraPane& OpenDevice(kavrel::FamilyDevice& opened, const QString& path = QStringLiteral("family")) {
    const kavrel::DeviceInfo info{kavrel::CameraKind::Network, "Family camera", path};
    StartLiveShell({RegisterCameraPane, [this, info, &opened](Shell& shell) {
                      shell.Service<LiveVideo>().AddProvider({info.kind, [info] { return QList{info}; },
                                                              [this, &opened](const kavrel::DeviceInfo& found) {
                                                                auto source =
                                                                    std::make_unique<FakeFamilySource>(found, opened);
                                                                source->codecs = codecs;
                                                                source->driver = driver;
                                                                // The first format is the current one at the start;
                                                                // without formats the source keeps 0.
                                                                if (!codecs.isEmpty()) source->codec = codecs.front();
                                                                return kavrel::OpenResult{std::move(source)};
                                                              }});
                    }});
    Live().EnumerateCameras();
    EXPECT_TRUE(WaitFor([this] { return Live().Devices().size() == 2; }));
    // Index 1 is available only after the wait above has seen both devices.
    OpenCamera(1);
    CameraPane& pane = *shell->MainWindow()->findChild<CameraPane*>();
    for (GroupSection* section : pane.Sections()) section->SetCollapsed(false);
    return pane;
  }

  static QCheckBox& AutoExposure(CameraPane& pane) {
    auto* box = pane.Section(GroupId::Exposure)->findChild<QCheckBox*>();
    // A missing or hidden box throws, so the test ends with this message where returning a
    // reference to null would crash.
    if (!box || box->isHidden()) throw std::runtime_error("There is no automatic exposure.");
    return *box;
  }

  static void ChooseMode(GroupSection& balance, const QString& mode) {
    auto* combo = balance.findChild<QComboBox*>();
    ASSERT_TRUE(combo);
    const int index = combo->findText(mode);
    ASSERT_GE(index, 0) << mode.toStdString();
    combo->setCurrentIndex(index);
    // Qt emits `activated` only for a choice made by the user, not for setCurrentIndex, so the
    // signal is sent by hand to stand for the click.
    emit combo->activated(index);
  }

  // The session goes before the device that it reaches, as a real source takes its device with it.
  void TearDown() override {
    // This runs after the test body, when the body's local devices and drivers are already gone.
    // Tests that use such locals therefore close the session themselves, and the check skips the
    // second close.
    if (Live().Session()) Live().Close();
    LiveTest::TearDown();
  }

  std::unique_ptr<kavrel::SimulatedFamilyDevice> device;
  /// The picture formats that the next device opened streams, the first at first.
  QList<uint32_t> codecs;
  /// The driver under the next device opened, where a test gives it one.
  FakeV4l2Device* driver = nullptr;
};

TEST_F(FamilyPaneTest, ASamDeviceTakesItsLevelsAByteAChannelAndFindsThemOnce) {
  CameraPane& pane = OpenDevice(kavrel::UvcFamily::Sam);
  GroupSection* levels = pane.Section(GroupId::Histogram);
  ASSERT_TRUE(levels);
  const QList<QComboBox*> combos = levels->findChildren<QComboBox*>();
  ASSERT_EQ(combos.size(), 3);
  EXPECT_EQ(combos[0]->count(), 3) << "no continuous levels";
  const QList<QSpinBox*> ends = levels->findChildren<QSpinBox*>();
  // The first box is the low end and the second the high end, here the full range of one byte.
  ASSERT_EQ(ends.size(), 2);
  EXPECT_EQ(std::pair(ends[0]->value(), ends[1]->value()), std::pair(0, 255));

  // Blue in the lowest byte, then green, red and grey.
  combos[1]->setCurrentText("Red");
  ends[0]->setValue(40);
  // Only the red byte changes: 40 << 16 is 0x280000, with green and blue still 0.
  EXPECT_EQ(device->Get(kavrel::sam::kLevelsLow), 40 << 16);
  combos[1]->setCurrentText("All");
  ends[1]->setValue(200);
  // 200 is 0xC8, which "All" puts into the three colour bytes while the grey byte on top stays
  // 0xFF. The cast is needed because the property is a signed int and this pattern comes out
  // negative.
  EXPECT_EQ(device->Get(kavrel::sam::kLevelsHigh), static_cast<int>(0xFFC8C8C8U));

  combos[0]->setCurrentText("Once");
  emit combos[0]->activated(combos[0]->currentIndex());
  // The step lets the simulated device finish its search for the levels. The report is then handed
  // to the group directly, and only after it are the boxes compared with what the device found.
  device->Step();
  levels->Body().OnCameraEvent(kavrel::kLevelsDone);
  EXPECT_EQ(std::pair(ends[0]->value(), ends[1]->value()), std::pair(20, 230));
  EXPECT_TRUE(ends[0]->isEnabled());

  // The next OpenDevice replaces `device`, so the session over the old one has to end first.
  Live().Close();
  OpenDevice(kavrel::UvcFamily::Fbs);
  EXPECT_FALSE(shell->MainWindow()->findChild<CameraPane*>()->Section(GroupId::Histogram));
}

TEST_F(FamilyPaneTest, EachFamilyCountsTheExposureInItsOwnUnits) {
  {
    CameraPane& pane = OpenDevice(kavrel::UvcFamily::Fbs);
    EXPECT_FALSE(pane.Section(GroupId::Preset)) << "only his devices keep presets";
    SliderRow& time = Row(pane, "Exposure time");
    EXPECT_EQ(time.Slider().minimum(), 1);
    EXPECT_EQ(time.Slider().maximum(), 999) << "whole milliseconds along a straight line";
    // An fbs device counts whole milliseconds and its slider is linear, so position 50 is 50 ms,
    // as the next checks show.
    time.Slider().setValue(50);
    EXPECT_EQ(device->Get(kavrel::fbs::kExposureMs), 50);
    EXPECT_EQ(time.ValueText().text(), "50ms");
    // Moved off its default so that the button below has something to restore; the expected 0
    // would otherwise prove nothing.
    Row(pane, "Gain").Slider().setValue(20);
    ASSERT_TRUE(ClickButton(*pane.Section(GroupId::Exposure), "Default"));
    EXPECT_EQ(device->Get(kavrel::fbs::kExposureMs), 16);
    EXPECT_EQ(device->Get(kavrel::fbs::kGain), 0);
    EXPECT_EQ(device->Get(kavrel::fbs::kTarget), 9);
    // The device tells no ranges: the pane knows them, and its defaults.
    const struct {
      const char* caption;
      GroupId group;
      unsigned property;
      int maximum, initial;
    } kFbsRanges[] = {{"Red", GroupId::WhiteBalance, kavrel::fbs::kRed, 63, 18},
                      {"Blue", GroupId::WhiteBalance, kavrel::fbs::kBlue, 63, 20},
                      {"Saturation", GroupId::ColourAdjust, kavrel::fbs::kSaturation, 15, 8},
                      {"Contrast", GroupId::ColourAdjust, kavrel::fbs::kContrast, 15, 8},
                      {"Gamma", GroupId::ColourAdjust, kavrel::fbs::kGamma, 63, 32}};
    // Each slider goes to its top and then back through its group's Default button. Red, for
    // example, is written as 63 and must return to 18, the pane's own default, as the device tells
    // none.
    for (const auto& range : kFbsRanges) {
      SliderRow& row = Row(pane, range.caption);
      EXPECT_EQ(row.Slider().minimum(), 0) << range.caption;
      EXPECT_EQ(row.Slider().maximum(), range.maximum) << range.caption;
      row.Slider().setValue(range.maximum);
      EXPECT_EQ(device->Get(range.property), range.maximum) << range.caption;
      ASSERT_TRUE(ClickButton(*pane.Section(range.group), "Default"));
      EXPECT_EQ(device->Get(range.property), range.initial) << range.caption;
    }
    const QList<QCheckBox*> flips = pane.Section(GroupId::Flip)->findChildren<QCheckBox*>();
    ASSERT_EQ(flips.size(), 2);
    // The second box is the vertical flip. The horizontal one is checked too, to show that the two
    // are not mixed up.
    flips[1]->click();
    EXPECT_EQ(device->Get(kavrel::fbs::kFlipVertical), 1);
    EXPECT_EQ(device->Get(kavrel::fbs::kFlipHorizontal), 0);
    // Closed inside the block, before the second OpenDevice below destroys the fbs device.
    Live().Close();
  }
  CameraPane& pane = OpenDevice(kavrel::UvcFamily::Sam);
  // The device aims between these, whatever range it tells; the default is its own.
  SliderRow& target = Row(pane, "Target");
  EXPECT_EQ(std::pair(target.Slider().minimum(), target.Slider().maximum()), std::pair(16, 208));
  EXPECT_EQ(target.GetControl().GetRange().fallback, 48);
  SliderRow& time = Row(pane, "Exposure time");
  EXPECT_EQ(time.ValueText().text(), "20ms");
  // A sam device counts microseconds: the low end is 50, shown as 0.05ms, where the fbs slider
  // above could not go below 1 ms.
  time.Slider().setValue(time.Slider().minimum());
  EXPECT_EQ(device->Get(kavrel::sam::kExposureUs), 50);
  EXPECT_EQ(time.ValueText().text(), "0.05ms");

  // A balance asked for once, in the rectangle, ends with the device's report.
  GroupSection& balance = *pane.Section(GroupId::WhiteBalance);
  // The button that asks for one balance is usable in this mode only, so the mode has to be chosen
  // before the click.
  ChooseMode(balance, "ROI");
  ASSERT_TRUE(ClickButton(balance.Body(), "White Balance"));
  EXPECT_EQ(device->Get(kavrel::sam::kBalanceMode), kavrel::kBalanceOnce);
  // The step completes the balance in the simulated device. The sliders are compared after the
  // report has been passed to the group, which is when it takes over the gains found.
  device->Step();
  pane.Section(GroupId::WhiteBalance)->Body().OnCameraEvent(kavrel::kWhiteBalanceDone);
  EXPECT_EQ(Row(pane, "Blue").Slider().value(), 170);
}

TEST_F(FamilyPaneTest, AnFbsDevicesSharpnessAndDenoiseGoBackToThreeAndFive) {
  CameraPane& pane = OpenDevice(kavrel::UvcFamily::Fbs);
  GroupSection& misc = *pane.Section(GroupId::Misc);
  // The absence of any check box in the group shows that no negative is offered.
  EXPECT_EQ(misc.findChild<QCheckBox*>(), nullptr);  // the fbs family makes no negative
  // Both sliders are moved away from their defaults, 3 and 5, so that one press of the button has
  // to write both back.
  Row(pane, "Sharpness").Slider().setValue(6);
  Row(pane, "Denoise").Slider().setValue(0);
  EXPECT_EQ(device->Get(kavrel::fbs::kSharpness), 6);
  ASSERT_TRUE(ClickButton(misc, "Default"));
  EXPECT_EQ(device->Get(kavrel::fbs::kSharpness), 3);
  EXPECT_EQ(device->Get(kavrel::fbs::kDenoise), 5);
  EXPECT_EQ(Row(pane, "Denoise").ValueText().text(), "5");
}

TEST_F(FamilyPaneTest, AHisDevicesNegativeIsSwitchedAndRestored) {
  CameraPane& pane = OpenDevice(kavrel::UvcFamily::His);
  GroupSection& misc = *pane.Section(GroupId::Misc);
  auto* negative = misc.findChild<QCheckBox*>();
  ASSERT_TRUE(negative);
  negative->click();
  EXPECT_TRUE(device->IsNegative());
  // Default must reach both the device and the box; checking only one of them would miss a pane
  // that shows something else than the device does.
  ASSERT_TRUE(ClickButton(misc, "Default"));
  EXPECT_FALSE(device->IsNegative());
  EXPECT_FALSE(negative->isChecked());
}

TEST_F(FamilyPaneTest, AHisZoomLensIsAskedWhereItsFocusRunsAndEndsAResetAtHome) {
  // Property numbers of the lens, added to the device below because the simulated his device is
  // given them only by this test.
  constexpr unsigned kPosition = 33, kMode = 34, kZoom = 52;
  device = std::make_unique<kavrel::SimulatedFamilyDevice>(kavrel::UvcFamily::His);
  // Added before the pane is opened, so that the lens group finds them when it is built. The third
  // number of each range is its default; for the position that is 500, the home that the reset
  // waits for.
  device->Add(kPosition, {0, 1000, 500});
  device->Add(kMode, {0, 3, 0});
  device->Add(kZoom, {10, 120, 10});
  CameraPane& pane = OpenDevice(*device);
  GroupSection& lens = *pane.Section(GroupId::Focus);
  LensAxis* focus = nullptr;
  LensAxis* zoom = nullptr;
  // The axes are told apart by the name of their slider, and whatever is not called "Zoom" is
  // taken as the focus.
  for (LensAxis* axis : lens.findChildren<LensAxis*>()) {
    (axis->Slider().accessibleName() == "Zoom" ? zoom : focus) = axis;
  }
  ASSERT_TRUE(focus && zoom);
  // One click is one unit: from 500 to 501. It also moves the lens off its home, so the reset
  // below does not start where it ends.
  focus->Plus().click();
  EXPECT_EQ(device->Get(kPosition), 501);

  ASSERT_TRUE(ClickButton(lens, "Reset"));
  // The reset is started by writing 3 to the mode property. Until the lens is home, the zoom stays
  // locked.
  EXPECT_EQ(device->Get(kMode), 3);
  EXPECT_FALSE(zoom->isEnabled());
  // The device tells nothing: the group asks it, and waits for the home position.
  device->Put(kPosition, 200);
  ASSERT_TRUE(WaitFor([&] { return focus->Value().text() == "200"; }));
  // The group has seen 200 by now, and as that is not the home position the reset goes on.
  EXPECT_FALSE(zoom->isEnabled());
  // Reaching the default position ends the reset and unlocks both axes.
  device->Put(kPosition, 500);
  ASSERT_TRUE(WaitFor([&] { return zoom->isEnabled(); }));
  EXPECT_TRUE(focus->Slider().isEnabled());
}

TEST_F(FamilyPaneTest, OthersReadAndSetTheExposureOfEachFamilyInMicroseconds) {
  const struct {
    kavrel::UvcFamily family;
    unsigned time;
    // What the device should hold after 30,000 microseconds are asked for: 30 where it counts
    // milliseconds, 30,000 where it counts microseconds.
    int timeUnits;
  } kCases[] = {{kavrel::UvcFamily::Fbs, kavrel::fbs::kExposureMs, 30},
                {kavrel::UvcFamily::His, kavrel::his::kExposureMs, 30},
                {kavrel::UvcFamily::Sam, kavrel::sam::kExposureUs, 30'000}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.family));
    CameraPane& pane = OpenDevice(c.family);
    CameraExposure& exposure = shell->Service<CameraExposure>();
    ASSERT_TRUE(exposure.Readable());
    // One above the lowest gain, so that the value is valid for each family and still differs from
    // the low end.
    const auto gain = static_cast<uint32_t>(Row(pane, "Gain").GetControl().GetRange().minimum + 1);
    // Other parts of the viewer set time, gain and mode in one call, in microseconds. The checks
    // follow the call to the device, to the pane and back through Read.
    exposure.ApplyExposure(30'000, gain, false);
    EXPECT_EQ(device->Get(c.time), c.timeUnits);
    EXPECT_FALSE(AutoExposure(pane).isChecked());
    EXPECT_EQ(Row(pane, "Exposure time").ValueText().text(), "30ms") << "the pane follows";
    const std::optional<ExposureState> read = exposure.Read();
    ASSERT_TRUE(read);
    EXPECT_EQ(std::tuple(read->automatic, read->timeUs, read->gain), std::tuple(false, 30'000u, gain));
    // With automatic exposure on, the zeros for time and gain are not meant to be applied, so only
    // the switch is checked.
    exposure.ApplyExposure(0, 0, true);
    EXPECT_TRUE(AutoExposure(pane).isChecked());
    ASSERT_TRUE(exposure.Read());
    EXPECT_TRUE(exposure.Read()->automatic);
    // Each family gets a new shell and device; the session ends here because the next round
    // destroys this device.
    Live().Close();
  }
}

TEST_F(FamilyPaneTest, AnFbsDeviceThatCannotBeReadIsStillExposedAndGainedOverItsOwnRanges) {
  // A local of the test, which is why the session is closed at the end of the body and not left to
  // TearDown.
  MuteFbsDevice mute;
  CameraPane& pane = OpenDevice(mute);
  SliderRow& time = Row(pane, "Exposure time");
  SliderRow& gain = Row(pane, "Gain");
  EXPECT_TRUE(time.isEnabled()) << "automatic exposure that cannot be read is off";
  // The device gives no ranges, so these limits can come only from the pane: 1 to 999 ms for the
  // time and 0 to 63 for the gain.
  EXPECT_EQ(std::pair(time.Slider().minimum(), time.Slider().maximum()), std::pair(1, 999));
  EXPECT_EQ(std::pair(gain.Slider().minimum(), gain.Slider().maximum()), std::pair(0, 63));
  // What cannot be read is 0, the slider at its low end.
  EXPECT_EQ(std::pair(time.ValueText().text(), time.Slider().value()), std::pair(QString("0ms"), 1));
  EXPECT_EQ(std::pair(gain.ValueText().text(), gain.Slider().value()), std::pair(QString("0"), 0));
  time.Slider().setValue(40);
  gain.Slider().setValue(30);
  // Nothing can be read back from this device, so the writes are looked up in its log.
  EXPECT_EQ(mute.written[kavrel::fbs::kExposureMs], 40);
  EXPECT_EQ(mute.written[kavrel::fbs::kGain], 30);
  ASSERT_TRUE(ClickButton(*pane.Section(GroupId::Exposure), "Default"));
  // The defaults are the same as for an fbs device that can be read: 16 ms, gain 0 and target 9.
  EXPECT_EQ(mute.written[kavrel::fbs::kExposureMs], 16);
  EXPECT_EQ(mute.written[kavrel::fbs::kGain], 0);
  EXPECT_EQ(mute.written[kavrel::fbs::kTarget], 9);
  Live().Close();
}

/// Whether the standard exposure control of the device says that it exposes by itself.
bool StandardAuto(kavrel::FamilyDevice& device) {
  const std::optional<kavrel::StandardValue> exposure = device.GetStandard(kavrel::Standard::Exposure);
  // A device that lacks the standard exposure control counts as not automatic.
  return exposure && (exposure->flags & kavrel::kFlagAuto) != 0;
}

TEST_F(FamilyPaneTest, EachFamilyAndGenerationSwitchesAutomaticExposureItsOwnWay) {
  using kavrel::SimulatedFamilyDevice, kavrel::UvcFamily;
  // Each row says how to read the switch from the device and how to flip it behind the pane's
  // back, because the property or control that carries it differs by family and generation.
  const struct {
    const char* name;
    UvcFamily family;
    int generation;
    const char* target;
    bool (*isOn)(SimulatedFamilyDevice&);
    void (*turn)(SimulatedFamilyDevice&, bool on);  // by the device itself
  } kCases[] = {
      {"fbs", UvcFamily::Fbs, 0, "Target",
       [](SimulatedFamilyDevice& d) { return d.Get(kavrel::fbs::kAutoExposure) == 1; },
       [](SimulatedFamilyDevice& d, bool on) { d.Put(kavrel::fbs::kAutoExposure, on); }},
      // Before generation 2 through the standard control only: value 0, flag automatic or manual.
      {"his 1", UvcFamily::His, 1, "Compensation", [](SimulatedFamilyDevice& d) { return StandardAuto(d); },
       [](SimulatedFamilyDevice& d, bool on) {
         // The device itself uses -3, so the 0 checked further down can only have been written by
         // the pane's switch.
         d.PutStandard(kavrel::Standard::Exposure, -3, on ? kavrel::kFlagAuto : kavrel::kFlagManual);
       }},
      {"his 5", UvcFamily::His, 5, "Compensation",
       [](SimulatedFamilyDevice& d) { return d.Get(kavrel::his::kAutoExposure) == 1; },
       [](SimulatedFamilyDevice& d, bool on) { d.Put(kavrel::his::kAutoExposure, on); }},
      {"his 11", UvcFamily::His, 11, "Compensation",
       [](SimulatedFamilyDevice& d) { return d.Get(kavrel::his::kAutoExposure) == 1; },
       [](SimulatedFamilyDevice& d, bool on) { d.Put(kavrel::his::kAutoExposure, on); }},
      // Sam devices take the switch as a property that cannot be read, and tell it through the standard control.
      {"sam", UvcFamily::Sam, 0, "Target",
       [](SimulatedFamilyDevice& d) { return d.Held(kavrel::sam::kAutoExposure) == 1 && StandardAuto(d); },
       [](SimulatedFamilyDevice& d, bool on) {
         d.PutStandard(kavrel::Standard::Exposure, -5, on ? kavrel::kFlagAuto : kavrel::kFlagManual);
       }},
  };
  for (const auto& one : kCases) {
    SCOPED_TRACE(one.name);
    CameraPane& pane = OpenDevice(one.family, one.generation);
    // The pane is not told of this change, so it has to be reloaded before its box and sliders can
    // be compared.
    one.turn(*device, false);
    pane.ReloadAll();
    QCheckBox& automatic = AutoExposure(pane);
    EXPECT_FALSE(automatic.isChecked());
    // By hand, the user sets the time and the target has no effect; the two swap when automatic
    // exposure is switched on.
    EXPECT_TRUE(Row(pane, "Exposure time").isEnabled());
    EXPECT_FALSE(Row(pane, one.target).isEnabled());

    automatic.click();
    EXPECT_TRUE(one.isOn(*device));
    if (one.family == UvcFamily::Sam) {
      // The rectangle may appear a little after the click, hence the wait.
      EXPECT_TRUE(WaitFor([this] { return Live().Window()->IsAreaShown(kavrel::Area::Exposure); }))
          << "a sam device measures in its rectangle";
    }
    EXPECT_FALSE(Row(pane, "Exposure time").isEnabled());
    EXPECT_FALSE(Row(pane, "Gain").isEnabled());
    EXPECT_TRUE(Row(pane, one.target).isEnabled());
    if (one.generation == 1) {
      EXPECT_EQ(device->GetStandard(kavrel::Standard::Exposure)->value, 0);
    }
    automatic.click();
    // The box was switched off through the pane here, so the check mark expected after the next
    // reload has to come from the device.
    EXPECT_FALSE(one.isOn(*device));

    // What the device switched by itself is shown, and decides what the user may set.
    one.turn(*device, true);
    pane.ReloadAll();
    EXPECT_TRUE(automatic.isChecked());
    EXPECT_FALSE(Row(pane, "Exposure time").isEnabled());
    Live().Close();
  }
}

TEST_F(FamilyPaneTest, DefaultsGiveNewerHisDevicesTheirOwnAutomaticExposureAndGain) {
  // Generation 10 ends in the mode that the device starts with, whatever it was in before;
  // generation 5 keeps the mode it was in. The gain's flag follows the mode before the button was
  // pressed: from automatic it is kFlagAuto, even in the row that ends by hand.
  const struct {
    int generation;
    bool before, after;
    int gainFlags;  // with which the default gain is written
    bool startsAutomatic = true;
  } kCases[] = {
      {10, false, true, kavrel::kFlagManual},
      {10, true, true, kavrel::kFlagAuto},
      {5, false, false, kavrel::kFlagManual},
      {5, true, true, kavrel::kFlagAuto},
      // A device that starts exposing by hand goes back to that.
      {10, true, false, kavrel::kFlagAuto, false},
      {10, false, false, kavrel::kFlagManual, false},
  };
  for (const auto& one : kCases) {
    SCOPED_TRACE(one.generation);
    // Several rows share a generation, so a failure is traced by the mode before and the starting
    // mode as well.
    SCOPED_TRACE(one.before);
    SCOPED_TRACE(one.startsAutomatic);
    device = std::make_unique<kavrel::SimulatedFamilyDevice>(kavrel::UvcFamily::His, one.generation);
    // The third number is the default of the switch, which tells the pane what Default should
    // return to. It is set before opening, so the pane meets it from the start.
    device->SetRange(kavrel::his::kAutoExposure, {0, 1, one.startsAutomatic ? 1 : 0});
    CameraPane& pane = OpenDevice(*device);
    // Manual first, in every row, so that time and gain can be set. Automatic exposure is switched
    // on again only afterwards, where the row starts with it.
    device->Put(kavrel::his::kAutoExposure, 0);
    pane.ReloadAll();
    Row(pane, "Exposure time").Slider().setValue(Row(pane, "Exposure time").Slider().maximum());
    Row(pane, "Gain").Slider().setValue(70);
    // The row is disabled while exposing by hand, but Qt still accepts setValue on a disabled
    // slider, and the target leaves its default of 120.
    Row(pane, "Compensation").Slider().setValue(200);
    // A his device takes its gain through the standard control, not through a property, which is
    // why the flags can be checked later.
    EXPECT_EQ(device->GetStandard(kavrel::Standard::Gain)->value, 70);
    if (one.before) AutoExposure(pane).click();

    ASSERT_TRUE(ClickButton(*pane.Section(GroupId::Exposure), "Default"));
    // The time was at its maximum, the target at 200 and the gain at 70, so each of these values
    // shows a write by the button.
    EXPECT_EQ(device->Get(kavrel::his::kExposureMs), 30);
    EXPECT_EQ(device->Get(kavrel::his::kTarget), 120);
    const kavrel::StandardValue gain = *device->GetStandard(kavrel::Standard::Gain);
    EXPECT_EQ(gain.value, 10);
    EXPECT_EQ(gain.flags, one.gainFlags);
    EXPECT_EQ(device->Get(kavrel::his::kAutoExposure), one.after ? 1 : 0);
    EXPECT_EQ(AutoExposure(pane).isChecked(), one.after);
    // The rows follow the new mode without a reload: the time can be set only where the device
    // ended by hand.
    EXPECT_EQ(Row(pane, "Exposure time").isEnabled(), !one.after);
    EXPECT_EQ(Row(pane, "Gain").Slider().value(), 10);
    Live().Close();
  }
}

TEST_F(FamilyPaneTest, AnotherVideoSizeBringsOtherExposureAndGainRanges) {
  // The factor turns a device's own units into microseconds, which the exposure scale is built on:
  // 1 to 500 ms become 1,000 to 500,000.
  const struct {
    kavrel::UvcFamily family;
    unsigned exposure;
    int64_t microsecondsPerUnit;
    kavrel::PropertyRange times;
  } kCases[] = {
      {kavrel::UvcFamily::His, kavrel::his::kExposureMs, 1000, {1, 500, 30}},
      {kavrel::UvcFamily::Sam, kavrel::sam::kExposureUs, 1, {50, 400'000, 20'000}},
  };
  for (const auto& one : kCases) {
    SCOPED_TRACE(static_cast<int>(one.family));
    CameraPane& pane = OpenDevice(one.family);
    // The new ranges are put in place before the signal, since the groups read them when it
    // arrives.
    device->SetRange(one.exposure, one.times);
    if (one.family == kavrel::UvcFamily::His) {
      device->SetStandardRange(kavrel::Standard::Gain, {0, 50, 10});
    } else {
      device->SetRange(kavrel::sam::kGain, {100, 800, 100});
    }
    // Sent by hand in place of a real change of the video size.
    emit Live().Session()->GeometryChanged();

    SliderRow& time = Row(pane, "Exposure time");
    // The expected ends are computed with the same scale class that the viewer has, so the test
    // does not depend on the scale's own numbers.
    const ExposureScale scale(static_cast<uint32_t>(one.times.minimum * one.microsecondsPerUnit),
                              static_cast<uint32_t>(one.times.maximum * one.microsecondsPerUnit));
    EXPECT_EQ(time.Slider().minimum(), scale.Bottom()) << "on the cube-root scale";
    EXPECT_EQ(time.Slider().maximum(), scale.Top());
    time.Slider().setValue(time.Slider().maximum());
    // The top of the slider must give exactly the device's maximum, with nothing lost in the way
    // through the cube root and back.
    EXPECT_EQ(device->Get(one.exposure), one.times.maximum);
    EXPECT_EQ(Row(pane, "Gain").Slider().maximum(), one.family == kavrel::UvcFamily::His ? 50 : 800);
    Live().Close();
  }
}

TEST_F(FamilyPaneTest, AnotherMainsFrequencyBringsOtherExposureTimes) {
  // Local to the test, so the session is closed at the end of the body, before the driver goes.
  FakeV4l2Device mains;
  mains.Add(V4L2_CID_POWER_LINE_FREQUENCY, 0, 2, 1);
  // Set before opening, because the source gets its driver at that moment.
  driver = &mains;
  CameraPane& pane = OpenDevice(kavrel::UvcFamily::His);
  ASSERT_TRUE(pane.Section(GroupId::Power));
  // Changed behind the pane's back, so its slider still has the old range. The ASSERT_NE below
  // makes sure of this, as the final comparison would otherwise pass without any reload.
  device->SetRange(kavrel::his::kExposureMs, {1, 500, 30});
  SliderRow& time = Row(pane, "Exposure time");
  const ExposureScale scale(1000, 500'000);
  ASSERT_NE(time.Slider().maximum(), scale.Top());

  auto* choice = pane.Section(GroupId::Power)->findChild<ChoiceRow*>();
  // The first entry is 60 Hz. The change of index alone does not count as a user's choice, so the
  // signal follows.
  choice->setCurrentIndex(0);
  emit choice->activated(0);
  EXPECT_EQ(device->Get(kavrel::his::kMainsFrequency), ORVEX_HZ_60) << "a his device keeps it in a value of its own";
  // The control keeps its default of 1, which shows that the driver was left out.
  EXPECT_EQ(mains.controls[V4L2_CID_POWER_LINE_FREQUENCY].value, 1) << "not in the driver's control";
  EXPECT_EQ(time.Slider().maximum(), scale.Top()) << "the exposure group read its range again";
  Live().Close();
}

// The order of preference is the device's own value, then the driver's control. With neither, the
// group is still there but cannot be used.
TEST_F(FamilyPaneTest, FbsAndHisDevicesSetTheMainsFrequencyThemselvesAndTheOthersThroughTheDriver) {
  const struct {
    const char* what;
    kavrel::UvcFamily family;
    int generation;
    bool driver;
    std::optional<unsigned> own;  // the device's value
    std::array<int, 3> values;    // written for 60 Hz, 50 Hz and direct current
  } kCases[] = {
      {"fbs", kavrel::UvcFamily::Fbs, 0, false, kavrel::fbs::kMainsFrequency, {1, 0, 2}},
      {"his", kavrel::UvcFamily::His, kavrel::his::kNewerGeneration, false, kavrel::his::kMainsFrequency, {0, 1, 2}},
      {"older his",
       kavrel::UvcFamily::His,
       8,
       true,
       std::nullopt,
       {V4L2_CID_POWER_LINE_FREQUENCY_60HZ, V4L2_CID_POWER_LINE_FREQUENCY_50HZ,
        V4L2_CID_POWER_LINE_FREQUENCY_DISABLED}},
      {"sam",
       kavrel::UvcFamily::Sam,
       0,
       true,
       std::nullopt,
       {V4L2_CID_POWER_LINE_FREQUENCY_60HZ, V4L2_CID_POWER_LINE_FREQUENCY_50HZ,
        V4L2_CID_POWER_LINE_FREQUENCY_DISABLED}},
      {"sam without the control", kavrel::UvcFamily::Sam, 0, false, std::nullopt, {}},
  };
  for (const auto& one : kCases) {
    SCOPED_TRACE(one.what);
    // A new driver for each round, declared inside the loop; the session is closed at the end of
    // the round, before it is destroyed.
    FakeV4l2Device mains;
    mains.Add(V4L2_CID_POWER_LINE_FREQUENCY, 0, 2, 1);
    driver = one.driver ? &mains : nullptr;
    // Rows with generation 0 do not care about it and get the default one.
    CameraPane& pane = OpenDevice(one.family, one.generation ? one.generation : kavrel::his::kNewerGeneration);
    GroupSection* power = pane.Section(GroupId::Power);
    ASSERT_TRUE(power) << "every device of a family has the group";
    auto& choice = *power->findChild<ChoiceRow*>();
    // Also decides whether the loop below runs, so the empty list of values in the last row is not
    // looked at.
    const bool usable = one.own || one.driver;
    EXPECT_EQ(choice.isEnabled(), usable);
    if (usable) {
      for (int index = 0; index < 3; ++index) {
        choice.setCurrentIndex(index);
        emit choice.activated(index);
        // A value that the device does not hold becomes -1, which matches none of the expected
        // numbers.
        const int written =
            one.own ? device->Held(*one.own).value_or(-1) : mains.controls[V4L2_CID_POWER_LINE_FREQUENCY].value;
        EXPECT_EQ(written, one.values[static_cast<size_t>(index)]) << index;
        // The group shows what it reads after writing, so a choice that was not taken over would
        // jump back here.
        EXPECT_EQ(choice.currentIndex(), index) << "and reads it back";
      }
    }
    Live().Close();
  }
}

TEST_F(FamilyPaneTest, HisAndSamDevicesAreSentTheLastTimeAndTargetAgainWhenTheSliderIsLetGo) {
  const struct {
    kavrel::UvcFamily family;
    const char* caption;
    unsigned property;
  } kCases[] = {
      {kavrel::UvcFamily::His, "Exposure time", kavrel::his::kExposureMs},
      {kavrel::UvcFamily::His, "Compensation", kavrel::his::kTarget},
      {kavrel::UvcFamily::Sam, "Exposure time", kavrel::sam::kExposureUs},
      {kavrel::UvcFamily::Sam, "Target", kavrel::sam::kTarget},
  };
  for (const auto& one : kCases) {
    SCOPED_TRACE(one.caption);
    CameraPane& pane = OpenDevice(one.family);
    QSlider& slider = Row(pane, one.caption).Slider();
    // A click on the handle changes nothing, although its position stands for a time near the device's own.
    const std::optional<int> before = device->Get(one.property);
    // Pressed and released without a move. The time slider's positions are coarser than the
    // device's units, so sending the position's time here could change the exposure.
    slider.setSliderDown(true);
    slider.setSliderDown(false);
    EXPECT_EQ(device->Get(one.property), before);

    slider.setSliderDown(true);
    // Moved while held down, as in a drag, and remembered as the last value sent.
    slider.setValue((slider.minimum() + slider.maximum()) / 2);
    const std::optional<int> sent = device->Get(one.property);
    // The minimum overwrites what was sent, as if the last write had been lost. Only a second
    // write on release can bring the value back.
    device->Put(one.property, device->Range(one.property)->minimum);  // the device missed it
    slider.setSliderDown(false);
    EXPECT_EQ(device->Get(one.property), sent);
    Live().Close();
  }
}

TEST_F(FamilyPaneTest, TheBalanceModeDecidesWhatTheUserMaySetAndDefaultsRestore) {
  using kavrel::UvcFamily;
  // The last four numbers are what Defaults leave behind when pressed in manual mode. Only the his
  // row expects another mode there, the global one; the other two stay manual.
  const struct {
    UvcFamily family;
    unsigned mode, red, green, blue;  // 0: the family has no green gain
    bool askedToBalance;              // has a "White Balance" button for its rectangle
    bool defaultsInRectangle;
    int red0, green0, blue0, mode0;  // after Defaults, from manual
  } kFamilies[] = {
      {UvcFamily::Fbs, kavrel::fbs::kBalanceMode, kavrel::fbs::kRed, 0, kavrel::fbs::kBlue, true, true, 18, 0, 20,
       kavrel::kBalanceManual},
      {UvcFamily::His, kavrel::his::kBalanceMode, kavrel::his::kRed, kavrel::his::kGreen, kavrel::his::kBlue, false,
       true, 128, 128, 128, kavrel::kBalanceGlobal},
      {UvcFamily::Sam, kavrel::sam::kBalanceMode, kavrel::sam::kRed, kavrel::sam::kGreen, kavrel::sam::kBlue, true,
       false, 128, 64, 128, kavrel::kBalanceManual},
  };
  for (const auto& family : kFamilies) {
    SCOPED_TRACE(static_cast<int>(family.family));
    CameraPane& pane = OpenDevice(family.family);
    GroupSection& balance = *pane.Section(GroupId::WhiteBalance);
    auto* mode = balance.findChild<QComboBox*>();
    ASSERT_TRUE(mode);
    // A balance in the rectangle is a mode of its own, not one that reads as off.
    device->Put(family.mode, kavrel::kBalanceInArea);
    pane.ReloadAll();
    EXPECT_EQ(mode->currentText(), "ROI");
    EXPECT_FALSE(Row(pane, "Red").isEnabled()) << "the device sets the gains";
    // Finds a button by its text without the '&' that marks a shortcut key, and gives null if
    // there is none, so that absence can be tested as well.
    const auto button = [&balance](const char* text) -> QPushButton* {
      for (QPushButton* found : balance.findChildren<QPushButton*>()) {
        if (found->text().remove('&') == text) return found;
      }
      return nullptr;
    };
    ASSERT_EQ(button("White Balance") != nullptr, family.askedToBalance);
    if (family.askedToBalance) {
      EXPECT_TRUE(button("White Balance")->isEnabled());
    }
    // In the rectangle mode a sam device offers no Default, while the other two do.
    EXPECT_EQ(button("Default")->isEnabled(), family.defaultsInRectangle);

    ChooseMode(balance, "Global Auto");
    EXPECT_EQ(device->Get(family.mode), kavrel::kBalanceGlobal);
    // Lets pending events run, so that a rectangle that was about to appear or vanish has done so
    // before it is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(Live().Window()->IsAreaShown(kavrel::Area::WhiteBalance)) << "the whole picture needs no rectangle";
    EXPECT_FALSE(Row(pane, "Blue").isEnabled());
    if (family.askedToBalance) {
      EXPECT_FALSE(button("White Balance")->isEnabled()) << "only in the rectangle";
    }
    // The device's own balance moves the sliders.
    device->Put(family.red, 40);
    EXPECT_TRUE(WaitFor([&] { return Row(pane, "Red").Slider().value() == 40; }));

    ChooseMode(balance, "Manual");
    EXPECT_EQ(device->Get(family.mode), kavrel::kBalanceManual);
    EXPECT_TRUE(Row(pane, "Red").isEnabled());
    Row(pane, "Blue").Slider().setValue(50);
    EXPECT_EQ(device->Get(family.blue), 50);
    ASSERT_TRUE(ClickButton(balance, "Default"));
    // Red was left at 40 by the device and blue at 50 by the slider, so both must have been
    // written to reach their defaults.
    EXPECT_EQ(device->Get(family.red), family.red0);
    EXPECT_EQ(device->Get(family.blue), family.blue0);
    if (family.green) {
      EXPECT_EQ(device->Get(family.green), family.green0);
    }
    EXPECT_EQ(device->Get(family.mode), family.mode0) << "only his devices return to their own mode";
    // The entry is compared by the mode number stored with it, not by its place in the list.
    EXPECT_EQ(mode->currentData().toInt(), family.mode0);
    ChooseMode(balance, "ROI");
    // Unlike the global mode, this one needs its rectangle on the picture again.
    EXPECT_TRUE(WaitFor([&] { return Live().Window()->IsAreaShown(kavrel::Area::WhiteBalance); }));
    Live().Close();
  }
}

TEST_F(FamilyPaneTest, AnOlderHisDeviceTakesRedAndBlueAsOnePackedValue) {
  OlderHisDevice older;
  CameraPane& pane = OpenDevice(older);
  GroupSection& balance = *pane.Section(GroupId::WhiteBalance);
  // Row throws when the pane has no such caption, which serves here to show that the row is
  // missing.
  EXPECT_THROW(Row(pane, "Green"), std::runtime_error);
  EXPECT_THROW(Row(pane, "Hue"), std::runtime_error) << "nor hue";
  EXPECT_THROW(Row(pane, "Brightness"), std::runtime_error) << "nor brightness";
  // The range of the packed value ends at 0x3F3F, so each of its two bytes ends at 0x3F, which is
  // 63.
  EXPECT_EQ(Row(pane, "Red").Slider().maximum(), 63);
  ChooseMode(balance, "Manual");
  Row(pane, "Red").Slider().setValue(10);
  EXPECT_EQ(older.values[kavrel::his::kPackedGains], 0x140A) << "blue stays 20 in the second byte";
  Row(pane, "Blue").Slider().setValue(30);
  // 30 is 0x1E in the upper byte; the 0x0A that red has just written below it must survive.
  EXPECT_EQ(older.values[kavrel::his::kPackedGains], 0x1E0A);

  // Its rectangle balance is asked for, as on an fbs device; Defaults leave the mode alone.
  ChooseMode(balance, "ROI");
  older.values[kavrel::his::kBalanceMode] = kavrel::kBalanceManual;  // to see it sent again
  ASSERT_TRUE(ClickButton(balance.Body(), "White Balance"));
  EXPECT_EQ(older.values[kavrel::his::kBalanceMode], kavrel::kBalanceInArea);
  ASSERT_TRUE(ClickButton(balance.Body(), "Default"));
  // Back to 0x14 and 0x12, blue 20 and red 18, in a single value.
  EXPECT_EQ(older.values[kavrel::his::kPackedGains], 0x1412);
  // A newer his device returns to its own mode on Default; this one stays in the rectangle.
  EXPECT_EQ(older.values[kavrel::his::kBalanceMode], kavrel::kBalanceInArea);
  Live().Close();
}

TEST_F(FamilyPaneTest, TheDevicesOwnButtonsSnapAndRecord) {
  OpenDevice(kavrel::UvcFamily::Sam);
  int snaps = 0, records = 0;
  // This fixture does not register the capture module, so the test supplies both commands itself,
  // as counters.
  shell->AddCommand({.id = "capture.snap", .run = [&snaps] { ++snaps; }});
  shell->AddCommand({.id = "capture.record", .run = [&records] { ++records; }});
  LiveSession& session = *Live().Session();
  emit session.CameraEvent(kavrel::kSnapPressed, 0);
  EXPECT_EQ(snaps, 1);
  // Two presses in a row with no recording begun between them: the first request is still pending,
  // so the second adds none.
  emit session.CameraEvent(kavrel::kRecordPressed, 0);
  emit session.CameraEvent(kavrel::kRecordPressed, 0);
  EXPECT_EQ(records, 1) << "a second press before the recording started asks nothing more";
  // The recording counts as started now, which ends the pending request, and the next press runs
  // the command again.
  session.SetActivity(Activity::Recording, true);
  emit session.CameraEvent(kavrel::kRecordPressed, 0);
  EXPECT_EQ(records, 2);
  session.SetActivity(Activity::Recording, false);
  // With this setting the record button no longer runs the record command, and it does not fall
  // back to the snap command either: both counters stay as they were.
  Setting<int>("CameraSidebar/button", 0).Set(1);
  emit session.CameraEvent(kavrel::kRecordPressed, 0);
  EXPECT_EQ(records, 2) << "the record button quick-saves then";
  EXPECT_EQ(snaps, 1);
}

TEST_F(FamilyPaneTest, AHisPresetIsSavedOverwrittenAndLoaded) {
  CameraPane& pane = OpenDevice(kavrel::UvcFamily::His);
  GroupSection& presets = *pane.Section(GroupId::Preset);
  // All three differ from the factory settings of 30 ms, automatic and gain 10, so that loading
  // either entry makes a visible change.
  device->Put(kavrel::his::kExposureMs, 120);
  device->Put(kavrel::his::kAutoExposure, 0);
  device->PutStandard(kavrel::Standard::Gain, 70, kavrel::kFlagManual);
  ASSERT_NO_FATAL_FAILURE(SavePreset(presets, "Bright"));
  auto* list = presets.findChild<QComboBox*>();
  // The factory settings are the first entry and the saved preset the second.
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->itemText(0), "Factory Settings");
  // The file is named after the device as it is shown in the list.
  const QString file = QDir(UserDataFolder()).filePath("Family camera.hpst");
  HisPresets stored;
  ASSERT_EQ(ReadJsonPresetFile(file, stored), 0);
  // Only the saved preset is in the file; the factory settings exist in the list alone.
  ASSERT_EQ(stored.size(), 1u);

  // The factory settings, then the preset again.
  list->setCurrentIndex(0);
  ASSERT_TRUE(ClickButton(presets, "Load"));
  EXPECT_EQ(device->Get(kavrel::his::kExposureMs), 30);
  EXPECT_EQ(device->GetStandard(kavrel::Standard::Gain)->value, 10) << "the gain of the standard control too";
  // The gain is written as the automatic exposure that was loaded with it: on by default, off in the preset.
  EXPECT_EQ(device->Get(kavrel::his::kAutoExposure), 1);
  EXPECT_EQ(device->GetStandard(kavrel::Standard::Gain)->flags, kavrel::kFlagAuto);
  list->setCurrentIndex(1);
  ASSERT_TRUE(ClickButton(presets, "Load"));
  EXPECT_EQ(device->Get(kavrel::his::kExposureMs), 120);
  EXPECT_EQ(device->GetStandard(kavrel::Standard::Gain)->value, 70);
  // The preset was saved with automatic exposure off, so its gain comes back with the manual flag.
  EXPECT_EQ(device->GetStandard(kavrel::Standard::Gain)->flags, kavrel::kFlagManual);

  // Overwriting keeps the name and takes the values.
  device->Put(kavrel::his::kExposureMs, 250);
  // The second entry is still selected from the load above, so that preset is the one overwritten.
  ASSERT_TRUE(ClickButton(presets, "Overwrite"));
  ASSERT_EQ(ReadJsonPresetFile(file, stored), 0);
  EXPECT_EQ(stored[0].name, "Bright");
  EXPECT_EQ(stored[0].values[5], 250);  // "expotime"

  // A damaged file is moved aside, said so, and the next save starts afresh beside it.
  QFile damaged(file);
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
  damaged.write("not a preset file");
  damaged.close();
  // The answer is queued before the reload, because the message appears while the file is being
  // read.
  dialogs.Then([](QDialog& dialog) { EXPECT_TRUE(ClickButton(dialog, "OK")); });
  pane.ReloadAll();
  EXPECT_TRUE(dialogs.IsDone()) << "the user hears that the file was moved";
  // The moved file keeps its name and gets a suffix that varies, hence the wildcard.
  const QStringList aside = QDir(UserDataFolder()).entryList({"Family camera.hpst.unreadable-*"});
  EXPECT_EQ(aside.size(), 1);
}

TEST_F(FamilyPaneTest, AHisPresetManagementWhoseFileCannotBeWrittenStaysOpenWithTheEdits) {
  CameraPane& pane = OpenDevice(kavrel::UvcFamily::His);
  GroupSection& presets = *pane.Section(GroupId::Preset);
  for (const char* name : {"Dim", "Bright"}) {
    dialogs.Then([name](QDialog& dialog) {
      dialog.findChild<QLineEdit*>()->setText(name);
      EXPECT_TRUE(ClickButton(dialog, "OK"));
    });
    ASSERT_TRUE(ClickButton(presets, "Save"));
  }
  // A folder where the file was cannot be written over.
  const QString file = QDir(UserDataFolder()).filePath("Family camera.hpst");
  // The file has to go first, because a folder cannot be made under a name that is taken. From
  // here on, opening that path for writing fails.
  ASSERT_TRUE(QFile::remove(file) && QDir().mkpath(file));
  dialogs.Then([this, &file](QDialog& manager) {
    auto& view = *manager.findChild<QTreeWidget*>();
    // The first item is "Dim". The factory settings are not listed here: one removal from the two
    // saved presets leaves one item.
    view.setCurrentItem(view.topLevelItem(0));
    ClickButton(manager, "Remove");
    // Queued before OK is pressed, for the message that the failed write brings up on top of the
    // manager.
    dialogs.Press("OK");
    ClickButton(manager, "OK");
    EXPECT_TRUE(manager.isVisible()) << "the manager stays open";
    EXPECT_EQ(view.topLevelItemCount(), 1) << "with the removal";
    // With the folder gone the same edits can be written, so the second OK needs no further change
    // and closes the manager.
    EXPECT_TRUE(QDir().rmdir(file));
    ClickButton(manager, "OK");
  });
  ASSERT_TRUE(ClickButton(presets, "Management"));
  EXPECT_TRUE(dialogs.IsDone());
  // Exactly one message: the first OK failed, the second did not.
  EXPECT_EQ(dialogs.Messages(), QStringList{Tr("ids_erropenfile")});
  HisPresets stored;
  // Read from the disk, to show that the removal arrived there and not only in the list.
  ASSERT_EQ(ReadJsonPresetFile(file, stored), 0);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].name, "Bright");
  auto* list = presets.findChild<QComboBox*>();
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->itemText(1), "Bright");
}

TEST_F(FamilyPaneTest, AHisPresetWhoseFileCannotBeWrittenIsNotShownAsSaved) {
  CameraPane& pane = OpenDevice(kavrel::UvcFamily::His);
  GroupSection& presets = *pane.Section(GroupId::Preset);
  // The value by which "Bright" is recognised at the end of the test.
  device->Put(kavrel::his::kExposureMs, 120);
  ASSERT_NO_FATAL_FAILURE(SavePreset(presets, "Bright"));
  auto* list = presets.findChild<QComboBox*>();
  ASSERT_EQ(list->count(), 2);
  // A folder where the file was cannot be written over.
  const QString file = QDir(UserDataFolder()).filePath("Family camera.hpst");
  // A folder under the file's name makes the next write fail, for as long as it exists.
  ASSERT_TRUE(QFile::remove(file) && QDir().mkpath(file));

  // The name prompt stays open with the name until the file can be written.
  dialogs.Then([this, &file, list](QDialog& prompt) {
    prompt.findChild<QLineEdit*>()->setText("Dim");
    // This answers the error message that appears over the prompt, so it must be queued before the
    // prompt's own OK is clicked.
    dialogs.Press("OK");
    ClickButton(prompt, "OK");
    EXPECT_TRUE(prompt.isVisible()) << "the prompt stays open";
    EXPECT_EQ(prompt.findChild<QLineEdit*>()->text(), "Dim");
    // Looked at while the prompt is still open: the list may grow only after the file was written.
    EXPECT_EQ(list->count(), 2) << "no preset is shown that was not saved";
    // Clears the way, so that the second OK saves the name that is still in the field.
    EXPECT_TRUE(QDir().rmdir(file));
    ClickButton(prompt, "OK");
  });
  ASSERT_TRUE(ClickButton(presets, "Save"));
  EXPECT_TRUE(dialogs.IsDone());
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->itemText(2), "Dim");
  HisPresets stored;
  ASSERT_EQ(ReadJsonPresetFile(file, stored), 0);
  EXPECT_EQ(stored.size(), 2u);

  // Overwriting is refused, and the preset keeps what its file holds.
  ASSERT_TRUE(QFile::remove(file) && QDir().mkpath(file));
  list->setCurrentIndex(1);
  // 250 is what the refused overwrite would have stored.
  device->Put(kavrel::his::kExposureMs, 250);
  dialogs.Press("OK");
  ASSERT_TRUE(ClickButton(presets, "Overwrite"));
  // A third value, so that the 120 found after loading comes from the preset: 250 would mean that
  // the overwrite was kept in memory, and 30 that nothing was loaded.
  device->Put(kavrel::his::kExposureMs, 30);
  ASSERT_TRUE(ClickButton(presets, "Load"));
  EXPECT_EQ(device->Get(kavrel::his::kExposureMs), 120);
  EXPECT_TRUE(QDir().rmdir(file));
  // One message for the failed save and one for the failed overwrite.
  EXPECT_EQ(dialogs.Messages(), QStringList(2, Tr("ids_erropenfile")));
}

TEST_F(FamilyPaneTest, ThePaneIsNeverNarrowerThanTheButtonTextsNeed) {
  CameraPane& pane = OpenDevice(kavrel::UvcFamily::His);
  // Only what is on the screen takes room.
  shell->MainWindow()->show();
  // Gives the layout its turn, both here and after the resize; the widths read before that would
  // be stale.
  QCoreApplication::processEvents();
  // Asks for 190 pixels, or for the pane's own minimum if that is larger. If the minimum were too
  // small, the buttons checked below would be squeezed.
  pane.resize(std::max(190, pane.minimumSizeHint().width()), pane.height());
  QCoreApplication::processEvents();
  for (QPushButton* button : pane.Section(GroupId::Preset)->findChildren<QPushButton*>()) {
    // A hidden button is not laid out, so its width says nothing.
    if (!button->isVisible()) continue;
    EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
    // The button's right edge, in the pane's coordinates, must not pass the visible part.
    EXPECT_LE(button->mapTo(&pane, QPoint(button->width(), 0)).x(), pane.viewport()->width())
        << button->text().toStdString() << " ends inside the pane";
  }
}

TEST_F(FamilyPaneTest, AHisDeviceShowsItsBitRateAndLightAsTheyAreAndACodecWhereItsPathSaysSo) {
  {
    CameraPane& pane = OpenDevice(kavrel::UvcFamily::His);
    EXPECT_FALSE(pane.Section(GroupId::Codec));
    ASSERT_TRUE(pane.Section(GroupId::Bandwidth));
    SliderRow& rate = Row(pane, Tr("ids_bitratelabel"));
    EXPECT_EQ(rate.Slider().maximum(), 3);
    rate.Slider().setValue(3);
    EXPECT_EQ(device->Get(kavrel::his::kBitRate), 3);
    // Levels of the device's own, not kilobits.
    EXPECT_EQ(rate.ValueText().text(), "3");
    Row(pane, Tr("ids_lightlevel")).Slider().setValue(2);
    EXPECT_EQ(device->Get(kavrel::his::kLightSource), 2);
    // The ends of the slider carry words, though the values between them are plain levels.
    EXPECT_EQ(Row(pane, Tr("ids_lightlevel")).EndTexts(), (std::pair<QString, QString>{"Off", "High"}));
    auto& grey = *pane.Section(GroupId::ColourMode)->findChild<ChoiceRow*>();
    // The second entry is grey. The his device is told of it through a property of its own.
    grey.setCurrentIndex(1);
    emit grey.activated(1);
    EXPECT_EQ(device->Get(kavrel::his::kGrey), 1);
    Live().Close();
  }
  // `codecs` is empty here as above, so the different device path is what brings the codec group.
  EXPECT_TRUE(OpenDevice(kavrel::UvcFamily::His, kavrel::his::kNewerGeneration, "usb-vid_a547&pid_0001")
                  .Section(GroupId::Codec));
  Live().Close();
  // Nor bit rate nor light source for the older generations, which the layout of their own leaves without them.
  CameraPane& older = OpenDevice(kavrel::UvcFamily::His, kavrel::his::kSwitchingGeneration);
  EXPECT_FALSE(older.Section(GroupId::Bandwidth));
  EXPECT_FALSE(older.Section(GroupId::LightSource));
}

TEST_F(FamilyPaneTest, TheLightFollowsALevelChangedAtTheDeviceWhileItsGroupIsOpen) {
  // The property numbers are converted to unsigned so that both pairs have the same type, which
  // the braced list needs.
  for (const auto& [family, light] : {std::pair{kavrel::UvcFamily::Sam, unsigned{kavrel::sam::kLightSource}},
                                      std::pair{kavrel::UvcFamily::His, unsigned{kavrel::his::kLightSource}}}) {
    SCOPED_TRACE(static_cast<int>(family));
    CameraPane& pane = OpenDevice(family);
    GroupSection& group = *pane.Section(GroupId::LightSource);
    SliderRow& level = Row(pane, Tr("ids_lightlevel"));
    // Changed at the device without an event or a reload: the open group has to find it by asking.
    device->Put(light, 4);
    EXPECT_TRUE(WaitFor([&] { return level.Slider().value() == 4; }));
    group.SetCollapsed(true);
    device->Put(light, 1);
    // A fixed wait, because the test is that nothing happens, and there is no condition to wait
    // for.
    QTest::qWait(1500);
    EXPECT_EQ(level.Slider().value(), 4) << "a closed group asks nothing";
    group.SetCollapsed(false);
    // Once unfolded, the group asks again and catches up with the change that it missed.
    EXPECT_TRUE(WaitFor([&] { return level.Slider().value() == 1; }));
    Live().Close();
  }
}

TEST_F(FamilyPaneTest, ASamDeviceWithTwoFormatsChoosesAmongThemAndDefaultsToTheFirst) {
  EXPECT_FALSE(OpenDevice(kavrel::UvcFamily::Sam).Section(GroupId::Codec)) << "one format is no choice";
  Live().Close();
  // Four characters each, the first in the lowest byte: 0x4D is M, 0x4A is J, and so on, which
  // gives the texts that the list shows.
  const uint32_t mjpg = 0x47504A4D, yuyv = 0x56595559;
  // Set before opening, as the source copies the formats then and starts with the first.
  codecs = {mjpg, yuyv};
  CameraPane& pane = OpenDevice(kavrel::UvcFamily::Sam);
  ASSERT_TRUE(pane.Section(GroupId::Codec));
  auto& list = *pane.Section(GroupId::Codec)->findChild<QComboBox*>();
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(list.itemText(0), "MJPG");
  EXPECT_EQ(list.currentIndex(), 0);
  list.setCurrentIndex(1);
  emit list.activated(1);
  // The cast to a reference throws if the session has another source, so a wrong setup fails at
  // once.
  auto& source = dynamic_cast<FakeFamilySource&>(Live().Session()->Source());
  EXPECT_EQ(source.codec, yuyv);
  EXPECT_EQ(list.currentText(), "YUYV");
  ASSERT_TRUE(ClickButton(pane.Section(GroupId::Codec)->Body(), "Default"));
  // Default goes back to the first format of the list, from the second one chosen above.
  EXPECT_EQ(source.codec, mjpg);
}

TEST_F(FamilyPaneTest, ASamDeviceTakesSwitchesAndKeepsItsOwnFlatFieldInAFile) {
  CameraPane& pane = OpenDevice(kavrel::UvcFamily::Sam);
  ASSERT_TRUE(pane.Section(GroupId::FlatField));
  CameraGroup& group = pane.Section(GroupId::FlatField)->Body();
  auto& enable = *group.findChild<QCheckBox*>();
  // Enabling and exporting both need a flat field, so both are locked until one is taken or
  // imported.
  EXPECT_FALSE(enable.isEnabled()) << "there is no flat field yet";
  QPushButton* exporting = nullptr;
  for (QPushButton* button : group.findChildren<QPushButton*>()) {
    if (button->text() == Tr("ids_export")) exporting = button;
  }
  ASSERT_TRUE(exporting);
  EXPECT_FALSE(exporting->isEnabled());
  group.findChild<QSpinBox*>()->setValue(3);
  ASSERT_TRUE(ClickButton(group, "Capture"));
  ASSERT_TRUE(WaitFor([&] { return enable.isEnabled(); }));
  // Taking a flat field does not switch it on; that is left to the user.
  EXPECT_FALSE(enable.isChecked());
  enable.click();
  // The property tells three states apart here: 1 is a flat field in use, and 2, seen after the
  // import below, is one that is present but off.
  EXPECT_EQ(device->Get(kavrel::sam::kFlatField), 1);
  EXPECT_TRUE(enable.isChecked());

  QTemporaryDir folder;
  const QString path = folder.filePath("flat.ffc");
  dialogs.ChooseFile(path);
  ASSERT_TRUE(ClickButton(group, "Export"));
  ASSERT_TRUE(QFileInfo::exists(path));
  // Another device, which has none yet, takes it from the file, and it is there at once.
  Live().Close();
  CameraPane& again = OpenDevice(kavrel::UvcFamily::Sam);
  CameraGroup& fresh = again.Section(GroupId::FlatField)->Body();
  auto& freshEnable = *fresh.findChild<QCheckBox*>();
  ASSERT_FALSE(freshEnable.isEnabled());
  dialogs.ChooseFile(path);
  ASSERT_TRUE(ClickButton(fresh, "Import"));
  EXPECT_TRUE(dialogs.Messages().isEmpty());
  EXPECT_TRUE(freshEnable.isEnabled());
  EXPECT_EQ(device->Get(kavrel::sam::kFlatField), 2);

  // A flat field of another size than the video does not fit, and one that is no flat field is refused otherwise;
  // both leave the device's as it was.
  ASSERT_EQ(Live().Session()->SetResolution(1), ORVEX_S_OK);
  QFile junk(folder.filePath("junk.ffc"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a flat field");
  junk.close();
  // The order matters for the messages compared below: first the file of the wrong size, then the
  // one that cannot be read as a flat field.
  for (const QString& file : {path, junk.fileName()}) {
    dialogs.ChooseFile(file);
    dialogs.Press("OK");
    ASSERT_TRUE(ClickButton(fresh, "Import"));
  }
  EXPECT_EQ(dialogs.Messages(), (QStringList{Tr("ids_dfcimportmis"), Tr("ids_dfcimportfail")}));
  EXPECT_EQ(device->Get(kavrel::sam::kFlatField), 2);
  // The device's flat field cannot be looked at directly, so it is exported again; equal bytes
  // show that neither refused import touched it.
  const QString secondPath = folder.filePath("again.ffc");
  dialogs.ChooseFile(secondPath);
  ASSERT_TRUE(ClickButton(fresh, "Export"));
  QFile first(path), second(secondPath);
  ASSERT_TRUE(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
  EXPECT_EQ(first.readAll(), second.readAll());
}

TEST_F(FamilyPaneTest, ASamDevicesHistogramFollowsTheGreyVideoThatTheViewerMakes) {
  CameraPane& pane = OpenDevice(kavrel::UvcFamily::Sam);
  ASSERT_TRUE(pane.Section(GroupId::ColourMode) && pane.Section(GroupId::Histogram));
  auto& mode = *pane.Section(GroupId::ColourMode)->findChild<ChoiceRow*>();
  // The second list of the group is the one with the channels. `value` gives null if it is
  // missing, where indexing would fail.
  auto* channels = pane.Section(GroupId::Histogram)->findChildren<QComboBox*>().value(1);
  ASSERT_TRUE(channels);
  const auto shown = [channels] {
    QStringList texts;
    for (int index = 0; index < channels->count(); ++index) texts << channels->itemText(index);
    return texts;
  };
  EXPECT_EQ(shown().size(), 4);
  mode.setCurrentIndex(1);
  emit mode.activated(1);
  // A grey picture has a single channel, so the four entries shrink to one.
  EXPECT_EQ(shown(), QStringList{Tr("ids_channelgrey")});
  mode.setCurrentIndex(0);
  emit mode.activated(0);
  EXPECT_EQ(shown().size(), 4);
  // Back in colour, the list returns to all channels and not to whichever entry happens to be
  // first after the refill.
  EXPECT_EQ(channels->currentText(), Tr("ids_channelall"));
}

TEST_F(FamilyPaneTest, AHisDeviceHasItsFlatFieldTakenAndAppliedByTheViewer) {
  CameraPane& pane = OpenDevice(kavrel::UvcFamily::His);
  ASSERT_TRUE(pane.Section(GroupId::FlatField));
  CameraGroup& group = pane.Section(GroupId::FlatField)->Body();
  // Lit unevenly: the left half gets half the light of the right.
  const auto deliver = [this] {
    LiveSession& session = *Live().Session();
    // Counted before the delivery, so that the wait ends with this frame and not with an earlier
    // one.
    const uint64_t wanted = session.ShownFrames() + 1;
    ImageDib picture = ImageDib::Create(4, 2, {24});
    for (int y = 0; y < 2; ++y) {
      // A row is 4 pixels of 3 bytes, so the bytes below 6 are the left two pixels.
      for (int i = 0; i < 12; ++i) picture.Row(y)[i] = i < 6 ? 50 : 100;
    }
    Fake().Deliver(kavrel::Frame{.image = Share(std::move(picture))});
    EXPECT_TRUE(WaitFor([&] { return session.ShownFrames() >= wanted; }));
    const uint8_t* row = session.CurrentFrame().image->Row(1);
    return std::array{row[0], row[11]};
  };
  // Two frames are asked for, so the two deliveries below complete the capture.
  group.findChild<QSpinBox*>()->setValue(2);
  ASSERT_TRUE(ClickButton(group, "Capture"));
  deliver();
  deliver();
  auto& enable = *group.findChild<QCheckBox*>();
  ASSERT_TRUE(WaitFor([&] { return enable.isEnabled(); }));
  enable.click();
  // The mean is (50 + 100) / 2 = 75. The left half is scaled by 75 / 50 and the right by 75 / 100,
  // so both come out at 75.
  EXPECT_EQ(deliver(), (std::array<uint8_t, 2>{75, 75}));
  enable.click();
  // Switched off, the picture passes unchanged, though the flat field is still there.
  EXPECT_EQ(deliver(), (std::array<uint8_t, 2>{50, 100}));

  // Its file is offered as a flat field's, as a sam device's is.
  QStringList offered;
  // The dialog is only asked for its filters and then dismissed, so nothing is imported.
  dialogs.Then([&offered](QDialog& dialog) {
    offered = static_cast<QFileDialog&>(dialog).nameFilters();
    dialog.reject();
  });
  ASSERT_TRUE(ClickButton(group, "Import"));
  EXPECT_EQ(offered.value(0), QStringLiteral("FFC Files (*.ffc)"));
}

TEST_F(FamilyPaneTest, AnFbsDeviceTurnsItsOwnPictureGreyOrNegative) {
  CameraPane& pane = OpenDevice(kavrel::UvcFamily::Fbs);
  ASSERT_TRUE(pane.Section(GroupId::ColourMode));
  auto& mode = *pane.Section(GroupId::ColourMode)->findChild<ChoiceRow*>();
  ASSERT_EQ(mode.count(), 3);
  // Starts with the last entry, so that the final choice of 0 is a real change and not the state
  // that the device began with. The index of each entry is also the value the device gets.
  for (const int choice : {2, 1, 0}) {
    mode.setCurrentIndex(choice);
    emit mode.activated(choice);
    EXPECT_EQ(device->Get(kavrel::fbs::kColourMode), choice);
  }
}

}  // namespace
}  // namespace skylarq::camera
