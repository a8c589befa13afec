// The camera pane over the real SDK and simulated cameras.

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <atomic>
#include <functional>
#include <optional>

#include "tests/support/simulator_order.h"
#include "tests/viewer/libs/kavrel/recording_listener.h"
#include "tests/viewer/support/live/live_test.h"
#include "viewer/base/app_settings.h"
#include "viewer/base/paths.h"
#include "viewer/base/sdk_library.h"
#include "viewer/base/settings.h"
#include "viewer/base/settings_store.h"
#include "viewer/camera/ae_options.h"
#include "viewer/camera/camera_exposure.h"
#include "viewer/camera/camera_pane.h"
#include "viewer/camera/capture_format.h"
#include "viewer/camera/capture_sequence.h"
#include "viewer/camera/entry_dialogs.h"
#include "viewer/camera/exposure_scale.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/his_presets.h"
#include "viewer/camera/live_stacking.h"
#include "viewer/camera/preset_manager.h"
#include "viewer/camera/slider_row.h"
#include "viewer/capture/capture.h"
#include "viewer/formats/ser_sequence.h"
#include "viewer/libs/kavrel/sdk_source.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/live_video.h"
#include "viewer/view/misc_options.h"

namespace skylarq::camera {
namespace {

using orvex::Order;

// Takes every eighth pixel of every eighth row, which for 2448 by 2048 is 306 * 256 = 78336
// samples. Pixels must be three bytes each; the middle byte is green whether red or blue comes
// first. The image must not be empty, as the count is the divisor.
double MeanGreen(const ImageDib& image) {
  double sum = 0;
  int count = 0;
  for (int y = 0; y < image.Height(); y += 8) {
    for (int x = 0; x < image.Width(); x += 8, ++count) sum += image.Row(y)[3 * x + 1];
  }
  return sum / count;
}

/// Leaves the camera with just these presets, in this order.
void KeepOnly(PresetList& presets, std::initializer_list<const char*> names) {
  while (!presets.Records().empty()) presets.Remove(0);
  // Removing entries changes the list object, and the commit hands the emptied list to the camera
  // before the new names are saved. A failed assertion returns from this helper alone, so callers
  // wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
  ASSERT_EQ(presets.Commit(), 0);
  for (const char* name : names) ASSERT_EQ(presets.Save(name), 0);
}

/// The button of this text that the user sees in a group, if any.
QPushButton* ShownButton(QWidget& group, const QString& text) {
  // Hidden buttons stay children of the group, so the text alone does not tell what the user sees.
  // isVisibleTo asks whether the button would show if the group did, which also works while the
  // window itself is not on the screen.
  for (QPushButton* one : group.findChildren<QPushButton*>()) {
    if (one->text() == text && one->isVisibleTo(&group)) return one;
  }
  return nullptr;
}

/// Selects a row of the preset manager's list.
void SelectRow(QDialog& dialog, int row) {
  auto* list = dialog.findChild<QTreeWidget*>();
  // Clicked as the user does, which makes the row current before it selects it.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(row)).center());
}

/// Both cameras here trigger, and a trigger camera's exposure is in its capture group.
constexpr GroupId kExposure = GroupId::Capture;

/// The live stack group's switch that starts and stops stacking; null without it.
QCheckBox* LiveStackSwitch(const QWidget& group) {
  // Found by its caption, since the group has other check boxes too, such as the one for
  // alignment.
  for (QCheckBox* box : group.findChildren<QCheckBox*>()) {
    if (box->text() == Tr("ids_enable")) return box;
  }
  return nullptr;
}

/// Whether a label of the group shows the text.
bool ShowsText(const QWidget& group, const QString& text) {
  const QList<QLabel*> labels = group.findChildren<QLabel*>();
  return std::any_of(labels.begin(), labels.end(), [&](QLabel* label) { return label->text() == text; });
}

// Common ground of the pane's tests: a shell with the pane and capture registered, a simulated
// camera in a known state, and short ways to the pane's groups, the slider rows and the camera
// itself. Most tests work a control as the user would and then ask the camera what arrived, or
// change the camera and look at the control.
class CameraPaneTest : public LiveTest {
 protected:
  // Brings up the shell, opens the first camera of the wanted kind, loads the factory settings and
  // the whole frame, and then reloads the pane. The reload comes last because the groups were
  // filled when the camera opened, before the defaults went in. Settings that must be in force
  // while the pane is built, such as the astronomy mode, have to be made before this call.
  LiveSession& Open(bool mono) {
    // As in the viewer, captures are taken care of before any camera starts.
    StartSdkShell({RegisterCameraPane, RegisterCapture});
    const auto& devices = Live().Devices();
    // Compares the result of HasFlag with the wanted kind, so the same search finds a colour
    // camera for false and a monochrome one for true.
    const auto found = std::ranges::find(devices, mono, [](const auto& one) { return one.HasFlag(ORVEX_FLAG_MONO); });
    LiveSession& session = OpenCamera(static_cast<int>(found - devices.begin()));
    // The SDK remembers what an earlier test set.
    session.ChangeGeometry([](kavrel::Source& source) {
      return orvex::Query<orvex::IPreset>(*source.Camera())->Load(orvex::IPreset::kDefaults);
    });
    session.SetRoi({});
    Pane().ReloadAll();
    return session;
  }

  // Looked up on every call, and dereferenced without a test: the pane must be registered.
  // Camera() likewise needs an open session, and what it returned before a camera was closed must
  // not be used afterwards.
  CameraPane& Pane() { return *shell->MainWindow()->findChild<CameraPane*>(); }
  orvex::ICam& Camera() { return *Live().Session()->Camera(); }

  /// The slider row with this caption in a group.
  SliderRow& Row(GroupId id, const QString& caption) {
    // Rows are told apart by the accessible name of their slider. A missing group or row throws,
    // which GoogleTest reports as a failure of the test, so callers need no null test. The group
    // is left unfolded as a side effect, which matters to tests that look at folding.
    GroupSection* section = Pane().Section(id);
    if (!section) throw std::runtime_error("The group is not there.");
    section->SetCollapsed(false);
    for (SliderRow* row : section->findChildren<SliderRow*>()) {
      if (row->Slider().accessibleName() == caption) return *row;
    }
    throw std::runtime_error("There is no such slider.");
  }

  unsigned ExposureTime() {
    unsigned time = 0;
    Camera().get_ExpoTime(&time);
    return time;
  }

  // Starts at -1, so that a read that leaves the variable alone is not mistaken for off (0) or on
  // (1).
  int AutomaticExposure() {
    int on = -1;
    Camera().get_AutoExpoEnable(&on);
    return on;
  }

  /// Waits for a frame with the sensor's samples to go through the capture hooks after those that are there now, such
  /// as a recording's that has just begun, which then has it. The session's count of delivered frames would not do:
  /// frames that waited for a busy user-interface thread are counted late, and had passed the hooks before the
  /// recording began.
  [[nodiscard]] static bool WaitForRawFrame(LiveSession& session) {
    // Atomic because the hook sets it while this thread polls it. It is declared before the hook's
    // handle and therefore outlives it, as the hook refers to it.
    std::atomic<bool> passed = false;
    const FrameHookHandle hook = session.AddFrameHook(HookStage::Capture, [&](kavrel::Frame& frame) {
      if (frame.raw) passed = true;
    });
    return WaitFor([&] { return passed.load(); });
  }

