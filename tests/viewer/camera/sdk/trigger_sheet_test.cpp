// The options of triggered capture, over the real SDK and the simulated camera with IO lines.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "tests/support/simulator_order.h"
#include "tests/viewer/support/live/live_test.h"
#include "viewer/base/sdk_library.h"
#include "viewer/camera/camera_pane.h"
#include "viewer/camera/capture_sequence.h"
#include "viewer/camera/exposure_scale.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/trigger_sheet.h"
#include "viewer/capture/capture.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq::camera {
namespace {

using orvex::Order;

// Drives the triggered-capture options the way a user does: widgets are found by the text they
// show, and results are read back from the camera, the settings or the saved files. Open or
// SoftwareTrigger has to run before Options or Trigger, because those two work through capture_,
// which SoftwareTrigger sets.
class TriggerSheetTest : public LiveTest {
 protected:
  void SetUp() override {
    LiveTest::SetUp();
    StartSdkShell({RegisterCameraPane, RegisterCapture});
    shell->Service<Capture>();
  }

  /// The camera with IO lines.
  int IoCamera() {
    const auto& devices = Live().Devices();
    // A device may carry no model, so the pointer is tested before its line count is read.
    const auto found =
        std::ranges::find_if(devices, [](const auto& one) { return one.model && one.model->ioLineCount > 0; });
    // EXPECT is used here because the ASSERT macros return without a value, which a function
    // returning int does not allow.
    EXPECT_NE(found, devices.end());
    return static_cast<int>(found - devices.begin());
  }

  /// Opens the camera with IO lines in software trigger mode.
  void Open() {
    OpenCamera(IoCamera());
    SoftwareTrigger();
  }

  void SoftwareTrigger() {
    // Looked up again on each call, because a test may close the camera and open it a second time,
    // and the section found before need not be the one now shown.
    capture_ = Pane().Section(GroupId::Capture);
    // The mode is chosen before the source, and the boxes are searched anew for the second item,
    // so entries that the first choice brings in are found as well.
    for (const QString& item : {QStringLiteral("Trigger"), Tr("ids_sw")}) {
      for (QComboBox* box : capture_->findChildren<QComboBox*>()) {
        const int at = box->findText(item);
        if (at < 0) continue;
        box->setCurrentIndex(at);
        // Qt emits activated only for a choice made by the user; setCurrentIndex alone does not
        // raise it, so handlers connected to that signal would not run without this line.
        emit box->activated(at);
      }
    }
  }

  CameraPane& Pane() { return *shell->MainWindow()->findChild<CameraPane*>(); }
  orvex::ICam& Camera() { return *Live().Session()->Camera(); }
  /// What the camera answers for one line and one IO type.
  int ReadIo(unsigned line, unsigned type) {
    // Starts at -1 so that a read which fails without writing a value cannot pass for a genuine 0.
    int value = -1;
    EXPECT_GE(Camera().IoControl(line, type, 0, &value), 0) << type;
    return value;
  }
  int Option(unsigned id) {
    int value = -1;
    EXPECT_GE(Camera().get_Option(id, &value), 0) << std::hex << id;
    return value;
  }

  /// Opens the options and hands them to `step`, which must close them; the messages that it brings up are
  /// answered with OK.
  void Options(std::function<void(QDialog&, QTabWidget&)> step, int messages = 0) {
    // The step is queued before the button is clicked, because the dialog has to be dealt with
    // while the click is still running: IsDone is checked as soon as ClickOptions returns.
    dialogs.Then([step = std::move(step)](QDialog& dialog) { step(dialog, *dialog.findChild<QTabWidget*>()); });
    // One press is queued for each message the caller expects, after the step itself, since the
    // messages come up while the step is at work.
    for (int message = 0; message < messages; ++message) dialogs.Press("OK");
    ClickOptions();
    EXPECT_TRUE(dialogs.IsDone());
  }

  void ClickOptions() {
    for (QPushButton* button : capture_->findChildren<QPushButton*>()) {
      if (button->text() == Tr("ids_triggeroptionsbutton")) button->click();
    }
  }

  /// The page with this title.
  static QWidget& Page(QTabWidget& tabs, const char* title) {
    for (int index = 0; index < tabs.count(); ++index) {
      if (tabs.tabText(index) == Tr(title)) return *tabs.widget(index);
    }
    // The result is a reference and cannot stand for "not found", so a missing title is thrown
    // rather than returned.
    throw std::runtime_error(std::string("no page ") + title);
  }

  static QStringList Titles(QTabWidget& tabs) {
    QStringList titles;
    for (int index = 0; index < tabs.count(); ++index) titles << tabs.tabText(index);
    return titles;
  }

  /// The field of a form whose label has this text.
  template <typename T>
  static T* Field(QWidget& page, const char* label) {
    for (QLabel* one : page.findChildren<QLabel*>()) {
      // The label leads to its field through its buddy. The cast yields null when the buddy is of
      // another type than T, so T has to match the widget the label is really tied to, or be a
      // base of it such as QWidget.
      if (one->text() == Tr(label)) return qobject_cast<T*>(one->buddy());
    }
    ADD_FAILURE() << "no field " << label;
    return nullptr;
  }

  /// The text box in the row of a form whose label has this text.
  static QLineEdit* Box(QWidget& page, const char* label) {
    // Here the label's buddy is a container that holds the text box together with other parts of
    // the row, so it is fetched as a plain QWidget and searched for the box inside.
    auto* row = Field<QWidget>(page, label);
    return row ? row->findChild<QLineEdit*>() : nullptr;
  }

