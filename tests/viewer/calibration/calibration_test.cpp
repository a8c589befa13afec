#include <algorithm>
#include <cmath>
#include <limits>

#include <QLocale>

#include "tests/viewer/support/model/model_test.h"
#include "viewer/calibration/grid_presets.h"
#include "viewer/calibration/grids.h"
#include "viewer/calibration/magnification.h"
#include "viewer/calibration/measure_defaults.h"
#include "viewer/calibration/units.h"

namespace skylarq {
namespace {

class CalibrationTest : public ModelTest {};

TEST_F(CalibrationTest, ALineAndItsLengthGiveTheResolution) {
  struct Case {
    double pixels;
    const char* length;
    double resolution;
    const char* error;
  };
  for (const Case& c : {Case{500, "100", 5e6, ""}, Case{0, "5", -1, "ids_calibratedlgtoobig"},
                        Case{500, "-5", -1, "ids_calibratedlgtoosmall"}, Case{500, "0", -1, "ids_calibratedlgtoobig"},
                        Case{500, "10um", -1, ""}, Case{500, "", -1, ""}}) {
    SCOPED_TRACE(c.length);
    const CalibrationResult result = ComputeCalibration(c.pixels, c.length, 1e6);
    EXPECT_DOUBLE_EQ(result.resolution, c.resolution);
    EXPECT_STREQ(result.error, c.error);
  }
}

TEST_F(CalibrationTest, OnlyFiniteNumbersAreTypedNumbers) {
  using Case = std::pair<const char*, std::optional<double>>;
  const Case cases[] = {{" 5 ", 5},
                        {"-2.5e3", -2500},
                        {"5x", std::nullopt},
                        {"", std::nullopt},
                        {"nan", std::nullopt},
                        {"inf", std::nullopt},
                        {"-inf", std::nullopt},
                        {"1e400", std::nullopt}};
  for (const auto& [typed, value] : cases) EXPECT_EQ(ParseWholeNumber(typed), value) << typed;
}

TEST_F(CalibrationTest, ALengthIsTypedWithAPointOrTheUsersDecimalMark) {
  struct Case {
    const char* locale;
    const char* typed;
    std::optional<double> value;
  };
  const Case cases[] = {{"C", "12.5", 12.5},
                        {"C", "12,5", std::nullopt},
                        {"de_DE", "12,5", 12.5},
                        {"de_DE", "12.5", 12.5},
                        {"de_DE", "-2,5e3", -2500},
                        {"de_DE", "1.250,5", std::nullopt},
                        {"de_DE", "1,2,5", std::nullopt},
                        {"fr_FR", " 0,001 ", 0.001},
                        {"en_US", "1,250", std::nullopt}};
  for (const Case& c : cases) {
    QLocale::setDefault(QLocale(c.locale));
    EXPECT_EQ(ParseWholeNumber(c.typed), c.value) << c.locale << ' ' << c.typed;
  }
  QLocale::setDefault(QLocale::c());
  // A calibration typed in German gives the resolution of the same length typed with a point.
  QLocale::setDefault(QLocale("de_DE"));
  EXPECT_DOUBLE_EQ(ComputeCalibration(500, "12,5", 1e6).resolution, 4e7);
  QLocale::setDefault(QLocale::c());
}

TEST_F(CalibrationTest, MagnificationNamesAreNormalised) {
  using Case = std::pair<const char*, const char*>;
  const Case cases[] = {{"40", "40X"},    {" 40x ", "40X"}, {"40X", "40X"}, {"x", "x"},    {"ax", "ax"},
                        {"1.5x", "1.5x"}, {"", ""},         {"nan", "nan"}, {"inf", "inf"}};
  for (const auto& [typed, stored] : cases) EXPECT_EQ(NormalizeMagnificationName(typed), stored) << typed;
  // A number typed with the user's decimal mark is a number too.
  QLocale::setDefault(QLocale("de_DE"));
  EXPECT_EQ(NormalizeMagnificationName("2,5"), "2,5X");
  QLocale::setDefault(QLocale::c());
}

TEST_F(CalibrationTest, AFullTableRefusesTheCalibration) {
  MagnificationTable table;
  for (int i = 0; i < kMagnificationCount; ++i) ASSERT_TRUE(table.Add({QString::number(i), 1, "um"}));
  EXPECT_FALSE(table.Add({"new", 2, "um"}));
  EXPECT_TRUE(table.Exists("1023"));
  table.Remove(0);
  EXPECT_EQ(table.entries[0].name, "1");
  EXPECT_TRUE(table.Add({"new", 2, "um"}));
  EXPECT_EQ(table.current, kMagnificationCount - 1);
}

TEST_F(CalibrationTest, DeletingTheLastEntryKeepsItsResolution) {
  MagnificationTable table;
  table.Add({"4X", 10, "um"});
  table.Add({"10x", 20, "um"});
  EXPECT_TRUE(table.Exists("10X"));
  table.Remove(1);
  EXPECT_EQ(table.Count(), 1);
  EXPECT_EQ(table.entries[1].resolution, 20);
  EXPECT_EQ(table.current, 0);
}

ImageDib Colour(int width, int height, int bits = 24) { return ImageDib::Create(width, height, {bits}); }

TEST_F(CalibrationTest, GridsBurnWhereTheyAreDrawn) {
  // A divided grid of 100 pixels over 250 pixels: lines at 100 and 200 both ways, rows counted from the top.
  ImageDib image = Colour(250, 250);
  ASSERT_TRUE(BurnGuideLines(image, {{GuideLine::kGrid, 100, 0}}, 0, 0x0000ff));
  EXPECT_EQ(image.Row(0)[3 * 100 + 2], 255);  // red of column 100
  EXPECT_EQ(image.Row(100)[3 * 7 + 2], 255);
  EXPECT_EQ(image.Row(50)[3 * 50 + 2], 0);
  EXPECT_EQ(GridPositions(100, 250), (std::vector<int>{0, 100, 200}));
  EXPECT_EQ(GridPositions(33.5, 100), (std::vector<int>{0, 34, 67}));  // rounded to the nearest

  // A physical grid of 50 um at 4,000,000 px/m is 200 px; uncalibrated it is skipped.
  const GuideLine physical{GuideLine::kGrid | GuideLine::kPhysical, 0, 5e-5};
  EXPECT_DOUBLE_EQ(GridSpacing(physical, 4e6), 200);
  EXPECT_DOUBLE_EQ(GridSpacing(physical, 4e4), 2);
  EXPECT_EQ(GridSpacing(physical, 3e4), 0);
  EXPECT_EQ(GridSpacing(physical, 0), 0);
}

TEST_F(CalibrationTest, TheAutomaticGridIsMergedInImagePixelsFromTheTopLeft) {
  // Every ten label intervals: 50 pixels apart at 50 %, 10 at 200 %; the spacing stays in image pixels at any zoom.
  EXPECT_EQ(AutoGridLines({1200, 800}, 0, 0.5).columns, (std::vector<int>{500, 1000}));
  EXPECT_EQ(AutoGridLines({1200, 800}, 0, 0.5).rows, (std::vector<int>{500}));
  EXPECT_EQ(AutoGridLines({250, 250}, 0, 2).rows, (std::vector<int>{100, 200}));
  // Calibrated at 2 px/um: 180 screen pixels cover 90 um, so the step is 50 um, 100 pixels.
  EXPECT_EQ(AutoGridLines({500, 500}, 2, 1).columns, (std::vector<int>{100, 200, 300, 400}));

  ImageDib image = Colour(1200, 800);
  ASSERT_TRUE(BurnGridLines(image, AutoGridLines(image.Size(), 0, 0.5), 0x0000ff));
  EXPECT_EQ(image.Row(500)[3 * 7 + 2], 255);  // row 500 counted from the top
  EXPECT_EQ(image.Row(299)[3 * 7 + 2], 0);
  EXPECT_EQ(ScaleGridLines({{100}, {50}}, {320, 240}, {640, 480}).columns, std::vector<int>{200});
}

TEST(RulerLabels, TheStepClimbsOneTwoFiveUntilTheLabelsNoLongerMeet) {
  // Labels six screen pixels a character wide, as the ruler writes them, over a picture 2448 units long.
  constexpr double kExtent = 2448;
  const auto width = [](double step) {
    const double last = std::floor(kExtent / step) * step;
    double widest = 0;
    for (double value : {step, last, std::max(last - step, 0.0)})
      widest = std::max<double>(widest, 6 * QString::number(value).size());
    return widest;
  };
  struct Case {
    double screenPerUnit, smallest, expected;
  };
  const Case kCases[] = {
      {0.10, 1, 500},                                        // 10 %: 50 screen pixels
      {0.11, 1, 500},                                        // where 250 put "1000" against "1250"
      {0.21, 1, 200},  {1, 1, 50}, {4, 1, 10}, {100, 1, 1},  // whole pixels however close in
      {0.01, 1, 5000},                                       // 1 %
      {2000, 0, 0.05},                                       // below one unit, where "2447.98" is too wide for 0.02
  };
  for (const Case& c : kCases) {
    const double step = RulerLabelStep(c.screenPerUnit, c.smallest, 40, 8, width);
    EXPECT_DOUBLE_EQ(step, c.expected) << c.screenPerUnit;
  }
  // Wide labels push the step beyond the least gap: "20000" is 30 pixels, so 10 and 20 fall short of 38.
  EXPECT_EQ(RulerLabelStep(1, 1, 10, 8, [](double step) { return 6 * QString::number(step * 1000).size(); }), 50);

  // No zoom, however odd, lets two labels meet, and every step is 1, 2 or 5 times a power of ten.
  for (double zoom = 0.003; zoom < 64; zoom *= 1.07) {
    const double step = RulerLabelStep(zoom, 1, 40, 8, width);
    ASSERT_GT(step, 0) << zoom;
    EXPECT_GE(step * zoom, width(step) + 8) << zoom;
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    EXPECT_TRUE(std::abs(mantissa - 1) < 1e-6 || std::abs(mantissa - 2) < 1e-6 || std::abs(mantissa - 5) < 1e-6)
        << step;
  }
  for (const double broken : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()})
    EXPECT_EQ(RulerLabelStep(broken, 1, 40, 8, [](double) { return 20.0; }), 0) << broken;
}

TEST_F(CalibrationTest, SingleGuideLinesBurnInsideTheImageOnly) {
  ImageDib image = Colour(100, 100);
  EXPECT_FALSE(BurnGuideLine(image, 0, false, 0xff));
  EXPECT_FALSE(BurnGuideLine(image, 100, true, 0xff));
  ASSERT_TRUE(BurnGuideLine(image, 10, false, 0x00ff00));
  EXPECT_EQ(image.Row(10)[1], 255);  // green, ten rows below the top

  ImageDib deep = Colour(20, 20, 36);
  ASSERT_TRUE(BurnGuideLine(deep, 5, true, 0x010203));
  const uint16_t* pixel = deep.Row<uint16_t>(3) + 3 * 5;
  EXPECT_EQ(pixel[0], 0x01 << 4);
  EXPECT_EQ(pixel[2], 0x03 << 4);

  ImageDib grey = ImageDib::Create(20, 20, {8});
  EXPECT_FALSE(CanBurnGrid(grey));
  EXPECT_FALSE(BurnGuideLine(grey, 5, true, 0xff));
}

TEST_F(CalibrationTest, PresetNamesMustDifferInTheirExactLetters) {
  const QList<GridPreset> presets{{"Cross", {}}, {"Thirds", {}}};
  struct Case {
    int index;
    QString name;
    const char* objection;
  };
  const Case cases[] = {
      {0, "Cross", ""},                  // its own name
      {0, " Cross ", ""},                // blanks at the ends do not count
      {0, "thirds", ""},                 // another preset's name in other letters
      {0, "Thirds", "ids_errsamename"},  // another preset's name
      {0, "Factory Settings", "ids_errsamename"},
      {-1, "Factory Settings", ""},  // a new preset is not checked against it
      {-1, "Cross", "ids_errsamename"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(GridPresetNameObjection(presets, c.index, c.name), c.objection) << c.index << " " << c.name;
  }
  EXPECT_EQ(GridPresetName(QString(300, u'a')).size(), kMaxGridPresetName);
}

TEST_F(CalibrationTest, GuideLinesRoundTripThroughTheProfile) {
  const std::vector<GuideLine> lines{{GuideLine::kVertical, 12, 0}, {0, 7, 0}};
  const QByteArray bytes = EncodeGuideLines(lines);
  EXPECT_EQ(bytes.size(), 32);
  EXPECT_EQ(DecodeGuideLines(bytes), lines);
  EXPECT_FALSE(DecodeGuideLines(bytes.left(20)));
  EXPECT_FALSE(DecodeGuideLines({}));
}

TEST_F(CalibrationTest, MeasureTypeDefaultsNameTheirValuesAndKeepTheirRanges) {
  ASSERT_EQ(MeasureTypes().size(), 30u);
  const MeasureTypeDefaults* line = FindMeasureType("LINE");
  ASSERT_TRUE(line);
  EXPECT_EQ(DefaultValueName(*line, DefaultProperty::Width), "LINE_logpen.lopnWidth.x");
  EXPECT_EQ(LabelValueName(*line), "LINE_labelMix");
  EXPECT_EQ(BuiltInValue(*line, DefaultProperty::Colour), 0xff);

  const MeasureTypeDefaults* ellipse = FindMeasureType("ELLIPSE");
  EXPECT_EQ(ellipse->labelInitial, 0x20u);
  EXPECT_EQ(ellipse->labelDefault, 0x200u);
  const MeasureTypeDefaults* parallel = FindMeasureType("PARALLEL");
  EXPECT_EQ(BuiltInValue(*parallel, DefaultProperty::AuxiliaryColour), 0xc000ff);
  EXPECT_EQ(BuiltInValue(*parallel, DefaultProperty::AuxiliaryStyle), 2);
  EXPECT_EQ(BuiltInValue(*FindMeasureType("POLY"), DefaultProperty::ConnectionPoints), 0);
  EXPECT_EQ(BuiltInValue(*FindMeasureType("CURVE1"), DefaultProperty::ConnectionPoints), 1);
  EXPECT_NE(DefaultValueName(*FindMeasureType("CIRCLE"), DefaultProperty::Centre),
            DefaultValueName(*FindMeasureType("CIRCLE"), DefaultProperty::Diameter));

  EXPECT_EQ(LimitValue(DefaultProperty::Width, 12), 8);
  EXPECT_EQ(LimitValue(DefaultProperty::PointSize, 1), 2);
  EXPECT_EQ(BuiltInNamePrefix(1), "Pt");
  EXPECT_EQ(BuiltInNamePrefix(28), "Nc");
  EXPECT_EQ(BuiltInNamePrefix(29), "");
  // Every slot that a type names has a prefix.
  for (const MeasureTypeDefaults& type : MeasureTypes()) {
    if (type.kind != MobjKind::None) {
      EXPECT_FALSE(BuiltInNamePrefix(type.slot).isEmpty()) << type.prefix;
    }
  }
}

TEST(MeasureKinds, EachKindOffersItsLabelValues) {
  struct Case {
    MobjKind kind;
    std::vector<int> ids;
  };
  const Case cases[] = {
      {MobjKind::Point, {11, 1}}, {MobjKind::Polyline, {11, 14, 13, 15}},
      {MobjKind::Arrow, {11}},                                    // the name alone
      {MobjKind::Ncr, {11, 23}},  {MobjKind::FreeNcr, {11, 23}},  // drawn free-hand, offered alike
      {MobjKind::Text, {}},       {MobjKind::ScaleBar, {}},
      {MobjKind::None, {}},       {static_cast<MobjKind>(31), {}},
  };
  for (const Case& c : cases) {
    const std::span<const int> ids = KindValueIds(c.kind);
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.end()), c.ids) << static_cast<int>(c.kind);
  }
  // The stored numbers of the kinds and types stay as they are in files.
  EXPECT_EQ(static_cast<int>(FindMeasureType("NCR")->kind), 29);
  EXPECT_EQ(FindMeasureType("LINE")->measureTypes, (std::vector{MeaType::Line, MeaType::HLine, MeaType::VLine}));
}

