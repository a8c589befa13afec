// The nosepiece's file, its commands and the replies found in what it sends, without a port.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "tests/support/file_permissions.h"
#include "viewer/camera/nosepiece.h"

namespace skylarq::camera {
namespace {

QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray bytes;
  for (const int value : values) bytes.append(static_cast<char>(value));
  return bytes;
}

const QByteArray kMark =
    Bytes({0x87, 0x8E, 0x9E, 0x5D, 0x3F, 0x90, 0xD4, 0x41, 0xB8, 0xB8, 0x4F, 0xD6, 0xC2, 0x07, 0x58, 0xC1});

QByteArray File(const char* json) { return kMark + QByteArray(json); }

TEST(NosepieceFile, WritesTheMarkAndTheResolutionAsItsBytes) {
  NosepieceDefinition definition{"/dev/ttyUSB0", "generic", false, {{1.0, "10x", "µm"}, {0, "#2", ""}}};
  const QByteArray file = EncodeNosepieceFile(definition);
  EXPECT_TRUE(file.startsWith(kMark));
  EXPECT_TRUE(file.contains("\"xy\": \"000000000000f03f\"")) << file.toStdString();
  EXPECT_EQ(DecodeNosepieceFile(file), definition);
}

TEST(NosepieceFile, TakesAFileWholeOrNotAtAll) {
  const struct {
    QByteArray file;
    bool loads;
    bool electric;
    double resolution;
  } kCases[] = {
      {File(R"({"com": "p", "vendor": "generic", "vec": [{"xy": "000000000000F03F", "name": "", "unit": "mm"}]})"),
       true, true, 1.0},  // no "electric": electric; upper-case digits read as lower
      {File(
           R"({"com": "p", "vendor": "generic", "electric": false, "vec": [{"xy": "000000000000f03", "name": "a", "unit": ""}]})"),
       true, false, 0.0},  // fifteen digits: not calibrated
      {File(R"({"com": "p", "vendor": "generic", "vec": [{"xy": "000000000000f03g", "name": "a", "unit": ""}]})"),
       false},
      {File(R"({"com": "p", "vendor": "generic", "vec": {"a": 1}})"), false},
      {File(R"({"com": "p", "vec": []})"), false},
      {File("{not json"), false},
      {kMark, false},
      {QByteArray(20, 'x'), false},
  };
  for (const auto& [file, loads, electric, resolution] : kCases) {
    const std::optional<NosepieceDefinition> read = DecodeNosepieceFile(file);
    ASSERT_EQ(read.has_value(), loads) << file.mid(16).toStdString();
    if (!loads) continue;
    EXPECT_EQ(read->electric, electric);
    ASSERT_EQ(read->positions.size(), 1u);
    EXPECT_EQ(read->positions[0].resolution, resolution);
    EXPECT_FALSE(read->positions[0].name.isEmpty());
  }
  // An unnamed objective is named by its number; beyond nine, none load.
  NosepieceDefinition many{"p", "generic", true, std::vector<NosepiecePosition>(12)};
  const std::optional<NosepieceDefinition> read = DecodeNosepieceFile(EncodeNosepieceFile(many));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->positions.size(), 9u);
  EXPECT_EQ(read->positions[2].name, "#3");
}

TEST(NosepieceFile, SetsADamagedFileAsideAndSavesInOneStep) {
  QTemporaryDir folder;
  const QString path = folder.filePath("viewer.jnose");
  NosepieceDefinition definition;
  EXPECT_EQ(LoadNosepieceFile(path, definition).outcome, NosepieceLoad::Outcome::Missing);
  {
    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(File("{\"com\": 1}"));
  }
  const NosepieceLoad load = LoadNosepieceFile(path, definition);
  EXPECT_EQ(load.outcome, NosepieceLoad::Outcome::SetAside);
  EXPECT_TRUE(QFile::exists(load.setAsideTo));
  EXPECT_FALSE(QFile::exists(path));

  const NosepieceDefinition saved{"COM3", "yongxin", true, {{2.5e6, "40x", "µm"}}};
  ASSERT_TRUE(SaveNosepieceFile(path, saved));
  EXPECT_EQ(LoadNosepieceFile(path, definition).outcome, NosepieceLoad::Outcome::Loaded);
  EXPECT_EQ(definition, saved);
  EXPECT_FALSE(SaveNosepieceFile(folder.filePath("no/such/folder/viewer.jnose"), saved));
}

TEST(NosepieceFile, TellsADamagedFileThatCannotBeMovedFromOneSetAside) {
  QTemporaryDir folder;
  const QString path = folder.filePath("viewer.jnose");
  {
    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(File("{\"com\": 1}"));
  }
  const QFile::Permissions permissions = QFile::permissions(folder.path());
  ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
  NosepieceLoad load;
  {
    const orvex::FilePermissionsHold hold;
    if (!hold.Holds()) GTEST_SKIP() << "the folder's permissions cannot be made to hold";
    NosepieceDefinition definition;
    load = LoadNosepieceFile(path, definition);
  }
  ASSERT_TRUE(QFile::setPermissions(folder.path(), permissions));
  EXPECT_EQ(load.outcome, NosepieceLoad::Outcome::Damaged);
  EXPECT_TRUE(QFile::exists(path));
}

