// Count option presets in the settings and in their files.

#include <QCryptographicHash>
#include <QLocale>
#include <cfloat>
#include <limits>

#include "tests/viewer/support/model/model_test.h"
#include "viewer/calibration/digest_file.h"
#include "viewer/count/model/count_options.h"
#include "viewer/count/model/count_presets.h"

namespace skylarq {
namespace {

class CountPresetsTest : public ModelTest {};

/// A payload of this JSON text, with its digest.
QByteArray Payload(const QByteArray& text) { return QCryptographicHash::hash(text, QCryptographicHash::Md5) + text; }

// The length is given because the text holds zero bytes: read as a plain C string it would end
// after the dot. Six characters of two bytes each make the 12 that other tests here skip with
// mid(12).
QByteArray Mark() { return QByteArray(".\0c\0o\0p\0s\0t\0", 12); }

// An empty or blank text leaves its side open: 0 for the minimum, FLT_MAX for the maximum. Blanks
// around a number are ignored, "inf" is taken as a number and "nan" is not. When parsing fails,
// the last argument tells which text was at fault, 0 for the minimum and 1 for the maximum.
TEST(CountLimits, TypedLimitsAreNumbersOrOpenAndNeverNan) {
  constexpr double kOpen = std::numeric_limits<double>::infinity();
  struct Case {
    const char* minimum;
    const char* maximum;
    std::optional<std::pair<double, double>> limits;
    int bad;
  };
  const Case cases[] = {{" ", "", std::pair(0.0, double{FLT_MAX}), -1},
                        {"2.5", " 1e3 ", std::pair(2.5, 1000.0), -1},
                        {"5", "inf", std::pair(5.0, kOpen), -1},
                        {"nan", "9", std::nullopt, 0},
                        {"1", "nan", std::nullopt, 1},
                        {"1", "10 px", std::nullopt, 1}};
  for (const Case& c : cases) {
    int bad = -1;
    EXPECT_EQ(ParseLimits(c.minimum, c.maximum, &bad), c.limits) << c.minimum << ", " << c.maximum;
    if (!c.limits) {
      // Only refusals set this, so the -1 of the cases that parse is not compared.
      EXPECT_EQ(bad, c.bad) << c.minimum << ", " << c.maximum;
    }
  }
}

TEST_F(CountPresetsTest, LimitsTypedWithADecimalCommaReadTheSameInEveryLocale) {
  struct Case {
    const char* locale;
    const char* minimum;
    std::optional<std::pair<double, double>> limits;
  };
  // A point is a decimal point in German too, so "12.5" is 12.5 and not 125. A text with both a
  // point and a comma is refused rather than guessed at, and the C locale takes no comma at all.
  // The maximum is "1500.5" throughout and must read the same beside each minimum.
  const Case cases[] = {{"de_DE", "12,5", std::pair(12.5, 1500.5)},
                        {"de_DE", "12.5", std::pair(12.5, 1500.5)},
                        {"de_DE", "1.250,5", std::nullopt},
                        {"fr_FR", "12,5", std::pair(12.5, 1500.5)},
                        {"C", "12,5", std::nullopt}};
  for (const Case& c : cases) {
    QLocale::setDefault(QLocale(c.locale));
    EXPECT_EQ(ParseLimits(c.minimum, "1500.5"), c.limits) << c.locale << ' ' << c.minimum;
  }

  // A preset made in German opens with the same limits for a user of any other locale.
  QLocale::setDefault(QLocale("de_DE"));
  // Only the texts are set, so the numbers checked below can only come from reading them. The file
  // is written under the German locale and read under C, where ParseLimits refuses "12,5"; what is
  // written must therefore not depend on the locale of its reader.
  CountOptionPreset german{.name = "Größe"};
  german.options.minAreaText = "12,5";
  german.options.maxAreaText = "1500,5";
  const QByteArray file = CountPresetFile({german});
  QLocale::setDefault(QLocale::c());
  const auto read = ReadCountPresetFile(file);
  ASSERT_TRUE(read && read->size() == 1);
  EXPECT_EQ(read->at(0).options.minArea, 12.5);
  EXPECT_EQ(read->at(0).options.maxArea, 1500.5);
}

TEST_F(CountPresetsTest, PresetsSurviveTheSettingsAndTheirFile) {
  CountOptionPreset a{.name = "A", .objectColour = qRgb(1, 2, 3)};
  a.options.labelColour = qRgb(9, 8, 7);
  a.options.maxAreaText = "500";
  a.options.maxArea = 500;
  CountOptionPreset b{.name = "bé"};
  b.options.areaOn = false;  // off: its texts are not kept
  b.options.perimeterOn = true;
  b.options.minPerimeterText = "2.5";
  b.options.minPerimeter = 2.5;
  StoreCountPresets({a, b});
  ReloadSettings();
  // The second preset does not come back equal to b: its area filter is off, so the area texts
  // return empty and the limits open, at 0 and FLT_MAX. That is why it is checked field by field.
  const std::vector<CountOptionPreset> stored = StoredCountPresets();
  ASSERT_EQ(stored.size(), 2U);
  EXPECT_EQ(stored[0], a);
  EXPECT_EQ(stored[1].name, "bé");
  EXPECT_EQ(stored[1].options.minArea, 0);
  EXPECT_EQ(stored[1].options.maxArea, FLT_MAX);
  EXPECT_TRUE(stored[1].options.minAreaText.isEmpty());
  EXPECT_EQ(stored[1].options.minPerimeter, 2.5);

  const QByteArray file = CountPresetFile({a, b});
  ASSERT_TRUE(file.startsWith(Mark()));
  // Compared with what the settings gave, not with {a, b}, for the file drops the texts of a
  // filter that is off in the same way.
  EXPECT_EQ(ReadCountPresetFile(file), stored);
  EXPECT_TRUE(file.contains("\"strminArea\": \"10\""));  // four blanks of indentation, keys in order
  EXPECT_LT(file.indexOf("\"color\""), file.indexOf("\"extra\""));
}

TEST_F(CountPresetsTest, DamagedOrForeignFilesAreRefusedWhole) {
  const QByteArray file = CountPresetFile({{.name = "A"}});
  QByteArray changed = file;
  // Flips one bit near the end, in the payload, so the digest in front no longer matches.
  changed[changed.size() - 5] = changed[changed.size() - 5] ^ 1;
  // Builds a file with a right mark and digest, so that only the number of presets can decide
  // whether it is read.
  const auto many = [](int count) {
    QByteArray text = "[";
    for (int i = 0; i < count; ++i)
      text += QByteArray(i ? "," : "") +
              R"({"color":0,"name":"p","extra":{"bEnableArea":0,"bEnablePerimeter":0,"labelcolor":0}})";
    return Mark() + Payload(text + "]");
  };
  // The area filter is on and has a maximum but no minimum. Cases below add the missing key or
  // switch the filter off, to show which of the two makes the file unreadable.
  const QByteArray missingMinimum =
      R"([{"color":0,"name":"p","extra":{"bEnableArea":1,"strmaxArea":"","bEnablePerimeter":0,"labelcolor":0}}])";
  struct Case {
    const char* what;
    QByteArray file;
    bool read;
  };
  // Where a case is about the content, the payload gets a fitting digest, so a refusal comes from
  // the parser. The cut at 28 bytes leaves the mark's 12 and the MD5 digest's 16, with nothing
  // behind them.
  const Case cases[] = {
      {"one byte changed", changed, false},
      {"another mark", QByteArray(".\0c\0h\0i\0s\0t\0", 12) + file.mid(12), false},
      {"only a mark and a digest", file.left(28), false},
      {"no preset", Mark() + Payload("[]"), false},
      {"a limit that is no number",
       Mark() +
           Payload(QByteArray(missingMinimum).replace(R"("strmaxArea":"")", R"("strmaxArea":"12abc","strminArea":"")")),
       false},
      {"a limit with a blank",
       Mark() +
           Payload(QByteArray(missingMinimum).replace(R"("strmaxArea":"")", R"("strmaxArea":"12 ","strminArea":"")")),
       true},
      {"a missing limit of a filter that is on", Mark() + Payload(missingMinimum), false},
      {"a missing limit of a filter that is off",
       Mark() + Payload(QByteArray(missingMinimum).replace("\"bEnableArea\":1", "\"bEnableArea\":0")), true},
      {"a colour past 32 bits",
       Mark() +
           Payload(R"([{"color":6e280,"name":"p","extra":{"bEnableArea":0,"bEnablePerimeter":0,"labelcolor":0}}])"),
       false},
      {"32 presets", many(32), true},
      {"33 presets", many(33), false},
  };
  for (const auto& [what, bytes, read] : cases) EXPECT_EQ(ReadCountPresetFile(bytes).has_value(), read) << what;
  // A damaged value in the settings reads as no presets.
  kCountPresets.Set(changed.mid(12));
  // The setting holds digest and payload without the mark, hence the 12 bytes cut off before it
  // was set.
  EXPECT_TRUE(StoredCountPresets().empty());
}

TEST_F(CountPresetsTest, PresetsThatCannotBeReadAreKeptInAFileBeforeTheyAreWrittenOver) {
  QByteArray damaged = SerializeCountPresets({{.name = "later"}});
  // The digest comes first, so this changes the digest and leaves the text whole.
  damaged[0] = static_cast<char>(damaged[0] ^ 1);
  QByteArray many = "[";
  // The loop runs up to and including the limit, which gives one preset too many under a digest
  // that is right.
  for (int i = 0; i <= kMaxCountPresets; ++i)
    many += QByteArray(i ? "," : "") +
            R"({"color":0,"name":"p","extra":{"bEnableArea":0,"bEnablePerimeter":0,"labelcolor":0}})";
  const std::pair<const char*, QByteArray> cases[] = {{"damaged", damaged}, {"more than fit", Payload(many + "]")}};
  const std::vector<CountOptionPreset> mine{{.name = "mine"}};
  for (const auto& [what, unread] : cases) {
    kCountPresets.Set(unread);
    ASSERT_TRUE(StoredCountPresets().empty()) << what;
    // The setting still holds bytes that cannot be read. They go to a file first, whose path comes
    // back in keptAt, and only then do the new presets take their place.
    const PresetsStored stored = StoreCountPresets(mine);
    EXPECT_TRUE(stored.stored) << what;
    // A preset file, which a copy of the program that reads them imports.
    EXPECT_EQ(ReadWholeFile(stored.keptAt), Mark() + unread) << what;
    EXPECT_EQ(StoredCountPresets(), mine) << what;
    // By now the setting holds "mine", which can be read, so storing an empty list over it leaves
    // no file and an empty path.
    const PresetsStored again = StoreCountPresets({});
    EXPECT_TRUE(again.stored && again.keptAt.isEmpty()) << what << ": what could be read is not kept again";
  }
  // So for the presets of a method, in a file of the method's own.
  const Setting<QByteArray> cubePresets{"CountColorCubeDlg/preset"};
  QByteArray cube = SerializeMethodPresets({{.name = "later", .categories = {{}}}});
  cube[0] = static_cast<char>(cube[0] ^ 1);
  cubePresets.Set(cube);
  // Even storing no presets at all keeps the unreadable ones first.
  const PresetsStored cubeStored = StoreMethodPresets(pixwerk::CountMethod::ColourCube, {});
  EXPECT_TRUE(cubeStored.keptAt.endsWith(".ccube"));
  EXPECT_EQ(ReadWholeFile(cubeStored.keptAt), QByteArray(".\0c\0c\0u\0b\0e\0", 12) + cube);
}

TEST_F(CountPresetsTest, MethodPresetsKeepTheirCategoriesAndRefuseAnotherMethodsFile) {
  using pixwerk::CountMethod;
  MethodPreset cube{.name = "cells", .tolerance = 9, .average = 2};
  cube.categories = {{.name = "nucleus", .colour = qRgb(0, 0, 255), .colours = {{10, 20, 30}, {12, 22, 32}}},
                     {.name = "plasma", .low = {1, 2, 3}, .high = {4, 5, 6}}};
  StoreMethodPresets(CountMethod::ColourCube, {cube});
  ReloadSettings();
  EXPECT_EQ(StoredMethodPresets(CountMethod::ColourCube), std::vector<MethodPreset>{cube});
  // Each method has a setting of its own, so presets stored for one do not turn up under another.
  EXPECT_TRUE(StoredMethodPresets(CountMethod::Otsu).empty());

  const QByteArray file = MethodPresetFile({cube}, CountMethod::ColourCube);
  EXPECT_TRUE(file.startsWith(QByteArray(".\0c\0c\0u\0b\0e\0", 12)));
  EXPECT_EQ(ReadMethodPresetFile(file, CountMethod::ColourCube), std::vector<MethodPreset>{cube});
  // The mark names the method, so intact content is still refused when read as another method's.
  EXPECT_FALSE(ReadMethodPresetFile(file, CountMethod::Histogram));
  QByteArray changed = file;
  // Byte 40 lies past the 28 bytes of mark and digest, so it is the payload that changes.
  changed[40] = static_cast<char>(changed[40] ^ 1);
  EXPECT_FALSE(ReadMethodPresetFile(changed, CountMethod::ColourCube));
  // A file without presets can be written but is refused on reading, as for the count options.
  EXPECT_FALSE(ReadMethodPresetFile(MethodPresetFile({}, CountMethod::ColourCube), CountMethod::ColourCube));
  // Numbers that the fields cannot hold refuse the file, as a missing key does.
  const QByteArray text = PayloadText(file.mid(12)).value();
  for (const auto& [from, to] :
       {std::pair<QByteArray, QByteArray>{"\"level\": 0", "\"level\": -1e300"}, {"10,", "1e20,"}}) {
    // The digest is made anew over the altered text, so only the number itself can cause the
    // refusal.
    const QByteArray bad = QByteArray(text).replace(from, to);
    // Guards the test: if the written form changed and the pattern were no longer found, the
    // intact file would be tried instead.
    ASSERT_NE(bad, text) << from.toStdString();
    EXPECT_FALSE(ReadMethodPresetFile(file.left(12) + DigestedPayload(bad), CountMethod::ColourCube))
        << to.toStdString();
  }
}

}  // namespace
}  // namespace skylarq
