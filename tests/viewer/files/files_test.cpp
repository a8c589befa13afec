/*
 * Runs the file commands, dialogs and settings pages in a running shell over a temporary folder. A
 * test queues its answers to the dialogs in the order they will appear, then runs the command or
 * clicks the button that opens them, and checks the document, the files and the stored settings
 * afterwards. The order also covers dialogs that open inside others, such as a refusal shown while
 * OK is handled. Pages built on their own write their changes at once, while a page added to a
 * sheet holds them until the sheet applies them.
 */
#include "viewer/files/files.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include "tests/viewer/formats/test_images.h"
#include "tests/viewer/support/shell/shell_test.h"
#include "tests/viewer/support/test_sheet.h"
#include "viewer/base/app_settings.h"
#include "viewer/files/file_format_page.h"
#include "viewer/files/keyword_dialogs.h"
#include "viewer/files/metadata_page.h"
#include "viewer/files/open_dialog.h"
#include "viewer/files/save_dialog.h"
#include "viewer/formats/image_file.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/rename_dialog.h"

namespace skylarq {
namespace {

using testing::HasSubstr;

/// The column whose box shows a file kind in the file dialogs.
constexpr int kShownColumn = 3;
/// The column whose box writes a metadata field into the files.
constexpr int kEnabledColumn = 2;

// Gives each test a shell with the file commands registered and a plain document window for each
// image opened, and helpers that queue answers to dialogs.
class FilesTest : public ShellTest {
 protected:
  FilesTest() {
    StartShell({RegisterFiles, [](Shell& app) {
                  app.Hooks().createImageWindow = [](const DocumentPtr& document, auto) {
                    return std::make_unique<DocumentWindow>(document);
                  };
                }});
  }

  DocumentPtr Capture(ImageFormat format = {24}, double resolution = 0) {
    shell->OpenImageWindow({.image = Share(NoiseImage(8, 8, format)), .resolution = resolution, .captured = true});
    return shell->ActiveDocument();
  }

  static QLineEdit& NameOf(QDialog& dialog) { return *dialog.findChild<QLineEdit*>("fileNameEdit"); }

  void AnswerSaveDialog(const QString& name) {
    // The path is made now and copied into the handler, which runs after this function has
    // returned.
    dialogs.Then([path = TempPath(name)](QDialog& dialog) {
      NameOf(dialog).setText(path);
      dialog.accept();
    });
  }

  /// Types into the next dialog's edits and presses OK.
  void Enter(const QStringList& texts) {
    dialogs.Then([texts](QDialog& dialog) {
      // findChildren also reaches the edit inside a spin box, so a number can be entered the same
      // way.
      for (qsizetype i = 0; i < texts.size(); ++i) dialog.findChildren<QLineEdit*>().at(i)->setText(texts[i]);
      dialog.accept();
      // A dialog that refuses its input stays open after accept(); it is closed here so that the
      // command that opened it can return.
      if (dialog.isVisible()) dialog.reject();
    });
  }

