// Counting the objects of a picture in the main window: the dialog, the pane, splits, undo, labels and exports.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <numeric>
#include <opencv2/imgproc.hpp>
#include <set>

#include "tests/viewer/support/address_space.h"
#include "tests/viewer/support/field_column.h"
#include "tests/viewer/support/shell/shell_test.h"
#include "tests/viewer/support/zip_part.h"
#include "viewer/base/paths.h"
#include "viewer/base/settings_store.h"
#include "viewer/calibration/digest_file.h"
#include "viewer/calibration/options_store.h"
#include "viewer/calibration/units.h"
#include "viewer/compose/compose.h"
#include "viewer/count/count.h"
#include "viewer/count/count_dialogs.h"
#include "viewer/count/count_engine.h"
#include "viewer/count/count_pane.h"
#include "viewer/count/manual_count.h"
#include "viewer/document/image_document.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/panes/undo_pane.h"
#include "viewer/process/threshold_panel.h"
#include "viewer/view/image_commands.h"
#include "viewer/view/image_window.h"
#include "viewer/view/job_list.h"
#include "viewer/widgets/color_button.h"

namespace skylarq {
namespace {

/// The height of the count pane where a test floats it on its own.
constexpr int kPaneHeight = 300;

/// A 24-bit picture, white where `draw` paints into an 8-bit mask, on black.
template <typename Draw>
ImageDib Shapes(int width, int height, Draw&& draw) {
  cv::Mat mask = cv::Mat::zeros(height, width, CV_8U);
  draw(mask);
  ImageDib image = ImageDib::Create(width, height, {24});
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (mask.at<uint8_t>(y, x) != 0) std::fill_n(image.Row(y) + 3 * x, 3, uint8_t{255});
  return image;
}

/// 50 discs of radius 6 and 30 specks of 3 pixels.
ImageDib DiscsAndSpecks() {
  return Shapes(400, 300, [](cv::Mat& mask) {
    for (int i = 0; i < 50; ++i) cv::circle(mask, {20 + (i % 10) * 38, 20 + (i / 10) * 38}, 6, 255, cv::FILLED);
    for (int i = 0; i < 30; ++i) {
      const cv::Point at(38 + (i % 10) * 38, 38 + (i / 10) * 38);
      mask.at<uint8_t>(at) = mask.at<uint8_t>(at + cv::Point(1, 0)) = mask.at<uint8_t>(at + cv::Point(0, 1)) = 255;
    }
  });
}

/// Three 20 x 10 blocks in a row, 10 pixels apart.
ImageDib ThreeBlocks() {
  return Shapes(100, 40, [](cv::Mat& mask) {
    for (const int left : {10, 40, 70}) cv::rectangle(mask, cv::Rect(left, 10, 20, 10), 255, cv::FILLED);
  });
}

class CountTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    StartShell({RegisterImageView, RegisterUndo, RegisterCount});
  }

  ImageWindow& Open(ImageDib image) {
    auto* window = dynamic_cast<ImageWindow*>(shell->OpenImageWindow({.image = Share(std::move(image))}));
    QCoreApplication::processEvents();
    return *window;
  }

  CountEngine& Engine() { return shell->Service<CountEngine>(); }
  CountPane& Pane() { return *shell->MainWindow()->findChild<CountPane*>(); }

  /// Shows the main window and the count pane on its own, floating at that width.
  void ShowPaneAlone(int width) {
    shell->MainWindow()->show();
    auto* dock = qobject_cast<QDockWidget*>(Pane().parentWidget());
    ASSERT_TRUE(dock);
    dock->setFloating(true);
    dock->resize(width, kPaneHeight);
    dock->show();
  }

  /// Opens the automatic count and waits for its first result.
  CountAutoDialog& AutoCount(ImageWindow& window) {
    RunCommand("count.auto");
    CountAutoDialog* dialog = CountAutoDialog::Of(window);
    EXPECT_TRUE(dialog);
    Settle(window);
    return *dialog;
  }

  /// Until the engine is idle after the events still queued have been handled: one of them may start another run.
  void Settle(ImageWindow& window) {
    const auto idle = [&] { return !Engine().IsRunning(window.Document().get()); };
    do {
      EXPECT_TRUE(WaitFor(idle));
      QCoreApplication::processEvents();
    } while (!idle());
  }

  size_t Objects(const ImageWindow& window) {
    const auto state = CountEngine::StateOf(window.Document().get());
    return state ? state->segmentation.Objects().size() : 0;
  }
};

TEST_F(CountTest, OtsuFindsDiscsAndSpecksAndTheAreaFilterKeepsTheDiscs) {
  ImageWindow& window = Open(DiscsAndSpecks());
  ASSERT_FALSE(Pane().isVisible());
  CountAutoDialog& dialog = AutoCount(window);
  EXPECT_EQ(Objects(window), 50U);
  // The pane that holds the objects and their total comes up with the count.
  EXPECT_TRUE(Pane().isVisible());
  // The object layout: a row per object, then the total and the average.
  ASSERT_EQ(Pane().Layout(), CountLayout::Object);
  EXPECT_EQ(Pane().Table().rows.size(), 52U);
  EXPECT_EQ(Pane().Table().rows[50][0], Tr("ids_total"));
  CountOptions options = dialog.Options();
  options.areaOn = false;
  dialog.SetOptions(options);
  Settle(window);
  EXPECT_EQ(Objects(window), 80U);
  // Counting keeps the picture from edits, and its rendering is 24-bit.
  EXPECT_FALSE(window.Document()->CanEdit());
  EXPECT_EQ(window.Document()->Image()->BitCount(), 24);
}

TEST_F(CountTest, ASplitIsAnUndoStepAndUndoingTheCountEndsIt) {
  const ImageDib blocks = Shapes(60, 30, [](cv::Mat& mask) {
    cv::rectangle(mask, cv::Rect(10, 10, 20, 10), 255, cv::FILLED);
    cv::rectangle(mask, cv::Rect(30, 10, 20, 10), 255, cv::FILLED);
  });
  ImageWindow& window = Open(blocks.Clone());
  const SharedImage original = window.Document()->Image();
  AutoCount(window).close();
  ASSERT_EQ(Objects(window), 1U);
  ImageDocument& document = *window.Document();
  ASSERT_TRUE(Engine().Split(document, {30, 5}, {30, 25}));
  EXPECT_EQ(Objects(window), 2U);
  EXPECT_EQ(Pane().Table().rows.size(), 4U);
  RunCommand("edit.undo");
  EXPECT_EQ(Objects(window), 1U);
  RunCommand("edit.redo");
  EXPECT_EQ(Objects(window), 2U);
  RunCommand("edit.undo");
  RunCommand("edit.undo");
  EXPECT_FALSE(CountEngine::StateOf(&document));
  EXPECT_EQ(document.Image(), original);
  EXPECT_TRUE(document.CanEdit());
  EXPECT_TRUE(Pane().Table().rows.empty());

  // Counting again, then an edit of the pixels, ends the count as well.
  RunCommand("edit.redo");
  ASSERT_TRUE(CountEngine::StateOf(&document));
  document.ReplaceImage(original, "edit");
  EXPECT_FALSE(CountEngine::StateOf(&document));
  EXPECT_TRUE(Pane().Table().rows.empty());
}

TEST_F(CountTest, TheSplitToolStaysThroughItsSplitsAndGivesWayWithTheCount) {
  ImageWindow& window = Open(ThreeBlocks());
  AutoCount(window).close();
  ImageDocument& document = *window.Document();
  RunCommand("count.split");
  ASSERT_EQ(shell->ActiveTool(), kCountSplitTool);
  // The tool stays on for the next split, as it was before the split that is undone.
  ASSERT_TRUE(Engine().Split(document, {20, 5}, {20, 25}));
  RunCommand("edit.undo");
  ASSERT_TRUE(CountEngine::StateOf(&document));
  EXPECT_EQ(shell->ActiveTool(), kCountSplitTool);
  // Without a count there is nothing to split, and the tool's command is off: panning takes over.
  RunCommand("edit.undo");
  ASSERT_FALSE(CountEngine::StateOf(&document));
  EXPECT_EQ(shell->ActiveTool(), "pan");

  // So it does when a picture without a count comes to the front.
  RunCommand("edit.redo");
  RunCommand("count.split");
  ASSERT_EQ(shell->ActiveTool(), kCountSplitTool);
  Open(ThreeBlocks());
  EXPECT_EQ(shell->ActiveTool(), "pan");
}

