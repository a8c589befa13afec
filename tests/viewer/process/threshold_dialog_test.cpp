/*
 * Drives the threshold and pseudo-colour dialogs over small generated pictures and checks what
 * reaches the document. A typical test opens a picture in a window, builds a dialog on that
 * window, sets its options and ends it with accept or reject, then reads the image and the history
 * back from the document. A preview may arrive later than it is asked for, so tests that look at
 * one request a rectangle first and wait until it is current. Where OpenCV or pixwerk can compute
 * the same result, the expectation comes from calling it directly on the picture as opened.
 */
#include <QPushButton>
#include <opencv2/imgproc.hpp>
#include <random>

#include "tests/viewer/formats/test_images.h"
#include "tests/viewer/process/analysis_test.h"
#include "tests/viewer/support/address_space.h"
#include "tests/viewer/support/field_column.h"
#include "viewer/document/image_document.h"
#include "viewer/libs/pixwerk/colour.h"
#include "viewer/process/pseudo_colour_dialog.h"
#include "viewer/process/threshold_dialog.h"
#include "viewer/process/threshold_panel.h"

namespace skylarq {
namespace {

/// 8-bit grey, half the pixels about 60 and half about 180.
ImageDib TwoPopulations() {
  ImageDib image = ImageDib::Create(64, 48, {8});
  // The seed is fixed, so repeated runs with one standard library give the same picture.
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0, 12);
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) {
      const double level = (x < image.Width() / 2 ? 60 : 180) + noise(random);
      // Noise can carry a level outside 0 to 255, and converting such a double to uint8_t is
      // undefined, so it is clamped first.
      image.Row(y)[x] = static_cast<uint8_t>(std::clamp(level, 0.0, 255.0));
    }
  }
  return image;
}

/// Six patches of 10 x 10 side by side: red, yellow, green, cyan, blue, magenta.
ImageDib SixColours() {
  static constexpr std::array<std::array<uint8_t, 3>, 6> kPatches{
      {{0, 0, 255}, {0, 255, 255}, {0, 255, 0}, {255, 255, 0}, {255, 0, 0}, {255, 0, 255}}};  // blue, green, red
  ImageDib image = ImageDib::Create(60, 10, {24});
  for (int y = 0; y < image.Height(); ++y) {
    // Integer division picks the patch: x = 25 gives patch 2, green, whose three bytes go to
    // offset 75 of the row.
    for (int x = 0; x < image.Width(); ++x) std::copy_n(kPatches[x / 10].data(), 3, image.Row(y) + 3 * x);
  }
  return image;
}

using ProcessDialogsTest = AnalysisTest;

TEST(ThresholdPreview, ShortOfMemoryForTheTintedPictureShowsNone) {
  if (!kCanLimitAddressSpace) GTEST_SKIP() << "the address space is limited on Linux, and not beside a sanitiser's";
  // Both pictures are made before the limit is set, so they do not have to fit under it. At one
  // byte a pixel each holds 30 million bytes; the tinted one needs 90 million.
  const ImageDib image = ImageDib::Create(6000, 5000, {8});
  const ImageDib mask = ImageDib::Create(6000, 5000, {8});
  const AddressSpaceLimit limit(image.Bytes().size());  // the tinted picture takes three times as much
  EXPECT_TRUE(TintMatches(image, mask).IsNull());
}

TEST_F(ProcessDialogsTest, OtsusLevelIsTheLibrarysAndTheMaskIsWhiteExactlyAboveIt) {
  ImageWindow& window = Open(TwoPopulations());
  const SharedImage source = window.Document()->Image();
  // The matrix borrows the picture's rows without copying them, so source must outlive it. The
  // const_cast only satisfies the constructor: cv::threshold writes to its separate output.
  cv::Mat samples(source->Height(), source->Width(), CV_8UC1, const_cast<uint8_t*>(source->Row(0)), source->Stride());
  cv::Mat ignored;
  // With the Otsu flag the 0 passed as threshold is disregarded, and the level found is the return
  // value.
  const int level = static_cast<int>(cv::threshold(samples, ignored, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU));

  ThresholdDialog dialog(window);
  dialog.Panel().SetGrey({.low = 0, .high = 255});
  dialog.Panel().findChild<QPushButton*>("otsu")->click();
  // The library whitens samples strictly above its level, while the panel's low end lies inside
  // its range, hence one more: a level of 119 would give 120 to 255.
  EXPECT_EQ(dialog.Panel().Grey().low, level + 1);
  EXPECT_EQ(dialog.Panel().Grey().high, 255);
  dialog.accept();

  // The document now holds the mask, while source still holds the picture it was made from, so the
  // two can be compared pixel by pixel.
  const SharedImage mask = window.Document()->Image();
  ASSERT_EQ(mask->Form(), ImageForm::Palette);
  ASSERT_EQ(mask->BitCount(), 8);
  for (int y = 0; y < mask->Height(); ++y) {
    for (int x = 0; x < mask->Width(); ++x) {
      ASSERT_EQ(mask->Row(y)[x], source->Row(y)[x] > level ? 255 : 0) << x << "," << y;
    }
  }
  EXPECT_EQ(window.Document()->History().size(), 2);
}

