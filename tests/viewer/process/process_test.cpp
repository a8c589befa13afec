/*
 * Runs the image commands by name in a test shell and compares the pictures, history, labels and
 * messages they leave with what stood before. Where a command opens a dialog, the answer is queued
 * on `dialogs` before the command runs, and the helper then waits until the dialog has gone.
 * Results are read through the active document, so the window opened last is the one under test.
 * Previews are computed in the background, so the tests wait for them to be current before they
 * compare pixels. Some tests bypass the commands and hand failing or blocking work straight to
 * ApplyProcess, a ProcessPreview or a dialog, to see that the picture survives.
 */
#include "viewer/process/process.h"

#include <QComboBox>
#include <QPointer>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <opencv2/imgproc.hpp>
#include <thread>

#include "tests/viewer/formats/test_images.h"
#include "tests/viewer/support/address_space.h"
#include "tests/viewer/support/shell/shell_test.h"
#include "viewer/compose/compose.h"
#include "viewer/formats/image_file.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/libs/pixwerk/views.h"
#include "viewer/options/options.h"
#include "viewer/panes/undo_pane.h"
#include "viewer/process/auto_correction.h"
#include "viewer/process/curves_dialog.h"
#include "viewer/process/levels_dialog.h"
#include "viewer/process/preview.h"
#include "viewer/process/process_analysis.h"
#include "viewer/process/threshold_dialog.h"
#include "viewer/process/threshold_panel.h"
#include "viewer/process/value_dialog.h"
#include "viewer/view/image_commands.h"
#include "viewer/widgets/histogram_graph.h"

namespace skylarq {
namespace {

std::vector<uint8_t> BytesOf(const ImageDib& image) { return {image.Bytes().begin(), image.Bytes().end()}; }

// The undo commands are registered beside the processing ones because many tests step back and
// forth through the history. Options and compose commands are not registered here; the one test
// that needs them adds them itself.
class ProcessTest : public ShellTest {
 protected:
  void SetUp() override { StartShell({RegisterImageView, RegisterUndo, RegisterProcess, RegisterProcessAnalysis}); }

  ImageWindow& Open(ImageDib image) {
    // The image is moved into shared ownership, so a test that still needs its pixels afterwards
    // clones it or copies its bytes first.
    return *static_cast<ImageWindow*>(shell->OpenImageWindow({.image = Share(std::move(image))}));
  }
  // Refers to whatever the active document holds at the moment of the call. Take a Clone or
  // BytesOf before running a command, and call this again after it, rather than keep the reference
  // across the change.
  const ImageDib& Current() const { return *shell->ActiveDocument()->Image(); }

