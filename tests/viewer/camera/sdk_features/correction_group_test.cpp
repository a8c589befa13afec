// The groups of the camera's correction frames, over a simulated camera.

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "include/orvex/options.h"
#include "tests/viewer/camera/sdk_features/sdk_feature_test.h"
#include "tests/viewer/support/dialog_script.h"
#include "viewer/camera/camera_pane.h"
#include "viewer/camera/correction.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/presets.h"
#include "viewer/capture/capture.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/live_video.h"

namespace skylarq::camera {
namespace {

// Checks the correction frames from the packed status word up to the group's widgets. The first
// tests need no camera: they cover decoding the word and limiting the stored number of frames. The
// others open a simulated camera, click the group's buttons and compare the widgets with the
// camera's options and the settings. Answers to dialogs are lined up before the click that opens
// them, and the messages collected add up over a test. A capture runs on after its click, so its
// end is awaited as the progress text becoming empty.
TEST(CorrectionStatus, ReadsTheStateAndTheProgressOfTheWord) {
  using enum CorrectionStatus::State;
  // The low byte is the state, the next one the frames done and the third the frames wanted:
  // 0x00050302 is state 2, Off, with 3 of 5. With no frames wanted the progress is empty.
  const struct {
    uint32_t word;
    bool known;
    CorrectionStatus::State state;
    QString progress;
  } cases[] = {
      {0x00000000, true, None, ""},
      {0x00000001, true, On, ""},
      {0x00050302, true, Off, "3 / 5"},
      // A state that the word does not name leaves the switch alone, but the progress still shows.
      {0x00030103, false, None, "1 / 3"},
  };
  for (const auto& [word, known, state, progress] : cases) {
    const CorrectionStatus status = CorrectionStatus::Of(word);
    EXPECT_EQ(status.known, known) << word;
    // The state means nothing when the word's state is not known, so it is compared for known ones
    // alone.
    if (known) {
      EXPECT_EQ(status.state, state) << word;
    }
    EXPECT_EQ(status.Progress(), progress) << word;
  }
}

class CorrectionFramesTest : public ViewerTest {};

TEST_F(CorrectionFramesTest, StayWithinOneCapture) {
  // Nothing is stored yet, so this reads the default of five.
  const auto frames = CorrectionFrames("CameraDfc/Num");
  EXPECT_EQ(frames.Get(), 5);
  // A stored number is read as unsigned: a negative one is as many as a huge one.
  for (const auto& [stored, read] : {std::pair{0, 1}, {250, 99}, {100, 99}, {-3, 99}, {1, 1}, {99, 99}, {7, 7}}) {
    // This writes the same key behind the back of frames, which must read the store afresh and
    // limit what it finds to 1 to 99. As unsigned, -3 is 4294967293 and so becomes 99.
    Setting<int>(QStringLiteral("CameraDfc/Num"), 0).Set(stored);
    EXPECT_EQ(frames.Get(), read) << stored;
  }
}

class CorrectionGroupTest : public SdkFeatureTest {
 protected:
  // Finds the progress label by its right alignment, since its text changes during a capture and
  // is empty otherwise. Gives null when the group has no such label.
  QLabel* Progress(GroupSection& group) {
    for (QLabel* label : group.findChildren<QLabel*>()) {
      if (label->alignment() & Qt::AlignRight) return label;
    }
    return nullptr;
  }
};

TEST_F(CorrectionGroupTest, ADarkFieldIsTakenEnabledExportedAndImportedAgain) {
  Open("Orvex M22");
  GroupSection& group = Group(GroupId::DarkField);
  auto* enable = group.findChild<QCheckBox*>();
  QLabel* progress = Progress(group);
  ASSERT_TRUE(enable && progress);
  EXPECT_FALSE(enable->isEnabled());  // no dark field yet

  group.findChild<QSpinBox*>()->setValue(3);
  ASSERT_TRUE(ClickButton(group, "Capture"));
  EXPECT_EQ(CorrectionFrames("CameraDfc/Num").Get(), 3);
  // The frames done are left out of the check, as some may have arrived by now.
  EXPECT_TRUE(progress->text().endsWith(" / 3")) << progress->text().toStdString();
  ASSERT_TRUE(WaitFor([&] { return progress->text().isEmpty(); }));
  ASSERT_TRUE(enable->isEnabled());
  enable->click();
  int word = 0;
  Live().Session()->Camera()->get_Option(ORVEX_OPTION_DFC, &word);
  // The low byte is 1 for on and 2 for off. Comparing with the box as it stands after the click
  // avoids assuming whether the capture had already switched the correction on.
  EXPECT_EQ(word & 0xFF, enable->isChecked() ? 1 : 2) << std::hex << word;

  QTemporaryDir folder;
  const QString path = folder.filePath("dark.dfc");
  dialogs.ChooseFile(path);
  ASSERT_TRUE(ClickButton(group, "Export"));
  EXPECT_TRUE(QFileInfo::exists(path));
  dialogs.ChooseFile(path);
  ASSERT_TRUE(ClickButton(group, "Import"));
  EXPECT_TRUE(dialogs.Messages().isEmpty());

  // A file cut short is refused, and the dark field that there was stays.
  QFile whole(path);
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray bytes = whole.readAll();
  const QString cut = folder.filePath("cut.dfc");
  QFile part(cut);
  ASSERT_TRUE(part.open(QIODevice::WriteOnly));
  part.write(bytes.left(bytes.size() / 2));
  // Closing writes out the buffered bytes, so the import finds the half file on disk.
  part.close();
  // Two dialogs follow one click: the file dialog takes the path, then the message about the bad
  // file takes the OK.
  dialogs.ChooseFile(cut);
  dialogs.Press("OK");
  ASSERT_TRUE(ClickButton(group, "Import"));
  ASSERT_EQ(dialogs.Messages().size(), 1);
  Live().Session()->Camera()->get_Option(ORVEX_OPTION_DFC, &word);
  // Zero would mean that no dark field is left.
  EXPECT_NE(word & 0xFF, 0) << std::hex << word;
  EXPECT_TRUE(enable->isEnabled());

  // A dark field of the full frame does not fit the half-size one.
  ASSERT_GE(Live().Session()->SetResolution(1), 0);
  dialogs.ChooseFile(path);
  dialogs.Press("OK");
  ASSERT_TRUE(ClickButton(group, "Import"));
  ASSERT_EQ(dialogs.Messages().size(), 2);
  // The first message is still the one about the cut file, so the new one is at index 1.
  EXPECT_EQ(dialogs.Messages()[1], Tr("ids_dfcimportmis"));
  ASSERT_GE(Live().Session()->SetResolution(0), 0);
}

TEST_F(CorrectionGroupTest, TheDarkAndFlatFieldsSayHowToTakeThem) {
  Open("Orvex M22");
  const auto texts = [this](GroupId id) {
    QStringList shown;
    // Only labels are read, so the caption of a button does not count as an instruction.
    for (const QLabel* label : Group(id).findChildren<QLabel*>()) shown << label->text();
    return shown.join('\n');
  };
  EXPECT_TRUE(texts(GroupId::DarkField).contains(R"(push the "Capture" button to capture the dark field)"));
  EXPECT_TRUE(texts(GroupId::FlatField).contains(R"(obtain the background for flat field correction)"));
  EXPECT_FALSE(texts(GroupId::FixedPattern).contains("Capture"));
}

TEST_F(CorrectionGroupTest, TheFileDialogsOfferTheKindOfEachCorrection) {
  Open("Orvex M22");
  const struct {
    GroupId id;
    const char* files;
  } cases[] = {{GroupId::DarkField, "DFC Files (*.dfc)"},
               {GroupId::FlatField, "FFC Files (*.ffc)"},
               {GroupId::FixedPattern, "FPNC Files (*.fpnc)"}};
  for (const auto& [id, files] : cases) {
    // Declared afresh for each group, so a dialog that never opened would leave the list empty and
    // fail the comparison.
    QStringList offered;
    // Runs on the dialog while it is open, notes its filters and cancels it, so no file is
    // imported and the click can return.
    const auto look = [&offered](QDialog& dialog) {
      offered = static_cast<QFileDialog&>(dialog).nameFilters();
      dialog.reject();
    };
    dialogs.Then(look);
    ASSERT_TRUE(ClickButton(Group(id), "Import"));
    EXPECT_EQ(offered, QStringList({files, Tr("ids_allfiles") + " (*)"})) << files;
  }
}

TEST_F(CorrectionGroupTest, ACaptureThatTheCameraCannotStartIsSaid) {
  Open("Orvex M22");
  GroupSection& group = Group(GroupId::FlatField);
  // Without video there are no frames to average.
  ASSERT_GE(Camera().Stop(false), 0);
  dialogs.Press("OK");
  ASSERT_TRUE(ClickButton(group, "Capture"));
  EXPECT_EQ(dialogs.Messages().size(), 1);
  // A capture that did not start must leave no progress behind, nor a correction that can be
  // enabled.
  EXPECT_TRUE(Progress(group)->text().isEmpty());
  EXPECT_FALSE(group.findChild<QCheckBox*>()->isEnabled());
}

TEST_F(CorrectionGroupTest, AQuantityLeftEmptyOrAtNoughtTakesOneFrame) {
  Open("Orvex M22");
  GroupSection& group = Group(GroupId::DarkField);
  auto* count = group.findChild<QSpinBox*>();
  QLabel* progress = Progress(group);
  ASSERT_TRUE(count && progress);
  // The camera's defaults, loaded as it opened, bring back five frames once their event comes.
  count->setValue(8);
  // Waiting for the 5 here gets the late event out of the way; otherwise it could overwrite a
  // number typed below.
  ASSERT_TRUE(WaitFor([&] { return count->value() == 5; }));
  for (const QString typed : {"", "0"}) {
    SCOPED_TRACE(typed.toStdString());
    // A spin box keeps its last valid value while its text is empty, so a capture that took 7
    // frames would show that the old number had been used.
    count->setValue(7);
    count->selectAll();
    QTest::keyClick(count, Qt::Key_Backspace);
    QTest::keyClicks(count, typed);
    // The number last used is not taken for the one typed; the box says its range.
    dialogs.Press("OK");
    ASSERT_TRUE(ClickButton(group, "Capture"));
    // The second pass adds a second message, so the last one is looked up. With no message at all,
    // value() gives an empty string instead of reading outside the list.
    EXPECT_EQ(dialogs.Messages().value(dialogs.Messages().size() - 1), Tr("ids_intminmax", 1, 99));
    EXPECT_EQ(CorrectionFrames("CameraDfc/Num").Get(), 1);
    EXPECT_EQ(count->value(), 1);
    // The text is checked besides the value, because the box could hold 1 and still look empty.
    EXPECT_EQ(count->findChild<QLineEdit*>()->text(), "1");
    EXPECT_TRUE(progress->text().endsWith(" / 1")) << progress->text().toStdString();
    // The capture must end before the next pass starts another one.
    ASSERT_TRUE(WaitFor([&] { return progress->text().isEmpty(); }));
  }
}

TEST_F(CorrectionGroupTest, TheFactorySettingsShowFiveFramesAgainButKeepTheNumberLastUsed) {
  Open("Orvex M22");
  GroupSection& group = Group(GroupId::DarkField);
  auto* count = group.findChild<QSpinBox*>();
  count->setValue(3);
  ASSERT_TRUE(ClickButton(group, "Capture"));
  ASSERT_TRUE(WaitFor([&] { return Progress(group)->text().isEmpty(); }));
  // 8 differs from both the 3 last used and the default 5, so the wait below can succeed only once
  // the defaults have reached the box.
  count->setValue(8);

  ASSERT_GE(PresetList(*Live().Session()->Camera()).Load(orvex::IPreset::kDefaults), 0);
  EXPECT_TRUE(WaitFor([&] { return count->value() == 5; }));
  // Loading the defaults changes the number shown, not the stored one, which stays at the 3 of the
  // capture.
  EXPECT_EQ(CorrectionFrames("CameraDfc/Num").Get(), 3);
}

TEST_F(CorrectionGroupTest, TheShutterGroupShowsTheShutterClosedForTheDarkField) {
  Open("Orvex M62");
  GroupSection& dark = Group(GroupId::DarkField);
  const QList<ChoiceRow*> lists = Group(GroupId::Shutter).findChildren<ChoiceRow*>();
  ASSERT_FALSE(lists.isEmpty());
  // The shutter's list is the last one in its group; its text is checked first, so that the later
  // change is a real one.
  ChoiceRow& shutter = *lists.back();
  ASSERT_EQ(shutter.currentText(), Tr("ids_open"));

  // The simulated board does not mark its frames dark, so this capture never ends: only its start is seen.
  ASSERT_TRUE(ClickButton(dark, "Capture"));
  int closed = 0;
  Camera().get_Option(ORVEX_OPTION_MECHANICAL_SHUTTER, &closed);
  EXPECT_EQ(closed, 1);
  // The camera's option is read straight after the click, but the list in the other group may
  // follow later, so it is awaited.
  EXPECT_TRUE(WaitFor([&] { return shutter.currentText() == Tr("ids_close"); }));
}

TEST_F(CorrectionGroupTest, ADarkFieldOfFramesMarkedDarkEnds) {
  Open("Orvex M64");
  GroupSection& dark = Group(GroupId::DarkField);
  auto* enable = dark.findChild<QCheckBox*>();
  QLabel* progress = Progress(dark);
  ASSERT_TRUE(enable && progress);
  ASSERT_TRUE(ClickButton(dark, "Capture"));
  // Unlike the camera of the test before, this one delivers frames that the capture accepts, so
  // the progress clears and the dark field can be enabled.
  EXPECT_TRUE(WaitFor([&] { return progress->text().isEmpty(); }));
  EXPECT_TRUE(enable->isEnabled());
}

}  // namespace
}  // namespace skylarq::camera