TEST_F(CountTest, SplittingIsOfferedByTheCountEvenWhenItFoundNothing) {
  // The command follows whether the picture is being counted, not what the count found.
  ImageWindow& window = Open(Shapes(100, 40, [](cv::Mat&) {}));
  EXPECT_FALSE(shell->Commands().IsEnabled("count.split"));
  AutoCount(window).close();
  ImageDocument& document = *window.Document();
  ASSERT_TRUE(CountEngine::StateOf(&document));
  ASSERT_EQ(Objects(window), 0U);
  EXPECT_TRUE(shell->Commands().IsEnabled("count.split"));
  // A line across nothing splits nothing, and leaves no step to undo.
  const size_t steps = document.History().size();
  EXPECT_FALSE(Engine().Split(document, {0, 20}, {99, 20}));
  EXPECT_EQ(document.History().size(), steps);
}

TEST_F(CountTest, TheUndoHistoryWeighsTheCountsPlanesWithItsPictures) {
  ImageWindow& window = Open(DiscsAndSpecks());
  AutoCount(window).close();
  const ImageDocument& document = *window.Document();
  const auto pictures = [&document] {
    std::set<const uint8_t*> seen;
    size_t bytes = 0;
    for (const UndoStep& step : document.History())
      if (seen.insert(step.image->Bytes().data()).second) bytes += step.image->Bytes().size();
    return bytes;
  };
  constexpr size_t kLabels = 400 * 300 * sizeof(int32_t);  // a label a pixel
  EXPECT_EQ(document.HistoryBytes(), pictures() + kLabels);
  // A split gives the objects a plane of their own, and the step before keeps the one it had.
  ASSERT_TRUE(Engine().Split(*window.Document(), {20, 10}, {20, 30}));
  EXPECT_EQ(Objects(window), 51U);
  EXPECT_EQ(document.HistoryBytes(), pictures() + 2 * kLabels);
}

TEST_F(CountTest, DyeingACountedPictureEndsTheCount) {
  RegisterCompose(*shell);
  ImageWindow& window = Open(DiscsAndSpecks());
  AutoCount(window).close();
  ImageDocument& document = *window.Document();
  ASSERT_TRUE(CountEngine::StateOf(&document));
  dialogs.Then([](QDialog& dialog) {
    dialog.findChildren<QToolButton*>().at(0)->click();  // red
    dialog.accept();
  });
  RunCommand("image.dyeing");
  EXPECT_FALSE(CountEngine::StateOf(&document));
  EXPECT_TRUE(Pane().Table().rows.empty());
  EXPECT_TRUE(document.CanEdit());
  const uint8_t* disc = document.Image()->Row(20) + 3 * 20;
  EXPECT_EQ((std::array<int, 3>{disc[0], disc[1], disc[2]}), (std::array<int, 3>{0, 0, 255}));
  // Undoing the dyeing brings the count back.
  RunCommand("edit.undo");
  EXPECT_TRUE(CountEngine::StateOf(&document));
}

TEST_F(CountTest, ARegionCountsWhatIsInsideIt) {
  ImageWindow& window = Open(Shapes(100, 40, [](cv::Mat& mask) {
    cv::rectangle(mask, cv::Rect(10, 10, 20, 10), 255, cv::FILLED);
    cv::rectangle(mask, cv::Rect(60, 10, 20, 10), 255, cv::FILLED);
  }));
  AutoCount(window);
  ASSERT_EQ(Objects(window), 2U);
  window.SetSelection(QRect(5, 5, 40, 30));
  RunCommand("count.region");
  EXPECT_TRUE(CountEngine::StateOf(window.Document().get())->regionOn);  // at once, its count off this thread
  Settle(window);
  EXPECT_EQ(Objects(window), 1U);
  EXPECT_EQ(CountEngine::StateOf(window.Document().get())->segmentation.RegionArea(), 40 * 30);
  window.SetSelection(QRect(50, 5, 45, 30));  // the region follows the selection
  Settle(window);
  EXPECT_EQ(CountEngine::StateOf(window.Document().get())->segmentation.Objects()[0].x, 69.5);
  RunCommand("count.region");
  Settle(window);
  EXPECT_EQ(Objects(window), 2U);
}

TEST_F(CountTest, ARegionDrawnWhileARunGoesOnIsNotLostWhenItComesBack) {
  ImageWindow& window = Open(ThreeBlocks());
  CountAutoDialog& dialog = AutoCount(window);
  ASSERT_EQ(Objects(window), 3U);
  // A run starts, and before it comes back the region is drawn: its result must take the region in.
  CountOptions options = dialog.Options();
  options.areaOn = false;
  dialog.SetOptions(options);
  window.SetSelection(QRect(5, 5, 60, 30));
  RunCommand("count.region");
  Settle(window);
  const auto state = CountEngine::StateOf(window.Document().get());
  EXPECT_TRUE(state->regionOn);
  EXPECT_EQ(state->segmentation.Region(), QRect(5, 5, 60, 30));
  EXPECT_EQ(Objects(window), 2U);

  dialog.SetOptions(dialog.Options());
  window.SetSelection(QRect(35, 5, 60, 30));  // the region follows the selection
  Settle(window);
  EXPECT_EQ(Objects(window), 2U);
  EXPECT_EQ(CountEngine::StateOf(window.Document().get())->segmentation.Objects()[0].x, 49.5);
}

TEST_F(CountTest, SplitsAndDeletesMadeWhileARunGoesOnApplyToItsResult) {
  ImageWindow& window = Open(ThreeBlocks());
  CountAutoDialog& dialog = AutoCount(window);
  ImageDocument& document = *window.Document();
  const auto centres = [&] {
    std::vector<double> x;
    for (const auto& object : CountEngine::StateOf(&document)->segmentation.Objects()) x.push_back(object.x);
    std::ranges::sort(x);
    return x;
  };
  ASSERT_EQ(centres(), (std::vector<double>{19.5, 49.5, 79.5}));
  CountOptions options = dialog.Options();
  options.areaOn = false;
  dialog.SetOptions(options);
  ASSERT_TRUE(Engine().IsRunning(&document));
  // The first block cut in two and the third deleted, as the user sees them, while the run goes on.
  EXPECT_TRUE(Engine().Split(document, {20, 5}, {20, 35}));
  const std::vector<int> third{CountEngine::StateOf(&document)->segmentation.Objects()[2].id};
  EXPECT_TRUE(Engine().Delete(document, third));
  Settle(window);
  EXPECT_EQ(centres(), (std::vector<double>{14.5, 25, 49.5}));
  RunCommand("edit.undo");
  EXPECT_EQ(centres(), (std::vector<double>{14.5, 25, 49.5, 79.5}));
  RunCommand("edit.undo");
  EXPECT_EQ(centres(), (std::vector<double>{19.5, 49.5, 79.5}));

  // A count asked for after them drops them, as it does when no run goes on.
  RunCommand("edit.redo");
  dialog.SetOptions(dialog.Options());
  EXPECT_TRUE(Engine().Split(document, {50, 5}, {50, 35}));
  options.areaOn = true;
  dialog.SetOptions(options);
  Settle(window);
  EXPECT_EQ(centres(), (std::vector<double>{19.5, 49.5, 79.5}));
}

