/*
 * Drives the tools that draw shapes of points with made-up pointer and key events, then reads the
 * outcome from the layers stored with the document. While a shape is being drawn it belongs to the
 * canvas's editing overlay; it reaches the document when the right button ends it or, for shapes
 * with a fixed number of points, at the last press. Later tests change vertices of a finished
 * shape, check undo, and send drawn shapes through a saved file. A window must be open and a tool
 * chosen before any event is sent, as the helpers use the canvas's current tool directly.
 */
#include "viewer/measure/poly_tool.h"

#include <QLineEdit>

#include "tests/viewer/formats/test_images.h"
#include "tests/viewer/support/shell/shell_test.h"
#include "viewer/files/files.h"
#include "viewer/measure/creation_tools.h"
#include "viewer/measure/layer_overlay.h"
#include "viewer/measure/measure_layers.h"
#include "viewer/measure/model/layer_block.h"
#include "viewer/measure/model/poly.h"
#include "viewer/measure/model/values.h"
#include "viewer/view/image_commands.h"
#include "viewer/view/image_window.h"

namespace skylarq {
namespace {

class PolyToolTest : public ShellTest {
 protected:
  PolyToolTest() { StartShell({RegisterImageView, RegisterFiles, RegisterMeasureLayers, RegisterMeasureCanvas}); }

  ImageWindow& Still(int width = 640, int height = 480) {
    auto* window =
        dynamic_cast<ImageWindow*>(shell->OpenImageWindow({.image = Share(NoiseImage(width, height, {24}))}));
    EXPECT_TRUE(window);
    // At() gives the view and image positions as equal, which holds only at this zoom.
    window->Canvas().SetZoom({1, 1});
    return *window;
  }

  // The half added to each coordinate aims at the middle of the pixel: (100, 100) is sent as
  // (100.5, 100.5) and is stored as (100, 100).
  static PointerEvent At(QPoint p, Qt::MouseButton button = Qt::NoButton, Qt::KeyboardModifiers keys = {}) {
    // The view point follows the image point, as at zoom 1 without scrolling.
    return {.image = QPointF(p) + QPointF(0.5, 0.5), .view = p, .zoom = {1, 1}, .button = button, .modifiers = keys};
  }

  /// A press and a release at each point, with the pointer moved there in between, as a user clicks.
  void Click(ImageWindow& window, std::initializer_list<QPoint> points, Qt::KeyboardModifiers keys = {}) {
    Overlay& tool = *window.Canvas().Tool();
    for (const QPoint p : points) {
      tool.Hover(At(p, Qt::NoButton, keys));
      // A release is sent only if the tool took the press, so a refused press leaves no stray
      // release behind.
      if (tool.Press(At(p, Qt::LeftButton, keys))) tool.Release(At(p, Qt::LeftButton, keys));
    }
  }

  // Sends no hover first, so the floating point stays where the last click left it.
  void RightClick(ImageWindow& window, QPoint p, Qt::KeyboardModifiers keys = {}) {
    Overlay& tool = *window.Canvas().Tool();
    if (tool.Press(At(p, Qt::RightButton, keys))) tool.Release(At(p, Qt::RightButton, keys));
  }

  // Null until a first shape has been stored, which the tests use to show that a drawing has not
  // yet reached the document.
  std::shared_ptr<const LayerSet> Layers(ImageWindow& window) {
    return window.Document()->AnnotationAs<LayerSet>(kMeasureLayers);
  }

  /// The one object of the document's layers, which must be a shape of points.
  const PolyMobj* Only(ImageWindow& window) {
    // The pointer returned stays valid only while the document holds this set, since the local
    // share ends with the call. Call again after each edit or undo. Null also when there are two
    // objects or more, so a non-null result proves that no second shape was made.
    const auto set = Layers(window);
    if (!set || set->CountObjects() != 1) return nullptr;
    return dynamic_cast<const PolyMobj*>(&set->LayerAt(0).At(0));
  }

