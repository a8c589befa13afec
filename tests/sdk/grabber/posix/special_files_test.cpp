// Descriptions named by "file:" URLs in the POSIX form. Only a regular file may give one: a device or a pipe could
// block the manager's thread or never end.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "sdk/grabber/description_url.h"
#include "tests/sdk/grabber/zip_archive.h"
#include "tests/support/temp_dir.h"

namespace orvex::grabber {
namespace {

TEST(FileUrl, ReadsLocalRegularFilesOnly) {
  const TempDir scratch;
  const std::filesystem::path& folder = scratch.Path();
  std::ofstream(folder / "my cam.xml") << "<plain/>";
  const Bytes zipped = Zip({{"d.xml", "<zipped/>"}});
  std::ofstream(folder / "d.zip", std::ios::binary)
      .write(reinterpret_cast<const char*>(zipped.data()), static_cast<std::streamsize>(zipped.size()));
  // A port whose reads fail, so the text expected below must come from the file the URL names.
  const TLPort none = [](uint64_t, void*, uint64_t*) { return E_FAIL; };
  const std::string base = "file://" + folder.string();
  // The query from the question mark on is dropped, and %20 becomes the blank in the file name.
  EXPECT_EQ(DescriptionFromUrl(base + "/my%20cam.xml?x=1", none), "<plain/>");
  // Decoding runs twice here: %2520 gives %20, which gives a blank. The scheme matches in capitals
  // too.
  EXPECT_EQ(DescriptionFromUrl("FILE://" + folder.string() + "/my%2520cam.xml", none), "<plain/>")
      << "a decoded percent sign is decoded again";
  EXPECT_EQ(DescriptionFromUrl(base + "/d.zip", none), "<zipped/>");
  // A folder, a URL that names a host and a missing file each give an empty text.
  for (const std::string& url : {base, std::string("file:////host/share/a.xml"), base + "/missing.xml"}) {
    EXPECT_EQ(DescriptionFromUrl(url, none), "") << url;
  }
  // An encoded zero byte stays as written, since it would end the path early as a C string.
  EXPECT_EQ(FileUrlPath("file:/a/b%00c"), "/a/b%00c");
  // One hex digit at the end still counts, so %4 becomes the byte 4.
  EXPECT_EQ(FileUrlPath("file:///a/x%41%4"), "/a/xA\x04");
}

TEST(SpecialFileUrl, GivesNoDescription) {
  const TempDir folder;
  // No one opens the pipe for writing, so a blocking open for reading would hang the test.
  ASSERT_EQ(mkfifo((folder / "pipe.xml").c_str(), 0600), 0);
  const TLPort none = [](uint64_t, void*, uint64_t*) { return E_FAIL; };
  for (const std::string& url : {std::string("file:///dev/zero"), "file://" + (folder / "pipe.xml").string()}) {
    EXPECT_EQ(DescriptionFromUrl(url, none), "") << url;
  }
}

}  // namespace
}  // namespace orvex::grabber
