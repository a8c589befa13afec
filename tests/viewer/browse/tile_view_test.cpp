#include "viewer/browse/tile_view.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "tests/viewer/support/viewer_test.h"

namespace skylarq {
namespace {

class TileViewTest : public ViewerTest {
 protected:
  explicit TileViewTest(TileClickRules rules = {}) : view(nullptr, rules) {
    view.resize(400, 300);
    view.Tiles().resize(10);
    for (size_t i = 0; i < view.Tiles().size(); ++i) view.Tiles()[i].caption = QString("tile %1").arg(i);
    view.show();
    view.Relayout();
  }

  // The centre of a tile, in the viewport.
  QPoint Centre(int index) const { return view.HitRect(index).center(); }
  void Click(int index, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, Centre(index));
  }
  std::vector<int> Selected(bool inOrder = false) const { return view.Selected(inOrder); }
  /// Drags a rubber band from one point of the viewport to another.
  void Band(QPoint from, QPoint to) {
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, view.viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view.viewport(), &move);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, to);
  }

  TileView view;
};

/// The rules of the window of open images.
class WindowTilesTest : public TileViewTest {
 protected:
  WindowTilesTest() : TileViewTest({.dragSelection = false, .openUnderPointer = true, .renumberOnSelectAll = false}) {}
};

TEST(TileGeometry, HasTheTileSizesOfEachMode) {
  EXPECT_EQ(TileGeometry::Of(TileMode::Large).tile, QSize(112, 136));
  EXPECT_EQ(TileGeometry::Of(TileMode::Small).tile, QSize(164, 44));
}

TEST(TileGrid, LeavesRoomForTheScrollBarOnlyWhenItIsNeeded) {
  const QSize tile(112, 136);
  EXPECT_EQ(TileGrid::Lay(0, {400, 300}, 16, tile).columns, 0);
  EXPECT_EQ(TileGrid::Lay(3, {448, 300}, 16, tile).columns, 4);
  const TileGrid tall = TileGrid::Lay(20, {448, 300}, 16, tile);
  EXPECT_EQ(tall.columns, 3);
  EXPECT_EQ(tall.rows, 7);
  EXPECT_EQ(tall.total, QSize(336, 952));
  EXPECT_EQ(TileGrid::Lay(5, {50, 300}, 16, tile).columns, 1) << "narrower than a tile";
}

TEST_F(TileViewTest, HitsOnlyInsideTheMargin) {
  const QRect tile = view.Grid().TileRect(4, view.Geometry().tile);
  EXPECT_EQ(view.HitTest(tile.center()), 4);
  EXPECT_EQ(view.HitTest(tile.topLeft() + QPoint(7, 7)), -1);
  EXPECT_EQ(view.HitTest(tile.topLeft() + QPoint(8, 8)), 4);
  EXPECT_EQ(view.HitTest(QPoint(5000, 10)), -1);
}

TEST_F(TileViewTest, ClicksSelectAndCtrlAddsOrRemoves) {
  Click(1);
  Click(4);
  EXPECT_EQ(Selected(), std::vector<int>{4});
  Click(1, Qt::ControlModifier);
  Click(6, Qt::ControlModifier);
  EXPECT_EQ(Selected(), (std::vector<int>{1, 4, 6}));
  Click(4, Qt::ControlModifier);
  EXPECT_EQ(Selected(), (std::vector<int>{1, 6}));

  // A press on a selected tile keeps the selection and drags it once the pointer moves; a mere click drags nothing
  // and chooses that tile alone.
  QSignalSpy drags(&view, &TileView::DragRequested);
  const QPoint moved = Centre(6) + QPoint(QApplication::startDragDistance(), 0);
  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, Centre(6));
  QMouseEvent move(QEvent::MouseMove, moved, view.viewport()->mapToGlobal(moved), Qt::NoButton, Qt::LeftButton, {});
  QCoreApplication::sendEvent(view.viewport(), &move);
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, moved);
  EXPECT_EQ(drags.count(), 1);
  EXPECT_EQ(Selected(), (std::vector<int>{1, 6}));
  Click(6);
  EXPECT_EQ(drags.count(), 1);
  EXPECT_EQ(Selected(), std::vector<int>{6});
  Click(1, Qt::ControlModifier);

  // Empty space: a click deselects everything, with Ctrl nothing.
  const QPoint empty = view.Grid().TileRect(9, view.Geometry().tile).topLeft() + QPoint(200, 40);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, empty);
  EXPECT_EQ(Selected(), (std::vector<int>{1, 6}));
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, empty);
  EXPECT_TRUE(Selected().empty());
}

TEST_F(TileViewTest, KeepsTheOrderOfSelection) {
  Click(5);
  Click(0, Qt::ControlModifier);
  Click(2, Qt::ControlModifier);
  EXPECT_EQ(Selected(), (std::vector<int>{0, 2, 5}));
  EXPECT_EQ(Selected(true), (std::vector<int>{5, 0, 2}));
}