TEST_F(CountTest, ARunCancelledByTheUserLeavesTheCountFreeToRunAgain) {
  ImageWindow& window = Open(Shapes(100, 40, [](cv::Mat& mask) {
    cv::rectangle(mask, cv::Rect(10, 10, 20, 10), 255, cv::FILLED);
    cv::rectangle(mask, cv::Rect(60, 10, 20, 10), 255, cv::FILLED);
  }));
  AutoCount(window);
  ImageDocument& document = *window.Document();
  window.SetSelection(QRect(5, 5, 40, 30));
  RunCommand("count.region");
  ASSERT_TRUE(Engine().IsRunning(&document));
  ASSERT_EQ(shell->Jobs().Running().size(), 1U);
  shell->Jobs().Cancel(*shell->Jobs().Running().front());
  EXPECT_TRUE(WaitFor([&] { return !Engine().IsRunning(&document); }));
  EXPECT_EQ(Objects(window), 2U);
  window.SetSelection(QRect(50, 5, 45, 30));
  Settle(window);
  EXPECT_EQ(Objects(window), 1U);
}

TEST_F(CountTest, ADocumentClosedWhileItsRunGoesOnLeavesNothingBusy) {
  for (int i = 0; i < 3; ++i) {
    ImageWindow& window = Open(DiscsAndSpecks());
    RunCommand("count.auto");
    ASSERT_TRUE(Engine().IsRunning(window.Document().get()));
    ASSERT_TRUE(shell->CloseWindow(window, SavePrompt::Skip));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Another picture, perhaps at an address one of them had, starts idle and counts.
  ImageWindow& window = Open(DiscsAndSpecks());
  EXPECT_FALSE(Engine().IsRunning(window.Document().get()));
  AutoCount(window);
  EXPECT_EQ(Objects(window), 50U);
}

TEST_F(CountTest, ACountShortOfMemorySaysSoAndTheViewerGoesOn) {
  if (!kCanLimitAddressSpace) GTEST_SKIP() << "the address space is limited on Linux, and not beside a sanitiser's";
  // A picture that fits, and room left for its rendering but not for the planes of its count.
  ImageWindow& small = Open(DiscsAndSpecks());
  AutoCount(small).close();  // the threads that count are there before the limit
  constexpr int kSide = 8000;
  ImageWindow& window =
      Open(Shapes(kSide, kSide, [](cv::Mat& mask) { cv::rectangle(mask, cv::Rect(10, 10, 20, 10), 255, cv::FILLED); }));
  const SharedImage original = window.Document()->Image();
  dialogs.Press("OK");
  {
    const AddressSpaceLimit limit(size_t{3} * kSide * kSide * 3 / 2);
    ASSERT_TRUE(limit.IsSet());
    RunCommand("count.auto");
    Settle(window);
  }
  EXPECT_EQ(dialogs.Messages(), QStringList{Tr("ids_memory")});
  EXPECT_EQ(Objects(window), 0U);
  EXPECT_EQ(window.Document()->History().front().image, original);
  // With the memory back, the same count is made.
  CountAutoDialog::Of(window)->Count();
  Settle(window);
  EXPECT_EQ(Objects(window), 1U);
}

TEST_F(CountTest, TouchingDiscsAreOneGrainAndTwoParticles) {
  ImageWindow& window = Open(Shapes(120, 80, [](cv::Mat& mask) {
    cv::circle(mask, {40, 40}, 20, 255, cv::FILLED);
    cv::circle(mask, {70, 40}, 20, 255, cv::FILLED);
  }));
  AutoCount(window);
  EXPECT_EQ(Objects(window), 1U);
  kCountScenario.Set(1);
  Engine().ApplyGlobals(*window.Document());
  Settle(window);
  EXPECT_EQ(Objects(window), 2U);
}

TEST_F(CountTest, SelectedObjectsAloneAreLabelledAndDecimalsRefillWithoutARun) {
  kCountLabelMethod.Set(static_cast<int>(LabelMethod::SelectedOnly));
  ImageWindow& window = Open(DiscsAndSpecks());
  AutoCount(window);
  ImageDocument& document = *window.Document();
  const auto labelledPixels = [&] {
    // The pixels where the picture differs from the rendering without labels, by object.
    const auto state = CountEngine::StateOf(&document);
    const ImageDib plain = state->segmentation.OutputImage();
    std::set<int> near;
    for (int y = 0; y < plain.Height(); ++y)
      for (int x = 0; x < plain.Width(); ++x)
        if (!std::equal(plain.Row(y) + 3 * x, plain.Row(y) + 3 * x + 3, document.Image()->Row(y) + 3 * x))
          for (const auto& object : state->segmentation.Objects())
            if (std::hypot(object.x - x, object.y - y) < 15) near.insert(object.id);
    return near;
  };
  EXPECT_TRUE(labelledPixels().empty());
  QTableView& view = Pane().View();
  for (const int row : {2, 6})
    view.selectionModel()->select(view.model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  EXPECT_EQ(CountEngine::StateOf(&document)->highlighted, (std::vector<int>{3, 7}));
  EXPECT_EQ(labelledPixels(), (std::set<int>{3, 7}));

  const QString before = Pane().Table().rows[0][4];
  kDecimals.Set(4);
  QCoreApplication::processEvents();
  EXPECT_FALSE(Engine().IsRunning(&document));
  EXPECT_EQ(Pane().Table().rows[0][4], before + "00");
}

// The stored layout flag means objects whenever it is not 0, as a profile written elsewhere may hold -1 for true.
TEST_F(CountTest, AnyStoredLayoutFlagButZeroShowsTheObjects) {
  ImageWindow& window = Open(ThreeBlocks());
  AutoCount(window).close();
  const std::pair<const char*, CountLayout> cases[] = {{"1", CountLayout::Object},
                                                       {"0", CountLayout::Category},
                                                       {"-1", CountLayout::Object},
                                                       {"2", CountLayout::Object},
                                                       {"4294967296", CountLayout::Object}};
  for (const auto& [stored, layout] : cases) {
    SettingsStore::Current().SetValue("CountResult/Object", stored);
    EXPECT_EQ(Pane().Layout(), layout) << stored;
    EXPECT_EQ(Pane().Table().headers.size(), ColumnCount(layout)) << stored;
  }
}

TEST_F(CountTest, EachLayoutKeepsItsOwnColumnWidths) {
  // The pane on its own, at a width the columns can share.
  ShowPaneAlone(1400);
  QCoreApplication::processEvents();
  ImageWindow& window = Open(DiscsAndSpecks());
  AutoCount(window).close();
  QTableView& view = Pane().View();
  ASSERT_GT(view.viewport()->width(), 1200);
  ASSERT_EQ(view.model()->columnCount(), 7);
  const auto widths = [&] {
    std::vector<int> all;
    for (int column = 0; column < view.model()->columnCount(); ++column) all.push_back(view.columnWidth(column));
    return all;
  };
  // Nothing stored: the columns share the list.
  const std::vector<int> equal = widths();
  EXPECT_EQ(std::ranges::count(equal, equal[0]), 7) << view.viewport()->width();
  EXPECT_GT(equal[0], 8);

  // A column widened threefold stays so in its layout alone. The list may gain or lose its scroll bar meanwhile, so
  // the widths are compared as shares.
  view.setColumnWidth(1, 3 * equal[1]);
  kCountObjectLayout.Set(false);
  EXPECT_TRUE(CountColumnWidthsSetting(7).IsStored());
  ASSERT_EQ(view.model()->columnCount(), 10);
  EXPECT_EQ(view.columnWidth(1), view.columnWidth(0));
  kCountObjectLayout.Set(true);
  EXPECT_NEAR(view.columnWidth(1), 3 * view.columnWidth(0), 2);
  EXPECT_NEAR(view.columnWidth(2), view.columnWidth(0), 1);
  // So does a new count.
  Engine().ApplyGlobals(*window.Document());
  Settle(window);
  EXPECT_NEAR(view.columnWidth(1), 3 * view.columnWidth(0), 2);
}

// Only widths the user set are stored: leaving a layout whose columns were shared out, before a count and before the
// pane had its size, keeps none of theirs, and they come back sharing the pane.
TEST_F(CountTest, ALayoutLeftStoresOnlyTheWidthsTheUserSet) {
  ImageWindow& window = Open(DiscsAndSpecks());
  QTableView& view = Pane().View();
  ASSERT_EQ(view.model()->columnCount(), 7);
  kCountObjectLayout.Set(false);
  kCountObjectLayout.Set(true);
  EXPECT_FALSE(CountColumnWidthsSetting(7).IsStored());
  EXPECT_FALSE(CountColumnWidthsSetting(10).IsStored());

  ShowPaneAlone(1400);
  AutoCount(window).close();
  int total = 0;
  for (int column = 0; column < view.model()->columnCount(); ++column) total += view.columnWidth(column);
  EXPECT_LE(total, view.viewport()->width());
}

TEST_F(CountTest, AnEqualShareTooNarrowForAHeaderWidensItsColumn) {
  ShowPaneAlone(1100);
  kCountObjectLayout.Set(false);
  ImageWindow& window = Open(DiscsAndSpecks());
  AutoCount(window).close();
  QTableView& view = Pane().View();
  const QHeaderView& header = *view.horizontalHeader();
  const int columns = view.model()->columnCount();
  ASSERT_EQ(columns, 10);
  std::vector<int> widths, headers;
  for (int column = 0; column < columns; ++column) {
    widths.push_back(view.columnWidth(column));
    headers.push_back(header.sectionSizeHint(column));
  }
  // The columns whose headers fit keep the equal share, the narrowest width; the others are as wide as their headers.
  const int share = std::ranges::min(widths);
  for (int column = 0; column < columns; ++column)
    EXPECT_EQ(widths[column], std::max(share, headers[column]))
        << view.model()->headerData(column, Qt::Horizontal).toString().toStdString();
  EXPECT_GT(std::ranges::count(widths, share), 1);
  EXPECT_GT(std::ranges::max(headers), share);
  // The list scrolls to the columns past its width.
  EXPECT_GT(std::accumulate(widths.begin(), widths.end(), 0), view.viewport()->width());
}

TEST_F(CountTest, OpeningACountClosesTheCountDialogsOfEveryPicture) {
  ImageWindow& first = Open(DiscsAndSpecks());
  RunCommand("count.manual");
  ASSERT_TRUE(ManualCountDialog::Of(first));
  ImageWindow& second = Open(DiscsAndSpecks());
  AutoCount(second);
  EXPECT_FALSE(ManualCountDialog::Of(first));
  shell->ActivateWindow(first);
  CountAutoDialog& counting = AutoCount(first);
  EXPECT_FALSE(CountAutoDialog::Of(second));
  // Over another window the dialog would seem to count that one: it stands aside until its own comes back.
  shell->ActivateWindow(second);
  EXPECT_FALSE(counting.isVisible());
  shell->ActivateWindow(first);
  EXPECT_TRUE(counting.isVisible());
  shell->ActivateWindow(second);
  RunCommand("count.manual");
  EXPECT_FALSE(CountAutoDialog::Of(first));
  EXPECT_TRUE(ManualCountDialog::Of(second));
  // The closed dialogs are gone, not just hidden.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(first.findChildren<QDialog*>().size(), 0);

  // On one picture the two counts wait for each other.
  ImageWindow& third = Open(DiscsAndSpecks());
  RunCommand("count.manual");
  EXPECT_FALSE(shell->Commands().IsEnabled("count.auto"));
  ManualCountDialog::Of(third)->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  AutoCount(third);
  EXPECT_FALSE(shell->Commands().IsEnabled("count.manual"));
  EXPECT_FALSE(ManualCountDialog::Of(third));
}

TEST_F(CountTest, EachWayOfDrawingTheLabelsHasANameOfItsOwn) {
  // None of them is named as the label colour is.
  CountSettingsDialog settings(shell->MainWindow());
  const QList<QComboBox*> combos = settings.findChildren<QComboBox*>();
  ASSERT_EQ(combos.size(), 4);
  QComboBox& labels = *combos[2];
  ASSERT_EQ(labels.count(), 3);
  const QStringList methods{labels.itemText(0), labels.itemText(1), labels.itemText(2)};
  EXPECT_EQ(QSet<QString>(methods.begin(), methods.end()).size(), 3);
  EXPECT_FALSE(methods.contains(Tr("ids_countlabelcolour"))) << methods.join(", ");
}

TEST_F(CountTest, TheSettingsLeftAsTheyShowedKeepWhatAnotherCopySavedMeanwhile) {
  CountSettingsDialog settings(shell->MainWindow());
  {
    const SettingsStore other(SettingsStorePath());
    kCountOutline.Set(2);
    kCountCleanBorders.Set(1);
    kCountLabelType.Set(2);
    ASSERT_TRUE(SettingsStore::Current().Save());
  }
  const QList<QCheckBox*> boxes = settings.findChildren<QCheckBox*>();
  const auto fillHoles = std::ranges::find(boxes, Tr("ids_countfillholes"), &QCheckBox::text);
  ASSERT_NE(fillHoles, boxes.end());
  (*fillHoles)->setChecked(true);
  settings.accept();
  ASSERT_TRUE(SettingsStore::Current().Save());

  const SettingsStore file(SettingsStorePath());
  EXPECT_EQ(kCountFillHoles.Get(), 1) << "the change made here";
  EXPECT_EQ(kCountOutline.Get(), 2) << "theirs, which the dialog showed as the outline";
  EXPECT_EQ(kCountCleanBorders.Get(), 1);
  EXPECT_EQ(kCountLabelType.Get(), 2);
}

TEST_F(CountTest, TheFiltersSayThatTheirLimitsAreInPixels) {
  // A calibrated picture shows its areas in its unit; the filters take pixels.
  CountOptionDialog options(StoredCountOptions(), shell->MainWindow());
  const QString pixel = UnitTable::BuiltIn().rows[kPixelUnit].name;
  QStringList captions;
  for (const QCheckBox* box : options.findChildren<QCheckBox*>()) captions << box->text();
  EXPECT_EQ(captions, (QStringList{QStringLiteral("%1 (%2)").arg(Tr("ids_countareafilter"), pixel),
                                   QStringLiteral("%1 (%2)").arg(Tr("ids_countperimeterfilter"), pixel)}));
}

TEST_F(CountTest, TheOptionsStartAtTheirDefaultsAndSaySo) {
  // The area filter stored as off: switched on, it starts at the minimum of 10 as it would have when on.
  kCountAreaFilter.Set(0);
  CountOptionDialog dialog(StoredCountOptions(), shell->MainWindow());
  const QList<QCheckBox*> filters = dialog.findChildren<QCheckBox*>();
  ASSERT_EQ(filters.size(), 2);
  filters[0]->click();
  dialog.accept();
  EXPECT_TRUE(dialog.Options().areaOn);
  EXPECT_EQ(dialog.Options().minArea, 10);
  EXPECT_EQ(dialog.Options().minAreaText, "10");

  // Each colour button says when it holds its own colour, the one a count takes when none is chosen.
  const auto shown = [](const CountOptionDialog& options) {
    QStringList texts;
    for (const ColorButton* button : options.findChildren<ColorButton*>()) texts << button->text();
    return texts;
  };
  EXPECT_EQ(shown(dialog), (QStringList{Tr("ids_default"), Tr("ids_default")}));
  CountOptions chosen = StoredCountOptions();
  chosen.objectColour = qRgb(0, 0, 255);
  EXPECT_EQ(shown(CountOptionDialog(chosen, shell->MainWindow())), (QStringList{QString(), Tr("ids_default")}));
}

TEST_F(CountTest, UndoShowsTheLabelsAsTheyAreDrawnNow) {
  kCountLabelType.Set(static_cast<int>(LabelType::Area));
  ImageWindow& window = Open(ThreeBlocks());
  AutoCount(window).close();
  ImageDocument& document = *window.Document();
  const auto labelledNow = [&] {
    const auto state = CountEngine::StateOf(&document);
    ImageDib expected = state->segmentation.OutputImage();
    RenderCountLabels(expected, *state, Engine().LabelStyleFor(document));
    return std::ranges::equal(expected.Bytes(), document.Image()->Bytes());
  };
  ASSERT_TRUE(Engine().Split(document, {50, 5}, {50, 25}));
  // The areas with four decimals in place of two, and the step before the split as well once it is back.
  kDecimals.Set(4);
  QCoreApplication::processEvents();
  EXPECT_TRUE(labelledNow());
  RunCommand("edit.undo");
  ASSERT_EQ(Objects(window), 3U);
  EXPECT_TRUE(labelledNow());
  RunCommand("edit.redo");
  ASSERT_EQ(Objects(window), 4U);
  EXPECT_TRUE(labelledNow());
}

TEST_F(CountTest, AListCellShowsAtMost255Characters) {
  CountTableModel model;
  const QString name(300, u'x');
  model.SetTable({.headers = {"name"}, .rows = {{name}}, .rowIds = {0}});
  EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), name.left(255));
  EXPECT_EQ(model.Table().rows[0][0], name);  // what the exports write
}

