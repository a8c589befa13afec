/*
 * Checks joining overlapping pictures into a panorama, from the wizard that asks for pictures and
 * options to the document that opens. Most tests cut two halves from one generated slide, so the
 * size of the joined picture is known in advance. They start the join by the image.stitch command,
 * or through the shell's processFiles and processImages hooks, with the answers to the dialogs
 * queued first in the order in which the dialogs will open. Two tests work on the wizard alone.
 */
#include "viewer/compose/stitching.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QWizard>
#include <opencv2/imgproc.hpp>

#include "tests/viewer/support/live/live_test.h"
#include "viewer/compose/compose.h"
#include "viewer/formats/image_file.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/libs/pixwerk/views.h"
#include "viewer/view/image_commands.h"

namespace skylarq {
namespace {

using StitchingTest = LiveTest;

/// Two overlapping halves of a textured slide, 48-bit, of two widths.
std::vector<ImageDib> Halves() {
  // The seed is fixed, so each call paints the same slide and the matching has the same input in
  // every run.
  cv::Mat slide(240, 400, CV_8UC3);
  cv::RNG random(9);
  random.fill(slide, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(255));
  cv::GaussianBlur(slide, slide, cv::Size(0, 0), 6);
  // Blurring noise pulls its values together towards grey, so they are stretched to 30 to 220
  // again; the circles drawn afterwards add distinct shapes to match.
  cv::normalize(slide, slide, 30, 220, cv::NORM_MINMAX);
  for (int i = 0; i < 300; ++i) {
    const cv::Point centre(random.uniform(0, slide.cols), random.uniform(0, slide.rows));
    cv::circle(slide, centre, random.uniform(3, 15), cv::Scalar(random.uniform(0, 255), 40, 200), 2, cv::LINE_AA);
  }
  std::vector<ImageDib> halves;
  // The first half covers columns 0 to 259 and the second 160 to 399. They share 100 columns, and
  // joined they are 260 + 240 - 100 = 400 wide.
  for (const auto& [x, width] : {std::pair{0, 260}, std::pair{160, 240}}) {
    ImageDib half = ImageDib::Create(width, 240, {48});
    cv::Mat samples = pixwerk::MatView(half);
    // The matrix is a view of the half's own memory. convertTo writes into it only because size
    // and type already agree; otherwise it would allocate new memory and leave the half unfilled.
    // The factor 257 maps 255 to 65535, the full 16-bit range.
    slide(cv::Rect(x, 0, width, 240)).convertTo(samples, CV_16UC3, 257);
    halves.push_back(std::move(half));
  }
  return halves;
}

TEST_F(StitchingTest, JoinsTheTickedPicturesIntoAPanoramaOfTheirDepth) {
  StartShell({RegisterImageView, RegisterCompose});
  for (ImageDib& half : Halves()) shell->OpenImageWindow({.image = Share(std::move(half)), .resolution = 300});
  shell->OpenImageWindow({.image = Share(ImageDib::Create(240, 240, {24}))});  // another depth: not offered
  // The title is captured now, while the 24-bit picture opened last is still the active document;
  // inside the handler it is what the note must name.
  dialogs.Then([other = shell->ActiveDocument()->Title()](QDialog& dialog) {
    auto* list = dialog.findChild<PictureChoiceList*>();
    ASSERT_EQ(list->Available()->count(), 2);
    auto* note = dialog.findChild<QLabel*>("leftOut");
    ASSERT_TRUE(note) << "the picture left out is named";
    EXPECT_TRUE(note->text().contains(other));
    list->AddAll();
    // The second combo box is the projection, and its entries follow the order of the enum. A
    // plane keeps the slide flat, so the size can be compared with the 400 x 240 it was cut from.
    dialog.findChildren<QComboBox*>().at(1)->setCurrentIndex(static_cast<int>(pixwerk::Projection::Plane));
    dialog.accept();
  });
  RunCommand("image.stitch");
  ASSERT_EQ(shell->Windows().size(), 4);
  const DocumentPtr panorama = shell->ActiveDocument();
  EXPECT_EQ(panorama->Image()->BitCount(), 48);
  EXPECT_NEAR(panorama->Image()->Width(), 400, 2);
  EXPECT_NEAR(panorama->Image()->Height(), 240, 2);
  EXPECT_EQ(panorama->Resolution(), 300);
  EXPECT_TRUE(panorama->NeedsSave()) << "it exists nowhere else, so closing it asks first";
  EXPECT_EQ(LoadStitchOptions().projection, pixwerk::Projection::Plane) << "the choice is kept";
}

TEST_F(StitchingTest, FilesJoinAtTheDepthOfTheFirstAsOpenPicturesDo) {
  StartShell({RegisterImageView, RegisterCompose});
  QStringList paths;
  std::vector<ImageDib> halves = Halves();
  for (size_t i = 0; i < halves.size(); ++i) {
    paths << TempPath(QString("half%1.tif").arg(i));
    ASSERT_TRUE(SaveImageFile(paths.back(), halves[i]));
  }
  // Placed between the halves, so that the first file still sets the depth and the one left out is
  // not simply the last.
  paths.insert(1, TempPath("other.png"));  // another depth: left out
  ASSERT_TRUE(SaveImageFile(paths[1], ImageDib::Create(240, 240, {24})));
  dialogs.Then([](QDialog& dialog) {
    dialog.findChildren<QComboBox*>().at(1)->setCurrentIndex(static_cast<int>(pixwerk::Projection::Plane));
    dialog.accept();
  });
  shell->Hooks().processFiles(JoinJob::Stitch, paths);
  // Files are joined without being opened as windows, so the panorama is the only one.
  ASSERT_EQ(shell->Windows().size(), 1) << dialogs.Messages().join(' ').toStdString();
  EXPECT_EQ(shell->ActiveDocument()->Image()->BitCount(), 48);
  EXPECT_NEAR(shell->ActiveDocument()->Image()->Width(), 400, 2);

  // When that leaves too few, it is their depth that is said to be wrong.
  dialogs.Then([](QDialog& dialog) { dialog.accept(); });
  dialogs.Press("OK");
  // Of these two files only the first has the right depth, which leaves one picture to join. The
  // options are asked for first here and the message follows, so the answers are queued in that
  // order.
  shell->Hooks().processFiles(JoinJob::Stitch, {paths[0], paths[1]});
  EXPECT_EQ(dialogs.Messages().back(), Tr("ids_imagedepthmismatch"));
  EXPECT_EQ(shell->Windows().size(), 1);
}

TEST_F(StitchingTest, TheWizardLeadsFromThePicturesThroughBothOptionPages) {
  QList<OpenPicture> pictures;
  for (const auto& [name, width] : {std::pair{"a", 40}, std::pair{"b", 56}})
    pictures.push_back({.name = name, .image = Share(ImageDib::Create(width, 30, {24}))});
  StitchDialog wizard(pictures, nullptr);
  // A wizard that has not been shown has no current page; restart moves it to its first one.
  wizard.restart();
  ASSERT_EQ(wizard.currentId(), StitchDialog::Pictures);
  EXPECT_FALSE(wizard.button(QWizard::NextButton)->isEnabled());
  auto* list = wizard.findChild<PictureChoiceList*>();
  list->AddAll();
  EXPECT_EQ(wizard.Chosen().size(), 2) << "tiles of other sizes are taken";
  EXPECT_TRUE(wizard.button(QWizard::NextButton)->isEnabled());
  QStringList descriptions;
  for (int id : wizard.pageIds()) descriptions.push_back(wizard.page(id)->subTitle());
  EXPECT_EQ(descriptions, (QStringList{Tr("ids_stitchidesc"), Tr("ids_stitchsdesc"), Tr("ids_stitchodesc")}));
  // If a missing text came back as its key, both sides of the comparison above would still agree,
  // so keys are looked for separately.
  EXPECT_FALSE(descriptions.join("").contains("ids_")) << "each page says what it is for";
  wizard.next();
  EXPECT_EQ(wizard.currentId(), StitchDialog::Stages);
  EXPECT_TRUE(wizard.button(QWizard::NextButton)->isEnabled());
  EXPECT_TRUE(wizard.button(QWizard::FinishButton)->isEnabled()) << "Finish is offered early";
  wizard.next();
  EXPECT_EQ(wizard.currentId(), StitchDialog::Strengths);
  EXPECT_TRUE(wizard.currentPage()->isFinalPage());
  wizard.back();
  wizard.back();
  EXPECT_EQ(wizard.Chosen().size(), 2) << "the ticks are kept";

  // Without pictures there is nothing to choose, so the first page is passed over.
  StitchDialog options({}, nullptr);
  options.restart();
  EXPECT_EQ(options.currentId(), StitchDialog::Stages) << "the options alone start at the stages";
}

TEST_F(StitchingTest, DefaultsPutBackTheOptionsOfAFreshStart) {
  StitchDialog dialog({}, nullptr);
  const pixwerk::StitchOptions fresh = dialog.Options();
  // The last entry of each list and the lowest value of each slider move the options away from a
  // fresh start. The check on the projection makes sure that something did change, as the button
  // would otherwise have nothing to prove.
  for (QComboBox* list : dialog.findChildren<QComboBox*>()) list->setCurrentIndex(list->count() - 1);
  for (QSlider* slider : dialog.findChildren<QSlider*>()) slider->setValue(slider->minimum());
  ASSERT_NE(dialog.Options().projection, fresh.projection);
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
    if (button->text() == Tr("ids_stitchdefaults")) button->click();
  }
  const pixwerk::StitchOptions back = dialog.Options();
  EXPECT_EQ(back.projection, pixwerk::Projection::Cylindrical);
  EXPECT_EQ(back.seams, fresh.seams);
  EXPECT_EQ(back.exposure, fresh.exposure);
  EXPECT_EQ(back.matchConfidence, 65);
  EXPECT_EQ(back.panoramaConfidence, 100);
  EXPECT_EQ(back.matchStrength, 25);
  EXPECT_EQ(back.blendStrength, 5);
}

TEST_F(StitchingTest, PicturesThatDoNotFitGiveAMessageAndNoWindow) {
  StartShell({RegisterImageView, RegisterCompose});
  // Evenly grey pictures have no detail to match, so the join must fail after the options are
  // accepted: one answer for the wizard, one for the message.
  for (const uint8_t level : {40, 200}) {
    ImageDib flat = ImageDib::Create(64, 64, {24});
    std::ranges::fill(flat.Bytes(), level);
    shell->OpenImageWindow({.image = Share(std::move(flat))});
  }
  dialogs.Then([](QDialog& dialog) {
    auto* list = dialog.findChild<PictureChoiceList*>();
    list->AddAll();
    dialog.accept();
  });
  dialogs.Press("OK");
  RunCommand("image.stitch");
  EXPECT_EQ(shell->Windows().size(), 2);
  ASSERT_EQ(dialogs.Messages().size(), 1);
}

TEST_F(StitchingTest, APictureThatMatchesNoneOfTheOthersIsNamedAndThePanoramaStillOpens) {
  StartShell({RegisterImageView, RegisterCompose});
  for (ImageDib& half : Halves()) shell->OpenImageWindow({.image = Share(std::move(half)), .name = "half"});
  ImageDib noise = ImageDib::Create(240, 240, {48});
  // The noise is written through the view into the picture itself. It has the depth of the halves,
  // so it is offered and taken, and drops out only when matching.
  cv::randu(pixwerk::MatView(noise), 0, 65535);
  shell->OpenImageWindow({.image = Share(std::move(noise)), .name = "stranger"});
  dialogs.Then([](QDialog& dialog) {
    dialog.findChild<PictureChoiceList*>()->AddAll();
    dialog.findChildren<QComboBox*>().at(1)->setCurrentIndex(static_cast<int>(pixwerk::Projection::Plane));
    dialog.accept();
  });
  dialogs.Press("OK");
  RunCommand("image.stitch");
  // Three tiles and the panorama. The message about the stranger comes as well, and does not stop
  // the panorama from opening.
  ASSERT_EQ(shell->Windows().size(), 4) << dialogs.Messages().join(' ').toStdString();
  EXPECT_NEAR(shell->ActiveDocument()->Image()->Width(), 400, 2);
  ASSERT_EQ(dialogs.Messages().size(), 1);
  EXPECT_TRUE(dialogs.Messages()[0].contains("stranger")) << dialogs.Messages()[0].toStdString();
  EXPECT_FALSE(dialogs.Messages()[0].contains("half"));
}

TEST_F(StitchingTest, APanoramaOfTilesKeepsTheCalibrationTheyShare) {
  StartShell({RegisterImageView, RegisterCompose});
  // The magnification that a calibration came with goes with it, when the tiles share it too.
  struct Case {
    double left, right, expected;
    const char *leftName, *rightName, *expectedName;
  };
  // Equal resolutions and names are both kept. Resolutions of 1.5 and 2.0 give 0 and also drop the
  // name, although both tiles say 10x. Equal resolutions with 10x and 20x keep 1.5 without a name.
  for (const Case& c : {Case{1.5, 1.5, 1.5, "10x", "10x", "10x"}, Case{1.5, 2.0, 0, "10x", "10x", ""},
                        Case{1.5, 1.5, 1.5, "10x", "20x", ""}}) {
    QList<DocumentPtr> documents;
    // The halves are made anew in each pass, because the loop below moves them into the shell.
    std::vector<ImageDib> halves = Halves();
    for (size_t i = 0; i < halves.size(); ++i) {
      shell->OpenImageWindow({.image = Share(std::move(halves[i])),
                              .resolution = i == 0 ? c.left : c.right,
                              .magnificationName = i == 0 ? c.leftName : c.rightName});
      documents << shell->ActiveDocument();
    }
    dialogs.Then([](QDialog& dialog) {
      dialog.findChildren<QComboBox*>().at(1)->setCurrentIndex(static_cast<int>(pixwerk::Projection::Plane));
      dialog.accept();
    });
    shell->Hooks().processImages(JoinJob::Stitch, documents);
    // This has to hold before the values are read: if no panorama opened, the last tile would
    // still be active, and its own 1.5 could pass for the result.
    ASSERT_NE(shell->ActiveDocument(), documents.back()) << "a panorama opened";
    EXPECT_EQ(shell->ActiveDocument()->Resolution(), c.expected) << c.left << " and " << c.right;
    EXPECT_EQ(shell->ActiveDocument()->MagnificationName(), QString(c.expectedName))
        << c.leftName << " and " << c.rightName;
  }
}

TEST_F(StitchingTest, TilesOfMixedDepthsAreRefusedForTheirDepth) {
  StartShell({RegisterImageView, RegisterCompose});
  QList<DocumentPtr> documents;
  for (ImageDib& half : Halves()) {
    shell->OpenImageWindow({.image = Share(std::move(half))});
    documents << shell->ActiveDocument();
  }
  shell->OpenImageWindow({.image = Share(ImageDib::Create(240, 240, {24}))});
  // The second half stays open but is replaced in the list, so the join gets one 48-bit and one
  // 24-bit tile.
  documents.back() = shell->ActiveDocument();
  const size_t windows = shell->Windows().size();
  // Only an answer to the message is queued and none for the options, as the depths are compared
  // before the wizard would open.
  dialogs.Press("OK");
  shell->Hooks().processImages(JoinJob::Stitch, documents);
  EXPECT_EQ(dialogs.Messages(), QStringList{Tr("ids_imagedepthmismatch")}) << "before the options are asked for";
  EXPECT_EQ(shell->Windows().size(), windows);
}

}  // namespace
}  // namespace skylarq
