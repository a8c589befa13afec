// The camera pane over a network camera whose parameters a test holds.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <map>

#include "tests/viewer/camera/fake_net_source.h"
#include "tests/viewer/camera/pane_sliders.h"
#include "tests/viewer/support/dialog_script.h"
#include "tests/viewer/support/live/live_test.h"
#include "viewer/camera/camera_exposure.h"
#include "viewer/camera/camera_pane.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/camera/slider_row.h"
#include "viewer/capture/capture.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq::camera {
namespace {

// Both helpers look the pane up through the main window, so OpenCamera has to run before either of
// them.
class NetPaneTest : public FakeNetCameraTest {
 protected:
  /// The size of what the Snap button of the capture group gives, with the video at 320 x 240.
  QSize Snapped() {
    // The new size reaches the snap only with a frame, so the order is fixed: set the resolution,
    // let one frame through, then click.
    EXPECT_EQ(Live().Session()->SetResolution(1), ORVEX_S_OK);
    NextFrame();
    GroupSection& capture = *shell->MainWindow()->findChild<CameraPane*>()->Section(GroupId::Capture);
    for (QPushButton* button : capture.findChildren<QPushButton*>()) {
      if (button->text() == "Snap") button->click();
    }
    // The still arrives later, so the helper waits for it. On a timeout it returns a default
    // QSize, which is invalid and equals no expected size, so the caller's comparison fails. The
    // wait is for exactly one document, so it tells something only if no still was there before,
    // which allows one call per test.
    if (!WaitFor([&] { return shell->StillDocuments().size() == 1; })) return {};
    return shell->StillDocuments().front()->Image()->Size();
  }