TEST_F(CountTest, PhasesOfThreeHueBandsShareTheRegion) {
  ImageDib bands = ImageDib::Create(300, 100, {24});
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 300; ++x) bands.Row(y)[3 * x + 2 - x / 100] = 255;  // red, green, blue
  ImageWindow& window = Open(std::move(bands));
  kCountScenario.Set(2);
  CountAutoDialog& dialog = AutoCount(window);
  dialog.Method().setCurrentIndex(1);
  using pixwerk::ColourSpace;
  dialog.Ranges().SetColour({.space = ColourSpace::Hsv, .low = {240, 100, 100}, .high = {15, 255, 255}});
  ASSERT_TRUE(dialog.AddCategory("g", qRgb(0, 255, 0)));
  dialog.Ranges().SetColour({.space = ColourSpace::Hsv, .low = {70, 100, 100}, .high = {100, 255, 255}});
  ASSERT_TRUE(dialog.AddCategory("b", qRgb(0, 0, 255)));
  dialog.Ranges().SetColour({.space = ColourSpace::Hsv, .low = {150, 100, 100}, .high = {190, 255, 255}});
  Settle(window);
  ASSERT_EQ(Pane().Layout(), CountLayout::Region);
  const CountTable& table = Pane().Table();
  ASSERT_EQ(table.rows.size(), 4U);
  EXPECT_EQ(table.rows[1][0], "g");
  for (int row = 0; row < 3; ++row) EXPECT_EQ(table.rows[row][2], "33.33");
  EXPECT_EQ(table.rows[3], (QStringList{Tr("ids_oth"), "0.00", "0.01"}));
  // With the objects' layout chosen, a phase's row picks it out as an object's does; with the categories' it does not.
  QTableView& view = Pane().View();
  const auto select = [&](int row) {
    view.selectionModel()->select(view.model()->index(row, 0),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return CountEngine::StateOf(window.Document().get())->highlighted;
  };
  EXPECT_EQ(select(1), std::vector<int>{table.rowIds[1]});
  kCountObjectLayout.Set(false);
  ASSERT_EQ(Pane().Layout(), CountLayout::Region);
  EXPECT_EQ(select(2), std::vector<int>{table.rowIds[1]});
  kCountObjectLayout.Set(true);
  view.clearSelection();
  // The picture starts below the three records' rows, the header and the closing row.
  const QString path = TempPath("phases.xlsx");
  ASSERT_TRUE(Pane().ExportWorkbook(path));
  EXPECT_TRUE(ReadZipPart(path, "xl/drawings/drawing1.xml").contains("<xdr:row>5</xdr:row>"));
  // The histogram keeps the colour space that was shown, and shows it again.
  EXPECT_EQ(kCountHistogramRgbChannel.Get(), 0);
  dialog.close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  kCountScenario.Set(0);
  for (const ColourSpace space : {ColourSpace::Hsv, ColourSpace::Rgb}) {
    CountAutoDialog& again = AutoCount(window);
    again.Method().setCurrentIndex(1);
    EXPECT_EQ(again.Ranges().Colour().space, space);
    again.Ranges().SetColour({.space = ColourSpace::Rgb});
    again.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(CountTest, TheObjectColourChosenForTheCategoryStaysThroughTheOptions) {
  ImageWindow& window = Open(DiscsAndSpecks());
  CountAutoDialog& dialog = AutoCount(window);
  const QRgb blue = qRgb(0, 0, 255);
  auto* colour = dialog.findChild<ColorButton*>();
  ASSERT_TRUE(colour);
  emit colour->ColorChosen(QColor(blue));
  Settle(window);
  // Options... with only a filter changed, then OK.
  CountOptionDialog options(dialog.Options(), &dialog);
  EXPECT_EQ(options.Options().objectColour, blue) << "the options show the category's colour";
  options.accept();
  dialog.SetOptions(options.Options());
  Settle(window);
  EXPECT_EQ(dialog.Categories()[0].category.colour, blue);
  // The objects are drawn in it.
  const auto plain = CountEngine::StateOf(window.Document().get())->plain.lock();
  ASSERT_TRUE(plain);
  const uint8_t* centre = plain->Row(20) + 3 * 20;
  EXPECT_EQ(qRgb(centre[2], centre[1], centre[0]), blue);

  // So for the colour of a preset.
  MethodPreset green = dialog.CurrentPreset("green");
  green.categories[0].colour = qRgb(0, 255, 0);
  dialog.ApplyPreset(green);
  CountOptionDialog again(dialog.Options(), &dialog);
  again.accept();
  dialog.SetOptions(again.Options());
  EXPECT_EQ(dialog.Categories()[0].category.colour, qRgb(0, 255, 0));
}

TEST_F(CountTest, AMethodPresetBringsBackItsValues) {
  ImageWindow& window = Open(DiscsAndSpecks());
  CountAutoDialog& dialog = AutoCount(window);
  dialog.Objects().setCurrentIndex(1);
  dialog.Level().setValue(77);
  ASSERT_TRUE(dialog.SavePreset("A"));
  EXPECT_FALSE(dialog.SavePreset("A"));
  dialog.close();
  QCoreApplication::processEvents();
  CountAutoDialog& again = AutoCount(window);
  EXPECT_NE(again.Level().value(), 77);
  QMenu menu;
  again.FillPresetMenu(menu);
  ASSERT_EQ(menu.actions().size(), 4);
  EXPECT_EQ(menu.actions()[3]->text(), "A");
  menu.actions()[3]->trigger();
  EXPECT_EQ(again.Level().value(), 77);
  EXPECT_EQ(again.Objects().currentIndex(), 1);
  again.Method().setCurrentIndex(1);
  again.FillPresetMenu(menu);
  EXPECT_EQ(menu.actions().size(), 3);  // the histogram's presets are others
}

// A level still being typed beyond its range, which the box holds while it counts with the first digits, is brought
// into the range with a word before the preset keeps it.
TEST_F(CountTest, APresetKeepsALevelTypedBeyondTheRangeBroughtIntoIt) {
  ImageWindow& window = Open(DiscsAndSpecks());
  CountAutoDialog& dialog = AutoCount(window);
  dialog.Level().setFocus();
  dialog.Level().selectAll();
  QTest::keyClicks(&dialog.Level(), "300");
  dialogs.Press("OK");
  ASSERT_TRUE(dialog.SavePreset("B"));
  EXPECT_EQ(dialogs.Messages().value(0), Tr("ids_intminmax", 0, 255));
  dialog.Level().setValue(77);
  QMenu menu;
  dialog.FillPresetMenu(menu);
  ASSERT_EQ(menu.actions().size(), 4);
  menu.actions()[3]->trigger();
  EXPECT_EQ(dialog.Level().value(), 255);
  Settle(window);
}

TEST_F(CountTest, TheHistogramMethodOffersColourRangesAlone) {
  ImageWindow& window = Open(DiscsAndSpecks());
  CountAutoDialog& dialog = AutoCount(window);
  dialog.Method().setCurrentIndex(1);
  Settle(window);
  // A level range of one channel would show a histogram to drag that the count does not read.
  auto* mode = dialog.Ranges().findChild<QComboBox*>("thresholdmode");
  ASSERT_TRUE(mode);
  EXPECT_FALSE(mode->isVisibleTo(&dialog));
  EXPECT_EQ(dialog.Ranges().CurrentMode(), ThresholdPanel::Mode::Colour);
  for (const QLabel* label : dialog.Ranges().findChildren<QLabel*>())
    EXPECT_FALSE(label->isVisibleTo(&dialog) && label->text() == Tr("ids_thresholdby"));
  // Nor does the histogram of that range keep room below the colour ranges.
  const QWidget& colourRanges = *dialog.Ranges().findChild<QSpinBox*>("colourlow0")->parentWidget();
  EXPECT_LE(dialog.Ranges().sizeHint().height(), colourRanges.sizeHint().height());
}

TEST_F(CountTest, AddAndRemoveAreOfferedOnlyWhileTheyCanChangeTheCategories) {
  ImageWindow& window = Open(DiscsAndSpecks());
  CountAutoDialog& dialog = AutoCount(window);
  dialog.Method().setCurrentIndex(1);
  Settle(window);
  const auto button = [&dialog](const char* key) {
    for (QPushButton* found : dialog.findChildren<QPushButton*>())
      if (found->text() == Tr(key)) return found;
    return static_cast<QPushButton*>(nullptr);
  };
  QPushButton* add = button("ids_countaddcategory");
  QPushButton* remove = button("ids_countremovecategory");
  ASSERT_TRUE(add && remove);
  const auto offered = [&] { return std::pair{add->isEnabled(), remove->isEnabled()}; };
  EXPECT_EQ(offered(), std::pair(true, false)) << "the one category stays";
  add->click();
  EXPECT_EQ(offered(), std::pair(true, true));
  while (dialog.Categories().size() < CountAutoDialog::kMaxCategories) add->click();
  EXPECT_EQ(offered(), std::pair(false, true)) << "sixteen at most";
  remove->click();
  EXPECT_EQ(offered(), std::pair(true, true));
  Settle(window);
}

TEST_F(CountTest, AClickOnACategoryMakesItCurrentAndKeepsTheRowsItems) {
  ImageWindow& window = Open(DiscsAndSpecks());
  CountAutoDialog& dialog = AutoCount(window);
  dialog.Method().setCurrentIndex(1);
  Settle(window);
  QPushButton* add = nullptr;
  for (QPushButton* found : dialog.findChildren<QPushButton*>())
    if (found->text() == Tr("ids_countaddcategory")) add = found;
  ASSERT_TRUE(add);
  add->click();
  add->click();
  Settle(window);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  auto* list = dialog.findChild<QListWidget*>();
  ASSERT_EQ(list->count(), 3);
  // The list is still at work on the row it was clicked on once it has told of the click.
  constexpr int kMark = Qt::UserRole + 1;
  for (int row = 0; row < list->count(); ++row) list->item(row)->setData(kMark, row);
  for (const int row : {0, 1}) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    EXPECT_EQ(list->currentRow(), row);
    EXPECT_EQ(dialog.findChild<QLineEdit*>()->text(), dialog.Categories()[row].category.name);
    for (int other = 0; other < list->count(); ++other) EXPECT_EQ(list->item(other)->data(kMark), other) << row;
  }
  Settle(window);
}

TEST_F(CountTest, EnterEndsTheTypingOfANameOrALimitAndDoesNothingElse) {
  ImageWindow& window = Open(DiscsAndSpecks());
  CountAutoDialog& dialog = AutoCount(window);
  dialog.Method().setCurrentIndex(1);
  Settle(window);
  auto* name = dialog.findChild<QLineEdit*>();
  auto* high = dialog.Ranges().findChild<QSpinBox*>("colourhigh0");
  ASSERT_TRUE(name && high);
  name->setFocus();
  name->selectAll();
  QTest::keyClicks(name, "Grain");
  QTest::keyClick(name, Qt::Key_Return);
  high->setFocus();
  high->selectAll();
  QTest::keyClicks(high, "200");
  QTest::keyClick(high, Qt::Key_Return);
  Settle(window);
  ASSERT_EQ(dialog.Categories().size(), 1U) << "no category is added by Enter";
  EXPECT_EQ(dialog.Categories()[0].category.name, "Grain");
  EXPECT_EQ(dialog.Categories()[0].range.high[0], 200);
  EXPECT_TRUE(dialog.isVisible());
}

TEST_F(CountTest, ANumberTypedBeyondItsRangeIsBroughtIntoItWithAWord) {
  ImageWindow& window = Open(DiscsAndSpecks());
  CountAutoDialog& dialog = AutoCount(window);
  struct Case {
    int method;
    std::function<QSpinBox*()> box;
    const char* typed;
    int kept, least, most;
  };
  const auto range = [&dialog](const char* name) {
    return [&dialog, name] { return dialog.Ranges().findChild<QSpinBox*>(name); };
  };
  const Case cases[] = {
      {0, [&dialog] { return &dialog.Level(); }, "300", 255, 0, 255},
      {1, range("colourlow0"), "256", 255, 0, 255},
      {1, range("colourhigh2"), "999", 255, 0, 255},
      {2, [&dialog] { return &dialog.Tolerance(); }, "5000", kMaxColourTolerance, 0, kMaxColourTolerance},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    dialog.Method().setCurrentIndex(c.method);
    Settle(window);
    QSpinBox* box = c.box();
    ASSERT_TRUE(box);
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, c.typed);
    dialogs.Press("OK");
    QTest::keyClick(box, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.IsDone()) << "told";
    EXPECT_EQ(dialogs.Messages().value(dialogs.Messages().size() - 1), Tr("ids_intminmax", c.least, c.most));
    EXPECT_EQ(box->value(), c.kept);
    Settle(window);
  }
  EXPECT_TRUE(dialog.isVisible());
}