  // Without a message the index is -1, for which value() gives an empty string instead of failing.
  std::string LastMessage() const { return dialogs.Messages().value(dialogs.Messages().size() - 1).toStdString(); }
};

TEST_F(FilesTest, ACaptureIsSavedAndOpensAgainWithItsCalibration) {
  const DocumentPtr document = Capture({24}, 2e6);
  AnswerSaveDialog("slide 2.5x");
  RunCommand("file.save");
  // The .5x in the typed name does not count as an extension, so .tif is added after it.
  EXPECT_EQ(document->Path(), TempPath("slide 2.5x.tif"));
  EXPECT_FALSE(shell->Commands().IsEnabled("file.save") || shell->Commands().IsEnabled("file.rename"));

  // The change makes closing ask, and Yes writes the file, so the reopened document reads its
  // values from disk.
  document->SetAnnotation(kMeasureLayers, KeptBlock("layers"));
  dialogs.Press("Yes");
  RunCommand("window.close");
  shell->OpenPath(TempPath("slide 2.5x.tif"));
  ASSERT_TRUE(shell->ActiveDocument());
  EXPECT_EQ(shell->ActiveDocument()->Resolution(), 2e6);
  EXPECT_EQ(*shell->ActiveDocument()->AnnotationAs<QByteArray>(kMeasureLayers), "layers");
}

TEST_F(FilesTest, TheMeasurementBlockReachesTheFileThroughItsCodecOnlyAtSave) {
  const QString path = TempPath("a.png");
  const QByteArray stored("\0\xFFlayers\n", 9);
  // The block holds a zero, a byte that UTF-8 does not allow and a line end, so any handling as
  // text would show.
  ASSERT_TRUE(SaveImageFile(path, NoiseImage(8, 8, {24}), {.resolution = 2e6, .measureBlock = stored}));
  shell->OpenPath(path);
  const DocumentPtr document = shell->ActiveDocument();
  ASSERT_TRUE(document);
  document->ReplaceImage(Share(NoiseImage(8, 8, {24})), "Blur");
  RunCommand("file.save");
  EXPECT_EQ(LoadImageFile(path).metadata.measureBlock, stored) << "a block that nobody reads is kept as it was";

  int encoded = 0;
  // Values are kept without their type, so what is set under the key from here on has to be the
  // QString that this codec expects.
  shell->Service<AnnotationCodecs>().Add(CodecOf<QString>(
      kMeasureLayers,
      [&encoded](const QString& text) {
        ++encoded;
        return text.toUtf8();
      },
      [](const QByteArray& block) { return std::make_shared<const QString>(QString::fromUtf8(block)); }));
  for (const char* text : {"line", "line, angle"}) {
    document->SetAnnotation(kMeasureLayers, std::make_shared<const QString>(text), "Measure");
  }
  EXPECT_EQ(encoded, 0);
  RunCommand("file.save");
  EXPECT_EQ(encoded, 1);
  EXPECT_EQ(LoadImageFile(path).metadata.measureBlock, "line, angle");
}

TEST_F(FilesTest, BmpRaisesTheReminder) {
  const DocumentPtr document = Capture({24}, 2e6);
  AnswerSaveDialog("a.bmp");
  dialogs.Press("Reselect");
  // Reselect opens the save dialog a second time, with the name moved to a format that can keep
  // the data. Leaving it then writes nothing, and the document stays unsaved.
  dialogs.Then([](QDialog& dialog) {
    EXPECT_EQ(NameOf(dialog).text(), "a.tif");
    dialog.reject();
  });
  RunCommand("file.saveas");
  EXPECT_THAT(LastMessage(), HasSubstr("\n    Compressed photograph (*.jpg;*.jpeg)"));
  EXPECT_TRUE(document->NeedsSave() && !QFile::exists(TempPath("a.bmp")));

  // A block too long for one JPEG segment leaves JPEG out of the formats that could keep it.
  document->SetAnnotation(kMeasureLayers, KeptBlock(QByteArray(70'000, 'x')));
  AnswerSaveDialog("a.bmp");
  dialogs.Press("Reselect");
  dialogs.Then([](QDialog& dialog) { dialog.reject(); });
  RunCommand("file.saveas");
  EXPECT_THAT(LastMessage(), testing::AllOf(HasSubstr("(*.png)"), testing::Not(HasSubstr("*.jpg"))));

  AnswerSaveDialog("a.bmp");
  // The first click must come before Continue ends the reminder; && keeps that order and skips
  // Continue if the first click fails.
  dialogs.Then([](QDialog& dialog) { ClickButton(dialog, "Don't remind later.") && ClickButton(dialog, "Continue"); });
  RunCommand("file.saveas");
  EXPECT_EQ(DetectFileFormat(document->Path()), FileFormat::Bmp);
  EXPECT_FALSE(settings::kRemindSaveNotQsf.Get());
}

TEST_F(FilesTest, OnlyJpegLimitsTheMeasurementBlockItCarries) {
  // 65,000 is the largest block a JPEG takes; BMP and an unknown extension refuse even an empty
  // one.
  const struct {
    const char* name;
    qsizetype size;
    bool carries;
  } cases[] = {{"a.jpg", 65'000, true},    {"a.JPEG", 65'001, false},  {"a.png", 1'000'000, true},
               {"a.tif", 1'000'000, true}, {"a.vkf", 1'000'000, true}, {"a.bmp", 0, false},
               {"a.xyz", 0, false}};
  for (const auto& [name, size, carries] : cases) EXPECT_EQ(CanEmbedMeasureBlock(name, size), carries) << name;
}

TEST_F(FilesTest, TheReminderOffersEveryFormatThatKeepsTheBlock) {
  // A sensor image chosen for RAW can keep its calibration as DNG, which opens again with it.
  const DocumentPtr document = Capture({12, BayerCode::Rggb}, 2e6);
  AnswerSaveDialog("a.raw");
  dialogs.Press("Reselect");
  AnswerSaveDialog("a.dng");
  RunCommand("file.saveas");
  EXPECT_THAT(dialogs.Messages().value(0).toStdString(), HasSubstr("Digital Negative (*.dng)"));
  EXPECT_FALSE(QFile::exists(TempPath("a.raw")));
  EXPECT_EQ(LoadImageFile(TempPath("a.dng")).metadata.resolution, 2e6);
}

// A running live focus stacking offers no picture to the save commands, the next result would replace it; but when
// its window closes, or the list of windows saves it, the picture it shows is written, and a running live stitching,
// which has nothing to save until it stops, is not asked about.
TEST_F(FilesTest, ARunningLiveFocusStackingIsSavedOnlyWhereItIsAskedFor) {
  // LiveEdf makes HasImage() false, so the commands are off, yet unsaved keeps NeedsSave() true.
  shell->OpenImageWindow({.image = Share(NoiseImage(8, 8, {24})), .unsaved = true, .kind = FrameKind::LiveEdf});
  const DocumentPtr fusing = shell->ActiveDocument();
  shell->Commands().Update();
  EXPECT_FALSE(shell->Commands().IsEnabled("file.save"));
  EXPECT_FALSE(shell->Commands().IsEnabled("file.saveas"));
  ASSERT_TRUE(fusing->NeedsSave());
  AnswerSaveDialog("fused.png");
  // The hook is called directly, past the disabled commands; with no path yet the picture needs a
  // name, so an answer to the save dialog is queued.
  EXPECT_TRUE(shell->Hooks().saveModified(*fusing));
  EXPECT_EQ(fusing->Path(), TempPath("fused.png"));
  EXPECT_EQ(LoadImageFile(TempPath("fused.png")).image.Size(), QSize(8, 8));

  fusing->SetKind(FrameKind::Image);  // stopped
  shell->Commands().Update();
  EXPECT_TRUE(shell->Commands().IsEnabled("file.saveas"));
}

TEST_F(FilesTest, FailuresAreToldAndChangeNothing) {
  dialogs.Press("OK");
  // The file begins as a PNG and ends within the signature, so loading fails, and no window may be
  // left behind.
  shell->OpenPath(WriteTempFile("cut.png", "\x89PNG\r\n"));
  EXPECT_THAT(LastMessage(), HasSubstr("damaged or incomplete"));
  EXPECT_TRUE(shell->Windows().isEmpty());

  const DocumentPtr document = Capture();
  // The existing file is read-only: the question whether to replace it comes first, then the write
  // fails and a second message tells so.
  QFile::setPermissions(WriteTempFile("old.png", "old"), QFile::ReadOwner);
  AnswerSaveDialog("old.png");
  dialogs.Press("Yes");  // replace it
  dialogs.Press("OK");
  RunCommand("file.save");
  EXPECT_THAT(LastMessage(), HasSubstr("permission"));
  EXPECT_TRUE(document->NeedsSave() && !document->HasFile());
}

TEST_F(FilesTest, TheSaveDialogKeepsNameAndOptionsInStepWithTheType) {
  Capture({12, BayerCode::Rggb});
  dialogs.Then([this](QDialog& dialog) {
    EXPECT_TRUE(NameOf(dialog).text().endsWith(".dng"));
    NameOf(dialog).setText(TempPath("m 2.5x.dng"));
    auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
    // A key press counts for Qt as the user's choice and sends activated(), which
    // setCurrentIndex() does not. Home goes to the first type, RAW, and only the extension
    // changes; the dot in 2.5x stays.
    QTest::keyClick(types, Qt::Key_Home);
    EXPECT_EQ(NameOf(dialog).text(), TempPath("m 2.5x.raw"));
    // Option opens a dialog within this handler; the next handler in the queue answers it before
    // accept() is reached.
    ClickButton(dialog, "Option");
    dialog.accept();
  });
  dialogs.Then([](QDialog& dialog) {
    dialog.findChild<QTreeWidget*>()->findChild<QComboBox*>()->setCurrentText("4");
    dialog.accept();
  });
  RunCommand("file.save");
  // The header chosen takes 4 bytes and each of the 64 pixels 2, which makes 132.
  EXPECT_EQ(QFileInfo(TempPath("m 2.5x.raw")).size(), 4 + 8 * 8 * 2);
  // The header was chosen for this save alone, so the stored default stays.
  EXPECT_EQ(SaveOptions::Load().raw.header, kDefaultRawHeader);
}

TEST_F(FilesTest, TheSaveDialogProposesTheTypeLastSavedInLowerCase) {
  // The proposal has to come from the first word, without the leading blank and in lower case.
  Setting<QString>("titleext/save").Set(" PNG jpg");
  Capture();
  dialogs.Then([](QDialog& dialog) {
    EXPECT_TRUE(NameOf(dialog).text().endsWith(".png")) << NameOf(dialog).text().toStdString();
    dialog.reject();
  });
  RunCommand("file.saveas");
}

TEST_F(FilesTest, TheExtensionSavedIsRememberedByItsFormatNotByThePicture) {
  const Setting<QString> last{"titleext/save"}, lastRaw{"titleext/rawsave"};
  Capture({12, BayerCode::Rggb});
  // The same sensor picture is saved twice. The PNG goes under the ordinary key and the DNG under
  // the raw one, in lower case, so the second save leaves the first entry alone.
  for (const char* name : {"sensor.png", "sensor.DNG"}) {
    AnswerSaveDialog(name);
    RunCommand("file.saveas");
  }
  EXPECT_EQ(last.Get(), "png");
  EXPECT_EQ(lastRaw.Get(), "dng");
}

TEST_F(FilesTest, TheOpenDialogPreviewsDeepFiles) {
  // A border of one pixel leaves 148 x 98. The first picture is scaled by 148 / 320 to a height of
  // 92.5, which becomes 93; the second by 98 / 320 to a width of 61.25, which becomes 62.
  EXPECT_EQ(FitPreview({320, 200}, {150, 100}), QRect(1, 3, 148, 93));
  EXPECT_EQ(FitPreview({200, 320}, {150, 100}), QRect(44, 1, 62, 98));

  ImageDib red = ImageDib::Create(1, 1, {36});
  // Index 2 is the red sample, and 4095 is the full value of 12 bits, so the preview has to scale
  // it to 255.
  red.Row<uint16_t>(0)[2] = 4095;
  ASSERT_TRUE(SaveImageFile(TempPath("red.fit"), red));
  OpenDialog dialog(nullptr, {AllFilesFilter()}, 0);
  const auto& preview = *static_cast<BitmapPreview*>(dialog.findChild<QWidget*>("preview"));
  // A broken file is chosen just before the good one, and its failure must not keep the second
  // from showing. The picture arrives later, hence the wait.
  emit dialog.currentChanged(WriteTempFile("first.png", "broken"));
  emit dialog.currentChanged(TempPath("red.fit"));
  ASSERT_TRUE(WaitFor([&] { return !preview.Picture().isNull(); }));
  EXPECT_EQ(preview.Picture().pixelColor(0, 0), QColor(Qt::red));
  ClickButton(dialog, "Preview");
  EXPECT_TRUE(preview.Picture().isNull());
}

TEST_F(FilesTest, TheOpenDialogStartsInTheFolderLastUsedElseInTheFrontPicturesOwn) {
  const QString shots = TempPath("shots"), used = TempPath("used");
  ASSERT_TRUE(QDir().mkpath(shots) && QDir().mkpath(used));
  ASSERT_TRUE(SaveImageFile(shots + "/a.png", NoiseImage(8, 8, {24})));
  shell->OpenPath(shots + "/a.png");
  ASSERT_EQ(shell->ActiveDocument()->Path(), shots + "/a.png");
  const auto startsIn = [this] {
    QString folder;
    dialogs.Then([&folder](QDialog& dialog) {
      folder = static_cast<QFileDialog&>(dialog).directory().absolutePath();
      dialog.reject();
    });
    shell->Hooks().chooseImageFiles({AllFilesFilter()}, 0);
    return folder;
  };
  EXPECT_EQ(startsIn(), shots);
  // The same picture is still in front, so the stored folder has to win over its own.
  settings::kCurrentDirectory.Set(used);
  EXPECT_EQ(startsIn(), used);
}

TEST_F(FilesTest, NamesRefuseTheCharactersThatFilesCannotHave) {
  const DocumentPtr document = Capture();
  // The refusal informs, and the name is asked again.
  std::optional<QMessageBox::Icon> icon;
  // The refusal opens while Enter is still in accept(), so its answer is queued next; Enter then
  // closes the dialog that stayed open.
  Enter({"a/b"});
  dialogs.Then([&icon](QDialog& box) {
    if (auto* message = qobject_cast<QMessageBox*>(&box)) icon = message->icon();
    box.accept();
  });
  RunCommand("file.rename");
  Enter({"  onion "});
  RunCommand("file.rename");
  EXPECT_EQ(document->Title(), "onion");
  EXPECT_EQ(icon, QMessageBox::Information);
  Enter({QString(300, 'n')});
  RunCommand("file.rename");
  EXPECT_EQ(document->Title(), QString(259, 'n'));

  const Setting<bool> ask{"QuickSave/ShowRenameDlg", true};
  // The folder and extension come from the proposed path; an ending dot or an extension typed by
  // the user must not be doubled.
  for (const char* typed : {"b", "b.", "b.png"}) {
    Enter({typed});
    EXPECT_EQ(AskCaptureName(nullptr, "/data/a.png", ask), "/data/b.png");
  }
}

TEST_F(FilesTest, TheFilePageEditsDefaults) {
  FileFormatPage page(nullptr);
  auto& list = *page.findChild<QTreeWidget*>();
  QTreeWidgetItem* jpeg = list.findItems("jpg", Qt::MatchExactly).at(0);
  jpeg->setCheckState(kShownColumn, Qt::Unchecked);
  // The change holds at once, as this page is on no sheet. The lookup ignores case, and jpeg keeps
  // its own state though it names the same format.
  EXPECT_TRUE(!IsExtensionEnabled("JPG") && IsExtensionEnabled("jpeg"));

  list.setCurrentItem(jpeg);
  Enter({"60"});
  ClickButton(page, "Options");
  EXPECT_EQ(SaveOptions::Load().jpeg.quality, 60);
}

/// Chooses the JPEG format on the page.
void ChooseJpeg(FileFormatPage& page) {
  auto& list = *page.findChild<QTreeWidget*>();
  list.setCurrentItem(list.findItems("jpg", Qt::MatchExactly).at(0));
}

/// Types `text` over what the box shows, as a user who selects it first.
void TypeOver(QSpinBox& box, const QString& text) {
  box.setFocus();
  box.selectAll();
  // Keys pass through the box's own checks digit by digit, which setValue() would bypass.
  QTest::keyClicks(&box, text);
}

// A plain box drops the digit that takes 150 beyond the range, and OK would keep a quality of 15.
TEST_F(FilesTest, TheFormatOptionsRefuseANumberTypedBeyondItsRange) {
  const int stored = SaveOptions::Load().jpeg.quality;
  FileFormatPage page(nullptr);
  ChooseJpeg(page);
  dialogs.Then([this](QDialog& dialog) {
    TypeOver(*dialog.findChild<QSpinBox*>(), "150");
    // The refusal appears inside accept(), so its answer must be in the queue before that call.
    dialogs.Press("OK");
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible()) << "the options stay open";
    EXPECT_EQ(LastMessage(), Tr("ids_intminmax", 1, 100).toStdString());
    dialog.reject();
  });
  ClickButton(page, "Options");
  // An answer still waiting would mean that no refusal was shown.
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_EQ(SaveOptions::Load().jpeg.quality, stored);
}

// Typing a digit after the default quality takes the box beyond its range while it keeps the default, and so does
// clearing the box after typing the default; Defaults, pressed as a user does, shows the default again, and OK keeps it
// rather than refusing what was typed before.
TEST_F(FilesTest, DefaultsReplaceANumberTypedBeyondTheRangeOrNoNumber) {
  const int quality = settings::kJpegQuality.Default();
  for (const bool cleared : {false, true}) {
    SCOPED_TRACE(cleared ? "cleared" : "beyond the range");
    // Starting 10 below the default makes sure that the value found at the end came from the
    // button.
    settings::kJpegQuality.Set(quality - 10);
    FileFormatPage page(nullptr);
    ChooseJpeg(page);
    dialogs.Then([quality, cleared](QDialog& dialog) {
      auto* box = dialog.findChild<QSpinBox*>();
      TypeOver(*box, QString::number(quality) + (cleared ? "" : "0"));
      if (cleared) {
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
      }
      // The button takes the focus from the box before it is clicked.
      for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == Tr("ids_formatdefaults")) button->setFocus();
      ClickButton(dialog, Tr("ids_formatdefaults"));
      EXPECT_EQ(box->text(), QString::number(quality));
      dialog.accept();
      EXPECT_FALSE(dialog.isVisible()) << box->text().toStdString();
      // A dialog left open would block the test, so it is closed even when the expectation above
      // has failed.
      if (dialog.isVisible()) dialog.reject();
    });
    ClickButton(page, "Options");
    EXPECT_TRUE(dialogs.IsDone());
    EXPECT_EQ(SaveOptions::Load().jpeg.quality, quality);
  }
}

TEST_F(FilesTest, OnTheSheetTheFilePageKeepsItsDefaultsUntilApplyOnItsOwnCopy) {
  const int stored = SaveOptions::Load().jpeg.quality;
  TestSheet sheet;
  auto* page = sheet.Add(new FileFormatPage(nullptr));
  auto& list = *page->findChild<QTreeWidget*>();
  QTreeWidgetItem* jpeg = list.findItems("jpg", Qt::MatchExactly).at(0);
  list.setCurrentItem(jpeg);
  Enter({"60"});
  ClickButton(*page, "Options");
  // The sheet holds the options back, and the unchecked extension below likewise.
  EXPECT_EQ(SaveOptions::Load().jpeg.quality, stored);
  jpeg->setCheckState(kShownColumn, Qt::Unchecked);
  EXPECT_TRUE(IsExtensionEnabled("jpg"));

  // Opened again, the options show what the page holds.
  int shown = 0;
  dialogs.Then([&](QDialog& dialog) {
    shown = dialog.findChild<QSpinBox*>()->value();
    dialog.reject();
  });
  ClickButton(*page, "Options");
  EXPECT_EQ(shown, 60);
  // Apply writes both kinds of change, the options and the extension's check.
  ASSERT_TRUE(sheet.pending.Apply());
  EXPECT_EQ(SaveOptions::Load().jpeg.quality, 60);
  EXPECT_FALSE(IsExtensionEnabled("jpg"));
}

TEST_F(FilesTest, TheMetadataPageEditsFieldsAndKeywords) {
  EXPECT_EQ(MetadataPage(nullptr).findChild<QTreeWidget*>()->topLevelItemCount(), 13);
  UseAstronomyMode();
  MetadataPage page(nullptr);
  auto& list = *page.findChild<QTreeWidget*>();
  const auto edit = [&list](int row) { emit list.doubleClicked(list.model()->index(row, 0)); };
  constexpr int kLatitudeRow = 10;
  constexpr int kAddRow = 61;

  edit(0);  // automatic, so nothing opens
  // 95 lies beyond the 90 degrees a latitude can have. Enter types it, the box with the error is
  // answered, and the dialog is then dismissed, so nothing is stored.
  Enter({"95"});
  std::optional<QMessageBox::Icon> icon;
  dialogs.Then([&icon](QDialog& box) {
    if (auto* message = qobject_cast<QMessageBox*>(&box)) icon = message->icon();
    box.accept();
  });
  edit(kLatitudeRow);
  EXPECT_THAT(LastMessage(), HasSubstr("out of range"));
  EXPECT_EQ(icon, QMessageBox::Critical) << "a refused value is an error, as when a keyword is added";
  Enter({"90S"});
  edit(kLatitudeRow);
  // BITPIX belongs to the FITS header itself, so adding it is refused and row 61 is still the one
  // that adds.
  Enter({"BITPIX", "8"});
  dialogs.Press("OK");
  edit(kAddRow);
  Enter({"SEEING", "good"});
  edit(kAddRow);
  // The new keyword has taken row 61, and the row that adds has moved down by one.
  list.topLevelItem(kAddRow)->setCheckState(kEnabledColumn, Qt::Unchecked);

  const MetadataFieldStore store = MetadataFieldStore::Load();
  EXPECT_EQ(store.FindBuiltinField("latitude").value, "90S");
  ASSERT_EQ(store.CustomFields().size(), 1);
  EXPECT_TRUE(store.CustomFields()[0].value == "good" && !store.CustomFields()[0].enabled);
}

TEST_F(FilesTest, KeywordsAreCheckedAsTheyAreAdded) {
  UseAstronomyMode();
  MetadataPage page(nullptr);
  auto& list = *page.findChild<QTreeWidget*>();
  constexpr int kReal = 1;
  const auto add = [&](const QString& name, const QString& value, int type = 0, bool isRefused = false) {
    dialogs.Then([=](QDialog& dialog) {
      dialog.findChild<QComboBox*>()->setCurrentIndex(type);
      dialog.findChildren<QLineEdit*>().at(0)->setText(name);
      dialog.findChildren<QLineEdit*>().at(1)->setText(value);
      dialog.accept();
      if (dialog.isVisible()) dialog.reject();
    });
    if (isRefused) dialogs.Press("OK");
    // The row that adds is the last one and moves with each keyword, so its place is worked out
    // anew on each call.
    const int addRow = list.topLevelItemCount() - 1;
    emit list.doubleClicked(list.model()->index(addRow, 0));
  };

  add("SEEING", "good");
  // Names are compared without regard to case. NINECHARS has nine letters where a keyword can have
  // eight, and 1.5x is no real number.
  const struct {
    const char* name;
    const char* value;
    int type;
    const char* message;
  } refused[] = {{"SEEING", "x", 0, "already"},    {"seeing", "x", 0, "already"},  {"FOCALLEN", "5", 0, "reserved"},
                 {"object", "M31", 0, "reserved"}, {"NINECHARS", "x", 0, "valid"}, {"A_B", "x", 0, "valid"},
                 {"RATIO", "1.5x", kReal, "valid"}};
  for (const auto& [name, value, type, message] : refused) {
    add(name, value, type, true);
    EXPECT_THAT(LastMessage(), HasSubstr(message)) << name;
  }
  // The refused attempt left no trace, so the same name can be used now.
  add("RATIO", "1.5e3", kReal);

  const MetadataFieldStore store = MetadataFieldStore::Load();
  ASSERT_EQ(store.CustomFields().size(), 2);
  EXPECT_EQ(store.CustomFields()[0].value, "good");
  EXPECT_TRUE(store.CustomFields()[1].value == "1.5e3" && store.CustomFields()[1].type == FieldType::Real);
  // One message for each refusal shows that the accepted keywords raised none.
  EXPECT_EQ(dialogs.Messages().size(), std::size(refused));
}

}  // namespace
}  // namespace skylarq