  /// Runs a command that opens a dialog, and hands the dialog to `step`, which must close it.
  template <typename Dialog>
  void Through(const QString& command, std::function<void(Dialog&)> step) {
    // Queued before the command runs, so that the answer is ready when the dialog appears. The
    // cast to a reference throws std::bad_cast if another kind of dialog opens, so `step` never
    // works on the wrong one.
    dialogs.Then([step](QDialog& dialog) { step(dynamic_cast<Dialog&>(dialog)); });
    RunCommand(command);
    // The script being done is not enough: the dialog may still be a child of the window for a
    // while after it closes. Waiting until none is found keeps it out of the next command and of
    // the next comparison.
    EXPECT_TRUE(WaitFor([this] { return dialogs.IsDone() && !shell->ActiveWindow()->findChild<ProcessDialog*>(); }));
  }
};

TEST_F(ProcessTest, AFilterOfADeepFileIsOneStepThatUndoTakesBackToTheFilesBytes) {
  const QString path = TempPath("deep.tif");
  // The size of a large sensor: bands of rows, threads and the saturation of Sharpen all come into play.
  ASSERT_TRUE(SaveImageFile(path, NoiseImage(6224, 4168, {12})));
  // The picture makes the round trip through the file, so the bytes that undo must restore are
  // those the loader gave, not those of the generated noise.
  LoadedImage loaded = LoadImageFile(path);
  ASSERT_TRUE(loaded);
  ASSERT_EQ(loaded.image.SampleBits(), 12);
  const std::vector<uint8_t> original = BytesOf(loaded.image);
  cv::Mat expected;
  // The reference result comes straight from OpenCV on the loaded samples. It has to be computed
  // here, because the image is moved into the window on the next line.
  cv::medianBlur(pixwerk::MatView(loaded.image), expected, 5);
  Open(std::move(loaded.image));

  RunCommand("process.median5");
  const DocumentPtr document = shell->ActiveDocument();
  // The history counts the opened picture as its first entry, so one command makes two.
  ASSERT_EQ(document->History().size(), 2U);
  EXPECT_EQ(document->History().back().label, "Median 5 x 5");
  // NORM_INF is the largest difference of any sample, so 0 means that every sample agrees.
  EXPECT_EQ(cv::norm(pixwerk::MatView(Current()), expected, cv::NORM_INF), 0);
  const std::vector<uint8_t> filtered = BytesOf(Current());

  RunCommand("edit.undo");
  EXPECT_EQ(BytesOf(Current()), original);
  RunCommand("edit.redo");
  EXPECT_EQ(BytesOf(Current()), filtered);

  // 10 is the top of the amount's range and 0.5 the bottom of the radius's, which pushes the noise
  // well past white.
  Through<ValueDialog>("process.sharpen", [](ValueDialog& sharpen) {
    sharpen.SetNumbers({10, 0.5});
    sharpen.accept();
  });
  double highest = 0;
  cv::minMaxLoc(pixwerk::MatView(Current()), nullptr, &highest);
  // 4095 is 2^12 - 1. The samples are stored in 16 bits, so a clamp at the storage type would let
  // values up to 65535 through.
  EXPECT_EQ(highest, 4095) << "the strongest sharpening saturates at the depth";
  EXPECT_EQ(document->History().back().label, "Sharpen Amount 10.0, Radius 0.5");
}

TEST_F(ProcessTest, AChainOfEveryOneClickCommandUndoesAndRedoesToTheBytesOfEachDepth) {
  // Each command works on the result of the one before. Grey stands last so that the others still
  // meet a colour picture at 24 and 48 bits.
  const char* const commands[] = {
      "process.smooth", "process.median3", "process.median5", "process.edges",   "process.erode3", "process.erode5",
      "process.erode7", "process.dilate3", "process.dilate5", "process.dilate7", "process.open3",  "process.open5",
      "process.open7",  "process.close3",  "process.close5",  "process.close7",  "process.invert", "process.grey"};
  // 8 and 16 are grey pictures; 24 and 48 hold three samples of 8 or 16 bits a pixel.
  for (const int bitCount : {8, 16, 24, 48}) {
    shell->OpenImageWindow(
        {.image = Share(NoiseImage(61, 43, {bitCount})), .path = TempPath("chain.tif"), .resolution = 2e5});
    const DocumentPtr document = shell->ActiveDocument();
    // Setting the annotation is a step of its own. Entry 0 of the history is the opened picture
    // and entry 1 the line, so the first command becomes entry 2.
    document->SetAnnotation(kMeasureLayers, KeptBlock("line"), "Line");
    struct State {
      std::vector<uint8_t> bytes;
      QSize size;
      int bitCount;
    };
    // State 0 is taken after the annotation, and its pixels are still those opened. Size and bit
    // count are kept beside the bytes because equal bytes alone would not prove an equal format.
    std::vector<State> states{{BytesOf(Current()), Current().Size(), Current().BitCount()}};
    for (const char* command : commands) {
      // Grey has nothing to do on a grey picture, so it is not offered there.
      if (bitCount <= 16 && QLatin1String(command) == "process.grey") {
        EXPECT_FALSE(shell->Commands().IsEnabled(command)) << bitCount;
        continue;
      }
      ASSERT_TRUE(shell->Commands().IsEnabled(command)) << bitCount << ": " << command;
      RunCommand(command);
      states.push_back({BytesOf(Current()), Current().Size(), Current().BitCount()});
      // States run one behind the history, which has the annotation step as well: after the first
      // command there are two states and the current step is 2. A command that made no step, or
      // two, breaks the match here.
      ASSERT_EQ(document->CurrentStep(), states.size()) << bitCount << ": one step for " << command;
    }

    // Besides the pixels, each step must carry the resolution and the annotation along unchanged.
    // The annotation is compared with the one stored in history entry 1, where it was set.
    const auto matches = [&](size_t index) {
      const State& state = states[index];
      EXPECT_EQ(BytesOf(Current()), state.bytes) << bitCount << ", step " << index;
      EXPECT_EQ(Current().Size(), state.size);
      EXPECT_EQ(Current().BitCount(), state.bitCount);
      EXPECT_EQ(document->Resolution(), 2e5);
      EXPECT_EQ(document->Annotation(kMeasureLayers), document->History()[1].annotations.at(kMeasureLayers));
    };
    // The condition compares before it decrements, so the unsigned index never wraps. With the 19
    // states of a colour picture the first pass undoes once and checks state 17, and the last pass
    // checks state 0.
    for (size_t index = states.size() - 1; index-- > 0;) {
      RunCommand("edit.undo");
      matches(index);
    }
    // The annotation step is still applied at this point, so the flag speaks of the pixels alone.
    EXPECT_FALSE(document->IsImageModified()) << bitCount;
    // Undo ended on state 0, so the first redo must give state 1.
    for (size_t index = 1; index < states.size(); ++index) {
      RunCommand("edit.redo");
      matches(index);
    }
    EXPECT_FALSE(shell->Commands().IsEnabled("edit.redo"));
  }
}

TEST_F(ProcessTest, FiltersLeaveEveryByteOutsideTheSelectionWhileBalanceOnlySamplesIt) {
  ImageWindow& window = Open(NoiseImage(300, 200, {24}));
  const QRect selection(50, 40, 100, 100);
  window.SetSelection(selection);
  const ImageDib before = Current().Clone();

  for (const char* command : {"process.smooth", "process.dilate7", "process.invert", "process.grey"}) {
    // The commands build on each other, so each is compared with the picture just before it.
    // Comparing with the first picture would count the changes of earlier commands as well.
    const ImageDib previous = Current().Clone();
    RunCommand(command);
    int changedInside = 0;
    for (int y = 0; y < before.Height(); ++y)
      for (int x = 0; x < before.Width(); ++x)
        for (int c = 0; c < 3; ++c) {
          const bool differs = Current().Row(y)[3 * x + c] != previous.Row(y)[3 * x + c];
          // The rectangle covers columns 50 to 149 and rows 40 to 139, edges included. A filter
          // may read beyond the edge, but a single sample written there fails the test.
          if (selection.contains(x, y)) {
            changedInside += differs;
          } else {
            ASSERT_FALSE(differs) << command << " at " << x << ", " << y;
          }
        }
    // The selection holds 100 x 100 x 3 = 30000 samples. Without this lower bound a command that
    // did nothing would pass.
    EXPECT_GT(changedInside, 1000) << command;
  }

  // The selection's mean becomes neutral, and the whole image takes the gains.
  ImageDib blueless = NoiseImage(300, 200, {24});
  // The first sample of a pixel is blue, so this halves blue and leaves green and red alone.
  for (int y = 0; y < blueless.Height(); ++y)
    for (int x = 0; x < blueless.Width(); ++x) blueless.Row(y)[3 * x] /= 2;
  ImageWindow& tinted = Open(std::move(blueless));
  tinted.SetSelection(selection);
  const ImageDib unbalanced = Current().Clone();
  RunCommand("process.balance");
  // The same rectangle as the selection, as x, y, width and height. Once balanced, blue and green
  // must lie within one level of red on average.
  const cv::Scalar mean = cv::mean(pixwerk::MatView(Current())(cv::Rect(50, 40, 100, 100)));
  EXPECT_NEAR(mean[0], mean[2], 1.0);
  EXPECT_NEAR(mean[1], mean[2], 1.0);
  // Blue needs a gain of about 2. The selection is 10000 of the 60000 pixels, so gains applied
  // there alone would lift the mean of the whole by only about a sixth; a factor of 1.5 shows that
  // the rest took them too.
  EXPECT_GT(cv::mean(pixwerk::MatView(Current()))[0], cv::mean(pixwerk::MatView(unbalanced))[0] * 1.5)
      << "outside the selection too";

  Open(NoiseImage(64, 48, {8, BayerCode::Rggb}));
  EXPECT_FALSE(shell->Commands().IsEnabled("process.smooth")) << "a raw image is developed first";
}

TEST_F(ProcessTest, NeutralValuesChangeNoByteAndAutoCorrectionStretchesTheRange) {
  Open(NoiseImage(64, 48, {24}));
  const std::vector<uint8_t> original = BytesOf(Current());
  // Accepted with the values the dialog opens with, which must be the neutral ones.
  Through<ValueDialog>("process.brightness", [](ValueDialog& dialog) { dialog.accept(); });
  EXPECT_EQ(BytesOf(Current()), original);
  EXPECT_EQ(shell->ActiveDocument()->History().back().label,
            "Brightness/Contrast/Gamma Brightness 0, Contrast 0, Gamma 1.00");

  Through<LevelsDialog>("process.levels", [](LevelsDialog& dialog) { dialog.accept(); });
  Through<CurvesDialog>("process.curves", [](CurvesDialog& dialog) { dialog.accept(); });
  EXPECT_EQ(BytesOf(Current()), original);
  // The opened picture and three accepted dialogs make four entries: OK adds a step even where no
  // byte changes.
  EXPECT_EQ(shell->ActiveDocument()->History().size(), 4U);

  // A smooth curve through (64, 128) of one colour, whose point was added last; the step names it in its place.
  Through<CurvesDialog>("process.curves", [](CurvesDialog& dialog) {
    // Curve points are fractions of the full range: 64 / 255 is 0.251 and 128 / 255 is 0.502,
    // which the label rounds to 0.25 and 0.50. Curve 0 is red, as the samples checked below show.
    dialog.SetCurve(0, {.points = {{0, 0}, {1, 1}, {64 / 255.0, 128 / 255.0}}, .kind = pixwerk::CurveKind::Smooth});
    dialog.accept();
  });
  EXPECT_TRUE(
      shell->ActiveDocument()->History().back().label.startsWith("Curves Smooth 0.00/0.00 0.25/0.50 1.00/1.00,"))
      << shell->ActiveDocument()->History().back().label.toStdString();
  int reds = 0;
  for (int y = 0; y < Current().Height(); ++y) {
    for (int x = 0; x < Current().Width(); ++x) {
      // The neutral steps changed nothing, so `original` is still the curve's input. It holds
      // whole rows with their padding, hence the stride in the index; the offset 2 picks red. Only
      // samples of exactly 64 are checked, because there the curve passes through a given point
      // and needs no interpolation.
      if (original[y * Current().Stride() + 3 * x + 2] != 64) continue;
      ++reds;
      EXPECT_EQ(Current().Row(y)[3 * x + 2], 128);
    }
  }
  // Makes sure that the noise held at least one red of 64, without which the loop would have
  // checked nothing.
  EXPECT_GT(reds, 0);

  Through<CurvesDialog>("process.curves", [](CurvesDialog& dialog) {
    pixwerk::Curve many{.kind = pixwerk::CurveKind::Fit};
    // As many points as a curve may hold, all on the diagonal. Their text is longer than an undo
    // label may be, so the step's label must come out at exactly the limit.
    for (int i = 0; i < pixwerk::kMaxCurvePoints; ++i) many.points.push_back({i / 15.0, i / 15.0});
    dialog.SetCurve(-1, many);
    dialog.accept();
  });
  EXPECT_EQ(shell->ActiveDocument()->History().back().label.size(), kMaxUndoLabel);

  // 50 to 200 in even steps, with no clip: 50 becomes 0, 110 becomes 102 and 200 becomes 255.
  ImageDib ramp = ImageDib::Create(151, 1, {8});
  // Index x holds the value 50 + x, so index 60 is 110, and (110 - 50) * 255 / 150 = 102.
  for (int x = 0; x <= 150; ++x) ramp.Row(0)[x] = static_cast<uint8_t>(50 + x);
  Open(std::move(ramp));
  // The one-click command has no dialog and takes its clips from these options, so they must be
  // set before it runs.
  kAutoDarkClip.Set(0);
  kAutoBrightClip.Set(0);
  RunCommand("process.autocorrect");
  EXPECT_EQ(Current().Row(0)[0], 0);
  EXPECT_EQ(Current().Row(0)[60], 102);
  EXPECT_EQ(Current().Row(0)[150], 255);
}

TEST_F(ProcessTest, LevelsTakeEitherEndDraggedAloneOnTheHistogram) {
  ImageWindow& window = Open(GreyRamp());
  struct Case {
    uint16_t low, high;
    int at50, at200;  // what 50 and 200 become
  };
  // With 50 as the low end, 200 becomes (200 - 50) * 255 / 205 = 186.6, rounded to 187. With 200
  // as the high end, 50 becomes 50 * 255 / 200 = 63.75, rounded to 64. The end that was not
  // dragged stays at 0 or 255.
  for (const Case& c : {Case{50, 255, 0, 187}, Case{0, 200, 64, 255}}) {
    LevelsDialog dialog(window);
    auto* graph = dialog.findChild<HistogramGraph*>();
    ASSERT_TRUE(graph);
    // Starts from the range the graph already shows and gives the ends of all its curves the same
    // value. Emitting the signal stands for the mouse, so the dialog is reached by the path a drag
    // takes.
    LevelRange range = graph->Range();
    range.low.fill(c.low);
    range.high.fill(c.high);
    emit graph->RangeDragged(range);
    EXPECT_EQ(dialog.Levels()[0].inputLow, c.low);
    EXPECT_EQ(dialog.Levels()[0].inputHigh, c.high);
    dialog.accept();
    EXPECT_EQ(Current().Row(0)[50], c.at50) << c.low << "-" << c.high;
    EXPECT_EQ(Current().Row(0)[200], c.at200) << c.low << "-" << c.high;
    // Back to the plain ramp, or the second case would stretch the result of the first.
    RunCommand("edit.undo");
  }
}

TEST_F(ProcessTest, PreviewPaintsInTheBackgroundAndCancelLeavesTheDocumentAsItWas) {
  ImageWindow& window = Open(NoiseImage(400, 300, {24}));
  const DocumentPtr document = window.Document();
  const SharedImage original = document->Image();

  QImage shown;
  Through<ValueDialog>("process.brightness", [&](ValueDialog& dialog) {
    dialog.SetNumbers({60, 0, 1});
    // The preview is computed in the background; a grab taken earlier could still show the
    // untouched picture.
    EXPECT_TRUE(WaitFor([&] { return dialog.Preview().IsCurrent(); }));
    EXPECT_FALSE(dialog.Preview().ShownRect().isEmpty());
    shown = window.Canvas().grab().toImage();
    dialog.reject();
  });
  EXPECT_NE(shown, window.Canvas().grab().toImage()) << "the preview shows on the picture until the dialog closes";

  // Compares the shared pointers, so the document must hold the very same image, not just equal
  // pixels.
  EXPECT_EQ(document->Image(), original);
  EXPECT_EQ(document->History().size(), 1U);
  EXPECT_FALSE(document->IsImageModified());
}

TEST_F(ProcessTest, ThePreviewOfEachDialogShowsThePixelsThatOkGivesWhereOnlyAPartIsInSight) {
  // A slope under the noise, so that the part in sight differs from the whole in its levels; larger than the window
  // at its actual size.
  ImageDib sloped = NoiseImage(1500, 1100, {12});
  for (int y = 0; y < sloped.Height(); ++y)
    for (int x = 0; x < sloped.Width(); ++x)
      sloped.Row<uint16_t>(y)[x] = static_cast<uint16_t>(sloped.Row<uint16_t>(y)[x] / 4 + x + y);
  struct Case {
    const char* command;
    ValueDialog::NumberList values;
  };
  // Sharpening reads neighbouring pixels and auto-correction takes its range from the picture's
  // levels. A preview worked out from the part in sight alone could differ from the applied result
  // at the edges or in every pixel.
  for (const Case& c : {Case{"process.flatten", {40}}, Case{"process.sharpen", {3, 2}},
                        Case{"process.brightness", {20, 30, 1.5}}, Case{"process.autocorrection", {}}}) {
    ImageWindow& window = Open(sloped.Clone());
    window.resize(400, 300);
    // One screen pixel for each picture pixel, so the grabs compare results without any averaging
    // by the zoom.
    window.Canvas().SetZoom({1, 1});
    QImage previewed;
    const auto look = [&](ProcessDialog& dialog) {
      EXPECT_TRUE(WaitFor([&] { return dialog.Preview().IsCurrent(); })) << c.command;
      ASSERT_LT(dialog.Preview().ShownRect().width(), sloped.Width()) << "only a part is in sight";
      // Grabbed before OK, while the document itself is still unchanged, so this can only show the
      // preview. The same canvas is grabbed again once the step is applied.
      previewed = window.Canvas().grab().toImage();
      dialog.accept();
    };
    if (c.values.empty()) {
      // Auto-correction is accepted as it opens; with no numbers to set, any process dialog will
      // do here.
      Through<ProcessDialog>(c.command, look);
    } else {
      Through<ValueDialog>(c.command, [&](ValueDialog& dialog) {
        dialog.SetNumbers(c.values);
        look(dialog);
      });
    }
    ASSERT_EQ(window.Document()->History().size(), 2U) << c.command;
    EXPECT_EQ(window.Canvas().grab().toImage(), previewed) << c.command;
    window.close();
  }
}

/// The pixels in which two pictures of one size differ, and by how much at most, for the failure's message.
QString Differences(const QImage& a, const QImage& b) {
  // Pictures of different sizes have no pixel-by-pixel comparison, so the message gives the sizes
  // instead.
  if (a.size() != b.size())
    return QString("sizes %1x%2 and %3x%4").arg(a.width()).arg(a.height()).arg(b.width()).arg(b.height());
  int count = 0;
  int most = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      // The distance of two pixels is that of their worst channel: (10, 20, 30) and (12, 20, 25)
      // are 5 apart. Alpha is left out.
      const int apart =
          std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
      count += apart > 0 ? 1 : 0;
      most = std::max(most, apart);
    }
  }
  // An empty text means that the pictures are equal, which is what the test compares with.
  return count == 0 ? QString() : QString("%1 pixels differ, by up to %2 levels").arg(count).arg(most);
}