// A number typed beyond the range is brought in, with a word, only while the dialog is there: neither after Escape
// closed it nor while it stands aside for another picture, where the word would come over that one. Standing aside,
// it keeps the number typed, which is brought in once the dialog is back and the box is left.
TEST_F(CountTest, ANumberTypedBeyondTheRangeWaitsWhileTheDialogIsAway) {
  ImageWindow& other = Open(DiscsAndSpecks());
  ImageWindow& window = Open(DiscsAndSpecks());
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "another picture");
    shell->ActivateWindow(window);
    QPointer<CountAutoDialog> dialog = CountAutoDialog::Of(window);
    if (!dialog) dialog = &AutoCount(window);
    // The box is left as the dialog goes only in the active window.
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    QSpinBox& level = dialog->Level();
    const qsizetype told = dialogs.Messages().size();
    level.setFocus();
    level.selectAll();
    QTest::keyClicks(&level, "300");
    escape ? QTest::keyClick(&level, Qt::Key_Escape) : shell->ActivateWindow(other);
    // The window system takes the focus from the window that went.
    EXPECT_TRUE(WaitFor([&dialog] { return !dialog || QApplication::activeWindow() != dialog; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    EXPECT_EQ(dialogs.Messages().size(), told) << dialogs.Messages().join(", ").toStdString();
    if (escape) continue;
    EXPECT_EQ(level.text(), "300");
    shell->ActivateWindow(window);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(level.text(), "300") << "back with the dialog";
    dialogs.Press("OK");
    level.setFocus();
    QTest::keyClick(&level, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.Messages().value(told), Tr("ids_intminmax", 0, 255));
    EXPECT_EQ(level.value(), 255);
    Settle(window);
  }
}

TEST_F(CountTest, EnterInTheManualCountLeavesTheClipboardAlone) {
  ImageWindow& window = Open(ThreeBlocks());
  RunCommand("count.manual");
  ManualCountDialog* dialog = ManualCountDialog::Of(window);
  ASSERT_TRUE(dialog);
  QApplication::clipboard()->setText("the user's");
  dialog->Counts().setFocus();
  dialog->Counts().setCurrentCell(0, 0);
  QTest::keyClick(&dialog->Counts(), Qt::Key_Return);
  EXPECT_EQ(QApplication::clipboard()->text(), "the user's");
  EXPECT_TRUE(dialog->isVisible());
}

TEST_F(CountTest, TheAutomaticCountDialogFitsThePageOfItsMethod) {
  ImageWindow& window = Open(DiscsAndSpecks());
  CountAutoDialog& dialog = AutoCount(window);
  auto* pages = dialog.findChild<QStackedWidget*>();
  ASSERT_TRUE(pages);
  std::vector<int> heights;
  for (const int method : {0, 1, 2, 0}) {
    dialog.Method().setCurrentIndex(method);
    Settle(window);
    const QWidget& shown = *pages->currentWidget();
    EXPECT_LE(pages->height(), shown.sizeHint().height()) << "no room kept below the page of method " << method;
    EXPECT_GE(pages->height(), shown.minimumSizeHint().height()) << "method " << method;
    heights.push_back(dialog.height());
  }
  EXPECT_GT(heights[1], heights[0]) << "the histogram is given its room";
  EXPECT_EQ(heights[3], heights[0]) << "and gives it up again";
}

TEST_F(CountTest, ThePageOfEachMethodLinesUpItsCaptionsAndFieldsWithTheRowsAbove) {
  ImageWindow& window = Open(DiscsAndSpecks());
  CountAutoDialog& dialog = AutoCount(window);
  const std::pair<int, pixwerk::ColourSpace> cases[] = {{0, pixwerk::ColourSpace::Hsv},
                                                        {1, pixwerk::ColourSpace::Hsv},
                                                        {1, pixwerk::ColourSpace::Rgb},
                                                        {2, pixwerk::ColourSpace::Hsv}};
  for (const auto& [method, space] : cases) {
    dialog.Method().setCurrentIndex(method);
    dialog.Ranges().SetColour({.space = space});
    Settle(window);
    EXPECT_EQ(test::FieldLefts(dialog).size(), 1U) << "the fields of method " << method << " start in one column";
    QMap<int, QStringList> captionsAt;
    for (const QFormLayout* form : dialog.findChildren<QFormLayout*>()) {
      for (int row = 0; row < form->rowCount(); ++row) {
        const QLayoutItem* caption = form->itemAt(row, QFormLayout::LabelRole);
        const auto* label = caption ? qobject_cast<QLabel*>(caption->widget()) : nullptr;
        if (label && label->isVisible() && !label->text().isEmpty())
          captionsAt[label->mapTo(&dialog, QPoint()).x()] << label->text();
      }
    }
    EXPECT_EQ(captionsAt.size(), 1) << "method " << method << ": " << [&] {
      QStringList columns;
      for (auto at = captionsAt.begin(); at != captionsAt.end(); ++at)
        columns << QString("%1: %2").arg(at.key()).arg(at->join(", "));
      return columns.join("; ").toStdString();
    }();
  }
}

TEST_F(CountTest, PickedColoursAndTheirToleranceFindTheObjectsOfACategory) {
  // Two reddish blocks, one bluish block, on grey.
  ImageDib image = ImageDib::Create(60, 20, {24});
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x) {
      const bool inside = y >= 5 && y < 15 && x % 20 >= 5 && x % 20 < 15;
      const std::array<uint8_t, 3> bgr = !inside  ? std::array<uint8_t, 3>{128, 128, 128}
                                         : x < 20 ? std::array<uint8_t, 3>{20, 20, 200}
                                         : x < 40 ? std::array<uint8_t, 3>{30, 25, 190}
                                                  : std::array<uint8_t, 3>{200, 20, 20};
      std::copy(bgr.begin(), bgr.end(), image.Row(y) + 3 * x);
    }
  ImageWindow& window = Open(std::move(image));
  CountAutoDialog& dialog = AutoCount(window);
  dialog.Method().setCurrentIndex(2);
  Settle(window);
  EXPECT_EQ(Objects(window), 0U);  // nothing picked yet
  EXPECT_TRUE(CountEngine::StateOf(window.Document().get()));
  dialog.Tolerance().setValue(4);
  dialog.PickColour({10, 10});
  Settle(window);
  EXPECT_EQ(Objects(window), 1U);
  dialog.Tolerance().setValue(16);
  Settle(window);
  EXPECT_EQ(Objects(window), 2U);
}

