/*
 * Checks that two mappings of one name reach the same word, and that a name which is a symbolic or
 * hard link is refused.
 */
#include "sdk/platform/shared_word.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/temp_dir.h"

namespace orvex {
namespace {

TEST(SharedWord, IsSharedButNeverThroughALink) {
  const TempDir temp;
  const std::string folder = temp / "shared";
  std::string error;
  *MapSharedWord("counter", error, folder) = 41;
  EXPECT_EQ(*MapSharedWord("counter", error, folder), 41U);

  std::ofstream(temp / "victim") << "precious";
  std::filesystem::create_symlink(temp / "victim", folder + "/soft");
  std::filesystem::create_hard_link(temp / "victim", folder + "/hard");
  for (const char* name : {"soft", "hard"}) EXPECT_EQ(MapSharedWord(name, error, folder), nullptr) << name;
  // Still the 8 bytes of "precious": the refusal comes before the file is resized.
  EXPECT_EQ(std::filesystem::file_size(temp / "victim"), 8U);
}

}  // namespace
}  // namespace orvex