TEST_F(ProcessTest, ThePreviewAtEachZoomBelowTheActualSizeShowsEveryPixelThatOkGives) {
  // Fine stripes over a slope: each screen pixel averages several of the picture's, and a deep picture shows its top
  // eight bits.
  ImageDib grey = ImageDib::Create(601, 451, {12});
  ImageDib colour = ImageDib::Create(601, 451, {24});
  for (int y = 0; y < grey.Height(); ++y) {
    for (int x = 0; x < grey.Width(); ++x) {
      // The slope and stripes reach at most 262 + 40 + 17 = 319. Times 12 that is 3828, which fits
      // 12 bits; the 8-bit picture needs the clamp at 255 instead. The channels lie up to 60
      // levels apart, so a mix-up of colours shows.
      const int level = (x + y) / 4 + (x % 3 == 0 ? 40 : 0) + (y % 2) * 17;
      grey.Row<uint16_t>(y)[x] = static_cast<uint16_t>(level * 12);
      for (int c = 0; c < 3; ++c) colour.Row(y)[3 * x + c] = static_cast<uint8_t>(std::min(255, level + 30 * c));
    }
  }
  struct Case {
    const char* name;
    const ImageDib* image;
    const char* command;
    ValueDialog::NumberList values;
    QRect selection;
  };
  // The selection's left and top, 97 and 61, leave a remainder of 1 when divided by 2, 3 or 4. Its
  // edge thus cuts through blocks that are averaged into one screen pixel, where changed and
  // unchanged pixels mix.
  const Case cases[] = {
      {"grey brightness", &grey, "process.brightness", {20, 30, 1.5}, {}},
      {"colour sharpen", &colour, "process.sharpen", {3, 2}, {}},
      {"colour brightness in a selection", &colour, "process.brightness", {-40, 20, 0.8}, QRect(97, 61, 203, 150)},
  };
  for (const Case& c : cases) {
    for (const Zoom zoom : {Zoom{1, 2}, Zoom{1, 3}, Zoom{1, 4}}) {
      const QString what = QString("%1 at %2").arg(c.name, ZoomText(zoom));
      ImageWindow& window = Open(c.image->Clone());
      window.resize(420, 330);
      window.Canvas().SetZoom(zoom);
      // Set before the command so that preview and OK work on the same area. The first two cases
      // pass an empty rectangle, which selects nothing.
      window.SetSelection(c.selection);
      QImage previewed;
      Through<ValueDialog>(c.command, [&](ValueDialog& dialog) {
        dialog.SetNumbers(c.values);
        EXPECT_TRUE(WaitFor([&] { return dialog.Preview().IsCurrent(); })) << what.toStdString();
        previewed = window.Canvas().grab().toImage();
        dialog.accept();
      });
      ASSERT_EQ(window.Document()->History().size(), 2U) << what.toStdString();
      const QImage applied = window.Canvas().grab().toImage();
      EXPECT_EQ(Differences(previewed, applied).toStdString(), "") << what.toStdString();
      // The step just applied leaves the document modified, so the prompt to save is skipped;
      // otherwise it would wait for an answer that no one queued.
      ASSERT_TRUE(shell->CloseWindow(window, SavePrompt::Skip));
    }
  }
}