  /// Picks each item in whichever combo box of the capture group lists it, as the user would.
  void ChooseInCapture(std::initializer_list<QString> items) {
    // Works through the items in the order given, so the mode has to stand before the trigger
    // source. An item that no combo box lists is passed over without a failure, and one that
    // several list is picked in each of them.
    for (const QString& item : items) {
      for (QComboBox* box : Pane().Section(GroupId::Capture)->findChildren<QComboBox*>()) {
        if (const int at = box->findText(item); at >= 0) {
          box->setCurrentIndex(at);
          // Setting the index from code does not make Qt emit activated, which it keeps for a
          // choice by the user. The signal is therefore sent by hand, or the group's handlers for
          // a user's choice would not run.
          emit box->activated(at);
        }
      }
    }
  }
};

TEST_F(CameraPaneTest, ColourAndMonochromeCamerasShowTheirOwnGroups) {
  Open(false);
  std::vector<GroupId> ids;
  for (GroupSection* section : Pane().Sections()) ids.push_back(section->Id());
  // The order counts as well as the membership: this is the sequence in which the groups stand in
  // the pane for a colour camera.
  EXPECT_EQ(ids,
            (std::vector{GroupId::Capture,       GroupId::WhiteBalance, GroupId::BlackBalance, GroupId::ColourAdjust,
                         GroupId::BitDepth,      GroupId::Power,        GroupId::FrameRate,    GroupId::ColourMode,
                         GroupId::Flip,          GroupId::Rotate,       GroupId::Roi,          GroupId::DigitalBin,
                         GroupId::Histogram,     GroupId::DarkField,    GroupId::FlatField,    GroupId::FixedPattern,
                         GroupId::DynamicDefect, GroupId::Sharpen,      GroupId::PseudoColour, GroupId::Misc,
                         GroupId::Preset}));
  EXPECT_EQ(Pane().Section(GroupId::BlackBalance)->findChildren<SliderRow*>().size(), 3);
  // The offsets reach as far as the output is deep.
  EXPECT_EQ(Row(GroupId::BlackBalance, "Red").Slider().maximum(), 255);
  // At 8 bits the offsets reach 2^8 - 1 = 255, and at the sensor's 12 bits 2^12 - 1 = 4095. The
  // depth is set behind the pane's back here, so the pane must be reloaded to notice. The option
  // is put back afterwards because the steps below expect the camera as it was opened.
  if (Camera().get_MaxBitDepth() == 12) {
    Live().Session()->ChangeGeometry(
        [](kavrel::Source& source) { return source.Camera()->put_Option(ORVEX_OPTION_BITDEPTH, 1); });
    Pane().ReloadAll();
    EXPECT_EQ(Row(GroupId::BlackBalance, "Red").Slider().maximum(), 4095);
    Live().Session()->ChangeGeometry(
        [](kavrel::Source& source) { return source.Camera()->put_Option(ORVEX_OPTION_BITDEPTH, 0); });
  } else {
    ADD_FAILURE() << "the simulated colour camera was expected to be 12 bits deep";
  }
  EXPECT_FALSE(Pane().Section(kExposure)->IsCollapsed());
  EXPECT_TRUE(Pane().Section(GroupId::Flip)->IsCollapsed());

  // A group that the user folds stays folded for the next camera.
  Pane().Section(kExposure)->Caption().click();
  Live().Close();
  EXPECT_TRUE(Pane().Sections().empty());
  // Every control of the groups went with them; one that never found a place would be left over as a window.
  EXPECT_TRUE(std::ranges::none_of(QApplication::topLevelWidgets(),
                                   [](QWidget* widget) { return qobject_cast<QComboBox*>(widget) != nullptr; }));
  // Until the next camera opens, the groups stay as captions, each once, though some stand on two rows of the table.
  std::vector<GroupId> captions;
  for (const GroupSection* section : Pane().LastLayout()) captions.push_back(section->Id());
  EXPECT_EQ(captions, ids);
  // Opened directly rather than through Open, which would start the shell a second time. That
  // index 1 is the monochrome camera is checked by the next assertion.
  LiveSession& mono = OpenCamera(1);
  ASSERT_TRUE(mono.Device().HasFlag(ORVEX_FLAG_MONO));
  EXPECT_FALSE(Pane().Section(GroupId::WhiteBalance));
  EXPECT_TRUE(Pane().Section(kExposure)->IsCollapsed());
  // One black offset stands for all three.
  SliderRow& black = Row(GroupId::BlackBalance, "Value");
  EXPECT_EQ(Pane().Section(GroupId::BlackBalance)->findChildren<SliderRow*>().size(), 1);
  // The one slider has to write all three channels. Had it written the first alone, the offsets
  // would read 40, 0, 0.
  black.Slider().setValue(40);
  std::array<unsigned short, 3> offsets{};
  Camera().get_BlackBalance(offsets.data());
  EXPECT_EQ(offsets, (std::array<unsigned short, 3>{40, 40, 40}));
  ASSERT_TRUE(ClickButton(*Pane().Section(GroupId::BlackBalance), "Default"));
  Camera().get_BlackBalance(offsets.data());
  EXPECT_EQ(offsets, (std::array<unsigned short, 3>{}));
  SliderRow& hue = Row(GroupId::ColourAdjust, "Contrast");
  EXPECT_TRUE(hue.isEnabled());
  for (SliderRow* row : Pane().Section(GroupId::ColourAdjust)->findChildren<SliderRow*>()) {
    EXPECT_NE(row->Slider().accessibleName(), "Hue") << "monochrome pictures have no hue";
  }
}

TEST_F(CameraPaneTest, BlackOffsetsFollowTheBitDepthThatTheUserChooses) {
  Open(false);
  ASSERT_EQ(Camera().get_MaxBitDepth(), 12);
  // Open before the depth changes, as the user sees it.
  SliderRow& red = Row(GroupId::BlackBalance, "Red");
  ASSERT_EQ(red.Slider().maximum(), 255);
  GroupSection& depth = *Pane().Section(GroupId::BitDepth);
  depth.SetCollapsed(false);
  auto* list = depth.findChild<QComboBox*>();
  // Searches by the data stored with the item, 0 for the shallow depth and 1 for the deep one, not
  // by its position or its text.
  const auto choose = [list](int deep) {
    const int at = list->findData(deep);
    list->setCurrentIndex(at);
    emit list->activated(at);
  };
  choose(1);
  int deep = 0;
  Camera().get_Option(ORVEX_OPTION_BITDEPTH, &deep);
  ASSERT_EQ(deep, 1);
  // No camera change and no reload: the group follows the new depth by itself, with rows of that range.
  SliderRow& deepRed = Row(GroupId::BlackBalance, "Red");
  EXPECT_EQ(deepRed.Slider().maximum(), 4095);
  deepRed.Slider().setValue(4000);
  std::array<unsigned short, 3> offsets{};
  Camera().get_BlackBalance(offsets.data());
  EXPECT_EQ(offsets[0], 4000);
  // The offsets go back to zero before the depth does, since the 4000 set above lies outside the
  // 255 of the shallow range.
  ASSERT_TRUE(ClickButton(*Pane().Section(GroupId::BlackBalance), "Default"));
  choose(0);
  EXPECT_EQ(Row(GroupId::BlackBalance, "Red").Slider().maximum(), 255);
  EXPECT_EQ(Row(GroupId::BlackBalance, "Red").ValueText().text(), "0");
}

TEST_F(CameraPaneTest, DraggingExposureChangesThePictureAtOnceAndAutomaticExposureMovesTheSlider) {
  Open(false);
  // Automatic exposure has to be off, or the camera would change the time by itself and the
  // brightness could not be put down to the slider.
  Camera().put_AutoExpoEnable(0);
  Camera().put_ExpoTime(1000);
  Pane().ReloadAll();
  SliderRow& time = Row(kExposure, "Exposure time");
  // The first frame is thrown away, as it may have been exposed before the new time took effect;
  // the second is the one measured. The same is done for the bright picture below.
  NextFrame();
  const double dark = MeanGreen(*NextFrame().image);

  // Stands for the mouse button being held on the slider. From here to the release the slider
  // belongs to the user.
  time.Slider().setSliderDown(true);
  const int start = time.Slider().value();
  time.Slider().setValue(start + 200);
  const unsigned dragged = ExposureTime();
  EXPECT_GT(dragged, 2000u) << "every move reaches the camera";
  // The camera is changed behind the slider to 3 ms. Refreshing must leave the held slider alone,
  // and the release then has to bring the caption to what the camera has.
  Camera().put_ExpoTime(3000);
  time.Refresh();
  EXPECT_EQ(time.Slider().value(), start + 200) << "the camera never pulls the slider from under the mouse";
  time.Slider().setSliderDown(false);
  EXPECT_EQ(time.ValueText().text(), "3ms");
  // Puts back the dragged time, since the 3 ms set in between would otherwise decide how bright
  // the picture is.
  Camera().put_ExpoTime(dragged);
  NextFrame();
  const double bright = MeanGreen(*NextFrame().image);
  EXPECT_GT(bright, dark + 30);

  Pane().Section(kExposure)->findChild<QCheckBox*>()->click();
  EXPECT_FALSE(time.isEnabled());
  EXPECT_TRUE(WaitFor([&] { return ExposureTime() != dragged; })) << "the scene is too bright for the target";
  // The caption and the camera are compared again on every turn, as automatic exposure may still
  // be moving and the caption follows a little later.
  EXPECT_TRUE(WaitFor(
      [&] { return time.ValueText().text() == FormatExposureTime(ExposureTime()) && ExposureTime() != dragged; }));
}

TEST_F(CameraPaneTest, TheExposureGroupShowsTheTimeTheCameraReallyUsesAndCountsLongExposures) {
  Open(false);
  Camera().put_AutoExpoEnable(0);
  ASSERT_GE(Camera().put_HZ(ORVEX_HZ_50), 0);
  Pane().ReloadAll();
  SliderRow& time = Row(kExposure, "Exposure time");
  const Range range = time.GetControl().GetRange();
  const ExposureScale scale(static_cast<uint32_t>(range.minimum), static_cast<uint32_t>(range.maximum));
  // Against the flicker of 50 Hz light the camera exposes for whole half periods.
  constexpr unsigned kAsked = 12'345, kUsed = 10'000;

  time.Slider().setSliderDown(true);
  time.Slider().setValue(scale.ToPosition(kAsked));
  // The slider has whole positions, each standing for a step of time, so the time sent may miss
  // the one asked for. Two percent, about 247 microseconds here, is allowed for that.
  EXPECT_NEAR(ExposureTime(), kAsked, kAsked / 50.0) << "the time asked for reaches the camera as it stands";
  EXPECT_EQ(time.ValueText().text(), FormatExposureTime(kUsed));
  time.Slider().setSliderDown(false);
  EXPECT_EQ(time.Slider().value(), scale.ToPosition(kUsed)) << "the release moves the slider to the time used";

  // A change made elsewhere comes as an event, which reads the target as well.
  Camera().put_ExpoTime(27'000);
  Camera().put_AutoExpoTarget(150);
  Pane().Section(kExposure)->Body().OnCameraEvent(ORVEX_EVENT_EXPOSURE);
  EXPECT_EQ(time.ValueText().text(), FormatExposureTime(30'000));
  EXPECT_EQ(Row(kExposure, "Target").ValueText().text(), "150");
  // Back to steady light, so that the times below are not rounded to half periods.
  ASSERT_GE(Camera().put_HZ(ORVEX_HZ_DC), 0);

  // A video frame exposed for seconds is counted in the live window, as those of trigger runs are.
  ASSERT_GE(range.maximum, 4'000'000);
  // Four seconds is long enough for the status bar to count. The short time set afterwards lets
  // the counter go away again, which is checked as well.
  time.Slider().setValue(scale.ToPosition(4'000'000));
  EXPECT_TRUE(WaitFor([&] { return StatusText(StatusField::Progress).endsWith("/ 4.0 s"); }));
  time.Slider().setValue(scale.ToPosition(10'000));
  EXPECT_TRUE(WaitFor([&] { return StatusText(StatusField::Progress).isEmpty(); }));
}

TEST_F(CameraPaneTest, TheLevelsTypedGoToTheChannelShownInOrder) {
  Open(false);
  GroupSection& levels = *Pane().Section(GroupId::Histogram);
  levels.SetCollapsed(false);
  // The group's combo boxes come in the order mode, channel, scale, and its number boxes low end
  // first. The tests address them by position, so the order in which the group creates them
  // matters.
  const QList<QComboBox*> combos = levels.findChildren<QComboBox*>();
  ASSERT_EQ(combos.size(), 3);
  QComboBox& mode = *combos[0];
  QComboBox& channel = *combos[1];
  const QList<QSpinBox*> ends = levels.findChildren<QSpinBox*>();
  ASSERT_EQ(ends.size(), 2);
  QSpinBox& left = *ends[0];
  QSpinBox& right = *ends[1];
  EXPECT_EQ(mode.currentText(), "Manual");
  EXPECT_EQ(channel.currentText(), "All");
  // Types through the line edit and ends with Enter, as the value is to go to the camera when the
  // entry is finished. Setting the box's value from code would not go through the same path.
  const auto type = [](QSpinBox& box, const QString& text) {
    auto* edit = box.findChild<QLineEdit*>();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  };
  using Levels = std::array<unsigned short, 4>;
  const auto range = [this] {
    Levels low{}, high{};
    Camera().get_LevelRange(low.data(), high.data());
    return std::pair(low, high);
  };

  // The camera numbers red first; the entry named Blue changes blue.
  channel.setCurrentText("Blue");
  type(left, "50");
  EXPECT_EQ(range().first, (Levels{0, 0, 50, 0}));
  // With the low end at 50 and the high end typed as 10, the range would be upside down. The two
  // are exchanged, so the camera gets 10 to 50 and both boxes show it.
  type(right, "10");
  EXPECT_EQ(range(), std::pair(Levels{0, 0, 10, 0}, Levels{255, 255, 50, 255})) << "the two ends change places";
  EXPECT_EQ(left.value(), 10);
  EXPECT_EQ(right.value(), 50);
  channel.setCurrentText("Red");
  type(right, "300");
  EXPECT_EQ(range().second[0], 255) << "more than the top is the top";

  // All colours at once: the low end of each becomes 40, the high end the highest of them.
  channel.setCurrentText("All");
  // Before this the high ends are 255, 255 and 50, blue's having been narrowed above. Working on
  // all colours sets the three to their highest, 255, so blue loses its own range.
  type(left, "40");
  EXPECT_EQ(range(), std::pair(Levels{40, 40, 40, 0}, Levels{255, 255, 255, 255}));

  // Disabled gives the picture its full range, and manual brings back what was set.
  mode.setCurrentText("Disabled");
  emit mode.activated(mode.currentIndex());
  EXPECT_EQ(range(), std::pair(Levels{0, 0, 0, 0}, Levels{255, 255, 255, 255}));
  EXPECT_FALSE(left.isEnabled());
  mode.setCurrentText("Manual");
  emit mode.activated(mode.currentIndex());
  EXPECT_EQ(range(), std::pair(Levels{40, 40, 40, 0}, Levels{255, 255, 255, 255}));
  EXPECT_TRUE(left.isEnabled());
}

TEST_F(CameraPaneTest, LevelsOnceStretchTheHistogramAndTheScaleIsRemembered) {
  Open(false);
  GroupSection& levels = *Pane().Section(GroupId::Histogram);
  levels.SetCollapsed(false);
  const QList<QComboBox*> combos = levels.findChildren<QComboBox*>();
  ASSERT_EQ(combos.size(), 3);
  EXPECT_EQ(combos[0]->count(), 3) << "continuous levels need the camera's own range";
  // The single adjustment works from a picture, so frames are awaited first.
  NextFrame();
  NextFrame();
  combos[0]->setCurrentText("Once");
  emit combos[0]->activated(combos[0]->currentIndex());
  std::array<unsigned short, 4> low{}, high{};
  Camera().get_LevelRange(low.data(), high.data());
  EXPECT_TRUE(low[1] > 0 || high[1] < 255) << "the range follows the picture";
  // While all channels are shown together, the low box holds the lowest of the three low ends.
  EXPECT_EQ(levels.findChildren<QSpinBox*>().at(0)->value(), std::min({low[0], low[1], low[2]}));

  combos[2]->setCurrentText("Logarithmic");
  // The scale is a choice of the program, not of the camera, and lives in the settings as the
  // index of the entry. It is set back to the first entry at the end, so that later tests find the
  // usual scale.
  EXPECT_EQ(Setting<int>("CameraHistogram/Type", 0).Get(), 1);
  Pane().ReloadAll();
  QComboBox& scale = *Pane().Section(GroupId::Histogram)->findChildren<QComboBox*>().at(2);
  EXPECT_EQ(scale.currentText(), "Logarithmic");
  scale.setCurrentIndex(0);
}

TEST_F(CameraPaneTest, APresetIsSavedExportedRemovedImportedAndLoaded) {
  Open(false);
  Camera().put_AutoExpoEnable(0);
  Camera().put_ExpoTime(12'345);
  PresetList presets(Camera());
  presets.Remove(0);
  while (!presets.Records().empty()) presets.Remove(0);
  ASSERT_EQ(presets.Commit(), 0);
  // Names are trimmed before they are compared. " Bright " is stored as "Bright", the second save
  // is therefore a duplicate, and a name made of blanks counts as empty.
  EXPECT_EQ(presets.Save(" Bright "), 0);
  EXPECT_EQ(presets.Save("Bright"), static_cast<int>(orvex::PresetStatus::DuplicateName));
  EXPECT_EQ(presets.Save("  "), static_cast<int>(orvex::PresetStatus::EmptyName));
  ASSERT_EQ(presets.Names(), QStringList{"Bright"});

  const QString file = TempPath("bright.pgt");
  ASSERT_EQ(presets.Export(file), 0);
  // The manager removes it, and OK hands the camera the list without it.
  dialogs.Then([](QDialog& dialog) {
    SelectRow(dialog, 0);
    EXPECT_TRUE(ClickButton(dialog, "Remove"));
    EXPECT_TRUE(ClickButton(dialog, "OK"));
  });
  // The dialog is modal, so this call returns after the user's part is over. What the user does
  // has to be queued beforehand. The removal is then read through a new PresetList, which shows
  // that it reached the camera and not just the list in hand.
  RunPresetManager(shell->MainWindow(), presets);
  EXPECT_TRUE(PresetList(Camera()).Names().isEmpty());

  // A damaged file and one of another model change nothing.
  QFile bytes(file);
  ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
  QByteArray damaged = bytes.readAll();
  bytes.close();
  // Turns over a single bit in the middle of the file, which leaves the length as it was. The
  // import has to notice that the contents do not hold together.
  damaged[200] = static_cast<char>(damaged[200] ^ 1);
  const QString broken = WriteTempFile("broken.pgt", damaged);
  const QString foreign = TempPath("foreign.pgt");
  // A sound file with the same records under another model's name, so the name is the sole reason
  // for refusing it.
  ASSERT_EQ(orvex::PresetExportFile(ToStdPath(foreign), u"Another model", presets.Records()), orvex::PresetStatus::Ok);
  presets.Import(file);
  ASSERT_EQ(presets.Names(), QStringList{"Bright"});
  // The list is emptied before the two refused imports, so anything that one of them let through
  // would show up in the names.
  presets.Remove(0);
  EXPECT_EQ(presets.Import(broken), static_cast<int>(orvex::PresetStatus::BadFormat));
  EXPECT_EQ(presets.Import(foreign), static_cast<int>(orvex::PresetStatus::OtherModel));
  EXPECT_TRUE(presets.Names().isEmpty());
  EXPECT_EQ(PresetList::ErrorText(presets.Import(foreign)), "The file belongs to another camera model.");

  ASSERT_EQ(presets.Import(file), 0);
  ASSERT_EQ(presets.Commit(), 0);
  // Moves the exposure away from the saved 12,345 first. Without that the last check would pass
  // even if loading did nothing.
  Camera().put_ExpoTime(40'000);
  ASSERT_EQ(PresetList(Camera()).Load(0), 0);
  EXPECT_EQ(ExposureTime(), 12'345u);
}

TEST_F(CameraPaneTest, PresetsOutliveTheCameraThoughTheSdkKeepsNoStoreForIt) {
  Open(false);
  PresetList presets(Camera());
  ASSERT_FALSE(presets.KeptFile().isEmpty()) << "the simulated cameras open without a store";
  ASSERT_NO_FATAL_FAILURE(KeepOnly(presets, {"Dim", "Bright"}));
  // Overwriting replaces the settings in place. The names read after the reopening are still in
  // the order in which they were saved.
  ASSERT_EQ(presets.Overwrite(0), 0);
  // The index is worked out while the session still exists, as the device's id comes from it.
  // Closing is then waited for, since the session may outlast the call. Assertions inside end the
  // lambda alone, hence the wrapper at its calls.
  const auto reopen = [this] {
    const int index =
        static_cast<int>(std::ranges::find(Live().Devices(), Live().Session()->Device().id, &kavrel::DeviceInfo::id) -
                         Live().Devices().begin());
    ASSERT_TRUE(Live().Close());
    ASSERT_TRUE(WaitFor([this] { return !Live().Session(); }));
    OpenCamera(index);
  };
  ASSERT_NO_FATAL_FAILURE(reopen());
  EXPECT_EQ(PresetList(Camera()).Names(), (QStringList{"Dim", "Bright"}));

  // What the user removes stays removed.
  PresetList again(Camera());
  while (!again.Records().empty()) again.Remove(0);
  ASSERT_EQ(again.Commit(), 0);
  // Committing an empty list deletes the kept file. A file left behind would bring the presets
  // back the next time the camera opens.
  EXPECT_FALSE(QFileInfo::exists(again.KeptFile()));
  ASSERT_NO_FATAL_FAILURE(reopen());
  EXPECT_TRUE(PresetList(Camera()).Names().isEmpty());

  // A kept file that cannot be read is moved aside with a word, not written over by the next save.
  {
    QFile damaged(again.KeptFile());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not presets");
  }
  // The answer is queued ahead of the constructor, because the constructor reads the kept file and
  // shows the message itself.
  dialogs.Press("OK");
  PresetList unreadable(Camera());
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_TRUE(dialogs.Messages().back().contains("could not be read")) << dialogs.Messages().back().toStdString();
  // The path is free again: the damaged file now has a name with an added ending and still holds
  // the bytes that were written, which the user could look at.
  EXPECT_FALSE(QFileInfo::exists(unreadable.KeptFile()));
  const QStringList aside =
      QFileInfo(unreadable.KeptFile()).dir().entryList({QFileInfo(unreadable.KeptFile()).fileName() + ".unreadable-*"});
  ASSERT_EQ(aside.size(), 1);
  QFile moved(QFileInfo(unreadable.KeptFile()).dir().filePath(aside.front()));
  ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
  EXPECT_EQ(moved.readAll(), "not presets");
  moved.close();
  moved.remove();

  // Where nothing can be kept, the camera still holds the preset, and the user is told that it will not last.
  PresetList blocked(Camera());
  // A folder with the file's name makes writing impossible without any change to access rights.
  // Saving still returns success, as the camera took the preset; only the warning tells that
  // nothing was put on disk.
  ASSERT_TRUE(QDir().mkpath(blocked.KeptFile()));
  dialogs.Press("OK");
  EXPECT_EQ(blocked.Save("Brief"), 0);
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_TRUE(dialogs.Messages().back().contains("until it closes"));
  EXPECT_EQ(PresetList(Camera()).Names(), QStringList{"Brief"});
}

// A folder where a store's preset file belongs is no damaged file: it stays as it is, with what it holds, and the user
// hears once why no presets can be read or saved there.
TEST_F(CameraPaneTest, AFolderWhereAPresetFileBelongsIsLeftAloneAndToldOfOnce) {
  Open(false);
  const QString hisFile = QDir(UserDataFolder()).filePath(HpstFileName("Scope"));
  // Both stores must behave alike but report differently. The first shows a message box itself, so
  // its loader compares the number of messages before and after and returns the new one. The
  // second hands its text back to the caller. Either way an empty optional means that nothing was
  // said.
  const struct {
    const char* store;
    QString path;
    bool shows;                                    // the store shows what it tells itself
    std::function<std::optional<QString>()> load;  // what the user is told
  } kStores[] = {
      {"the presets kept for a camera", PresetList(Camera()).KeptFile(), true,
       [this]() -> std::optional<QString> {
         const qsizetype before = dialogs.Messages().size();
         const PresetList presets(Camera());
         if (dialogs.Messages().size() == before) return std::nullopt;
         return dialogs.Messages().back();
       }},
      {"the presets of a his device", hisFile, false,
       [&hisFile] {
         HisPresets presets;
         return LoadHpstFile(hisFile, presets);
       }},
  };
  PresetList presets(Camera());
  // Removing all presets also deletes the kept file, which clears the path for the folder made in
  // its place below.
  ASSERT_NO_FATAL_FAILURE(KeepOnly(presets, {}));
  for (const auto& [store, path, shows, load] : kStores) {
    ASSERT_FALSE(path.isEmpty()) << store;
    const QString held = QDir(path).filePath("held.txt");
    ASSERT_TRUE(QDir().mkpath(path)) << store;
    QFile file(held);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << store;
    file.close();
    // Queued for the store that shows a box. For the other an unused answer would stay in the
    // queue, and the check that the dialogs are done would fail.
    if (shows) dialogs.Press("OK");
    EXPECT_EQ(load(), Tr("ids_presetfolder", QDir::toNativeSeparators(path))) << store;
    EXPECT_TRUE(dialogs.IsDone()) << store;
    // The folder is still there and is met again, but the user has been told already, so the
    // second load has to be silent.
    EXPECT_EQ(load(), std::nullopt) << store << ", a second time";
    EXPECT_TRUE(QFileInfo(path).isDir()) << store;
    EXPECT_TRUE(QFileInfo::exists(held)) << store;
    EXPECT_TRUE(QFileInfo(path).dir().entryList({QFileInfo(path).fileName() + ".unreadable-*"}).isEmpty()) << store;
    // Taken away with its contents, so that a later camera finds no folder where its presets
    // belong.
    EXPECT_TRUE(QDir(path).removeRecursively()) << store;
  }
}

// A kept file that can neither be read nor moved aside stays as it is: the user is told, and a save, which the camera
// holds all the same, is not kept in it until the file can be moved.
TEST_F(CameraPaneTest, AKeptPresetFileThatCannotBeSetAsideIsNotWrittenOver) {
  Open(false);
  PresetList presets(Camera());
  ASSERT_NO_FATAL_FAILURE(KeepOnly(presets, {}));
  const QString path = presets.KeptFile();
  // The names it would be moved to in the next seconds are taken.
  QStringList taken;
  // Besides writing the unreadable contents, the helper blocks the names that the file could be
  // moved to and lists them in taken. They are folders, as the removal with rmdir below shows.
  ASSERT_NO_FATAL_FAILURE(WriteWhereItCannotBeSetAside(path, "not presets", taken));
  const QString stays = Tr("ids_presetnotsetaside", QDir::toNativeSeparators(path));
  dialogs.Press("OK");
  PresetList unreadable(Camera());
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_EQ(dialogs.Messages().back(), stays);
  dialogs.Press("OK");
  // Success here speaks for the camera, which holds the preset. The file on disk has to keep its
  // old contents, since writing it would destroy what could not be moved out of the way.
  EXPECT_EQ(unreadable.Save("Brief"), 0);
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_EQ(dialogs.Messages().back(), stays);
  EXPECT_EQ(FileContents(path), "not presets");

  // With the blocked names free, the next save first moves the old file aside and then writes its
  // own. That the new file can be imported under the same owner shows that saving to disk works
  // again and did not merely stop complaining.
  for (const QString& name : taken) ASSERT_TRUE(QDir().rmdir(name));
  dialogs.Press("OK");
  EXPECT_EQ(unreadable.Save("Bright"), 0);
  EXPECT_TRUE(dialogs.IsDone());
  const QStringList aside = QFileInfo(path).dir().entryList({QFileInfo(path).fileName() + ".unreadable-*"});
  ASSERT_EQ(aside.size(), 1);
  const QString moved = QFileInfo(path).dir().filePath(aside.front());
  EXPECT_EQ(dialogs.Messages().back(), Tr("ids_presetsetaside", QDir::toNativeSeparators(moved)));
  EXPECT_EQ(FileContents(moved), "not presets");
  std::vector<orvex::PresetRecord> kept;
  EXPECT_EQ(orvex::PresetImportFile(ToStdPath(path), unreadable.Owner(), kept), orvex::PresetStatus::Ok);
}

TEST_F(CameraPaneTest, ASaveKeepsTheSelectionAndAManagementAcceptedSelectsTheFactorySettingsAgain) {
  Open(false);
  PresetList presets(Camera());
  ASSERT_NO_FATAL_FAILURE(KeepOnly(presets, {"One", "Two"}));
  GroupSection& group = *Pane().Section(GroupId::Preset);
  group.SetCollapsed(false);
  // The presets were saved through a separate list object, which the group knows nothing of, so it
  // is told to read them again. The combo box then holds the factory settings at 0, "One" at 1 and
  // "Two" at 2.
  group.Body().Refresh();
  auto* list = group.findChild<QComboBox*>();
  list->setCurrentIndex(2);
  // A preset saved joins the end of the list, and the selection stays where it was.
  dialogs.Then([](QDialog& dialog) {
    dialog.findChild<QLineEdit*>()->setText("Three");
    EXPECT_TRUE(ClickButton(dialog, "OK"));
  });
  ASSERT_TRUE(ClickButton(group, "Save"));
  ASSERT_TRUE(dialogs.IsDone());
  EXPECT_EQ(list->itemText(3), "Three");
  EXPECT_EQ(list->currentIndex(), 2);
  dialogs.Press("Cancel");
  ASSERT_TRUE(ClickButton(group, "Management"));
  EXPECT_EQ(list->currentIndex(), 2) << "a cancelled management changes nothing";
  dialogs.Press("OK");
  ASSERT_TRUE(ClickButton(group, "Management"));
  EXPECT_TRUE(dialogs.IsDone());
  // Accepting the manager may have removed or moved any preset, so an old index could point at
  // another one. The selection goes back to the factory settings; the count of 4 is those and the
  // three presets.
  EXPECT_EQ(list->currentIndex(), 0);
  EXPECT_EQ(list->count(), 4);
  while (!presets.Records().empty()) presets.Remove(0);
  ASSERT_EQ(presets.Commit(), 0);
}

TEST_F(CameraPaneTest, TheManagerRenamesAPresetButNotToAnotherPresetsName) {
  Open(false);
  PresetList presets(Camera());
  ASSERT_NO_FATAL_FAILURE(KeepOnly(presets, {"One", "Two"}));
  using orvex::PresetStatus;
  // Keeping its own name is no duplicate, the other preset's name is. A refused name leaves the
  // list unchanged, and blanks around an accepted one are cut off.
  const struct {
    QString typed;
    PresetStatus status;
    QStringList names;
  } cases[] = {
      {"One", PresetStatus::Ok, {"One", "Two"}},
      {"Two", PresetStatus::DuplicateName, {"One", "Two"}},
      {"  ", PresetStatus::EmptyName, {"One", "Two"}},
      {" Three ", PresetStatus::Ok, {"Three", "Two"}},
  };
  for (const auto& test : cases) {
    // A new copy for every case, read from the camera. Renaming without a commit stays within the
    // copy, so each case starts from "One" and "Two" again.
    PresetList copy(Camera());
    EXPECT_EQ(copy.Rename(0, test.typed), static_cast<int>(test.status)) << test.typed.toStdString();
    EXPECT_EQ(copy.Names(), test.names) << test.typed.toStdString();
  }

  // The name of the other preset keeps the name dialog open; OK hands the camera the new name.
  dialogs.Then([](QDialog& dialog) {
    auto* list = dialog.findChild<QTreeWidget*>();
    ASSERT_EQ(list->columnCount(), 2);
    EXPECT_EQ(list->headerItem()->text(0), Tr("ids_index"));
    EXPECT_EQ(list->topLevelItem(1)->text(0), "2");
    EXPECT_EQ(list->topLevelItem(1)->text(1), "Two");
    QStringList order;
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) order << button->text();
    // Checks the order of the first four buttons: rename, remove, up, down.
    EXPECT_EQ(order.mid(0, 4),
              (QStringList{Tr("ids_presetrename"), Tr("ids_presetremove"), Tr("ids_presetup"), Tr("ids_presetdown")}));
    const auto enabled = [&dialog](const char* key) {
      for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == Tr(key)) return button->isEnabled();
      }
      return false;
    };
    EXPECT_FALSE(enabled("ids_presetrename")) << "nothing is selected yet";
    EXPECT_TRUE(enabled("ids_presetimport"));
    SelectRow(dialog, 0);
    EXPECT_TRUE(enabled("ids_presetrename"));
    // Opens the name dialog inside this one. The click returns when the name has been accepted,
    // and the next line then closes the manager itself with OK.
    EXPECT_TRUE(ClickButton(dialog, "Rename"));
    EXPECT_TRUE(ClickButton(dialog, "OK"));
  });
  // The answers are queued in the order in which the windows open: the manager, the name dialog,
  // and then the message that refuses "Two". After the refusal the name dialog is still open, so
  // "Three" can be typed into the same field.
  dialogs.Then([](QDialog& dialog) {
    auto* edit = dialog.findChild<QLineEdit*>();
    EXPECT_EQ(edit->text(), "One");
    edit->setText("Two");
    EXPECT_TRUE(ClickButton(dialog, "OK"));
    edit->setText("Three");
    EXPECT_TRUE(ClickButton(dialog, "OK"));
  });
  dialogs.Press("OK");
  RunPresetManager(shell->MainWindow(), presets);
  EXPECT_EQ(dialogs.Messages(), QStringList{Tr("ids_errsamename")});
  EXPECT_EQ(PresetList(Camera()).Names(), (QStringList{"Three", "Two"}));
}

TEST_F(CameraPaneTest, ACountedRunStepsThroughTheSequenceOfTheTriggerOptions) {
  Open(false);
  // The pane finds the steps that the model used last when the camera opens.
  const QString model = QString::fromUtf8(reinterpret_cast<const char*>(Camera().query_Model()->name));
  unsigned minimum = 0, maximum = 0, initial = 0;
  Camera().get_ExpTimeRange(&minimum, &maximum, &initial);
  // Raised to the shortest time the camera can do, so that the camera takes both values as they
  // are.
  const uint32_t kFirst = std::max(minimum, 2'000u), kSecond = std::max(minimum, 3'000u);
  unsigned short minGain = 0, maxGain = 0, defGain = 0;
  Camera().get_ExpoAGainRange(&minGain, &maxGain, &defGain);
  // The delay is long enough for the status bar to count it down.
  StoreCurrentSequence(model, {{}, {0, minGain, 3'000}, {kSecond, 0, 0}});
  const auto& devices = Live().Devices();
  const auto colour = std::ranges::find_if(devices, [](const auto& one) { return !one.HasFlag(ORVEX_FLAG_MONO); });
  const int index = static_cast<int>(colour - devices.begin());
  // The camera is opened again so that the pane reads the sequence just stored. Groups and buttons
  // belong to the new session and are looked up after this point.
  ASSERT_TRUE(Live().Close());
  LiveSession& session = OpenCamera(index);
  GroupSection& capture = *Pane().Section(GroupId::Capture);
  // Looks through the hidden buttons too and returns null for a text that no button has. As the
  // run button changes its caption, this also tells which state the group is in.
  const auto button = [&](const QString& text) {
    const auto buttons = capture.findChildren<QPushButton*>();
    const auto found = std::ranges::find(buttons, text, &QPushButton::text);
    return found == buttons.end() ? nullptr : *found;
  };
  QPushButton* options = button("&Options...");
  ASSERT_TRUE(options);
  EXPECT_FALSE(options->isEnabled()) << "video mode has no trigger options";
  // Software triggers, which the run sends.
  for (const QString& item : {QStringLiteral("Trigger"), Tr("ids_sw")}) {
    for (QComboBox* box : capture.findChildren<QComboBox*>()) {
      const int at = box->findText(item);
      if (at < 0) continue;
      box->setCurrentIndex(at);
      emit box->activated(at);
    }
  }
  ASSERT_TRUE(options->isEnabled());

  // A sequence whose second step has no exposure is refused.
  const auto pickPlanned = [](QDialog& dialog) {
    for (QComboBox* box : dialog.findChildren<QComboBox*>()) {
      if (box->findText("Planned") >= 0) box->setCurrentIndex(box->findText("Planned"));
    }
  };
  // The OK inside is refused with a message, which the answer queued after this handler closes.
  // The sheet must still be open afterwards so that Cancel can be clicked.
  dialogs.Then([&](QDialog& dialog) {
    pickPlanned(dialog);
    const auto boxes = dialog.findChildren<QSpinBox*>();
    EXPECT_EQ((*std::ranges::find(boxes, Tr("ids_sequencecount"), &QWidget::accessibleName))->value(), 3);
    EXPECT_TRUE(ClickButton(dialog, "OK"));
    EXPECT_TRUE(dialog.isVisible()) << "refused, the sheet stays";
    EXPECT_TRUE(ClickButton(dialog, "Cancel"));
  });
  dialogs.Press("OK");
  options->click();
  EXPECT_EQ(dialogs.Messages(), QStringList{Tr("ids_exptimeempty")});
  EXPECT_TRUE(button("&Multiple")) << "Cancel keeps things as they were";

  dialogs.Then([&](QDialog& dialog) {
    pickPlanned(dialog);
    // The exposure of the second step, typed in its dialog.
    auto* table = dialog.findChild<QTableWidget*>();
    // Queued from within the outer handler, just before the double click that opens the entry
    // dialog, so it is next in line when that dialog appears.
    dialogs.Then([&](QDialog& entry) {
      const QList<QLineEdit*> edits = entry.findChildren<QLineEdit*>();
      // Seconds, milliseconds and microseconds where exposures are long, else milliseconds.
      for (QLineEdit* edit : edits) edit->setText("0");
      // All parts are zeroed first, and the time goes into the milliseconds alone. That is the
      // middle field of three, or the single field where the camera has no long exposures.
      edits[edits.size() == 3 ? 1 : 0]->setText(FormatMilliseconds(kFirst));
      EXPECT_TRUE(ClickButton(entry, "OK"));
    });
    emit table->cellDoubleClicked(1, 1);
    EXPECT_EQ(table->item(1, 1)->text(), FormatExposureTime(kFirst));
    EXPECT_TRUE(ClickButton(dialog, "OK"));
  });
  options->click();
  QPushButton* run = button(Tr("ids_squ"));
  ASSERT_TRUE(run) << "counted runs go through the sequence";
  EXPECT_EQ(capture.findChild<QSpinBox*>()->value(), 3) << "once through its steps";
  // The caption is found through its buddy, the control that a label names. It changes with the
  // mode, so searching by text would not do.
  const auto captionOfCount = [&] {
    for (QLabel* label : capture.findChildren<QLabel*>()) {
      if (label->buddy() == capture.findChild<QSpinBox*>()) return label->text();
    }
    return QString();
  };
  EXPECT_EQ(captionOfCount(), Tr("ids_squcount"));

  // Frames of the video may still be on their way when the mode changes. They are let through
  // before the count is taken, or they would be mistaken for frames of the run.
  QTest::qWait(500);
  const uint64_t before = session.DeliveredFrames();
  orvex::IInternal& internal = *orvex::Query<orvex::IInternal>(Camera());
  run->click();
  EXPECT_TRUE(button("&Stop"));
  EXPECT_TRUE(WaitFor([&] { return session.DeliveredFrames() >= before + 1; }));
  EXPECT_TRUE(WaitFor([&] { return StatusText(StatusField::Progress).endsWith("/ 3.0 s"); }))
      << "the delay before the second step is counted down";
  unsigned stepped = 0;
  // Mode 1 is the exposure of triggered frames. The run writes each step's time there, so the
  // second step shows as kFirst once its delay has passed, and kSecond is left at the end.
  EXPECT_TRUE(WaitFor([&] { return internal.get_ModeExpoTime(1, &stepped) >= 0 && stepped == kFirst; }))
      << "the second step's exposure, after its delay";
  EXPECT_TRUE(WaitFor([&] { return button(Tr("ids_squ")) != nullptr; })) << "the run ends by itself";
  internal.get_ModeExpoTime(1, &stepped);
  EXPECT_EQ(stepped, kSecond);
  // A short wait for a frame too many. Counting at once would miss a fourth one that is just
  // arriving.
  QTest::qWait(300);
  EXPECT_EQ(session.DeliveredFrames(), before + 3);
  EXPECT_EQ(StatusText(StatusField::Progress), "") << "nothing is counted once the run ended";
}

TEST_F(CameraPaneTest, ARunOfFiveTriggersGivesFiveFrames) {
  LiveSession& session = Open(false);
  GroupSection& capture = *Pane().Section(GroupId::Capture);
  // The buttons that the user sees: those of video mode give way to the trigger's own.
  const auto button = [&](const QString& text) { return ShownButton(capture, text); };
  const auto combo = [&](const QString& item) {
    for (QComboBox* box : capture.findChildren<QComboBox*>()) {
      if (box->findText(item) >= 0) return box;
    }
    throw std::runtime_error("There is no such combo box.");
  };
  QComboBox* mode = combo("Trigger");
  QComboBox* source = combo("Isolated input");
  ASSERT_TRUE(button("Snap"));
  EXPECT_FALSE(button("&Single")) << "the buttons of trigger runs give way to Snap and Record in video mode";
  ASSERT_EQ(source->count(), 6) << "a camera with IO lines has five inputs and software";
  // An input makes triggers external, which the buttons do not send.
  QCheckBox& automatic = *Pane().Section(kExposure)->findChild<QCheckBox*>();
  ASSERT_TRUE(automatic.isEnabled());
  mode->setCurrentIndex(1);
  emit mode->activated(1);
  EXPECT_FALSE(automatic.isEnabled()) << "automatic exposure is for video";
  EXPECT_FALSE(button("Snap")) << "a trigger camera takes its frames from the trigger section";
  // The first source is an input line, so triggers come from outside and the button for a counted
  // run has nothing to send. Software is the last of the six, at index 5, and the camera reports
  // the same number.
  source->setCurrentIndex(0);
  emit source->activated(0);
  EXPECT_FALSE(button("&Multiple")->isEnabled());
  int sent = -1;
  Camera().IoControl(0, ORVEX_IO_GET_TRIGGER_SOURCE, 0, &sent);
  EXPECT_EQ(sent, 0);
  source->setCurrentIndex(5);
  emit source->activated(5);
  Camera().IoControl(0, ORVEX_IO_GET_TRIGGER_SOURCE, 0, &sent);
  EXPECT_EQ(sent, 5);

  // Triggered frames keep an exposure of their own beside that of video.
  orvex::IInternal& internal = *orvex::Query<orvex::IInternal>(Camera());
  // The camera keeps two exposure times, mode 0 for video and mode 1 for triggered frames. Moving
  // the slider of the second must leave the first as it was.
  unsigned videoTime = 0, triggerTime = 0;
  internal.get_ModeExpoTime(0, &videoTime);
  SliderRow& triggered = Row(GroupId::Capture, "Exposure of triggered frames");
  ASSERT_FALSE(triggered.isHidden());
  // A short time, so that the run below is quick.
  triggered.Slider().setValue(triggered.Slider().minimum() + 40);
  internal.get_ModeExpoTime(1, &triggerTime);
  EXPECT_EQ(int64_t{triggerTime}, triggered.GetControl().Get().value_or(0));
  EXPECT_LT(triggerTime, 10'000u);
  unsigned unchanged = 0;
  internal.get_ModeExpoTime(0, &unchanged);
  EXPECT_EQ(unchanged, videoTime);
  capture.findChild<QSpinBox*>()->setValue(5);
  ASSERT_TRUE(button("&Multiple")->isEnabled());
  // Frames of video mode may still be on their way.
  QTest::qWait(500);
  const uint64_t before = session.DeliveredFrames();
  // The region's Apply button serves as the probe for whether other groups know of the run. It is
  // searched for anew each time and must exist, since the result of the search is dereferenced.
  const auto roiApply = [&] {
    const auto buttons = Pane().Section(GroupId::Roi)->findChildren<QPushButton*>();
    return *std::ranges::find(buttons, "&Apply", &QPushButton::text);
  };
  EXPECT_TRUE(roiApply()->isEnabled());
  button("&Multiple")->click();
  EXPECT_TRUE(button("&Stop"));
  EXPECT_FALSE(roiApply()->isEnabled()) << "the region waits for the run";
  EXPECT_TRUE(WaitFor([&] { return button("&Multiple") != nullptr; })) << "the run ends by itself";
  EXPECT_TRUE(roiApply()->isEnabled());
  QTest::qWait(300);
  EXPECT_EQ(session.DeliveredFrames(), before + 5);

  // A recording whose frames are triggered one after another, until it is stopped.
  dialogs.Then([](QDialog& dialog) { EXPECT_TRUE(ClickButton(dialog, "OK")); });
  button("Record")->click();
  const Capture& recording = shell->Service<Capture>();
  ASSERT_TRUE(recording.IsRecording());
  ASSERT_TRUE(button("&Stop"));
  EXPECT_FALSE(button("&Single")->isEnabled()) << "one run at a time";
  const uint64_t recorded = session.DeliveredFrames();
  // Nothing outside sends triggers here, so three more frames can come only if the recording asks
  // for each next one itself.
  EXPECT_TRUE(WaitFor([&] { return session.DeliveredFrames() >= recorded + 3; })) << "each frame triggers the next";
  button("&Stop")->click();
  EXPECT_FALSE(recording.IsRecording());
  EXPECT_TRUE(button("Record"));
  // Back to video, which has to restore what trigger mode took away: the use of automatic exposure
  // and the Snap button.
  mode->setCurrentIndex(0);
  emit mode->activated(0);
  EXPECT_TRUE(automatic.isEnabled());
  EXPECT_TRUE(button("Snap"));
}

TEST_F(CameraPaneTest, ANewVideoSizeWaitsForATriggerRunAndEndsOneThatAnotherGroupOutlasts) {
  LiveSession& session = Open(false);
  GroupSection& capture = *Pane().Section(GroupId::Capture);
  ChooseInCapture({"Trigger", "Software"});
  SliderRow& triggered = Row(GroupId::Capture, "Exposure of triggered frames");
  triggered.Slider().setValue(triggered.Slider().minimum() + 40);
  // The video size is the first combo box of the group. The comparison with the size text of the
  // first resolution makes sure that it is the right one.
  QComboBox& resolution = *capture.findChildren<QComboBox*>().front();
  ASSERT_GT(resolution.count(), 1);
  ASSERT_EQ(resolution.itemText(0), SizeText(session.Source().Resolutions().front()));
  EXPECT_TRUE(resolution.isEnabled());
  // Counts from the moment of the call, so it can be used before and after the size change. Three
  // frames rather than one show that the loop keeps triggering and that it was not a late frame.
  const auto loopTriggersFrames = [&] {
    const uint64_t before = session.DeliveredFrames();
    return WaitFor([&] { return session.DeliveredFrames() >= before + 3; });
  };

  ShownButton(capture, "L&oop")->click();
  ASSERT_TRUE(ShownButton(capture, "&Stop"));
  EXPECT_TRUE(loopTriggersFrames());
  EXPECT_FALSE(resolution.isEnabled()) << "a new size would restart the camera under the run";
  // A size that another group changes restarts the camera all the same, which forgets the run's triggers.
  ASSERT_GE(session.SetResolution(1), 0);
  EXPECT_FALSE(ShownButton(capture, "&Stop")) << "the run ended rather than wait for frames that never come";
  EXPECT_TRUE(resolution.isEnabled());
  ShownButton(capture, "L&oop")->click();
  EXPECT_TRUE(loopTriggersFrames()) << "a new run goes at the new size";
  ShownButton(capture, "&Stop")->click();
  ChooseInCapture({"Video"});
}

TEST_F(CameraPaneTest, TriggeredFramesTakeTheExposureOfTheirOwnAndVideoGetsItsBack) {
  Open(false);
  GroupSection& capture = *Pane().Section(GroupId::Capture);
  QComboBox* mode = nullptr;
  for (QComboBox* box : capture.findChildren<QComboBox*>()) {
    if (box->findText("Trigger") >= 0) mode = box;
  }
  ASSERT_TRUE(mode);
  const auto choose = [mode](int index) {
    mode->setCurrentIndex(index);
    emit mode->activated(index);
  };
  orvex::IInternal& internal = *orvex::Query<orvex::IInternal>(Camera());
  const unsigned videoTime = ExposureTime();
  // A time of triggered frames kept from before, as the slider (shown in trigger mode only) would have set it.
  SliderRow& triggered = Row(GroupId::Capture, "Exposure of triggered frames");
  triggered.Slider().setValue(triggered.Slider().minimum() + 40);
  unsigned triggerTime = 0;
  internal.get_ModeExpoTime(1, &triggerTime);
  // The comparisons below tell the two times apart only if they differ, so this is a condition of
  // the test.
  ASSERT_NE(triggerTime, videoTime);
  // In video mode a change to the time of triggered frames is stored and does not touch the
  // exposure in use. After the switch to trigger mode the same slider changes the exposure at
  // once.
  EXPECT_EQ(ExposureTime(), videoTime);
  choose(1);
  EXPECT_EQ(ExposureTime(), triggerTime) << "triggered frames are exposed as the slider says";
  triggered.Slider().setValue(triggered.Slider().minimum() + 60);
  internal.get_ModeExpoTime(1, &triggerTime);
  EXPECT_EQ(ExposureTime(), triggerTime);
  choose(0);
  EXPECT_EQ(ExposureTime(), videoTime) << "video gets its own time back";
}

TEST_F(CameraPaneTest, ATriggerCamerasCaptureGroupSetsTheExposureAndGainOfVideoAndOfTriggeredFrames) {
  Open(false);
  EXPECT_FALSE(Pane().Section(GroupId::Exposure)) << "the capture group holds the exposure";
  Camera().put_AutoExpoEnable(0);
  Pane().ReloadAll();
  GroupSection& capture = *Pane().Section(GroupId::Capture);
  SliderRow& time = Row(GroupId::Capture, "Exposure time");
  SliderRow& triggered = Row(GroupId::Capture, "Exposure of triggered frames");
  SliderRow& gain = Row(GroupId::Capture, "Gain");
  QCheckBox& automatic = *capture.findChild<QCheckBox*>();
  const auto shown = [&](const QWidget& widget) { return widget.isVisibleTo(&capture); };
  const auto gainOfCamera = [&] {
    unsigned short value = 0;
    Camera().get_ExpoAGain(&value);
    return int{value};
  };
  orvex::IInternal& internal = *orvex::Query<orvex::IInternal>(Camera());
  const auto triggerTime = [&] {
    unsigned value = 0;
    internal.get_ModeExpoTime(1, &value);
    return value;
  };

  // Video mode: automatic exposure, the video's time and the gain.
  EXPECT_TRUE(shown(automatic) && shown(time) && shown(gain));
  EXPECT_FALSE(shown(triggered));
  unsigned minimum = 0, maximum = 0, initial = 0;
  ASSERT_GE(Camera().get_ExpTimeRange(&minimum, &maximum, &initial), 0);
  // The cap on the video slider shows only on a camera that can expose for longer than five
  // seconds. The slider for triggered frames has no such cap and goes to the camera's own maximum.
  ASSERT_GT(maximum, 5'000'000u);
  EXPECT_EQ(time.GetControl().GetRange().maximum, 5'000'000) << "video is exposed for five seconds at most";
  EXPECT_EQ(triggered.GetControl().GetRange().maximum, int64_t{maximum});
  time.Slider().setValue(time.Slider().minimum() + 300);
  const unsigned videoTime = ExposureTime();
  EXPECT_EQ(int64_t{videoTime}, time.GetControl().Get().value_or(0));
  const int least = gain.Slider().minimum();
  gain.Slider().setValue(least + 100);
  EXPECT_EQ(gainOfCamera(), least + 100);

  // Trigger mode: the time of triggered frames and the same gain, which waits while a run goes.
  ChooseInCapture({QStringLiteral("Trigger"), Tr("ids_sw")});
  EXPECT_FALSE(shown(automatic) || shown(time)) << "the controls of video give way to those of triggers";
  EXPECT_TRUE(shown(triggered) && shown(gain));
  EXPECT_FALSE(ShownButton(capture, "O&ptions...")) << "automatic exposure is for video";
  ASSERT_TRUE(triggered.isEnabled() && gain.isEnabled());
  triggered.Slider().setValue(triggered.Slider().minimum() + 40);
  EXPECT_EQ(int64_t{triggerTime()}, triggered.GetControl().Get().value_or(0));
  EXPECT_EQ(ExposureTime(), triggerTime()) << "triggered frames are exposed so";
  gain.Slider().setValue(least + 200);
  // With software triggers the chosen gain is held back. The camera stays at least + 100 while the
  // slider shows least + 200, even after a reload, and the start of the run sends it.
  EXPECT_EQ(gainOfCamera(), least + 100) << "the gain of software triggers waits for their run";
  Pane().ReloadAll();
  EXPECT_EQ(gain.Slider().value(), least + 200) << "and is shown as chosen meanwhile";
  ShownButton(capture, "L&oop")->click();
  EXPECT_EQ(gainOfCamera(), least + 200);
  EXPECT_FALSE(gain.isEnabled() || triggered.isEnabled()) << "a run keeps what it started with";
  ShownButton(capture, "&Stop")->click();
  EXPECT_TRUE(gain.isEnabled() && triggered.isEnabled());

  // What was written reads back, and video gets its time again.
  const unsigned kept = triggerTime();
  Pane().ReloadAll();
  EXPECT_EQ(gain.Slider().value(), least + 200);
  EXPECT_EQ(int64_t{kept}, triggered.GetControl().Get().value_or(0));
  ChooseInCapture({Tr("ids_videomode")});
  EXPECT_TRUE(shown(automatic) && shown(time));
  EXPECT_FALSE(shown(triggered));
  EXPECT_EQ(ExposureTime(), videoTime);
  EXPECT_EQ(gainOfCamera(), least + 200) << "the gain serves both kinds of frames";

  // A gain chosen and left without a run goes to the camera when video returns; one for external triggers at once.
  ChooseInCapture({QStringLiteral("Trigger"), Tr("ids_sw")});
  // A gain held back for a run that never starts must not get lost: the return to video sends it.
  // Triggers from an input line have no start that the program could wait for, so there the gain
  // goes out with each move of the slider.
  gain.Slider().setValue(least + 300);
  EXPECT_EQ(gainOfCamera(), least + 200);
  ChooseInCapture({Tr("ids_videomode")});
  EXPECT_EQ(gainOfCamera(), least + 300);
  ChooseInCapture({QStringLiteral("Trigger"), Tr("ids_ioctrlii")});
  gain.Slider().setValue(least + 400);
  EXPECT_EQ(gainOfCamera(), least + 400);
  ChooseInCapture({Tr("ids_videomode")});
}

TEST_F(CameraPaneTest, TheSharedExposureSetsTheExposureOfVideoOnlyWhileTheCameraRunsAsVideo) {
  Open(false);
  Camera().put_AutoExpoEnable(1);
  CameraExposure& exposure = shell->Service<CameraExposure>();
  ASSERT_TRUE(exposure.Readable());
  const auto gainOfCamera = [&] {
    unsigned short value = 0;
    Camera().get_ExpoAGain(&value);
    return value;
  };
  unsigned short least = 0, most = 0, initial = 0;
  ASSERT_GE(Camera().get_ExpoAGainRange(&least, &most, &initial), 0);
  // Any value that differs from the present gain would do; the assertion below checks that it
  // does. Otherwise an unwanted write in trigger mode would go unnoticed.
  const unsigned short otherGain = least + 50;

  ChooseInCapture({QStringLiteral("Trigger"), Tr("ids_sw")});
  const unsigned triggerTime = ExposureTime();
  const unsigned short gain = gainOfCamera();
  ASSERT_NE(gain, otherGain);
  // In trigger mode the whole request is dropped: the time, the gain and the switching off of
  // automatic exposure. The same call in video mode then does all three, which shows that the mode
  // made the difference.
  exposure.ApplyExposure(triggerTime + 1000, otherGain, false);
  int automatic = 0;
  Camera().get_AutoExpoEnable(&automatic);
  EXPECT_EQ(automatic, 1) << "the video's automatic exposure stays as it was";
  EXPECT_EQ(ExposureTime(), triggerTime) << "triggered frames keep their time";
  EXPECT_EQ(gainOfCamera(), gain);

  ChooseInCapture({Tr("ids_videomode")});
  const unsigned videoTime = ExposureTime();
  exposure.ApplyExposure(videoTime + 1000, otherGain, false);
  Camera().get_AutoExpoEnable(&automatic);
  EXPECT_EQ(automatic, 0);
  EXPECT_EQ(ExposureTime(), videoTime + 1000);
  EXPECT_EQ(gainOfCamera(), otherGain);
}

TEST_F(CameraPaneTest, AStillOfAnAdditiveStackIsExposedForAllItsFrames) {
  LiveSession& session = Open(false);
  // The exposure is read after the still, so it must hold still meanwhile.
  Camera().put_AutoExpoEnable(0);
  LiveStacking stacking;
  stacking.Start(session, {.mode = pixwerk::LiveStackMode::Additive, .number = 99, .align = false});
  // The stack must hold more than one frame, as a single one would have the same exposure as a
  // plain still.
  ASSERT_TRUE(WaitFor([&] { return session.CurrentFrame().exposures > 1; }));
  // The still is a copy of the frame on the screen, made before the next one can take its place.
  const uint32_t frames = session.CurrentFrame().exposures;
  ShownButton(*Pane().Section(GroupId::Capture), "Snap")->click();
  ASSERT_TRUE(WaitFor([&] { return shell->StillDocuments().size() == 1; }));
  // The still stands for the sum of its frames: 5 frames of 10,000 microseconds each would give
  // 0.05 seconds.
  EXPECT_DOUBLE_EQ(shell->StillDocuments().front()->Info().ExposureSeconds(), frames * ExposureTime() / 1e6);
  stacking.Stop();
}

// A frame whose stacking throws is left out, told once a run, and the stack goes on from where it was.
TEST_F(CameraPaneTest, AFrameThatCannotBeStackedIsLeftOutAndToldOnce) {
  LiveSession& session = Open(false);
  // Three kinds of failure: memory running out, which has its own text, another standard
  // exception, and a thrown number that is no exception class at all. The last shows that the
  // stacking catches everything, not just what derives from std::exception.
  const std::pair<void (*)(), const char*> cases[] = {
      {[] { throw std::bad_alloc(); }, "ids_livestacknomemory"},
      {[] { throw std::runtime_error("lost"); }, "ids_livestackfailed"},
      {[] { throw 1; }, "ids_livestackfailed"},
  };
  for (const auto& [raise, told] : cases) {
    // The first two stacked pictures throw where they go down the chain, on the engine's thread.
    std::atomic<int> thrown = 0;
    // Takes the place of the normal way in which stacked pictures are handed on. It throws twice
    // and then passes pictures to the session, so two failures in one run meet the rule of one
    // message.
    const auto inject = [&thrown, raise = raise](LiveSession& target, kavrel::Frame picture) {
      if (thrown < 2) {
        ++thrown;
        raise();
      }
      target.InjectFrame(std::move(picture), HookStage::Mark);
    };
    const qsizetype messages = dialogs.Messages().size();
    dialogs.Press("OK");
    LiveStacking stacking(nullptr, inject);
    // With additive stacking each frame taken adds to the exposures of the picture, so a picture
    // with three or more proves that the stack went on after the two failures.
    stacking.Start(session, {.mode = pixwerk::LiveStackMode::Additive, .number = 99, .align = false});
    EXPECT_TRUE(WaitFor([&] { return session.CurrentFrame().exposures >= 3; })) << told;
    EXPECT_TRUE(WaitFor([&] { return dialogs.IsDone(); })) << told;
    EXPECT_TRUE(stacking.On()) << told;
    ASSERT_EQ(dialogs.Messages().size(), messages + 1) << told;
    EXPECT_EQ(dialogs.Messages().back(), Tr(told));
    stacking.Stop();
  }
}

TEST_F(CameraPaneTest, ASumLongerThanMicrosecondsHoldIsExposedInMilliseconds) {
  LiveSession& session = Open(false);
  Camera().put_AutoExpoEnable(0);
  Camera().put_ExpoTime(30'000);
  ASSERT_TRUE(WaitFor([&] { return session.CurrentFrame().image != nullptr; }));
  // Held, so that the sum stays on the screen until the snap.
  ASSERT_GE(session.SetPaused(true), ORVEX_S_OK);
  // Frames that together were exposed for longer than microseconds in the record can hold: milliseconds take over.
  constexpr uint32_t kFrames = 1'000'000;
  constexpr int32_t kPerSecondInMilliseconds = 1000;
  // 30,000 microseconds times 1,000,000 frames is 3 * 10^10, beyond the 2,147,483,647 of a signed
  // 32-bit number. In milliseconds it is 30,000,000, which fits, so the denominator changes to
  // 1000 while the seconds stay the same.
  ASSERT_GT(int64_t{ExposureTime()} * kFrames, std::numeric_limits<int32_t>::max());
  // Stacking a million frames would take far too long, so a copy of the present frame is given the
  // count and put into the session as if it had been stacked.
  kavrel::Frame sum = session.CurrentFrame();
  sum.exposures = kFrames;
  session.InjectFrame(std::move(sum));
  ASSERT_TRUE(WaitFor([&] { return session.CurrentFrame().exposures == kFrames; }));
  ShownButton(*Pane().Section(GroupId::Capture), "Snap")->click();
  ASSERT_TRUE(WaitFor([&] { return shell->StillDocuments().size() == 1; }));
  const ImageInfo& info = shell->StillDocuments().front()->Info();
  EXPECT_EQ(info.exposureDenominator, kPerSecondInMilliseconds);
  EXPECT_DOUBLE_EQ(info.ExposureSeconds(), kFrames * (ExposureTime() / 1e6));
}

TEST_F(CameraPaneTest, SnapAndRecordOfVideoModeSnapRecordOrSaveQuicklyAsTheShellChooses) {
  LiveSession& session = Open(false);
  GroupSection& capture = *Pane().Section(GroupId::Capture);
  const auto button = [&](const QString& text) { return ShownButton(capture, text); };
  ASSERT_TRUE(button("Snap") && button("Record"));
  button("Snap")->click();
  // The still arrives through the event loop after the click has returned. The block below repeats
  // the test for an empty list, so that a missing still fails here and does not end in an access
  // to an empty list.
  EXPECT_TRUE(WaitFor([&] { return shell->StillDocuments().size() == 1; }));
  // A camera that does not expose by itself sends no exposure with its frames; the still has the camera's.
  if (!shell->StillDocuments().isEmpty()) {
    const ImageInfo& info = shell->StillDocuments().front()->Info();
    unsigned short gain = 0;
    Camera().get_ExpoAGain(&gain);
    EXPECT_EQ(info.ExposureSeconds(), ExposureTime() / 1e6);
    EXPECT_EQ(info.gain, gain);
    EXPECT_GT(info.gain, 0u);
    EXPECT_FALSE(info.monochrome);
    // What a FITS header says of the sensor: its pixels, the binning and, on a camera without cooling, no set point.
    unsigned resolution = 0;
    float width = 0;
    float height = 0;
    Camera().get_eSize(&resolution);
    Camera().get_PixelSize(resolution, &width, &height);
    EXPECT_GT(width, 0);
    EXPECT_EQ(info.pixelWidth, width);
    EXPECT_EQ(info.pixelHeight, height);
    EXPECT_EQ(info.binning, 1);
    EXPECT_EQ(info.temperatureSetPoint, "");
    char serial[ORVEX_MAX_TEXT] = "";
    ASSERT_GE(orvex::Query<orvex::ISerialNumber>(Camera())->get_SerialNumber(serial), 0);
    EXPECT_NE(info.serialNumber, "");
    EXPECT_EQ(info.serialNumber, serial);
  }
  // Sets the state of a still on its way directly, which is steadier than trying to look between a
  // click and the arrival of the picture. It must be cleared again before the recording starts.
  session.SetActivity(Activity::StillPending, true);
  EXPECT_FALSE(button("Snap")->isEnabled()) << "one still at a time";
  session.SetActivity(Activity::StillPending, false);

  const Capture& recorder = shell->Service<Capture>();
  NextFrame();
  dialogs.Then([](QDialog& dialog) { EXPECT_TRUE(ClickButton(dialog, "OK")); });
  button("Record")->click();
  ASSERT_TRUE(recorder.IsRecording());
  ASSERT_TRUE(button("&Stop"));
  EXPECT_TRUE(button("Snap")->isEnabled()) << "a frame of the video is snapped beside the recording";
  button("&Stop")->click();
  EXPECT_FALSE(recorder.IsRecording());
  EXPECT_TRUE(button("Record"));
}

TEST_F(CameraPaneTest, ARecordingAndATimeLapseDoNotStartBesideEachOtherAndRecordAgreesWithTheToolBar) {
  UseAstronomyMode();
  // Everything is written below a temporary folder. The long intervals keep a second picture or
  // file from starting while the test looks at the state in between.
  settings::kRecordFolder.Set(TempPath("rec"));
  settings::kRecordSubfolder.Set(0);
  settings::kAstroFolder.Set(TempPath("lapse"));
  settings::kAstroSubfolder.Set(0);
  settings::kAstroInterval.Set(3600);
  LiveSession& session = Open(false);
  Capture& capture = shell->Service<Capture>();
  GroupSection& section = *Pane().Section(GroupId::Capture);
  // The same button changes its caption, so the text to look for depends on whether a recording
  // runs. The result is null if the caption does not agree with the state, which the assertions
  // use.
  const auto record = [&] { return ShownButton(section, capture.IsRecording() ? "&Stop" : "Record"); };
  const auto enabled = [&](const char* command) {
    // The enabled state is brought up to date first, as commands may otherwise still show the
    // state before the last action.
    shell->Commands().Update();
    return shell->Commands().IsEnabled(command);
  };
  NextFrame();

  RunCommand("capture.timelapse");
  ASSERT_TRUE(capture.IsTimeLapse());
  EXPECT_FALSE(enabled("capture.record"));
  EXPECT_FALSE(record()->isEnabled()) << "the pane's Record is the tool bar's";
  EXPECT_FALSE(enabled("capture.batchrecord"));
  // The command works as a switch: the first call started the time-lapse, the second ends it.
  RunCommand("capture.timelapse");
  ASSERT_FALSE(capture.IsTimeLapse());
  EXPECT_TRUE(enabled("capture.record"));
  EXPECT_TRUE(record()->isEnabled());

  record()->click();
  ASSERT_TRUE(capture.IsRecording());
  EXPECT_FALSE(enabled("capture.timelapse"));
  EXPECT_FALSE(enabled("capture.batchrecord"));
  ASSERT_TRUE(record());
  EXPECT_TRUE(record()->isEnabled()) << "a recording can be stopped";
  // Stopped before its first frame, it would have no file and say so.
  ASSERT_TRUE(WaitForRawFrame(session));
  record()->click();
  EXPECT_FALSE(capture.IsRecording());
  EXPECT_TRUE(enabled("capture.timelapse"));

  // Between the files of a batch no time-lapse starts either, as the next file would start beside it.
  settings::kBatchNumber.Set(2);
  settings::kBatchInterval.Set(3600);
  settings::kRecordFrameLimitOn.Set(true);
  settings::kRecordFrameLimit.Set(1);
  RunCommand("capture.batchrecord");
  ASSERT_TRUE(capture.IsBatchRecording());
  ASSERT_TRUE(WaitFor([&] { return !capture.IsRecording(); }));
  EXPECT_FALSE(enabled("capture.timelapse"));
  EXPECT_TRUE(enabled("capture.batchrecord")) << "the batch can be ended";
  RunCommand("capture.batchrecord");
  EXPECT_FALSE(capture.IsBatchRecording());
  EXPECT_TRUE(record()->isEnabled()) << "the pane follows the record command once the batch has ended";
}

TEST_F(CameraPaneTest, TheFirstRecordingOfTheAstronomyEditionKeepsTheSensorsSamplesInSerWithoutAsking) {
  UseAstronomyMode();
  settings::kRecordFolder.Set(TempPath("rec"));
  settings::kRecordSubfolder.Set(0);
  LiveSession& session = Open(false);
  ASSERT_EQ(session.GetCaptureFormat(), kavrel::CaptureFormat::Rgb24);
  Capture& capture = shell->Service<Capture>();
  // Watches from before the start, so the signal cannot be missed. Its arguments are the path of
  // the file, the number of frames and a text that is empty when all went well.
  QSignalSpy finished(&capture, &Capture::RecordingFinished);
  const qsizetype asked = dialogs.Messages().size();
  NextFrame();
  capture.ToggleRecord();
  EXPECT_EQ(dialogs.Messages().size(), asked) << "SER and the capture format agree";
  ASSERT_TRUE(capture.IsRecording());
  // The recording asks the camera for the sensor's samples, and the frames already under way do
  // not have them. Stopping before the first such frame would leave nothing to write.
  EXPECT_TRUE(WaitForRawFrame(session));
  capture.ToggleRecord();
  ASSERT_TRUE(WaitFor([&] { return !finished.isEmpty(); }));
  EXPECT_EQ(finished.first().at(2).toString(), "");
  const QString path = finished.first().at(0).toString();
  EXPECT_EQ(QFileInfo(path).suffix(), "ser");
  SerSequence ser;
  ASSERT_TRUE(ser.Open(path));
  EXPECT_GE(ser.FrameCount(), 1);
  // The number announced by the signal has to agree with what the file itself says when it is
  // opened again.
  EXPECT_EQ(ser.FrameCount(), finished.first().at(1).toLongLong());
  EXPECT_NE(ser.Header().bayer, BayerCode::Mono) << "the colour sensor's mosaic";
  EXPECT_EQ(ser.Header().sampleBits, 8);
  // The recording needed raw samples although captures were set to 24-bit colour. That switch is
  // for its duration, and the user's choice is back afterwards.
  EXPECT_EQ(session.GetCaptureFormat(), kavrel::CaptureFormat::Rgb24) << "captures are as they were";
}

TEST_F(CameraPaneTest, AStillOfTheMonochromeCameraIsMarkedSoThatItCanBeStoredGrey) {
  Open(true);
  GroupSection& capture = *Pane().Section(GroupId::Capture);
  // The picture itself does not tell which sensor it came from, so the mark has to be in the
  // still's information. The colour camera's still is checked for the opposite in the test of Snap
  // and Record.
  ASSERT_TRUE(ClickButton(capture, "Snap"));
  ASSERT_TRUE(WaitFor([&] { return shell->StillDocuments().size() == 1; }));
  EXPECT_TRUE(shell->StillDocuments().front()->Info().monochrome);
}

TEST_F(CameraPaneTest, ASnapOfTheFrameOnTheScreenComesInTheChosenFormOrSaysThatItCannot) {
  LiveSession& session = Open(false);
  GroupSection& capture = *Pane().Section(GroupId::Capture);
  QComboBox* format = nullptr;
  // The format list is reached through its label, whose buddy it is, as the group holds several
  // combo boxes.
  for (QLabel* label : capture.findChildren<QLabel*>()) {
    if (label->text() == Tr("ids_captureformat")) format = qobject_cast<QComboBox*>(label->buddy());
  }
  ASSERT_TRUE(format);
  const auto choose = [&](const QString& text) {
    const int index = format->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    format->setCurrentIndex(index);
    emit format->activated(index);
  };
  ASSERT_FALSE(session.TakesCameraStill()) << "the camera's still has the video's size";
  // Returns the image of the new still, or null if none arrived in time, so the callers assert on
  // it before looking inside.
  const auto snap = [&] {
    const qsizetype before = shell->StillDocuments().size();
    EXPECT_TRUE(ClickButton(capture, "Snap"));
    EXPECT_TRUE(WaitFor([&] { return shell->StillDocuments().size() == before + 1; }));
    return shell->StillDocuments().size() == before + 1 ? shell->StillDocuments().last()->Image() : nullptr;
  };

  // A frame in 24-bit colour is put on the screen first, and only then is the form changed. The
  // frame shown is now of the wrong form, which is the situation under test.
  choose("RGB24");
  NextFrame();
  choose("RAW");
  bool waited = false;
  // The state of a still on its way may last just a moment, so every change is listened to and any
  // sight of it is remembered. The connection is cut afterwards because the lambda refers to a
  // local variable.
  const QMetaObject::Connection watch = QObject::connect(
      &session, &LiveSession::ActivityChanged, [&] { waited = waited || session.IsDoing(Activity::StillPending); });
  const SharedImage raw = snap();
  QObject::disconnect(watch);
  ASSERT_TRUE(raw);
  EXPECT_TRUE(waited) << "the frame on the screen came before the change; the next one has raw samples";
  EXPECT_EQ(raw->Form(), ImageForm::Raw);
  EXPECT_FALSE(session.IsDoing(Activity::StillPending));
  EXPECT_TRUE(dialogs.Messages().isEmpty());

  choose("RGB24");
  NextFrame();
  // While the video is held, no further frame comes that could have raw samples. The snap
  // therefore gives the held frame in colour and says that it has another form than the one
  // chosen.
  ASSERT_GE(session.SetPaused(true), ORVEX_S_OK);
  choose("RAW");
  dialogs.Press("OK");
  const SharedImage held = snap();
  ASSERT_TRUE(held);
  EXPECT_EQ(held->Form(), ImageForm::Colour) << "the held frame, as the user sees it";
  EXPECT_TRUE(session.IsPaused());
  ASSERT_TRUE(WaitFor([&] { return dialogs.IsDone(); }));
  EXPECT_EQ(dialogs.Messages(), QStringList{Tr("ids_capotherform", QStringLiteral("RAW"))});
}

TEST_F(CameraPaneTest, TheQuickSaveButtonThatTheProfileChoosesSavesQuickly) {
  OemConfig oem;
  // The profile says 2 and the user's setting 1, so the outcome shows which of them wins. Both
  // have to be in place before the camera opens, because the pane's buttons are made then.
  oem.quickSaveButton = 2;
  UseOem(oem);
  // The profile overrides the edition: Record saves quickly, and Snap snaps.
  Setting<int>("CameraSidebar/button", 0).Set(1);
  settings::kQuickSaveFolder.Set(TempPath("quick"));
  Open(false);
  GroupSection& capture = *Pane().Section(GroupId::Capture);
  const auto texts = [&] {
    QStringList shown;
    for (QPushButton* one : capture.findChildren<QPushButton*>()) {
      if (one->isVisibleTo(&capture)) shown << one->text();
    }
    return shown;
  };
  ASSERT_EQ(texts().mid(0, 2), (QStringList{"Snap", Tr("ids_quicksave")}));
  // The second button in the order of creation, which the comparison of the visible captions above
  // has shown to be the one for quick saving. The pointer is kept, so the later checks concern the
  // same button.
  QPushButton* quick = capture.findChildren<QPushButton*>()[1];
  QSignalSpy saved(&shell->Service<Capture>(), &Capture::StillSaved);
  quick->click();
  // The file is written after the click has returned, so the signal is waited for. Its first
  // argument is the path and its second the failure, empty if there was none.
  ASSERT_TRUE(WaitFor([&] { return saved.size() == 1; }));
  EXPECT_EQ(saved.first().at(1).toString(), "") << "saved without a failure";
  EXPECT_TRUE(QFileInfo::exists(saved.first().at(0).toString()));
  EXPECT_TRUE(shell->StillDocuments().empty()) << "a quick save opens no window";
  Live().Session()->SetActivity(Activity::StillPending, true);
  EXPECT_FALSE(quick->isEnabled()) << "it follows the snap";
  Live().Session()->SetActivity(Activity::StillPending, false);
  EXPECT_TRUE(quick->isEnabled());
}

TEST_F(CameraPaneTest, OneShotWhiteBalanceNeutralisesATintAndTheSlidersFollow) {
  Open(false);
  SliderRow& temperature = Row(GroupId::WhiteBalance, "Color Temperature");
  // A strong tint on purpose: at 2000 the picture is far from neutral, so a successful balance has
  // to move the temperature well above it. The 4000 below is a rough mark and not the exact
  // result.
  temperature.Slider().setValue(2000);
  int kelvin = 0, tint = 0;
  Camera().get_TempTint(&kelvin, &tint);
  ASSERT_EQ(kelvin, 2000);
  NextFrame();
  ASSERT_TRUE(ClickButton(*Pane().Section(GroupId::WhiteBalance), "Once"));
  // The balance works on the frames that follow the click, so the caption is watched until it has
  // moved. The text is parsed, as it shows the number alone.
  const bool done = WaitFor([&] { return temperature.ValueText().text().toInt() > 4000; });
  Camera().get_TempTint(&kelvin, &tint);
  EXPECT_TRUE(done) << kelvin << " " << temperature.ValueText().text().toStdString();
  EXPECT_EQ(temperature.Slider().value(), kelvin);
}

TEST_F(CameraPaneTest, ContinuousWhiteBalanceRunsAtTheIntervalOfItsOptions) {
  Open(false);
  GroupSection& group = *Pane().Section(GroupId::WhiteBalance);
  group.SetCollapsed(false);
  QCheckBox& continuous = *group.findChild<QCheckBox*>();
  ASSERT_TRUE(continuous.isVisibleTo(&group));
  const auto interval = [&] {
    int value = -1;
    Camera().get_Option(ORVEX_OPTION_AWB_CONTINUOUS, &value);
    return value;
  };
  // 50 lies below the shortest interval allowed, 100, and must be raised when it is used. The
  // option of the camera holds the interval while continuous balance is on and 0 while it is off.
  SettingsStore::Current().SetValue("CameraWB/AwbContinous", 50);
  continuous.setChecked(true);
  EXPECT_EQ(interval(), 100) << "the stored interval, within its range";

  // A refused entry keeps the box open; the accepted one is kept and, with continuous balance on, sent.
  dialogs.Then([](QDialog& dialog) {
    auto* edit = dialog.findChild<QLineEdit*>();
    EXPECT_EQ(edit->text(), "100");
    // The arrows step within the range.
    auto* arrows = dialog.findChild<QAbstractSpinBox*>();
    ASSERT_TRUE(arrows);
    // One step down from 100 stays at 100, and one step up from 600,000 stays there, so the arrows
    // cannot leave the range that typed numbers are tested against.
    arrows->stepBy(-1);
    EXPECT_EQ(edit->text(), "100");
    arrows->stepBy(1);
    EXPECT_EQ(edit->text(), "101");
    edit->setText("600000");
    arrows->stepBy(1);
    EXPECT_EQ(edit->text(), "600000");
    // Two numbers just outside the range and two entries that are no numbers get different
    // messages. Each refusal needs its own answer, hence the four presses queued below; after them
    // 2500 is accepted.
    for (const char* typed : {"99", "600001", "ten", ""}) {
      edit->setText(typed);
      EXPECT_TRUE(ClickButton(dialog, "OK"));
    }
    edit->setText("2500");
    EXPECT_TRUE(ClickButton(dialog, "OK"));
  });
  for (int refused = 0; refused < 4; ++refused) dialogs.Press("OK");
  ASSERT_TRUE(ClickButton(group, "Options"));
  EXPECT_EQ(dialogs.Messages(),
            (QStringList{Tr("ids_outofrange"), Tr("ids_outofrange"), Tr("ids_inputv"), Tr("ids_inputv")}));
  EXPECT_EQ(interval(), 2500);
  EXPECT_EQ(SettingsStore::Current().Value("CameraWB/AwbContinous").toInt(), 2500);

  continuous.setChecked(false);
  EXPECT_EQ(interval(), 0);
  dialogs.Then([](QDialog& dialog) {
    dialog.findChild<QLineEdit*>()->setText("4000");
    EXPECT_TRUE(ClickButton(dialog, "OK"));
  });
  ASSERT_TRUE(ClickButton(group, "Options"));
  // The new interval is stored but must not reach the camera, where any number other than 0 would
  // switch continuous balance on. Ticking the box afterwards sends the stored 4000.
  EXPECT_EQ(interval(), 0) << "only kept while continuous balance is off";
  continuous.setChecked(true);
  EXPECT_EQ(interval(), 4000);
  ASSERT_TRUE(ClickButton(group, "Default"));
  EXPECT_EQ(interval(), 0);
  EXPECT_FALSE(continuous.isChecked());
}

TEST_F(CameraPaneTest, WhiteBalanceInGainsSendsAllThreeAndDefaultsToNeutral) {
  // Read when the group is built, so it has to be set before the camera opens. It can be reset
  // right afterwards, as the rows exist by then, and no later test inherits it.
  settings::kRgbGain.Set(true);
  Open(false);
  settings::kRgbGain.Reset();
  GroupSection& group = *Pane().Section(GroupId::WhiteBalance);
  group.SetCollapsed(false);
  const auto gains = [this] {
    std::array<int, 3> sent{};
    Camera().get_WhiteBalanceGain(sent.data());
    return sent;
  };
  for (const char* caption : {"Red", "Green", "Blue"}) {
    SliderRow& row = Row(GroupId::WhiteBalance, caption);
    EXPECT_EQ(row.Slider().minimum(), -127) << caption;
    EXPECT_EQ(row.Slider().maximum(), 127) << caption;
    EXPECT_TRUE(row.isEnabled()) << caption;
  }
  Row(GroupId::WhiteBalance, "Red").Slider().setValue(50);
  Row(GroupId::WhiteBalance, "Blue").Slider().setValue(-127);
  // Green was not moved and goes out as 0 along with the others: the camera takes the three gains
  // together, so each change has to send the present values of all of them.
  EXPECT_EQ(gains(), (std::array{50, 0, -127}));
  EXPECT_EQ(Row(GroupId::WhiteBalance, "Blue").ValueText().text(), "-127");
  QCheckBox& continuous = *group.findChild<QCheckBox*>();
  continuous.setChecked(true);
  // Default must also end continuous balance, or the camera would soon move the gains away from
  // neutral again.
  ASSERT_TRUE(ClickButton(group, "Default"));
  EXPECT_EQ(gains(), (std::array{0, 0, 0}));
  int interval = -1;
  Camera().get_Option(ORVEX_OPTION_AWB_CONTINUOUS, &interval);
  EXPECT_EQ(interval, 0);
  EXPECT_FALSE(continuous.isChecked());
  for (const char* caption : {"Red", "Green", "Blue"}) {
    EXPECT_EQ(Row(GroupId::WhiteBalance, caption).ValueText().text(), "0") << caption;
  }
}

TEST_F(CameraPaneTest, GammaShowsHundredthsUpToTheLargestThatTheUserAllows) {
  Open(false);
  SliderRow* gamma = &Row(GroupId::ColourAdjust, "Gamma");
  // Gamma is held in hundredths, so 180 on the slider means 1.80, and 150 is shown as 1.50 while
  // the camera gets the whole number 150.
  EXPECT_EQ(gamma->Slider().maximum(), 180);
  gamma->Slider().setValue(150);
  EXPECT_EQ(gamma->ValueText().text(), "1.50");
  int sent = 0;
  Camera().get_Gamma(&sent);
  EXPECT_EQ(sent, 150);

  SettingsStore::Current().SetValue("Settings/MaxGamma", 300);
  const auto& devices = Live().Devices();
  const auto colour = std::ranges::find_if(devices, [](const auto& one) { return !one.HasFlag(ORVEX_FLAG_MONO); });
  // The limit is read when the group is built. The camera is closed and opened again for the new
  // one to take effect, and the row is looked up afresh because the old one went with the session.
  ASSERT_TRUE(Live().Close());
  OpenCamera(static_cast<int>(colour - devices.begin()));
  gamma = &Row(GroupId::ColourAdjust, "Gamma");
  EXPECT_EQ(gamma->Slider().maximum(), 300);
  gamma->Slider().setValue(300);
  EXPECT_EQ(gamma->ValueText().text(), "3.00");
  Camera().get_Gamma(&sent);
  EXPECT_EQ(sent, 300);
}

TEST_F(CameraPaneTest, TheRegionTypedIsAppliedStoredAndRestored) {
  LiveSession& session = Open(false);
  GroupSection& roi = *Pane().Section(GroupId::Roi);
  roi.SetCollapsed(false);
  LiveWindow& window = *Live().Window();
  // The button that shows the size is the flat one of the group. Its text changes with the region,
  // so it is found by its look; it must be there, as the result is dereferenced.
  const auto sizeButton = [&] {
    const auto buttons = roi.findChildren<QPushButton*>();
    return *std::ranges::find_if(buttons, [](QPushButton* button) { return button->isFlat(); });
  };
  EXPECT_EQ(sizeButton()->text(), "2448 × 2048");
  // The typed region is only a proposal, which is checked field by field.
  dialogs.Then([](QDialog& dialog) {
    const auto edits = dialog.findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 4);
    EXPECT_EQ(edits[2]->text(), "2448");
    const std::array values{"400", "200", "1024", "768"};
    // Four tries in one dialog: an odd number, a letter, a left edge of 400 with a width of 2448,
    // which makes 2848 and passes the frame's 2448, and then a valid region. The first three are
    // refused with a message each, so three answers are queued below.
    edits[0]->setText("3");
    EXPECT_TRUE(ClickButton(dialog, "OK"));
    edits[0]->setText("x");
    EXPECT_TRUE(ClickButton(dialog, "OK"));
    for (int index = 0; index < 4; ++index) edits[index]->setText(values[index]);
    edits[2]->setText("2448");
    EXPECT_TRUE(ClickButton(dialog, "OK"));
    edits[2]->setText("1024");
    EXPECT_TRUE(ClickButton(dialog, "OK"));
  });
  for (int refused = 0; refused < 3; ++refused) dialogs.Press("OK");
  sizeButton()->click();
  ASSERT_EQ(dialogs.Messages().size(), 3);
  EXPECT_EQ(dialogs.Messages()[0], Tr("ids_even"));
  EXPECT_EQ(dialogs.Messages()[1], Tr("ids_even")) << "a letter is not an even number";
  EXPECT_TRUE(dialogs.Messages()[2].endsWith("2848 > 2448")) << dialogs.Messages()[2].toStdString();
  // The accepted region is a selection in the live window and the text of the button. The camera
  // goes on with the whole frame until Apply is clicked, which the empty region of the session
  // shows.
  EXPECT_EQ(window.RoiSelection(), QRect(400, 200, 1024, 768));
  EXPECT_EQ(sizeButton()->text(), "1024 × 768");
  EXPECT_EQ(session.Geometry().roi, QRect()) << "not applied yet";
  ASSERT_TRUE(ClickButton(roi, "Apply"));
  EXPECT_EQ(session.Geometry().roi, QRect(400, 200, 1024, 768));
  EXPECT_EQ(NextFrame().image->Size(), QSize(1024, 768));

  // It is kept under a name, and the menu brings it back after the whole frame was shown.
  QMenu* menu = nullptr;
  // One of the group's buttons carries the menu of the presets. It is recognised by having a menu
  // at all, as the others have none.
  for (QPushButton* button : roi.findChildren<QPushButton*>()) {
    if (button->menu()) menu = button->menu();
  }
  ASSERT_NE(menu, nullptr);
  const auto pick = [&](const QString& text) {
    // The menu is brought up to date when it is about to be shown. It is not really opened here,
    // so the signal is sent by hand, or the entries would be out of date. A disabled entry counts
    // as not found.
    emit menu->aboutToShow();
    for (QAction* action : menu->findChildren<QAction*>()) {
      if (action->text().startsWith(text) && action->isEnabled()) {
        action->trigger();
        return true;
      }
    }
    return false;
  };
  dialogs.Then([](QDialog& dialog) {
    // The blanks around the name are cut off: the menu entry below starts with "Cells", followed
    // by the size in brackets.
    dialog.findChild<QLineEdit*>()->setText(" Cells ");
    EXPECT_TRUE(ClickButton(dialog, "OK"));
  });
  ASSERT_TRUE(pick("&Save..."));
  ASSERT_TRUE(ClickButton(roi, "Maximum"));
  EXPECT_EQ(session.Geometry().roi, QRect());
  EXPECT_EQ(sizeButton()->text(), "2448 × 2048");
  EXPECT_FALSE(pick("&Save...")) << "the whole frame is not kept";
  ASSERT_TRUE(pick("Cells [1024"));
  EXPECT_EQ(session.Geometry().roi, QRect(400, 200, 1024, 768));
  ASSERT_TRUE(ClickButton(roi, "Maximum"));
}

TEST_F(CameraPaneTest, TheRegionWaitsWhileTheVideoIsRecordedOrWorkedOn) {
  LiveSession& session = Open(false);
  GroupSection& roi = *Pane().Section(GroupId::Roi);
  roi.SetCollapsed(false);
  // Apply, Maximum and the presets' Defaults and Load change the video; the size only proposes a region, and the
  // presets may still be kept and managed.
  const auto usable = [&roi] {
    std::vector<bool> enabled;
    for (QPushButton* button : roi.findChildren<QPushButton*>()) {
      enabled.push_back(button->isEnabled());
      if (QMenu* menu = button->menu()) {
        emit menu->aboutToShow();
        for (QAction* action : menu->actions()) {
          if (!action->isSeparator()) enabled.push_back(action->isEnabled());
        }
      }
    }
    return enabled;
  };
  const std::vector<bool> idle = usable();
  // The size, Apply, Maximum, the presets: Defaults, Save (with no region to save), Load, Management.
  ASSERT_EQ(idle, (std::vector<bool>{true, true, true, true, true, false, true, true}));
  // Each activity is switched on by itself and off again, and the group has to return to the idle
  // state every time. One that fails to release the controls is seen before the next begins.
  for (const Activity activity : {Activity::Recording, Activity::TimeLapse, Activity::Broadcasting, Activity::Stacking,
                                  Activity::Stitching, Activity::Edf}) {
    session.SetActivity(activity, true);
    EXPECT_EQ(usable(), (std::vector<bool>{true, false, false, true, false, false, false, true}))
        << static_cast<int>(activity);
    session.SetActivity(activity, false);
    EXPECT_EQ(usable(), idle) << static_cast<int>(activity);
  }
  // A still on its way does not hold the region.
  session.SetActivity(Activity::StillPending, true);
  EXPECT_EQ(usable(), idle);
  session.SetActivity(Activity::StillPending, false);
}

TEST_F(CameraPaneTest, AutomaticExposureOptionsGoToTheCameraAndComeBackAsTyped) {
  Open(false);
  constexpr int kGain = 500;
  // The unchanged options are read first and then altered, so fields that the test does not name
  // keep what the camera reports.
  AeOptions options = ReadAeOptions(Camera(), kGain, true);
  options.policy = 2;
  options.maxTimeMs = 120;
  options.maxGain = 800;
  options.threshold = 7;
  options.peak = false;
  options.peakPercent = 42;
  options.timeDamp = 30;
  options.over = AeOptions::Over::Percent;
  options.overPercent = 30;
  // Units differ on the two sides: 120 ms go out as 120,000 microseconds, and 30 percent as 300
  // tenths. Reading has to undo both, or the sheet would show other numbers than were typed.
  WriteAeOptions(Camera(), options, kGain, true);

  int value = 0;
  Camera().get_Option(ORVEX_OPTION_OVEREXP_POLICY, &value);
  EXPECT_EQ(value, 300) << "the camera keeps tenths";
  Camera().get_Option(ORVEX_OPTION_AUTOEXP_PERCENT, &value);
  EXPECT_EQ(value, 0) << "peak mode is off";
  unsigned time = 0;
  unsigned short gain = 0;
  Camera().get_MaxAutoExpoTimeAGain(&time, &gain);
  EXPECT_EQ(time, 120'000u);
  // What reopens is what was typed: 30 percent, not 300, and the percentage kept while peak mode is off.
  EXPECT_EQ(ReadAeOptions(Camera(), kGain, true), options);

  // With policy 2 the time stays the user's while automatic exposure runs, and the gain is not.
  Camera().put_AutoExpoEnable(1);
  Pane().ReloadAll();
  EXPECT_TRUE(Row(kExposure, "Exposure time").isEnabled());
  EXPECT_FALSE(Row(kExposure, "Gain").isEnabled());
  Camera().put_AutoExpoEnable(0);
  // The SDK remembers these options, so they are returned to the defaults before the test ends.
  WriteAeOptions(Camera(), DefaultAeOptions(kGain), kGain, true);
}

TEST_F(CameraPaneTest, TheOptionPagesRefuseToBeLeftWithABadNumberAndTheOneBoxLeavesDampingAlone) {
  Open(false);
  GroupSection& exposure = *Pane().Section(kExposure);
  exposure.SetCollapsed(false);
  // Fields are addressed by their position on the page, which holds as long as the page creates
  // them in the same order.
  const auto edit = [](QWidget& page, int index) { return page.findChildren<QLineEdit*>().at(index); };
  dialogs.Then([&](QDialog& dialog) {
    auto* pages = dialog.findChild<QTabWidget*>();
    ASSERT_NE(pages, nullptr);
    pages->setCurrentIndex(1);
    const QStringList ranges = [&] {
      QStringList texts;
      for (QLabel* label : pages->currentWidget()->findChildren<QLabel*>()) texts << label->text();
      return texts;
    }();
    EXPECT_TRUE(ranges.contains("(Range:[10, 5000], Default:350ms)")) << ranges.join('|').toStdString();
    pages->setCurrentIndex(3);
    // 150 is outside the range for damping. Changing the page tests the fields of the page being
    // left, shows the message and stays; with 30 in the field the same change of page succeeds.
    edit(*pages->widget(3), 0)->setText("150");
    pages->setCurrentIndex(4);
    EXPECT_EQ(pages->currentIndex(), 3) << "the damping page is not left with 150";
    edit(*pages->widget(3), 0)->setText("30");
    pages->setCurrentIndex(4);
    ASSERT_EQ(pages->currentIndex(), 4);
    // The third choice is over-exposure by percentage. The 30 typed for it reaches the camera as
    // 300 tenths, while the damping of 30 goes out unchanged.
    pages->currentWidget()->findChildren<QRadioButton*>().at(2)->setChecked(true);
    edit(*pages->currentWidget(), 0)->setText("30");
    EXPECT_TRUE(ClickButton(dialog, "OK"));
  });
  dialogs.Press("OK");  // the damping refused
  ASSERT_TRUE(ClickButton(exposure, "Options"));
  ASSERT_TRUE(dialogs.IsDone());
  EXPECT_EQ(dialogs.Messages().value(0), "The value is out of range.");
  int value = 0;
  Camera().get_Option(ORVEX_OPTION_AUTOEXP_TIME_DAMP, &value);
  EXPECT_EQ(value, 30);
  Camera().get_Option(ORVEX_OPTION_OVEREXP_POLICY, &value);
  EXPECT_EQ(value, 300);

  // The one box: policy, peak and range with their defaults, and damping as it was.
  const Setting<int> sheet("Settings/AeSheet", 1);
  sheet.Set(0);
  // Peak mode is switched on beforehand, so that the 0 read afterwards is the work of the box's
  // defaults. The damping of 30 from the first half is still in the camera and must come through
  // untouched.
  Camera().put_Option(ORVEX_OPTION_AUTOEXP_PERCENT, 20);
  dialogs.Then([&](QDialog& dialog) {
    EXPECT_EQ(dialog.findChild<QTabWidget*>(), nullptr);
    EXPECT_TRUE(ClickButton(dialog, "Default"));
    EXPECT_TRUE(ClickButton(dialog, "OK"));
  });
  ASSERT_TRUE(ClickButton(exposure, "Options"));
  ASSERT_TRUE(dialogs.IsDone());
  sheet.Set(1);
  Camera().get_Option(ORVEX_OPTION_AUTOEXP_PERCENT, &value);
  EXPECT_EQ(value, 0) << "peak mode off";
  unsigned time = 0;
  unsigned short gain = 0;
  Camera().get_MaxAutoExpoTimeAGain(&time, &gain);
  EXPECT_EQ(time, 350'000u);
  Camera().get_Option(ORVEX_OPTION_AUTOEXP_TIME_DAMP, &value);
  EXPECT_EQ(value, 30);
  WriteAeOptions(Camera(), DefaultAeOptions(gain), gain, true);
}

TEST_F(CameraPaneTest, UnderTheOneOptionsBoxAPresetLeavesDampingAndTheOverExposurePolicyOff) {
  Open(false);
  constexpr int kGain = 500;
  AeOptions options = ReadAeOptions(Camera(), kGain, true);
  options.timeDamp = 30;
  options.over = AeOptions::Over::Ratio;
  // The preset is saved while damping and the policy are in the camera, so both are recorded in
  // it. The defaults are written afterwards, so that whatever is found later comes from loading
  // the preset.
  WriteAeOptions(Camera(), options, kGain, true);
  PresetList list(Camera());
  while (!list.Records().empty()) list.Remove(0);
  ASSERT_EQ(list.Save("Damped"), 0);
  ASSERT_EQ(list.Commit(), 0);
  WriteAeOptions(Camera(), DefaultAeOptions(kGain), kGain, true);

  const Setting<int> sheet("Settings/AeSheet", 1);
  GroupSection& presets = *Pane().Section(GroupId::Preset);
  presets.SetCollapsed(false);
  presets.Body().Refresh();
  presets.findChild<QComboBox*>()->setCurrentIndex(1);
  int damping = -1, over = -1;
  // The same preset is loaded twice, first under the single box and then under the sheet. As the
  // second load gives 30 and 1, the zeros of the first are a matter of loading, and the stored
  // preset still has its values.
  for (const int front : {0, 1}) {
    sheet.Set(front);
    ASSERT_TRUE(ClickButton(presets, "Load"));
    Camera().get_Option(ORVEX_OPTION_AUTOEXP_TIME_DAMP, &damping);
    Camera().get_Option(ORVEX_OPTION_OVEREXP_POLICY, &over);
    EXPECT_EQ(damping, front ? 30 : 0) << front;
    EXPECT_EQ(over, front ? 1 : 0) << front;
  }
  list = PresetList(Camera());
  list.Remove(0);
  list.Commit();
  WriteAeOptions(Camera(), DefaultAeOptions(kGain), kGain, true);
}

TEST_F(CameraPaneTest, AnExposureTimeTypedIsRefusedInItsOwnWords) {
  Open(false);
  const auto texts = [](QDialog& dialog) {
    QStringList all;
    for (QLabel* label : dialog.findChildren<QLabel*>()) all << label->text();
    return all;
  };
  // Under 10 s in milliseconds to a microsecond, rounded; sam devices drop the fraction instead.
  struct Case {
    // The arguments are the parent window, the shortest and longest time and the present one, all
    // in microseconds. An empty result would stand for a dialog that was not accepted.
    std::optional<uint32_t> (*ask)(QWidget*, uint32_t, uint32_t, uint32_t);
    const char* range;
    uint32_t typed;
  };
  // 1.2345 ms is 1234.5 microseconds. The first dialog rounds it to 1235 and the second cuts it to
  // 1234. They also write the limits of the same range differently, with three decimals or with as
  // few as needed.
  for (const auto& [ask, rangeText, result] : {Case{&AskExposureTime, "Range: [0.010, 1500.000] ms", 1235},
                                               Case{&AskShortExposureTime, "Range: [0.01, 1500] ms", 1234}}) {
    dialogs.Then([&, ask = ask, rangeText = rangeText](QDialog& dialog) {
      EXPECT_TRUE(texts(dialog).contains(rangeText)) << texts(dialog).join('|').toStdString();
      auto* edit = dialog.findChild<QLineEdit*>();
      // Only the first has arrows, a microsecond a step.
      auto* arrows = dialog.findChild<QAbstractSpinBox*>();
      ASSERT_EQ(arrows != nullptr, ask == &AskExposureTime);
      if (arrows) {
        // The dialog starts at 2000 microseconds, shown as 2.000, and one step up gives 2.001.
        QTest::keyClick(arrows, Qt::Key_Up);
        EXPECT_EQ(edit->text(), "2.001");
      }
      // An empty entry, one with a unit and one below the 0.010 of the range are refused with
      // three different messages. The fourth entry is accepted and closes the dialog.
      for (const char* typed : {"", "12ms", "0.005", "1.2345"}) {
        edit->setText(typed);
        EXPECT_TRUE(ClickButton(dialog, "OK"));
      }
    });
    for (int message = 0; message < 3; ++message) dialogs.Press("OK");
    EXPECT_EQ(ask(shell->MainWindow(), 10, 1'500'000, 2000), result);
    EXPECT_TRUE(dialogs.IsDone());
  }
  // A time outside the range names both limits as the exposure rows show times.
  const QString outside = QStringLiteral("The exposure time must lie between 0.01ms and 1s500ms.");
  EXPECT_EQ(dialogs.Messages(), (QStringList{"Enter an exposure time.", "The exposure time is not valid.", outside,
                                             "Enter an exposure time.", "The exposure time is not valid.", outside}));

  // From 10 s on in three parts, through the time of triggered frames, which goes that far where video stops at 5 s.
  Camera().put_AutoExpoEnable(0);
  ChooseInCapture({QStringLiteral("Trigger"), Tr("ids_sw")});
  SliderRow& time = Row(GroupId::Capture, "Exposure of triggered frames");
  // A range that reaches ten seconds is what brings up the form with three fields, so the test
  // needs a camera that exposes that long.
  ASSERT_GE(time.GetControl().GetRange().maximum, 10'000'000);
  dialogs.Then([&](QDialog& dialog) {
    const QList<QLineEdit*> parts = dialog.findChildren<QLineEdit*>();
    ASSERT_EQ(parts.size(), 3);
    parts[0]->setText("x");
    parts[1]->setText("y");
    EXPECT_TRUE(ClickButton(dialog, "OK"));
    // The parts are added up and may have fractions: 0 s, 1.5 ms and 7 microseconds make 1500 + 7
    // = 1507 microseconds.
    parts[0]->setText("0");
    parts[1]->setText("1.5");
    parts[2]->setText("7");
    EXPECT_TRUE(ClickButton(dialog, "OK"));
  });
  dialogs.Press("OK");
  // A click on the value opens the dialog. The row gives out its label as const, and the cast is
  // needed because QTest wants a widget it may send events to.
  QTest::mouseClick(const_cast<QLabel*>(&time.ValueText()), Qt::LeftButton);
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_EQ(ExposureTime(), 1507u);
  ChooseInCapture({Tr("ids_videomode")});
}

TEST_F(CameraPaneTest, DefaultsResetTheTargetTimeAndGainButLeaveAutomaticExposureAlone) {
  Open(false);
  unsigned minimum = 0, maximum = 0, initialTime = 0;
  unsigned short least = 0, most = 0, initialGain = 0;
  ASSERT_GE(Camera().get_ExpTimeRange(&minimum, &maximum, &initialTime), 0);
  ASSERT_GE(Camera().get_ExpoAGainRange(&least, &most, &initialGain), 0);
  // Runs once with automatic exposure on and once with it off, as the button must not change the
  // switch in either case.
  for (const int automatic : {1, 0}) {
    Camera().put_AutoExpoEnable(automatic);
    Camera().put_AutoExpoTarget(150);
    // Time and gain are moved away from their initial values first, so that finding those
    // afterwards is due to the button.
    Camera().put_ExpoTime(initialTime + 1000);
    Camera().put_ExpoAGain(static_cast<unsigned short>(initialGain + 10));
    Pane().ReloadAll();
    GroupSection& exposure = *Pane().Section(kExposure);
    exposure.SetCollapsed(false);
    ASSERT_TRUE(ClickButton(exposure, "Default"));
    int on = -1;
    unsigned short target = 0, gain = 0;
    Camera().get_AutoExpoEnable(&on);
    Camera().get_AutoExpoTarget(&target);
    Camera().get_ExpoAGain(&gain);
    EXPECT_EQ(on, automatic);
    EXPECT_EQ(target, 120);
    // With automatic exposure on, the camera goes on changing time and gain itself, so they can be
    // compared only when it is off. The target is not moved by the camera and is tested in both
    // rounds.
    if (!automatic) {
      EXPECT_EQ(ExposureTime(), initialTime);
      EXPECT_EQ(gain, initialGain);
    }
  }
}

TEST_F(CameraPaneTest, StitchingPausesAutomaticExposureAndGivesItBackOnlyIfItWasOn) {
  LiveSession& session = Open(false);
  Camera().put_AutoExpoEnable(1);
  Pane().ReloadAll();
  QCheckBox& box = *Pane().Section(kExposure)->findChild<QCheckBox*>();
  session.SetActivity(Activity::Stitching, true);
  EXPECT_EQ(AutomaticExposure(), 0);
  session.SetActivity(Activity::Stitching, false);
  EXPECT_EQ(AutomaticExposure(), 1) << "it was on before";

  // Switched by hand in between, it stays as the user left it.
  session.SetActivity(Activity::Edf, true);
  EXPECT_EQ(AutomaticExposure(), 0);
  // Two clicks switch it on and off again. The state is the same as before them, but it is now the
  // user's own choice, so the end of the activity must not switch automatic exposure back on.
  box.click();
  box.click();
  session.SetActivity(Activity::Edf, false);
  EXPECT_EQ(AutomaticExposure(), 0);

  // Not where the profile says so.
  const Setting<int> pauses("Stitch/DisableAutoExpo", 1);
  pauses.Set(0);
  box.click();
  session.SetActivity(Activity::Stitching, true);
  EXPECT_EQ(AutomaticExposure(), 1);
  session.SetActivity(Activity::Stitching, false);
  pauses.Reset();
  Camera().put_AutoExpoEnable(0);
}

TEST_F(CameraPaneTest, AutomaticExposureSwitchedOnElsewhereWhileStitchingIsNotSwitchedOnAgainByALaterRun) {
  LiveSession& session = Open(false);
  // Changes the camera without the check box and reloads the pane, as a preset or another part of
  // the program might. The group learns of it by reading the camera and not through a click.
  const auto setElsewhere = [this](int on) {
    Camera().put_AutoExpoEnable(on);
    Pane().ReloadAll();
  };
  setElsewhere(1);
  session.SetActivity(Activity::Stitching, true);
  EXPECT_EQ(AutomaticExposure(), 0);
  setElsewhere(1);  // back on by another way than the box: nothing is left to give back
  session.SetActivity(Activity::Stitching, false);
  EXPECT_EQ(AutomaticExposure(), 1);

  // Off when the next run starts, it stays off when that run ends.
  setElsewhere(0);
  session.SetActivity(Activity::Edf, true);
  session.SetActivity(Activity::Edf, false);
  EXPECT_EQ(AutomaticExposure(), 0);
}

TEST_F(CameraPaneTest, AGainTypedIsTestedWholeBeforeItIsSent) {
  Open(false);
  Camera().put_AutoExpoEnable(0);
  SliderRow& gain = Row(kExposure, "Gain");
  dialogs.Then([](QDialog& dialog) {
    auto* edit = dialog.findChild<QLineEdit*>();
    // Tested as the full number typed. Cut to 16 bits first, 65736 - 65536 = 200 would pass as a
    // valid gain and be sent without a word.
    edit->setText("65736");  // 200 once cut to 16 bits
    EXPECT_TRUE(ClickButton(dialog, "OK"));
    EXPECT_TRUE(dialog.isVisible()) << "a refusal keeps the box open";
    edit->setText("150");
    EXPECT_TRUE(ClickButton(dialog, "OK"));
  });
  dialogs.Press("OK");
  auto* value = const_cast<QLabel*>(&gain.ValueText());
  QTest::mouseClick(value, Qt::LeftButton);
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_EQ(dialogs.Messages().value(0), "The value is out of range.");
  unsigned short now = 0;
  Camera().get_ExpoAGain(&now);
  EXPECT_EQ(now, 150);
  EXPECT_EQ(gain.Slider().value(), 150);
}

TEST_F(CameraPaneTest, GainsAreShownInTheWayThatThePreferencesChoose) {
  Open(false);
  Camera().put_AutoExpoEnable(0);
  unsigned short least = 0, most = 0, normal = 0;
  ASSERT_GE(Camera().get_ExpoAGainRange(&least, &most, &normal), 0);
  // The test uses twice the lowest gain, which must therefore lie within the camera's range.
  ASSERT_GE(most, 2 * least);
  Camera().put_ExpoAGain(static_cast<unsigned short>(2 * least));
  const auto& options = shell->Service<MiscOptions>().Options();
  // The option is looked up by the key of its caption, so its place in the list of preferences
  // does not matter.
  const auto choice = std::ranges::find_if(
      options, [](const MiscOption& option) { return option.caption == std::string_view("ids_gainshow"); });
  ASSERT_NE(choice, options.end());
  ASSERT_EQ(choice->choices.size(), 3);
  SliderRow& gain = Row(kExposure, "Gain");
  // Goes through the three ways of showing the same gain, ending with the first. The row is not
  // refreshed here, so the change of the preference itself has to reach the open group.
  for (const auto& [button, shown] : {std::pair{2, "6.93dB"}, {1, "2.00"}, {0, "200%"}}) {
    choice->set(button);
    EXPECT_EQ(choice->get(), button);
    EXPECT_EQ(gain.ValueText().text(), shown) << "the group shows it at once";
  }
}

TEST_F(CameraPaneTest, GammaReachesTheLargestThatTheUserAllows) {
  // Set before the camera opens, since the row takes its range when it is made.
  settings::kMaxGamma.Set(300);
  Open(false);
  SliderRow& gamma = Row(GroupId::ColourAdjust, "Gamma");
  EXPECT_EQ(gamma.Slider().maximum(), 300);
  gamma.Slider().setValue(300);
  int now = 0;
  Camera().get_Gamma(&now);
  EXPECT_EQ(now, 300);
  // Gamma goes back to neutral before the limit is lowered again, so the camera is not left with a
  // value of 300 above the usual limit of 180.
  ASSERT_TRUE(ClickButton(*Pane().Section(GroupId::ColourAdjust), "Default"));
  settings::kMaxGamma.Set(180);
}

TEST_F(CameraPaneTest, TheColourAdjustmentsReachTheCameraAsTheyAreMovedAndDefaultReturnsThemToNeutral) {
  Open(false);
  struct Case {
    const char* caption;
    int minimum, maximum, moved;
    const char* shown;
    // A pointer to the camera's getter, which lets one loop read back five different settings. The
    // value moved to is within the range and differs from neutral in each row.
    HRESULT (orvex::ICam::*get)(int*);
    int neutral;
  };
  const Case kCases[] = {
      {"Hue", -180, 180, -37, "-37", &orvex::ICam::get_Hue, 0},
      {"Saturation", 0, 255, 200, "200", &orvex::ICam::get_Saturation, 128},
      {"Brightness", -255, 255, 45, "45", &orvex::ICam::get_Brightness, 0},
      {"Contrast", -255, 255, -60, "-60", &orvex::ICam::get_Contrast, 0},
      {"Gamma", 20, 180, 135, "1.35", &orvex::ICam::get_Gamma, 100},
  };
  for (const Case& c : kCases) {
    SliderRow& row = Row(GroupId::ColourAdjust, c.caption);
    EXPECT_EQ(std::pair(row.Slider().minimum(), row.Slider().maximum()), std::pair(c.minimum, c.maximum)) << c.caption;
    row.Slider().setValue(c.moved);
    EXPECT_EQ(row.ValueText().text(), c.shown) << c.caption;
    int sent = 0;
    (Camera().*c.get)(&sent);
    EXPECT_EQ(sent, c.moved) << c.caption;
  }
  ASSERT_TRUE(ClickButton(*Pane().Section(GroupId::ColourAdjust), "Default"));
  for (const Case& c : kCases) {
    // -1 is not the neutral value of any row, so a getter that leaves the variable alone cannot
    // pass.
    int now = -1;
    (Camera().*c.get)(&now);
    EXPECT_EQ(now, c.neutral) << c.caption;
  }
  EXPECT_EQ(Row(GroupId::ColourAdjust, "Gamma").ValueText().text(), "1.00");
}

TEST_F(CameraPaneTest, AFoldedGroupKeepsNoFocus) {
  Open(false);
  Pane().SetAllCollapsed(false);
  SliderRow& gamma = Row(GroupId::ColourAdjust, "Gamma");
  // Qt gives keyboard focus to widgets of the active window, and activation may take some turns of
  // the event loop. The test waits until the slider really has the focus before it folds the
  // group.
  Pane().window()->activateWindow();
  gamma.Slider().setFocus();
  ASSERT_TRUE(WaitFor([&] { return gamma.Slider().hasFocus(); }));
  Pane().Section(GroupId::ColourAdjust)->Caption().click();
  EXPECT_EQ(QApplication::focusWidget(), nullptr) << "no control of another group takes it, to be turned by the wheel";
}

TEST_F(CameraPaneTest, TheRectanglesOfOpenGroupsAreShownOverThePicture) {
  Open(false);
  LiveWindow& window = *Live().Window();
  // Starts with every group folded, so each rectangle seen below can be put down to the group
  // opened just before.
  Pane().SetAllCollapsed(true);
  using kavrel::Area;
  for (const Area area : {Area::Exposure, Area::WhiteBalance, Area::BlackBalance})
    EXPECT_FALSE(window.IsAreaShown(area));
  Camera().put_AutoExpoEnable(1);
  // For exposure it takes two things, an open group and automatic exposure switched on. The other
  // two rectangles depend on their groups alone and are independent of each other, as folding one
  // leaves the other shown.
  Pane().Section(kExposure)->Caption().click();
  EXPECT_TRUE(window.IsAreaShown(Area::Exposure));
  // Switching automatic exposure off in the group takes its rectangle away.
  QCheckBox& automatic = *Pane().Section(kExposure)->findChild<QCheckBox*>();
  ASSERT_TRUE(automatic.isChecked());
  automatic.click();
  EXPECT_TRUE(WaitFor([&] { return !window.IsAreaShown(Area::Exposure); }));
  Pane().Section(GroupId::WhiteBalance)->Caption().click();
  Pane().Section(GroupId::BlackBalance)->Caption().click();
  EXPECT_TRUE(window.IsAreaShown(Area::WhiteBalance));
  EXPECT_TRUE(window.IsAreaShown(Area::BlackBalance));
  Pane().Section(GroupId::WhiteBalance)->Caption().click();
  EXPECT_FALSE(window.IsAreaShown(Area::WhiteBalance));
  EXPECT_TRUE(window.IsAreaShown(Area::BlackBalance));
  // The proposed region is drawn while its group is open on the screen.
  shell->MainWindow()->show();
  EXPECT_FALSE(window.IsAreaShown(Area::Roi));
  Pane().Section(GroupId::Roi)->Caption().click();
  EXPECT_TRUE(WaitFor([&] { return window.IsAreaShown(Area::Roi); }));
  Pane().Section(GroupId::Roi)->Caption().click();
  EXPECT_TRUE(WaitFor([&] { return !window.IsAreaShown(Area::Roi); }));
}

TEST_F(CameraPaneTest, ThePaneMenuSetsTheTestPatternAndFoldsEveryGroup) {
  Open(false);
  QMenu menu;
  AddPaneCommands(menu, Pane(), Pane().Temperatures());
  // Searches the submenus too, as their actions are descendants of the menu, and compares the text
  // without the marks of shortcut keys. Null means that the entry was not added at all, which the
  // checks for Rename and IP Address rely on.
  const auto find = [&menu](const QString& text) -> QAction* {
    for (QAction* action : menu.findChildren<QAction*>()) {
      if (PlainText(action->text()) == text) return action;
    }
    return nullptr;
  };
  ASSERT_TRUE(find("Chromatic Diagonal Stripes"));
  find("Chromatic Diagonal Stripes")->trigger();
  int pattern = 0;
  Camera().get_Option(ORVEX_OPTION_TEST_PATTERN, &pattern);
  EXPECT_EQ(pattern, 9);
  // Switches the pattern off again, as the SDK would otherwise carry it on.
  find("None")->trigger();
  const bool logsTemperature = Live().Session()->Device().HasFlag(ORVEX_FLAG_TEMPERATURE);
  EXPECT_EQ(find("Export the Temperature Log") != nullptr, logsTemperature)
      << "only a camera that reports its temperature has a log";
  // A USB camera's own name is not shown while the list of cameras goes by model.
  ASSERT_FALSE(Live().Session()->Device().HasFlag(ORVEX_FLAGS_NETWORK | ORVEX_FLAGS_GRABBER));
  EXPECT_FALSE(find("Rename"));
  EXPECT_FALSE(find("IP Address"));
  ASSERT_TRUE(find("Collapse All"));
  find("Collapse All")->trigger();
  // Every group the camera has is looked at, so a group that is added later is covered without a
  // change here.
  EXPECT_TRUE(std::ranges::all_of(Pane().Sections(), &GroupSection::IsCollapsed));
  find("Expand All")->trigger();
  EXPECT_TRUE(std::ranges::none_of(Pane().Sections(), &GroupSection::IsCollapsed));
}

TEST_F(CameraPaneTest, CapturesTakeTheFormsThatTheRawFormatOffers) {
  LiveSession& session = Open(false);
  GroupSection& capture = *Pane().Section(GroupId::Capture);
  QComboBox* format = nullptr;
  for (QComboBox* box : capture.findChildren<QComboBox*>()) {
    if (box->findText("RGB24") >= 0) format = box;
  }
  ASSERT_NE(format, nullptr);
  unsigned fourCc = 0, bits = 0;
  Camera().get_RawFormat(&fourCc, &bits);
  // Sensors with more than 8 bits offer a deep colour form besides 24-bit colour and raw, and it
  // is the one selected until the user chooses.
  if (bits > 8) {
    EXPECT_EQ(format->count(), 3);
    EXPECT_EQ(session.GetCaptureFormat(), kavrel::CaptureFormat::Rgb48) << "deep colour is preferred at first";
  }
  format->setCurrentIndex(format->findText("RAW"));
  emit format->activated(format->currentIndex());
  EXPECT_EQ(session.GetCaptureFormat(), kavrel::CaptureFormat::Raw);
  // A trigger camera keeps its choice apart from the other cameras'.
  ASSERT_TRUE(session.Device().HasFlag(ORVEX_FLAGS_TRIGGER));
  // The other key must still have its default: trigger cameras and the others share the code but
  // not the stored choice.
  EXPECT_EQ(Setting<int>("CameraTrigger/eCapture", 0).Get(), static_cast<int>(kavrel::CaptureFormat::Raw));
  EXPECT_EQ(Setting<int>("CameraPreview/eCapture", 0).Get(), 0);
  Pane().ReloadAll();
  EXPECT_EQ(format->currentText(), "RAW") << "the choice is kept";
  format->setCurrentIndex(0);
  emit format->activated(0);

  // A recording holds the video size but not the form of captures; a still on its way holds both.
  QComboBox& resolution = *capture.findChild<QComboBox*>();
  // The pair says whether the video size and the capture form can still be changed. Each activity
  // is cleared before the next, and both lists have to be usable again in between.
  const std::pair<Activity, std::pair<bool, bool>> kCases[] = {{Activity::Recording, {false, true}},
                                                               {Activity::Stitching, {false, true}},
                                                               {Activity::StillPending, {false, false}}};
  for (const auto& [activity, usable] : kCases) {
    session.SetActivity(activity, true);
    EXPECT_EQ(std::pair(resolution.isEnabled(), format->isEnabled()), usable) << static_cast<int>(activity);
    session.SetActivity(activity, false);
    EXPECT_TRUE(resolution.isEnabled() && format->isEnabled());
  }
}

TEST_F(CameraPaneTest, TheFirstPresetItemLoadsTheFactorySettings) {
  Open(false);
  // Automatic exposure is switched off and the hue moved, so the camera differs from the factory
  // settings before they are loaded.
  Camera().put_AutoExpoEnable(0);
  Camera().put_Hue(40);
  GroupSection& presets = *Pane().Section(GroupId::Preset);
  presets.SetCollapsed(false);
  auto* list = presets.findChild<QComboBox*>();
  ASSERT_EQ(list->itemText(0), "Factory Settings");
  list->setCurrentIndex(0);
  EXPECT_FALSE(presets.findChildren<QPushButton*>().at(1)->isEnabled()) << "the factory settings are not overwritten";
  // Not while a recording, a still or a trigger run is under way.
  QPushButton* load = presets.findChildren<QPushButton*>().at(0);
  LiveSession& session = *Live().Session();
  for (const Activity activity : {Activity::Recording, Activity::StillPending, Activity::Stacking}) {
    session.SetActivity(activity, true);
    EXPECT_FALSE(load->isEnabled()) << static_cast<int>(activity);
    session.SetActivity(activity, false);
    EXPECT_TRUE(load->isEnabled()) << static_cast<int>(activity);
  }
  // Tells the group directly that a trigger run has begun and ended, without a run having to be
  // made. Load must be free again afterwards, as it is clicked below.
  presets.Body().OnTriggerRun(true);
  EXPECT_FALSE(load->isEnabled());
  presets.Body().OnTriggerRun(false);
  // The choice of the capture group in use: this camera's is the trigger group.
  const Setting<int>& form = CaptureChoice(session.Device().HasFlag(ORVEX_FLAGS_TRIGGER));
  // Both the stored choice and the session are set to raw, as they would be after a choice in the
  // capture group. Loading the factory settings has to bring back the two of them.
  form.Set(static_cast<int>(kavrel::CaptureFormat::Raw));
  session.SetCaptureFormat(kavrel::CaptureFormat::Raw);
  ASSERT_TRUE(ClickButton(presets, "Load"));
  int hue = -1;
  Camera().get_Hue(&hue);
  EXPECT_EQ(hue, 0);
  EXPECT_EQ(form.Get(), 0) << "captures go back to 24-bit colour";
  // The session's format may change a turn of the event loop later than the stored choice, so
  // pending events are handled before it is read.
  QCoreApplication::processEvents();
  EXPECT_NE(session.GetCaptureFormat(), kavrel::CaptureFormat::Raw);
}

TEST_F(CameraPaneTest, TheFactorySettingsReturnATriggerCameraAndItsGroupToVideo) {
  Open(false);
  ChooseInCapture({"Trigger", "Software"});
  int mode = -1;
  ASSERT_GE(Camera().get_Option(ORVEX_OPTION_TRIGGER, &mode), 0);
  // Makes sure that the camera really is in trigger mode. Were it still in video, everything after
  // the load would pass without having shown anything.
  ASSERT_EQ(mode, ORVEX_TRIGGERMODE_SOFTWARE);
  GroupSection& capture = *Pane().Section(GroupId::Capture);
  ASSERT_TRUE(ShownButton(capture, "&Single"));
  GroupSection& presets = *Pane().Section(GroupId::Preset);
  presets.SetCollapsed(false);
  presets.findChild<QComboBox*>()->setCurrentIndex(0);
  ASSERT_TRUE(ClickButton(presets, "Load"));
  QCoreApplication::processEvents();
  ASSERT_GE(Camera().get_Option(ORVEX_OPTION_TRIGGER, &mode), 0);
  EXPECT_EQ(mode, ORVEX_TRIGGERMODE_VIDEO);
  QComboBox* trigger = nullptr;
  for (QComboBox* box : capture.findChildren<QComboBox*>()) {
    if (box->findText("Trigger") >= 0) trigger = box;
  }
  ASSERT_TRUE(trigger);
  // The camera changes at once, but the group has to hear of it and follow. Were the list to stay
  // at "Trigger", its controls would no longer match what the camera does.
  EXPECT_TRUE(WaitFor([&] { return trigger->currentIndex() == 0; })) << "the group says what the camera does";
  EXPECT_FALSE(ShownButton(capture, "&Single"));
  EXPECT_TRUE(ShownButton(capture, "Snap"));
  EXPECT_TRUE(Pane().Section(kExposure)->findChild<QCheckBox*>()->isEnabled()) << "automatic exposure is for video";
}

TEST_F(CameraPaneTest, UnpluggingDisablesThePane) {
  Open(false);
  // The order goes to the simulator, and the loss reaches the program through the SDK some time
  // later. Either state will do, a disabled pane or one that has already let go of its groups. The
  // camera is plugged in again for the tests that follow.
  Order("unplug");
  EXPECT_TRUE(WaitFor([&] { return !Pane().widget()->isEnabled() || Pane().Sections().empty(); }));
  Order("plug");
}

TEST_F(CameraPaneTest, UnpluggingWhileAGroupsDialogIsOpenClosesTheCameraOnlyAfterTheDialog) {
  Open(false);
  GroupSection& presets = *Pane().Section(GroupId::Preset);
  presets.SetCollapsed(false);
  // The camera goes away while the handler of a button is still waiting for its dialog. If the
  // session were closed at that point, the handler would return to objects that no longer exist,
  // so the closing has to wait until the dialog has ended.
  dialogs.Then([this](QDialog& dialog) {
    Order("unplug");
    // The dialog closes by itself; the group that opened it, and the camera it holds, are still there when it returns.
    EXPECT_TRUE(WaitFor([&] { return !dialog.isVisible(); }));
    EXPECT_FALSE(Pane().widget()->isEnabled());
    EXPECT_FALSE(Pane().Sections().empty());
    EXPECT_NE(Live().Session(), nullptr);
  });
  dialogs.Press("OK");  // the camera was unplugged
  ASSERT_TRUE(ClickButton(presets, "Management"));
  // Once the click has returned, nothing holds the camera any more, and the groups go. The dialogs
  // are done when the message about the loss has been answered too.
  EXPECT_TRUE(WaitFor([&] { return Pane().Sections().empty() && dialogs.IsDone(); }));
  Order("plug");
}

using SdkSourceTest = ViewerTest;

// The SDK calls the source on its own threads, which an exception must not cross.
TEST_F(SdkSourceTest, WhatAFrameThrowsFailsTheCameraOnceAndNoFrameFollows) {
  // This test works on the source without opening a camera in the shell, so it loads the SDK
  // itself unless that has been done already.
  ASSERT_TRUE(Sdk().IsLoaded() || LoadSdk(Oem().sdkLibrary));
  const kavrel::SourceProvider provider = kavrel::SdkProvider();
  const QList<kavrel::DeviceInfo> cameras = provider.enumerate();
  ASSERT_FALSE(cameras.isEmpty());
  using At = kavrel::ThrowingListener::At;
  const struct {
    const char* name;
    At at;
    bool throwsWhenTold;  ///< short of memory still as it is told
    bool unplugged;       ///< after the failure, which is not told again
  } kCases[] = {
      {"a frame", At::Frame, false, false},
      {"a still", At::Still, false, false},
      {"a frame, to a listener short of memory", At::Frame, true, false},
      {"a frame, of a camera then unplugged", At::Frame, false, true},
  };
  for (const auto& [name, at, throwsWhenTold, unplugged] : kCases) {
    SCOPED_TRACE(name);
    // Throws on the SDK's thread at the chosen call. With throwsOnFailure it throws again while
    // being told of the failure, which must not get out to the SDK either.
    kavrel::ThrowingListener listener(at, [] { throw std::bad_alloc(); });
    listener.throwsOnFailure = throwsWhenTold;
    const std::unique_ptr<kavrel::Source> source = provider.open(cameras.front()).source;
    ASSERT_TRUE(source);
    ASSERT_GE(source->Start(listener), 0);
    if (at == At::Still) {
      // A still is asked for once the video runs. Frames may come before the failure in this case,
      // which is why their exact number is tested for the frame cases alone.
      ASSERT_TRUE(WaitFor([&] { return listener.frames > 0; }));
      ASSERT_GE(source->RequestStill(kavrel::CaptureFormat::Rgb24, 1), 0);
    }
    EXPECT_TRUE(WaitFor([&] { return listener.failures > 0; }));
    EXPECT_EQ(listener.failure, ORVEX_E_OUTOFMEMORY);
    // The camera goes on grabbing, for no one.
    const auto grabbed = [&] {
      unsigned total = 0;
      source->Camera()->get_FrameRate(nullptr, nullptr, &total);
      return total;
    };
    const unsigned failedAt = grabbed();
    EXPECT_TRUE(WaitFor([&] { return grabbed() >= failedAt + 3; }));
    if (unplugged) {
      Order("unplug");
      // The SDK says at once that the camera is gone, which the source must not pass on a second time.
      constexpr int kLossToldWithinMs = 3000;
      // Here running out of time is the success: the whole wait must pass without a second report.
      EXPECT_FALSE(QTest::qWaitFor([&] { return listener.failures > 1; }, kLossToldWithinMs));
    }
    // Stopped before the counts are compared, so that they are final. The camera is plugged in
    // again only when the source no longer listens.
    source->Stop();
    if (unplugged) Order("plug");
    EXPECT_EQ(listener.failures, 1);
    EXPECT_EQ(listener.frames, listener.framesBeforeFailure) << "no frame comes after the failure";
    if (at == At::Frame) {
      EXPECT_EQ(listener.frames, 1);
    }
  }
}

/// The still list of the capture group, by its label.
QComboBox* StillList(GroupSection& capture) {
  for (QLabel* label : capture.findChildren<QLabel*>()) {
    if (label->text() == Tr("ids_stillresolution")) return qobject_cast<QComboBox*>(label->buddy());
  }
  return nullptr;
}

QStringList Items(const QComboBox& list) {
  QStringList items;
  for (int index = 0; index < list.count(); ++index) items << list.itemText(index);
  return items;
}

TEST_F(CameraPaneTest, ASnapAsksTheCameraForAStillOnlyWhereItsSizeDiffersFromTheVideo) {
  StartSdkShell({RegisterCameraPane, RegisterCapture});
  const auto& devices = Live().Devices();
  // The model may be missing from a device, so it is tested before its fields are read. Trigger
  // cameras are left out, and more than one still size is needed to have one that differs from the
  // video's.
  const auto found = std::ranges::find_if(devices, [](const auto& one) {
    return one.model && one.model->stillCount > 1 && !(one.model->flags & ORVEX_FLAGS_TRIGGER);
  });
  ASSERT_NE(found, devices.end()) << "the simulator runs a camera with several still sizes";
  LiveSession& session = OpenCamera(static_cast<int>(found - devices.begin()));
  // Chooses a video size for which the camera has a still of equal size. The assertion on it below
  // guards that, as both halves of the test depend on it.
  ASSERT_GE(session.SetResolution(1), ORVEX_S_OK);
  GroupSection& capture = *Pane().Section(GroupId::Capture);
  QComboBox* still = StillList(capture);
  ASSERT_TRUE(still);
  const QList<QSize> stills = session.Source().StillResolutions();
  ASSERT_GE(stills.size(), 2);
  const QSize video = session.Source().Resolutions()[1];
  const auto same = std::ranges::find(stills, video);
  ASSERT_NE(same, stills.end()) << "a still size equals the video size";
  const int sameIndex = static_cast<int>(same - stills.begin());
  const int otherIndex = sameIndex == 0 ? 1 : 0;
  QStringList texts;
  for (const QSize size : stills) texts << SizeText(size);
  EXPECT_EQ(Items(*still), texts) << "the camera's own still sizes";
  QPushButton* snap = nullptr;
  for (QPushButton* one : capture.findChildren<QPushButton*>()) {
    if (one->text() == "Snap") snap = one;
  }
  ASSERT_TRUE(snap);
  const auto choose = [&](int index) {
    still->setCurrentIndex(index);
    emit still->activated(index);
    // 99 is no index of the list, so a camera that was not asked or did not answer does not look
    // like a valid choice.
    unsigned chosen = 99;
    orvex::Query<orvex::IStillImage>(Camera())->get_eStillSize(&chosen);
    return chosen;
  };
  // Returns a result with a reason, so that a failure names the wrong size or the wrong origin.
  // The origin is read from whether a still was ever pending: a request to the camera takes time,
  // while a copy of the frame shown is ready at once.
  const auto snapped = [&](QSize size, bool fromCamera) {
    const qsizetype before = shell->StillDocuments().size();
    bool pending = false;
    const QMetaObject::Connection watch = QObject::connect(
        &session, &LiveSession::ActivityChanged, [&] { pending = pending || session.IsDoing(Activity::StillPending); });
    snap->click();
    const bool arrived = WaitFor([&] { return shell->StillDocuments().size() == before + 1; });
    QObject::disconnect(watch);
    if (!arrived) return testing::AssertionFailure() << "no still";
    const SharedImage& image = shell->StillDocuments().last()->Image();
    if (image->Size() != size) return testing::AssertionFailure() << "a still " << image->Width() << " wide";
    if (pending != fromCamera) {
      return testing::AssertionFailure() << (pending ? "asked" : "did not ask") << " the camera";
    }
    return testing::AssertionSuccess();
  };

  EXPECT_EQ(choose(otherIndex), static_cast<unsigned>(otherIndex)) << "the still size is sent to the camera";
  EXPECT_TRUE(session.TakesCameraStill());
  // A fresh frame after the change of the still size, so that the snap does not meet the video in
  // the middle of it.
  NextFrame();
  EXPECT_TRUE(snapped(stills[otherIndex], true)) << "a still of another size comes from the camera";

  EXPECT_EQ(choose(sameIndex), static_cast<unsigned>(sameIndex));
  EXPECT_FALSE(session.TakesCameraStill());
  NextFrame();
  EXPECT_TRUE(snapped(video, false)) << "a still of the video's size is the frame on the screen";
  Pane().ReloadAll();
  EXPECT_EQ(still->currentIndex(), sameIndex) << "the camera's still is selected when the list is filled again";
}

TEST_F(CameraPaneTest, TheAstronomyEditionStacksTheLiveVideoAndShowsWhatWentInAndOut) {
  UseAstronomyMode();
  LiveSession& session = Open(false);
  GroupSection* group = Pane().Section(GroupId::LiveStack);
  ASSERT_TRUE(group);
  QCheckBox* const enable = LiveStackSwitch(*group);
  ASSERT_TRUE(enable);
  // A sum of the simulator's frames soon goes past white, which the status would say in place of stacking.
  for (QRadioButton* radio : group->findChildren<QRadioButton*>()) {
    if (radio->text() == Tr("ids_livestackaverage")) radio->click();
  }
  enable->click();
  EXPECT_TRUE(session.IsDoing(Activity::Stacking));
  const auto shows = [group](const QString& text) { return ShowsText(*group, text); };
  ASSERT_TRUE(WaitFor([&] { return shows(Tr("ids_livestacknormal")); }));
  for (QRadioButton* radio : group->findChildren<QRadioButton*>()) EXPECT_FALSE(radio->isEnabled());
  QSpinBox* const number = group->findChild<QSpinBox*>();
  ASSERT_TRUE(number);
  EXPECT_FALSE(number->isEnabled()) << "a run keeps its number of frames";
  for (QCheckBox* box : group->findChildren<QCheckBox*>()) EXPECT_TRUE(box->isEnabled()) << "alignment stays";
  // Every status shows whole in a narrow pane, which keeps its width rather than jumping wider.
  QLabel* status = nullptr;
  for (QLabel* label : group->findChildren<QLabel*>()) {
    if (label->text() == Tr("ids_livestacknormal")) status = label;
  }
  ASSERT_TRUE(status);
  group->SetCollapsed(false);
  Pane().resize(300, 700);
  QApplication::processEvents();
  const int width = Pane().viewport()->width();
  // The texts are put into the label directly, as bringing about each of these states with
  // simulated frames would be hard. Each must fit in height after wrapping, and the pane must not
  // grow wider than it was.
  for (const char* key : {"ids_livestackvalfail", "ids_livestacknostars", "ids_livestacknomatches",
                          "ids_livestacknomatchplanet", "ids_livestacknewfield", "ids_livestackclipped"}) {
    status->setText(Tr(key));
    // The groups take their new heights over a few turns of the event loop.
    EXPECT_TRUE(WaitFor([&] {
      const QRect room = status->contentsRect();
      // Works out the height that the wrapped text needs at the label's present width, with ample
      // height given, and compares it with the room the label has.
      const QRect needed =
          status->fontMetrics().boundingRect(QRect(0, 0, room.width(), 1000), Qt::TextWordWrap, status->text());
      return needed.height() <= room.height() && Pane().widget()->width() <= width;
    })) << key
        << ": the whole text shows";
  }
  enable->click();
  EXPECT_FALSE(session.IsDoing(Activity::Stacking));
  EXPECT_FALSE(shows(Tr("ids_livestacknormal")));
  for (QRadioButton* radio : group->findChildren<QRadioButton*>()) EXPECT_TRUE(radio->isEnabled());
  EXPECT_TRUE(number->isEnabled());
  // The pane closes with the stack running, while its pictures are on their way.
  enable->click();
  ASSERT_TRUE(WaitFor([&] { return shows(Tr("ids_livestacknormal")); }));
}

TEST_F(CameraPaneTest, TheLiveStackGroupTakesAnyStoredChoiceButZeroAsTheSecond) {
  UseAstronomyMode();
  // None of the three stored values is one that the group would write: -1 and 7 are no index of
  // two choices, and 250 is above the most frames. The first two are read as the second choice,
  // and the number is lowered to 99.
  for (const auto& [key, value] : {std::pair{"LiveStack/Mode", -1}, {"LiveStack/Type", 7}, {"LiveStack/Number", 250}}) {
    Setting<int>(QString::fromLatin1(key)).Set(value);
  }
  Open(false);
  GroupSection* group = Pane().Section(GroupId::LiveStack);
  ASSERT_TRUE(group);
  QStringList checked;
  for (const QRadioButton* radio : group->findChildren<QRadioButton*>()) {
    if (radio->isChecked()) checked << radio->text();
  }
  EXPECT_EQ(checked, QStringList({Tr("ids_livestackaverage"), Tr("ids_livestackdeepsky")}));
  EXPECT_EQ(group->findChild<QSpinBox*>()->value(), 99);
}

// The pane's number boxes apply as they change: one typed beyond its range is brought into it, with the range, once
// Enter ends it, where a plain box would keep its first digits (15 of 150) as if meant.
TEST_F(CameraPaneTest, ANumberTypedBeyondAPaneBoxsRangeIsBroughtIntoItWithTheRange) {
  UseAstronomyMode();
  Open(false);
  // Software triggers, so that the frame count takes a number.
  for (const QString& item : {QStringLiteral("Trigger"), Tr("ids_sw")}) {
    for (QComboBox* box : Pane().Section(GroupId::Capture)->findChildren<QComboBox*>()) {
      const int at = box->findText(item);
      if (at < 0) continue;
      box->setCurrentIndex(at);
      emit box->activated(at);
    }
  }
  struct Case {
    GroupId group;
    const char* typed;
    int maximum;
  };
  // The boxes are recognised by their maximum. 150 and 250 have more than the two digits of 99,
  // and 70000 has as many digits as 65534 but is larger, so both ways of leaving the range occur.
  for (const Case& c : {Case{GroupId::LiveStack, "150", 99}, Case{GroupId::DarkField, "150", 99},
                        Case{GroupId::FlatField, "250", 99}, Case{GroupId::Capture, "70000", 65534}}) {
    GroupSection* section = Pane().Section(c.group);
    ASSERT_TRUE(section) << c.typed;
    section->SetCollapsed(false);
    const QList<QSpinBox*> boxes = section->findChildren<QSpinBox*>();
    const auto found = std::ranges::find_if(boxes, [&](QSpinBox* box) { return box->maximum() == c.maximum; });
    ASSERT_NE(found, boxes.end()) << c.typed;
    QSpinBox& box = **found;
    // The unfolded group needs its events handled before its box is visible and can take the focus
    // and the keys.
    QApplication::processEvents();
    ASSERT_TRUE(box.isEnabled()) << c.typed;
    ASSERT_TRUE(box.isVisible()) << c.typed;
    box.setFocus();
    box.selectAll();
    QTest::keyClicks(&box, c.typed);
    // The text must still be what was typed. The correction comes with Enter and not while typing,
    // which would alter the digits under the user's hands.
    EXPECT_EQ(box.text(), c.typed) << "held whole";
    // Queued before Enter, because the message with the range opens while that key is being
    // handled.
    dialogs.Press("OK");
    QTest::keyClick(&box, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(box.value(), c.maximum) << c.typed;
    EXPECT_EQ(dialogs.Messages().value(dialogs.Messages().size() - 1), Tr("ids_intminmax", 1, c.maximum)) << c.typed;
  }
  EXPECT_EQ(dialogs.Messages().size(), 4);
  EXPECT_EQ(Setting<int>(QStringLiteral("LiveStack/Number")).Get(), 99);
  // A run started while the box still holds the number typed takes it brought into the range.
  GroupSection* stack = Pane().Section(GroupId::LiveStack);
  auto* number = stack->findChild<QSpinBox*>();
  number->setFocus();
  number->selectAll();
  // A valid 5 is typed first, so the box no longer holds the 99 left by the loop above. Otherwise
  // the 99 expected after the start would also be found if the 120 had simply been dropped.
  QTest::keyClicks(number, "5");
  number->selectAll();
  QTest::keyClicks(number, "120");
  dialogs.Press("OK");
  // The click ends the entry without Enter. The number has to be corrected and its message
  // answered before the stack starts, so that the run uses 99.
  LiveStackSwitch(*stack)->click();
  EXPECT_EQ(number->value(), 99);
  EXPECT_TRUE(Live().Session()->IsDoing(Activity::Stacking));
  EXPECT_EQ(dialogs.Messages().size(), 5);
  LiveStackSwitch(*stack)->click();
}

// A planet is aligned by its whole picture: a frame that does not line up says so without speaking of stars.
TEST_F(CameraPaneTest, ALiveStackTellsAFrameThatDoesNotLineUpInTheWordsOfItsTarget) {
  UseAstronomyMode();
  Open(false);
  GroupSection* group = Pane().Section(GroupId::LiveStack);
  ASSERT_TRUE(group);
  QCheckBox* const enable = LiveStackSwitch(*group);
  ASSERT_TRUE(enable);
  // The stacking object is a child of the group, so the test can reach it and send a status in its
  // name.
  auto* stacking = group->findChild<LiveStacking*>();
  ASSERT_TRUE(stacking);
  const auto shows = [group](const QString& text) { return ShowsText(*group, text); };
  for (const auto& [target, text] : {std::pair{"ids_livestackplanet", "ids_livestacknomatchplanet"},
                                     std::pair{"ids_livestackdeepsky", "ids_livestacknomatches"}}) {
    for (QRadioButton* radio : group->findChildren<QRadioButton*>()) {
      if (radio->text() == Tr(target)) radio->click();
    }
    enable->click();
    ASSERT_TRUE(stacking->On()) << target;
    // Sends the status that no match was found directly, so the wording does not depend on
    // simulated frames failing to line up. It comes right after the start, with no turn of the
    // event loop in which another status could replace the text.
    emit stacking->StatusChanged(pixwerk::LiveStackStatus::NoMatch);
    EXPECT_TRUE(shows(Tr(text))) << target;
    enable->click();
  }
}

}  // namespace
}  // namespace skylarq::camera
