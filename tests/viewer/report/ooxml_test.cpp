#include "viewer/report/model/ooxml.h"

#include <gtest/gtest.h>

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
    EXPECT_FALSE(package.Save(path.string()));
  }
  EXPECT_EQ(Contents(path), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), 1) << "left behind";

  const orvex::FolderWatch watch(folder.Path());
  EXPECT_TRUE(orvex::KillMidWrite([&] { package.Save(path.string()); }, [&] { return watch.Changed(); }));
  if (Contents(path) != "old") {
    const std::optional<Package> saved = Package::Open(path.string());
    ASSERT_TRUE(saved) << "cut";
    EXPECT_EQ(*saved->Find("word/media/image1.png"), picture);
  }
}

}  // namespace
}  // namespace skylarq::ooxml