TEST_F(ProcessTest, WorkShortOfMemoryLeavesThePictureAsItWasAndSaysWhy) {
  ImageWindow& window = Open(NoiseImage(64, 48, {24}));
  const DocumentPtr document = window.Document();
  const SharedImage original = document->Image();
  // The libraries report a failed allocation in any of these ways.
  const ProcessWork failures[] = {[](const ImageDib&, const pixwerk::Area&) -> ImageDib { throw std::bad_alloc(); },
                                  [](const ImageDib&, const pixwerk::Area&) -> ImageDib {
                                    throw cv::Exception(cv::Error::StsNoMem, "Failed to allocate", "Allocate", __FILE__,
                                                        __LINE__);
                                  },
                                  [](const ImageDib&, const pixwerk::Area&) { return ImageDib(); }};
  for (const ProcessWork& failing : failures) {
    // Queued first, because ApplyProcess reports the failure in a message box before it returns
    // false.
    dialogs.Press("OK");
    EXPECT_FALSE(ApplyProcess(window, failing, "Failing"));
    EXPECT_TRUE(dialogs.IsDone());
    EXPECT_EQ(document->Image(), original);
    EXPECT_EQ(document->History().size(), 1U);

    ProcessPreview preview(window, 0);
    preview.SetWork(failing);
    preview.Need(QRect(0, 0, 64, 48));
    // A failed preview never becomes current, so there is no condition to wait for. The pause
    // gives the background work time to fail and its outcome time to arrive.
    QTest::qWait(50);
    EXPECT_FALSE(preview.IsCurrent());
    // The preview goes on with work that fits.
    preview.SetWork([](const ImageDib& image, const pixwerk::Area& area) {
      return pixwerk::ApplyTables(image, pixwerk::InvertTables(8), area);
    });
    preview.Need(QRect(0, 0, 64, 48));
    EXPECT_TRUE(WaitFor([&] { return preview.IsCurrent(); }));
  }
  // Three failures were applied and three previewed, yet only three messages came: a preview short
  // of memory stays silent.
  EXPECT_EQ(dialogs.Messages(), QStringList(std::size(failures), Tr("ids_memory")));
}