  // True while a shape is under way, including the time between the two lists of a two-contour
  // shape.
  bool Editing(ImageWindow& window) { return window.Canvas().FindOverlay<LayerSetOverlay>()->IsEditing(); }

  const std::vector<QPoint> kSquare{{100, 100}, {200, 100}, {200, 200}, {100, 200}};
};

TEST_F(PolyToolTest, APolygonTakesAVertexAtEachPressAndEndsAtTheRightButton) {
  ImageWindow& window = Still();
  shell->ChooseTool("poly");
  Click(window, {{100, 100}, {200, 100}, {200, 200}, {100, 200}});
  EXPECT_FALSE(Layers(window)) << "nothing reaches the document while it is drawn";
  RightClick(window, {300, 300});
  const PolyMobj* polygon = Only(window);
  ASSERT_TRUE(polygon);
  EXPECT_EQ(polygon->points, kSquare) << "the floating point is dropped";
  EXPECT_TRUE(polygon->finished);
  EXPECT_TRUE(window.Document()->CanUndo());

  // The chosen tool carries over to a window opened later, so it is not chosen again.
  ImageWindow& other = Still();
  Click(other, {{100, 100}, {200, 100}});
  RightClick(other, {300, 300});
  EXPECT_FALSE(Layers(other)) << "two vertices make no polygon";
  EXPECT_FALSE(Editing(other));
}

TEST_F(PolyToolTest, FixedCountShapesEndByThemselvesAndTheRightButtonStepsBack) {
  struct Case {
    const char* tool;
    int presses;
  };
  for (const Case c : {Case{"ellipse5p", 5}, Case{"ellipse3p", 3}, Case{"rect3", 3}}) {
    SCOPED_TRACE(c.tool);
    ImageWindow& window = Still();
    shell->ChooseTool(c.tool);
    // The first four points lie on a circle of radius 100 about (300, 200), and the fifth nearly
    // so, which gives five points that an ellipse can pass through. The first three form a right
    // angle at (400, 200), which suits the rectangle and the three-point ellipse.
    const QPoint presses[] = {{300, 100}, {400, 200}, {300, 300}, {200, 200}, {371, 271}};
    for (int i = 0; i < c.presses; ++i) {
      // Checked before every press, so it is the last press alone that stores the shape.
      EXPECT_FALSE(Layers(window)) << i;
      Click(window, {presses[i]});
    }
    const PolyMobj* shape = Only(window);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->HandleCount(), c.presses);
    EXPECT_TRUE(shape->IsMeasurement());
  }

  ImageWindow& window = Still();
  shell->ChooseTool("rect3");
  Click(window, {{100, 100}, {200, 100}});
  // Takes back the second point, (200, 100), and keeps the first. The shape is still under way,
  // and the next two clicks supply the second and third points; neither (200, 100) nor (150, 150)
  // may appear in the result.
  RightClick(window, {150, 150});
  EXPECT_TRUE(Editing(window));
  window.Canvas().Tool()->Hover(At({160, 100}));
  Click(window, {{160, 100}, {160, 140}});
  const PolyMobj* rect = Only(window);
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->points, (std::vector<QPoint>{{100, 100}, {160, 100}, {160, 140}}));
}