  // The capture group holds more than one combo box, so the list is found through the label whose
  // buddy it is. The result is null when no label has the caption or its buddy is no combo box,
  // and callers assert on it before use.
  QComboBox* StillList() {
    GroupSection& capture = *shell->MainWindow()->findChild<CameraPane*>()->Section(GroupId::Capture);
    for (QLabel* label : capture.findChildren<QLabel*>()) {
      if (label->text() == Tr("ids_stillresolution")) return qobject_cast<QComboBox*>(label->buddy());
    }
    return nullptr;
  }
};

TEST_F(NetPaneTest, ACameraWithoutStillsOfItsOwnSnapsItsVideo) {
  OpenCamera(0);
  EXPECT_EQ(Snapped(), QSize(320, 240));
  QComboBox* still = StillList();
  ASSERT_TRUE(still);
  EXPECT_EQ(still->count(), 2) << "the video sizes";
  // The two video sizes are listed for information only: without stills of its own the camera's
  // snap follows the video size.
  EXPECT_FALSE(still->isEnabled());
}

TEST_F(NetPaneTest, ACameraThatTakesItsOwnStillsIsAskedForEverySnap) {
  OpenCamera(QUINTEL_FLAG_OWN_STILLS);
  // This differs from the 320 x 240 of the video, so the size of the document tells whether the
  // camera or the video supplied the still.
  camera->captureSize = {{640, 480}};
  EXPECT_EQ(Snapped(), QSize(640, 480));
  QComboBox* still = StillList();
  ASSERT_TRUE(still);
  EXPECT_EQ(still->count(), 1) << "the size of its stills";
  EXPECT_EQ(still->currentText(), SizeText({640, 480}));
  EXPECT_TRUE(still->isEnabled());

  // A recording holds the video size, which it depends on, but not the still; a still on its way holds both.
  LiveSession& session = *Live().Session();
  // The first combo box that findChild meets in the group is the one for the video size.
  QComboBox& resolution =
      *shell->MainWindow()->findChild<CameraPane*>()->Section(GroupId::Capture)->findChild<QComboBox*>();
  // Each pair holds the expected enabled state of the video size first and of the still size
  // second. Recording gives {false, true}, a pending still {false, false}.
  const std::pair<Activity, std::pair<bool, bool>> kCases[] = {{Activity::Recording, {false, true}},
                                                               {Activity::StillPending, {false, false}}};
  for (const auto& [activity, usable] : kCases) {
    session.SetActivity(activity, true);
    EXPECT_EQ(std::pair(resolution.isEnabled(), still->isEnabled()), usable) << static_cast<int>(activity);
    // Each activity is taken back before the next starts, so the second case is not blurred by the
    // first, and the lists must come back by themselves.
    session.SetActivity(activity, false);
    EXPECT_TRUE(resolution.isEnabled() && still->isEnabled());
  }
}

TEST_F(NetPaneTest, ReportsOfParametersMoveTheirRowsAndStrayCodesChangeNothing) {
  CameraPane& pane = OpenCamera(QUINTEL_FLAG_WB_GAINS);
  SliderRow& gain = Row(pane, "Gain");
  gain.Slider().setValue(800);
  EXPECT_EQ(camera->values[QUINTEL_PARA_GAIN], 800);

  // The camera's value changes without a report. A row that read the camera again on a stray code
  // would show 400, so the 800 expected below proves that no such read took place.
  camera->values[QUINTEL_PARA_GAIN] = 400;
  for (GroupSection* section : pane.Sections()) {
    // Codes beyond the record, and a parameter that the camera lacks, reach nothing.
    for (const unsigned stray : {64u, 0xFFFFu, unsigned{QUINTEL_PARA_HUE}}) section->Body().OnCameraEvent(stray);
  }
  EXPECT_EQ(gain.Slider().value(), 800);
  // The report goes to each section, as the pane has several and only the one that owns the gain
  // should react.
  for (GroupSection* section : pane.Sections()) section->Body().OnCameraEvent(QUINTEL_PARA_GAIN);
  EXPECT_EQ(gain.Slider().value(), 400);
  // While the user drags, what the camera reports of that value moves neither the slider nor its text; the release
  // shows what the camera took.
  gain.Slider().setSliderDown(true);
  gain.Slider().setValue(900);
  // Taken during the drag, so the later comparison holds whatever format the text has.
  const QString dragged = gain.ValueText().text();
  camera->values[QUINTEL_PARA_GAIN] = 300;
  for (GroupSection* section : pane.Sections()) section->Body().OnCameraEvent(QUINTEL_PARA_GAIN);
  EXPECT_EQ(gain.Slider().value(), 900);
  EXPECT_EQ(gain.ValueText().text(), dragged);
  // Letting go ends the hold on reports: the row reads the camera and shows 300, not the dragged
  // 900.
  gain.Slider().setSliderDown(false);
  EXPECT_EQ(gain.Slider().value(), 300);
  EXPECT_EQ(gain.ValueText().text(), "300%");
  // A camera that holds all its colour settings still shows them, none the user's.
  ASSERT_TRUE(pane.Section(GroupId::ColourAdjust));
  GroupSection& colour = *pane.Section(GroupId::ColourAdjust);
  for (const SliderRow* row : colour.Body().findChildren<SliderRow*>()) EXPECT_FALSE(row->isEnabled());
  for (const QPushButton* button : colour.Body().findChildren<QPushButton*>()) EXPECT_FALSE(button->isEnabled());
}

TEST_F(NetPaneTest, ABalanceModeOtherThanManualTakesTheGainsFromTheUser) {
  CameraPane& pane = OpenCamera(QUINTEL_FLAG_WB_GAINS | QUINTEL_FLAG_AWB_MODES);
  SliderRow& red = Row(pane, "Red");
  EXPECT_TRUE(red.isEnabled());
  auto* mode = pane.Section(GroupId::WhiteBalance)->findChild<QComboBox*>();
  ASSERT_NE(mode, nullptr);
  // The entries carry the camera's own mode number as item data, so the mode is looked up by value
  // 2 and not by position. The activated signal is then emitted by hand, because setCurrentIndex
  // does not emit it.
  mode->setCurrentIndex(mode->findData(2));
  emit mode->activated(mode->currentIndex());
  EXPECT_EQ(camera->values[QUINTEL_PARA_AWB], 2);
  EXPECT_FALSE(red.isEnabled());
  // The camera went back to manual by itself.
  camera->values[QUINTEL_PARA_AWB] = 0;
  // One report of the mode has to update both the list and the gains that depend on it: 0 is
  // manual, so red becomes the user's again.
  pane.Section(GroupId::WhiteBalance)->Body().OnCameraEvent(QUINTEL_PARA_AWB);
  EXPECT_TRUE(red.isEnabled());
  EXPECT_EQ(mode->currentData().toInt(), 0);
}

// The numbers act as a mark for fixed, the minimum, the maximum and the default. For the
// temperature the slider thus ends at 15000 and the Default button sends 6503.
constexpr QuintelParameter kTemperature{0, 2000, 15000, 6503};
constexpr QuintelParameter kTint{0, 200, 2500, 1000};
// The 1 in front takes the parameter from the user. The zeros leave it no range, and its default
// is 0.
constexpr QuintelParameter kFixed{1, 0, 0, 0};

// Temperature and tint form one setting: a fixed tint disables the temperature too, even though
// the temperature's own record is free. A balance that is locked on does the same to both.
TEST_F(NetPaneTest, TemperatureAndTintAreTheUsersOnlyTogetherAndWhileTheCameraLetsThem) {
  const struct {
    const char* what;
    FakeNetSource::Parameters parameters;
    // The expected enabled states, in order, of the temperature row, the White Balance button and
    // the Default button.
    bool temperature, once, defaults;
  } kCases[] = {
      {"both free", {{QUINTEL_PARA_TEMPERATURE, kTemperature}, {QUINTEL_PARA_TINT, kTint}}, true, true, true},
      {"tint fixed", {{QUINTEL_PARA_TEMPERATURE, kTemperature}, {QUINTEL_PARA_TINT, kFixed}}, false, false, false},
      {"balance locked on",
       {{QUINTEL_PARA_TEMPERATURE, kTemperature}, {QUINTEL_PARA_TINT, kTint}, {QUINTEL_PARA_AWB, {1, 0, 1, 1}}},
       false,
       false,
       false},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.what);
    CameraPane& pane = OpenCamera(0, test.parameters);
    GroupSection& balance = *pane.Section(GroupId::WhiteBalance);
    EXPECT_EQ(Row(pane, "Color Temperature").isEnabled(), test.temperature);
    const auto enabled = [&balance](const QString& text) {
      for (QPushButton* button : balance.Body().findChildren<QPushButton*>()) {
        // The text is a copy, so removing the mark of the key leaves the button as it is.
        if (button->text().remove('&') == text) return button->isEnabled();
      }
      // A missing button is recorded as a failure of its own. The false returned after it would
      // otherwise pass unnoticed in the cases that expect a disabled button.
      ADD_FAILURE() << "no button " << text.toStdString();
      return false;
    };
    EXPECT_EQ(enabled("White Balance"), test.once);
    EXPECT_EQ(enabled("Default"), test.defaults);
    Live().Close();
  }
}

TEST_F(NetPaneTest, TemperatureAndTintSpanTheWholeBalanceWhateverTheRecordSays) {
  CameraPane& pane =
      OpenCamera(0, {{QUINTEL_PARA_TEMPERATURE, {0, 2500, 10000, 5000}}, {QUINTEL_PARA_TINT, {0, 500, 1500, 900}}});
  SliderRow& temperature = Row(pane, "Color Temperature");
  SliderRow& tint = Row(pane, "Tint");
  // The record says 2500 to 10000 and 500 to 1500, but the sliders keep the full 2000 to 15000 and
  // 200 to 2500.
  EXPECT_EQ(temperature.Slider().minimum(), 2000);
  EXPECT_EQ(temperature.Slider().maximum(), 15000);
  EXPECT_EQ(tint.Slider().minimum(), 200);
  EXPECT_EQ(tint.Slider().maximum(), 2500);
  // This is below the record's minimum of 2500 and still has to arrive unclamped.
  temperature.Slider().setValue(2200);
  EXPECT_EQ(camera->values[QUINTEL_PARA_TEMPERATURE], 2200);
  // Defaults are still the camera's own.
  ASSERT_TRUE(ClickButton(pane.Section(GroupId::WhiteBalance)->Body(), "Default"));
  EXPECT_EQ(camera->values[QUINTEL_PARA_TEMPERATURE], 5000);
  EXPECT_EQ(camera->values[QUINTEL_PARA_TINT], 900);
}

