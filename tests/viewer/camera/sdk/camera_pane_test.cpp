// The camera pane over the real SDK and simulated cameras.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include "tests/viewer/support/live/live_test.h"
#include "viewer/base/paths.h"
#include "viewer/base/settings_store.h"
#include "viewer/camera/ae_options.h"
#include "viewer/camera/camera_pane.h"
#include "viewer/camera/capture_sequence.h"
#include "viewer/camera/exposure_scale.h"
#include "viewer/camera/preset_manager.h"
#include "viewer/camera/slider_row.h"
#include "viewer/capture/capture.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/live_video.h"

namespace skylarq::camera {
namespace {

void Order(const std::string& order) { ASSERT_EQ(std::system((ORVEX_SIM " --send " + order).c_str()), 0); }

double MeanGreen(const ImageDib& image) {
  double sum = 0;
  int count = 0;
  for (int y = 0; y < image.Height(); y += 8) {
    for (int x = 0; x < image.Width(); x += 8, ++count) sum += image.Row(y)[3 * x + 1];
  }
  return sum / count;
}

class CameraPaneTest : public LiveTest {
 protected:
  LiveSession& Open(bool mono) {
    StartSdkShell({RegisterCameraPane});
    const auto& devices = Live().Devices();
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

  CameraPane& Pane() { return *shell->MainWindow()->findChild<CameraPane*>(); }
  orvex::ICam& Camera() { return *Live().Session()->Camera(); }

  /// The slider row with this caption in a group.
  SliderRow& Row(GroupId id, const QString& caption) {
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
};

TEST_F(CameraPaneTest, ColourAndMonochromeCamerasShowTheirOwnGroups) {
  Open(false);
  std::vector<GroupId> ids;
  for (GroupSection* section : Pane().Sections()) ids.push_back(section->Id());
  EXPECT_EQ(ids,
            (std::vector{GroupId::Capture, GroupId::Exposure, GroupId::WhiteBalance, GroupId::BlackBalance,
                         GroupId::ColourAdjust, GroupId::Flip, GroupId::Roi, GroupId::Histogram, GroupId::Preset}));
  EXPECT_EQ(Pane().Section(GroupId::BlackBalance)->findChildren<SliderRow*>().size(), 3);
  // The offsets reach as far as the output is deep.
  EXPECT_EQ(Row(GroupId::BlackBalance, "Red").Slider().maximum(), 255);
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
  EXPECT_FALSE(Pane().Section(GroupId::Exposure)->IsCollapsed());
  EXPECT_TRUE(Pane().Section(GroupId::Flip)->IsCollapsed());

  // A group that the user folds stays folded for the next camera.
  Pane().Section(GroupId::Exposure)->Caption().click();
  Live().Close();
  EXPECT_TRUE(Pane().Sections().empty());
  // Every control of the groups went with them; one that never found a place would be left over as a window.
  EXPECT_TRUE(std::ranges::none_of(QApplication::topLevelWidgets(),
                                   [](QWidget* widget) { return qobject_cast<QComboBox*>(widget) != nullptr; }));
  LiveSession& mono = OpenCamera(1);
  ASSERT_TRUE(mono.Device().HasFlag(ORVEX_FLAG_MONO));
  EXPECT_FALSE(Pane().Section(GroupId::WhiteBalance));
  EXPECT_TRUE(Pane().Section(GroupId::Exposure)->IsCollapsed());
  // One black offset stands for all three.
  SliderRow& black = Row(GroupId::BlackBalance, "Value");
  EXPECT_EQ(Pane().Section(GroupId::BlackBalance)->findChildren<SliderRow*>().size(), 1);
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

TEST_F(CameraPaneTest, DraggingExposureChangesThePictureAtOnceAndAutomaticExposureMovesTheSlider) {
  Open(false);
  Camera().put_AutoExpoEnable(0);
  Camera().put_ExpoTime(1000);
  Pane().ReloadAll();
  SliderRow& time = Row(GroupId::Exposure, "Exposure time");
  NextFrame();
  const double dark = MeanGreen(*NextFrame().image);

  time.Slider().setSliderDown(true);
  const int start = time.Slider().value();
  time.Slider().setValue(start + 200);
  const unsigned dragged = ExposureTime();
  EXPECT_GT(dragged, 2000u) << "every move reaches the camera";
  Camera().put_ExpoTime(3000);
  time.Refresh();
  EXPECT_EQ(time.Slider().value(), start + 200) << "the camera never pulls the slider from under the mouse";
  time.Slider().setSliderDown(false);
  EXPECT_EQ(time.ValueText().text(), "3ms");
  Camera().put_ExpoTime(dragged);
  NextFrame();
  const double bright = MeanGreen(*NextFrame().image);
  EXPECT_GT(bright, dark + 30);

  Pane().Section(GroupId::Exposure)->findChild<QCheckBox*>()->click();
  EXPECT_FALSE(time.isEnabled());
  EXPECT_TRUE(WaitFor([&] { return ExposureTime() != dragged; })) << "the scene is too bright for the target";
  EXPECT_TRUE(WaitFor(
      [&] { return time.ValueText().text() == FormatExposureTime(ExposureTime()) && ExposureTime() != dragged; }));
}

TEST_F(CameraPaneTest, TheLevelNamedBlueChangesBlue) {
  Open(false);
  GroupSection& levels = *Pane().Section(GroupId::Histogram);
  levels.SetCollapsed(false);
  levels.findChild<QComboBox*>()->setCurrentText("Blue");
  Row(GroupId::Histogram, "Low").Slider().setValue(100);
  std::array<unsigned short, 4> low{}, high{};
  Camera().get_LevelRange(low.data(), high.data());
  EXPECT_EQ(low, (std::array<unsigned short, 4>{0, 0, 100, 0}));

  levels.findChild<QComboBox*>()->setCurrentText("All");
  Row(GroupId::Histogram, "High").Slider().setValue(200);
  Camera().get_LevelRange(low.data(), high.data());
  EXPECT_EQ(high, (std::array<unsigned short, 4>{200, 200, 200, 200}));
}

TEST_F(CameraPaneTest, APresetIsSavedExportedRemovedImportedAndLoaded) {
  Open(false);
  Camera().put_AutoExpoEnable(0);
  Camera().put_ExpoTime(12'345);
  PresetList presets(Camera());
  presets.Remove(0);
  while (!presets.Records().empty()) presets.Remove(0);
  ASSERT_EQ(presets.Commit(), 0);
  EXPECT_EQ(presets.Save(" Bright "), 0);
  EXPECT_EQ(presets.Save("Bright"), static_cast<int>(orvex::PresetStatus::DuplicateName));
  EXPECT_EQ(presets.Save("  "), static_cast<int>(orvex::PresetStatus::EmptyName));
  ASSERT_EQ(presets.Names(), QStringList{"Bright"});

  const QString file = TempPath("bright.pgt");
  ASSERT_EQ(presets.Export(file), 0);
  // The manager removes it, and OK hands the camera the list without it.
  dialogs.Then([](QDialog& dialog) {
    dialog.findChild<QListWidget*>()->setCurrentRow(0);
    EXPECT_TRUE(ClickButton(dialog, "Remove"));
    EXPECT_TRUE(ClickButton(dialog, "OK"));
  });
  RunPresetManager(shell->MainWindow(), presets);
  EXPECT_TRUE(PresetList(Camera()).Names().isEmpty());

  // A damaged file and one of another model change nothing.
  QFile bytes(file);
  ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
  QByteArray damaged = bytes.readAll();
  bytes.close();
  damaged[200] = static_cast<char>(damaged[200] ^ 1);
  const QString broken = WriteTempFile("broken.pgt", damaged);
  const QString foreign = TempPath("foreign.pgt");
  ASSERT_EQ(orvex::PresetExportFile(ToStdPath(foreign), u"Another model", presets.Records()), orvex::PresetStatus::Ok);
  presets.Import(file);
  ASSERT_EQ(presets.Names(), QStringList{"Bright"});
  presets.Remove(0);
  EXPECT_EQ(presets.Import(broken), static_cast<int>(orvex::PresetStatus::BadFormat));
  EXPECT_EQ(presets.Import(foreign), static_cast<int>(orvex::PresetStatus::OtherModel));
  EXPECT_TRUE(presets.Names().isEmpty());
  EXPECT_EQ(PresetList::ErrorText(presets.Import(foreign)), "The file belongs to another camera model.");

  ASSERT_EQ(presets.Import(file), 0);
  ASSERT_EQ(presets.Commit(), 0);
  Camera().put_ExpoTime(40'000);
  ASSERT_EQ(PresetList(Camera()).Load(0), 0);
  EXPECT_EQ(ExposureTime(), 12'345u);
}

TEST_F(CameraPaneTest, TheManagerRenamesAPresetButNotToAnotherPresetsName) {
  Open(false);
  PresetList presets(Camera());
  while (!presets.Records().empty()) presets.Remove(0);
  ASSERT_EQ(presets.Commit(), 0);
  ASSERT_EQ(presets.Save("One"), 0);
  ASSERT_EQ(presets.Save("Two"), 0);
  using orvex::PresetStatus;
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
    PresetList copy(Camera());
    EXPECT_EQ(copy.Rename(0, test.typed), static_cast<int>(test.status)) << test.typed.toStdString();
    EXPECT_EQ(copy.Names(), test.names) << test.typed.toStdString();
  }

  // The name of the other preset keeps the name dialog open; OK hands the camera the new name.
  dialogs.Then([](QDialog& dialog) {
    dialog.findChild<QListWidget*>()->setCurrentRow(0);
    EXPECT_TRUE(ClickButton(dialog, "Rename"));
    EXPECT_TRUE(ClickButton(dialog, "OK"));
  });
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
  const uint32_t kFirst = std::max(minimum, 2'000u), kSecond = std::max(minimum, 3'000u);
  unsigned short minGain = 0, maxGain = 0, defGain = 0;
  Camera().get_ExpoAGainRange(&minGain, &maxGain, &defGain);
  StoreCurrentSequence(model, {{}, {0, minGain, 200}, {kSecond, 0, 0}});
  const auto& devices = Live().Devices();
  const auto colour = std::ranges::find_if(devices, [](const auto& one) { return !one.HasFlag(ORVEX_FLAG_MONO); });
  const int index = static_cast<int>(colour - devices.begin());
  ASSERT_TRUE(Live().Close());
  LiveSession& session = OpenCamera(index);
  GroupSection& capture = *Pane().Section(GroupId::Capture);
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
  dialogs.Then([&](QDialog& dialog) {
    pickPlanned(dialog);
    EXPECT_EQ(dialog.findChild<QSpinBox*>()->value(), 3);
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
    dialogs.Then([&](QDialog& entry) {
      const QList<QLineEdit*> edits = entry.findChildren<QLineEdit*>();
      // Seconds, milliseconds and microseconds where exposures are long, else milliseconds.
      for (QLineEdit* edit : edits) edit->setText("0");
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

  QTest::qWait(500);
  const uint64_t before = session.DeliveredFrames();
  orvex::IInternal& internal = *orvex::Query<orvex::IInternal>(Camera());
  run->click();
  EXPECT_TRUE(button("&Stop"));
  EXPECT_TRUE(WaitFor([&] { return session.DeliveredFrames() >= before + 1; }));
  unsigned stepped = 0;
  EXPECT_TRUE(WaitFor([&] { return internal.get_ModeExpoTime(1, &stepped) >= 0 && stepped == kFirst; }))
      << "the second step's exposure, after its delay";
  EXPECT_TRUE(WaitFor([&] { return button(Tr("ids_squ")) != nullptr; })) << "the run ends by itself";
  internal.get_ModeExpoTime(1, &stepped);
  EXPECT_EQ(stepped, kSecond);
  QTest::qWait(300);
  EXPECT_EQ(session.DeliveredFrames(), before + 3);
}

TEST_F(CameraPaneTest, ARunOfFiveTriggersGivesFiveFrames) {
  LiveSession& session = Open(false);
  GroupSection& capture = *Pane().Section(GroupId::Capture);
  const auto button = [&](const QString& text) {
    const auto buttons = capture.findChildren<QPushButton*>();
    const auto found = std::ranges::find(buttons, text, &QPushButton::text);
    return found == buttons.end() ? nullptr : *found;
  };
  const auto combo = [&](const QString& item) {
    for (QComboBox* box : capture.findChildren<QComboBox*>()) {
      if (box->findText(item) >= 0) return box;
    }
    throw std::runtime_error("There is no such combo box.");
  };
  QComboBox* mode = combo("Trigger");
  QComboBox* source = combo("Isolated input");
  ASSERT_EQ(source->count(), 6) << "a camera with IO lines has five inputs and software";
  // An input makes triggers external, which the buttons do not send.
  QCheckBox& automatic = *Pane().Section(GroupId::Exposure)->findChild<QCheckBox*>();
  ASSERT_TRUE(automatic.isEnabled());
  mode->setCurrentIndex(1);
  emit mode->activated(1);
  EXPECT_FALSE(automatic.isEnabled()) << "automatic exposure is for video";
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
  EXPECT_TRUE(WaitFor([&] { return session.DeliveredFrames() >= recorded + 3; })) << "each frame triggers the next";
  button("&Stop")->click();
  EXPECT_FALSE(recording.IsRecording());
  EXPECT_TRUE(button("Record"));
  mode->setCurrentIndex(0);
  emit mode->activated(0);
  EXPECT_TRUE(automatic.isEnabled());
}

TEST_F(CameraPaneTest, OneShotWhiteBalanceNeutralisesATintAndTheSlidersFollow) {
  Open(false);
  SliderRow& temperature = Row(GroupId::WhiteBalance, "Temperature");
  temperature.Slider().setValue(2000);
  int kelvin = 0, tint = 0;
  Camera().get_TempTint(&kelvin, &tint);
  ASSERT_EQ(kelvin, 2000);
  NextFrame();
  // The group's caption reads the same; the button is the push button.
  Pane().Section(GroupId::WhiteBalance)->findChildren<QPushButton*>().first()->click();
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
  SettingsStore::Current().SetValue("CameraWB/AwbContinous", 50);
  continuous.setChecked(true);
  EXPECT_EQ(interval(), 100) << "the stored interval, within its range";

  // A refused entry keeps the box open; the accepted one is kept and, with continuous balance on, sent.
  dialogs.Then([](QDialog& dialog) {
    auto* edit = dialog.findChild<QLineEdit*>();
    EXPECT_EQ(edit->text(), "100");
    for (const char* typed : {"99", "600001", "ten"}) {
      edit->setText(typed);
      EXPECT_TRUE(ClickButton(dialog, "OK"));
    }
    edit->setText("2500");
    EXPECT_TRUE(ClickButton(dialog, "OK"));
  });
  for (int refused = 0; refused < 3; ++refused) dialogs.Press("OK");
  ASSERT_TRUE(ClickButton(group, "Options"));
  EXPECT_EQ(dialogs.Messages(), (QStringList{Tr("ids_outofrange"), Tr("ids_outofrange"), Tr("ids_inputv")}));
  EXPECT_EQ(interval(), 2500);
  EXPECT_EQ(SettingsStore::Current().Value("CameraWB/AwbContinous").toInt(), 2500);

  continuous.setChecked(false);
  EXPECT_EQ(interval(), 0);
  dialogs.Then([](QDialog& dialog) {
    dialog.findChild<QLineEdit*>()->setText("4000");
    EXPECT_TRUE(ClickButton(dialog, "OK"));
  });
  ASSERT_TRUE(ClickButton(group, "Options"));
  EXPECT_EQ(interval(), 0) << "only kept while continuous balance is off";
  continuous.setChecked(true);
  EXPECT_EQ(interval(), 4000);
  ASSERT_TRUE(ClickButton(group, "Default"));
  EXPECT_EQ(interval(), 0);
  EXPECT_FALSE(continuous.isChecked());
}

TEST_F(CameraPaneTest, GammaShowsHundredthsUpToTheLargestThatTheUserAllows) {
  Open(false);
  SliderRow* gamma = &Row(GroupId::ColourAdjust, "Gamma");
  EXPECT_EQ(gamma->Slider().maximum(), 180);
  gamma->Slider().setValue(150);
  EXPECT_EQ(gamma->ValueText().text(), "1.50");
  int sent = 0;
  Camera().get_Gamma(&sent);
  EXPECT_EQ(sent, 150);

  SettingsStore::Current().SetValue("Settings/MaxGamma", 300);
  const auto& devices = Live().Devices();
  const auto colour = std::ranges::find_if(devices, [](const auto& one) { return !one.HasFlag(ORVEX_FLAG_MONO); });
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
  EXPECT_EQ(window.RoiSelection(), QRect(400, 200, 1024, 768));
  EXPECT_EQ(sizeButton()->text(), "1024 × 768");
  EXPECT_EQ(session.Geometry().roi, QRect()) << "not applied yet";
  ASSERT_TRUE(ClickButton(roi, "Apply"));
  EXPECT_EQ(session.Geometry().roi, QRect(400, 200, 1024, 768));
  EXPECT_EQ(NextFrame().image->Size(), QSize(1024, 768));

  // It is kept under a name, and the menu brings it back after the whole frame was shown.
  QMenu* menu = nullptr;
  for (QPushButton* button : roi.findChildren<QPushButton*>()) {
    if (button->menu()) menu = button->menu();
  }
  ASSERT_NE(menu, nullptr);
  const auto pick = [&](const QString& text) {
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

TEST_F(CameraPaneTest, AutomaticExposureOptionsGoToTheCameraAndComeBackAsTyped) {
  Open(false);
  constexpr int kGain = 500;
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
  EXPECT_TRUE(Row(GroupId::Exposure, "Exposure time").isEnabled());
  EXPECT_FALSE(Row(GroupId::Exposure, "Gain").isEnabled());
  Camera().put_AutoExpoEnable(0);
  WriteAeOptions(Camera(), DefaultAeOptions(kGain), kGain, true);
}

TEST_F(CameraPaneTest, AGainTypedIsTestedWholeBeforeItIsSent) {
  Open(false);
  Camera().put_AutoExpoEnable(0);
  SliderRow& gain = Row(GroupId::Exposure, "Gain");
  dialogs.Then([](QDialog& dialog) {
    auto* edit = dialog.findChild<QLineEdit*>();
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

TEST_F(CameraPaneTest, ThePaneMenuSetsTheTestPatternAndFoldsEveryGroup) {
  Open(false);
  QMenu menu;
  AddPaneCommands(menu, Pane(), Pane().Temperatures());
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
  find("None")->trigger();
  ASSERT_TRUE(find("Collapse All"));
  find("Collapse All")->trigger();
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
  if (bits > 8) {
    EXPECT_EQ(format->count(), 3);
    EXPECT_EQ(session.GetCaptureFormat(), kavrel::CaptureFormat::Rgb48) << "deep colour is preferred at first";
  }
  format->setCurrentIndex(format->findText("RAW"));
  emit format->activated(format->currentIndex());
  EXPECT_EQ(session.GetCaptureFormat(), kavrel::CaptureFormat::Raw);
  Pane().ReloadAll();
  EXPECT_EQ(format->currentText(), "RAW") << "the choice is kept";
  format->setCurrentIndex(0);
  emit format->activated(0);
}

TEST_F(CameraPaneTest, TheFirstPresetItemLoadsTheFactorySettings) {
  Open(false);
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
  presets.Body().OnTriggerRun(true);
  EXPECT_FALSE(load->isEnabled());
  presets.Body().OnTriggerRun(false);
  ASSERT_TRUE(ClickButton(presets, "Load"));
  int hue = -1;
  Camera().get_Hue(&hue);
  EXPECT_EQ(hue, 0);
}

TEST_F(CameraPaneTest, UnpluggingDisablesThePane) {
  Open(false);
  Order("unplug");
  EXPECT_TRUE(WaitFor([&] { return !Pane().widget()->isEnabled() || Pane().Sections().empty(); }));
  Order("plug");
}

TEST_F(CameraPaneTest, UnpluggingWhileAGroupsDialogIsOpenClosesTheCameraOnlyAfterTheDialog) {
  Open(false);
  GroupSection& presets = *Pane().Section(GroupId::Preset);
  presets.SetCollapsed(false);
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
  EXPECT_TRUE(WaitFor([&] { return Pane().Sections().empty() && dialogs.IsDone(); }));
  Order("plug");
}

}  // namespace
}  // namespace skylarq::camera
