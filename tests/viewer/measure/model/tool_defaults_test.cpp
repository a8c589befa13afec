/*
 * Checks how stored settings become the defaults of the drawing tools, how new objects take them
 * on, and how the measurement list's columns are kept; view scaling is tested here too. Most tests
 * write raw values into the settings store, load them afresh and compare what comes out, so the
 * limits and fallbacks applied on reading are what is measured. Where a value is saved by the code
 * under test, the settings are reloaded before it is read, so that it has to come from what was
 * written.
 */
#include "viewer/measure/model/tool_defaults.h"

#include <cstring>

#include "tests/viewer/measure/model/fake_host.h"
#include "tests/viewer/support/model/model_test.h"
#include "viewer/base/settings_store.h"
#include "viewer/calibration/units.h"
#include "viewer/measure/model/angle.h"
#include "viewer/measure/model/circle.h"
#include "viewer/measure/model/column_layout.h"
#include "viewer/measure/model/definitions.h"
#include "viewer/measure/model/line2.h"
#include "viewer/measure/model/rect.h"
#include "viewer/measure/model/scale_bar.h"
#include "viewer/measure/model/text.h"
#include "viewer/measure/model/view_transform.h"

namespace skylarq {
namespace {

// Store has to come before Loaded, which fills a new ToolDefaults from the settings as they are at
// that moment. Names are given without the "layerdll/" group, as the family's prefix, an
// underscore and the property.
class ToolDefaultsTest : public ModelTest {
 protected:
  static void Store(const QString& name, const QVariant& value) {
    SettingsStore::Current().SetValue("layerdll/" + name, value);
  }
  static ToolDefaults Loaded() {
    ToolDefaults defaults;
    defaults.Load();
    return defaults;
  }
  /// A new object of the type, as its tool makes it.
  static std::unique_ptr<Mobj> Made(MeaType type, const ToolDefaults& defaults) {
    std::unique_ptr<Mobj> object = MakeMobj(type);
    ApplyToolDefaults(*object, defaults);
    return object;
  }
};

TEST_F(ToolDefaultsTest, StoredValuesReadByTheirKind) {
  struct Case {
    const char* name;
    const char* stored;
    const char* prefix;
    DefaultProperty property;
    int read;
  };
  using P = DefaultProperty;
  // A value out of range is treated by its property: an arrow of 9 is brought down to 5 and a
  // percentage of 500 to 100, while a width of 9 becomes 0, although a width of 3 is kept. The two
  // styles differ as well, since a stored 7 gives 0 for the main pen and 2 for the auxiliary one.
  for (const Case& c : {
           Case{"ANGLE_logpen.lopnStyle", "7", "ANGLE", P::Style, 0},
           Case{"PARALLEL_logpenx.lopnStyle", "7", "PARALLEL", P::AuxiliaryStyle, 2},
           Case{"POLY_logpen.lopnWidth.x", "9", "POLY", P::Width, 0},
           Case{"POLY_logpen.lopnWidth.x", "3", "POLY", P::Width, 3},
           Case{"LINE_arrow1", "9", "LINE", P::FirstArrow, 5},
           Case{"LINE_logpen.lopnColor", "65280", "LINE", P::Colour, 0xff00},
           Case{"LINE_logpen.lopnColor", "green", "LINE", P::Colour, 0xff},  // not a number: missing
           Case{"CIRCLE_bDiameter", "5", "CIRCLE", P::Diameter, 1},
           Case{"CIRCLE_labelpos", "258", "CIRCLE", P::LabelPosition, 0},
           Case{"SCALEBAR_rotate", "9", "SCALEBAR", P::Rotation, 3},
           Case{"SCALEBAR_logpen.lopnWidth.x.Percent", "500", "SCALEBAR", P::WidthPercent, 100},
       }) {
    SCOPED_TRACE(c.name);
    Store(c.name, c.stored);
    EXPECT_EQ(Loaded().Value(c.prefix, c.property), c.read);
    // The value is taken out again so that the next case sees its own setting and nothing left
    // over, as with the two POLY widths.
    SettingsStore::Current().Remove(QString("layerdll/") + c.name);
  }
}

TEST_F(ToolDefaultsTest, TheOlderEndSwitchStandsInForTheEndStyle) {
  EXPECT_EQ(Loaded().Value("SCALEBAR", DefaultProperty::EndStyle), 1);
  Store("SCALEBAR_nohstyle", "1");
  EXPECT_EQ(Loaded().Value("SCALEBAR", DefaultProperty::EndStyle), 0);
  // The older switch is still stored at this point, so reading 2 shows that the newer name wins
  // when both are there.
  Store("scalebar_HSTYLE", "2");
  EXPECT_EQ(Loaded().Value("SCALEBAR", DefaultProperty::EndStyle), 2) << "names ignore case";
}

TEST_F(ToolDefaultsTest, LabelMasksKeepOnlyWhatTheKindOffers) {
  // The 2 stored for CURVE2 is not kept and 0x4000 comes back in its place, while the 0 stored for
  // POINT stays 0: an empty mask is a valid choice. LINE loses 0x100 and keeps 0x4, and RECTANGLE,
  // with nothing stored, shows its built-in mask.
  Store("CURVE2_labelMix", "2");
  Store("POINT_labelMix", "0");
  Store("LINE_labelMix", QString::number(0x4 | 0x100));
  const ToolDefaults defaults = Loaded();
  EXPECT_EQ(defaults.LabelMask("CURVE2"), 0x4000u);
  EXPECT_EQ(defaults.LabelMask("POINT"), 0u);
  EXPECT_EQ(defaults.LabelMask("LINE"), 0x4u);
  EXPECT_EQ(defaults.LabelMask("RECTANGLE"), 0x200u);
}

TEST_F(ToolDefaultsTest, TheTextFontIsKeptWithinItsLimits) {
  struct Case {
    int stored;
    int height;
  };
  // A height outside the limits comes back as the limit with a minus sign, whatever sign was
  // stored: 200 gives -144 and -3 gives -4. The 20 lies within them and keeps its own sign.
  for (const Case& c : {Case{200, -144}, Case{-3, -4}, Case{20, 20}}) {
    Store("TEXT_logfont.lfHeight", QString::number(c.stored));
    EXPECT_EQ(Loaded().TextFont().height, c.height) << c.stored;
  }
  Store("TEXT_logfont.lfWeight", "600");
  Store("TEXT_logfont.lfFaceName", "Twenty Characters Ab");
  // A weight of 600 falls back to 400, whereas 700 is kept as it is in the tests further down.
  EXPECT_EQ(Loaded().TextFont().weight, 400);
  EXPECT_EQ(Loaded().TextFont().face, "Twenty Characters Ab");
}

TEST_F(ToolDefaultsTest, FreehandSpacingIsKeptSquaredAndWrittenBackAsItsSide) {
  // The side is limited to 3 to 10 before it is squared: a stored 2 becomes 3 and gives 9, and the
  // 11 set below becomes 10 and gives 100.
  Store("POLY_Random_Connection", "2");
  ToolDefaults defaults = Loaded();
  EXPECT_EQ(defaults.FreehandSpacingSquared(), 9);
  ReloadSettings();
  EXPECT_EQ(Loaded().FreehandSpacing(), 3);

  defaults.SetFreehandSpacing(11);
  EXPECT_EQ(defaults.FreehandSpacingSquared(), 100);
  ReloadSettings();
  // The setting holds the limited side, neither the 11 that was asked for nor the square 100;
  // writing the square would make the next load read it as a side.
  EXPECT_EQ(SettingsStore::Current().Value("layerdll/POLY_Random_Connection").toString(), "10");
  EXPECT_EQ(Loaded().FreehandSpacingSquared(), 100);
}

TEST_F(ToolDefaultsTest, AChangeIsWrittenAtOnceAsItWillReadBack) {
  ToolDefaults defaults = Loaded();
  // No call to save follows the setters, so each has to write its own value for the reload to find
  // it. The style 7 reads back as 0, and the label mask loses 0x100, which lines do not offer,
  // leaving 0x4 | 0x800 = 0x804.
  defaults.SetValue("LINE", DefaultProperty::Style, 7);
  defaults.SetValue("LINE", DefaultProperty::Width, 4);
  defaults.SetLabelMask("LINE", 0x4 | 0x800 | 0x100);
  defaults.SetTextFont({.height = -30, .weight = 700, .italic = 1, .face = "Serif"});
  ReloadSettings();
  const ToolDefaults read = Loaded();
  EXPECT_EQ(read.Value("LINE", DefaultProperty::Style), 0);
  EXPECT_EQ(read.Value("LINE", DefaultProperty::Width), 4);
  EXPECT_EQ(read.LabelMask("LINE"), 0x804u);
  EXPECT_EQ(read.TextFont(), (TextFontDefaults{.height = -30, .weight = 700, .italic = 1, .face = "Serif"}));
}

TEST_F(ToolDefaultsTest, ANewObjectTakesTheDefaultsOfItsFamily) {
  Store("LINE_logpen.lopnColor", QString::number(0x00ff00));
  Store("LINE_arrow1", "2");
  Store("LINE_labelMix", QString::number(0x4 | 0x800));
  Store("TEXT_logfont.lfWeight", "700");
  Store("SCALEBAR_rotate", "1");
  // This name has no family prefix, and the line below takes the colour all the same.
  Store("Label_Color", QString::number(0x00a0b0));
  const ToolDefaults defaults = Loaded();

  const std::unique_ptr<Mobj> line = MakeMobj(MeaType::VLine);
  ApplyToolDefaults(*line, defaults);
  EXPECT_EQ(ToolDefaultsPrefix(*line), "LINE");
  EXPECT_EQ(line->pen.colour, 0x00ff00u);
  EXPECT_EQ(line->labelMix, 0x804u);
  // The cast is to a reference, so an object of another class throws std::bad_cast and fails the
  // test instead of being read as something it is not.
  EXPECT_EQ(dynamic_cast<RectMobj&>(*line).startArrow, ArrowStyle::Filled);
  EXPECT_EQ(line->labelColour, 0x00a0b0u);

  const std::unique_ptr<Mobj> text = MakeMobj(MeaType::Text);
  ApplyToolDefaults(*text, defaults);
  EXPECT_EQ(dynamic_cast<TextMobj&>(*text).logFont.weight, 700);
  const std::unique_ptr<Mobj> bar = MakeMobj(MeaType::ScaleBar);
  ApplyToolDefaults(*bar, defaults);
  EXPECT_EQ(dynamic_cast<ScaleBarMobj&>(*bar).rotation, 1);
}

TEST_F(ToolDefaultsTest, EveryDrawnTypeTakesTheDefaultsOfItsFamily) {
  // Types drawn in several ways often share a family, as the three circles do, but a similar name
  // is no proof of it: Angle4, Parallel3, Poly2 and Curve2 have families of their own. A wrong
  // prefix would make a tool use the settings of another.
  const std::pair<MeaType, const char*> kFamilies[] = {
      {MeaType::Point, "POINT"},
      {MeaType::Angle3, "ANGLE"},
      {MeaType::Angle4, "ANGLE4P"},
      {MeaType::Line, "LINE"},
      {MeaType::VLine, "LINE"},
      {MeaType::HLine, "LINE"},
      {MeaType::Rect2, "RECTANGLE"},
      {MeaType::Rect3, "RECTANGLE"},
      {MeaType::Ellipse2P, "ELLIPSE"},
      {MeaType::Ellipse5P, "ELLIPSE"},
      {MeaType::Ellipse3P, "ELLIPSE"},
      {MeaType::Line3P, "LINE3P"},
      {MeaType::VLine3P, "LINE3P"},
      {MeaType::HLine3P, "LINE3P"},
      {MeaType::Arrow, "ARROW"},
      {MeaType::Parallel2, "PARALLEL"},
      {MeaType::Parallel3, "PARALLEL3"},
      {MeaType::Parallel4, "PARALLEL4"},
      {MeaType::ParallelAny, "PARALLELANY"},
      {MeaType::Vertical3, "VERTICAL"},
      {MeaType::Vertical4, "VERTICAL"},
      {MeaType::VerticalAny, "VERTICALANY"},
      {MeaType::ProfileDegree, "PROFILEDEGREE"},
      {MeaType::FlatnessRatio, "FLATNESSRATIO"},
      {MeaType::Circle1, "CIRCLE"},
      {MeaType::Circle2, "CIRCLE"},
      {MeaType::Circle3, "CIRCLE"},
      {MeaType::Arc, "ARC"},
      {MeaType::Annulus, "ANNULUS"},
      {MeaType::Annulus3, "ANNULUS"},
      {MeaType::TwoCircle1, "TWOCIRCLE"},
      {MeaType::TwoCircle3, "TWOCIRCLE"},
      {MeaType::CircleHollowness, "CIRCLEHOLLOWNESS"},
      {MeaType::Poly, "POLY"},
      {MeaType::Poly2, "POLY2"},
      {MeaType::Curve1, "CURVE1"},
      {MeaType::Curve2, "CURVE2"},
      {MeaType::LineMulti, "LINEMULTI"},
      {MeaType::PolyHollowness, "POLYHOLLOWNESS"},
      {MeaType::Ncr1, "NCR"},
      {MeaType::Ncr2, "NCR"},
      {MeaType::Text, "TEXT"},
      {MeaType::ScaleBar, "SCALEBAR"},
  };
  for (const auto& [type, family] : kFamilies) {
    EXPECT_EQ(ToolDefaultsPrefix(*MakeMobj(type)), QString(family)) << MeaTypeJsonName(type);
  }
  // A two-point ellipse is drawn with what the user chose for ellipses, not with the built-in pen and fill.
  Store("ELLIPSE_logpen.lopnColor", QString::number(0x123456));
  Store("ELLIPSE_bBrush", "1");
  Store("ELLIPSE_logbrush.lbColor", QString::number(0x654321));
  Store("ELLIPSE_bCross", "1");
  Store("ELLIPSE_labelMix", QString::number(0x200));
  const std::unique_ptr<Mobj> object = Made(MeaType::Ellipse2P, Loaded());
  EXPECT_EQ(object->pen.colour, 0x123456u);
  EXPECT_TRUE(object->brushOn);
  EXPECT_EQ(object->brush.colour, 0x654321u);
  // The options are compared whole, so a further option switched on by mistake would fail here
  // too.
  EXPECT_EQ(dynamic_cast<RectMobj&>(*object).options, kRectCross);
  EXPECT_EQ(object->labelMix, 0x200u);
}

TEST_F(ToolDefaultsTest, AnglesLinesAndCirclesTakeTheirFamilysMarkersAndAuxiliaryPens) {
  Store("ANGLE_Marker", "1");
  // This switches the auxiliary pen off, yet the colour stored next to it must still reach the
  // object, as the loop below checks.
  Store("PARALLEL_blogpenx", "0");
  Store("PARALLEL_logpenx.lopnColor", QString::number(0x123456));
  Store("PARALLELANY_cumulative", "1");
  // The flags of the circle are compared whole below, so the stored 0 must leave the diameter's
  // flag clear while the centre's is set.
  Store("CIRCLE_bDiameter", "0");
  Store("CIRCLE_bCenter", "1");
  const ToolDefaults defaults = Loaded();
  const auto made = [&defaults](MeaType type) { return Made(type, defaults); };
  EXPECT_EQ(dynamic_cast<AngleMobj&>(*made(MeaType::Angle3)).markerFlags, kAngleMarker);
  EXPECT_EQ(dynamic_cast<AngleMobj&>(*made(MeaType::Angle4)).markerFlags, 0) << "a family of its own";
  for (const MeaType type : {MeaType::Parallel2, MeaType::ProfileDegree}) {
    // The object is held in a variable because a reference into it is used over several
    // statements. Where the made object is a temporary, as in the lines around this loop, it lives
    // until the end of the one expression that reads it.
    const std::unique_ptr<Mobj> object = made(type);
    const auto& lines = dynamic_cast<Line2Mobj&>(*object);
    EXPECT_FALSE(lines.auxOn) << int(type);
    EXPECT_EQ(lines.auxPen.colour, 0x123456u) << "the profile degree draws with the parallels' auxiliary pen";
  }
  EXPECT_EQ(dynamic_cast<Line2Mobj&>(*made(MeaType::ParallelAny)).lineFlags, kLine2Cumulative);
  EXPECT_EQ(dynamic_cast<CircleMobj&>(*made(MeaType::Circle3)).circleFlags, kCircleShowCentre);
}

TEST_F(ToolDefaultsTest, LinesArrowsRectanglesAndScaleBarsTakeEveryDefaultOfTheirFamily) {
  Store("LINE_midpoint", "1");
  Store("LINE_auxiliary", "1");
  Store("ARROW_arrow", "1");
  Store("RECTANGLE_bCross", "1");
  Store("SCALEBAR_fnWeight", "2");
  Store("SCALEBAR_hstyle", "2");
  // A background mode of 0 must clear the transparent flag, so here a stored zero changes the bar
  // rather than counting as no setting.
  Store("SCALEBAR_bkmode", "0");
  Store("SCALEBAR_mag", "1");
  const ToolDefaults defaults = Loaded();
  const auto made = [&defaults](MeaType type) { return Made(type, defaults); };
  EXPECT_EQ(dynamic_cast<RectMobj&>(*made(MeaType::Line)).options, kRectMidpoint | kRectAuxiliaryLines);
  EXPECT_EQ(dynamic_cast<RectMobj&>(*made(MeaType::Arrow)).endArrow, ArrowStyle::Open);
  EXPECT_EQ(dynamic_cast<RectMobj&>(*made(MeaType::Rect2)).options, kRectCross);
  const std::unique_ptr<Mobj> object = made(MeaType::ScaleBar);
  const auto& bar = dynamic_cast<ScaleBarMobj&>(*object);
  EXPECT_EQ(bar.Weight(), 2);
  EXPECT_EQ(bar.EndStyle(), 2);
  EXPECT_FALSE(bar.flags & kScaleBarTransparent);
  EXPECT_TRUE(bar.flags & kScaleBarShowMagnification);

  // The built-in defaults give the bar it has of itself.
  ScaleBarMobj builtIn;
  // These defaults are constructed without Load, so the scale bar settings stored above do not
  // reach them.
  ApplyToolDefaults(builtIn, ToolDefaults());
  EXPECT_EQ(builtIn.flags, ScaleBarMobj().flags);
}

TEST_F(ToolDefaultsTest, AScaleBarGoesIntoANewLayerWhenThereIsNone) {
  Store("SCALEBAR_rotate", "1");
  const ToolDefaults defaults = Loaded();
  LayerSet set;
  set.SetImageRect({0, 0, 640, 480});
  // With neither a real length nor a length in pixels there is nothing to draw. The call must then
  // leave the set as it was, without an empty layer made on the way.
  EXPECT_EQ(InsertScaleBar(set, {320, 240}, 0, 0, defaults), kNoObject);
  EXPECT_EQ(set.LayerCount(), 0);

  const ObjectHandle pixels = InsertScaleBar(set, {320, 240}, 0, 100, defaults);
  ASSERT_NE(pixels, kNoObject);
  EXPECT_EQ(set.LayerCount(), 1);
  // The new bar becomes the whole selection.
  EXPECT_EQ(set.Selection(), (std::vector{pixels}));
  const auto& bar = dynamic_cast<const ScaleBarMobj&>(*set.Find(pixels));
  EXPECT_EQ(bar.pixelLength, 100);
  EXPECT_EQ(bar.rotation, 1);

  // A picture of known resolution measured in pixels takes a bar of pixels, which can say its length.
  set.SetResolution(1e6);
  EXPECT_FALSE(set.IsCalibrated());
  EXPECT_EQ(InsertScaleBar(set, {10, 10}, 200e-6, 0, defaults), kNoObject);
  const ObjectHandle inPixels = InsertScaleBar(set, {10, 10}, 0, 50, defaults);
  ASSERT_NE(inPixels, kNoObject);
  EXPECT_EQ(dynamic_cast<const ScaleBarMobj&>(*set.Find(inPixels)).FormatText(), "50px");

  UnitTable units = UnitTable::BuiltIn();
  units.currentUnit = kMicrometres;
  MeasureDisplay display;
  display.units = &units;
  // The resolution set earlier and the unit given here together make the set calibrated, and the
  // length of 200e-6 refused before is now taken.
  set.SetDisplay(display);
  EXPECT_TRUE(set.IsCalibrated());
  const ObjectHandle metres = InsertScaleBar(set, {10, 10}, 200e-6, 0, defaults);
  ASSERT_NE(metres, kNoObject);
  EXPECT_EQ(dynamic_cast<const ScaleBarMobj&>(*set.Find(metres)).length, 200e-6);
  // A bar with a real length holds -1 as its pixel length, which tells it from the bars above that
  // were given in pixels.
  EXPECT_EQ(dynamic_cast<const ScaleBarMobj&>(*set.Find(metres)).pixelLength, -1);
}

TEST_F(ToolDefaultsTest, DisplaySettingsAreLimited) {
  Store("Decimal", "9");
  Store("Cursor", "-1");
  Store("DrawSize_Unit", "0");
  // Values outside the range move to its nearer end: 9 decimals become 6 and a cursor of -1
  // becomes 0.
  EXPECT_EQ(kDecimals.Get(), 6);
  EXPECT_EQ(kCreationCursor.Get(), 0);
  EXPECT_FALSE(kUnitInLabel.Get());
}

TEST(ViewTransform, ScalesByZoomRoundingHalfAwayFromZero) {
  struct Case {
    int value, numerator, denominator, result;
  };
  // 3 / 2 = 1.5 gives 2 and -3 / 2 = -1.5 gives -2, where plain integer division would give 1 and
  // -1. The quarters check the other side: 1.25 goes to 1 and -1.25 to -1.
  for (const Case& c : {Case{3, 1, 2, 2}, Case{-3, 1, 2, -2}, Case{5, 1, 4, 1}, Case{6, 1, 4, 2}, Case{7, 1, 2, 4},
                        Case{-5, 1, 4, -1}}) {
    const ViewTransform transform{.zoom = {c.numerator, c.denominator}};
    EXPECT_EQ(transform.ScaleByZoom(c.value), c.result) << c.value << " * " << c.numerator << " / " << c.denominator;
  }
}

TEST(ViewTransform, MapsImageAndViewBothWaysAtQuarterAndFourfold) {
  // The zoom is applied first and the scroll added after it: 640 / 4 - 10 = 150 and 480 / 4 + 5 =
  // 125. The way back takes the scroll off before it scales, (150 + 10) * 4 = 640.
  const ViewTransform quarter{.zoom = {1, 4}, .scroll = {-10, 5}};
  EXPECT_EQ(quarter.ToView(QPoint(640, 480)), QPoint(150, 125));
  EXPECT_EQ(quarter.ToImage(QPoint(150, 125)), QPoint(640, 480));
  EXPECT_EQ(quarter.ToView(QPoint(2, 0)), QPoint(-9, 5)) << "0.5 rounds up";

  const ViewTransform fourfold{.zoom = {4, 1}, .scroll = {-100, -40}};
  // The corners are mapped as points, and the last pixel of a QRect 640 wide is 639, so the right
  // edge is 639 * 4 - 100 = 2456 and the bottom 479 * 4 - 40 = 1876.
  EXPECT_EQ(fourfold.ToView(QRect(0, 0, 640, 480)), QRect(QPoint(-100, -40), QPoint(2456, 1876)));
  // (-98 + 100) / 4 = 0.5, which rounds up to 1.
  EXPECT_EQ(fourfold.ToImage(QPoint(-98, -40)), QPoint(1, 0));
  EXPECT_EQ(fourfold.ToViewF({0.5, 0.25}), QPointF(-98, -39));
}

}  // namespace
}  // namespace skylarq

