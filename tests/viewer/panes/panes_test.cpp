/*
 * Drives the histogram pane, the graph of a level range and the undo list by clicks, mouse events
 * and commands, and compares what they report or paint with values worked out by hand. Tests of a
 * pane inside the program start a live shell that registers it, open a picture or the camera, and
 * wait for the results of background work before they look. Tests of drawing and mouse handling
 * build the widget alone, hand it its counts and give it a size at which pixels map to levels in a
 * known way. Painted results are grabbed into an image and compared by pixel.
 */
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>

#include "tests/viewer/support/live/live_test.h"
#include "viewer/base/job_threads.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/panes/histogram_pacing.h"
#include "viewer/panes/histogram_pane.h"
#include "viewer/panes/undo_pane.h"
#include "viewer/widgets/histogram_graph.h"

namespace skylarq {

// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of the tick's class, not in the unnamed one below. A failed comparison then shows {200, 312,
// false} as "200 at 312 without its number" instead of raw bytes.
void PrintTo(const HistogramCtrl::LevelTick& tick, std::ostream* out) {
  *out << tick.level << " at " << tick.x << (tick.labelled ? "" : " without its number");
}

namespace {

using PanesTest = LiveTest;

/// Checks that a graph of half black and half white pixels marks the upper half of the columns just inside its frame
/// at both ends, which only a peak reaches.
void ExpectPeaksAtBothEnds(const QImage& image) {
  constexpr int kEndColumns = 3;
  // The middle column holds neither peak, so a pixel a quarter of the way down it gives the
  // background colour.
  const QRgb base = image.pixel(image.width() / 2, image.height() / 4);
  // Counts the pixels of three neighbouring columns that differ from the background, from row 1,
  // below the frame, down to the middle. At a height of 120 that is 3 * 59 = 177 pixels, of which
  // more than 30 must be marked, so a peak one column wide is enough.
  const auto marked = [&](int first) {
    int count = 0;
    for (int x = first; x < first + kEndColumns; ++x) {
      for (int y = 1; y < image.height() / 2; ++y) count += image.pixel(x, y) != base;
    }
    return count;
  };
  EXPECT_GT(marked(1), image.height() / 4) << "at the first level";
  // At a width of 600 this starts at column 596 and takes 596 to 598, leaving out the frame at
  // 599.
  EXPECT_GT(marked(image.width() - 1 - kEndColumns), image.height() / 4) << "at the last level";
}

TEST_F(PanesTest, TheHistogramCountsAtFullDepthAndFollowsTheActiveWindow) {
  StartLiveShell({RegisterHistogramPane});
  auto& pane = *shell->MainWindow()->findChild<HistogramPane*>();
  HistogramCtrl& control = pane.Control();

  // 36 bits a pixel are three channels of 12 bits, each kept in 16. The samples lie in the order
  // blue, green, red, so the first pixel is blue 1, green 20, red 4095.
  ImageDib deep = ImageDib::Create(2, 1, {36});
  std::ranges::copy(std::array<uint16_t, 6>{1, 20, 4095, 3, 20, 4000}, deep.Row<uint16_t>(0));
  shell->OpenImageWindow({.image = Share(std::move(deep))});
  ASSERT_TRUE(WaitFor([&] { return control.Data().bitDepth == 12; }));
  // Red comes first here, the reverse of the order in memory. Its average is (4095 + 4000) / 2 =
  // 4047.50, and both values lie 47.50 from it, which is the deviation.
  EXPECT_EQ(control.StatisticsText(),
            "Max: 4095, 20, 3; Min: 4000, 20, 1; Avg: 4047.50, 20.00, 2.00; Std: 47.50, 0.00, 1.00");
  // A line is the level and then its red, green and blue counts: level 1 occurs once, in blue.
  EXPECT_TRUE(HistogramText(control.Data()).startsWith("0 0 0 0\n1 0 0 1\n"));

  int steps = 0;
  for (; control.CanZoom(Qt::Horizontal, true); ++steps) ClickButton(pane, "X Zoom In");
  EXPECT_EQ(steps, 12);

  OpenCamera();
  // The camera's frame is 640 by 480 pixels of a single level, so that level's count holds the
  // whole frame.
  const auto showsLevel = [&](int level) {
    return control.Data().grey && control.Data().counts.at(level) == 640 * 480;
  };
  Fake().Deliver(9);
  ASSERT_TRUE(WaitFor([&] { return showsLevel(9); }));
  // The twelve steps of zoom from the picture before must be gone, or zooming out would still be
  // possible.
  EXPECT_FALSE(control.CanZoom(Qt::Horizontal, false)) << "another format starts unzoomed";

  ClickButton(pane, "Pause");
  NextFrame();
  // A count that wrongly started during the pause has to finish, and its result has to be handled,
  // before the check. Without these two lines the old level would still show merely because the
  // new one was late.
  BackgroundThreads().WaitForDone();
  QCoreApplication::processEvents();
  EXPECT_TRUE(showsLevel(9));
  ClickButton(pane, "Pause");
  // The test delivers nothing more after the second click: the frame of level 0 that came during
  // the pause is what has to appear.
  EXPECT_TRUE(WaitFor([&] { return showsLevel(0); }));
}

// A running live focus stacking's picture is replaced by every result: the pane counts none of them, and counts the
// last one once it stops, as it counts any picture.
TEST_F(PanesTest, TheHistogramCountsNoPictureOfARunningLiveFocusStackingUntilItStops) {
  StartLiveShell({RegisterHistogramPane});
  auto& pane = *shell->MainWindow()->findChild<HistogramPane*>();
  const HistogramCtrl& control = pane.Control();
  const auto grey = [](uint8_t level) {
    ImageDib image = ImageDib::Create(4, 1, {8});
    std::ranges::fill(image.Bytes(), level);
    return Share(std::move(image));
  };
  // Lets running counts finish first and then handles the events they posted. In the other order a
  // result could arrive after the check that nothing was counted.
  const auto settle = [] {
    BackgroundThreads().WaitForDone();
    QCoreApplication::processEvents();
  };
  shell->OpenImageWindow({.image = grey(10), .name = "EDF1", .kind = FrameKind::LiveEdf});
  const DocumentPtr fusing = shell->ActiveDocument();
  settle();
  EXPECT_TRUE(control.Data().IsEmpty());
  fusing->ShowImage(grey(20));  // the next result
  settle();
  EXPECT_TRUE(control.Data().IsEmpty());
  for (const QToolButton* button : pane.findChildren<QToolButton*>()) {
    if (button->text() == Tr("ids_histogramexport")) {
      EXPECT_FALSE(button->isEnabled()) << "nothing to export";
    }
  }

  // No new picture is shown here, so the change of kind alone has to start the count.
  fusing->SetKind(FrameKind::Image);  // stopped: it keeps the last result
  ASSERT_TRUE(WaitFor([&] { return control.Data().bitDepth == 8; }));
  EXPECT_TRUE(control.Data().grey);
  EXPECT_EQ(control.Data().counts.at(20), 4);
  // The first result had level 10; a count here would mean that results were added up instead of
  // replaced.
  EXPECT_EQ(control.Data().counts.at(10), 0);
}

TEST_F(PanesTest, TheHistogramIsExportedALevelALineAsTextOrUnderAnyName) {
  StartLiveShell({RegisterHistogramPane});
  auto& pane = *shell->MainWindow()->findChild<HistogramPane*>();
  ImageDib grey = ImageDib::Create(4, 1, {8});
  std::ranges::copy(std::array<uint8_t, 4>{10, 10, 10, 255}, grey.Row(0));
  shell->OpenImageWindow({.image = Share(std::move(grey))});
  ASSERT_TRUE(WaitFor([&] { return pane.Control().Data().bitDepth == 8; }));

  QStringList filters;
  // The answer to the dialog has to be queued before the click, since the click does not return
  // until the dialog is closed. The name is typed without a suffix, and the file read below must
  // have gained ".txt".
  dialogs.Then([&](QDialog& dialog) {
    filters = static_cast<QFileDialog&>(dialog).nameFilters();
    dialog.findChild<QLineEdit*>("fileNameEdit")->setText(TempPath("levels"));
    dialog.accept();
  });
  ASSERT_TRUE(ClickButton(pane, "Export"));
  EXPECT_EQ(filters, (QStringList{"TXT Files (*.txt)", Tr("ids_allfiles") + " (*)"}));
  QFile file(TempPath("levels.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  // Splitting at line ends leaves an empty piece after the last one, hence 256 + 1.
  ASSERT_EQ(lines.size(), 257) << "256 levels, each line ended";
  EXPECT_EQ(lines[0], "0 0");
  EXPECT_EQ(lines[10], "10 3");
  EXPECT_EQ(lines[255], "255 1");
}

TEST(HistogramPacing, AsksForOneAtATimeOnlyWhatComesFasterThanItIsShown) {
  using namespace std::chrono_literals;
  struct Case {
    std::vector<std::chrono::milliseconds> gaps;
    bool oneAtATime;
  };
  // The pace is compared with the 80 ms given to the pacing below. A gap of exactly 80 ms does not
  // count as faster. In the last case the single gap of 30 ms is enough, and the two of 500 ms
  // after it do not take the answer back.
  const Case kCases[] = {{{28ms, 28ms, 28ms}, true},
                         {{80ms, 80ms, 80ms}, false},
                         {{500ms, 500ms}, false},
                         {{100ms, 30ms, 500ms, 500ms}, true}};
  for (const auto& [gaps, oneAtATime] : kCases) {
    HistogramPacing pacing(80ms);
    // The times are made up from a zero point, so the test neither sleeps nor depends on the speed
    // of the machine.
    HistogramPacing::Clock::time_point now{};
    EXPECT_FALSE(pacing.Arrived(now)) << "the first says nothing of the pace";
    bool answer = false;
    // The time moves on before the call, and each answer overwrites the one before, so the case
    // judges the answer to its last arrival.
    for (const auto gap : gaps) answer = pacing.Arrived(now += gap);
    EXPECT_EQ(answer, oneAtATime) << gaps.front().count() << " ms";
  }
}

TEST_F(PanesTest, TheHistogramReadsOutTheLevelUnderThePointerButNotWhilePanning) {
  HistogramCtrl control;
  control.resize(400, 150);
  Histogram histogram{8, true};
  histogram.counts.assign(256, 0);
  histogram.counts[100] = 5;
  control.SetData(histogram);
  // Zoomed in, the curves are wider than the view, which gives the drag something to pan.
  control.Zoom(Qt::Horizontal, true);
  // Sends the move straight to the control with the buttons said to be held, so the real pointer
  // plays no part.
  const auto move = [&](QPoint at, Qt::MouseButtons held) {
    QMouseEvent event(QEvent::MouseMove, at, control.mapToGlobal(at), Qt::NoButton, held, {});
    QCoreApplication::sendEvent(&control, &event);
  };
  const auto readsOut = [&] { return control.StatisticsText().contains("X: "); };
  const QPoint middle(200, 60);
  const QPoint dragged = middle - QPoint(30, 0);

  move(middle, {});
  EXPECT_TRUE(readsOut());
  // The press alone takes the readout away, before any movement; the release further down brings
  // it back without another move.
  QTest::mousePress(&control, Qt::LeftButton, {}, middle);
  EXPECT_FALSE(readsOut());
  move(dragged, Qt::LeftButton);
  EXPECT_FALSE(readsOut()) << "the curves move under the pointer";
  QTest::mouseRelease(&control, Qt::LeftButton, {}, dragged);
  EXPECT_TRUE(readsOut());
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&control, &leave);
  EXPECT_FALSE(readsOut());
}

// The columns just inside the frame hold the first and the last level, and read them out; the frame reads nothing.
TEST_F(PanesTest, TheHistogramReadsOutTheFirstAndTheLastLevelAtTheFrame) {
  HistogramCtrl control;
  control.resize(258, 150);  // a column for each level inside the frame
  Histogram histogram{8, true};
  histogram.counts.assign(256, 1);
  control.SetData(histogram);
  // Moves the pointer to a column and returns the level that follows "X: " up to the comma, or an
  // empty string if nothing is read out.
  const auto readOut = [&](int x) {
    const QPoint at(x, 60);
    QMouseEvent event(QEvent::MouseMove, at, control.mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(&control, &event);
    const QString text = control.StatisticsText();
    const qsizetype from = text.indexOf("X: ");
    return from < 0 ? QString() : text.mid(from + 3).section(',', 0, 0);
  };
  // Of the 258 columns, 0 and 257 are the frame, so column 1 is level 0 and column 256 is level
  // 255.
  EXPECT_EQ(readOut(1), "0");
  EXPECT_EQ(readOut(256), "255");
  EXPECT_EQ(readOut(0), "");
  EXPECT_EQ(readOut(257), "");
}

TEST_F(PanesTest, TheHistogramLeavesOutTheNumberOfTheLastTickBesideTheLastLevel) {
  // 398 pixels inside the frame for 256 levels: a tick every 100 levels, and the last within 100 pixels of "255".
  HistogramCtrl control;
  control.resize(400, 150);
  Histogram histogram{8, true};
  histogram.counts.assign(256, 1);
  control.SetData(histogram);
  using Tick = HistogramCtrl::LevelTick;
  // At about 1.55 pixels a level, level 100 falls near 156 and level 200 near 312. The last level
  // is near 398, some 86 pixels from the second tick, which therefore keeps its line but loses its
  // number.
  EXPECT_EQ(control.LevelTicks(), (std::vector<Tick>{{100, 156, true}, {200, 312, false}}));

  // Zoomed in, the last level is out of view and every tick has its number.
  control.Zoom(Qt::Horizontal, true);
  // One step of zoom gives about 2.33 pixels a level, half as much again, and the ticks come every
  // 50 levels. The view then holds roughly levels 43 to 213 around the middle, so neither 250 nor
  // 255 is in it.
  EXPECT_EQ(control.LevelTicks(),
            (std::vector<Tick>{{50, 18, true}, {100, 134, true}, {150, 251, true}, {200, 367, true}}));
}

TEST_F(PanesTest, TheHistogramLeavesOutTheNumbersThatWouldRunIntoTheOneBefore) {
  // 16 bits on a narrow pane: a tick every 5000 levels, closer than the numbers are wide.
  HistogramCtrl control;
  Histogram histogram{16, true};
  histogram.counts.assign(size_t{1} << 16, 1);
  control.SetData(histogram);
  for (const int width : {200, 300, 1000}) {
    control.resize(width, 150);
    const QFontMetrics metrics = control.fontMetrics();
    // Holds the right edge of the last number passed, and moves on with each labelled tick. Ticks
    // without a number are skipped, as they take no room for text.
    int end = 2 + metrics.horizontalAdvance("0");  // the first level's number
    int labelled = 0;
    for (const HistogramCtrl::LevelTick& tick : control.LevelTicks()) {
      if (!tick.labelled) continue;
      // A number is centred on its tick, so half its width lies on either side.
      const int half = metrics.horizontalAdvance(QString::number(tick.level)) / 2;
      EXPECT_GT(tick.x - half, end) << tick.level << " in " << width << " pixels";
      end = tick.x + half;
      ++labelled;
    }
    // Leaving out all the numbers would pass the check above, so a least count is asked for as
    // well: 1, 2 and 6 for the three widths.
    EXPECT_GE(labelled, width / 150) << width << " pixels";
  }
}

TEST_F(PanesTest, TheHistogramShowsAPeakAtEitherEndAtEveryDepth) {
  // Half the pixels black and half white: a peak at the first level and one at the last, as tall as each other.
  constexpr int kPixels = 1000;
  HistogramCtrl control;
  // At 600 pixels, 8 bits give a level more than two columns, while 16 bits squeeze about 110
  // levels into one. A peak of a single level is lost there if a column is drawn from just one of
  // its levels.
  for (const auto& [width, depth] : {std::pair(600, 8), std::pair(600, 12), std::pair(600, 16), std::pair(989, 16)}) {
    SCOPED_TRACE(testing::Message() << depth << " bits, " << width << " pixels wide");
    control.resize(width, 150);
    Histogram histogram{depth, true};
    histogram.counts.assign(size_t{1} << depth, 0);
    histogram.counts.front() = histogram.counts.back() = kPixels;
    control.SetData(histogram);
    const QImage image = control.grab().toImage();
    ExpectPeaksAtBothEnds(image);
  }
}

TEST_F(PanesTest, TheLogarithmicHistogramDrawsNothingWhereNoLevelHoldsTwoPixels) {
  // A logarithm of 0 for a count of 1: a picture of one pixel a level has no curve, and no statistics to go with it.
  settings::kHistogramStatistics.Set(true);
  HistogramCtrl control;
  control.resize(400, 150);
  const auto shown = [&](std::vector<uint32_t> counts) {
    control.SetData({8, true, std::move(counts)});
    return control.grab().toImage();
  };
  // The picture of a histogram without counts is the measure for the others. Being equal to it
  // rules out statistics as well as a curve, which is why they are switched on above.
  const QImage empty = shown(std::vector<uint32_t>(256, 0));
  EXPECT_EQ(shown(std::vector<uint32_t>(256, 1)), empty);

  std::vector<uint32_t> twoAtOneLevel(256, 1);
  twoAtOneLevel[128] = 2;
  EXPECT_NE(shown(twoAtOneLevel), empty);
  // Switched last, because the comparisons before it need the logarithmic scale.
  settings::kHistogramLinear.Set(true);
  EXPECT_NE(shown(std::vector<uint32_t>(256, 1)), empty) << "linear";
}

TEST_F(PanesTest, UndoGoesStepByStepOrStraightToOneInTheList) {
  StartLiveShell({RegisterUndo});
  const DocumentPtr document = shell->OpenImageWindow({.image = FlatImage({4, 4}, 0)})->Document();
  auto& list = *shell->MainWindow()->findChild<QListWidget*>();
  document->ReplaceImage(FlatImage({4, 4}, 1), "Blur");
  document->ReplaceImage(FlatImage({4, 4}, 2), "Sharpen");

  // The list has a row for the opened picture and one for each step, named after it. Undoing
  // "Sharpen" makes "Blur" the current row and leaves "Sharpen" to be redone.
  RunCommand("edit.undo");
  EXPECT_EQ(list.currentItem()->text(), "Blur");
  EXPECT_EQ(shell->Commands().Find("edit.redo")->label(), "&Redo Sharpen");
  // Choosing a row is itself the undo: the first row brings back the opened picture, level 0,
  // which has nothing to save.
  list.setCurrentRow(0);
  EXPECT_EQ(shell->ActiveWindowAs<ImageWindow>()->Canvas().Image()->Row(0)[0], 0);
  EXPECT_FALSE(document->NeedsSave());

  document->ReplaceImage(FlatImage({4, 4}, 3), "Invert");
  // A change made after going back drops the steps that were undone, so "Blur" and "Sharpen" give
  // way to "Invert" beside the opened picture.
  EXPECT_EQ(list.count(), 2);
  OpenCamera();
  EXPECT_EQ(list.count(), 0);
}

TEST_F(PanesTest, TheStepsOfAPictureBeingCountedStayInTheListWhenItsWindowComesBack) {
  StartLiveShell({RegisterUndo});
  DocumentWindow* counted = shell->OpenImageWindow({.image = FlatImage({4, 4}, 0)});
  auto& list = *shell->MainWindow()->findChild<QListWidget*>();
  // Setting an annotation under a name is a step of its own, though the pixels stay as they are.
  counted->Document()->SetAnnotation(kObjectCount, KeptBlock("count"), "Count");
  shell->OpenImageWindow({.image = FlatImage({4, 4}, 1)});
  shell->ActivateWindow(*counted);
  QCoreApplication::processEvents();
  ASSERT_EQ(list.count(), 2);
  // Besides being listed, the step must still work: going back to the first row has to take the
  // annotation away.
  list.setCurrentRow(0);
  EXPECT_FALSE(counted->Document()->Annotation(kObjectCount));
}

TEST_F(PanesTest, TheGraphOfARangeShowsAPeakAtEitherEnd) {
  constexpr int kBlocks = 4;
  for (const auto& [width, depth] : {std::pair(256, 8), std::pair(300, 16)}) {
    SCOPED_TRACE(testing::Message() << depth << " bits, " << width << " pixels wide");
    // Peaks at the first and the last level of every block, and nothing between them.
    const int levels = 1 << depth;
    std::vector<float> values(static_cast<size_t>(kBlocks * levels), 0);
    // At 8 bits the second block covers indices 256 to 511, and these two get its peaks.
    for (int block = 0; block < kBlocks; ++block) values[block * levels] = values[(block + 1) * levels - 1] = 1000;
    HistogramGraph graph(depth);
    graph.resize(width, 120);
    graph.SetOptions({.channel = HistogramGraph::kGrey, .curvesShown = true});
    graph.SetData(values);
    // The range's lines lie away from the ends, so that only the peaks can mark the columns there.
    const auto level = [levels](int share) { return static_cast<uint16_t>(levels / 8 * share); };
    graph.SetRange({{level(2), level(2), level(2), level(2)}, {level(6), level(6), level(6), level(6)}});
    const QImage image = graph.grab().toImage();
    ExpectPeaksAtBothEnds(image);
  }
}

TEST_F(PanesTest, DraggingALineOfTheGraphGivesARange) {
  using enum HistogramGraph::Selection;
  struct Case {
    HistogramGraph::Selection channel;
    int from, to;
    LevelRange expected;
  };
  const LevelRange start{{20, 20, 20, 20}, {100, 100, 100, 100}};
  // The first three entries of a limit are red, green and blue, and a drag of all colours leaves
  // the fourth alone. A low line dropped on the high one at 100 parts them to 99 and 101. Red's
  // high line, dragged past the low one, becomes the low limit, held at 0, and the old 20 becomes
  // the high one. Dragging to 900 stops at 255, and a drag in grey changes nothing.
  const Case kCases[] = {
      {kAllColours, 20, 40, {{40, 40, 40, 20}, start.high}},
      {kBlue, 20, 100, {{20, 20, 99, 20}, {100, 100, 101, 100}}},
      {kRed, 100, -50, {{0, 20, 20, 20}, {20, 100, 100, 100}}},
      {kGreen, 100, 900, {start.low, {100, 255, 100, 100}}},
      {kGrey, 20, 40, start},
  };
  HistogramGraph graph(8);
  // At this width a position is also its level, so the drags can be read as levels.
  graph.resize(255, 120);
  for (const Case& drag : kCases) {
    // Every drag starts from the same range, as the one before may have changed it.
    graph.SetRange(start);
    graph.SetOptions({.channel = drag.channel, .editable = true});
    QTest::mousePress(&graph, Qt::LeftButton, {}, {drag.from, 10});
    // No move is sent between press and release, so the place of the release has to be enough to
    // set the line.
    QTest::mouseRelease(&graph, Qt::LeftButton, {}, {drag.to, 10});
    EXPECT_EQ(graph.Range(), drag.expected) << drag.channel;
  }
}

TEST_F(PanesTest, ALineOfTheGraphIsCaughtFromTwoPixelsLeftToOneRightOfIt) {
  const LevelRange start{{20, 20, 20, 20}, {100, 100, 100, 100}};
  struct Case {
    int press;
    LevelRange expected;  // after a release at level 60
  };
  // Both lines are tried on either side of both edges of their reach: 17 and 22 miss the one at
  // 20, while 18 and 21 catch it. A caught line goes to the pointer itself: pressed at 18 it ends
  // at 60, not at 62 as it would if the distance to the pointer were kept. Level 60 lies between
  // the lines, so they do not cross.
  const Case kCases[] = {
      {17, start}, {18, {{60, 20, 20, 20}, start.high}},   {21, {{60, 20, 20, 20}, start.high}},    {22, start},
      {97, start}, {98, {start.low, {60, 100, 100, 100}}}, {101, {start.low, {60, 100, 100, 100}}}, {102, start}};
  HistogramGraph graph(8);
  graph.resize(255, 120);  // a pixel a level
  graph.SetOptions({.channel = HistogramGraph::kRed, .editable = true});
  for (const auto& [press, expected] : kCases) {
    graph.SetRange(start);
    QTest::mousePress(&graph, Qt::LeftButton, {}, {press, 10});
    QTest::mouseRelease(&graph, Qt::LeftButton, {}, {60, 10});
    EXPECT_EQ(graph.Range(), expected) << "pressed at " << press;
  }
}

}  // namespace
}  // namespace skylarq