TEST_F(CalibrationTest, NamePrefixesAreKeptOnlyWhereTheyDiffer) {
  EXPECT_EQ(NamePrefix(3), "L");
  EXPECT_TRUE(SetNamePrefix(3, " Length8 "));
  EXPECT_FALSE(SetNamePrefix(3, "   "));
  EXPECT_FALSE(SetNamePrefix(3, "Length789"));
  EXPECT_FALSE(SetNamePrefix(29, "X"));
  ReloadSettings();
  EXPECT_EQ(NamePrefix(3), "Length8");
  const Setting<QString> stored("layerdll/NamePrefix3");
  EXPECT_TRUE(stored.IsStored());
  EXPECT_TRUE(SetNamePrefix(3, "L"));  // the built-in text again
  EXPECT_FALSE(stored.IsStored());
  EXPECT_EQ(NamePrefix(3), "L");
}

TEST_F(CalibrationTest, StoredDefaultsAreReadByTheRulesOfTheirKind) {
  const auto type = [](const char* prefix) { return *FindMeasureType(prefix); };
  struct Case {
    const char* prefix;
    DefaultProperty property;
    std::optional<int64_t> stored;
    int read;
  };
  const Case cases[] = {
      {"ANGLE", DefaultProperty::Style, 7, 0},              // a style out of range: the built-in one
      {"PARALLEL", DefaultProperty::AuxiliaryStyle, 7, 2},  // whose built-in style is the dot
      {"POLY", DefaultProperty::Width, 9, 0},               // a width out of range: 0
      {"LINE", DefaultProperty::Width, 8, 8},
      {"LINE", DefaultProperty::FirstArrow, 9, 5},   // clamped
      {"LINE", DefaultProperty::SecondArrow, 9, 9},  // taken as stored
      {"LINE3P", DefaultProperty::Arrow, -1, 0},
      {"ANGLE4P", DefaultProperty::Arrow, 3, 2},
      {"ARROW", DefaultProperty::SingleArrow, 5, 1},
      {"LINE", DefaultProperty::LabelPosition, 0x101, 1},  // the low byte
      {"CIRCLE", DefaultProperty::LabelPosition, 2, 0},
      {"CIRCLE", DefaultProperty::Diameter, std::nullopt, 1},
      {"RECTANGLE", DefaultProperty::CrossMarker, 5, 1},      // any non-zero switch is on
      {"SCALEBAR", DefaultProperty::WidthPercent, 500, 100},  // outside: the standard width
      {"SCALEBAR", DefaultProperty::FontPercent, 500, 400},   // outside: the nearer limit
      {"SCALEBAR", DefaultProperty::FontWeight, 3, 2},
      {"SCALEBAR", DefaultProperty::Rotation, -1, 0},
      {"SCALEBAR", DefaultProperty::EndStyle, std::nullopt, 1},
      {"SCALEBAR", DefaultProperty::Colour, std::nullopt, 0xff},
      {"TEXT", DefaultProperty::TextAlignment, 3, 1},
      {"TEXT", DefaultProperty::Colour, std::nullopt, 0x800000},
      {"LINEMULTI", DefaultProperty::Colour, std::nullopt, 0x508000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadStoredValue(type(c.prefix), c.property, c.stored), c.read)
        << c.prefix << " " << DefaultValueName(type(c.prefix), c.property).toStdString();
  }
  EXPECT_EQ(DefaultValueName(type("SCALEBAR"), DefaultProperty::WidthPercent), "SCALEBAR_logpen.lopnWidth.x.Percent");
  EXPECT_EQ(FontValueNames(type("TEXT")).first(), "TEXT_logfont.lfHeight");
  EXPECT_EQ(EndStyleOfOlderSwitch(1), 0);
  EXPECT_EQ(EndStyleOfOlderSwitch(0), 1);

  EXPECT_EQ(ReadLabelMask(type("CURVE2"), 2), 0x4000u);  // an older version's first line
  EXPECT_EQ(ReadLabelMask(type("PARALLELANY"), 4), 0x200000u);
  EXPECT_EQ(ReadLabelMask(type("POINT"), 0), 0u);
  EXPECT_EQ(ReadLabelMask(type("LINE"), 0xffff), 0x804u);  // only the name and the length are offered
  EXPECT_EQ(ReadLabelMask(type("ELLIPSE"), std::nullopt), 0x20u);

  for (const auto& [stored, read] : {std::pair{200, -144}, {-3, -4}, {20, 20}, {-200, -144}}) {
    EXPECT_EQ(ReadFontHeight(stored), read) << stored;
  }
  EXPECT_EQ(ReadFontWeight(600), 400);
  EXPECT_EQ(ReadFontWeight(700), 700);
}

}  // namespace
}  // namespace skylarq