TEST_F(ProcessTest, CommandsShortOfMemoryForTheirCopyLeaveThePictureAndItsHistoryAndSaySo) {
  // The limit depends on the platform and the build, so the test is skipped at run time where it
  // cannot be set.
  if (!kCanLimitAddressSpace) GTEST_SKIP() << "the address space is limited on Linux, and not beside a sanitiser's";
  RegisterOptions(*shell);
  RegisterCompose(*shell);
  struct Case {
    const char* command;
    std::function<void(QDialog&)> answer;  ///< the command's own dialog, if it has one
  };
  const Case cases[] = {
      {"image.dyeing",
       [](QDialog& dialog) {
         dialog.findChildren<QToolButton*>().at(1)->click();  // green
         dialog.accept();
       }},
      {"image.dpi",
       [](QDialog& dialog) {
         dialog.findChild<QSpinBox*>()->setValue(300);
         dialog.accept();
       }},
      {"grid.merge", {}},
      {"process.invert", {}},
  };
  for (const auto& [command, answer] : cases) {
    // A picture whose copy does not fit in the room left, which its own pages, never written, do not take.
    ImageWindow& window = Open(ImageDib::Create(6000, 5000, {24}));
    const DocumentPtr document = window.Document();
    const SharedImage original = document->Image();
    RunCommand("grid.auto");
    // Brings the enabled state of the commands up to date with the new window and grid before it
    // is checked.
    shell->Commands().Update();
    ASSERT_TRUE(shell->Commands().IsEnabled(command)) << command;
    // The order matters: the command's own dialog comes first and takes the first answer, and the
    // message about memory takes the OK.
    if (answer) dialogs.Then(answer);
    dialogs.Press("OK");
    {
      // The limit holds for this block only. Everything after it, such as the checks and closing
      // the window, has its memory back.
      const AddressSpaceLimit limit(original->Bytes().size() / 2);
      ASSERT_TRUE(limit.IsSet());
      RunCommand(command);
    }
    EXPECT_TRUE(WaitFor([this] { return dialogs.IsDone(); })) << command;
    // value() gives an empty string when there is no message at all, so the check fails with a
    // report instead of reading past the list.
    EXPECT_EQ(dialogs.Messages().value(dialogs.Messages().size() - 1), Tr("ids_memory")) << command;
    EXPECT_EQ(document->Image(), original) << command;
    EXPECT_EQ(document->History().size(), 1U) << command;
    EXPECT_FALSE(document->IsImageModified()) << command;
    RunCommand("grid.none");
    ASSERT_TRUE(shell->CloseWindow(window, SavePrompt::Skip));
    // Its picture goes now, not while the next runs short of memory.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Exactly one message for each command, so none reported its failure twice.
  EXPECT_EQ(dialogs.Messages(), QStringList(std::size(cases), Tr("ids_memory")));
}

// Work may throw what no caller expects. The program goes on: the document stays as it was, the user is told once, and
// the preview goes on with the next work, whether the work was applied or previewed.
TEST_F(ProcessTest, WorkThatThrowsWhatNoOneExpectsLeavesThePictureAsItWasAndSaysSoOnce) {
  ImageWindow& window = Open(NoiseImage(64, 48, {24}));
  const DocumentPtr document = window.Document();
  const SharedImage original = document->Image();
  // Not derived from std::exception, so only a handler for everything catches it.
  struct Unexpected {};
  const ProcessWork throwing = [](const ImageDib&, const pixwerk::Area&) -> ImageDib { throw Unexpected(); };
  const ProcessWork inverting = [](const ImageDib& image, const pixwerk::Area& area) {
    return pixwerk::ApplyTables(image, pixwerk::InvertTables(8), area);
  };
  struct Case {
    const char* name;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"applied",
       [&] {
         dialogs.Press("OK");
         EXPECT_FALSE(ApplyProcess(window, throwing, "Throwing"));
       }},
      {"previewed",
       [&] {
         ProcessPreview preview(window, 0);
         dialogs.Press("OK");
         for (int i = 0; i < 2; ++i) {  // a preview may fail at each change, but says so once a run
           preview.SetWork(throwing);
           preview.Need(QRect(0, 0, 64, 48));
           // Set at once, without waiting for the failure. The work that threw must still count as
           // finished, or the preview would never start this one.
           preview.SetWork(inverting);
           preview.Need(QRect(0, 0, 64, 48));
           EXPECT_TRUE(WaitFor([&] { return preview.IsCurrent(); })) << "the preview waits for the work that threw";
         }
       }},
  };
  for (const Case& test : cases) {
    test.run();
    EXPECT_TRUE(dialogs.IsDone()) << test.name;
    EXPECT_EQ(document->Image(), original) << test.name;
    EXPECT_EQ(document->History().size(), 1U) << test.name;
  }
  // Three runs threw, one applied and two previewed, but only two messages came: the second
  // preview failure added none. The message for applied work names the step, the one for a preview
  // does not.
  EXPECT_EQ(dialogs.Messages(), (QStringList{Tr("ids_workfailed", "Throwing"), Tr("ids_backgroundfailed")}));
}