  /// Chooses where the triggered frames go.
  static void ChooseOutput(QWidget& page, const char* choice) {
    for (QRadioButton* radio : page.findChildren<QRadioButton*>()) {
      // A click raises the signals of a user's choice and does nothing on a disabled button, so an
      // output that is not on offer stays unchosen.
      if (radio->text() == Tr(choice)) radio->click();
    }
  }

  static void Select(QWidget& page, const QString& item) {
    for (QComboBox* box : page.findChildren<QComboBox*>()) {
      // Applies to each box on the page that has the item and passes over the rest. Only the index
      // change is signalled, not activated as in SoftwareTrigger, so this suits boxes whose choice
      // is read or followed by index.
      if (const int at = box->findText(item); at >= 0) box->setCurrentIndex(at);
    }
  }

  /// Sends `count` software triggers, each for a short exposure, and waits until their frames are in.
  void Trigger(int count) {
    orvex::Query<orvex::IInternal>(Camera())->put_ModeExpoTime(1, 2'000);
    capture_->findChild<QSpinBox*>()->setValue(count);
    QTest::qWait(300);  // frames of video mode may still be on their way
    // The baseline is taken after the pause, so late video frames are already counted. With 40
    // frames delivered so far and a count of 5, the wait below ends at 45.
    const uint64_t before = Live().Session()->DeliveredFrames();
    for (QPushButton* button : capture_->findChildren<QPushButton*>()) {
      if (button->text() == Tr("ids_multiple")) button->click();
    }
    EXPECT_TRUE(WaitFor([&] { return Live().Session()->DeliveredFrames() >= before + count; }));
    // The count above tells that the frames have arrived, not that the windows or saves they lead
    // to are finished, and callers look at those straight after this method.
    QTest::qWait(300);
  }

  /// Replaces the text of a box as the user would.
  static void Type(QLineEdit* box, const QString& text) {
    // The typed keys replace the selection and pass through the box's validator, which setText
    // would skip. An empty text sends no keys at all, so the box then keeps what it had.
    box->selectAll();
    QTest::keyClicks(box, text);
  }

  /// The file names in the folder of triggered frames, once the save queue has written them.
  QStringList Saved() {
    shell->Service<Capture>().FinishQueue();
    // Sorted by name, so numbers padded to the same width come out in numeric order and a test can
    // compare the whole list.
    return QDir(shell->Service<Capture>().TriggerFolder()).entryList(QDir::Files, QDir::Name);
  }

  // Null until SoftwareTrigger has run. The section belongs to the pane and is not deleted here.
  GroupSection* capture_ = nullptr;
};

TEST_F(TriggerSheetTest, ThePagesComeInOrderAndTheSheetReopensWhereTheLastApplyLeftIt) {
  Open();
  QStringList titles;
  Options([&](QDialog& dialog, QTabWidget& tabs) {
    titles = Titles(tabs);
    // Moves to the last page before Cancel, so that the next opening shows whether a cancelled
    // sheet leaves its page behind. It must open at page 0 again; only the OK on the last page
    // makes the third opening start there.
    tabs.setCurrentIndex(tabs.count() - 1);
    Select(Page(tabs, "ids_squ"), Tr("ids_plan"));  // something to apply
    EXPECT_TRUE(ClickButton(dialog, "Cancel"));
  });
  EXPECT_EQ(titles.front(), Tr("ids_ioctrlop"));
  EXPECT_EQ(titles[1], Tr("ids_squ"));
  EXPECT_EQ(titles.back(), Tr("ids_adv"));
  EXPECT_FALSE(kTriggerSheetPage.IsStored()) << "Cancel stores nothing";
  // These two settings belong to the output options, and a sheet that is merely opened and
  // cancelled must not write their defaults either.
  EXPECT_FALSE(Setting<QString>("Auto/Path").IsStored());
  EXPECT_FALSE(Setting<int>("Auto/Subdir").IsStored());
  int opened = -1;
  Options([&](QDialog& dialog, QTabWidget& tabs) {
    opened = tabs.currentIndex();
    tabs.setCurrentIndex(tabs.count() - 1);
    EXPECT_TRUE(ClickButton(dialog, "OK"));
  });
  EXPECT_EQ(opened, 0);
  Options([&](QDialog& dialog, QTabWidget& tabs) {
    opened = tabs.currentIndex();
    EXPECT_EQ(opened, tabs.count() - 1);
    EXPECT_TRUE(ClickButton(dialog, "Cancel"));
  });
}

TEST_F(TriggerSheetTest, HardwareModeProgramsEveryStepAfterTheFirstFromTheLastValuesGiven) {
  // The sequence of the model's last session, read when the camera opens.
  const OrvexModelDescriptor& model = *Live().Devices()[IoCamera()].model;
  StoreCurrentSequence(QString::fromUtf8(reinterpret_cast<const char*>(model.name)),
                       {{}, {10'000, 200, 0}, {}, {20'000, 0, 0}});
  Open();
  Options([&](QDialog& dialog, QTabWidget& tabs) {
    // Choosing the hardware sequence is only a change in the sheet; the camera options read after
    // the sheet has closed show what Apply sent.
    Select(Page(tabs, "ids_squ"), Tr("ids_hw"));
    EXPECT_TRUE(ClickButton(dialog, "Apply"));
    EXPECT_TRUE(dialog.isVisible()) << "Apply keeps the sheet open";
    EXPECT_TRUE(ClickButton(dialog, "Cancel"));
  });
  EXPECT_EQ(Option(ORVEX_OPTION_SEQUENCER), 1);
  EXPECT_EQ(Option(52), 4);
  // A zero in a stored step means "not given" and takes the last value before it. Step 1 gives
  // 10000 and 200, step 2 gives nothing and repeats both, and step 3 gives 20000 but keeps 200.
  // Step 0 is left out of the check.
  const std::array<int, 3> times{10'000, 10'000, 20'000};
  for (unsigned step = 1; step <= 3; ++step) {
    // The step number is merged into the low bits of the option id, so 0x01000002 asks for the
    // time of step 2, which is times[1].
    EXPECT_EQ(Option(0x01000000 | step), times[step - 1]) << step;
    EXPECT_EQ(Option(0x02000000 | step), 200) << step;
  }
}

TEST_F(TriggerSheetTest, ACountTheBoxCannotTakeIsToldOnReturnAndKeepsTheSteps) {
  Open();
  Options(
      [&](QDialog& dialog, QTabWidget& tabs) {
        QWidget& sequence = Page(tabs, "ids_squ");
        tabs.setCurrentWidget(&sequence);
        auto* count = sequence.findChild<QSpinBox*>();
        auto* steps = sequence.findChild<QTableWidget*>();
        // No step is no sequence to keep under a name.
        count->setValue(0);
        auto* preset = sequence.findChild<QMenu*>();
        // The menu is not really opened, so the signal is raised by hand to let it build its
        // entries before the first one is taken.
        emit preset->aboutToShow();
        preset->actions().front()->trigger();
        EXPECT_TRUE(LoadSavedSequences().empty());
        // Brings back a valid count after the empty sequence, so the refusals that follow start
        // from three steps.
        count->setValue(3);
        for (const char* typed : {"256", "", "4"}) {
          count->selectAll();
          // Backspace empties the box first. Without it the round with the empty text would type
          // nothing over the selection, and Return would enter the old count.
          QTest::keyClick(count, Qt::Key_Backspace);
          QTest::keyClicks(count, typed);
          QTest::keyClick(count, Qt::Key_Return);
          EXPECT_TRUE(dialog.isVisible()) << "Return enters the count, and does not press OK";
        }
        // Of the three texts only "4" is taken: "256" is out of range and "" is no number, and
        // each of those brings up one message.
        EXPECT_EQ(steps->rowCount(), 4);
        // Leaving the box with a count beyond the longest sequence says nothing and keeps the steps.
        count->selectAll();
        QTest::keyClicks(count, "300");
        count->clearFocus();
        // clearFocus delivers an event only if the box really has the focus, which depends on the
        // window system, so the event is also sent directly.
        QFocusEvent left(QEvent::FocusOut);
        QApplication::sendEvent(count, &left);
        EXPECT_EQ(steps->rowCount(), 4);
        // OK then refuses the count left in the box, rather than close with the steps as they were.
        EXPECT_TRUE(ClickButton(dialog, "OK"));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(ClickButton(dialog, "Cancel"));
      },
      4);
  // In order: the attempt to keep a sequence of no steps, the count 256, the empty count, and the
  // 300 that OK finds in the box. Leaving the box with 300 adds no message.
  EXPECT_EQ(dialogs.Messages(),
            (QStringList{Tr("ids_outofrange"), Tr("ids_outofrange"), Tr("ids_integerinvalid"), Tr("ids_outofrange")}));
}

TEST_F(TriggerSheetTest, ADelayIsTakenToTheMillisecondTypedAndOneThatIsNoNumberChangesNothing) {
  const QString model = QString::fromUtf8(reinterpret_cast<const char*>(Live().Devices()[IoCamera()].model->name));
  const std::vector<SequenceStep> stored{{}, {10'000, 200, 250}};
  StoreCurrentSequence(model, stored);
  Open();
  // Types into the delay dialog's seconds and milliseconds and presses OK; a refusal keeps the dialog open, and it is
  // cancelled then.
  const auto typeDelay = [](const char* seconds, const char* milliseconds, bool refused = false) {
    // Captures by value, because the returned step runs later, when the arguments of typeDelay are
    // long gone.
    return [=](QDialog& delay) {
      const QList<QLineEdit*> boxes = delay.findChildren<QLineEdit*>();
      ASSERT_EQ(boxes.size(), 2);
      Type(boxes[0], seconds);
      Type(boxes[1], milliseconds);
      EXPECT_TRUE(ClickButton(delay, "OK"));
      // A refused entry has to leave the dialog open. It is then rejected here, since the double
      // click that opened it does not return to the test until the dialog is closed.
      EXPECT_EQ(delay.isVisible(), refused);
      if (delay.isVisible()) delay.reject();
    };
  };
  Options([&](QDialog& dialog, QTabWidget& tabs) {
    QWidget& sequence = Page(tabs, "ids_squ");
    tabs.setCurrentWidget(&sequence);
    auto* steps = sequence.findChild<QTableWidget*>();
    const int delayColumn = steps->columnCount() - 1;
    // Letters, and a fraction of a millisecond typed as such, are refused, and the dialog stays open until Cancel.
    for (const auto& [seconds, milliseconds] : {std::pair{"1s", ""}, {"", "1.5"}}) {
      // Queued in the order of events: first the step that fills in the delay dialog, then the OK
      // for the message its refusal brings up. Both must be waiting before the double click is
      // signalled.
      dialogs.Then(typeDelay(seconds, milliseconds, true));
      dialogs.Press("OK");
      emit steps->cellDoubleClicked(1, delayColumn);
    }
    // Both refusals leave the table at the stored 250 ms, so the OK that follows writes back the
    // same sequence as before.
    EXPECT_EQ(steps->item(1, delayColumn)->text(), "250ms");
    EXPECT_TRUE(ClickButton(dialog, "OK"));
  });
  EXPECT_EQ(dialogs.Messages(), (QStringList{Tr("ids_inputv"), Tr("ids_inputv")}));
  EXPECT_EQ(LoadCurrentSequence(model), stored);

  Options([&](QDialog& dialog, QTabWidget& tabs) {
    auto* steps = Page(tabs, "ids_squ").findChild<QTableWidget*>();
    // 1.001 times 1000 comes to just under 1001 in double arithmetic, so cutting off the fraction
    // would give 1000 ms. The test asks for 1001, shown as "1s1ms".
    dialogs.Then(typeDelay("1.001", "0"));
    emit steps->cellDoubleClicked(1, steps->columnCount() - 1);
    EXPECT_EQ(steps->item(1, steps->columnCount() - 1)->text(), "1s1ms");
    EXPECT_TRUE(ClickButton(dialog, "OK"));
  });
  EXPECT_EQ(LoadCurrentSequence(model).back().delayMs, 1'001u);
}

TEST_F(TriggerSheetTest, AnExposureBeyondTheCamerasRangeIsRefusedWithTheRange) {
  const OrvexModelDescriptor& model = *Live().Devices()[IoCamera()].model;
  Open();
  unsigned minimum = 0, maximum = 0, unused = 0;
  ASSERT_GE(Camera().get_ExpTimeRange(&minimum, &maximum, &unused), 0);
  // The range can only be asked of an open camera, while the stored sequence is read when one
  // opens. Hence the camera is opened for the range, closed, and opened again once the sequence is
  // in place.
  ASSERT_TRUE(Live().Close());
  // One above the maximum is the smallest exposure that has to be refused.
  StoreCurrentSequence(QString::fromUtf8(reinterpret_cast<const char*>(model.name)), {{}, {maximum + 1, 200, 0}});
  Open();
  Options(
      [&](QDialog& dialog, QTabWidget& tabs) {
        Select(Page(tabs, "ids_squ"), Tr("ids_plan"));
        EXPECT_TRUE(ClickButton(dialog, "OK"));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(ClickButton(dialog, "Cancel"));
      },
      1);
  EXPECT_EQ(dialogs.Messages(),
            QStringList{Tr("ids_exptimeoutofrange", FormatExposureTime(minimum), FormatExposureTime(maximum))});
}

TEST_F(TriggerSheetTest, SavedFramesAreNumberedFromTheStartAcrossRunsAndNeverReplaceAFile) {
  Open();
  QString sample;
  Options([&](QDialog& dialog, QTabWidget& tabs) {
    QWidget& output = *tabs.widget(0);
    ChooseOutput(output, "ids_triggersavedisk");
    Select(output, Tr("ids_nameformatnnnn"));
    Select(output, "tif (TIFF)");
    auto* prefix = Field<QLineEdit>(output, "ids_fileprefix");
    // The box is emptied and then typed into, so the sample is brought up to date by the same
    // signals as when a user edits the prefix.
    prefix->clear();
    QTest::keyClicks(prefix, "run");
    output.findChild<QCheckBox*>()->setChecked(true);
    output.findChild<QSpinBox*>()->setValue(25);
    sample = Field<QLineEdit>(output, "ids_sample")->text();
    EXPECT_TRUE(ClickButton(dialog, "OK"));
  });
  EXPECT_TRUE(sample.endsWith("run0025.tif")) << sample.toStdString();
  Trigger(5);
  // The first number is the one set in the sheet, 25, padded to four digits, so five frames take
  // 0025 to 0029.
  EXPECT_EQ(Saved(), (QStringList{"run0025.tif", "run0026.tif", "run0027.tif", "run0028.tif", "run0029.tif"}));
  Trigger(2);
  EXPECT_EQ(Saved().size(), 7) << "a second run goes on from the last number";
  Options([&](QDialog& dialog, QTabWidget& tabs) {
    // By now 0025 to 0031 are taken, so starting again at 26 runs into existing files. The next
    // frame must still add a file: a count that stayed at 7 would mean that one had been
    // overwritten.
    tabs.widget(0)->findChild<QSpinBox*>()->setValue(26);  // numbering starts again at the next Apply
    EXPECT_TRUE(ClickButton(dialog, "OK"));
  });
  Trigger(1);
  EXPECT_EQ(Saved().size(), 8) << "an existing file is never replaced";
}

TEST_F(TriggerSheetTest, AFirstNumberTypedBeyondTheLargestIsRefusedNotCutShort) {
  // Stored beforehand so that the end of the test can tell a refused number from one that was
  // changed.
  kTriggerFirstNumber.Set(25);
  Open();
  Options(
      [&](QDialog& dialog, QTabWidget& tabs) {
        QWidget& output = *tabs.widget(0);
        ChooseOutput(output, "ids_triggersavedisk");
        Select(output, Tr("ids_nameformatnnnn"));
        output.findChild<QCheckBox*>()->setChecked(true);
        auto* start = output.findChild<QSpinBox*>();
        start->selectAll();
        QTest::keyClicks(start, "9999999999");  // one digit more than the largest number has
        // The box has to hold all ten digits. If it dropped the last one, 999999999 would remain,
        // a valid number that the user did not type, and OK would accept it.
        EXPECT_EQ(start->text(), "9999999999");
        EXPECT_TRUE(ClickButton(dialog, "OK"));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(ClickButton(dialog, "Cancel"));
      },
      1);
  EXPECT_EQ(dialogs.Messages(), QStringList{Tr("ids_outofrange")});
  EXPECT_EQ(kTriggerFirstNumber.Get(), 25);
}

TEST_F(TriggerSheetTest, FramesThatAreOnlyShownNeedNoWritableFolder) {
  kTriggerNewWindow.Set(true);  // offered once the settings tree allows it
  WriteTempFile("file", "x");
  // The parent of this path is a plain file, so the folder can be neither found nor created.
  // Saving to disk could not work with it, but showing frames in windows does not depend on it.
  settings::kAutoFolder.Set(TempPath("file/below"));
  Open();
  Options([&](QDialog& dialog, QTabWidget& tabs) {
    ChooseOutput(*tabs.widget(0), "ids_triggernewwindow");
    EXPECT_TRUE(ClickButton(dialog, "OK"));
    EXPECT_FALSE(dialog.isVisible());
  });
  EXPECT_EQ(dialogs.Messages(), QStringList());
  EXPECT_EQ(kTriggerOutput.Get(), static_cast<int>(TriggerOutput::NewWindow));
  // The unusable folder is left as it was set, not replaced by another one.
  EXPECT_EQ(settings::kAutoFolder.Get(), TempPath("file/below"));
}

TEST_F(TriggerSheetTest, NewWindowOpensEachFrameAndRawCapturesAreAlwaysSavedAsNegatives) {
  kTriggerNewWindow.Set(true);  // offered once the settings tree allows it
  Open();
  Options([&](QDialog& dialog, QTabWidget& tabs) {
    ChooseOutput(*tabs.widget(0), "ids_triggernewwindow");
    EXPECT_TRUE(ClickButton(dialog, "OK"));
  });
  // Windows are counted relative to this number, since the shell already has some of its own.
  const qsizetype windows = shell->Windows().size();
  Trigger(3);
  EXPECT_EQ(shell->Windows().size(), windows + 3);
  EXPECT_TRUE(Saved().isEmpty());

  for (QComboBox* box : capture_->findChildren<QComboBox*>()) {
    if (const int raw = box->findText("RAW"); raw >= 0) {
      // From here on frames come as RAW, which overrides the stored choice of new windows.
      box->setCurrentIndex(raw);
      emit box->activated(raw);
    }
  }
  Options([&](QDialog& dialog, QTabWidget& tabs) {
    for (QRadioButton* radio : tabs.widget(0)->findChildren<QRadioButton*>()) {
      // With RAW there is nothing to choose: the radio buttons are disabled, and the one for
      // saving to disk is checked although the last OK stored new windows.
      EXPECT_FALSE(radio->isEnabled());
      EXPECT_EQ(radio->isChecked(), radio->text() == Tr("ids_triggersavedisk"));
    }
    EXPECT_TRUE(ClickButton(dialog, "Cancel"));
  });
  Trigger(2);
  // The two raw frames open no window and appear as .dng files instead.
  EXPECT_EQ(shell->Windows().size(), windows + 3);
  const QStringList saved = Saved();
  ASSERT_EQ(saved.size(), 2);
  EXPECT_TRUE(saved.front().endsWith(".dng"));
}

class AstroTriggerSheetTest : public TriggerSheetTest {
 protected:
  void SetUp() override {
    // Has to come before the base SetUp, which starts the shell, so that the shell starts in this
    // mode.
    UseAstronomyMode();
    TriggerSheetTest::SetUp();
  }
};

TEST_F(AstroTriggerSheetTest, RawFramesAreOfferedAndSavedInFits) {
  Open();
  for (QComboBox* box : capture_->findChildren<QComboBox*>()) {
    if (const int raw = box->findText("RAW"); raw >= 0) {
      box->setCurrentIndex(raw);
      emit box->activated(raw);
    }
  }
  QStringList types;
  QString sample;
  Options([&](QDialog& dialog, QTabWidget& tabs) {
    QComboBox* type = Field<QComboBox>(*tabs.widget(0), "ids_filetype");
    for (int index = 0; index < type->count(); ++index) types << type->itemText(index);
    sample = Field<QLineEdit>(*tabs.widget(0), "ids_sample")->text();
    EXPECT_TRUE(ClickButton(dialog, "Cancel"));
  });
  // Raw frames leave exactly one file type to choose in this mode, and the sample and the saved
  // file must agree with it.
  EXPECT_EQ(types, QStringList{"fit (FITS)"});
  EXPECT_TRUE(sample.endsWith(".fit")) << sample.toStdString();
  Trigger(1);
  const QStringList saved = Saved();
  ASSERT_EQ(saved.size(), 1);
  EXPECT_TRUE(saved.front().endsWith(".fit")) << saved.front().toStdString();
}

/// The sample of deep-colour triggered frames shows the file type they are saved in.
class DeepTriggerSheetTest : public TriggerSheetTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    // The parameter picks the mode before the shell starts: true is astronomy mode, false the
    // usual one.
    if (GetParam()) UseAstronomyMode();
    TriggerSheetTest::SetUp();
  }
};

TEST_P(DeepTriggerSheetTest, TheSampleOfDeepColourFramesNamesTheTypeTheyAreSavedIn) {
  OpenCamera(IoCamera());
  // Open is not used here, because the bit depth has to be raised between opening the camera and
  // choosing the trigger mode. The change goes through the session, which hands over the source
  // whose camera is to be set.
  ASSERT_GE(Live().Session()->ChangeGeometry(
                [](kavrel::Source& source) { return source.Camera()->put_Option(ORVEX_OPTION_BITDEPTH, 1); }),
            0);
  // The pane read the camera's state before the depth changed, so it is reloaded to offer the deep
  // formats.
  Pane().ReloadAll();
  SoftwareTrigger();
  bool offered = false;
  for (QComboBox* box : capture_->findChildren<QComboBox*>()) {
    if (const int deep = box->findText("RGB48"); deep >= 0) {
      box->setCurrentIndex(deep);
      emit box->activated(deep);
      offered = true;
    }
  }
  ASSERT_TRUE(offered) << "the camera offers deep colour";
  // JPEG as commonly written holds 8 bits per channel, so it cannot keep RGB48 frames. The preset
  // therefore has to give way to a deep type, in the sample as well as in the file.
  settings::kCaptureFormat.Set("jpg");
  QString sample;
  Options([&](QDialog& dialog, QTabWidget& tabs) {
    ChooseOutput(*tabs.widget(0), "ids_triggersavedisk");
    sample = Field<QLineEdit>(*tabs.widget(0), "ids_sample")->text();
    EXPECT_TRUE(ClickButton(dialog, "OK"));
  });
  const char* const type = GetParam() ? ".fit" : ".tif";
  EXPECT_TRUE(sample.endsWith(type)) << sample.toStdString();
  Trigger(1);
  const QStringList saved = Saved();
  ASSERT_EQ(saved.size(), 1);
  EXPECT_TRUE(saved.front().endsWith(type)) << saved.front().toStdString();
}

// Runs the test twice, with false expecting .tif and with true expecting .fit.
INSTANTIATE_TEST_SUITE_P(BothEditions, DeepTriggerSheetTest, testing::Bool());

TEST_F(TriggerSheetTest, TheIoPageShowsEachLineAsItCanBeUsedAndRefusesWhatTheCameraCannotTake) {
  Open();
  const auto combo = [](QWidget& page, const char* label) { return Field<QComboBox>(page, label); };
  const auto edit = &TriggerSheetTest::Box;
  Options([&](QDialog& dialog, QTabWidget& tabs) {
    QWidget& io = Page(tabs, "ids_ioctrl");
    tabs.setCurrentWidget(&io);
    QComboBox* line = combo(io, "ids_ioctrlline");
    ASSERT_EQ(line->count(), 4);
    line->setCurrentIndex(1);
    EXPECT_FALSE(combo(io, "ids_ioctrlgpio")->isEnabled());
    EXPECT_EQ(combo(io, "ids_ioctrlgpio")->currentIndex(), 1) << "line 1 is only an output";
    EXPECT_FALSE(combo(io, "ids_ioctrlactivation")->isEnabled());
    QComboBox* mode = combo(io, "ids_ioctrloutputmode");
    // Lists for some output modes which fields they bring into use: the strobe fields in modes 2
    // and 5, the user value in mode 3, none of them in mode 0.
    const struct {
      int mode;
      bool strobe, user;
    } kModes[] = {{0, false, false}, {2, true, false}, {3, false, true}, {5, true, false}};
    for (const auto& [chosen, strobe, user] : kModes) {
      mode->setCurrentIndex(chosen);
      EXPECT_EQ(Field<QWidget>(io, "ids_ioctrlstrobeduration")->isEnabled(), strobe) << chosen;
      EXPECT_EQ(combo(io, "ids_ioctrlstrobemode")->isEnabled(), strobe) << chosen;
      EXPECT_EQ(Field<QWidget>(io, "ids_ioctrluservalue")->isEnabled(), user) << chosen;
    }
    // The loop ends in mode 5, so mode 2 is set again before its strobe duration is entered and
    // sent.
    mode->setCurrentIndex(2);
    edit(io, "ids_ioctrlstrobeduration")->setText("1500");
    EXPECT_TRUE(ClickButton(dialog, "OK"));
  });
  int read = -1;
  Camera().IoControl(1, ORVEX_IO_GET_OUTPUT_MODE, 0, &read);
  EXPECT_EQ(read, 2);
  Options(
      [&](QDialog& dialog, QTabWidget& tabs) {
        QWidget& io = Page(tabs, "ids_ioctrl");
        EXPECT_EQ(&io, tabs.currentWidget()) << "the page of the last Apply";
        combo(io, "ids_ioctrlline")->setCurrentIndex(1);
        EXPECT_EQ(combo(io, "ids_ioctrloutputmode")->currentIndex(), 2) << "read back";
        EXPECT_EQ(edit(io, "ids_ioctrlstrobeduration")->text(), "1500");
        // An input line: its debouncer, then the counter, each refused with the focus on its box.
        combo(io, "ids_ioctrlline")->setCurrentIndex(0);
        QLineEdit* debouncer = edit(io, "ids_ioctrldebouncer");
        QLineEdit* counter = edit(io, "ids_ioctrlcountervalue");
        // One above the largest value taken: 20001 is refused and 20000 goes through. The refusal
        // must also put the focus on the box at fault.
        debouncer->setText("20001");
        EXPECT_TRUE(ClickButton(dialog, "Apply"));
        EXPECT_EQ(dialog.focusWidget(), debouncer);
        debouncer->setText("20000");
        counter->setText("0");
        EXPECT_TRUE(ClickButton(dialog, "OK"));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.focusWidget(), counter);
        counter->setText("12");
        // A write that the camera fails is reported, and the sheet stays.
        Order("refuse");
        EXPECT_TRUE(ClickButton(dialog, "OK"));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(ClickButton(dialog, "Cancel"));
      },
      3);
  // Only the two range messages are compared by text. The third comes from the failed write, and
  // it is enough that it appeared.
  EXPECT_EQ(dialogs.Messages().mid(0, 2), (QStringList{Tr("ids_outofrange"), Tr("ids_outofrange")}));
  EXPECT_EQ(dialogs.Messages().size(), 3);
  Camera().IoControl(0, ORVEX_IO_GET_DEBOUNCER_TIME, 0, &read);
  EXPECT_EQ(read, 20000) << "what came before the refusal stays sent";
}

TEST_F(TriggerSheetTest, TheIoBoxesTakeTheirLengthsAndACounterOutOfRangeLeavesTheSourcesUnsent) {
  Open();
  // Makes sure the source starts at 0, since the end of the test relies on it being unchanged.
  ASSERT_EQ(ReadIo(0, ORVEX_IO_GET_COUNTER_SOURCE), 0);
  Options(
      [&](QDialog& dialog, QTabWidget& tabs) {
        QWidget& io = Page(tabs, "ids_ioctrl");
        const auto edit = [&io](const char* label) { return Box(io, label); };
        const struct {
          const char* label;
          int chars;
        } kBoxes[] = {{"ids_ioctrldebouncer", 5},   {"ids_ioctrldelay", 8},        {"ids_ioctrlstrobeduration", 8},
                      {"ids_ioctrlstrobedelay", 8}, {"ids_ioctrlcountervalue", 4}, {"ids_ioctrluservalue", 1}};
        for (const auto& [label, chars] : kBoxes) EXPECT_EQ(edit(label)->maxLength(), chars) << label;
        Field<QComboBox>(io, "ids_ioctrlcountersource")->setCurrentIndex(2);
        // Four characters fit the box, so its length limit does not stop 1024; the range check on
        // OK has to.
        edit("ids_ioctrlcountervalue")->setText("1024");
        EXPECT_TRUE(ClickButton(dialog, "OK"));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(ClickButton(dialog, "Cancel"));
      },
      1);
  EXPECT_EQ(dialogs.Messages(), QStringList{Tr("ids_outofrange")});
  EXPECT_EQ(ReadIo(0, ORVEX_IO_GET_COUNTER_SOURCE), 0) << "the sources follow the counter's value";
}

TEST_F(TriggerSheetTest, TheSerialPortActsAtOnceLoopsABackAndIsSetAgainAfterARestart) {
  Open();
  const auto read = [&](unsigned type) {
    int value = -1;
    Camera().IoControl(0, type, 0, &value);
    return value;
  };
  Options([&](QDialog& dialog, QTabWidget& tabs) {
    QWidget& advanced = Page(tabs, "ids_adv");
    tabs.setCurrentWidget(&advanced);
    // The page's second check box enables the port; the first is the one for mixing triggers.
    // value(1) gives null instead of failing when there are fewer boxes, and the next line catches
    // that.
    auto* enable = advanced.findChildren<QCheckBox*>().value(1);
    ASSERT_TRUE(enable && enable->isEnabled());
    enable->click();
    EXPECT_EQ(read(ORVEX_IO_GET_UART_ENABLE), 1) << "at once";
    QComboBox* baud = Field<QComboBox>(advanced, "ids_uartbaud");
    baud->setCurrentIndex(3);
    // Raised by hand, because the port's settings take effect on a user's choice, without waiting
    // for Apply.
    emit baud->activated(3);
    QComboBox* lines = Field<QComboBox>(advanced, "ids_uartlinemode");
    lines->setCurrentIndex(1);
    emit lines->activated(1);
    EXPECT_EQ(read(ORVEX_IO_GET_UART_BAUD_RATE), 3);
    EXPECT_EQ(read(ORVEX_IO_GET_UART_LINE_MODE), 1);
    auto* tx = Field<QWidget>(advanced, "ids_uarttx")->findChild<QLineEdit*>();
    // An odd number of hex digits, typed in upper case. What comes back is searched only for "a3"
    // in lower case, whatever the digits are grouped like.
    tx->setText("1A3");
    EXPECT_TRUE(ClickButton(advanced, Tr("ids_uartsend")));
    EXPECT_TRUE(ClickButton(advanced, Tr("ids_uartrecv")));
    const QString received = Field<QWidget>(advanced, "ids_uartrx")->findChild<QLineEdit*>()->text();
    EXPECT_TRUE(received.contains("a3")) << received.toStdString();
    // Cancel does not take the port settings back, as they were sent when they were chosen.
    EXPECT_TRUE(ClickButton(dialog, "Cancel"));
  });
  // The camera forgets; the options send what the user chose again.
  ASSERT_TRUE(Live().Close());
  OpenCamera(IoCamera());
  int unused = 0;
  // Sets the baud rate to 0 behind the viewer's back, so that the 3 read at the end can only come
  // from the options sending it again.
  Camera().IoControl(0, ORVEX_IO_SET_UART_BAUD_RATE, 0, &unused);
  SoftwareTrigger();
  // Opening the sheet is enough to send the settings, so it is closed with Cancel and nothing is
  // changed in it.
  Options([&](QDialog& dialog, QTabWidget&) { EXPECT_TRUE(ClickButton(dialog, "Cancel")); });
  EXPECT_EQ(read(ORVEX_IO_GET_UART_ENABLE), 1);
  EXPECT_EQ(read(ORVEX_IO_GET_UART_BAUD_RATE), 3);
  EXPECT_EQ(read(ORVEX_IO_GET_UART_LINE_MODE), 1);
}

TEST_F(TriggerSheetTest, MixingSoftwareTriggersIntoExternalOnesReachesTheCameraOnApply) {
  Open();
  for (QComboBox* box : capture_->findChildren<QComboBox*>()) {
    // The box of trigger sources is recognised by one of its entries. Its first entry is then
    // chosen, which the check below confirms to be an external source.
    if (box->findText(Tr("ids_ioctrlii")) < 0) continue;
    box->setCurrentIndex(0);
    emit box->activated(0);
  }
  EXPECT_EQ(Option(ORVEX_OPTION_TRIGGER), ORVEX_TRIGGERMODE_EXTERNAL);
  Options([&](QDialog& dialog, QTabWidget& tabs) {
    Page(tabs, "ids_adv").findChild<QCheckBox*>()->click();
    EXPECT_EQ(Option(ORVEX_OPTION_TRIGGER), ORVEX_TRIGGERMODE_EXTERNAL) << "not before Apply";
    EXPECT_TRUE(ClickButton(dialog, "OK"));
  });
  EXPECT_EQ(Option(ORVEX_OPTION_TRIGGER), ORVEX_TRIGGERMODE_MIXED);
  EXPECT_TRUE(kTriggerMix.Get());
}

TEST_F(TriggerSheetTest, OnTheNetworkCameraTheExposureSignalWindowAndTheLowPowerTimeReachTheCameraOnApply) {
  // Network cameras have to be enabled in the SDK before a search can list them.
  ASSERT_GE(Sdk().GigeEnable(nullptr, nullptr), 0);
  Live().EnumerateCameras();
  // Searches the list anew at each call, since every enumeration may replace it and leave an
  // earlier iterator dangling.
  const auto network = [&] {
    return std::ranges::find_if(Live().Devices(), [](const auto& one) { return one.name.contains("Net-io"); });
  };
  // The camera answers the search in its own time, and only a search sees it.
  ASSERT_TRUE(WaitFor([&] {
    if (network() != Live().Devices().end()) return true;
    Live().EnumerateCameras();
    return false;
  }));
  OpenCamera(static_cast<int>(network() - Live().Devices().begin()));
  SoftwareTrigger();
  int width = 0, height = 0;
  ASSERT_GE(Camera().get_Size(&width, &height), 0);
  const auto read = [&](unsigned type) {
    int value = -1;
    Camera().IoControl(0, type, 0, &value);
    return value;
  };
  // The caption names the unit in parentheses right after the words.
  const auto lowPower = [](QWidget& page) {
    for (QLabel* label : page.findChildren<QLabel*>()) {
      // Field compares a caption with a single translated text, but this one is put together from
      // the words and the unit, so it is matched here.
      if (label->text() == Tr("ids_lowpc") + '(' + Tr("ids_us") + "):") return qobject_cast<QLineEdit*>(label->buddy());
    }
    // The cast gives this return the same type as the one in the loop, which a lambda with a
    // deduced return type requires.
    return static_cast<QLineEdit*>(nullptr);
  };
  Options(
      [&](QDialog& dialog, QTabWidget& tabs) {
        QWidget& advanced = Page(tabs, "ids_adv");
        tabs.setCurrentWidget(&advanced);
        Field<QComboBox>(advanced, "ids_expactivemode")->setCurrentIndex(0);
        auto* start = Field<QLineEdit>(advanced, "ids_expstartline");
        auto* end = Field<QLineEdit>(advanced, "ids_expendline");
        ASSERT_TRUE(start->isEnabled() && end->isEnabled());
        Type(start, "10");
        // The end line may equal the picture height but not exceed it, so height + 1 is the
        // nearest value to be refused, and height itself is accepted below.
        Type(end, QString::number(height + 1));
        QLineEdit* power = lowPower(advanced);
        ASSERT_TRUE(power && power->isEnabled());
        Type(power, "250000");
        EXPECT_TRUE(ClickButton(dialog, "Apply"));
        EXPECT_EQ(dialog.focusWidget(), end) << "the end line lies below the picture";
        Type(end, QString::number(height));
        EXPECT_TRUE(ClickButton(dialog, "OK"));
      },
      1);
  EXPECT_EQ(dialogs.Messages(), QStringList{Tr("ids_outofrange")});
  EXPECT_EQ(read(ORVEX_IO_GET_EXPO_ACTIVE_MODE), 0);
  EXPECT_EQ(read(ORVEX_IO_GET_EXPO_START_LINE), 10);
  EXPECT_EQ(read(ORVEX_IO_GET_EXPO_END_LINE), height);
  EXPECT_EQ(Option(ORVEX_OPTION_LOW_POWER_EXPO_TIME), 250'000);

  // Mode 1 has no window of rows: only the mode is written.
  Options([&](QDialog& dialog, QTabWidget& tabs) {
    QWidget& advanced = Page(tabs, "ids_adv");
    EXPECT_EQ(lowPower(advanced)->text(), "250000") << "read back";
    EXPECT_EQ(Field<QLineEdit>(advanced, "ids_expendline")->text(), QString::number(height));
    Field<QComboBox>(advanced, "ids_expactivemode")->setCurrentIndex(1);
    auto* start = Field<QLineEdit>(advanced, "ids_expstartline");
    EXPECT_FALSE(start->isEnabled());
    // setText works on a disabled box, where typed keys would be ignored. The 20 must not reach
    // the camera, which keeps the 10 from the first OK.
    start->setText("20");
    EXPECT_TRUE(ClickButton(dialog, "OK"));
  });
  EXPECT_EQ(read(ORVEX_IO_GET_EXPO_ACTIVE_MODE), 1);
  EXPECT_EQ(read(ORVEX_IO_GET_EXPO_START_LINE), 10);
}

TEST_F(TriggerSheetTest, UnpluggingTheCameraClosesTheOpenSheet) {
  Open();
  dialogs.Then([&](QDialog& dialog) {
    // Nothing is pressed in the sheet: it has to close by itself while this step waits.
    Order("unplug");
    EXPECT_TRUE(WaitFor([&] { return !dialog.isVisible(); }));
  });
  dialogs.Press("OK");  // the camera was unplugged
  // Options is not used, because it expects everything to be done when the click returns, whereas
  // the message about the camera may still come after that. The wait below allows for it.
  ClickOptions();
  EXPECT_TRUE(WaitFor([&] { return Pane().Sections().empty() && dialogs.IsDone(); }));
  // Gives the simulator its camera back after the unplug order.
  Order("plug");
}

}  // namespace
}  // namespace skylarq::camera