TEST_F(NetPaneTest, ACameraWithBalanceModesGetsTheModesWithOrWithoutGainsAndShowsAHeldModeAsItStands) {
  {
    // No gains of its own: the modes are the user's, the gains stay in sight, held, and there is nothing to restore.
    CameraPane& pane =
        OpenCamera(QUINTEL_FLAG_AWB_MODES, {{QUINTEL_PARA_TEMPERATURE, kTemperature}, {QUINTEL_PARA_TINT, kTint}});
    ASSERT_TRUE(pane.Section(GroupId::WhiteBalance));
    GroupSection& balance = *pane.Section(GroupId::WhiteBalance);
    // The record offers temperature and tint, but the mode flag decides the style, so the first
    // row is a gain. On an empty list value(0) gives null, which makes the comparison fail instead
    // of reading past the end.
    EXPECT_EQ(balance.Body().findChildren<SliderRow*>().value(0), &Row(pane, "Red"));
    auto* mode = balance.Body().findChild<QComboBox*>();
    ASSERT_NE(mode, nullptr);
    EXPECT_TRUE(mode->isEnabled());
    // Mode 0 is manual, which frees the gains on a camera with the gain flag. Here that flag is
    // absent, so red stays disabled even in manual.
    mode->setCurrentIndex(mode->findData(0));
    emit mode->activated(mode->currentIndex());
    EXPECT_EQ(camera->values[QUINTEL_PARA_AWB], 0);
    EXPECT_FALSE(Row(pane, "Red").isEnabled());
    mode->setCurrentIndex(mode->findData(2));
    emit mode->activated(mode->currentIndex());
    EXPECT_EQ(camera->values[QUINTEL_PARA_AWB], 2);
    for (const QPushButton* button : balance.Body().findChildren<QPushButton*>()) EXPECT_FALSE(button->isEnabled());
    Live().Close();
  }
  {
    CameraPane& pane = OpenCamera(QUINTEL_FLAG_WB_GAINS | QUINTEL_FLAG_AWB_MODES, {{QUINTEL_PARA_AWB, {1, 0, 2, 1}}});
    // Lets the fake answer reads of a parameter that is marked fixed; the pane can then learn a
    // held mode that differs from the record's default.
    camera->readsFixed = true;
    camera->values[QUINTEL_PARA_AWB] = 2;
    GroupSection& balance = *pane.Section(GroupId::WhiteBalance);
    // The pane was opened before the value was set, so it must read again. The list then shows the
    // camera's 2, ROI, and not the record's default of 1.
    balance.Body().Refresh();
    auto* mode = balance.Body().findChild<QComboBox*>();
    ASSERT_NE(mode, nullptr);
    EXPECT_FALSE(mode->isEnabled());
    EXPECT_EQ(mode->currentText(), "ROI");
    EXPECT_FALSE(Row(pane, "Red").isEnabled());
    Live().Close();
  }
}

TEST_F(NetPaneTest, DefaultsRestoreTheCamerasOwnBalanceMode) {
  // The gains are the camera's own; only the mode can go back.
  CameraPane& pane = OpenCamera(QUINTEL_FLAG_WB_GAINS | QUINTEL_FLAG_AWB_MODES, {{QUINTEL_PARA_AWB, {0, 0, 2, 1}},
                                                                                 {QUINTEL_PARA_RED, kFixed},
                                                                                 {QUINTEL_PARA_GREEN, kFixed},
                                                                                 {QUINTEL_PARA_BLUE, kFixed}});
  ASSERT_TRUE(pane.Section(GroupId::WhiteBalance));
  GroupSection& balance = *pane.Section(GroupId::WhiteBalance);
  auto* mode = balance.findChild<QComboBox*>();
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->currentText(), "Global Auto");
  // Moves the mode away from its default of 1, so that the press of Default below has something to
  // bring back.
  mode->setCurrentIndex(mode->findData(0));
  emit mode->activated(mode->currentIndex());
  EXPECT_EQ(camera->values[QUINTEL_PARA_AWB], 0);
  // The button works although all three gains are fixed: one value that can go back is enough. The
  // mode runs 1, 0, 1.
  ASSERT_TRUE(ClickButton(balance.Body(), "Default"));
  EXPECT_EQ(camera->values[QUINTEL_PARA_AWB], 1);
  EXPECT_EQ(mode->currentText(), "Global Auto");
}

TEST_F(NetPaneTest, AUvcStyleCameraBalancesByTemperatureWithASwitch) {
  CameraPane& pane = OpenCamera(
      QUINTEL_FLAG_UVC,
      {{QUINTEL_PARA_TEMPERATURE, kTemperature}, {QUINTEL_PARA_TINT, kTint}, {QUINTEL_PARA_AWB, {0, 0, 1, 1}}});
  GroupSection& balance = *pane.Section(GroupId::WhiteBalance);
  // Row throws when no slider has the caption, so the exception is the proof that the tint is
  // absent, although the record lists it as free.
  EXPECT_THROW(Row(pane, "Tint"), std::runtime_error) << "such cameras have a temperature only";
  auto* automatic = balance.Body().findChild<QCheckBox*>();
  ASSERT_NE(automatic, nullptr);
  EXPECT_TRUE(automatic->isChecked());
  SliderRow& temperature = Row(pane, "Color Temperature");
  EXPECT_FALSE(temperature.isEnabled());
  // The balance starts on, as its default is 1, and holds the temperature. One click sends 0 and
  // frees the row without a report from the camera.
  automatic->click();
  EXPECT_EQ(camera->values[QUINTEL_PARA_AWB], 0);
  EXPECT_TRUE(temperature.isEnabled());
  temperature.Slider().setValue(temperature.Slider().maximum());
  EXPECT_EQ(camera->values[QUINTEL_PARA_TEMPERATURE], 15000);
  // Default restores both parts, 6503 and the switch. As the switch comes back on, the temperature
  // is locked again.
  ASSERT_TRUE(ClickButton(balance.Body(), "Default"));
  EXPECT_EQ(camera->values[QUINTEL_PARA_TEMPERATURE], 6503);
  EXPECT_EQ(camera->values[QUINTEL_PARA_AWB], 1);
  EXPECT_TRUE(automatic->isChecked());
  EXPECT_FALSE(temperature.isEnabled());
}

