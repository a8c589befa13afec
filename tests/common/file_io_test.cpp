/*
 * Checks that a file written atomically shows either its old or its new content, through refusals,
 * abandoned writes, a full disk and a killed writer. The tests work in temporary folders and count
 * the entries afterwards to catch temporary files left behind. The functions return a
 * std::error_code, so an expectation of false means success.
 */
#include "common/file_io.h"

#include <gtest/gtest.h>

#include "common/utf.h"
#include "tests/support/temp_dir.h"
#ifndef _WIN32
#include "tests/support/interrupted_write.h"
#endif

namespace orvex {
namespace {
namespace fs = std::filesystem;

// A failed read is reported as a test failure, and the text compared is then whatever was read.
std::string Contents(const fs::path& path) {
  Bytes bytes;
  EXPECT_FALSE(ReadWholeFile(path, bytes));
  return std::string(AsText(bytes));
}

TEST(AtomicFile, ReplacesTheTargetOrLeavesItWhole) {
  const TempDir folder;
  const fs::path path = folder / PathFromUtf8("größe.bin");
  ASSERT_FALSE(WriteFileAtomically(path, AsBytes("old")));
  // Several pieces are written one after another as a single file.
  ASSERT_FALSE(WriteFileAtomically(path, {AsBytes("ne"), AsBytes("w")}));
  {
    // Without a Commit the destructor has to remove the temporary file and leave the target alone.
    const AtomicFile abandoned(path);
    std::fputs("half", OpenFile(abandoned.TemporaryPath(), "wb").get());
  }
  // The refusal has to come from looking at the target itself: on POSIX a rename would replace a
  // read-only file.
  fs::permissions(path, fs::perms::owner_read);
  EXPECT_EQ(WriteFileAtomically(path, AsBytes("refused")), std::errc::permission_denied);
  // Windows does not delete read-only files, so the permissions are restored before the folder is
  // cleaned up.
  fs::permissions(path, fs::perms::owner_all);

  EXPECT_EQ(Contents(path), "new");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), 1);
  EXPECT_TRUE(WriteFileAtomically(folder / "missing" / "file", AsBytes("x")));
}

// Another program may create the target while the new file is written: a commit that keeps it leaves it as it was.
TEST(AtomicFile, KeepingCommitLeavesAFileThatAppearedMeanwhile) {
  const TempDir folder;
  const fs::path path = folder / "q0001.png";
  for (const bool appears : {false, true}) {
    // The first round leaves its own file here, which would make the second one start with an
    // existing target.
    fs::remove(path);
    {
      AtomicFile file(path);
      // The handle closes at the end of this statement, so the text is out of the stdio buffer
      // before the commit.
      std::fputs("ours", OpenFile(file.TemporaryPath(), "wb").get());
      if (appears) {
        ASSERT_FALSE(WriteFileAtomically(path, AsBytes("theirs")));
      }
      // Keep reports file_exists if the target has appeared, and the temporary file must go in
      // either case.
      const std::error_code error = file.Commit(Existing::Keep);
      EXPECT_EQ(error, appears ? std::make_error_code(std::errc::file_exists) : std::error_code()) << error.message();
    }
    EXPECT_EQ(Contents(path), appears ? "theirs" : "ours");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), 1) << "left behind";
  }
}

#ifndef _WIN32
// A full disk and a killed writer are made by POSIX means.
TEST(AtomicFile, AFullDiskOrAKillLeavesTheOldFile) {
  const TempDir folder;
  const fs::path path = folder / "camera.preset";
  ASSERT_FALSE(WriteFileAtomically(path, AsBytes("old")));
  // At 262144 bytes the content is easily told from a partly written one by its length.
  const std::string replacement(256 << 10, 'n');
  {
    const FullDisk disk(folder.Path());
    ASSERT_TRUE(disk.IsFull());
    EXPECT_TRUE(WriteFileAtomically(path, AsBytes(replacement)));
  }
  EXPECT_EQ(Contents(path), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), 1) << "left behind";

  // Watching starts before the writer does, so that its first change in the folder is noticed.
  const FolderWatch watch(folder.Path());
  EXPECT_TRUE(KillMidWrite([&] { static_cast<void>(WriteFileAtomically(path, AsBytes(replacement))); },
                           [&] { return watch.Changed(); }));
  const std::string left = Contents(path);
  // The kill may land before or after the replacement, so both contents are right; a mixture or a
  // shorter file is not.
  EXPECT_TRUE(left == "old" || left == replacement) << left.size() << " bytes";

  // The killed writer's temporary file stays; the next save neither trips over it nor leaves one of its own.
  const auto entries = std::distance(fs::directory_iterator(folder.Path()), {});
  EXPECT_FALSE(WriteFileAtomically(path, AsBytes("next")));
  EXPECT_EQ(Contents(path), "next");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), entries);
}
#endif

TEST(ReadWholeFile, RefusesFoldersAndOversizedFiles) {
  const TempDir folder;
  ASSERT_FALSE(WriteFileAtomically(folder / "file", AsBytes("12345")));
  // The 7 is a marker: a refused read must leave the caller's bytes alone. Five bytes exceed the
  // limit of 4 by one.
  Bytes bytes{7};
  EXPECT_EQ(ReadWholeFile(folder / "file", bytes, 4), std::errc::file_too_large);
  EXPECT_TRUE(ReadWholeFile(folder.Path(), bytes));
  EXPECT_EQ(bytes, Bytes{7});
}

}  // namespace
}  // namespace orvex
