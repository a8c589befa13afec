/*
 * Tests focus stacking from the wizard and its stored settings down to the job that fuses the
 * pictures. Synthetic series of one scene come in as open windows, files or loose images, through
 * "image.edf", StackFiles, StackImages or RunFocusStacking. Results are judged by sharpness, size,
 * calibration and the messages shown. The wizard tests need no job: they walk the pages directly
 * and compare the fields with SettingsStore, where FocusStackingChoice loads and saves. Answers to
 * dialogs are queued before the call that opens them.
 */
#include "viewer/compose/focus_stacking.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QWizard>
#include <array>
#include <opencv2/imgproc.hpp>

#include "tests/viewer/support/focus_series.h"
#include "tests/viewer/support/live/live_test.h"
#include "viewer/base/settings_store.h"
#include "viewer/compose/compose.h"
#include "viewer/formats/image_file.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/libs/pixwerk/views.h"
#include "viewer/view/document_window.h"
#include "viewer/view/image_commands.h"

namespace skylarq {
namespace {

using FocusStackingTest = LiveTest;

// Also the number of pictures in a series, so the list counts below are compared with it.
constexpr int kBands = 5;
// 100 dots per inch, the print density of the first picture of a series.
constexpr QSize kFirstDensity(3937, 3937);

// The pixels must be 8-bit with three channels, because they are copied through a view straight
// into the memory of the 24-bit image.
ImageDib ToDib(const cv::Mat& pixels) {
  ImageDib image = ImageDib::Create(pixels.cols, pixels.rows, {24});
  pixels.copyTo(pixwerk::MatView(image));
  return image;
}

std::vector<cv::Mat> FocusSeries(int width, int height) {
  return test::FocusSeries(test::Specimen(width, height, 11), kBands);
}

// Grows with fine detail, since a Laplacian answers to edges and gives nothing on even areas. The
// tests compare it between pictures of equal size.
double LaplacianEnergy(const ImageDib& image) { return test::LaplacianEnergy(pixwerk::MatView(image)); }

/// Ticks every picture of the list, picks the method and accepts.
void ChooseAll(DialogScript& dialogs, int method, int expectedCount) {
  // Everything is captured by value, as the script runs after this function has returned. The
  // count is read before AddAll, while the pictures are still to be chosen. The method is the
  // index in the combo box, which follows the numbers of edf::Method.
  dialogs.Then([=](QDialog& dialog) {
    auto* list = dialog.findChild<PictureChoiceList*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Available()->count(), expectedCount);
    list->AddAll();
    dialog.findChild<QComboBox*>()->setCurrentIndex(method);
    dialog.accept();
  });
}

// Adds a way to fill the shell with a series in open windows, for the tests that start from
// "image.edf".
class FocusStackingWindows : public FocusStackingTest {
 protected:
  // Call it while no window is open: the density goes to the picture that opens first, and a
  // result is expected to inherit it. A resolution of 0 stands for an uncalibrated series and
  // leaves the magnification name empty too.
  void OpenSeries(int width, int height, double resolution) {
    for (const cv::Mat& pixels : FocusSeries(width, height)) {
      ImageDib image = ToDib(pixels);
      if (shell->Windows().isEmpty()) image.SetDensity(kFirstDensity);
      shell->OpenImageWindow({.image = Share(std::move(image)),
                              .resolution = resolution,
                              .magnificationName = resolution > 0 ? "10x" : "",
                              .captured = true});
    }
  }
};

TEST_F(FocusStackingWindows, EveryMethodOpensAPictureSharperThanEachSource) {
  StartShell({RegisterImageView, RegisterCompose});
  OpenSeries(240, 180, 2000);
  shell->OpenImageWindow({.image = Share(ImageDib::Create(240, 180, {8}))});  // not offered: not 24-bit
  std::vector<double> inputs;
  for (const DocumentWindow* window : shell->Windows()) {
    // Measured before any result is open, so that the results, which are 24-bit as well, don't
    // count as sources.
    if (window->Document()->Image()->BitCount() == 24) inputs.push_back(LaplacianEnergy(*window->Document()->Image()));
  }
  // Results stay open and are 24-bit, so the list grows by one each round: 5 pictures for method
  // 0, 6 for method 1, 8 for method 3.
  for (int method = 0; method < 4; ++method) {
    const qsizetype before = shell->Windows().size();
    // Each result is offered in its turn; it does not blunt the next.
    ChooseAll(dialogs, method, kBands + method);
    RunCommand("image.edf");
    // The result's window may come after the command has returned. Waiting for the count to rise
    // also makes sure that ActiveDocument below is the result and not a source.
    ASSERT_TRUE(WaitFor([&] { return shell->Windows().size() == before + 1; })) << method;
    const DocumentPtr fused = shell->ActiveDocument();
    ASSERT_EQ(fused->Image()->BitCount(), 24);
    EXPECT_EQ(fused->Image()->Size(), QSize(240, 180));
    EXPECT_EQ(fused->Resolution(), 2000) << "every source had this calibration";
    EXPECT_EQ(fused->MagnificationName(), "10x") << "and the magnification it came with";
    EXPECT_TRUE(fused->IsCaptured()) << "every source was";
    EXPECT_EQ(fused->Image()->Density(), kFirstDensity);
    // Compared with each source and not with their average: a stack that merely copied the
    // sharpest picture would fail.
    for (const double input : inputs) EXPECT_GT(LaplacianEnergy(*fused->Image()), input) << method;
  }
  EXPECT_TRUE(dialogs.Messages().isEmpty());
}

TEST_F(FocusStackingWindows, CancelLeavesNoWindowAndTheNextJobRuns) {
  StartShell({RegisterImageView, RegisterCompose});
  // Large enough that the progress dialog appears.
  OpenSeries(2400, 1800, 0);
  const qsizetype before = shell->Windows().size();
  ChooseAll(dialogs, 2, kBands);
  bool cancelled = false;
  // The handler stays in place for later progress dialogs, so the job over files further down is
  // cancelled by it too. The flag proves that the dialog really came up; without that, a quick job
  // would leave the test without meaning.
  dialogs.OnProgress([&cancelled](QDialog& dialog) {
    cancelled = true;
    dialog.reject();
  });
  RunCommand("image.edf");
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(shell->Windows().size(), before);
  EXPECT_TRUE(dialogs.Messages().isEmpty()) << "a job over open pictures ends without a word";
  // An engine still busy would stand in the way of the next job, so the cancelled one must have
  // ended by the time the command returns.
  EXPECT_FALSE(shell->Service<edf::Engine>().Busy());

  // One over files says that it was cancelled.
  QStringList files;
  for (const DocumentWindow* window : shell->Windows()) {
    // The name is made from the count so far, which gives 0.bmp to 4.bmp in the order of the
    // windows.
    files << TempPath(QString("%1.bmp").arg(files.size()));
    ASSERT_TRUE(SaveImageFile(files.back(), *window->Document()->Image()));
  }
  cancelled = false;
  dialogs.Press("OK");
  StackFiles(*shell, files, {.method = edf::Method::Spectral});
  ASSERT_TRUE(cancelled);
  // The whole list is compared, so this also confirms that the first cancelled job had said
  // nothing.
  EXPECT_EQ(dialogs.Messages(), QStringList{"The operation was canceled."});
  EXPECT_EQ(shell->Windows().size(), before);

  // Takes the cancelling handler away; otherwise it would reject the progress dialog of this last
  // job as well.
  dialogs.OnProgress({});
  ChooseAll(dialogs, 0, kBands);
  RunCommand("image.edf");
  ASSERT_TRUE(WaitFor([&] { return shell->Windows().size() == before + 1; }));
}

TEST_F(FocusStackingWindows, RefusesAPictureOfAnotherSize) {
  StartShell({RegisterImageView, RegisterCompose});
  OpenSeries(120, 90, 0);
  shell->OpenImageWindow({.image = Share(ToDib(FocusSeries(100, 90)[0])), .name = "odd"});
  dialogs.Then([](QDialog& dialog) {
    auto* list = dialog.findChild<PictureChoiceList*>();
    // Index kBands is the odd picture, 100 wide instead of 120. Pictures 0 and 1 are taken, the
    // walk ends at the third, and picture 2 behind it is left out although its size fits.
    list->Add({0, 1, kBands, 2});
    EXPECT_EQ(dynamic_cast<FocusStackingDialog&>(dialog).Chosen().size(), 2) << "the walk stops at the odd one";
    dialog.reject();
  });
  dialogs.Press("OK");
  RunCommand("image.edf");
  // One message and no more, although several pictures were on the list.
  ASSERT_EQ(dialogs.Messages().size(), 1);
  EXPECT_TRUE(dialogs.Messages()[0].contains("odd")) << dialogs.Messages()[0];
}

TEST_F(FocusStackingWindows, NamesTheOpenPicturesThatAreNotOffered) {
  StartShell({RegisterImageView, RegisterCompose});
  OpenSeries(120, 90, 0);
  // Both extra pictures have the size of the series, so it is their 8 and 48 bits alone that keep
  // them off the list.
  shell->OpenImageWindow({.image = Share(ImageDib::Create(120, 90, {8})), .name = "grey.png"});
  shell->OpenImageWindow({.image = Share(ImageDib::Create(120, 90, {48})), .name = "deep.tif"});
  dialogs.Then([](QDialog& dialog) {
    EXPECT_EQ(dialog.findChild<PictureChoiceList*>()->Available()->count(), kBands);
    auto* note = dialog.findChild<QLabel*>("leftOut");
    ASSERT_TRUE(note) << "a picture not offered is named, not silently dropped";
    EXPECT_TRUE(note->text().contains("grey.png")) << note->text();
    EXPECT_TRUE(note->text().contains("deep.tif")) << note->text();
    dialog.reject();
  });
  RunCommand("image.edf");
  EXPECT_TRUE(dialogs.IsDone());
}

// A job that throws what it has no name for ends with the general error, as a warning, and the engine takes the next
// job.
TEST_F(FocusStackingTest, AJobThatThrowsEndsWithTheGeneralError) {
  StartShell({RegisterImageView, RegisterCompose});
  edf::Engine& engine = shell->Service<edf::Engine>();
  // Starts empty, so a box that is no QMessageBox leaves a value that differs from any icon,
  // QMessageBox::NoIcon included.
  std::optional<QMessageBox::Icon> icon;
  dialogs.Then([&icon](QDialog& box) {
    if (auto* message = qobject_cast<QMessageBox*>(&box)) icon = message->icon();
    box.accept();
  });
  edf::Job job{.files = {"a.png", "b.png"}};
  // The job's own reader throws, so the two names need no files behind them.
  job.read = [](const std::filesystem::path&) -> std::optional<edf::FileImage> { throw std::runtime_error("lost"); };
  // The failure comes back as an empty result, with the message already shown, and the exception
  // doesn't reach the caller.
  EXPECT_EQ(RunFocusStacking(nullptr, engine, std::move(job)), std::nullopt);
  EXPECT_EQ(dialogs.Messages(), QStringList{Tr("ids_errgeneric")});
  EXPECT_EQ(icon, QMessageBox::Warning);

  const std::vector<cv::Mat> series = FocusSeries(120, 90);
  edf::Job next{.sources = {series.begin(), series.end()}};
  // The same engine is used again, and no answer is queued: this job has to succeed without a
  // message.
  EXPECT_TRUE(RunFocusStacking(nullptr, engine, std::move(next)));
}

// Nothing to align with the first file has no text of its own: it is told as the general error.
TEST_F(FocusStackingTest, AFileJobThatAlignsNothingEndsWithTheGeneralError) {
  StartShell({RegisterImageView, RegisterCompose});
  cv::Mat noise(90, 120, CV_8UC3);
  // Random bytes share no structure with the scene. Noise has the scene's size, so the job gets
  // past the size check and fails at the alignment. The scene comes first in the list, as the
  // other file is aligned with it.
  cv::randu(noise, 0, 255);
  const QStringList files{TempPath("scene.png"), TempPath("noise.png")};
  ASSERT_TRUE(SaveImageFile(files[0], ToDib(FocusSeries(120, 90)[0])));
  ASSERT_TRUE(SaveImageFile(files[1], ToDib(noise)));
  dialogs.Press("OK");
  StackFiles(*shell, files, {.method = edf::Method::Spectral});
  EXPECT_EQ(dialogs.Messages(), QStringList{Tr("ids_errgeneric")});
  EXPECT_EQ(shell->Windows().size(), 0);
}

TEST_F(FocusStackingTest, AFileJobNamesTheFileThatFails) {
  StartShell({RegisterImageView, RegisterCompose});
  const std::vector<cv::Mat> series = FocusSeries(120, 90);
  const QString first = TempPath("first.png");
  const QString odd = TempPath("odd.png");
  ASSERT_TRUE(SaveImageFile(first, ToDib(series[0])));
  // One pixel more in width, 121 against 120, is enough for a refusal.
  ASSERT_TRUE(SaveImageFile(odd, ToDib(FocusSeries(121, 90)[1])));
  struct Case {
    QStringList files;
    QString named;
    QMessageBox::Icon icon;
  };
  // In the first case the second file is at fault, in the second the first one, so the name must
  // come from the file itself and not from its place. The icons differ as well: none for a wrong
  // size, Information for a file that can't be read.
  const Case cases[] = {{{first, odd}, odd, QMessageBox::NoIcon},
                        {{TempPath("missing.png"), first}, TempPath("missing.png"), QMessageBox::Information}};
  for (const Case& c : cases) {
    std::optional<QMessageBox::Icon> icon;
    dialogs.Then([&icon](QDialog& box) {
      if (auto* message = qobject_cast<QMessageBox*>(&box)) icon = message->icon();
      box.accept();
    });
    StackFiles(*shell, c.files, {.method = edf::Method::Spectral});
    // Checked first because back() must not be called on an empty list. Messages of both cases
    // pile up, and the last one belongs to the current case.
    ASSERT_FALSE(dialogs.Messages().isEmpty());
    EXPECT_TRUE(dialogs.Messages().back().contains(c.named)) << dialogs.Messages().back();
    EXPECT_EQ(icon, c.icon) << dialogs.Messages().back();
  }
  EXPECT_EQ(shell->Windows().size(), 0);

  const QString dense = TempPath("dense.png");
  const QString second = TempPath("second.png");
  ImageDib withDensity = ToDib(series[0]);
  // The density is set on the first file alone, so the result can have it from nowhere else.
  withDensity.SetDensity(kFirstDensity);
  ASSERT_TRUE(SaveImageFile(dense, withDensity));
  ASSERT_TRUE(SaveImageFile(second, ToDib(series[1])));
  StackFiles(*shell, {dense, second}, {.method = edf::Method::PyramidWeighted});
  ASSERT_TRUE(WaitFor([&] { return shell->Windows().size() == 1; }));
  EXPECT_EQ(shell->ActiveDocument()->Image()->Size(), QSize(120, 90));
  EXPECT_EQ(shell->ActiveDocument()->Image()->Density(), kFirstDensity) << "the first file's";
  // Made of files, it is no temporary picture, though it asks to be saved.
  EXPECT_FALSE(shell->ActiveDocument()->IsTemporary());
  EXPECT_TRUE(shell->ActiveDocument()->NeedsSave());
}

TEST_F(FocusStackingTest, PicturesFromElsewhereAreConvertedAndMustShareASize) {
  StartShell({RegisterImageView, RegisterCompose});
  const std::vector<cv::Mat> series = FocusSeries(120, 90);
  QList<OpenPicture> images;
  for (const cv::Mat& image : series) images.push_back({.image = Share(ToDib(image)), .resolution = 2.5});
  // Grey, as thumbnails may be: taken as colour.
  images.push_back({.image = Share(ImageDib::Create(120, 90, {8})), .resolution = 2.5});
  StackImages(*shell, images, {.method = edf::Method::PyramidMaximum});
  // Checked without waiting: the result's window has to be open when StackImages returns.
  ASSERT_EQ(shell->Windows().size(), 1);
  // The last picture was 8-bit, yet the stack as a whole comes out in 24.
  EXPECT_EQ(shell->ActiveDocument()->Image()->BitCount(), 24);
  EXPECT_EQ(shell->ActiveDocument()->Resolution(), 2.5) << "the calibration they share";

  // The picture that differs is named, by its place when it has no name.
  for (const QString& name : {QString("narrow.png"), QString()}) {
    // A copy with one more picture, 64 wide. The list had six, so the newcomer is the seventh, and
    // without a name the message must contain "7", counted from 1.
    QList<OpenPicture> odd = images;
    odd.push_back({.name = name, .image = Share(ToDib(FocusSeries(64, 90)[0]))});
    dialogs.Press("OK");
    StackImages(*shell, odd, {});
    // The one window is the result of the stack above; a refused stack opens none.
    EXPECT_EQ(shell->Windows().size(), 1);
    ASSERT_FALSE(dialogs.Messages().isEmpty());
    const QString named = name.isEmpty() ? QString::number(odd.size()) : name;
    EXPECT_TRUE(dialogs.Messages().back().contains(named)) << dialogs.Messages().back().toStdString();
  }
  EXPECT_EQ(dialogs.Messages().size(), 2);
}

TEST_F(FocusStackingTest, TheDepthMapIsStoredApartFromTheMethodsOfTheLiveStack) {
  SettingsStore& store = SettingsStore::Current();
  // 1 is the number of edf::Method::PyramidWeighted. Saving the depth map must leave it alone and
  // record its own choice under another key.
  store.SetValue("Edf/Method", 1);
  FocusStackingChoice choice = FocusStackingChoice::Load();
  choice.method = edf::Method::DepthMap;
  choice.params.depth.islandSize = 7;
  choice.Save();
  EXPECT_EQ(store.Value("Edf/Method").toInt(), 1) << "the live stack reads this one";
  EXPECT_EQ(FocusStackingChoice::Load().method, edf::Method::DepthMap);
  EXPECT_EQ(FocusStackingChoice::Load().params.depth.islandSize, 7);
  // Saving another method has to take back the mark of the depth map, or Load would go on
  // returning the depth map.
  choice.method = edf::Method::Spectral;
  choice.Save();
  EXPECT_EQ(FocusStackingChoice::Load().method, edf::Method::Spectral);
}

TEST_F(FocusStackingTest, TheAlignmentKeysAreKeptOnlyByTheAlignmentThatUsesThem) {
  SettingsStore& store = SettingsStore::Current();
  const struct {
    edf::Method method;
    edf::Alignment alignment;
    // ShiftAndTurn is stored as 2, so the 1 in the spectral case is the value from before, left
    // alone. In the Shift case 1 is both the old value and the new one.
    int storedAlignment;
    int storedPosition;  ///< of the largest rotation, stored as 152 (5.5 degrees) before
  } cases[] = {
      // The spectral method finishes before the alignment page, and only a turning alignment has a largest rotation.
      {edf::Method::Spectral, edf::Alignment::ShiftAndTurn, 1, 152},
      {edf::Method::PyramidMaximum, edf::Alignment::Shift, 1, 152},
      {edf::Method::PyramidWeighted, edf::Alignment::None, 0, 152},
      {edf::Method::DepthMap, edf::Alignment::ShiftAndTurn, 2, AngleTenthsToSlider(25)},
  };
  for (const auto& c : cases) {
    // Both keys are set anew for each case, since the store is shared and an earlier save would
    // otherwise show through. They come before Load, which reads them.
    store.SetValue("EdfAlign/AutoAlign", 1);
    store.SetValue("EdfAlign/MaxAngleP", 152);
    FocusStackingChoice choice = FocusStackingChoice::Load();
    choice.method = c.method;
    choice.alignment = c.alignment;
    // 2.5 degrees, well away from the 5.5 stored, so a position written by mistake would be
    // noticed.
    choice.params.maxTurnTenths = 25;
    choice.Save();
    EXPECT_EQ(store.Value("EdfAlign/AutoAlign").toInt(), c.storedAlignment) << static_cast<int>(c.method);
    EXPECT_EQ(store.Value("EdfAlign/MaxAngleP").toInt(), c.storedPosition) << static_cast<int>(c.method);
  }
}

TEST_F(FocusStackingTest, TheLargestRotationKeepsWhereItsSliderStood) {
  // 111 and 112 both show 1.9 degrees: the one the user left the slider at is kept.
  for (const int position : {111, 112}) {
    FocusStackingDialog wizard({}, nullptr);
    QWizardPage* page = wizard.page(FocusStackingDialog::Alignment);
    // The rotation is stored for a turning alignment only, so without this step accept would leave
    // the slider's position unsaved.
    page->findChild<QComboBox*>()->setCurrentIndex(static_cast<int>(edf::Alignment::ShiftAndTurn));
    page->findChild<QSlider*>()->setValue(position);
    // Accepting stores the values directly, without a walk through the pages.
    wizard.accept();
    // The position itself has to be stored: worked out again from 19 tenths it could be 111 or 112
    // but not both.
    EXPECT_EQ(SettingsStore::Current().Value("EdfAlign/MaxAngleP").toInt(), position);
    EXPECT_EQ(FocusStackingChoice::Load().params.maxTurnTenths, 19) << position;
  }
}

TEST_F(FocusStackingTest, TheWizardLeadsFromTheMethodToItsOwnPageAndBack) {
  QList<OpenPicture> pictures;
  for (const char* name : {"a", "b", "c"})
    pictures.push_back({.name = name, .image = Share(ToDib(FocusSeries(40, 30)[0]))});
  FocusStackingDialog wizard(pictures, nullptr);
  // A QWizard that has not been shown has no current page. restart() puts it on the first one, so
  // the pages can be walked without a window.
  wizard.restart();
  ASSERT_EQ(wizard.currentId(), FocusStackingDialog::Selection);
  auto* list = wizard.findChild<PictureChoiceList*>();
  list->Add({0});
  EXPECT_FALSE(wizard.button(QWizard::NextButton)->isEnabled()) << "one picture is not enough";
  list->Add({2});
  EXPECT_TRUE(wizard.button(QWizard::NextButton)->isEnabled());
  wizard.next();
  ASSERT_EQ(wizard.currentId(), FocusStackingDialog::Method);

  const struct {
    edf::Method method;
    FocusStackingDialog::Page page;
    bool aligns;
  } cases[] = {{edf::Method::PyramidMaximum, FocusStackingDialog::Pyramid, true},
               {edf::Method::PyramidWeighted, FocusStackingDialog::Pyramid, true},
               {edf::Method::Spectral, FocusStackingDialog::FocusMeasure, false},
               {edf::Method::DepthMap, FocusStackingDialog::DepthMap, true}};
  // Each round starts and ends on the method page. The calls of back() must match those of next(),
  // or the next round would choose its method on the wrong page.
  for (const auto& c : cases) {
    const int method = static_cast<int>(c.method);
    wizard.findChild<QComboBox*>()->setCurrentIndex(method);
    wizard.next();
    EXPECT_EQ(wizard.currentId(), c.page) << method;
    // Two steps forward and one back return to the method's own page, whichever of the two lies
    // before the shared alignment page. The spectral method ends on its own page instead.
    if (c.aligns) {
      wizard.next();
      EXPECT_EQ(wizard.currentId(), FocusStackingDialog::Alignment) << method;
      wizard.back();
      EXPECT_EQ(wizard.currentId(), c.page) << "back where it came from: " << method;
    } else {
      EXPECT_TRUE(wizard.currentPage()->isFinalPage()) << method;
    }
    wizard.back();
    EXPECT_EQ(wizard.currentId(), FocusStackingDialog::Method) << method;
  }
  wizard.back();
  EXPECT_EQ(wizard.currentId(), FocusStackingDialog::Selection);
  // Pictures 0 and 2 are still chosen after all the walking to and fro.
  EXPECT_EQ(wizard.Chosen().size(), 2) << "the choice is kept";

  // Each page keeps its values as it is left, so that a cancel afterwards keeps them.
  wizard.next();
  wizard.findChild<QComboBox*>()->setCurrentIndex(static_cast<int>(edf::Method::PyramidWeighted));
  wizard.next();
  ASSERT_EQ(wizard.currentId(), FocusStackingDialog::Pyramid);
  wizard.page(FocusStackingDialog::Pyramid)->findChildren<QSlider*>().front()->setValue(200);
  // Leaving the page forward stores its values, and the reject below doesn't undo that.
  wizard.next();
  ASSERT_EQ(wizard.currentId(), FocusStackingDialog::Alignment);
  wizard.reject();
  const SettingsStore& store = SettingsStore::Current();
  // Index 1 is the weighted pyramid. The depth map key reads 0 although the loop above passed
  // through the depth map's pages, because the later choice of another method cleared it or left
  // it unset.
  EXPECT_EQ(store.Value("Edf/Method").toInt(), 1);
  EXPECT_EQ(store.Value("Edf/DepthMap").toInt(), 0);
  EXPECT_EQ(store.Value("EdfPyd/Brightness1").toInt(), 200);
}

TEST_F(FocusStackingTest, GainsChangedBeforeGoingBackStayWithTheirRule) {
  FocusStackingDialog wizard({}, nullptr);
  // Without pictures the wizard leaves out the selection and starts on the method page.
  wizard.restart();
  ASSERT_EQ(wizard.currentId(), FocusStackingDialog::Method);
  auto* method = wizard.findChild<QComboBox*>();
  QSlider* brightness = wizard.page(FocusStackingDialog::Pyramid)->findChildren<QSlider*>().front();
  // Expects the wizard to stand on the method page, which is why each further call comes after a
  // back().
  const auto arrive = [&](edf::Method chosen) {
    method->setCurrentIndex(static_cast<int>(chosen));
    wizard.next();
    ASSERT_EQ(wizard.currentId(), FocusStackingDialog::Pyramid);
  };
  arrive(edf::Method::PyramidMaximum);
  brightness->setValue(150);
  wizard.back();
  arrive(edf::Method::PyramidWeighted);
  // Both rules share one page and one slider, so the page has to load the gains of the rule it is
  // entered with. A 150 here would mean that the maximum rule's gain had leaked into the weighted
  // one.
  EXPECT_NE(brightness->value(), 150) << "the weighted rule's own gains";
  wizard.back();
  arrive(edf::Method::PyramidMaximum);
  EXPECT_EQ(brightness->value(), 150) << "kept as the page was left by Back";
}

TEST_F(FocusStackingTest, TheLargestRotationIsOffWithItsCaptionAndValueUnlessTheAlignmentTurns) {
  const std::array alignments{edf::Alignment::None, edf::Alignment::Shift, edf::Alignment::ShiftAndTurn};
  // Opened on each stored alignment, then switched to each of the others.
  for (const edf::Alignment stored : alignments) {
    SettingsStore::Current().SetValue("EdfAlign/AutoAlign", static_cast<int>(stored));
    FocusStackingDialog wizard({}, nullptr);
    QWizardPage* page = wizard.page(FocusStackingDialog::Alignment);
    QList<QWidget*> row{page->findChild<QSlider*>()};
    // The labels are recognised by their text: the caption by its wording, the value by the angle
    // sign at its end.
    for (QLabel* label : page->findChildren<QLabel*>()) {
      if (label->text() == Tr("ids_edfmaxturn") || label->text().endsWith(Tr("ids_anglesym1"))) row.push_back(label);
    }
    // Had one of the labels not been found, the loops below would pass without looking at it.
    ASSERT_EQ(row.size(), 3) << "the slider, its caption and its value";
    auto* alignment = page->findChild<QComboBox*>();
    ASSERT_EQ(alignment->currentIndex(), static_cast<int>(stored));
    for (const QWidget* widget : row)
      EXPECT_EQ(widget->isEnabled(), stored == edf::Alignment::ShiftAndTurn)
          << "opened on " << static_cast<int>(stored);
    for (const edf::Alignment chosen : alignments) {
      // The stored alignment was checked when the wizard opened, and choosing the current index
      // again would make QComboBox send no change signal.
      if (chosen == stored) continue;
      alignment->setCurrentIndex(static_cast<int>(chosen));
      for (const QWidget* widget : row)
        EXPECT_EQ(widget->isEnabled(), chosen == edf::Alignment::ShiftAndTurn) << static_cast<int>(chosen);
    }
  }
}

TEST_F(FocusStackingTest, ThePagesShowTheirCaptionsAsWritten) {
  FocusStackingDialog wizard({}, nullptr);
  // Collects the texts of labels, buttons and combo box items together, so that a caption is found
  // whichever kind of widget shows it.
  const auto shown = [&wizard](FocusStackingDialog::Page id) {
    QStringList texts;
    const QWizardPage* page = wizard.page(id);
    for (const QLabel* label : page->findChildren<QLabel*>()) texts << label->text();
    for (const QAbstractButton* button : page->findChildren<QAbstractButton*>()) texts << button->text();
    for (const QComboBox* combo : page->findChildren<QComboBox*>()) {
      for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    }
    return texts;
  };
  const struct {
    FocusStackingDialog::Page page;
    QStringList texts;
  } cases[] = {
      {FocusStackingDialog::Pyramid, {"Total Brightness:", "Detail Clarity:", "Background Brightness:"}},
      {FocusStackingDialog::DepthMap,
       {"Recover Depthmap:", "Remove Islands:", "Lowpass Filter:", "Highpass Filter:", "Adjust Contrast:"}},
      {FocusStackingDialog::Alignment, {"None", "Shift + Scale", "Shift + Scale + Rotate", "Maximum Angle:"}},
      {FocusStackingDialog::FocusMeasure, {"Determine the reference image automatically"}},
  };
  for (const auto& c : cases) {
    const QStringList texts = shown(c.page);
    // The comparison is exact, with the colon: "Remove Islands" without it would fail.
    for (const QString& text : c.texts) EXPECT_TRUE(texts.contains(text)) << text.toStdString();
    // Texts are looked up by keys that begin with "ids_", so such a beginning on a page would be a
    // key shown in place of its wording.
    for (const QString& text : texts) EXPECT_FALSE(text.startsWith("ids_")) << text.toStdString();
  }
}

TEST(FocusStackingOptions, TheLargestRotationSurvivesBeingStored) {
  // From 0.1 to 10.0 degrees in tenths. Each must have a slider position that leads back to it, or
  // a rotation would change by being stored and loaded.
  for (int tenths = 1; tenths <= 100; ++tenths) {
    const int position = AngleTenthsToSlider(tenths);
    EXPECT_GE(position, 1);
    EXPECT_LE(position, 201);
    EXPECT_EQ(SliderToAngleTenths(position), tenths);
  }
  // The slider has two halves of 100 steps: positions 1 to 101 cover 0.1 to 1.0 degrees, 101 to
  // 201 cover 1.0 to 10.0. The upper half shares 90 tenths among 100 steps, so neighbours can show
  // the same angle, as 101 and 102 do with 10.
  EXPECT_EQ(SliderToAngleTenths(1), 1);
  EXPECT_EQ(SliderToAngleTenths(101), 10);
  EXPECT_EQ(SliderToAngleTenths(102), 10);
  EXPECT_EQ(SliderToAngleTenths(201), 100);
}

}  // namespace
}  // namespace skylarq