TEST_F(NetPaneTest, AUvcStyleCameraWhoseBalanceIsHeldOnKeepsItsTemperature) {
  CameraPane& pane =
      OpenCamera(QUINTEL_FLAG_UVC, {{QUINTEL_PARA_TEMPERATURE, kTemperature}, {QUINTEL_PARA_AWB, {1, 0, 1, 1}}});
  ASSERT_TRUE(pane.Section(GroupId::WhiteBalance));
  EXPECT_FALSE(Row(pane, "Color Temperature").isEnabled()) << "the camera balances by itself for good";
}

TEST_F(NetPaneTest, AGreyCameraTakesContrastButNoHueAndShowsItsWhiteBalanceGreyed) {
  // No balance of any kind: the camera sees no colours.
  for (const uint32_t flags : {0u, uint32_t{QUINTEL_FLAG_WB_GAINS}, uint32_t{QUINTEL_FLAG_AWB_SWITCH},
                               uint32_t{QUINTEL_FLAG_AWB_SWITCH | QUINTEL_FLAG_WB_GAINS},
                               uint32_t{QUINTEL_FLAG_AWB_MODES}, uint32_t{QUINTEL_FLAG_UVC}}) {
    SCOPED_TRACE(flags);
    CameraPane& pane = OpenCamera(flags, {{QUINTEL_PARA_HUE, {0, -180, 180, 0}},
                                          {QUINTEL_PARA_CONTRAST, {0, -255, 255, 0}},
                                          {QUINTEL_PARA_AWB, kFixed},
                                          {QUINTEL_PARA_RED, kFixed},
                                          {QUINTEL_PARA_GREEN, kFixed},
                                          {QUINTEL_PARA_BLUE, kFixed}});
    GroupSection* balance = pane.Section(GroupId::WhiteBalance);
    ASSERT_TRUE(balance);
    const QList<QWidget*> controls = balance->Body().findChildren<QWidget*>();
    // Makes sure that there is at least one slider, as the loop below would pass on a group
    // without controls.
    ASSERT_TRUE(std::ranges::any_of(controls, [](QWidget* one) { return qobject_cast<SliderRow*>(one); }));
    for (QWidget* control : controls) {
      // The list of all widgets also holds labels and containers, which may stay enabled, so only
      // sliders, buttons and combo boxes are checked. QAbstractButton covers check boxes as well
      // as push buttons.
      if (qobject_cast<SliderRow*>(control) || qobject_cast<QAbstractButton*>(control) ||
          qobject_cast<QComboBox*>(control)) {
        EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
      }
    }
    ASSERT_TRUE(pane.Section(GroupId::ColourAdjust));
    EXPECT_FALSE(Row(pane, "Hue").isEnabled());
    ASSERT_TRUE(Row(pane, "Contrast").isEnabled());
    Row(pane, "Contrast").Slider().setValue(30);
    EXPECT_EQ(camera->values[QUINTEL_PARA_CONTRAST], 30);
    Live().Close();
  }
}

TEST_F(NetPaneTest, TheLiveWindowFollowsAVideoSizeThatTheCameraChose) {
  CameraPane& pane = OpenCamera(0);
  auto* resolution = pane.Section(GroupId::Capture)->findChild<QComboBox*>();
  ASSERT_NE(resolution, nullptr);
  EXPECT_EQ(resolution->currentIndex(), 0);
  // The camera moves to the second size by itself. The report must change the session's geometry
  // as well as the list, or the two would disagree about the video.
  camera->values[QUINTEL_PARA_RESOLUTION] = 1;
  pane.Section(GroupId::Capture)->Body().OnCameraEvent(QUINTEL_PARA_RESOLUTION);
  EXPECT_EQ(Live().Session()->Geometry().resolutionIndex, 1);
  EXPECT_EQ(resolution->currentIndex(), 1);

  // A report of a size that the record marks fixed is ignored, even where the library still answers its reads.
  camera->Fix(QUINTEL_PARA_RESOLUTION);
  // With reads refused, the index would stay at 1 for that reason alone. Answering them shows that
  // the fixed mark itself stops the report.
  camera->readsFixed = true;
  camera->values[QUINTEL_PARA_RESOLUTION] = 0;
  pane.Section(GroupId::Capture)->Body().OnCameraEvent(QUINTEL_PARA_RESOLUTION);
  EXPECT_EQ(Live().Session()->Geometry().resolutionIndex, 1);
  EXPECT_EQ(resolution->currentIndex(), 1);
}

// Finds a check box by its caption without the mark of its key. It throws when there is none, so
// the returned reference is always to a box in the section.
QCheckBox& Box(GroupSection& section, const QString& text) {
  for (QCheckBox* box : section.Body().findChildren<QCheckBox*>()) {
    if (box->text().remove('&') == text) return *box;
  }
  throw std::runtime_error("There is no such box.");
}

// A free on/off parameter, running from 0 to 1 and off by default.
constexpr QuintelParameter kSwitch{0, 0, 1, 0};

