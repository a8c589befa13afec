#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/file_io.h"
#include "sdk/base/log.h"
#include "sdk/base/options.h"
#include "tests/support/temp_dir.h"

namespace orvex {

/// Empty when the file is missing.
inline std::string ReadText(const std::filesystem::path& file) {
  Bytes contents;
  return ReadWholeFile(file, contents) ? "" : std::string(AsText(contents));
}

inline void WriteText(const std::filesystem::path& file, std::string_view text) {
  std::filesystem::create_directories(file.parent_path());
  ASSERT_FALSE(WriteFileAtomically(file, AsBytes(text)));
}

/// A test that may change the library's options and flags, and can read what it logged. It starts at the error level.
class LibraryStateTest : public testing::Test {
 protected:
  LibraryStateTest() {
    OpenLogFile(dir_ / "captured.txt", /*append=*/false);
    SetLogLevel(LogLevel::Error);
  }

  ~LibraryStateTest() override {
    CloseLogFile();
    ChangePrivateFlags(flagsBefore_, ~0U);
    Options() = optionsBefore_;
  }

  /// What was logged since the last call.
  std::string TakeLog() {
    std::string fresh = ReadText(dir_ / "captured.txt").substr(taken_);
    taken_ += fresh.size();
    return fresh;
  }

  TempDir dir_;

 private:
  const uint32_t flagsBefore_ = PrivateFlags();
  const SdkOptions optionsBefore_ = Options();
  size_t taken_ = 0;
};

}  // namespace orvex