TEST_F(PolyToolTest, TwoContourShapesTakeTheOuterThenTheInnerList) {
  ImageWindow& window = Still();
  shell->ChooseTool("ncr1");
  Click(window, {{100, 100}, {120, 100}, {120, 120}, {100, 120}});
  // Ends the outer list. The place of the press does not matter, as no vertex is made from it.
  RightClick(window, {0, 0});
  EXPECT_TRUE(Editing(window)) << "the inner list follows";
  Click(window, {{105, 105}});
  RightClick(window, {0, 0});
  EXPECT_TRUE(Editing(window)) << "an inner list of one point is emptied and started again";
  Click(window, {{105, 105}, {115, 105}, {115, 115}, {105, 115}});
  RightClick(window, {0, 0});
  const PolyMobj* ncr = Only(window);
  ASSERT_TRUE(ncr);
  EXPECT_EQ(ncr->points.size(), 4u);
  // Four and not five: the lone (105, 105) of the abandoned inner list is gone, while the outer
  // list was kept.
  EXPECT_EQ(ncr->points2.size(), 4u);
  // The outer square has an area of 400 and the inner one 100. The ratio is the inner area over
  // the ring between them, 100 / 300.
  EXPECT_EQ(FormatNcr(*ncr), "0.33");

  shell->ChooseTool("polyhollowness");
  ImageWindow& hollow = Still();
  Click(hollow, {{100, 100}, {120, 100}, {120, 120}, {100, 120}});
  RightClick(hollow, {0, 0});
  Click(hollow, {{105, 105}, {115, 105}, {115, 115}, {105, 115}});
  RightClick(hollow, {0, 0});
  ASSERT_TRUE(Only(hollow));
  // The document hands out its layers as const, so the display and the label mix are set on a
  // copy.
  LayerSet shown(*Layers(hollow));
  shown.SetDisplay({.showUnit = true});
  Mobj& object = shown.LayerAt(0).At(0);
  object.labelMix = LabelBit(LabelValueId::Hollowness);
  // Hollowness is the inner area over the whole outer one, 100 / 400, unlike the ratio above,
  // which divides by the ring.
  EXPECT_EQ(object.ComposeLabel(), "25.00%");
}

TEST_F(PolyToolTest, AFreehandCurveTakesThePressTheSpacedDragAndTheRelease) {
  ImageWindow& window = Still();
  shell->ChooseTool("curve1");
  Overlay& tool = *window.Canvas().Tool();
  ASSERT_TRUE(tool.Press(At({10, 10}, Qt::LeftButton)));
  // Spacing is measured from the last point kept. From 10, the move to 12 is too short and 14 is
  // kept; from 14, the move to 15 is too short and 19 is kept.
  for (const QPoint p : {QPoint(12, 10), QPoint(14, 10), QPoint(15, 10), QPoint(19, 10)}) tool.Drag(At(p));
  // The release point is kept although it is only one pixel from (19, 10), so the curve ends where
  // the button was let go.
  tool.Release(At({20, 10}, Qt::LeftButton));
  ASSERT_TRUE(tool.Press(At({20, 10}, Qt::LeftButton))) << "a press where the last one was adds nothing";
  tool.Release(At({20, 10}, Qt::LeftButton));
  RightClick(window, {0, 0});
  const PolyMobj* curve = Only(window);
  ASSERT_TRUE(curve);
  EXPECT_EQ(curve->points, (std::vector<QPoint>{{10, 10}, {14, 10}, {19, 10}, {20, 10}}));
}

TEST_F(PolyToolTest, FreehandToolsRefuseAPictureTheirPointsCannotBeStoredFor) {
  ImageWindow& wide = Still(32800, 4);
  shell->ChooseTool("poly2");
  // The press lies inside the picture, and the same one is accepted by the next tool, so it is the
  // width of the picture together with the freehand tool that leads to the refusal.
  Click(wide, {{10, 1}});
  EXPECT_FALSE(Editing(wide));
  shell->ChooseTool("poly");
  Click(wide, {{10, 1}});
  EXPECT_TRUE(Editing(wide)) << "clicked points are stored at full width";
}