TEST_F(CountTest, CsvOfACalibratedCountIsWrittenByteForByte) {
  ImageWindow& window = Open(Shapes(40, 20, [](cv::Mat& mask) {
    cv::rectangle(mask, cv::Rect(2, 2, 10, 10), 255, cv::FILLED);
    cv::rectangle(mask, cv::Rect(20, 4, 4, 5), 255, cv::FILLED);
  }));
  // 2 pixels a micrometre, shown in micrometres.
  window.Document()->SetResolution(2e6);
  UnitTable units = UnitTable::BuiltIn();
  for (int row = 0; row < units.UsedCount(); ++row)
    if (units.rows[row].ratio == 1e6) units.currentUnit = row;
  shell->Service<OptionsStore>().SetUnits(units);
  AutoCount(window).close();
  ASSERT_EQ(Objects(window), 2U);
  const QString path = TempPath("count.csv");
  const auto written = [&] {
    EXPECT_TRUE(Pane().ExportCsv(path));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  };
  EXPECT_EQ(written(), QByteArray("Object,\"(3.25, 3.25)\",18.00,25.00,12.50,255.00\r\n"
                                  "Object,\"(10.75, 3.00)\",7.00,5.00,2.50,255.00"));
  RunCommand("count.categories");
  EXPECT_EQ(written(), QByteArray("Object,2,100.00,255.00,0.00,15.00,10.00,15.00,12.50,5.50"));
  dialogs.Press("OK");
  const QString missing = TempPath("missing/count.csv");
  EXPECT_FALSE(Pane().ExportCsv(missing));
  EXPECT_TRUE(dialogs.IsDone());
  // The message names the file that could not be written, and why.
  EXPECT_EQ(dialogs.Messages(),
            QStringList{Tr("ids_errwrite") + "\n" + QDir::toNativeSeparators(missing) + "\n" +
                        QString::fromStdString(std::make_error_code(std::errc::no_such_file_or_directory).message())});
}

