/*
 * Pins the folders and file names built for output, using one fixed moment so that expected paths
 * can be written out in full. The first tests call free functions that turn arguments into a path.
 * The later ones drive a RecordNamer, which keeps a running number between calls and asks a probe
 * whether a path is taken; a set of strings stands in for the disk.
 */
#include "viewer/capture/output_paths.h"

#include <gtest/gtest.h>

#include <QSet>

namespace skylarq::capture {
namespace {

const QDate kDay(2024, 3, 5);
const QDateTime kNow(kDay, QTime(21, 7, 9, 42));

TEST(OutputPathsTest, SubfoldersFollowTheKindAndTheTarget) {
  // The target NA adds no folder, and neither does kind 8. Separators and wildcards are dropped,
  // not replaced: "../../etc" loses its two slashes and becomes "....etc", while ".." and " . "
  // leave nothing usable, so the base stays as it is.
  const std::tuple<int, const char*, const char*> cases[] = {
      {0, "M31", "/base"},
      {1, "M31", "/base/M31"},
      {1, "NA", "/base"},
      {2, "M31", "/base/20240305"},
      {3, "M31", "/base/2024/03/05"},
      {4, "NA", "/base/20240305"},
      {5, "M31", "/base/M31/2024/03/05"},
      {5, "NA", "/base/2024/03/05"},
      {6, "M31", "/base/20240305/M31"},
      {7, "M31", "/base/2024/03/05/M31"},
      {8, "M31", "/base"},
      // A target typed or imported unchecked must stay one folder inside the base.
      {1, "../../etc", "/base/....etc"},
      {1, "..", "/base"},
      {1, " . ", "/base"},
      {7, "a/b:c*?", "/base/2024/03/05/abc"},
  };
  for (const auto& [kind, target, expected] : cases) {
    EXPECT_EQ(BuildDatedOutputPath("/base", kind, target, kDay), expected) << kind << ' ' << target;
  }
  EXPECT_EQ(AppendDateFolder("/base", 0, kDay), "/base");
  EXPECT_EQ(AppendDateFolder("/base", 1, kDay), "/base/20240305");
  EXPECT_EQ(AppendDateFolder("/base/", 2, kDay), "/base/2024/03/05");
}

TEST(OutputPathsTest, RefusedCharactersAreAllNine) {
  EXPECT_TRUE(IsValidFileName(""));
  EXPECT_TRUE(IsValidFileName("M42 night-1"));
  for (const QChar c : QString("<>:\"/\\|?*")) EXPECT_FALSE(IsValidFileName(QString("a") + c)) << int(c.unicode());
}

TEST(OutputPathsTest, SampleShowsTheWholePathOrNothing) {
  EXPECT_EQ(SamplePath(" /base ", " M42_", 1, 1, "png", kNow), "/base/M42_20240305210709.png");
  // Four digits are a minimum width: 7 is padded to 0007, and 12345 is kept whole.
  EXPECT_EQ(SamplePath("/base", "", 6, 7, "fit", kNow), "/base/0007.fit");
  EXPECT_EQ(SamplePath("/base", "", 6, 12345, "fit", kNow), "/base/12345.fit");
  EXPECT_EQ(SamplePath("/base", "a?", 1, 1, "png", kNow), std::nullopt);
}

class RecordNamerTest : public ::testing::Test {
 protected:
  // The set is read when the probe is called, so a test can fill it after the namer exists. It is
  // also constructed after the namer, so the probe must not run before the fixture is complete.
  RecordNamer namer{[this](const QString& path) { return files.contains(path); }};
  QSet<QString> files;
};

TEST_F(RecordNamerTest, NumberedNamesStepOverFilesAndKeepCounting) {
  files = {"/rec/M42-0001.avi", "/rec/M42-0002.avi"};
  const RecordNaming naming{.folder = "/rec", .title = "M42", .nameStyle = 6, .container = 1};
  EXPECT_EQ(namer.Next(naming, kNow), "/rec/M42-0003.avi");
  EXPECT_EQ(namer.Counter(), 3u);
  // 0003 was never put into the set, so 0004 comes from the kept counter and not from the probe.
  EXPECT_EQ(namer.Next(naming, kNow), "/rec/M42-0004.avi");
  // The count runs on across a new title and container, and an empty title drops the dash.
  EXPECT_EQ(namer.Next({.folder = "/rec", .nameStyle = 6, .container = 0}, kNow), "/rec/0005.ser");
}

TEST_F(RecordNamerTest, DateNamesGetACountWhileTheyExist) {
  files = {"/rec/20240305210709.mp4", "/rec/20240305210709(1).mp4"};
  EXPECT_EQ(namer.Next({.folder = "/rec", .nameStyle = 1, .container = 2}, kNow), "/rec/20240305210709(2).mp4");
  EXPECT_EQ(namer.Next({.folder = "/rec", .title = "Jup_", .nameStyle = 0, .container = 7}, kNow),
            "/rec/Jup_240305210709.ser");
}

TEST_F(RecordNamerTest, TheSampleOfARecordingIsTheNameThatItGets) {
  const RecordNaming cases[] = {
      {.folder = "/rec", .title = "M42", .nameStyle = 6, .container = 1},
      {.folder = "/rec", .nameStyle = 6, .container = 0},
      {.folder = "/rec", .title = "M42", .nameStyle = 1, .container = 2},
  };
  for (const RecordNaming& naming : cases) {
    // A shared namer would count on, giving the second numbered case 0002 while its sample shows
    // 0001.
    RecordNamer fresh{[](const QString&) { return false; }};
    EXPECT_EQ(
        SamplePath(naming.folder, naming.title, naming.nameStyle, 1, ContainerExtension(naming.container), kNow, true),
        fresh.Next(naming, kNow));
  }
}

TEST_F(RecordNamerTest, TheEnteredNameReplacesTheProposedOneAndCancelStops) {
  files = {"/rec/orion.ser"};
  QString proposed;
  const auto enter = [&proposed](const QString& name) -> std::optional<QString> {
    proposed = name;
    return "orion";
  };
  EXPECT_EQ(namer.Next({.folder = "/rec", .title = "M42", .nameStyle = 3}, kNow, enter), "/rec/orion(1).ser");
  EXPECT_EQ(proposed, "M422024-03-05-21-07-09");
  // An entered name goes through the same search for a free one; the set never gains orion(1), so
  // that name comes back again.
  EXPECT_EQ(namer.Next({.folder = "/rec", .nameStyle = 6}, kNow, enter), "/rec/orion(1).ser");
  EXPECT_EQ(proposed, "0001");
  EXPECT_EQ(namer.Next({.folder = "/rec", .nameStyle = 6}, kNow, [](const QString&) { return std::nullopt; }),
            std::nullopt);
}

}  // namespace
}  // namespace skylarq::capture