// A plain box drops the digit that takes a number beyond its range, and OK would apply 15 for 150 typed.
TEST_F(ProcessTest, ANumberTypedBeyondItsRangeIsRefusedWithTheRangeAndNeitherPreviewedNorApplied) {
  Open(NoiseImage(64, 48, {24}));
  const std::vector<uint8_t> original = BytesOf(Current());
  const double darkClip = kAutoDarkClip.Get();
  struct Case {
    const char* command;
    QVariant box;  ///< its name, or its place among the dialog's number boxes
    const char* typed;
    QString message;
    std::function<void(ProcessDialog&)> prepare = {};
  };
  // A number in `box` is a place in the order in which findChildren lists the dialog's boxes, so
  // adding or moving a box in a dialog shifts it. In Brightness, 0 is brightness, 1 contrast and 2
  // gamma.
  const Case cases[] = {
      {"process.brightness", 1, "150", Tr("ids_intminmax", -100, 100)},
      {"process.brightness", 2, "20", Tr("ids_floatminmax", "0.10", "10.00")},
      {"process.sharpen", 0, "15", Tr("ids_floatminmax", "0.0", "10.0")},
      {"process.sharpen", 1, "25", Tr("ids_floatminmax", "0.5", "20.0")},
      {"process.flatten", 0, "5000", Tr("ids_intminmax", 1, 1000)},
      {"process.levels", 0, "300", Tr("ids_intminmax", 0, 255)},
      {"process.levels", 2, "12", Tr("ids_floatminmax", "0.10", "10.00")},
      {"process.levels", 4, "256", Tr("ids_intminmax", 0, 255)},
      {"process.autocorrection", 0, "50", Tr("ids_floatminmax", "0.00", "10.00")},
      {"process.curves", 0, "9", Tr("ids_intminmax", 1, pixwerk::kMaxFitDegree),
       [](ProcessDialog& dialog) { dialog.findChildren<QComboBox*>().at(1)->setCurrentIndex(2); }},
      {"process.threshold", "thresholdlow", "300", Tr("ids_intminmax", 0, 255)},
      {"process.threshold", "colourhigh0", "256", Tr("ids_intminmax", 0, 255),
       [](ProcessDialog& dialog) {
         dynamic_cast<ThresholdDialog&>(dialog).Panel().SetMode(ThresholdPanel::Mode::Colour);
       }},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(c.command) + " " + c.box.toString().toStdString();
    Through<ProcessDialog>(c.command, [&](ProcessDialog& dialog) {
      // Runs before the box is looked up and typed into, for dialogs that must first be put into
      // the mode the box belongs to.
      if (c.prepare) c.prepare(dialog);
      const QList<QAbstractSpinBox*> boxes = dialog.findChildren<QAbstractSpinBox*>();
      // The variant's type decides how the box is found. value() returns null for a place beyond
      // the list, which the assertion below reports with the case's name.
      QAbstractSpinBox* found = c.box.typeId() == QMetaType::Int
                                    ? boxes.value(c.box.toInt())
                                    : dialog.findChild<QAbstractSpinBox*>(c.box.toString());
      ASSERT_TRUE(found) << name;
      QAbstractSpinBox& box = *found;
      box.setFocus();
      box.selectAll();
      QTest::keyClicks(&box, c.typed);
      // The dialog withdraws its work while a box holds text outside its range, so there is
      // nothing for the preview to show.
      EXPECT_FALSE(dialog.Preview().Work()) << name << ": the preview shows no number cut short";
      // Enter, which has the box tell its last number again before the dialog takes it as OK.
      dialogs.Press("OK");
      QTest::keyClick(&box, Qt::Key_Return);
      // The refusal leaves the dialog open with the text as typed, so that the user can correct
      // it.
      EXPECT_TRUE(dialog.isVisible()) << name;
      EXPECT_FALSE(dialog.Preview().Work()) << name << ": nor once the box has told its last number";
      EXPECT_EQ(dialogs.Messages().value(dialogs.Messages().size() - 1), c.message) << name;
      EXPECT_TRUE(box.text().startsWith(c.typed)) << name << ": " << box.text().toStdString();
      // The dialog refused OK and is still open; Through waits until it is gone.
      dialog.reject();
    });
    // A box that took the number cut short closed the dialog, and the script's answer would go to the next one.
    ASSERT_EQ(shell->ActiveDocument()->History().size(), 1U) << name;
  }
  EXPECT_EQ(BytesOf(Current()), original);
  EXPECT_EQ(kAutoDarkClip.Get(), darkClip) << "the clip refused is not kept for the one-click command";

  // Put right, the number is previewed and applied as typed.
  Through<ValueDialog>("process.brightness", [&](ValueDialog& dialog) {
    QAbstractSpinBox& contrast = *dialog.findChildren<QAbstractSpinBox*>().at(1);
    contrast.setFocus();
    contrast.selectAll();
    QTest::keyClicks(&contrast, "150");
    EXPECT_FALSE(dialog.Preview().Work());
    dialogs.Press("OK");
    // Refused like Enter above, even though it is called directly: the check belongs to accepting,
    // not to the key.
    dialog.accept();
    EXPECT_EQ(dialogs.Messages().value(dialogs.Messages().size() - 1), Tr("ids_intminmax", -100, 100));
    // Two backspaces turn 150 into 1, and the two zeros make it 100, the highest contrast allowed.
    QTest::keyClick(&contrast, Qt::Key_Backspace);
    QTest::keyClick(&contrast, Qt::Key_Backspace);
    QTest::keyClicks(&contrast, "00");
    EXPECT_TRUE(dialog.Preview().Work());
    dialog.accept();
  });
  EXPECT_EQ(shell->ActiveDocument()->History().back().label,
            "Brightness/Contrast/Gamma Brightness 0, Contrast 100, Gamma 1.00");
}