namespace skylarq {
namespace {

class ColumnLayoutTest : public ModelTest {
 protected:
  // Packs the entries as four bytes each in the machine's own byte order, the raw form in which
  // the column order is kept in the settings.
  static QByteArray Table(std::initializer_list<uint32_t> entries) {
    QByteArray bytes;
    for (uint32_t entry : entries) bytes.append(reinterpret_cast<const char*>(&entry), 4);
    return bytes;
  }
};

TEST_F(ColumnLayoutTest, AnOlderShortOrderIsCompletedWithTheLaterColumns) {
  // The stored table has 13 entries, for the columns 0 to 12. Reading must add the remaining
  // built-in columns in their own order and leave 0, the mark of an unused position, after the
  // last of them.
  SettingsStore::Current().SetValue("layerdll/MeasureListOrder", Table({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  const std::optional<ColumnLayout> read = ReadColumnLayout({});
  ASSERT_TRUE(read);
  for (int k = 0; k < kBuiltInColumns; ++k) EXPECT_EQ(read->order[k], uint32_t(k)) << k;
  EXPECT_EQ(read->order[kBuiltInColumns], 0u);
  // No visibility or width is stored here, so these values are the built-in ones.
  EXPECT_TRUE(read->visible[12] && !read->visible[7]);
  EXPECT_EQ(read->width[4], 96);
  EXPECT_EQ(read->width[3], 144) << "the diameters hold two numbers";
}

TEST_F(ColumnLayoutTest, InvalidLayoutsAreRefusedWhole) {
  struct Case {
    const char* what;
    std::function<void(ColumnLayout&)> change;
    std::vector<std::string> userColumns;
  };
  // Each case spoils a fresh built-in layout in one way. The last leaves the layout alone and
  // changes the list of user columns instead: a layout that does not place a known user column is
  // as invalid as one that places an unknown one.
  const Case cases[] = {
      {"a column twice", [](ColumnLayout& l) { l.order[7] = 5; }, {}},
      {"the name not second", [](ColumnLayout& l) { std::swap(l.order[1], l.order[2]); }, {}},
      {"a gap", [](ColumnLayout& l) { l.order[10] = 0; }, {}},
      {"an unknown column", [](ColumnLayout& l) { l.order[27] = 40; }, {}},
      {"a user column that is not there", [](ColumnLayout& l) { l.order[27] = ColumnKey::User("b"); }, {"a"}},
      {"a user column left out", [](ColumnLayout&) {}, {"a"}},
  };
  for (const Case& c : cases) {
    ColumnLayout layout = BuiltInColumnLayout();
    c.change(layout);
    EXPECT_FALSE(ValidateColumnLayout(layout, c.userColumns)) << c.what;
  }
  ColumnLayout layout = BuiltInColumnLayout();
  layout.order[27] = ColumnKey::User("a");
  // Widths are mended and not refused: the 0 left at position 4 becomes that column's usual 96,
  // while 3 is raised to 16 and 900 lowered to 512.
  layout.width = {};
  layout.width[2] = 3;
  layout.width[3] = 900;
  const std::optional<ColumnLayout> valid = ValidateColumnLayout(layout, std::vector<std::string>{"a"});
  ASSERT_TRUE(valid);
  EXPECT_EQ(valid->width[2], 16);
  EXPECT_EQ(valid->width[3], 512);
  EXPECT_EQ(valid->width[4], 96);
}

TEST_F(ColumnLayoutTest, UserColumnsAreReadBackByTheirTypeWhateverTheListIsNow) {
  ColumnLayout layout = BuiltInColumnLayout();
  // Position 27 is the first after the built-in columns. Only the second user column is given a
  // visibility and a width of its own, so that a mix-up of the two would show after "a" has gone.
  layout.order[27] = ColumnKey::User("a");
  layout.order[28] = ColumnKey::User("b");
  layout.visible[28] = true;
  layout.width[28] = 150;
  SaveColumnLayout(layout);
  ReloadSettings();
  const std::vector<std::string> later{"b", "c"};  // "a" removed, "c" added: "b" is first now
  const std::optional<ColumnLayout> read = StoredColumnLayout(later);
  ASSERT_TRUE(read);
  // The stored layout is read by id first and fitted to the present list after that: "a" drops
  // out, "b" moves from 28 to 27 together with its visibility and width, and "c" is added behind
  // it.
  const ColumnLayout fitted = FitUserColumns(*read, later, false);
  EXPECT_EQ(fitted.order[27], ColumnKey::User("b"));
  EXPECT_TRUE(fitted.visible[27]);
  EXPECT_EQ(fitted.width[27], 150) << "b keeps its own width, not a's";
  EXPECT_EQ(fitted.order[28], ColumnKey::User("c"));

  // Tables of an older version, without the ids, name user columns by today's list; gone ones close up.
  SettingsStore::Current().Remove("layerdll/MeasureListUserColumns");
  std::vector<uint32_t> order;
  for (uint32_t k = 0; k < kBuiltInColumns; ++k) order.push_back(k);
  // Without ids the low bits are an index into the present list of two: 5 points past its end and
  // is dropped, and 0 is "b", which moves up into position 27.
  order.push_back(kUserColumn | 5);
  order.push_back(kUserColumn | 0);
  // The table has its full length, and the zeros left after the copied entries stand for unused
  // positions.
  QByteArray bytes(kColumnPositions * 4, '\0');
  std::memcpy(bytes.data(), order.data(), order.size() * 4);
  SettingsStore::Current().SetValue("layerdll/MeasureListOrder", bytes);
  const std::optional<ColumnLayout> older = StoredColumnLayout(later);
  ASSERT_TRUE(older);
  EXPECT_EQ(older->order[27], ColumnKey::User("b"));
  EXPECT_EQ(older->order[28], ColumnKey{});
}

TEST_F(ColumnLayoutTest, ASavedLayoutReadsBackAfterARestart) {
  ColumnLayout layout = BuiltInColumnLayout();
  // The changes stay within the rules, as the second position is untouched and 140 lies between 16
  // and 512. Reading has nothing to correct, so the whole layout must come back equal.
  std::swap(layout.order[4], layout.order[9]);
  layout.visible[20] = true;
  layout.width[5] = 140;
  SaveColumnLayout(layout);
  ReloadSettings();
  EXPECT_EQ(ReadColumnLayout({}), layout);
}

}  // namespace
}  // namespace skylarq