// The commands ask for a file of their own kind; a name typed without an extension gets it.
TEST_F(CountTest, TheExportCommandsAskForAFileOfTheirKind) {
  ImageWindow& window =
      Open(Shapes(40, 20, [](cv::Mat& mask) { cv::rectangle(mask, cv::Rect(2, 2, 10, 10), 255, cv::FILLED); }));
  AutoCount(window).close();
  const QString path = TempPath("chosen");
  const auto choose = [&](const QString& filter, bool accept) {
    dialogs.Then([filter, accept, path](QDialog& dialog) {
      auto* files = qobject_cast<QFileDialog*>(&dialog);
      if (!files) return ADD_FAILURE() << "no file dialog", dialog.reject();
      EXPECT_EQ(files->nameFilters(), QStringList{filter});
      if (!accept) return dialog.reject();
      files->selectFile(path);
      QMetaObject::invokeMethod(files, "accept");
    });
  };
  choose(Tr("ids_csvfiles") + " (*.csv)", true);
  RunCommand("count.exportcsv");
  QFile file(path + ".csv");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("Object,\"(6.50, 6.50)\",36.00,100.00,12.50,255.00"));
  choose(Tr("ids_workbookfiles") + " (*.xlsx)", false);
  RunCommand("count.exportworkbook");
  EXPECT_TRUE(dialogs.IsDone());
}

TEST_F(CountTest, CalibratingACountedPictureRescalesItsRowsAndLabels) {
  kCountLabelType.Set(static_cast<int>(LabelType::Area));
  ImageWindow& window =
      Open(Shapes(40, 20, [](cv::Mat& mask) { cv::rectangle(mask, cv::Rect(2, 2, 10, 10), 255, -1); }));
  UnitTable units = UnitTable::BuiltIn();
  for (int row = 0; row < units.UsedCount(); ++row)
    if (units.rows[row].ratio == 1e6) units.currentUnit = row;
  shell->Service<OptionsStore>().SetUnits(units);
  AutoCount(window).close();
  ASSERT_EQ(Objects(window), 1U);
  // Without a resolution the figures stay in pixels.
  EXPECT_EQ(Pane().Table().rows[0].mid(2, 3), (QStringList{"(6.50, 6.50)", "36.00", "100.00"}));
  const SharedImage labelledInPixels = window.Document()->Image();
  window.Document()->SetResolution(2e6);  // 2 pixels a micrometre
  QCoreApplication::processEvents();
  EXPECT_EQ(Pane().Table().rows[0].mid(2, 3), (QStringList{"(3.25, 3.25)", "18.00", "25.00"}));
  // The label gives the area in the new unit.
  EXPECT_FALSE(std::ranges::equal(window.Document()->Image()->Bytes(), labelledInPixels->Bytes()));
}

}  // namespace
}  // namespace skylarq

