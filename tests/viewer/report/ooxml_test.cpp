#include "viewer/report/model/ooxml.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <random>

#include "tests/support/interrupted_write.h"
#include "tests/support/temp_dir.h"

namespace skylarq::ooxml {
namespace {
namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

TEST(Package, AFullDiskOrAKillLeavesTheOldFile) {
  const orvex::TempDir folder;
  const fs::path path = folder / "report.docx";
  std::ofstream(path) << "old";
  // Noise does not shrink in the archive, so it is sure to be more than the room left.
  std::mt19937 noise(7);
  std::string picture(256 << 10, '\0');
  for (char& byte : picture) byte = static_cast<char>(noise());
  Package package;
  package.Put("[Content_Types].xml", "<Types/>");
  package.Put("word/media/image1.png", picture);
  {
    const orvex::FullDisk disk(folder.Path());
    ASSERT_TRUE(disk.IsFull());
    // The system's reason: a file system that is full, or a file that may grow no further.
    const std::error_code failure = package.Save(path.string());
    EXPECT_TRUE(failure == std::errc::no_space_on_device || failure == std::errc::file_too_large) << failure.message();
  }
  EXPECT_EQ(Contents(path), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), 1) << "left behind";

  const orvex::FolderWatch watch(folder.Path());
  EXPECT_TRUE(orvex::KillMidWrite([&] { (void)package.Save(path.string()); }, [&] { return watch.Changed(); }));
  if (Contents(path) != "old") {
    const std::optional<Package> saved = Package::Open(path.string());
    ASSERT_TRUE(saved) << "cut";
    EXPECT_EQ(*saved->Find("word/media/image1.png"), picture);
  }
}

TEST(Package, APackageWhosePartFailsItsChecksumIsRefused) {
  const orvex::TempDir folder;
  Package package;
  package.Put("word/document.xml", "<w:document>" + std::string(200, 'x') + "</w:document>");
  const std::string path = (folder / "a.docx").string();
  ASSERT_FALSE(package.Save(path));
  ASSERT_TRUE(Package::Open(path));

  // The part's CRC, as its local header (14 bytes in) and the central directory (16 bytes in) both keep it.
  std::string bytes = Contents(path);
  for (const auto& [signature, offset] : {std::pair<std::string, size_t>{"PK\x03\x04", 14}, {"PK\x01\x02", 16}}) {
    const size_t record = bytes.find(signature);
    ASSERT_NE(record, std::string::npos);
    bytes[record + offset] = static_cast<char>(bytes[record + offset] ^ 1);
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  EXPECT_FALSE(Package::Open(path));
}

TEST(Package, APackageLargerUnpackedThanItsBoundIsRefused) {
  const orvex::TempDir folder;
  Package package;
  // Each part alone is within the bound; the two together are not.
  package.Put("word/document.xml", std::string(3000, 'x'));
  package.Put("word/media/image1.png", std::string(3000, 'y'));
  const std::string path = (folder / "a.docx").string();
  ASSERT_FALSE(package.Save(path));
  constexpr uint64_t kNames = sizeof "word/document.xml" - 1 + sizeof "word/media/image1.png" - 1;
  EXPECT_TRUE(Package::Open(path, 6000 + kNames));
  EXPECT_FALSE(Package::Open(path, 6000 + kNames - 1));
  EXPECT_FALSE(Package::Open(path, 4000));
  EXPECT_TRUE(Package::Open(path));
}

TEST(Package, APartWhoseSizeRunsPastEveryNumberIsRefused) {
  // One stored part, "a", whose central record gives its size in a zip64 field as the largest of 64 bits: with its
  // name added, that size comes round past nought.
  const auto le = [](std::string& to, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) to += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  std::string zip = "PK\x03\x04";
  le(zip, 20, 2);                                                // version needed
  le(zip, 8, 2);                                                 // sizes and CRC follow the data
  for (const int bytes : {2, 2, 2, 4, 4, 4}) le(zip, 0, bytes);  // method, time, date, CRC, sizes
  le(zip, 1, 2);
  le(zip, 0, 2);
  zip += 'a';
  const auto central = zip.size();
  zip += "PK\x01\x02";
  le(zip, 45, 2);
  le(zip, 45, 2);
  le(zip, 8, 2);
  for (const int bytes : {2, 2, 2, 4, 4}) le(zip, 0, bytes);  // method, time, date, CRC, packed size
  le(zip, 0xFFFFFFFF, 4);                                     // the size is in the zip64 field
  le(zip, 1, 2);
  le(zip, 12, 2);
  for (const int bytes : {2, 2, 2, 4, 4}) le(zip, 0, bytes);  // comment, disk, attributes, local header at 0
  zip += 'a';
  le(zip, 1, 2);
  le(zip, 8, 2);
  le(zip, UINT64_MAX, 8);
  const auto centralSize = zip.size() - central;
  zip += "PK\x05\x06";
  for (const int bytes : {2, 2}) le(zip, 0, bytes);
  le(zip, 1, 2);
  le(zip, 1, 2);
  le(zip, centralSize, 4);
  le(zip, central, 4);
  le(zip, 0, 2);

  const orvex::TempDir folder;
  const std::string path = (folder / "a.docx").string();
  std::ofstream(path, std::ios::binary) << zip;
  unzFile archive = unzOpen64(path.c_str());
  ASSERT_TRUE(archive);
  unz_file_info64 info{};
  ASSERT_EQ(unzGoToFirstFile(archive), UNZ_OK);
  ASSERT_EQ(unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0), UNZ_OK);
  unzClose(archive);
  // Some builds of the unzip library read the 64-bit size only where a long has 32 bits.
  if (info.uncompressed_size != UINT64_MAX) GTEST_SKIP() << "the unzip library reads no 64-bit size here";
  EXPECT_FALSE(Package::Open(path));
}

TEST(Package, EveryEntryHasTheLocalTimeOfWriting) {
  const orvex::TempDir folder;
  Package package;
  package.Put("[Content_Types].xml", "<Types/>");
  package.Put("word/document.xml", "<w:document/>");
  const std::string path = (folder / "a.docx").string();
  const std::time_t before = std::time(nullptr);
  ASSERT_FALSE(package.Save(path));
  const std::time_t after = std::time(nullptr);

  unzFile archive = unzOpen64(path.c_str());
  ASSERT_TRUE(archive);
  int entries = 0;
  for (int status = unzGoToFirstFile(archive); status == UNZ_OK; status = unzGoToNextFile(archive), ++entries) {
    unz_file_info64 info{};
    ASSERT_EQ(unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0), UNZ_OK);
    const tm_unz& date = info.tmu_date;
    std::tm local{.tm_sec = int(date.tm_sec),
                  .tm_min = int(date.tm_min),
                  .tm_hour = int(date.tm_hour),
                  .tm_mday = int(date.tm_mday),
                  .tm_mon = int(date.tm_mon),
                  .tm_year = int(date.tm_year) - 1900,
                  .tm_isdst = -1};
    // A zip keeps even seconds only.
    const std::time_t written = std::mktime(&local);
    EXPECT_GE(written, before - 2);
    EXPECT_LE(written, after);
  }
  unzClose(archive);
  EXPECT_EQ(entries, 2);
}

TEST(Package, RelationshipTargetsResolveInsideThePackage) {
  const struct {
    const char* part;
    const char* target;
    const char* resolved;
  } kCases[] = {
      {"word/document.xml", "media/a.png", "word/media/a.png"},
      {"xl/drawings/drawing1.xml", "../media/a.png", "xl/media/a.png"},
      {"xl/drawings/drawing1.xml", "/xl/media/a.png", "xl/media/a.png"},
      // A damaged or hostile template's target that climbs past the package's root stops there.
      {"word/document.xml", "../../../header1.xml", "header1.xml"},
      {"document.xml", "../a.xml", "a.xml"},
  };
  for (const auto& c : kCases) EXPECT_EQ(ResolveTarget(c.part, c.target), c.resolved) << c.part << " " << c.target;
}

}  // namespace
}  // namespace skylarq::ooxml
