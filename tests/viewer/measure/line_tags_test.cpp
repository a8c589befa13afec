// The tags of line measurements under the select tool of a real image window.

#include <gtest/gtest.h>

#include "tests/viewer/measure/measure_window_test.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/creation_tools.h"
#include "viewer/measure/layer_overlay.h"
#include "viewer/measure/measure_layers.h"
#include "viewer/measure/model/line2.h"
#include "viewer/view/image_commands.h"
#include "viewer/view/image_window.h"

namespace skylarq {
namespace {

class LineTagsTest : public MeasureWindowTest {
 protected:
  ImageWindow& Still(Zoom zoom) { return NoiseStill(zoom); }

  PointerEvent At(ImageWindow& window, QPointF image) const {
    const Viewport& view = window.Canvas().View();
    return {.image = image, .view = view.ToView(image).toPoint(), .zoom = view.GetZoom(), .button = Qt::LeftButton};
  }

  /// Places each point with a click of the tool in use.
  void Click(ImageWindow& window, std::initializer_list<QPointF> points) {
    for (const QPointF point : points) {
      Overlay& tool = *window.Canvas().Tool();
      ASSERT_TRUE(tool.Press(At(window, point)));
      tool.Release(At(window, point));
    }
  }

  /// A drag of the tool in use from `from` to `to` in `steps` equal moves.
  void Drag(ImageWindow& window, QPointF from, QPointF to, int steps) {
    Overlay& tool = *window.Canvas().Tool();
    ASSERT_TRUE(tool.Press(At(window, from)));
    for (int step = 1; step <= steps; ++step) tool.Drag(At(window, from + (to - from) * step / steps));
    tool.Release(At(window, to));
  }

  const Line2Mobj& Lines(ImageWindow& window, int index = 0) const {
    const auto set = window.Document()->AnnotationAs<LayerSet>(kMeasureLayers);
    return dynamic_cast<const Line2Mobj&>(set->LayerAt(0).At(index));
  }
};

TEST_F(LineTagsTest, TheDimensionLineOfTwoParallelsFollowsTheDragAlongTheFirstLineAsOneStepToUndo) {
  for (const Zoom zoom : {Zoom{1, 1}, Zoom{2, 1}}) {
    SCOPED_TRACE(zoom.numerator);
    ImageWindow& window = Still(zoom);
    shell->ChooseTool("parallel2");
    // The first line falls by one pixel in two, so the dimension line starts from its middle (150, 400).
    Click(window, {QPointF(50, 350), QPointF(250, 450), QPointF(80, 300), QPointF(300, 390)});
    ASSERT_EQ(Lines(window).pointCount, 4);
    EXPECT_EQ(Lines(window).points[3], QPoint(292, 406));
    shell->ChooseTool("objects");

    // A press on the dimension line from (150, 400) to its foot (176, 348), dragged 40 pixels to the right in eight
    // moves: it slides along the first line, and the shift across it is not kept.
    Drag(window, {156, 388}, {196, 398}, 8);
    EXPECT_EQ(Lines(window).offset2, QPoint(40, 0));
    const ImageDocument& document = *window.Document();
    EXPECT_EQ(document.History()[document.CurrentStep()].label, Tr("ids_undomoveobjects"));
    window.Document()->Undo();
    EXPECT_EQ(Lines(window).offset2, QPoint(0, 0));
  }
}

TEST_F(LineTagsTest, TheTagsOfPerpendicularsAndOfAPointsDistanceAreDraggedBeforeTheyWerePainted) {
  for (const Zoom zoom : {Zoom{1, 1}, Zoom{2, 1}}) {
    SCOPED_TRACE(zoom.numerator);
    ImageWindow& window = Still(zoom);
    // Scrolled, so that the view's origin is not the picture's.
    window.Canvas().CentreOn({400, 300});
    const Viewport& view = window.Canvas().View();
    const auto press = [&](QPointF image, QPointF viewShift) { return view.ToImage(view.ToView(image) + viewShift); };

    // Two perpendicular segments: the second length stands above p2, moved by the drag.
    shell->ChooseTool("vertical4");
    Click(window, {QPointF(400, 300), QPointF(600, 300), QPointF(500, 250), QPointF(510, 400)});
    ASSERT_EQ(Lines(window).points[3], QPoint(500, 400));
    shell->ChooseTool("objects");
    const QPointF onSecond = press({500, 250}, {12, -6});
    Drag(window, onSecond, onSecond + QPointF(40, 10), 4);
    EXPECT_EQ(Lines(window).offset2, QPoint(40, 10));

    // A point's distance from a line: its tag stands at the middle of the perpendicular from (400, 200).
    shell->ChooseTool("parallel3");
    Click(window, {QPointF(300, 100), QPointF(500, 100), QPointF(400, 200)});
    shell->ChooseTool("objects");
    const QPointF onTag = press({400, 150}, {12, 0});
    Drag(window, onTag, onTag + QPointF(20, 10), 4);
    EXPECT_EQ(Lines(window, 1).labelOffset, QPoint(20, 10));
  }
}

}  // namespace
}  // namespace skylarq