TEST_F(PolyToolTest, CtrlInsertsAVertexThatFollowsTheDragAndShiftRightRemovesOne) {
  ImageWindow& window = Still();
  shell->ChooseTool("poly");
  Click(window, {{100, 100}, {200, 100}, {200, 200}});
  RightClick(window, {0, 0});
  ASSERT_EQ(Only(window)->points.size(), 3u);

  // Ctrl with the right button removes the vertex under the pointer, but not when fewer than three
  // would be left.
  RightClick(window, {200, 100}, Qt::ControlModifier);
  EXPECT_EQ(Only(window)->points.size(), 3u) << "a triangle keeps its vertices";

  Overlay& tool = *window.Canvas().Tool();
  // Ctrl with the left button on a vertex inserts a new one after it, which then follows the drag.
  // The order matters: placed before (200, 200) instead, (100, 200) would make the outline cross
  // itself.
  ASSERT_TRUE(tool.Press(At({200, 200}, Qt::LeftButton, Qt::ControlModifier)));
  tool.Drag(At({100, 200}));
  tool.Release(At({100, 200}, Qt::LeftButton));
  EXPECT_EQ(Only(window)->points, kSquare) << "the new vertex comes after the one pressed, where it was dropped";

  RightClick(window, {200, 100}, Qt::ControlModifier);
  EXPECT_EQ(Only(window)->points, (std::vector<QPoint>{{100, 100}, {200, 200}, {100, 200}}));
  // Brings back the removed vertex but leaves the earlier insertion in place, since the two are
  // separate steps.
  window.Document()->Undo();
  EXPECT_EQ(Only(window)->points, kSquare) << "each edit of the vertices is one undo step";
}

TEST_F(PolyToolTest, AnInsertedVertexReleasedOutsideThePictureIsPutDownByTheNextPress) {
  ImageWindow& window = Still();
  shell->ChooseTool("poly");
  Click(window, {{100, 100}, {200, 100}, {200, 200}});
  RightClick(window, {0, 0});
  Overlay& tool = *window.Canvas().Tool();
  ASSERT_TRUE(tool.Press(At({200, 200}, Qt::LeftButton, Qt::ControlModifier)));
  tool.Drag(At({150, 300}));
  // The picture is 480 pixels high, so y = 900 is below it. The new vertex is not put down there
  // and goes on following the pointer after the button is up.
  tool.Release(At({150, 900}, Qt::LeftButton));
  // The tool takes this press, but the vertex is still held afterwards; the press at (100, 200) is
  // the one that places it.
  ASSERT_TRUE(tool.Press(At({150, 900}, Qt::LeftButton))) << "beyond the picture too";
  tool.Release(At({150, 900}, Qt::LeftButton));
  tool.Hover(At({100, 200}));
  ASSERT_TRUE(tool.Press(At({100, 200}, Qt::LeftButton)));
  tool.Release(At({100, 200}, Qt::LeftButton));
  // Had the vertex been put down earlier, the last press would have started a new polygon.
  EXPECT_FALSE(Editing(window)) << "no shape begun";
  ASSERT_TRUE(Only(window)) << "the polygon alone";
  EXPECT_EQ(Only(window)->points, kSquare);
  EXPECT_TRUE(Only(window)->finished);
  window.Document()->Undo();
  EXPECT_EQ(Only(window)->points.size(), 3u) << "the insertion is one undo step";
}

TEST_F(PolyToolTest, DeleteDropsTheShapeBeingDrawnAndKeepsTheSelection) {
  ImageWindow& window = Still();
  shell->ChooseTool("poly");
  Click(window, {{100, 100}, {200, 100}, {200, 200}});
  RightClick(window, {0, 0});
  // Starts a second polygon while the first is stored and selected, so Delete has two possible
  // targets.
  Click(window, {{300, 300}, {400, 300}});
  Overlay& tool = *window.Canvas().Tool();
  const QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  EXPECT_TRUE(tool.KeyPress(press));
  EXPECT_FALSE(Editing(window));
  ASSERT_TRUE(Only(window));
  // The answer is set up before the key press, because the question is asked while the key is
  // being handled.
  dialogs.Press("No");
  EXPECT_TRUE(tool.KeyPress(press)) << "Delete is then the Edit menu's, which asks first";
  EXPECT_TRUE(Only(window)) << "the selected polygon stays";
}