TEST_F(NetPaneTest, AUvcStyleCameraKeepsItsGainAndOffersLowLightWhileItExposesByItself) {
  // The target is no UVC setting, even where the record lists one.
  CameraPane& pane = OpenCamera(
      QUINTEL_FLAG_UVC, {{QUINTEL_PARA_EXPO_COMPENSATION, kSwitch}, {QUINTEL_PARA_EXPO_TARGET, {0, 16, 220, 120}}});
  GroupSection& exposure = *pane.Section(GroupId::Exposure);
  EXPECT_THROW(Row(pane, "Target"), std::runtime_error);
  QCheckBox& automatic = Box(exposure, "Automatic exposure");
  QCheckBox& lowLight = Box(exposure, "Low light compensation");
  SliderRow& time = Row(pane, "Exposure time");
  SliderRow& gain = Row(pane, "Gain");
  // Exposure times are in microseconds: the default of 20,000 is shown as 20.000ms, and the
  // slider's maximum of 1,000,000 below is one second.
  EXPECT_EQ(time.ValueText().text(), "20.000ms");
  EXPECT_FALSE(lowLight.isEnabled());
  EXPECT_TRUE(time.isEnabled());

  // Moves the time off its default, so that the fall back to 20,000 can be seen when automatic
  // exposure goes on.
  time.Slider().setValue(time.Slider().maximum());
  EXPECT_EQ(camera->values[QUINTEL_PARA_EXPO_TIME], 1'000'000);
  automatic.click();
  EXPECT_EQ(camera->values[QUINTEL_PARA_AUTO_EXPO], 1);
  EXPECT_EQ(camera->values[QUINTEL_PARA_EXPO_TIME], 20'000) << "the camera starts from its default";
  EXPECT_FALSE(time.isEnabled());
  // The gain stays the user's under automatic exposure, unlike on a network camera that is not
  // UVC-style, where the same click disables it.
  EXPECT_TRUE(gain.isEnabled());
  // Asserted before the click because Qt ignores click() on a disabled button, and the check of
  // the sent value would then fail for a misleading reason.
  ASSERT_TRUE(lowLight.isEnabled());
  lowLight.click();
  EXPECT_EQ(camera->values[QUINTEL_PARA_EXPO_COMPENSATION], 1);

  // The camera reports its switches.
  camera->values[QUINTEL_PARA_EXPO_COMPENSATION] = 0;
  exposure.Body().OnCameraEvent(QUINTEL_PARA_EXPO_COMPENSATION);
  EXPECT_FALSE(lowLight.isChecked());
  camera->values[QUINTEL_PARA_AUTO_EXPO] = 0;
  // A single report of the exposure switch has to update three controls: the box itself, low
  // light, which needs automatic exposure, and the time, which needs it off.
  exposure.Body().OnCameraEvent(QUINTEL_PARA_AUTO_EXPO);
  EXPECT_FALSE(automatic.isChecked());
  EXPECT_FALSE(lowLight.isEnabled());
  EXPECT_TRUE(time.isEnabled());
}

TEST_F(NetPaneTest, ANetworkCameraExposesByTheParametersItHas) {
  const struct {
    const char* what;
    FakeNetSource::Parameters parameters;
    // The caption of the row expected in the target's place: compensation stands in when the
    // target is fixed.
    const char* target;
    // Whether automatic exposure is free. When it is held, the time and the gain are disabled
    // together with the switch.
    bool switchable;
  } kCases[] = {
      {"a target", {{QUINTEL_PARA_EXPO_TARGET, {0, 16, 220, 120}}}, "Target", true},
      {"compensation in its place",
       {{QUINTEL_PARA_EXPO_TARGET, kFixed}, {QUINTEL_PARA_EXPO_COMPENSATION, {0, -4, 4, 0}}},
       "Compensation",
       true},
      {"automatic exposure held", {{QUINTEL_PARA_AUTO_EXPO, kFixed}}, "Target", false},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.what);
    CameraPane& pane = OpenCamera(0, test.parameters);
    GroupSection& exposure = *pane.Section(GroupId::Exposure);
    QCheckBox& automatic = Box(exposure, "Automatic exposure");
    SliderRow& target = Row(pane, test.target);
    EXPECT_EQ(automatic.isEnabled(), test.switchable);
    EXPECT_EQ(Row(pane, "Exposure time").isEnabled(), test.switchable);
    EXPECT_EQ(Row(pane, "Gain").isEnabled(), test.switchable);
    EXPECT_FALSE(target.isEnabled());
    if (test.switchable) {
      automatic.click();
      // Automatic exposure swaps the roles: the target becomes usable if the camera has it, and
      // the gain goes to the camera. Before the click the target is disabled in each case.
      EXPECT_EQ(target.isEnabled(), target.GetControl().Exists());
      EXPECT_FALSE(Row(pane, "Gain").isEnabled());
    }
    Live().Close();
  }
}