TEST_F(TileViewTest, RubberBandSelectsWhatItTouches) {
  Click(0);
  // From the margin of tile 1, which no click hits, to the middle of tile 4 below it.
  const QPoint from = view.Grid().TileRect(1, view.Geometry().tile).topLeft() + QPoint(2, 2);
  const QPoint to = view.Grid().TileRect(4, view.Geometry().tile).center();
  Band(from, to);
  EXPECT_EQ(Selected(), (std::vector<int>{1, 4}));

  // The band reaches up to the pointer, not over it: ending on the first pixel that a click on tile 1 hits, it
  // touches only tile 0.
  const QPoint margin = view.Grid().TileRect(0, view.Geometry().tile).topLeft() + QPoint(2, 20);
  const QPoint edge(view.HitRect(1).left(), margin.y() + 10);
  Band(margin, edge);
  EXPECT_EQ(Selected(), std::vector<int>{0});
  Band(margin, edge + QPoint(1, 0));
  EXPECT_EQ(Selected(), (std::vector<int>{0, 1}));
}

TEST_F(TileViewTest, RightClickKeepsASelectionItFallsOn) {
  Click(2);
  Click(3, Qt::ControlModifier);
  QSignalSpy menus(&view, &TileView::ContextMenuRequested);
  QTest::mouseClick(view.viewport(), Qt::RightButton, {}, Centre(3));
  EXPECT_EQ(Selected(), (std::vector<int>{2, 3}));
  QTest::mouseClick(view.viewport(), Qt::RightButton, {}, Centre(7));
  EXPECT_EQ(Selected(), std::vector<int>{7});
  EXPECT_EQ(menus.count(), 2);
}

TEST_F(TileViewTest, CentresAPictureOnWholePixelsAndPagesByOneRowOfTiles) {
  QImage picture(33, 33, QImage::Format_RGB888);
  picture.fill(Qt::red);
  view.Tiles()[0].large = picture;
  view.viewport()->update();
  const QImage shown = view.viewport()->grab().toImage();
  const int margin = view.Geometry().margin;
  const int offset = (view.Geometry().box - 33) / 2;
  EXPECT_EQ(shown.pixelColor(margin + offset, margin + offset + 16), QColor(Qt::red));
  EXPECT_NE(shown.pixelColor(margin + offset - 1, margin + offset + 16), QColor(Qt::red));
  EXPECT_EQ(shown.pixelColor(margin + offset + 32, margin + offset + 32), QColor(Qt::red));
  EXPECT_NE(shown.pixelColor(margin + offset + 33, margin + offset + 16), QColor(Qt::red));

  ASSERT_GT(view.verticalScrollBar()->maximum(), view.Geometry().tile.height());
  QTest::keyClick(&view, Qt::Key_PageDown);
  EXPECT_EQ(view.verticalScrollBar()->value(), view.Geometry().tile.height());
  QTest::keyClick(&view, Qt::Key_PageUp);
  EXPECT_EQ(view.verticalScrollBar()->value(), 0);
}

// Home and End go to the start and the end sideways, which only a view narrower than a tile can scroll: the rows stay
// where they are, and no tile is chosen by them.
TEST_F(TileViewTest, HomeAndEndScrollSidewaysOnly) {
  Click(4);
  QTest::keyClick(&view, Qt::Key_PageDown);
  const int row = view.verticalScrollBar()->value();
  ASSERT_GT(view.verticalScrollBar()->maximum(), row);
  for (const Qt::Key key : {Qt::Key_End, Qt::Key_Home}) {
    QTest::keyClick(&view, key);
    EXPECT_EQ(view.verticalScrollBar()->value(), row) << key;
    EXPECT_EQ(Selected(), std::vector<int>{4}) << key;
  }

  view.resize(60, 300);
  view.Relayout();
  ASSERT_GT(view.horizontalScrollBar()->maximum(), 0) << "narrower than a tile";
  QTest::keyClick(&view, Qt::Key_End);
  EXPECT_EQ(view.horizontalScrollBar()->value(), view.horizontalScrollBar()->maximum());
  QTest::keyClick(&view, Qt::Key_Home);
  EXPECT_EQ(view.horizontalScrollBar()->value(), 0);
  EXPECT_EQ(Selected(), std::vector<int>{4});
}

TEST_F(WindowTilesTest, AClickOnTheSelectionKeepsThatTileAloneAndADoubleClickOpensTheTileUnderThePointer) {
  Click(1);
  Click(4, Qt::ControlModifier);
  Click(6, Qt::ControlModifier);
  ASSERT_EQ(Selected(), (std::vector<int>{1, 4, 6}));
  Click(4);
  EXPECT_EQ(Selected(), std::vector<int>{4});

  // A band may start on a selected tile.
  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, Centre(4));
  const QPoint to = Centre(5) + QPoint(0, 10);
  QMouseEvent move(QEvent::MouseMove, to, view.viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
  QCoreApplication::sendEvent(view.viewport(), &move);
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, to);
  EXPECT_EQ(Selected(), (std::vector<int>{4, 5}));

  // The first press of a double click with Ctrl takes tile 5 out of the selection; the tile opened is still 5.
  QSignalSpy opened(&view, &TileView::Activated);
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, Centre(5));
  ASSERT_EQ(opened.count(), 1);
  EXPECT_EQ(opened[0][0].toInt(), 5);
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, view.HitRect(9).topLeft() + QPoint(200, 40));
  EXPECT_EQ(opened.count(), 1) << "empty space opens nothing";
}

}  // namespace
}  // namespace skylarq