TEST(NosepieceFile, LeavesAFolderInItsPlaceAsItIs) {
  QTemporaryDir folder;
  const QString path = folder.filePath("viewer.jnose");
  ASSERT_TRUE(QDir().mkpath(path + "/held"));
  NosepieceDefinition definition;
  EXPECT_EQ(LoadNosepieceFile(path, definition).outcome, NosepieceLoad::Outcome::Folder);
  EXPECT_TRUE(QFileInfo::exists(path + "/held"));
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"viewer.jnose"});
}

TEST(NosepieceIndex, NamesAnObjectiveOrNone) {
  for (const auto& [stored, count, index] : {std::tuple{7, 3, 0}, {-5, 3, -1}, {2, 3, 2}, {0, 0, 0}}) {
    EXPECT_EQ(ClampNosepieceIndex(stored, count), index) << stored;
  }
}

TEST(NosepieceCommands, AreFramedForEachProtocol) {
  using enum NosepieceProtocol;
  EXPECT_EQ(NosepieceQuery(Binary), Bytes({0x5A, 0xA5, 0x06, 0x84, 0x10, 0x03, 0x01, 0x00, 0x00, 0x9E}));
  EXPECT_EQ(NosepieceMove(Binary, 0), Bytes({0x5A, 0xA5, 0x06, 0x83, 0x10, 0x03, 0x01, 0x00, 0x01, 0x9E}));
  EXPECT_EQ(NosepieceMove(Binary, 2).right(2), Bytes({0x03, 0xA0}));
  EXPECT_EQ(NosepieceMove(Binary, 8).right(2), Bytes({0x09, 0xA6}));
  EXPECT_EQ(NosepieceQuery(Text), "WJTN\r");
  EXPECT_EQ(NosepieceMove(Text, 4), "WJTN 5\r");
  EXPECT_TRUE(NosepieceMove(Text, 9).isEmpty());
  EXPECT_TRUE(NosepieceQuery(None).isEmpty());
  EXPECT_EQ(ProtocolOf("yongxin"), Text);
  EXPECT_EQ(ProtocolOf("Generic"), None);
}

TEST(NosepieceVendors, AreNamedInTheLanguageOfTheTexts) {
  const std::span<const NosepieceVendor> vendors = NosepieceVendors();
  ASSERT_EQ(vendors.size(), 2u);
  const struct {
    const char* language;
    const char* generic;
    const char* yongxin;
  } kCases[] = {
      {"en", "Generic", "Yongxin"}, {"ja", "Generic", "Yongxin"}, {"zh_CN", "通用", "永新"},
      {"zh_TW", "通用", "永新"},    {"zh", "通用", "永新"},
  };
  for (const auto& [language, generic, yongxin] : kCases) {
    EXPECT_EQ(NosepieceVendorName(vendors[0], language), QString::fromUtf8(generic)) << language;
    EXPECT_EQ(NosepieceVendorName(vendors[1], language), QString::fromUtf8(yongxin)) << language;
  }
}

TEST(NosepieceReplies, AreFoundInWhateverPiecesTheyCome) {
  const QByteArray reply = Bytes({0x5A, 0xA5, 0x03, 0x82, 'O', 'K', 0x02});
  NosepieceReplies binary(NosepieceProtocol::Binary);
  EXPECT_EQ(binary.Feed("junk" + reply).positions, std::vector{1});
  EXPECT_EQ(binary.Pending(), 0);
  EXPECT_TRUE(binary.Feed(reply.left(6)).positions.empty());
  EXPECT_EQ(binary.Feed(reply.right(1)).positions, std::vector{1});
  // Junk that never holds a reply is kept only as far as a reply could reach back.
  binary.Feed(QByteArray(1000, 'x'));
  EXPECT_EQ(binary.Pending(), NosepieceReplies::kMaxPending);
  EXPECT_EQ(binary.Feed(reply).positions, std::vector{1});

  NosepieceReplies text(NosepieceProtocol::Text);
  const NosepieceReplies::Found found = text.Feed("2\rX\rR\r3");
  EXPECT_EQ(found.positions, std::vector{1});
  EXPECT_TRUE(found.askAgain);
  EXPECT_EQ(text.Feed("\r").positions, std::vector{2});
  // A line too long to be a reply is dropped whole, though what is kept of it begins with a digit.
  EXPECT_TRUE(text.Feed(QByteArray(300, 'x') + QByteArray(NosepieceReplies::kMaxPending, '7')).positions.empty());
  EXPECT_TRUE(text.Feed("\r").positions.empty());
  EXPECT_EQ(text.Feed("4\r").positions, std::vector{3});
}

}  // namespace
}  // namespace skylarq::camera