// On the way to 300 in 0..255 a box takes 3 and 30; the histogram's markers stay where they were until the number
// typed is one the box takes.
TEST_F(ProcessTest, TheHistogramsMarkersStayWhileANumberIsTypedBeyondTheRange) {
  Open(GreyRamp());
  struct Case {
    const char* command;
    QVariant box;  ///< its name, or its place among the dialog's number boxes
  };
  for (const Case& c : {Case{"process.levels", 0}, Case{"process.levels", 1}, Case{"process.threshold", "thresholdlow"},
                        Case{"process.threshold", "thresholdhigh"}}) {
    const std::string name = std::string(c.command) + " " + c.box.toString().toStdString();
    Through<ProcessDialog>(c.command, [&](ProcessDialog& dialog) {
      const QList<QAbstractSpinBox*> boxes = dialog.findChildren<QAbstractSpinBox*>();
      QAbstractSpinBox* box = c.box.typeId() == QMetaType::Int ? boxes.value(c.box.toInt())
                                                               : dialog.findChild<QAbstractSpinBox*>(c.box.toString());
      auto* graph = dialog.findChild<HistogramGraph*>();
      ASSERT_TRUE(box && graph) << name;
      // Reads the grey pair only, low and high end together, so the same check serves boxes of
      // either end.
      const auto markers = [graph] {
        const LevelRange range = graph->Range();
        return std::pair<int, int>(range.low[HistogramGraph::kGrey], range.high[HistogramGraph::kGrey]);
      };
      const auto before = markers();
      box->setFocus();
      box->selectAll();
      QTest::keyClicks(box, "300");
      EXPECT_EQ(markers(), before) << name;
      // Leaving the box makes it settle its value, which must not push a shortened number such as
      // 30 to the graph.
      QTest::keyClick(box, Qt::Key_Tab);
      EXPECT_EQ(markers(), before) << name << ": nor once the box is left";
      box->setFocus();
      // The box still holds 300; dropping the last digit leaves 30, which is in range, so the
      // marker must follow now.
      QTest::keyClick(box, Qt::Key_End);
      QTest::keyClick(box, Qt::Key_Backspace);
      const auto after = markers();
      // Either end may be the one that moved, since the cases cover low and high boxes.
      EXPECT_TRUE(after.first == 30 || after.second == 30) << name << ": " << after.first << "-" << after.second;
      dialog.reject();
    });
  }
}

