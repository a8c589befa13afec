// Only a regular file may give a description: a device or a pipe could block the manager's thread or never end.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "sdk/grabber/description_url.h"
#include "tests/sdk/grabber/scratch.h"

namespace orvex::grabber {
namespace {

TEST(SpecialFileUrl, GivesNoDescription) {
  const std::filesystem::path folder = ScratchPath("orvex_special_files");
  std::filesystem::create_directories(folder);
  ASSERT_EQ(mkfifo((folder / "pipe.xml").c_str(), 0600), 0);
  const TLPort none = [](uint64_t, void*, uint64_t*) { return E_FAIL; };
  for (const std::string& url : {std::string("file:///dev/zero"), "file://" + (folder / "pipe.xml").string()}) {
    EXPECT_EQ(DescriptionFromUrl(url, none), "") << url;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace orvex::grabber