TEST_F(NetPaneTest, OthersReadAndSetTheExposureOfEitherKindOfNetworkCamera) {
  for (const uint32_t flags : {0U, static_cast<uint32_t>(QUINTEL_FLAG_UVC)}) {
    SCOPED_TRACE(flags);
    CameraPane& pane = OpenCamera(flags);
    CameraExposure& exposure = shell->Service<CameraExposure>();
    ASSERT_TRUE(exposure.Readable());
    // The arguments are the time, the gain and the switch. With the switch on, the zeros are mere
    // fillers: only the switch and the pane's reaction are checked.
    exposure.ApplyExposure(0, 0, true);
    EXPECT_EQ(camera->values[QUINTEL_PARA_AUTO_EXPO], 1);
    EXPECT_FALSE(Row(pane, "Exposure time").isEnabled()) << "the pane follows";
    // Turns automatic exposure off and sets both values in one call. The pane frees its time row
    // without any report from the test.
    exposure.ApplyExposure(45'000, 800, false);
    EXPECT_EQ(camera->values[QUINTEL_PARA_AUTO_EXPO], 0);
    EXPECT_EQ(camera->values[QUINTEL_PARA_EXPO_TIME], 45'000);
    EXPECT_EQ(camera->values[QUINTEL_PARA_GAIN], 800);
    EXPECT_TRUE(Row(pane, "Exposure time").isEnabled());
    const std::optional<ExposureState> read = exposure.Read();
    // Read returns an optional, which must hold a value before the next line looks into it.
    ASSERT_TRUE(read);
    EXPECT_EQ(std::tuple(read->automatic, read->timeUs, read->gain), std::tuple(false, 45'000u, 800u));
    Live().Close();
  }
  // Time and gain could still be read here, but the service counts as readable only if automatic
  // exposure can be switched too.
  OpenCamera(0, {{QUINTEL_PARA_AUTO_EXPO, kFixed}});
  EXPECT_FALSE(shell->Service<CameraExposure>().Readable()) << "automatic exposure cannot be switched";
  Live().Close();
}

TEST_F(NetPaneTest, DefaultsReturnAutomaticExposureToTheCamerasOwnChoice) {
  CameraPane& pane = OpenCamera(0, {{QUINTEL_PARA_AUTO_EXPO, {0, 0, 1, 1}}});
  GroupSection& exposure = *pane.Section(GroupId::Exposure);
  QCheckBox& automatic = Box(exposure, "Automatic exposure");
  ASSERT_TRUE(automatic.isChecked());
  // The gain is disabled while automatic exposure is on, so the switch goes off before the gain is
  // moved to 800.
  automatic.click();
  SliderRow& gain = Row(pane, "Gain");
  gain.Slider().setValue(800);
  ASSERT_EQ(camera->values[QUINTEL_PARA_GAIN], 800);
  // One press undoes both changes: the gain returns to 100 and the switch to the record's 1, which
  // disables the gain again.
  ASSERT_TRUE(ClickButton(exposure.Body(), "Default"));
  EXPECT_EQ(camera->values[QUINTEL_PARA_GAIN], 100);
  EXPECT_EQ(camera->values[QUINTEL_PARA_AUTO_EXPO], 1);
  EXPECT_TRUE(automatic.isChecked());
  EXPECT_FALSE(gain.isEnabled());
}

TEST_F(NetPaneTest, ColourValuesTheCameraHoldsAreShownDisabled) {
  constexpr QuintelParameter kHue{0, -180, 180, 5};
  const FakeNetSource::Parameters grey = {{QUINTEL_PARA_AWB, kFixed},
                                          {QUINTEL_PARA_RED, kFixed},
                                          {QUINTEL_PARA_GREEN, kFixed},
                                          {QUINTEL_PARA_BLUE, kFixed}};
  const struct {
    const char* what;
    uint32_t flags;
    bool colour;
    int hue, saturation;  // as shown
    bool hueEnabled;
  } kCases[] = {
      // A fixed saturation shows what the camera answers; a UVC-style camera shows the neutral value.
      {"colour", 0, true, 40, 77, true},
      {"colour, UVC-style", QUINTEL_FLAG_UVC, true, 40, 128, true},
      // On a grey picture hue and saturation are the record's defaults, or neutral on a UVC-style camera.
      {"grey", 0, false, 5, 0, false},
      {"grey, UVC-style", QUINTEL_FLAG_UVC, false, 0, 128, false},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.what);
    FakeNetSource::Parameters parameters = {{QUINTEL_PARA_HUE, kHue}, {QUINTEL_PARA_SATURATION, kFixed}};
    // A fixed balance and three fixed gains are what makes the camera grey; nothing else differs
    // between the colour and the grey cases.
    if (!test.colour) parameters.insert(parameters.end(), grey.begin(), grey.end());
    CameraPane& pane = OpenCamera(test.flags, parameters);
    camera->readsFixed = true;
    // Neither 40 nor 77 is a default or a neutral value, so the number shown reveals its source.
    // For the hue, 40 is the camera's answer, 5 the record's default and 0 neutral; for the
    // saturation 77 is the answer, 0 the default and 128 neutral.
    camera->values[QUINTEL_PARA_HUE] = 40;
    camera->values[QUINTEL_PARA_SATURATION] = 77;
    ASSERT_TRUE(pane.Section(GroupId::ColourAdjust));
    // The values were set after the pane opened, so the rows show them only after another read.
    pane.Section(GroupId::ColourAdjust)->Body().Refresh();
    SliderRow& hue = Row(pane, "Hue");
    SliderRow& saturation = Row(pane, "Saturation");
    EXPECT_EQ(hue.ValueText().text().toInt(), test.hue);
    EXPECT_EQ(hue.isEnabled(), test.hueEnabled);
    EXPECT_EQ(saturation.ValueText().text().toInt(), test.saturation);
    EXPECT_FALSE(saturation.isEnabled());
    // Defaults send the camera's own for what it lets be set, and nothing for the rest.
    camera->values[QUINTEL_PARA_HUE] = 40;
    ASSERT_TRUE(ClickButton(pane.Section(GroupId::ColourAdjust)->Body(), "Default"));
    // The hue goes back to 5 in all four cases, also on a grey picture, where its row is disabled
    // and may show the neutral 0. The fixed saturation keeps its 77.
    EXPECT_EQ(camera->values[QUINTEL_PARA_HUE], 5);
    EXPECT_EQ(camera->values[QUINTEL_PARA_SATURATION], 77);
    Live().Close();
  }
}

TEST_F(NetPaneTest, BalanceSwitchesAndValuesThatTheCameraHoldsStayInSight) {
  const struct {
    const char* what;
    uint32_t flags;
    FakeNetSource::Parameters parameters;
    bool switchEnabled, switchChecked;
    const char* row;
    bool rowEnabled;
    const char* held;  // a row shown disabled
  } kCases[] = {
      {"gains stay the user's while the camera balances",
       QUINTEL_FLAG_WB_GAINS | QUINTEL_FLAG_AWB_SWITCH,
       {{QUINTEL_PARA_AWB, {0, 0, 1, 1}}, {QUINTEL_PARA_GREEN, kFixed}},
       true,
       true,
       "Red",
       true,
       "Green"},
      {"a held UVC-style switch stands at its default",
       QUINTEL_FLAG_UVC,
       {{QUINTEL_PARA_TEMPERATURE, kTemperature}, {QUINTEL_PARA_AWB, {1, 0, 1, 0}}},
       false,
       false,
       "Color Temperature",
       true,
       nullptr},
      {"a held tint takes the switch too",
       QUINTEL_FLAG_AWB_SWITCH,
       {{QUINTEL_PARA_TEMPERATURE, kTemperature}, {QUINTEL_PARA_TINT, kFixed}},
       false,
       false,
       "Color Temperature",
       false,
       "Tint"},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.what);
    CameraPane& pane = OpenCamera(test.flags, test.parameters);
    ASSERT_TRUE(pane.Section(GroupId::WhiteBalance));
    QCheckBox& automatic = Box(*pane.Section(GroupId::WhiteBalance), "Auto White Balance");
    EXPECT_EQ(automatic.isEnabled(), test.switchEnabled);
    // A held switch shows the record's default: 0 in the second case, so the box is unchecked and
    // the temperature stays free.
    EXPECT_EQ(automatic.isChecked(), test.switchChecked);
    EXPECT_EQ(Row(pane, test.row).isEnabled(), test.rowEnabled);
    // Null where the case has no row to check for being held.
    if (test.held) {
      EXPECT_FALSE(Row(pane, test.held).isEnabled());
    }
    Live().Close();
  }
}

TEST_F(NetPaneTest, StitchingPausesTheAutomaticExposureOfANetworkCameraThatIsNotUvcStyle) {
  // The second value of each pair tells whether stitching is expected to turn automatic exposure
  // off while it runs.
  for (const auto& [flags, paused] : {std::pair{0u, true}, {unsigned{QUINTEL_FLAG_UVC}, false}}) {
    SCOPED_TRACE(flags);
    OpenCamera(flags, {{QUINTEL_PARA_AUTO_EXPO, {0, 0, 1, 1}}});
    LiveSession& session = *Live().Session();
    session.SetActivity(Activity::Stitching, true);
    EXPECT_EQ(camera->values[QUINTEL_PARA_AUTO_EXPO], paused ? 0 : 1);
    // The end of stitching gives back the state from before, 1. On the UVC-style camera the value
    // is 1 all along.
    session.SetActivity(Activity::Stitching, false);
    EXPECT_EQ(camera->values[QUINTEL_PARA_AUTO_EXPO], 1);
    Live().Close();
  }
}

// The UVC flag wins over the gains, and the switch wins over the modes when both flags are set.
// Modes alone still show the gains, not the temperature that the record offers.
TEST_F(NetPaneTest, TheStyleOfBalanceGoesByTheFlagsInTheirOrder) {
  const struct {
    uint32_t flags;
    const char* row;  // the first value of the group
    bool mode;        // a choice of modes rather than a switch
  } kCases[] = {
      {QUINTEL_FLAG_UVC | QUINTEL_FLAG_WB_GAINS, "Color Temperature", false},
      {QUINTEL_FLAG_WB_GAINS | QUINTEL_FLAG_AWB_SWITCH | QUINTEL_FLAG_AWB_MODES, "Red", false},
      {QUINTEL_FLAG_WB_GAINS | QUINTEL_FLAG_AWB_MODES, "Red", true},
      {QUINTEL_FLAG_AWB_MODES, "Red", true},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.flags);
    CameraPane& pane = OpenCamera(test.flags, {{QUINTEL_PARA_TEMPERATURE, kTemperature}, {QUINTEL_PARA_TINT, kTint}});
    ASSERT_TRUE(pane.Section(GroupId::WhiteBalance));
    GroupSection& balance = *pane.Section(GroupId::WhiteBalance);
    EXPECT_EQ(balance.Body().findChildren<SliderRow*>().value(0), &Row(pane, test.row));
    EXPECT_EQ(balance.Body().findChild<QComboBox*>() != nullptr, test.mode);
    // The two kinds of control exclude each other: a group has either the list of modes or the
    // check box.
    EXPECT_EQ(balance.Body().findChild<QCheckBox*>() != nullptr, !test.mode);
    Live().Close();
  }
}

TEST_F(NetPaneTest, TheStreamsGroupsStandWhereTheLayoutPutsThemAndFollowTheCamera) {
  const FakeNetSource::Parameters stream{{QUINTEL_PARA_HZ, {0, 0, 2, 2}},
                                         {QUINTEL_PARA_CODEC, {0, 0, 1, 1}},
                                         {QUINTEL_PARA_BIT_RATE, {0, 1024, 20480, 8192}},
                                         {QUINTEL_PARA_GREY, {0, 0, 1, 0}},
                                         {QUINTEL_PARA_LIGHT_SOURCE, {0, 0, 5, 0}}};
  {
    CameraPane& pane = OpenCamera(0, stream);
    std::vector<GroupId> ids;
    for (GroupSection* section : pane.Sections()) ids.push_back(section->Id());
    // The whole sequence is compared, so a group that is added, dropped or moved changes this list
    // too.
    EXPECT_EQ(ids, (std::vector{GroupId::Capture, GroupId::Exposure, GroupId::WhiteBalance, GroupId::ColourAdjust,
                                GroupId::Power, GroupId::Codec, GroupId::Bandwidth, GroupId::ColourMode, GroupId::Flip,
                                GroupId::DarkField, GroupId::LightSource, GroupId::Misc}));

    auto& codec = *pane.Section(GroupId::Codec)->findChild<QComboBox*>();
    ASSERT_EQ(codec.count(), 2);
    EXPECT_EQ(codec.itemText(0), "H264");
    EXPECT_EQ(codec.itemText(1), "RGB");
    EXPECT_EQ(codec.currentIndex(), 1);
    codec.setCurrentIndex(0);
    // The position in the list is the value sent: 0 is H264 and 1, the camera's default, is RGB.
    emit codec.activated(0);
    EXPECT_EQ(camera->values[QUINTEL_PARA_CODEC], 0);
    // The camera's default once more; a second press finds it there and sends nothing.
    ASSERT_TRUE(ClickButton(pane.Section(GroupId::Codec)->Body(), "Default"));
    EXPECT_EQ(camera->values[QUINTEL_PARA_CODEC], 1);
    // The count of writes shows what the values can't: a default sent twice would leave the value
    // at 1 but make the count grow.
    const size_t sent = camera->written.size();
    ASSERT_TRUE(ClickButton(pane.Section(GroupId::Codec)->Body(), "Default"));
    EXPECT_EQ(camera->written.size(), sent);
    camera->values[QUINTEL_PARA_CODEC] = 0;
    pane.Section(GroupId::Codec)->Body().OnCameraEvent(QUINTEL_PARA_CODEC);
    EXPECT_EQ(codec.currentIndex(), 0);

    // Kilobits a second, shown in megabits; the camera's report moves the slider.
    SliderRow& rate = Row(pane, Tr("ids_bitratelabel"));
    // One megabit counts as 1024 kilobits here: 8192 / 1024 gives 8.0, and 10240 gives 10.0.
    EXPECT_EQ(rate.ValueText().text(), "8.0");
    rate.Slider().setValue(10240);
    EXPECT_EQ(camera->values[QUINTEL_PARA_BIT_RATE], 10240);
    EXPECT_EQ(rate.ValueText().text(), "10.0");
    camera->values[QUINTEL_PARA_BIT_RATE] = 2048;
    pane.Section(GroupId::Bandwidth)->Body().OnCameraEvent(QUINTEL_PARA_BIT_RATE);
    EXPECT_EQ(rate.Slider().value(), 2048);
    camera->values[QUINTEL_PARA_BIT_RATE] = 2304;  // 2.25 megabits, half-way at the one decimal shown
    pane.Section(GroupId::Bandwidth)->Body().OnCameraEvent(QUINTEL_PARA_BIT_RATE);
    // 2304 / 1024 is exactly 2.25, and the half goes to the even digit. Rounding halves up would
    // show 2.3.
    EXPECT_EQ(rate.ValueText().text(), "2.2");
    ASSERT_TRUE(ClickButton(pane.Section(GroupId::Bandwidth)->Body(), "Default"));
    EXPECT_EQ(camera->values[QUINTEL_PARA_BIT_RATE], 8192);

    auto& grey = *pane.Section(GroupId::ColourMode)->findChild<ChoiceRow*>();
    grey.setCurrentIndex(1);
    emit grey.activated(1);
    EXPECT_EQ(camera->values[QUINTEL_PARA_GREY], 1);
    auto& power = *pane.Section(GroupId::Power)->findChild<ChoiceRow*>();
    // The record's default of 2 is direct current, so the list opens on that entry.
    EXPECT_EQ(power.currentText(), Tr("ids_hzdc"));
    Row(pane, Tr("ids_lightlevel")).Slider().setValue(4);
    EXPECT_EQ(camera->values[QUINTEL_PARA_LIGHT_SOURCE], 4);
    Live().Close();
  }
  // A camera of UVC style keeps to what a UVC device has.
  CameraPane& pane = OpenCamera(QUINTEL_FLAG_UVC, stream);
  // The same record is used as above, so it is the UVC flag alone that removes these four groups.
  // The mains frequency stays.
  for (const GroupId id : {GroupId::Codec, GroupId::Bandwidth, GroupId::ColourMode, GroupId::LightSource}) {
    EXPECT_FALSE(pane.Section(id)) << static_cast<unsigned>(id);
  }
  EXPECT_TRUE(pane.Section(GroupId::Power));
}

TEST_F(NetPaneTest, TheMainsFrequencyAndColourOrGreyAreThereGreyedForACameraWithoutThem) {
  for (const uint32_t flags : {0u, uint32_t{QUINTEL_FLAG_UVC}}) {
    SCOPED_TRACE(flags);
    CameraPane& pane = OpenCamera(flags);
    GroupSection* power = pane.Section(GroupId::Power);
    ASSERT_TRUE(power);
    auto& frequency = *power->findChild<ChoiceRow*>();
    EXPECT_FALSE(frequency.isEnabled());
    // A signal emitted by hand gets through even though the row is disabled, so the row's handler
    // itself has to refuse the write.
    emit frequency.activated(1);
    GroupSection* mode = pane.Section(GroupId::ColourMode);
    // A camera of UVC style has no colour or grey of its own.
    ASSERT_EQ(mode != nullptr, flags == 0);
    if (mode) {
      EXPECT_FALSE(mode->findChild<ChoiceRow*>()->isEnabled());
    }
    EXPECT_TRUE(camera->written.empty()) << "nothing goes to a parameter that the camera lacks";
    Live().Close();
  }
}

TEST_F(NetPaneTest, CamerasWithABalanceSwitchTakeTheSdkMiscGroupWithOnlyTheNegativeTheirs) {
  const FakeNetSource::Parameters misc{{QUINTEL_PARA_MISC, {0, 0, 100, 50}}, {QUINTEL_PARA_DENOISE, {0, 0, 100, 0}}};
  const struct {
    uint32_t flags;
    // Whether the other form of the misc group is expected. The balance switch decides it, with or
    // without gains.
    bool sensorStyle;
  } cases[] = {{QUINTEL_FLAG_AWB_SWITCH, true},
               {QUINTEL_FLAG_AWB_SWITCH | QUINTEL_FLAG_WB_GAINS, true},
               {0, false},
               {QUINTEL_FLAG_WB_GAINS, false},
               {QUINTEL_FLAG_AWB_MODES, false}};
  for (const auto& one : cases) {
    SCOPED_TRACE(one.flags);
    CameraPane& pane = OpenCamera(one.flags, misc);
    GroupSection& group = *pane.Section(GroupId::Misc);
    // Keyed by caption, so the order of the boxes does not matter, while one that is extra or
    // missing shows up in the comparison.
    std::map<QString, bool> boxes;  // by caption, whether enabled
    for (QCheckBox* box : group.findChildren<QCheckBox*>()) boxes[box->text()] = box->isEnabled();
    const bool sharpness = std::ranges::any_of(group.findChildren<SliderRow*>(), [](SliderRow* row) {
      return row->Slider().accessibleName() == Tr("ids_sharpness");
    });
    EXPECT_EQ(sharpness, !one.sensorStyle);
    if (one.sensorStyle) {
      EXPECT_EQ(boxes, (std::map<QString, bool>{
                           {Tr("ids_negative"), true}, {LowNoiseCaption(), false}, {Tr("ids_lowpower"), false}}));
      const QList<ChoiceRow*> lists = group.findChildren<ChoiceRow*>();
      ASSERT_EQ(lists.size(), 3);
      // Each shows its first entry, Off as a list shows it, without the mark of a key, and still when read again.
      const QStringList shown = {Tr("ids_na"), Tr("ids_log"), "Off"};
      const auto texts = [&lists] {
        QStringList all;
        for (ChoiceRow* list : lists) all << list->currentText();
        return all;
      };
      EXPECT_EQ(texts(), shown);
      // A read of a setting that the camera lacks must not clear the entry shown, so the texts are
      // compared once more.
      for (ChoiceRow* list : lists) list->Refresh();
      EXPECT_EQ(texts(), shown) << "read again";
      EXPECT_TRUE(std::ranges::none_of(lists, &QWidget::isEnabled));
    }
    // The first check box is the negative in both forms of the group. It reaches the camera
    // through a member of its own and not through camera->values.
    group.findChild<QCheckBox*>()->click();
    EXPECT_EQ(camera->negative, true);
    ASSERT_TRUE(ClickButton(group.Body(), "Default"));
    EXPECT_EQ(camera->negative, false) << "Defaults turn the negative off";
    if (one.sensorStyle) {
      // Neither the negative nor Default writes a parameter in this form. In the other form
      // Default also covers sharpness and denoise, so writes are possible there.
      EXPECT_TRUE(camera->written.empty()) << "and touch no parameter";
    }
    Live().Close();
  }
}

}  // namespace
}  // namespace skylarq::camera