/// A dialog whose work waits until it is let go.
class HeldDialog : public ProcessDialog {
 public:
  // `go` is kept by reference, so the flag must outlive both the dialog and the work it hands out.
  HeldDialog(ImageWindow& window, const std::atomic<bool>& go) : ProcessDialog(window, "ids_cmdlevels"), go_(go) {}

  ProcessWork MakeWork() const override {
    // Captures the flag itself and not the dialog, because the work goes on after the dialog has
    // been destroyed. It blocks its thread until the flag is set, so whoever sets it must be on
    // another thread.
    return [&go = go_](const ImageDib& image, const pixwerk::Area& area) {
      while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return pixwerk::ApplyTables(image, pixwerk::InvertTables(8), area);
    };
  }
  QString Values() const override { return {}; }

 private:
  const std::atomic<bool>& go_;
};

// The window, and its dialog with it, may close while the dialog's work is applied, as when the program is told to
// end: the dialog ends there.
TEST_F(ProcessTest, ADialogWhoseWindowClosedWhileItAppliedEndsThere) {
  ImageWindow& window = Open(NoiseImage(64, 48, {24}));
  std::atomic<bool> go = false;
  // The pointer turns null when the dialog is destroyed, which is how the test sees that it went
  // with its window.
  const QPointer<ProcessDialog> dialog = new HeldDialog(window, go);
  // Called while the work is held. The flag is set last, so window and dialog are already
  // destroyed when the work finishes and its result comes back.
  dialogs.OnProgress([&](QDialog&) {
    shell->CloseWindow(window, SavePrompt::Skip);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    go = true;
  });
  // The dialog is destroyed during this call, so accept() must not touch its members once the work
  // returns.
  dialog->accept();
  // The callback refers to local variables of this test and must not stay registered beyond it.
  dialogs.OnProgress({});
  EXPECT_TRUE(go);
  EXPECT_EQ(dialog, nullptr);
}

}  // namespace
}  // namespace skylarq
