/*
 * Drives a layer set of 640 x 480 image pixels through its public calls and checks layers, groups,
 * selection, drawing order, labels, and the byte blocks it is saved to and pasted from. Objects go
 * in through the current layer and are afterwards named by handle, while a listener records the
 * codes the set sends, so a test can check both the new state and what was told. A layer has to be
 * current before objects are added, and labels have to be laid out before their rectangles mean
 * anything. The block tests reuse the same fixture; where they alter bytes by hand they seal the
 * block again, unless the broken digest is itself the case.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <array>
#include <map>

#include "tests/viewer/support/model/model_test.h"
#include "viewer/calibration/measure_defaults.h"
#include "viewer/measure/model/circle.h"
#include "viewer/measure/model/layer_block.h"
#include "viewer/measure/model/layer_set.h"
#include "viewer/measure/model/point.h"
#include "viewer/measure/model/rect.h"
#include "viewer/measure/model/values.h"

namespace skylarq {
namespace {

/// A set of a 640 x 480 image that records what it tells.
class LayerSetTest : public ModelTest {
 protected:
  // The image rectangle is set before the listener, so `codes` starts empty whatever that call may
  // tell. The listener holds `this`, which is sound because the set is a member and goes away with
  // the fixture.
  LayerSetTest() {
    set.SetImageRect({0, 0, 640, 480});
    set.SetListener(
        [this](LayerCode code, const LayerSet&, const ObjectChange& change) {
          codes.push_back(code);
          last = change;
        },
        [this] { ++modified; });
  }

  // Needs a current layer; without one the result is kNoObject.
  ObjectHandle AddPoint(QPoint at) {
    std::unique_ptr<Mobj> point = std::make_unique<PointMobj>(at);
    // An unfinished object counts as still being created: aborting deletes it and a written block
    // leaves it out.
    point->finished = true;
    return set.AddToCurrentLayer(point);
  }

  /// Points at x = 0, 10, 20...; their handles.
  std::vector<ObjectHandle> AddPoints(int count) {
    std::vector<ObjectHandle> handles;
    handles.reserve(count);
    for (int i = 0; i < count; ++i) handles.push_back(AddPoint({10 * i, 5}));
    return handles;
  }

  /// The x of each object of the current layer, in drawing order.
  std::vector<int> Order() const {
    std::vector<int> xs;
    const Layer& layer = *set.CurrentLayer();
    xs.reserve(layer.Count());
    // Dividing by 10 turns x back into the number the point had in AddPoints, so x = 30 reads as
    // 3. This holds only for points from AddPoints that have not been moved.
    for (int i = 0; i < layer.Count(); ++i) xs.push_back(layer.At(i).box.x1 / 10);
    return xs;
  }

  // The default type is not empty, which makes this a custom measurement: it can be reordered as a
  // whole but does not count as a group the user combined. A failed assertion here leaves only
  // this helper, and the test goes on.
  void Group(std::vector<ObjectHandle> members, std::string type = "abc") {
    ASSERT_TRUE(set.CurrentLayer()->AddGroup({.typeName = std::move(type), .members = std::move(members)}));
  }

  void SelectOnly(const std::vector<ObjectHandle>& objects) {
    set.ClearSelection(false);
    // The third argument adds to what is selected already. Without it each object would replace
    // the one before, and the order of `objects` would not become the order of the selection.
    for (ObjectHandle object : objects) set.Select(object, false, true);
  }

  LayerSet set;
  // Grows in the order of telling; tests clear it just before the call they are interested in.
  std::vector<LayerCode> codes;
  // Holds the latest change only, so it has to be read before the next call that tells something.
  ObjectChange last;
  int modified = 0;
};

// A new layer becomes the current one, so after two additions index 1 is current, and 2, equal to
// the count, is the first index out of range.
TEST_F(LayerSetTest, TheCurrentLayerIsNeitherDeletedNorHidden) {
  set.AddLayer("A");
  set.AddLayer("B");
  EXPECT_EQ(set.CurrentIndex(), 1);
  EXPECT_EQ(set.DeleteLayer(1), LayerRefusal::CurrentLayer);
  EXPECT_EQ(set.DeleteLayer(2), LayerRefusal::OutOfRange);
  EXPECT_FALSE(set.ToggleLayerVisible(1));
  EXPECT_TRUE(set.ToggleLayerVisible(0));
  EXPECT_FALSE(set.LayerAt(0).IsVisible());

  // With B current at 1, removing A at 0 shifts B to 0. The index has to follow, or it would point
  // past the one layer left.
  EXPECT_EQ(set.DeleteLayer(0), LayerRefusal::None);
  EXPECT_EQ(set.CurrentIndex(), 0) << "a layer below the current one moves it down";
  EXPECT_EQ(set.LayerAt(0).Name(), "B");
  EXPECT_EQ(codes.back(), LayerCode::LayerDeleted);

  set.DeleteAllLayers();
  // Index 0 is out of range here as well; the emptiness of the set is the reason that is reported.
  EXPECT_EQ(set.DeleteLayer(0), LayerRefusal::NoLayers);
}

TEST_F(LayerSetTest, ChoosingNoLayerTellsThePreviousAndNoneAndShowsTheNewOne) {
  set.AddLayer("A");
  set.AddLayer("B");
  set.SetCurrentLayer(0);
  // Layer 1 can be hidden here only because layer 0 was made current first.
  set.ToggleLayerVisible(1);
  set.SetCurrentLayer(2);
  // An index past the last layer, here 2 of 2, stands for no layer and is kept as -1. The change
  // tells the old index and the new one, 0 and -1.
  EXPECT_EQ(set.CurrentIndex(), -1);
  EXPECT_EQ(codes.back(), LayerCode::CurrentLayer);
  EXPECT_EQ(last.indices, (std::vector{0, -1}));
  set.SetCurrentLayer(1);
  EXPECT_TRUE(set.LayerAt(1).IsVisible());
}

// Adding and renaming treat a name that is too long differently: adding still makes the layer and
// leaves its name empty, while renaming reports false and keeps the old name.
TEST_F(LayerSetTest, LayerNamesOfMoreThanSixtyTwoCharactersAreNotTaken) {
  EXPECT_EQ(set.AddLayer(QString(62, 'a')).Name(), QString(62, 'a'));
  EXPECT_EQ(set.AddLayer(QString(63, 'a')).Name(), "");
  EXPECT_FALSE(set.RenameLayer(0, QString(63, 'b')));
  EXPECT_EQ(set.LayerAt(0).Name(), QString(62, 'a'));
}

// The pointer is passed by reference and emptied only when a layer takes the object, so a refused
// object can be offered again once EnsureCurrentLayer has provided a layer.
TEST_F(LayerSetTest, AnObjectWaitsWithItsCallerForACurrentLayer) {
  std::unique_ptr<Mobj> point = std::make_unique<PointMobj>(QPoint(1, 1));
  EXPECT_EQ(set.AddToCurrentLayer(point), kNoObject);
  EXPECT_TRUE(point) << "the caller keeps it";
  set.EnsureCurrentLayer();
  EXPECT_NE(set.AddToCurrentLayer(point), kNoObject);
  EXPECT_EQ(codes.back(), LayerCode::ObjectAdded);
  EXPECT_EQ(set.CountObjects(), 1);
}

// A group goes as a whole instead of shrinking. Deleting p[1] ends the first two groups, and the
// third stays although p[2] was also in one of those removed. AddGroup accepts such overlapping
// groups; CombineSelection does not.
TEST_F(LayerSetTest, DeletingAnObjectRemovesEveryGroupThatHoldsIt) {
  set.AddLayer();
  const std::vector<ObjectHandle> p = AddPoints(4);
  Group({p[0], p[1]});
  Group({p[2], p[1]});
  Group({p[2], p[3]});
  set.DeleteObject(p[1]);
  ASSERT_EQ(set.CurrentLayer()->Groups().size(), 1u);
  EXPECT_EQ(set.CurrentLayer()->Groups()[0].members, (std::vector{p[2], p[3]}));
  EXPECT_EQ(Order(), (std::vector{0, 2, 3}));
}

TEST_F(LayerSetTest, CombinedObjectsComeApartWhateverTheOrderOfSelecting) {
  set.AddLayer();
  const std::vector<ObjectHandle> p = AddPoints(5);
  SelectOnly({p[2], p[0], p[1]});
  ASSERT_TRUE(set.CombineSelection());
  EXPECT_EQ(set.CurrentLayer()->Groups().back().members, (std::vector{p[2], p[0], p[1]})) << "in selecting order";
  EXPECT_FALSE(set.CombineSelection()) << "each object is in one group at most";
  const struct {
    std::vector<ObjectHandle> selected;
    bool can;
  } kCases[] = {
      {{p[0], p[1], p[2]}, true}, {{p[1], p[2], p[0]}, true}, {{p[0], p[1]}, false}, {{p[0], p[1], p[2], p[3]}, false}};
  // Uncombining is offered when the selection is exactly the members of the group, in whatever
  // order. Two of the three are too few, and p[3] beside all three is one too many.
  for (const auto& [selected, can] : kCases) {
    SelectOnly(selected);
    EXPECT_EQ(set.CanUncombineSelection(), can) << selected.size();
  }
  Group({p[3], p[4]});
  SelectOnly({p[3], p[4]});
  EXPECT_FALSE(set.CanUncombineSelection()) << "a custom measurement is not the user's group";

  SelectOnly({p[1], p[2], p[3]});
  // UncombineSelection asks for less than CanUncombineSelection: a group goes as soon as its first
  // member is selected, with or without a type. p[2] heads {2, 0, 1} and p[3] heads {3, 4}, so
  // both go although p[0] and p[4] are not selected.
  EXPECT_EQ(set.UncombineSelection(), 2) << "the first member of both is selected";
  EXPECT_TRUE(set.CurrentLayer()->Groups().empty());
  SelectOnly({p[4]});
  EXPECT_FALSE(set.CombineSelection()) << "one object makes no group";
}

// The callback does the copying and its result decides about the deletion. After a false result
// the objects and the selection are both left, which is why the second cut works without selecting
// again.
TEST_F(LayerSetTest, ACutDeletesOnlyWhatWasCopied) {
  set.AddLayer();
  const std::vector<ObjectHandle> p = AddPoints(2);
  set.Select(p[0], false);
  EXPECT_FALSE(set.CutSelection([](const LayerSet&) { return false; }));
  EXPECT_EQ(set.CountObjects(), 2);
  QByteArray copied;
  EXPECT_TRUE(set.CutSelection([&copied](const LayerSet& from) {
    copied = WriteClipboardBlock(from);
    return !copied.isEmpty();
  }));
  EXPECT_EQ(Order(), (std::vector{1}));
  EXPECT_TRUE(set.Selection().empty());
}

TEST_F(LayerSetTest, SelectingAMemberWithItsGroupTakesTheGroupInMemberOrder) {
  set.AddLayer();
  const std::vector<ObjectHandle> p = AddPoints(3);
  Group({p[2], p[0], p[1]});
  codes.clear();
  // The fourth argument brings in the rest of the group. The selection takes the members' order in
  // the group, not the clicked object first, and three selected objects are told by one pair of
  // codes.
  set.Select(p[0], true, false, true);
  EXPECT_EQ(set.Selection(), (std::vector{p[2], p[0], p[1]}));
  EXPECT_EQ(codes, (std::vector{LayerCode::Selection, LayerCode::SelectionKept}));
  codes.clear();
  set.Select(p[1], true, true, true);
  EXPECT_TRUE(codes.empty()) << "nothing new was selected";

  // Starting a drag on a member narrows the selection from the three members to that one object.
  EXPECT_EQ(set.SelectForDrag(p[0], QPointF(0, 5)), -1);
  EXPECT_EQ(set.Selection(), (std::vector{p[0]}));
}

TEST_F(LayerSetTest, ARubberBandSelectsWhatLiesWhollyInsideAtAnyZoom) {
  set.AddLayer();
  const ObjectHandle near = AddPoint({100, 100});
  const ObjectHandle far = AddPoint({400, 300});
  struct Case {
    Zoom zoom;
    QPoint scroll;
    QRect band;  // view coordinates
  };
  // View coordinates are image coordinates times the zoom plus the scroll. At 1/4, (100, 100)
  // becomes 25 + 10 = 35, inside 20 to 50, and (400, 300) becomes (110, 85), outside. At 4/1 the
  // first becomes 400 - 300 = 100, inside 50 to 200, and the second (1300, 900).
  for (const Case& c : {Case{{1, 4}, {10, 10}, QRect(QPoint(20, 20), QPoint(50, 50))},
                        Case{{4, 1}, {-300, -300}, QRect(QPoint(50, 50), QPoint(200, 200))}}) {
    set.SetView(c.zoom, c.scroll);
    set.ClearSelection(false);
    set.SelectInRect(c.band, false);
    EXPECT_EQ(set.Selection(), (std::vector{near})) << c.zoom.numerator << "/" << c.zoom.denominator;
  }
  set.SelectAll();
  EXPECT_EQ(set.Selection(), (std::vector{near, far}));
}

TEST_F(LayerSetTest, AGroupLabelDraggedPastTheEdgeStopsAtIt) {
  set.AddLayer();
  const std::vector<ObjectHandle> p = AddPoints(2);
  set.SetView({4, 1}, {0, 0});
  ObjectGroup group{.labelRect = QRect(QPoint(2400, 1800), QPoint(2480, 1840)), .members = {p[0], p[1]}};
  ASSERT_TRUE(set.CurrentLayer()->AddGroup(group));
  set.Select(p[0], false);
  // Passed by reference and shortened to the distance the label could really move, so the caller
  // learns how far the drag went.
  QPoint drag(400, 400);
  set.MoveGroupLabel(drag, 0);
  // The image's right edge is 2560 view pixels away, its bottom 1920: 80 and 80 pixels were left.
  EXPECT_EQ(drag, QPoint(80, 80));
  // The offset is kept in image pixels: 80 view pixels at a zoom of 4 are 20, so it does not
  // depend on the zoom at which the label was dragged.
  EXPECT_EQ(set.CurrentLayer()->Groups()[0].labelOffset, QPoint(20, 20));
}

// Positions run from the lowest object to the topmost. A moved group is gathered into one block in
// member order, so {5, 1, 3} sent to the bottom gives 5, 1, 3 and then 0, 2, 4. One step up or
// down passes one neighbour, or the neighbour's whole group, as a group must not be split by
// another object moving into it.
TEST_F(LayerSetTest, DrawingOrderMovesAGroupAsOneBlock) {
  struct Case {
    const char* what;
    std::vector<int> groups;  // members by position; the first group is the one moved
    // Not a count but a choice of pair: 2 groups the points at 2 and 3, 1 groups those at 0 and 1,
    // and 0 makes no second group.
    int other;                // members of a second group, or 0
    void (LayerSet::*command)();
    std::vector<int> order;
  };
  const Case cases[] = {
      {"a scattered group to the top", {0, 2, 4}, 0, &LayerSet::BringToTop, {1, 3, 5, 0, 2, 4}},
      {"a scattered group to the bottom", {5, 1, 3}, 0, &LayerSet::SendToBottom, {5, 1, 3, 0, 2, 4}},
      {"a group up, past its own members", {0, 1}, 0, &LayerSet::MoveUp, {2, 0, 1, 3, 4, 5}},
      {"a group up past a whole group", {0, 1}, 2, &LayerSet::MoveUp, {2, 3, 0, 1, 4, 5}},
      {"a group down past a whole group", {2, 3}, 1, &LayerSet::MoveDown, {2, 3, 0, 1, 4, 5}},
      {"the topmost up", {5}, 0, &LayerSet::MoveUp, {0, 1, 2, 3, 4, 5}},
      {"the lowest down", {0}, 0, &LayerSet::MoveDown, {0, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from one fresh layer, so positions and groups of the case before do not
    // carry over.
    set.DeleteAllLayers();
    set.AddLayer();
    const std::vector<ObjectHandle> p = AddPoints(6);
    std::vector<ObjectHandle> moved;
    moved.reserve(c.groups.size());
    for (int position : c.groups) moved.push_back(p[position]);
    // A single position is moved as a plain object without a group.
    if (moved.size() > 1) Group(moved);
    if (c.other == 2) Group({p[2], p[3]});
    if (c.other == 1) Group({p[0], p[1]});
    SelectOnly(moved);
    ASSERT_TRUE(set.CanReorderSelection());
    // Cleared after the selecting, so that exactly one DrawingOrder code is left to expect from
    // the command.
    codes.clear();
    (set.*c.command)();
    EXPECT_EQ(Order(), c.order);
    EXPECT_EQ(codes, (std::vector{LayerCode::DrawingOrder})) << "told even when nothing moved";
  }
}

TEST_F(LayerSetTest, OnlyOneObjectOrOneWholeTypedGroupIsReordered) {
  set.AddLayer();
  const std::vector<ObjectHandle> p = AddPoints(3);
  // An empty type makes this an untyped group, which cannot be reordered even when all its members
  // are selected.
  Group({p[0], p[1]}, "");
  SelectOnly({p[0], p[1]});
  EXPECT_FALSE(set.CanReorderSelection()) << "a group without a type";
  SelectOnly({p[0], p[2]});
  EXPECT_FALSE(set.CanReorderSelection());
  SelectOnly({p[2]});
  EXPECT_TRUE(set.CanReorderSelection());
}

TEST_F(LayerSetTest, AbortingEndsADragButDeletesOnlyAnObjectUnderCreation) {
  set.AddLayer();
  const ObjectHandle finished = AddPoint({1, 1});
  // Editing a finished object is an ordinary drag, so aborting ends the editing, reports false and
  // keeps the object.
  set.SetEditing(finished);
  EXPECT_FALSE(set.AbortCreatingObject());
  EXPECT_EQ(set.CountObjects(), 1);
  EXPECT_EQ(set.Editing(), kNoObject);

  // Left unfinished on purpose: that flag is what lets the abort delete it. The deletion has to
  // take the handle out of the selection too, or the selection would name an object that no longer
  // exists.
  std::unique_ptr<Mobj> held = std::make_unique<PointMobj>(QPoint(2, 2));
  const ObjectHandle created = set.AddToCurrentLayer(held);
  set.SetEditing(created);
  set.Select(created, false);
  EXPECT_TRUE(set.AbortCreatingObject());
  EXPECT_FALSE(set.Find(created));
  EXPECT_TRUE(set.Selection().empty());
}

TEST_F(LayerSetTest, HitsFindTheTopmostObjectOfTheCurrentLayer) {
  set.AddLayer();
  AddPoint({50, 50});
  const ObjectHandle top = AddPoint({51, 50});
  // Both points are half a pixel away horizontally, so the position in the drawing order decides
  // and the one added later wins.
  EXPECT_EQ(set.HitTestObjects({50.5, 50}), top);
  EXPECT_EQ(set.HitTestObjects({300, 300}), kNoObject);
  set.AddLayer();
  EXPECT_EQ(set.HitTestObjects({50.5, 50}), kNoObject) << "another layer is current";
}

TEST_F(LayerSetTest, AChangedObjectLaysOutItsOwnLabelAgainAndTheOthersKeepTheirs) {
  set.AddLayer("A");
  std::vector<ObjectHandle> lines;
  for (const int y : {100, 200}) {
    std::unique_ptr<Mobj> line = std::make_unique<RectMobj>(RectSubtype::Line, QPoint(100, y));
    // The constructor gets one point only; the box gives the line its second end and so its length
    // of 200 pixels.
    line->box = Box::Of({100, y}, {300, y});
    line->finished = true;
    lines.push_back(set.AddToCurrentLayer(line));
  }
  const QFontMetricsF metrics(set.Display().labelFont);
  set.LayoutLabels(metrics);
  // Held as values, since the later layouts change the rectangles stored in the objects.
  const QRect first = set.Find(lines[0])->LabelRect();
  const QRect second = set.Find(lines[1])->LabelRect();
  ASSERT_FALSE(first.isEmpty());

  SelectOnly({lines[0]});
  set.MoveSelected({10, 20}, 0);
  ASSERT_TRUE(set.IsDirty());
  set.LayoutLabels(metrics);
  EXPECT_EQ(set.Find(lines[0])->LabelRect(), first.translated(10, 20));
  EXPECT_EQ(set.Find(lines[1])->LabelRect(), second);

  // From 200 pixels long to 2: the label's text, and with it its box, loses two digits.
  ASSERT_TRUE(set.Find(lines[1])->ApplyPointEdit(1, {102, 200}));
  // This edit went to the object directly and not through the set, and the next layout still has
  // to notice it.
  set.LayoutLabels(metrics);
  EXPECT_LT(set.Find(lines[1])->LabelRect().width(), second.width());
  EXPECT_FALSE(set.IsDirty());
}

// The group's label starts midway between its members: the points at (10, 5) and (20, 5) give (15,
// 5). With memberLabels off, a member composes an empty label even though it has a name of its
// own.
TEST_F(LayerSetTest, AGroupLabelIsDrawnWhereItsMembersAreAndAMemberThatDefersToItDrawsNone) {
  set.AddLayer("A");
  const std::vector<ObjectHandle> points = AddPoints(3);  // at x = 0, 10, 20
  ASSERT_TRUE(set.CurrentLayer()->AddGroup({.typeName = "abc",
                                            .memberLabels = false,
                                            .name = "pair",
                                            .textColour = 0x0000ff,  // red
                                            .members = {points[1], points[2]},
                                            .labelKeys = {"name"}}));
  // A reference into the layer, so it shows the rectangle that LayoutLabels writes later. It stays
  // valid as long as the layer's groups are not added to or removed.
  const ObjectGroup& group = set.CurrentLayer()->Groups().front();
  set.Find(points[1])->name = "own";
  set.LayoutLabels(QFontMetricsF(set.Display().labelFont));
  EXPECT_EQ(group.labelRect.topLeft(), QPoint(15, 5));
  EXPECT_TRUE(set.Find(points[1])->ComposeLabel().isEmpty()) << "the group's label stands for it";

  QImage image(640, 480, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  set.Draw(painter, {.render = true});
  painter.end();
  int red = 0;
  for (int y = group.labelRect.top(); y <= group.labelRect.bottom(); ++y) {
    for (int x = group.labelRect.left(); x <= group.labelRect.right(); ++x) {
      const QColor colour = image.pixelColor(x, y);
      // White has a green value of 255 and fails the second test, so only clearly red pixels
      // count. The limits leave room for the blended edges of the glyphs.
      red += colour.red() > 200 && colour.green() < 100;
    }
  }
  EXPECT_GT(red, 0);
}

// The keys choose what may be shown: "name" needs a name, given by the user or automatically,
// while a value such as "area" is enough by itself. While a selection moves, the label is hidden
// only if hideMoving is on and all members are selected; with one of the two selected it stays.
TEST_F(LayerSetTest, AGroupShowsALabelOnlyWhenFinishedNotMovingAndAskedForOne) {
  struct Case {
    const char* what;
    bool finished;
    std::vector<std::string> keys;
    const char* name;
    bool autoName;
    bool hideMoving;
    bool moving;
    int selected;  // members selected, of two
    bool label;
  };
  const Case cases[] = {
      {"a named group", true, {"name"}, "G", false, false, false, 0, true},
      {"an unnamed group given a name", true, {"name"}, "", true, false, false, 0, true},
      {"an unnamed group and no names given", true, {"name"}, "", false, false, false, 0, false},
      {"a value without a name", true, {"area"}, "", false, false, false, 0, true},
      {"no keys", true, {}, "G", true, false, false, 0, false},
      {"the measurement being drawn", false, {"name", "area"}, "G", true, false, false, 0, false},
      {"the whole group moved, moving hides labels", true, {"name"}, "G", true, true, true, 2, false},
      {"part of it moved", true, {"name"}, "G", true, true, true, 1, true},
      {"the whole group moved, moving shows labels", true, {"name"}, "G", true, false, true, 2, true},
      {"selected, not moving", true, {"name"}, "G", true, true, false, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set.DeleteAllLayers();
    set.AddLayer();
    MeasureDisplay display = set.Display();
    display.autoName = c.autoName;
    display.hideMoving = c.hideMoving;
    set.SetDisplay(display);
    const std::vector<ObjectHandle> p = AddPoints(2);
    ASSERT_TRUE(set.CurrentLayer()->AddGroup(
        {.typeName = "abc", .finished = c.finished, .name = c.name, .members = p, .labelKeys = c.keys}));
    // The braces build a vector from a pair of iterators: 0 gives an empty selection, 1 the first
    // member and 2 the whole group.
    SelectOnly({p.begin(), p.begin() + c.selected});
    set.SetMovingSelection(c.moving);
    const ObjectGroup& group = set.CurrentLayer()->Groups().front();
    EXPECT_EQ(group.HasLabel(set), c.label);
    set.LayoutLabels(QFontMetricsF(set.Display().labelFont));
    // Without the user's definitions only the name is written; a label that is not shown is neither laid out nor hit.
    if (!c.label) {
      EXPECT_TRUE(group.labelRect.isEmpty());
      // The members lie at (0, 5) and (10, 5), so a label would start at (5, 5) and (6, 6) would
      // be just inside it.
      EXPECT_EQ(set.HitTestGroupLabels(QPoint(6, 6)), -1);
    } else if (c.name[0] != '\0') {
      // Checked only for groups with a name of their own; the other cases that show a label check
      // HasLabel alone.
      EXPECT_EQ(set.HitTestGroupLabels(group.labelRect.center()), 0);
    }
  }
}

// Objects are numbered per prefix text and not per kind, in the order they were added. With
// separate prefixes the line is the first of its own and the second point is number 2; once the
// prefix is shared, the line takes 2 and that point becomes 3.
TEST_F(LayerSetTest, AutomaticNamesCountAgainWhenAPrefixChanges) {
  set.AddLayer();
  std::vector<ObjectHandle> objects{AddPoint({10, 5})};
  std::unique_ptr<Mobj> line = std::make_unique<RectMobj>(RectSubtype::Line, QPoint(100, 100));
  line->box = Box::Of({100, 100}, {300, 100});
  line->finished = true;
  objects.push_back(set.AddToCurrentLayer(line));
  objects.push_back(AddPoint({20, 5}));
  // Asks each object anew on every call, so the names reflect the prefixes in force at that
  // moment.
  const auto names = [&] {
    std::vector<QString> shown;
    shown.reserve(objects.size());
    for (ObjectHandle object : objects) shown.push_back(set.Find(object)->DisplayName());
    return shown;
  };
  const int lineSlot = NamePrefixSlot(MeaType::Line);
  const QString pointPrefix = NamePrefix(NamePrefixSlot(MeaType::Point));
  ASSERT_EQ(names(), (std::vector<QString>{pointPrefix + "1", "L1", pointPrefix + "2"}));
  // The line now shares the points' prefix, and the numbers run through all three.
  ASSERT_TRUE(SetNamePrefix(lineSlot, pointPrefix));
  EXPECT_EQ(names(), (std::vector<QString>{pointPrefix + "1", pointPrefix + "2", pointPrefix + "3"}));
  // The prefixes are set by a free function and do not belong to the set, so putting "L" back also
  // matters to whatever runs later in the same process.
  ASSERT_TRUE(SetNamePrefix(lineSlot, "L"));
  EXPECT_EQ(names(), (std::vector<QString>{pointPrefix + "1", "L1", pointPrefix + "2"}));
}

TEST_F(LayerSetTest, AWhollyMovedGroupsLabelComesBackWhenTheMoveEnds) {
  set.AddLayer();
  MeasureDisplay display = set.Display();
  display.hideMoving = true;
  set.SetDisplay(display);
  const std::vector<ObjectHandle> p = AddPoints(2);
  ASSERT_TRUE(set.CurrentLayer()->AddGroup({.name = "G", .members = p, .labelKeys = {"name"}}));
  SelectOnly(p);
  const ObjectGroup& group = set.CurrentLayer()->Groups().front();
  const QFontMetricsF metrics(set.Display().labelFont);
  set.SetMovingSelection(true);
  set.LayoutLabels(metrics);
  EXPECT_TRUE(group.labelRect.isEmpty());
  // No object changed between the two layouts. Ending the move must itself cause a new layout, or
  // the rectangle emptied during the move would stay empty.
  set.SetMovingSelection(false);
  set.LayoutLabels(metrics);
  EXPECT_FALSE(group.labelRect.isEmpty());
}

TEST_F(LayerSetTest, ACopyHasItsOwnObjectsUnderTheSameHandles) {
  set.AddLayer();
  const std::vector<ObjectHandle> p = AddPoints(2);
  set.Select(p[1], false);
  const LayerSet copy = set;
  // Moves the original's point from x = 10 to 15; the copy must still read 10.
  set.Find(p[1])->Move({5, 0}, 0);
  EXPECT_EQ(copy.Find(p[1])->box.x1, 10);
  EXPECT_TRUE(copy.Find(p[1])->IsSelected());
  // The copied object has to refer to the layer in the copy. If it kept the original's layer, it
  // would follow a set that may change or go away on its own.
  EXPECT_EQ(copy.Find(p[1])->Host(), copy.LayerOf(p[1]));
}

TEST_F(LayerSetTest, AnImageRectangleIsNormalisedAndAnEmptyOneIgnored) {
  set.SetImageRect({640, 480, 0, 0});
  EXPECT_EQ(set.ImageRect(), (Box{0, 0, 640, 480}));
  // The rectangle has a height of 85 but no width, which is enough to count as empty, so the one
  // set before stays.
  set.SetImageRect({5, 5, 5, 90});
  EXPECT_EQ(set.ImageRect(), (Box{0, 0, 640, 480}));
}

// The offset is subtracted: (10, 10) with (3, 4) becomes (7, 6). A zero offset, or a set without
// layers, sends no code.
TEST_F(LayerSetTest, OffsetMovesEveryObjectBack) {
  set.Offset(3, 4);
  EXPECT_TRUE(codes.empty()) << "no layers";
  set.AddLayer();
  const ObjectHandle p = AddPoint({10, 10});
  set.Offset(0, 0);
  EXPECT_NE(codes.back(), LayerCode::Offset);
  set.Offset(3, 4);
  EXPECT_EQ(set.Find(p)->box.First(), QPoint(7, 6));
}

TEST_F(LayerSetTest, MappingTakesEveryPointOfEveryKindOfObjectAlong) {
  set.AddLayer();
  // Points that make a figure of every kind, three of them off any line.
  constexpr std::array kClicks{QPoint(100, 100), QPoint(220, 130), QPoint(160, 240),
                               QPoint(300, 260), QPoint(120, 300), QPoint(330, 150)};
  std::map<ObjectHandle, std::pair<MeaType, std::vector<QPoint>>> before;
  for (int type = static_cast<int>(MeaType::Point); type <= static_cast<int>(MeaType::ScaleBar); ++type) {
    const auto kind = static_cast<MeaType>(type);
    std::unique_ptr<Mobj> object = MakeMobj(kind, kClicks[0]);
    // Values in the range for which no object can be made are skipped.
    if (!object) continue;
    for (size_t i = 1; i < kClicks.size(); ++i) {
      object->TrackPoint(kClicks[i], 0);
      // AddPoint returns true once the figure has all its points, so a kind uses only as many of
      // the six clicks as it needs.
      if (object->AddPoint(kClicks[i], 0)) break;
    }
    object->finished = true;
    // Read before the layer takes the object. Kinds that report no defining points are described
    // by the two corners of their box.
    std::vector<QPoint> points = object->DefiningPoints();
    if (points.empty()) points = {object->box.First(), object->box.Second()};
    before[set.AddToCurrentLayer(object)] = {kind, points};
  }
  // Guards against the loop quietly skipping most kinds, which would leave the comparison below
  // with little to check.
  ASSERT_GT(before.size(), 30U);
  // Halves both coordinates and turns the image upside down: (220, 130) becomes (110, 414). The
  // clicks are all even, so halving them loses nothing.
  const auto half = [](QPoint point) { return QPoint(point.x() / 2, 479 - point.y() / 2); };
  set.MapPoints(half);
  EXPECT_EQ(codes.back(), LayerCode::Offset);
  for (const auto& [handle, kept] : before) {
    const auto& [kind, points] = kept;
    const Mobj& object = *set.Find(handle);
    std::vector<QPoint> expected;
    std::ranges::transform(points, std::back_inserter(expected), half);
    std::vector<QPoint> now = object.DefiningPoints();
    // First and Second are compared one by one with their mapped values, so the box must keep them
    // apart and not sort them, although the flip exchanges top and bottom.
    if (now.empty()) now = {object.box.First(), object.box.Second()};
    EXPECT_EQ(now, expected) << static_cast<int>(kind);
  }
}

// Blocks and the clipboard.

class LayerBlockTest : public LayerSetTest {
 protected:
  LayerSet Read(const QByteArray& block) {
    LayerSetReadResult read = ReadLayerSetBlock(block, {0, 0, 640, 480});
    EXPECT_EQ(read.error, BlockError::None);
    // A refused block gives an empty set, so the test fails on its expectations instead of reading
    // through a missing result.
    return read.set ? *read.set : LayerSet();
  }
};

TEST_F(LayerBlockTest, ASetWritesReadsAndWritesTheSameBytes) {
  set.SetResolution(1e6);
  set.SetMagnificationName("40X");
  set.AddLayer("A");
  const std::vector<ObjectHandle> p = AddPoints(3);
  Group({p[2], p[0]});
  set.AddLayer("B");
  AddPoint({300, 400});
  set.SetCurrentLayer(0);
  // Possible only after layer 0 was made current, since the current layer cannot be hidden.
  set.ToggleLayerVisible(1);

  const QByteArray written = WriteLayerSetBlock(set);
  const LayerSet read = Read(written);
  EXPECT_EQ(WriteLayerSetBlock(read), written);
  EXPECT_EQ(read.LayerCount(), 2);
  EXPECT_EQ(read.CurrentIndex(), 0);
  EXPECT_FALSE(read.LayerAt(1).IsVisible());
  EXPECT_EQ(read.Resolution(), 1e6);
  EXPECT_EQ(read.MagnificationName(), "40X");
  EXPECT_EQ(read.ImageRect(), (Box{0, 0, 640, 480}));
  ASSERT_EQ(read.LayerAt(0).Groups().size(), 1u);
  const Layer& layer = read.LayerAt(0);
  // Members are compared by position in the layer that was read, because its handles are its own
  // and need not equal those in `set`.
  EXPECT_EQ(layer.Groups()[0].members, (std::vector{layer.HandleAt(2), layer.HandleAt(0)}));
}

TEST_F(LayerBlockTest, AStoredLayerNameKeepsWhatItsSixtyFourUnitsHold) {
  // One character more than a name may be given: 63 and the NUL fill the field.
  const QString longest(kLayerNameUnits - 1, u'n');
  // Built directly as a block, because the set itself refuses names above 62 characters. Reading
  // must not apply that limit, or the stored name would be lost and the bytes would differ when
  // written again.
  const QByteArray written = WriteMeasureBlock({.currentIndex = 0, .layers = {{.name = longest}}});
  const LayerSet read = Read(written);
  EXPECT_EQ(read.LayerAt(0).Name(), longest);
  EXPECT_EQ(WriteLayerSetBlock(read), written);
}

TEST_F(LayerBlockTest, AnObjectUnderCreationIsLeftOut) {
  set.AddLayer();
  AddPoint({1, 1});
  std::unique_ptr<Mobj> held = std::make_unique<PointMobj>(QPoint(2, 2));
  set.AddToCurrentLayer(held);
  EXPECT_EQ(Read(WriteLayerSetBlock(set)).CountObjects(), 1);
  // With false as second argument only the 59-byte header is written, without the layer or its
  // point.
  EXPECT_EQ(WriteLayerSetBlock(set, false).size(), 59);
}

TEST_F(LayerBlockTest, ObjectsFromBeforeLabelColoursTakeTheColourTheyAreReadFor) {
  RectMobj line(RectSubtype::Line);
  line.labelColour = 0x00ff00;
  const orvex::Bytes newest = WriteMobjRecord(line);
  // A version-20 record: the head without its colour, which ends it.
  orvex::Bytes record(newest.begin(), newest.begin() + kRecordHeadSize - 4);
  // The last four bytes of the head, the colour, are left out here and everything after the head
  // is joined on again.
  record.insert(record.end(), newest.begin() + kRecordHeadSize, newest.end());
  // The record begins with its own length, which is now four bytes smaller and has to be stored
  // anew.
  orvex::StoreLe<uint32_t>(&record[0], static_cast<uint32_t>(record.size()));
  // A version-20 block of one layer holding it.
  const QByteArray guid = BlockVersionGuid(20);
  orvex::ByteWriter out;
  // The GUID and 16 zero bytes put the block's length at offset 32. It is written as 0 here and
  // filled in below, when the size is known.
  out.Append({reinterpret_cast<const uint8_t*>(guid.data()), 16}).Zeros(16).Le<uint32_t>(0);
  out.Le<int32_t>(1).Le<int32_t>(0).Le<int32_t>(0).Le<double>(0);
  out.Le<int32_t>(1).Le<int32_t>(1).Utf16Text(u"old", kLayerNameUnits).Append(record).Le<int32_t>(0);
  QByteArray block(reinterpret_cast<const char*>(out.View().data()), qsizetype(out.Size()));
  orvex::StoreLe<uint32_t>(reinterpret_cast<uint8_t*>(block.data()) + 32, static_cast<uint32_t>(block.size()));
  // Sealed last, since the digest has to match the finished bytes, the length included.
  SealMeasureBlock(block);

  // The line's own 0x00ff00 was cut out with the head's last bytes, so it takes the colour passed
  // here. Written again, the block is of the newest version and holds that colour, so a different
  // one passed to the next read has no effect.
  const LayerSetReadResult read = ReadLayerSetBlock(block, {0, 0, 640, 480}, 0x123456);
  ASSERT_TRUE(read.set);
  EXPECT_EQ(read.set->LayerAt(0).At(0).labelColour, 0x123456u);
  // The newest records keep their own; a set read into keeps its display's.
  EXPECT_EQ(
      ReadLayerSetBlock(WriteLayerSetBlock(*read.set), {0, 0, 640, 480}, 0xabcdef).set->LayerAt(0).At(0).labelColour,
      0x123456u);
  MeasureDisplay display;
  display.labelColour = 0x654321;
  set.SetDisplay(display);
  ASSERT_EQ(ReadBlockInto(set, block), BlockError::None);
  EXPECT_EQ(set.LayerAt(0).At(0).labelColour, 0x654321u);
}

TEST_F(LayerBlockTest, ARefusedBlockLeavesTheLayersAsTheyWere) {
  set.AddLayer("kept");
  AddPoint({1, 1});
  LayerSet other;
  other.AddLayer("other");
  std::unique_ptr<Mobj> point = std::make_unique<PointMobj>(QPoint(5, 5));
  point->finished = true;
  other.AddToCurrentLayer(point);
  const QByteArray good = WriteLayerSetBlock(other);

  QByteArray digest = good;
  // One flipped bit, not sealed again, so the digest no longer matches the contents.
  digest[50] = char(digest[50] ^ 1);
  QByteArray record = good;
  // The point's kind, after the 59-byte header, the layer's 136 bytes and the record's size.
  orvex::StoreLe<int32_t>(record.data() + 59 + 136 + 4, 99);
  // Sealed again so that the digest matches and the refusal must come from the impossible kind
  // inside the record.
  SealMeasureBlock(record);
  for (const auto& [bad, error] : {std::pair{digest, BlockError::Damaged}, std::pair{record, BlockError::Damaged}}) {
    EXPECT_EQ(ReadBlockInto(set, bad), error);
    EXPECT_EQ(set.LayerAt(0).Name(), "kept");
    EXPECT_EQ(set.CountObjects(), 1);
  }
  EXPECT_EQ(ReadBlockInto(set, good), BlockError::None);
  EXPECT_EQ(set.LayerAt(0).Name(), "other");
  // `other` was not given an image rectangle, so the size seen here is the one `set` had before.
  // Reading replaces the layers but keeps the rectangle and the listener.
  EXPECT_EQ(set.ImageRect(), (Box{0, 0, 640, 480}));
  codes.clear();
  set.ClearSelection(true);
  set.Select(set.LayerAt(0).HandleAt(0), true);
  EXPECT_FALSE(codes.empty()) << "the set read is still heard";
}

// A circle whose figure came with a newer program stays with the block as an object that does nothing: the objects
// around it, their groups and the block as it was written all come through.
TEST_F(LayerBlockTest, ACircleOfAKindOfANewerProgramDoesNotCostTheBlock) {
  set.AddLayer("A");
  const ObjectHandle first = AddPoint({1, 1});
  std::unique_ptr<Mobj> circle = std::make_unique<CircleMobj>(CircleKind::CenterRadius, QPoint(50, 50));
  // AddToCurrentLayer takes a pointer to the base class, so the circle is held as one and cast
  // back to set its second point.
  dynamic_cast<CircleMobj&>(*circle).points1[1] = {60, 50};
  circle->finished = true;
  // After the 59-byte header, the layer's 136 bytes and the first point's record.
  const size_t circleAt = 59 + 136 + WriteMobjRecord(*set.Find(first)).size();
  set.AddToCurrentLayer(circle);
  const ObjectHandle last = AddPoint({3, 3});
  Group({first, last});
  QByteArray block = WriteLayerSetBlock(set);
  // The circle's figure is the first value after the record's head, and 9 is a figure this program
  // does not know. Unlike an unknown object kind, which makes the block count as damaged, this is
  // tolerated.
  orvex::StoreLe<int32_t>(block.data() + circleAt + kRecordHeadSize, 9);
  SealMeasureBlock(block);

  const LayerSet read = Read(block);
  // The unknown circle keeps its place at position 1. If it were dropped, the last point would
  // slide from 2 to 1 and the group's members would no longer be found at 0 and 2.
  ASSERT_EQ(read.CountObjects(), 3);
  const Layer& layer = read.LayerAt(0);
  EXPECT_EQ(layer.At(1).GetMeaType(), MeaType::None);
  EXPECT_EQ(layer.At(1).HandleCount(), 0);
  ASSERT_EQ(layer.Groups().size(), 1u);
  EXPECT_EQ(layer.Groups()[0].members, (std::vector{layer.HandleAt(0), layer.HandleAt(2)}));
  EXPECT_EQ(WriteLayerSetBlock(read), block);
}

// A group is copied only when all its members are selected; one member alone, even the first,
// comes through as a plain object. The order of selecting carries over, so {3, 0} arrives as x =
// 30 and then x = 0.
TEST_F(LayerBlockTest, PastedObjectsKeepTheirCoordinatesAndBecomeTheSelection) {
  set.AddLayer();
  const std::vector<ObjectHandle> p = AddPoints(4);
  Group({p[0], p[1], p[2]});
  struct Case {
    const char* what;
    std::vector<int> copied;
    size_t groups;
  };
  for (const Case& c : {Case{"a whole group", {0, 1, 2}, 1}, Case{"a member that is not the first", {1}, 0},
                        Case{"the first member alone", {0}, 0}, Case{"two plain objects", {3, 0}, 0}}) {
    SCOPED_TRACE(c.what);
    std::vector<ObjectHandle> copied;
    copied.reserve(c.copied.size());
    for (int i : c.copied) copied.push_back(p[i]);
    SelectOnly(copied);
    const QByteArray block = WriteClipboardBlock(set);

    LayerSet target;
    target.SetImageRect({0, 0, 100, 100});
    // The second round pastes the same block on top of the first. For the whole group that makes 6
    // objects and 2 groups, yet the selection holds only the 3 just pasted.
    for (int round = 1; round <= 2; ++round) {
      // The target starts without a layer, so pasting has to provide a current one before it can
      // be read below.
      EXPECT_EQ(PasteClipboardBlock(target, block), std::ssize(c.copied));
      const Layer& layer = *target.CurrentLayer();
      EXPECT_EQ(layer.Count(), round * std::ssize(c.copied));
      EXPECT_EQ(layer.Groups().size(), round * c.groups);
      ASSERT_EQ(target.Selection().size(), c.copied.size());
      for (size_t i = 0; i < c.copied.size(); ++i) {
        EXPECT_EQ(target.Find(target.Selection()[i])->box.First(), QPoint(10 * c.copied[i], 5));
      }
    }
  }
}

// Inside a set a group holds the id of its type, while blocks hold the type's name. Writing turns
// the id into the name through the display's definitions, and reading with definitions turns it
// back. A name without a definition passes through both ways unchanged.
TEST_F(LayerBlockTest, BlocksAndTheClipboardNameACustomMeasurementsTypeByItsName) {
  auto definitions = std::make_shared<Definitions>();
  definitions->customTypes = {
      {.id = "1f0c5a7e-0000-4000-8000-000000000001", .name = "Cell", .steps = {MeaType::Point}},
      {.id = "1f0c5a7e-0000-4000-8000-000000000002", .name = "Pore", .steps = {MeaType::Point}}};
  MeasureDisplay display;
  display.definitions = definitions;
  set.SetDisplay(display);
  set.AddLayer();
  const std::vector<ObjectHandle> p = AddPoints(3);
  Group({p[0]}, definitions->customTypes[1].id);
  Group({p[1]}, "Gone");  // a type that is not defined here keeps its name
  Group({p[2]});

  const QByteArray written = WriteLayerSetBlock(set);
  // Held by value, because the result of ReadMeasureBlock is a temporary that ends with this
  // statement.
  const std::vector<BlockGroup> stored = ReadMeasureBlock(written).block.layers.at(0).groups;
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0].typeName, "Pore");
  EXPECT_EQ(stored[1].typeName, "Gone");
  EXPECT_EQ(stored[2].typeName, "abc");
  // 20 bytes, a member and the name: the record of the newest version.
  orvex::ByteWriter record;
  WriteGroupRecord(record, stored[0]);
  // One member takes 4 bytes and "Pore" another 4, so the record has 28.
  EXPECT_EQ(record.Size(), 20u + 4 + 4);

  const LayerSetReadResult read = ReadLayerSetBlock(written, {0, 0, 640, 480}, 0xff, definitions);
  ASSERT_TRUE(read.set);
  const auto& groups = read.set->LayerAt(0).Groups();
  EXPECT_EQ(groups[0].typeName, definitions->customTypes[1].id);
  EXPECT_EQ(groups[1].typeName, "Gone");
  EXPECT_EQ(WriteLayerSetBlock(*read.set), written);
  // Read without the definitions, the names stay and are written again as they are.
  EXPECT_EQ(WriteLayerSetBlock(Read(written)), written);

  SelectOnly({p[0]});
  const QByteArray copied = WriteClipboardBlock(set);
  EXPECT_NE(copied.indexOf("Pore"), -1);
  LayerSet target;
  target.SetDisplay(display);
  // The group has p[0] as its only member, so copying that one point copies the whole group and
  // its type with it.
  ASSERT_EQ(PasteClipboardBlock(target, copied), 1);
  EXPECT_EQ(target.CurrentLayer()->Groups().at(0).typeName, definitions->customTypes[1].id);
}

// All the damaged blocks go to the same target, so an object left behind by one of them would also
// show in the checks that follow.
TEST_F(LayerBlockTest, ABlockThatIsNotOursOrIsCutShortPastesNothing) {
  set.AddLayer();
  const std::vector<ObjectHandle> p = AddPoints(2);
  SelectOnly(p);
  const QByteArray block = WriteClipboardBlock(set);
  QByteArray other = block;
  other[1] = 'C';
  LayerSet target;
  for (const QByteArray& bad : {other, block.first(block.size() - 10), block.first(20), QByteArray()}) {
    EXPECT_EQ(PasteClipboardBlock(target, bad), 0);
    EXPECT_EQ(target.CountObjects(), 0);
  }
}

}  // namespace
}  // namespace skylarq
