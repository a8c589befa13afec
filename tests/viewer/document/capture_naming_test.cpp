/*
 * Checks how an automatic capture gets its file name from naming settings and a request, and what
 * loading makes of stored settings. One namer lives through each test and remembers the names it
 * has given, so the order of calls matters where names collide. The loading test leaves the namer
 * out and fills the shared settings store by hand before each read.
 */
#include "viewer/document/capture_naming.h"

#include <QFileInfo>
#include <map>

#include "tests/viewer/support/viewer_test.h"

namespace skylarq {
namespace {

class CaptureNamingTest : public ViewerTest {
 protected:
  // The request's own folder is overwritten, and value() presumes that a name was made, so the
  // failing case calls the namer directly.
  QString NameFor(const CaptureNameSettings& names, CaptureNameRequest request) {
    request.folder = TempPath("");
    return QFileInfo(namer.MakeAutoCaptureFileName(names, request).value()).fileName();
  }

  CaptureNamer namer;
};

TEST_F(CaptureNamingTest, StemsFollowTheStyle) {
  const QDateTime time({2005, 3, 5}, {14, 7, 9, 42});
  const char* stems[] = {"050305140709",
                         "20050305140709",
                         "05-03-05-14-07-09",
                         "2005-03-05-14-07-09",
                         "20050305140709042",
                         "2005-03-05-14-07-09-042",
                         "0042"};
  // The style is the index into stems, so the table needs an entry for each style, in order; the
  // running number shows in the last one alone, as 0042.
  for (int style = 0; style <= kRunningNumberStyle; ++style) {
    EXPECT_EQ(NameFor({.prefix = "p_", .nameStyle = style}, {.time = time, .number = 42}),
              QString("p_%1.tif").arg(stems[style]));
  }
}

TEST_F(CaptureNamingTest, TheFormatCanHoldWhatTheImageCarries) {
  // A measurement block moves bmp to jpg unless allowBmp is set. For jpg a size of 65000 still
  // fits and 65001 goes to png, while a deep image goes to tif.
  const std::tuple<CaptureNameSettings, CaptureNameRequest, const char*> cases[] = {
      {{.imageFormat = "bmp"}, {}, "bmp"},
      {{.imageFormat = "bmp"}, {.measurementSize = 10}, "jpg"},
      {{.imageFormat = "bmp", .allowBmp = true}, {.measurementSize = 10}, "bmp"},
      {{.imageFormat = "jpg"}, {.measurementSize = 65000}, "jpg"},
      {{.imageFormat = "jpg"}, {.measurementSize = 65001}, "png"},
      {{.imageFormat = "jpg"}, {.deep = true}, "tif"},
      {{.imageFormat = "png"}, {.deep = true}, "png"},
      {{.imageFormat = "png"}, {.raw = true}, "dng"},
  };
  for (const auto& [names, request, extension] : cases)
    EXPECT_EQ(QFileInfo(NameFor(names, request)).suffix(), extension);
  UseAstronomyMode();
  EXPECT_EQ(NameFor({.imageFormat = "fits"}, {.stem = "a", .deep = true}), "a.fits");
  EXPECT_EQ(NameFor({}, {.stem = "a", .raw = true}), "a.fit");
}

TEST_F(CaptureNamingTest, NamesAvoidExistingFilesAndFilesStillQueued) {
  WriteTempFile("x(1).tif", "taken");
  // Nothing is written between these calls: x.tif is passed over the second time because the namer
  // remembers it, and (1) because it is on disk.
  EXPECT_EQ(NameFor({}, {.stem = "x"}), "x.tif");
  EXPECT_EQ(NameFor({}, {.stem = "x"}), "x(2).tif");
  EXPECT_EQ(NameFor({}, {.stem = "x"}), "x(3).tif");
  // The folder would have to lie inside a regular file, so no name comes back.
  EXPECT_FALSE(namer.MakeAutoCaptureFileName({}, {.folder = TempPath("x(1).tif/below")}));
}

TEST_F(CaptureNamingTest, StoredNamesAreCheckedAsTheyAreRead) {
  struct Case {
    bool astronomy;
    std::map<QString, QString> stored;
    CaptureNameSettings expected;
  };
  // Style 9 is brought down to 6 and -3 up to 0; a format that the mode does not take gives way to
  // its default, tif or png.
  const Case cases[] = {
      {false, {}, {.imageFormat = "tif", .rawFormat = "dng", .nameStyle = 4}},
      {true, {}, {.imageFormat = "png", .rawFormat = "dng", .nameStyle = 0}},
      {false,
       {{"titleext/title", "  a:b*c?  "},
        {"titleext/ext", "PNG"},
        {"titleext/raw", "RAW"},
        {"Auto/filenameFormat", "9"}},
       {.prefix = "abc", .imageFormat = "png", .rawFormat = "raw", .nameStyle = 6}},
      {false,
       {{"titleext/ext", "fits"}, {"titleext/raw", "tif"}, {"Auto/filenameFormat", "-3"}},
       {.imageFormat = "tif", .rawFormat = "dng", .nameStyle = 0}},
      {true, {{"titleext/ext", "vkf"}, {"Auto/filenameFormat", "x"}}, {.imageFormat = "png", .nameStyle = 0}},
      {true, {{"titleext/ext", "fit"}}, {.imageFormat = "fit", .nameStyle = 0}},
  };
  for (const Case& c : cases) {
    UseOem({.astronomy = c.astronomy});
    // The cases share one store, so keys left by the case before would pass for this one's.
    for (const char* key : {"titleext/title", "titleext/ext", "titleext/raw", "Auto/filenameFormat"})
      SettingsStore::Current().Remove(key);
    for (const auto& [key, value] : c.stored) SettingsStore::Current().SetValue(key, value);
    const CaptureNameSettings read = CaptureNameSettings::Load();
    const QString label = QString("astronomy %1, %2 values").arg(c.astronomy).arg(c.stored.size());
    EXPECT_EQ(read.prefix, c.expected.prefix) << label;
    EXPECT_EQ(read.imageFormat, c.expected.imageFormat) << label;
    EXPECT_EQ(read.rawFormat, c.expected.rawFormat) << label;
    EXPECT_EQ(read.nameStyle, c.expected.nameStyle) << label;
  }
}

}  // namespace
}  // namespace skylarq
