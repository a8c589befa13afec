/*
 * Checks the two-line measuring objects: parallels, perpendiculars, open-ended lists of either,
 * and the profile degree and flatness kinds. Most tests build an object through the fixture's
 * Pressed, which replays a user's presses, then drag handles, parts or labels, or type
 * coordinates, and compare points, distances and formatted values with numbers worked out by hand.
 * Objects hold a pointer to the fixture's host, so a change to its calibration or display settings
 * shows in what they answer next. The last tests look at drawn pixels and at the binary record,
 * written, read back and deliberately patched.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "tests/viewer/measure/model/fake_host.h"
#include "tests/viewer/support/model/model_test.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/line2.h"
#include "viewer/measure/model/values.h"

namespace skylarq {
namespace {

// GoogleTest builds a new fixture for each test, so a calibration or display flag set on the host
// in one test does not reach the next.
class Line2Test : public ModelTest {
 protected:
  Line2Test() { host.view.imageRect = {0, 0, 800, 600}; }

  /// An object of `kind` made as the creation tool makes it: the first press, then the pointer moved to each further
  /// press and the press given. True in `complete` when the last press completed it.
  std::unique_ptr<Line2Mobj> Pressed(Line2Kind kind, std::initializer_list<QPoint> presses, bool* complete = nullptr,
                                     int keys = 0) {
    // The first press goes to the constructor, so the list must hold at least one point; with
    // exactly one the loop is skipped and `complete` reads false.
    auto object = std::make_unique<Line2Mobj>(kind, *presses.begin());
    object->SetHost(&host);
    bool done = false;
    for (auto press = presses.begin() + 1; press != presses.end(); ++press) {
      // The point being placed follows the pointer before it is fixed, and both calls get the same
      // keys, so a Ctrl or Shift constraint holds for the move and the press alike.
      object->TrackPoint(*press, keys);
      done = object->AddPoint(*press, keys);
    }
    if (complete) *complete = done;
    return object;
  }

  // The objects get this host's address, so it has to outlive them; as a fixture member it does,
  // since they are locals of the test bodies.
  FakeHost host;
};

TEST_F(Line2Test, TheSecondParallelFollowsTheFirstWhileItIsPlacedAndWhenItsEndIsDragged) {
  bool complete = false;
  // Three presses fix the first line and the start of the second; only the fourth point is still
  // open, and the test places it by hand.
  auto parallel = Pressed(Line2Kind::Parallel2, {{100, 100}, {300, 200}, {100, 300}}, &complete);
  EXPECT_FALSE(complete);
  // The pointer is projected onto the line through (100, 300) with direction (200, 100): the
  // offset (200, 200) gives (200*200 + 200*100) / 50000 = 1.2, and 1.2 times the direction leads
  // to (340, 420).
  parallel->TrackPoint({300, 500}, 0);
  EXPECT_EQ(parallel->points[3], QPoint(340, 420)) << "on the parallel through p2";
  EXPECT_TRUE(parallel->AddPoint({340, 420}, 0));
  // The lines stand 200 apart vertically, and across their slope that is 200 * 200 / sqrt(50000) =
  // 178.89.
  EXPECT_EQ(FormatDistance(*parallel), "178.89");

  // Handles count from 1 while points count from 0, so handle 4 is points[3].
  parallel->MoveHandle(4, {300, 500}, 0);
  EXPECT_EQ(parallel->points[3], QPoint(340, 420)) << "a dragged end slides onto the parallel";
  EXPECT_EQ(FormatDistance(*parallel), "178.89");

  // With Ctrl the dragged segment turns freely, and the other turns about its far end to stay parallel; Ctrl may come
  // only during the drag.
  parallel->BeginHandleDrag(1, 0);
  // A move without Ctrl comes first, so that the next one shows the key taking effect in the
  // middle of a drag.
  parallel->MoveHandle(1, {90, 150}, 0);
  parallel->MoveHandle(1, {100, 200}, kKeyCtrl);
  EXPECT_EQ(parallel->points[0], QPoint(100, 200));
  EXPECT_EQ(parallel->points[3], QPoint(340, 420));
  // The first line now runs from (100, 200) to (300, 200); the second keeps points[3] at y = 420
  // and swings points[2] to the same height.
  EXPECT_EQ(parallel->points[2].y(), 420) << "segment A is level now, and so is B";
}

TEST_F(Line2Test, AParallelsGapFollowsTheFirstLinesAxisWhateverTheSecondDoes) {
  struct Case {
    std::array<QPoint, 4> points;
    double distance;
  };
  // In the first two cases the second line is not parallel, and the gap is taken at its first end:
  // 40 - 10 = 30, where the other end would give 35. In the sloped case it is the cross product
  // over the length: 40 * 40 / 50 = 32.
  const Case cases[] = {
      {{{{10, 10}, {10, 90}, {40, 0}, {45, 90}}}, 30},  // upright first line
      {{{{10, 10}, {90, 10}, {0, 35}, {90, 40}}}, 25},  // level first line
      {{{{0, 0}, {30, 40}, {40, 0}, {70, 40}}}, 32},    // sloped: the gap across the lines
  };
  for (const Case& c : cases) {
    // The points are set directly, without a host or any tracking, because placing them by presses
    // would slide the fourth onto the parallel and the skewed second lines could not arise.
    Line2Mobj parallel(Line2Kind::Parallel2);
    parallel.points = {c.points[0], c.points[1], c.points[2], c.points[3]};
    parallel.pointCount = 4;
    EXPECT_NEAR(*parallel.Distance(), c.distance, 1e-9) << c.points[0].x();
  }
  Line2Mobj degenerate(Line2Kind::Parallel2);
  degenerate.points = {QPoint(5, 5), QPoint(5, 5), QPoint(9, 9), QPoint(20, 9)};
  degenerate.pointCount = 4;
  EXPECT_FALSE(degenerate.Distance()) << "a segment of no length has no direction";
}

TEST_F(Line2Test, APerpendicularsFootSlidesAlongTheBaseAndCarriesItsPointAlong) {
  bool complete = false;
  auto level = Pressed(Line2Kind::Vertical3, {{100, 100}, {300, 100}, {150, 200}}, &complete);
  ASSERT_TRUE(complete);
  EXPECT_EQ(level->points[3], QPoint(150, 100));
  // The pointer is 30 pixels off the base; only its place along the base counts, so the foot goes
  // to (200, 100) and the measured point moves by the same 50 pixels.
  level->MoveHandle(4, {200, 130}, 0);
  EXPECT_EQ(level->points[3], QPoint(200, 100));
  EXPECT_EQ(level->points[2], QPoint(200, 200));
  // For this kind the length is that of the perpendicular, from (200, 200) to (200, 100), not the
  // 200 pixels of the base.
  EXPECT_DOUBLE_EQ(*level->Length(), 100);

  auto sloped = Pressed(Line2Kind::Vertical3, {{0, 0}, {30, 10}, {11, 22}});
  EXPECT_EQ(sloped->points[3], QPoint(16, 5)) << "the foot (16.5, 5.5) is cut to whole pixels, not rounded";
  // With the base running to (30, 40), the share along it is (11*30 + 22*40) / 2500 = 0.484; the
  // measured point stays and only the foot is found anew.
  sloped->MoveHandle(2, {30, 40}, 0);
  EXPECT_EQ(sloped->points[3], QPoint(14, 19)) << "moving the base moves the foot to (14.52, 19.36)";
}

// HitTestPart gives the index of a segment that can be dragged alone, or -1. A -1 does not mean a
// miss: HitTest still accepts the same spot on the perpendicular.
TEST_F(Line2Test, CtrlDragsTakeTheSegmentsThatArePartsOfTheirOwn) {
  const auto perpendicular = Pressed(Line2Kind::Vertical3, {{100, 100}, {300, 100}, {150, 200}});
  EXPECT_EQ(perpendicular->HitTestPart({200, 100}), 0) << "the base is a part of its own";
  EXPECT_TRUE(perpendicular->HitTest({150, 150}));
  EXPECT_EQ(perpendicular->HitTestPart({150, 150}), -1) << "the perpendicular hangs on the base and moves with it";
  const auto crossing = Pressed(Line2Kind::Vertical4, {{100, 300}, {300, 300}, {200, 200}, {200, 400}});
  // With four pressed points the second line is free of the first, so it is a part as well, with
  // index 1.
  EXPECT_EQ(crossing->HitTestPart({200, 250}), 1);

  // The base of a point's parallel is a part too: it moves alone, and the distance with it.
  auto parallel = Pressed(Line2Kind::Parallel3, {{100, 100}, {300, 100}, {200, 150}});
  ASSERT_EQ(parallel->HitTestPart({200, 100}), 0);
  // Only the base drops by 20 pixels while the measured point stays at y = 150, so the distance
  // shrinks from 50 to 30.
  parallel->MovePart(0, {0, 20}, 0);
  EXPECT_EQ(parallel->points[0], QPoint(100, 120));
  EXPECT_EQ(parallel->points[2], QPoint(200, 150));
  EXPECT_EQ(FormatDistance(*parallel), "30.00");
}

// Each edit changes one coordinate and repeats the other's present value; the changed one is taken
// and its partner is computed from the base. The index given to ApplyPointEdit counts from 0,
// unlike that of MoveHandle, so 3 is the foot.
TEST_F(Line2Test, ATypedFootCoordinateSlidesTheFootAlongASlopedBase) {
  // A shallow base and a steep one, so that either typed coordinate is the one the base does not follow fastest.
  auto shallow = Pressed(Line2Kind::Vertical3, {{0, 0}, {100, 50}, {40, 70}});
  ASSERT_EQ(shallow->points[3], QPoint(60, 30));
  EXPECT_TRUE(shallow->ApplyPointEdit(3, {60, 41}));
  EXPECT_EQ(shallow->points[3], QPoint(82, 41)) << "y is taken and x = 82 found on the base";
  // The foot went from (60, 30) to (82, 41), and the same step of (22, 11) takes the point from
  // (40, 70) to (62, 81).
  EXPECT_EQ(shallow->points[2], QPoint(62, 81)) << "the point moves with its foot";
  auto steep = Pressed(Line2Kind::Vertical3, {{0, 0}, {50, 100}, {70, 40}});
  ASSERT_EQ(steep->points[3], QPoint(30, 60));
  EXPECT_TRUE(steep->ApplyPointEdit(3, {41, 60}));
  EXPECT_EQ(steep->points[3], QPoint(41, 82));
  EXPECT_EQ(steep->points[2], QPoint(81, 62));
  auto upright = Pressed(Line2Kind::Vertical3, {{10, 0}, {10, 100}, {60, 40}});
  // The edit is accepted although nothing moves: x is fixed at 10 along this base, and y was left
  // at 40.
  EXPECT_TRUE(upright->ApplyPointEdit(3, {30, 40}));
  EXPECT_EQ(upright->points[3], QPoint(10, 40)) << "a foot cannot leave an upright base sideways";
  EXPECT_TRUE(upright->ApplyPointEdit(3, {10, 55}));
  EXPECT_EQ(upright->points[3], QPoint(10, 55));
  EXPECT_EQ(upright->points[2], QPoint(60, 55));
}

TEST_F(Line2Test, SlopesOfLinesWithoutLengthReadLevel) {
  // Gives the text of the first slope row, or a null string when there is none. The objects passed
  // in have only two presses, as the slope of the first line needs no more.
  const auto slopeOf = [](const Line2Mobj& object) {
    ResultItems items{.request = ResultItems::kValues};
    object.AddResultItems(items, false);
    for (const ValueRow& row : items.values) {
      if (row.id == ValueRowId::Slope) return row.value;
    }
    return QString();
  };
  EXPECT_EQ(slopeOf(*Pressed(Line2Kind::Parallel2, {{100, 100}, {100, 100}})), "0.00");
  // An upright line has no finite slope and reads as not available, while a line of no length,
  // just above, reads level.
  EXPECT_EQ(slopeOf(*Pressed(Line2Kind::Parallel2, {{100, 100}, {100, 200}})), Tr("ids_na"));
  // Image y grows downwards, so a line going 200 right and 100 down has the slope -100 / 200.
  EXPECT_EQ(slopeOf(*Pressed(Line2Kind::Parallel2, {{100, 100}, {300, 200}})), "-0.50");
}

TEST_F(Line2Test, FourParallelsOfferOnlyTheSegmentsWithBothEndsPlaced) {
  auto parallels = Pressed(Line2Kind::Parallel4, {{0, 0}, {100, 0}, {0, 10}, {100, 10}});
  ASSERT_EQ(parallels->pointCount, 5) << "the fifth point follows the pointer";
  ResultItems items{.request = ResultItems::kPoints};
  parallels->AddResultItems(items, false);
  std::vector<QString> captions;
  captions.reserve(items.points.size());
  for (const PointRow& row : items.points) captions.push_back(row.caption);
  const QString start = Tr("ids_sheet7"), end = Tr("ids_sheet8");
  EXPECT_EQ(captions, (std::vector<QString>{start + ".1", end + ".1", start + ".2", end + ".2"}));
}

// Here the base lies at y = 0 and the measured points at y = 10 and y = 25. The flag decides
// whether the second value is 25 - 10 or 25 - 0; the tests set lineFlags themselves so as not to
// depend on its starting value.
TEST_F(Line2Test, ParallelsMeasureFromTheirNeighbourUnlessCumulative) {
  auto any = Pressed(Line2Kind::ParallelAny, {{0, 0}, {100, 0}, {50, 10}, {50, 25}});
  ASSERT_TRUE(any->EndList()) << "the point that followed the pointer goes, three stay";
  ASSERT_EQ(any->pointList.size(), 4u);
  any->lineFlags = 0;
  EXPECT_DOUBLE_EQ(*any->SegmentValue(0), 10);
  EXPECT_DOUBLE_EQ(*any->SegmentValue(1), 15) << "from the parallel through q2";
  any->lineFlags = kLine2Cumulative;
  EXPECT_DOUBLE_EQ(*any->SegmentValue(1), 25) << "from the base";
  // The total is the reach from the base to the last parallel, not the sum 10 + 25 of the
  // cumulative values.
  EXPECT_DOUBLE_EQ(*any->Distance(), 25);

  auto perpendiculars = Pressed(Line2Kind::VerticalAny, {{0, 0}, {100, 0}});
  ASSERT_FALSE(perpendiculars->EndList()) << "with its base alone there is nothing to keep";
  perpendiculars = Pressed(Line2Kind::VerticalAny, {{0, 0}, {100, 0}, {50, 10}});
  ASSERT_TRUE(perpendiculars->EndList());
  EXPECT_EQ(perpendiculars->SegmentCount(), 1u);
  EXPECT_FALSE(perpendiculars->Distance()) << "one measured point has no total";
  // Both values asked for have no result with a single segment, so the label comes out empty
  // rather than showing a zero.
  perpendiculars->labelMix = LabelBit(LabelValueId::AverageDistance) | LabelBit(LabelValueId::TotalDistance);
  EXPECT_EQ(perpendiculars->BuildLabelText(), "") << "and no mean";
}

TEST_F(Line2Test, TheListsBaseIsLevelWithCtrlAndUprightWithShift) {
  // The second press is at (90, 70). Ctrl keeps its x and takes y = 10 from the first point; Shift
  // keeps its y and takes x = 10.
  for (const auto& [keys, second] : {std::pair{kKeyCtrl, QPoint(90, 10)}, std::pair{kKeyShift, QPoint(10, 70)}}) {
    const auto any = Pressed(Line2Kind::ParallelAny, {{10, 10}, {90, 70}}, nullptr, keys);
    EXPECT_EQ(any->pointList[1], second);
  }
}

TEST_F(Line2Test, ProfileDegreeAndFlatnessComeFromTheTwoLengths) {
  bool complete = false;
  auto degree = Pressed(Line2Kind::ProfileDegree, {{0, 0}, {100, 0}, {0, 10}, {80, 10}}, &complete);
  EXPECT_TRUE(complete);
  // The lengths are 100 and 80, and their difference is given in percent of the first: (100 - 80)
  // / 100 = 20.
  EXPECT_DOUBLE_EQ(*degree->ProfileDegree(), 20);
  degree->labelMix = LabelBit(LabelValueId::ProfileDegree);
  host.display.showUnit = true;
  EXPECT_EQ(degree->ComposeLabel(), "20.00%");

  auto flat = Pressed(Line2Kind::FlatnessRatio, {{0, 0}, {100, 0}, {0, 10}, {0, 10}});
  ResultItems items{.request = ResultItems::kValues};
  flat->AddResultItems(items, false);
  const auto ratio =
      std::ranges::find_if(items.values, [](const ValueRow& row) { return row.id == ValueRowId::FlatnessRatio; });
  ASSERT_NE(ratio, items.values.end());
  EXPECT_EQ(ratio->value, Tr("ids_na")) << "a second line of no length gives no ratio";
}

// The lengths in pixels are 500, 750 and 1000, so cutting to whole units would turn the first two
// into 0. Length means the first line for parallels, the perpendicular for Vertical3, and the base
// for a list that has only its base.
TEST_F(Line2Test, LengthsOnACalibratedImageKeepTheFractionsOfTheUnit) {
  host.Calibrate(1'000'000, kMillimetres);  // 1000 pixels to the millimetre
  const auto parallel = Pressed(Line2Kind::Parallel2, {{0, 0}, {300, 400}, {100, 0}, {400, 400}});
  EXPECT_DOUBLE_EQ(*parallel->Length(), 0.5);
  EXPECT_DOUBLE_EQ(*parallel->Length2(), 0.5);
  const auto perpendicular = Pressed(Line2Kind::Vertical3, {{0, 0}, {1000, 0}, {250, 750}});
  EXPECT_DOUBLE_EQ(*perpendicular->Length(), 0.75);
  const auto list = Pressed(Line2Kind::VerticalAny, {{0, 0}, {600, 800}});
  EXPECT_DOUBLE_EQ(*list->Length(), 1.0);
}

TEST_F(Line2Test, TheAngleRowsListEveryUnitWhenTheUserAsksForAll) {
  host.display.allAngleUnits = true;
  const auto parallel = Pressed(Line2Kind::Parallel3, {{0, 0}, {0, 100}, {50, 50}});
  ResultItems items{.request = ResultItems::kValues};
  parallel->AddResultItems(items, false);
  std::vector<QString> angles;
  for (const ValueRow& row : items.values) {
    if (row.id == ValueRowId::Angle) angles.push_back(row.value);
  }
  // One upright line gives the same angle three times: pi / 2 in radians, 90 degrees, and 90 / 180
  // = 0.50 as a share of pi. The order of the rows is part of the check.
  EXPECT_EQ(angles, (std::vector<QString>{"1.57", "90.00", "0.50"}));
}

// This kind has two lines and so two angles, which share one row, separated by a comma. The unit
// is added to the row's name only when all units are listed.
TEST_F(Line2Test, EveryAngleUnitIsListedWhenTheUserAsksForAllOfThem) {
  const auto perpendicular = Pressed(Line2Kind::Vertical4, {{100, 300}, {300, 300}, {200, 200}, {200, 400}});
  const auto angleRows = [&] {
    ResultItems items{.request = ResultItems::kValues};
    perpendicular->AddResultItems(items, false);
    std::vector<QString> rows;
    for (const ValueRow& row : items.values) {
      if (row.id == ValueRowId::Angle) rows.push_back(row.name + "=" + row.value);
    }
    return rows;
  };
  EXPECT_EQ(angleRows(), std::vector<QString>{Tr("ids_angle") + "=0.00, 90.00"});
  // The object is not rebuilt: the setting is read from the host each time the rows are asked for.
  host.display.allAngleUnits = true;
  const auto named = [](const char* unit, const char* value) {
    return QStringLiteral("%1 (%2)=%3").arg(Tr("ids_angle"), Tr(unit), QString::fromLatin1(value));
  };
  EXPECT_EQ(angleRows(), (std::vector<QString>{named("ids_angle0", "0.00, 1.57"), named("ids_angle1", "0.00, 90.00"),
                                               named("ids_angle2", "0.00, 0.50")}));
}

TEST_F(Line2Test, TheMeanSegmentOfTwoLinesIsTheMeanOfTheirLengths) {
  const auto degree = Pressed(Line2Kind::ProfileDegree, {{0, 0}, {100, 0}, {0, 10}, {60, 10}});
  // The mean is (100 + 60) / 2 = 80.
  EXPECT_DOUBLE_EQ(*degree->SegmentMean(), 80);
  const auto half = Pressed(Line2Kind::ProfileDegree, {{0, 0}, {100, 0}});
  EXPECT_FALSE(half->SegmentMean()) << "the second line is not there yet";
  const auto any = Pressed(Line2Kind::ParallelAny, {{0, 0}, {100, 0}, {50, 10}, {50, 30}});
  ASSERT_TRUE(any->EndList());
  // Without the cumulative flag the list holds 10 and 20, whose mean is 15; measured from the base
  // they would be 10 and 30.
  any->lineFlags = 0;
  EXPECT_DOUBLE_EQ(*any->SegmentMean(), 15) << "a list averages its distances";
}

TEST_F(Line2Test, TheSecondLengthsTagIsDraggedNoFurtherThanThePicturesEdge) {
  auto perpendicular = Pressed(Line2Kind::Vertical4, {{100, 300}, {300, 300}, {200, 200}, {200, 400}});
  perpendicular->labelMix = LabelBit(LabelValueId::Length);
  QImage canvas(800, 600, QImage::Format_ARGB32);
  QPainter painter(&canvas);
  perpendicular->DrawExtra(painter, {});
  // The second argument picks the tag of the second length, whose place is kept in offset2; the
  // first is a movement, not a position.
  perpendicular->MoveLabel({5000, 0}, 1);
  const QPoint stopped = perpendicular->offset2;
  EXPECT_GT(stopped.x(), 0);
  // The second line stands at x = 200, which leaves 600 pixels to the right edge of the 800 pixel
  // picture.
  EXPECT_LT(stopped.x(), 800 - 200) << "the tag stops at the right edge";
  perpendicular->MoveLabel({10, 0}, 1);
  EXPECT_EQ(perpendicular->offset2, stopped);
  perpendicular->MoveLabel({-10, -5000}, 1);
  // The overshoot of the 5000 pixel drag is not stored, so 10 pixels back move the tag by 10 at
  // once.
  EXPECT_EQ(perpendicular->offset2.x(), stopped.x() - 10);
  EXPECT_GE(perpendicular->offset2.y(), -200) << "and at the top";
}

TEST_F(Line2Test, AShiftedDimensionLineIsExtendedToTheLinesItJoins) {
  struct Case {
    Line2Kind kind;
    std::initializer_list<QPoint> presses;
    QPoint beyondFirst, beyondSecond;  // on the extensions past the first and the second measured line
  };
  // The lines span x = 100 to 200, so their middle is 150 and the shifted dimension line stands at
  // 250. The probes at x = 225 lie between the lines' ends and it, where only an extension can
  // have drawn. With four parallels each measured line runs midway in its pair, at y = (100 + 120)
  // / 2 = 110 and at 210.
  const Case cases[] = {
      {Line2Kind::Parallel2, {{100, 100}, {200, 100}, {100, 200}, {200, 200}}, {225, 100}, {225, 200}},
      {Line2Kind::Parallel4,
       {{100, 100}, {200, 100}, {100, 120}, {200, 120}, {100, 200}, {200, 200}, {100, 220}, {200, 220}},
       {225, 110},
       {225, 210}},
  };
  for (const Case& c : cases) {
    auto object = Pressed(c.kind, c.presses);
    ASSERT_TRUE(object->Distance());
    // With no label values chosen, label text cannot colour a probed pixel and pass for an
    // extension.
    object->labelMix = 0;
    object->auxOn = true;
    object->auxPen = {.style = 0, .width = 1, .colour = 0};
    object->offset2 = {100, 0};  // the dimension line stands 100 pixels to the right of the lines' middle
    QImage canvas(400, 300, QImage::Format_RGB32);
    // A new QImage has undefined contents, so it is filled before anything is compared with white.
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    object->Draw(painter, {});
    painter.end();
    EXPECT_NE(canvas.pixelColor(c.beyondFirst), Qt::white) << static_cast<int>(c.kind);
    EXPECT_NE(canvas.pixelColor(c.beyondSecond), Qt::white) << static_cast<int>(c.kind);
  }
}

TEST_F(Line2Test, RecordsKeepEveryKindAndRefuseCountsItCannotHave) {
  // Seven presses leave the eighth point open, so that the answer of the AddPoint that completes
  // the object can be checked by itself.
  auto four = Pressed(Line2Kind::Parallel4, {{0, 0}, {100, 0}, {0, 10}, {100, 12}, {0, 50}, {100, 50}, {0, 60}});
  four->TrackPoint({100, 60}, 0);
  EXPECT_TRUE(four->AddPoint({100, 60}, 0));
  auto any = Pressed(Line2Kind::ParallelAny, {{0, 0}, {100, 0}, {50, 10}, {50, 25}});
  // An offset other than zero makes the comparison of bytes notice if the record drops it.
  any->offset2 = {3, 4};
  for (const Line2Mobj* object : {four.get(), any.get()}) {
    const orvex::Bytes bytes = WriteMobjRecord(*object);
    ASSERT_EQ(bytes.size(), object->RecordSize());
    orvex::ByteReader in(bytes);
    const auto back = CreateMobjFromRecord(in, kNewestRecordVersion);
    ASSERT_TRUE(back);
    // Writing the object read back must give the same bytes, which covers the stored fields
    // without comparing them one by one.
    EXPECT_EQ(WriteMobjRecord(*back), bytes);
  }

  // Where the tail starts: after the head, the kind and the count.
  const size_t tail = kRecordHeadSize;
  // Each check overwrites one number of a good record and expects the reader to refuse it. The
  // kind lies at the start of the tail, the count of fixed points 4 bytes on, and the count of the
  // list's points 100 bytes on.
  EXPECT_FALSE(ReadsPatched(*four, tail, 9)) << "no such kind";
  EXPECT_FALSE(ReadsPatched(*four, tail + 4, 9)) << "four parallels have eight points";
  EXPECT_FALSE(ReadsPatched(*four, tail + 4, -1));
  EXPECT_FALSE(ReadsPatched(*any, tail + 4, 3)) << "a list keeps its points in the list";
  EXPECT_FALSE(ReadsPatched(*any, tail + 100, 1)) << "a list without its base";
  EXPECT_FALSE(ReadsPatched(*any, tail + 100, 0x10000000)) << "more points than the record holds";
}

}  // namespace
}  // namespace skylarq