TEST_F(ProcessDialogsTest, AnHsvRangeTakesOnlyTheRedPatchAndBlackensTheRest) {
  ImageWindow& window = Open(SixColours());
  ThresholdDialog dialog(window);
  dialog.Panel().SetMode(ThresholdPanel::Mode::Colour);
  // Hue wraps round red, from a little below it to a little above.
  dialog.Panel().SetColour({.space = pixwerk::ColourSpace::Hsv, .low = {240, 128, 128}, .high = {15, 255, 255}});
  dialog.SetOutput(ThresholdDialog::Output::BlackenOutside);
  dialog.accept();
  const SharedImage result = window.Document()->Image();
  ASSERT_EQ(result->BitCount(), 24);
  for (int x = 0; x < result->Width(); ++x) {
    const uint8_t* pixel = result->Row(5) + 3 * x;
    // Only the first patch has hue 0. On a scale of 0 to 255 its neighbours on the colour circle,
    // yellow near 43 and magenta near 213, both lie outside the wrapped range.
    const bool red = x < 10;
    EXPECT_EQ(pixel[2], red ? 255 : 0) << x;
    EXPECT_EQ(pixel[0] + pixel[1], 0) << x;
  }
}

TEST_F(ProcessDialogsTest, TheRowsOfThePanelAndOfTheDialogStartTheirFieldsInOneColumn) {
  ImageWindow& window = Open(SixColours());
  ThresholdDialog dialog(window);
  dialog.show();
  const std::pair<ThresholdPanel::Mode, pixwerk::ColourSpace> cases[] = {
      {ThresholdPanel::Mode::Grey, pixwerk::ColourSpace::Rgb},
      {ThresholdPanel::Mode::Colour, pixwerk::ColourSpace::Rgb},
      {ThresholdPanel::Mode::Colour, pixwerk::ColourSpace::Hsv},
  };
  for (const auto& [mode, space] : cases) {
    dialog.Panel().SetMode(mode);
    dialog.Panel().SetColour({.space = space});
    // Lays the dialog out at once. Otherwise the fields could still stand where the previous mode
    // left them, as Qt puts off layout work to the event loop.
    dialog.layout()->activate();
    EXPECT_EQ(test::FieldLefts(dialog).size(), 1U) << static_cast<int>(mode) << " " << static_cast<int>(space);
  }
  dialog.reject();
}

TEST_F(ProcessDialogsTest, PreviewThenCancelLeavesTheDocumentAsItWas) {
  ImageWindow& window = Open(TwoPopulations());
  const SharedImage before = window.Document()->Image();
  {
    ThresholdDialog threshold(window);
    threshold.Preview().Need(QRect({}, before->Size()));
    // Cancelling before the preview is finished would not show that making one leaves the document
    // alone.
    ASSERT_TRUE(WaitFor([&] { return threshold.Preview().IsCurrent(); }));
    threshold.reject();
  }
  {
    PseudoColourDialog pseudo(window);
    pseudo.SetMap(5);
    pseudo.Preview().Need(QRect({}, before->Size()));
    ASSERT_TRUE(WaitFor([&] { return pseudo.Preview().IsCurrent(); }));
    pseudo.reject();
  }
  EXPECT_EQ(window.Document()->Image(), before);
  EXPECT_FALSE(window.Document()->IsImageModified());
  EXPECT_EQ(window.Document()->History().size(), 1);
}

TEST_F(ProcessDialogsTest, WithASelectionThePreviewShowsTheWholePictureThatOkMakes) {
  ImageWindow& window = Open(TwoPopulations());
  const QRect whole({}, window.Document()->Image()->Size());
  window.SetSelection(QRect(10, 10, 8, 8));
  // Takes the base class, so one check serves both dialogs. The 8 x 8 selection must not narrow
  // the rectangle that is shown.
  const auto shownWhole = [&](ProcessDialog& dialog) {
    dialog.Preview().Need(whole);
    EXPECT_TRUE(WaitFor([&] { return dialog.Preview().IsCurrent(); }));
    EXPECT_EQ(dialog.Preview().ShownRect(), whole) << dialog.windowTitle();
  };
  {
    ThresholdDialog threshold(window);
    threshold.Panel().SetGrey({.low = 100, .high = 255});
    shownWhole(threshold);
  }
  PseudoColourDialog pseudo(window);
  shownWhole(pseudo);
  pseudo.accept();
  EXPECT_EQ(window.Document()->Image()->BitCount(), 24) << "the whole picture took the colours";
}

TEST_F(ProcessDialogsTest, PseudoColourGivesTheMapsOrTheGradientsColours) {
  ImageWindow& window = Open(GreyRamp());
  const SharedImage source = window.Document()->Image();
  {
    PseudoColourDialog dialog(window);
    dialog.SetMap(3);
    dialog.accept();
  }
  // Computed from source, taken before the dialog ran, because the document's own image has been
  // replaced by now.
  const ImageDib expected = pixwerk::PseudoColour(*source, 3);
  ASSERT_EQ(window.Document()->Image()->BitCount(), 24);
  EXPECT_TRUE(std::ranges::equal(window.Document()->Image()->Bytes(), expected.Bytes()));

  PseudoColourDialog gradient(window);
  gradient.SetGradient(Qt::black, Qt::red);
  // Choosing a gradient takes the place of a numbered map, and Map() then reads 0.
  EXPECT_EQ(gradient.Map(), 0);
  EXPECT_EQ(gradient.Values(), "#000000 #ff0000");
}

}  // namespace
}  // namespace skylarq