namespace skylarq {
namespace {

TEST_F(CountTest, APresetIsSavedExportedAndImportedIntoAFreshHome) {
  // The Preset menu's Management, with one of its file buttons pressed and the file chosen, then OK; a refused file
  // brings a warning.
  const auto manage = [this](CountOptionDialog& dialog, const char* button, const QString& file, bool refused = false) {
    dialogs.Then([this, button, file, refused](QDialog& manager) {
      dialogs.ChooseFile(file);
      if (refused) dialogs.Press("OK");
      ClickButton(manager, PlainText(Tr(button)));
      manager.accept();
    });
    QMenu menu;
    dialog.FillPresetMenu(menu);
    menu.actions()[1]->trigger();
  };
  const auto presetNames = [](CountOptionDialog& dialog) {
    QMenu menu;
    dialog.FillPresetMenu(menu);
    QStringList names;
    for (int i = 3; i < menu.actions().size(); ++i) names << menu.actions()[i]->text();
    return names;
  };
  CountOptions options = StoredCountOptions();
  options.maxAreaText = "400";
  const QString path = TempPath("a.copst");
  {
    CountOptionDialog dialog(options, shell->MainWindow());
    ASSERT_TRUE(dialog.SavePreset("A"));
    EXPECT_FALSE(dialog.SavePreset("A"));  // taken
    manage(dialog, "ids_presetexport", path);
  }
  ASSERT_TRUE(QFile::exists(path));

  // Another home, whose settings know nothing of "A".
  shell.reset();
  const QString otherHome = TempPath("other");
  ASSERT_TRUE(QDir().mkpath(otherHome));
  qputenv("HOME", otherHome.toLocal8Bit());
  ReloadSettings();
  StartShell({RegisterImageView, RegisterUndo, RegisterCount});
  CountOptionDialog fresh(StoredCountOptions(), shell->MainWindow());
  EXPECT_TRUE(presetNames(fresh).isEmpty());
  manage(fresh, "ids_presetimport", path);
  EXPECT_EQ(presetNames(fresh), QStringList{"A"});
  fresh.ApplyPreset(0);
  fresh.accept();
  EXPECT_EQ(fresh.Options().maxArea, 400);
  EXPECT_TRUE(dialogs.IsDone());

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray bytes = file.readAll();
  file.close();
  bytes[bytes.size() - 3] = static_cast<char>(bytes[bytes.size() - 3] + 1);
  const QString damaged = WriteTempFile("damaged.copst", bytes);
  kCountPresets.Reset();
  CountOptionDialog refusing(StoredCountOptions(), shell->MainWindow());
  manage(refusing, "ids_presetimport", damaged, true);
  EXPECT_EQ(dialogs.Messages(), QStringList{Tr("ids_errfileformat")});
  EXPECT_TRUE(presetNames(refusing).isEmpty()) << "a damaged file is refused whole";

  // With no preset there is nothing to export; a file of none would be refused on import.
  dialogs.Then([this, &path](QDialog& manager) {
    QPushButton* exporting = nullptr;
    for (QPushButton* button : manager.findChildren<QPushButton*>())
      if (button->text() == Tr("ids_presetexport")) exporting = button;
    ASSERT_TRUE(exporting);
    EXPECT_FALSE(exporting->isEnabled());
    dialogs.ChooseFile(path);
    ClickButton(manager, PlainText(Tr("ids_presetimport")));
    EXPECT_TRUE(exporting->isEnabled());
    // Each preset is listed with its number before its name.
    QStringList titles;
    QStringList first;
    if (const auto* list = manager.findChild<QTreeWidget*>(); list && list->topLevelItemCount() > 0)
      for (int column = 0; column < list->columnCount(); ++column) {
        titles << list->headerItem()->text(column);
        first << list->topLevelItem(0)->text(column);
      }
    EXPECT_EQ(titles, (QStringList{Tr("ids_index"), Tr("ids_name")}));
    EXPECT_EQ(first, (QStringList{"1", "A"}));
    manager.reject();
  });
  QMenu menu;
  refusing.FillPresetMenu(menu);
  menu.actions()[1]->trigger();
  EXPECT_TRUE(dialogs.IsDone());
}

}  // namespace
}  // namespace skylarq

namespace skylarq {
namespace {

TEST_F(CountTest, SavingOverPresetsThatCannotBeReadKeepsThemAndSaysWhere) {
  QByteArray later = SerializeCountPresets({{.name = "later"}});
  later[0] = static_cast<char>(later[0] ^ 1);
  kCountPresets.Set(later);
  CountOptionDialog dialog(StoredCountOptions(), shell->MainWindow());
  dialogs.Press("OK");
  ASSERT_TRUE(dialog.SavePreset("mine"));
  const QString kept = SettingsFilePath("-unread-presets.copst");
  EXPECT_EQ(dialogs.Messages(), QStringList{Tr("ids_countpresetskept", kept)});
  EXPECT_EQ(ReadWholeFile(kept), PresetFileMark(kCountPresetExtension) + later);
  ASSERT_EQ(StoredCountPresets().size(), 1U);
  EXPECT_EQ(StoredCountPresets()[0].name, "mine");
}

TEST_F(CountTest, TheWorkbookHasTheTitlesTextCellsAndThePicture) {
  ImageWindow& window = Open(Shapes(40, 20, [](cv::Mat& mask) {
    cv::rectangle(mask, cv::Rect(2, 2, 10, 10), 255, cv::FILLED);
    cv::rectangle(mask, cv::Rect(20, 4, 4, 5), 255, cv::FILLED);
  }));
  AutoCount(window).close();
  const QString path = TempPath("count.xlsx");
  ASSERT_TRUE(Pane().ExportWorkbook(path));
  const QByteArray strings = ReadZipPart(path, "xl/sharedStrings.xml");
  const QByteArray sheet = ReadZipPart(path, "xl/worksheets/sheet1.xml");
  EXPECT_TRUE(strings.contains(Tr("ids_cate").toUtf8()));
  EXPECT_FALSE(strings.contains(Tr("ids_index").toUtf8()));  // objects go without their number
  EXPECT_TRUE(strings.contains("(6.50, 6.50)"));
  EXPECT_TRUE(strings.contains("<t>100.00</t>"));  // numbers as the list shows them, as texts
  EXPECT_FALSE(strings.contains(Tr("ids_total").toUtf8()));
  EXPECT_TRUE(sheet.contains("<c r=\"A3\" t=\"s\">"));
  EXPECT_FALSE(sheet.contains("r=\"A4\""));
  EXPECT_FALSE(ReadZipPart(path, "xl/media/image1.png").isEmpty());
  const QByteArray drawing = ReadZipPart(path, "xl/drawings/drawing1.xml");
  EXPECT_TRUE(drawing.contains("<xdr:row>4</xdr:row>"));  // n + 2 rows down
  // Two thirds of its 40 x 20 pixels as points, of 12,700 EMU each, as the library rounds them.
  EXPECT_TRUE(drawing.contains(R"(<a:ext cx="338667" cy="169333"/>)")) << drawing.toStdString();

  RunCommand("count.categories");
  ASSERT_TRUE(Pane().ExportWorkbook(path));
  EXPECT_TRUE(ReadZipPart(path, "xl/worksheets/sheet1.xml").contains("<c r=\"B2\"><v>2</v></c>"));  // the count
  dialogs.Press("OK");
  EXPECT_FALSE(Pane().ExportWorkbook(TempPath("missing/count.xlsx")));
}

}  // namespace
}  // namespace skylarq