TEST_F(PolyToolTest, AHalfMadeShapeHoldsOtherWindowsAndADoubleClickWaitsForIt) {
  ImageWindow& window = Still();
  shell->ChooseTool("poly");
  Overlay& tool = *window.Canvas().Tool();
  // Stands for a field outside the image window.
  QLineEdit elsewhere;
  const auto type = [&elsewhere] {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    // Sending through the application lets its event filters see the key first, which calling the
    // field's own handler would skip.
    QCoreApplication::sendEvent(&elsewhere, &key);
    return elsewhere.text();
  };
  Click(window, {{100, 100}, {200, 100}, {200, 200}});
  EXPECT_EQ(type(), "") << "held while the shape is half made";
  // The point lies on the edge from (100, 100) to (200, 100), so the later double click finds the
  // finished polygon there.
  EXPECT_FALSE(tool.DoubleClick(At({150, 100}, Qt::LeftButton)));
  RightClick(window, {0, 0});
  // One letter and not two: the key typed during the drawing was dropped, not kept for later.
  EXPECT_EQ(type(), "a") << "let go once it is whole";
  EXPECT_TRUE(tool.DoubleClick(At({150, 100}, Qt::LeftButton))) << "the object under it is edited";
}

TEST_F(PolyToolTest, EveryShapeIsSavedInATiffAndReadBackTheSame) {
  ImageWindow& window = Still();
  // One shape to draw: the tool, its one or two lists of points, and whether a right press must
  // end each list. Shapes with a fixed number of points end by themselves and get none.
  struct Drawing {
    const char* tool;
    std::vector<QPoint> outer;
    std::vector<QPoint> inner;  ///< of the two-contour shapes
    bool endsAtTheRightButton = true;
  };
  const Drawing drawn[] = {
      {"poly", {{10, 10}, {60, 10}, {60, 60}}},
      {"poly2", {{70, 10}, {120, 10}, {120, 60}, {80, 50}}},
      {"curve2", {{130, 10}, {180, 10}, {180, 60}}},
      {"curve1", {{190, 10}, {240, 10}, {240, 60}}},
      {"linemulti", {{250, 10}, {300, 60}, {320, 80}}},
      {"rect3", {{10, 100}, {60, 100}, {60, 140}}, {}, false},
      {"ellipse3p", {{70, 100}, {120, 100}, {120, 140}}, {}, false},
      {"ellipse5p", {{200, 100}, {250, 150}, {200, 200}, {150, 150}, {235, 185}}, {}, false},
      {"polyhollowness", {{300, 100}, {400, 100}, {400, 200}}, {{320, 120}, {380, 120}, {380, 180}}},
      {"ncr1", {{300, 300}, {400, 300}, {400, 400}}, {{320, 320}, {380, 320}, {380, 380}}},
      {"ncr2", {{100, 300}, {200, 300}, {200, 400}, {100, 400}}, {{120, 320}, {180, 320}, {180, 380}, {120, 380}}},
  };
  for (const Drawing& drawing : drawn) {
    shell->ChooseTool(drawing.tool);
    for (const std::vector<QPoint>* list : {&drawing.outer, &drawing.inner}) {
      // Skips the missing inner list entirely, so a shape with one contour is not sent a second
      // right press.
      if (list->empty()) continue;
      for (const QPoint p : *list) Click(window, {p});
      if (drawing.endsAtTheRightButton) RightClick(window, {0, 0});
    }
    EXPECT_FALSE(Editing(window)) << drawing.tool;
  }
  // This share keeps the drawn layers alive after the window is closed, for the comparison at the
  // end.
  const auto set = Layers(window);
  ASSERT_TRUE(set);
  ASSERT_EQ(set->CountObjects(), static_cast<int>(std::size(drawn)));

  const QString path = TempPath("shapes.tif");
  SaveAs(path);
  // The window reference must not be used from here on. Closing first makes the reopened picture
  // come from the file.
  RunCommand("window.close");
  shell->OpenPath(path);
  auto* opened = dynamic_cast<ImageWindow*>(shell->ActiveWindow());
  ASSERT_TRUE(opened);
  const auto read = Layers(*opened);
  ASSERT_TRUE(read);
  // Comparing the written blocks covers whatever the block stores for all the shapes at once,
  // including their order.
  EXPECT_EQ(WriteLayerSetBlock(*read), WriteLayerSetBlock(*set));
}

}  // namespace
}  // namespace skylarq
