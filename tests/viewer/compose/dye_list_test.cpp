#include <gtest/gtest.h>

#include <QFile>

#include "tests/viewer/support/model/model_test.h"
#include "viewer/base/paths.h"
#include "viewer/compose/dyes/dye_list.h"

namespace skylarq {
namespace {

// The file puts the emission, 700, before the excitation, 480. The blue value of 256 comes out as
// 0, leaving pure green, and the closing line of -1 is neither a dye nor damage.
TEST(DyeList, ReadsFieldsInTheFilesOrder) {
  const DyeList list = ParseDyeList("Header line\r\n700\t480\t0\t255\t256\tGreen One\r\n-1\t-1\t-1\t-1\t-1");
  EXPECT_EQ(list.header, "Header line");
  ASSERT_EQ(list.dyes.size(), 1u);
  EXPECT_EQ(list.dyes[0], (DyeEntry{.excitation = 480, .emission = 700, .colour = 0x00FF00, .name = "Green One"}));
  EXPECT_TRUE(list.damagedLines.empty());
}

TEST(DyeList, ReadsNumbersPartedByAnyWhiteSpaceAsAHandEditedLineHasThem) {
  const DyeList list =
      ParseDyeList("h\r\n700 480 0 255 0 Green One\r\n 500\t 400  1 2 3\tTwo  Words\r\n500 400 1 2x3 Bad\r\n");
  ASSERT_EQ(list.dyes.size(), 2u);
  EXPECT_EQ(list.dyes[0], (DyeEntry{.excitation = 480, .emission = 700, .colour = 0x00FF00, .name = "Green One"}));
  EXPECT_EQ(list.dyes[1].name, "Two  Words");
  EXPECT_EQ(list.dyes[1].colour, MakeDyeColour(1, 2, 3));
  EXPECT_EQ(list.damagedLines, std::vector<int>{4});
}

// The two names are the same word, first in UTF-8 and then in Latin-1, so the encoding cannot be
// settled once for the whole file.
TEST(DyeList, ReadsEitherLineEndAndEitherEncoding) {
  const DyeList list = ParseDyeList("h\n500\t400\t1\t2\t3\tGr\xc3\xbcn\n500\t400\t1\t2\t3\tGr\xfcn\r\n");
  ASSERT_EQ(list.dyes.size(), 2u);
  EXPECT_EQ(list.dyes[0].name, u"Grün"_qs);
  EXPECT_EQ(list.dyes[1].name, u"Grün"_qs) << "not UTF-8, so Latin-1";
  EXPECT_TRUE(list.damagedLines.empty()) << "a missing terminator is no damage";
}

TEST(DyeList, ReportsDamagedLinesAndKeepsTheRest) {
  const QByteArray name198(198, 'n');
  const QByteArray bytes =
      "h\r\n"
      "500\t400\t1\t2\t3\tFirst\r\n"
      "299\t400\t1\t2\t3\tShort wave\r\n"
      "500\t400\t-1\t2\t3\tNo colour\r\n"
      "500\t400\t1\t2\t3\t\r\n"
      "garbage\r\n"
      "500\t400\t1\t2\t3\t" +
      name198 +
      "x\r\n"
      "500\t400\t1\t2\t3\t" +
      name198 +
      "\r\n"
      // 120 Latin-1 bytes that take 240 in UTF-8, as the list is written, and a name with a stray carriage return:
      // both would be dropped by the next save.
      "500\t400\t1\t2\t3\t" +
      QByteArray(120, '\xe9') +
      "\r\n"
      "500\t400\t1\t2\t3\tCarriage\rReturn\r\n"
      "500\t400\t1\t2\t3\tLast\r\n"
      "-1\t-1\t-1\t-1\t-1";
  const DyeList list = ParseDyeList(bytes);
  EXPECT_EQ(list.damagedLines, (std::vector<int>{3, 4, 5, 6, 7, 9, 10}));
  ASSERT_EQ(list.dyes.size(), 3u);
  EXPECT_EQ(list.dyes[0].name, "First");
  EXPECT_EQ(list.dyes[1].name.size(), 198);
  EXPECT_EQ(list.dyes[2].name, "Last");
  // The line with 299 counts as damaged, yet its dye is also kept apart in `outOfRange`, unlike
  // those with a bad colour or name.
  ASSERT_EQ(list.outOfRange.size(), 1u) << "still a colour to choose";
  EXPECT_EQ(list.outOfRange[0].name, "Short wave");
  EXPECT_EQ(list.outOfRange[0].emission, 299);
}

TEST(DyeList, WritesSortedWithCrLfAndReadsItBack) {
  DyeList list{.header = "Head"};
  // Added out of order on purpose. Sorting ignores case: by byte values the capital G of the last
  // name would come before b, but it is expected after c.
  for (const char* name : {"b", "A", "c"}) list.dyes.push_back({.name = name});
  list.dyes.push_back({.name = u"Grün"_qs});
  const QByteArray bytes = SerializeDyeList(list);
  EXPECT_EQ(bytes, QByteArray("Head\r\n"
                              "647\t546\t255\t0\t0\tA\r\n"
                              "647\t546\t255\t0\t0\tb\r\n"
                              "647\t546\t255\t0\t0\tc\r\n"
                              "647\t546\t255\t0\t0\tGr\xc3\xbcn\r\n"
                              "-1\t-1\t-1\t-1\t-1"));
  const DyeList back = ParseDyeList(bytes);
  EXPECT_EQ(back.dyes.size(), 4u);
  EXPECT_EQ(back.dyes[3].name, u"Grün"_qs);
  EXPECT_EQ(SerializeDyeList(ParseDyeList("Only\r\n-1\t-1\t-1\t-1\t-1")), "Only\r\n-1\t-1\t-1\t-1\t-1");
  // The header line takes up to 499 bytes with its line end, as the list has always been read: 498 of text.
  const QByteArray longest = QByteArray(498, 'h') + "\r\n-1\t-1\t-1\t-1\t-1";
  EXPECT_EQ(ParseDyeList(longest).header.size(), 498);
  EXPECT_TRUE(SerializeDyeList(ParseDyeList(longest)) == longest) << "the longest header is written back whole";
  // One byte more than the longest header is cut off rather than refused.
  EXPECT_EQ(ParseDyeList(QByteArray(499, 'h') + "\r\n-1\t-1\t-1\t-1\t-1").header.size(), 498);
}

// The limit is 198 bytes in UTF-8, so 100 letters of two bytes are too many though 198 of one byte
// fit. A line break would split the entry in two when written.
TEST(DyeList, NamesCountBytes) {
  EXPECT_FALSE(IsValidDyeName(""));
  EXPECT_TRUE(IsValidDyeName(QString(198, 'a')));
  EXPECT_FALSE(IsValidDyeName(QString(199, 'a')));
  EXPECT_FALSE(IsValidDyeName(QString(100, u'ü')));  // 200 bytes
  EXPECT_FALSE(IsValidDyeName("a\nb"));
}

TEST(DyeList, ShippedListReadsWhole) {
  QFile file(SHIPPED_DYES);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const DyeList list = ParseDyeList(file.readAll());
  EXPECT_TRUE(list.damagedLines.empty());
  // A lower bound, so that dyes can be added to the shipped list without changing the test.
  EXPECT_GE(list.dyes.size(), 10u);
  EXPECT_TRUE(std::any_of(list.dyes.begin(), list.dyes.end(), [](const DyeEntry& dye) { return dye.name == "DAPI"; }));
}

using DyeListFile = ModelTest;

TEST_F(DyeListFile, DamagedUserListIsSetAsideBeforeTheFirstSave) {
  const QString path = SettingsFilePath(".dye");
  const QByteArray damaged = "h\r\n500\t400\t1\t2\t3\tKept\r\nbroken\r\n500\t400\t1\t2\t3\tAfter\r\n";
  {
    // The file closes at the end of this block, which puts the bytes on disk before LoadDyeList
    // reads them.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(damaged);
  }
  LoadedDyeList loaded = LoadDyeList();
  ASSERT_EQ(loaded.source, DyeSource::User);
  EXPECT_EQ(loaded.list.damagedLines, std::vector<int>{3});
  // The edit is made on a copy, so `loaded` still knows of the damage when it is saved; the save
  // then clears it there.
  DyeList edited = loaded.list;
  edited.dyes.push_back({.name = "New"});
  ASSERT_TRUE(SaveDyeList(loaded, edited));
  EXPECT_TRUE(loaded.list.damagedLines.empty());

  const LoadedDyeList again = LoadDyeList();
  ASSERT_EQ(again.list.dyes.size(), 3u);
  // The saved list is sorted, so After now stands before Kept.
  EXPECT_EQ(again.list.dyes[0].name, "After");
  EXPECT_TRUE(again.list.damagedLines.empty());
  QFile aside(path + ".damaged");
  ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << "the unreadable line survives beside the list";
  // The whole original file is set aside, not just the broken line.
  EXPECT_EQ(aside.readAll(), damaged);
  // The colour 1, 2, 3 is 0x030201, with red in the lowest byte. Kept has the same colour but
  // comes second since the sorting.
  EXPECT_EQ(LoadDyeNames().at(0x030201), "After") << "the first dye of a colour names it";
}

}  // namespace
}  // namespace skylarq
