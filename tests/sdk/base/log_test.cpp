#include "sdk/base/log.h"

#include <gmock/gmock.h>

#include <regex>
#include <sstream>
#include <thread>

#include "tests/support/library_state.h"

namespace orvex {
namespace {

using testing::EndsWith;
using testing::HasSubstr;
using namespace PrivateFlag;

using Log = LibraryStateTest;

TEST_F(Log, ALevelSelectsItsLinesAndSkippedLinesAreNotEvaluated) {
  const std::pair<LogLevel, int> cases[] = {
      {LogLevel::Verbose, 4}, {LogLevel::Debug, 3}, {LogLevel::Error, 1}, {LogLevel::None, 0}};
  for (const auto& [level, expected] : cases) {
    SetLogLevel(level);
    int evaluated = 0;
    LOG_ERROR("Op", "%d", ++evaluated);
    LOG_DEBUG("Op", "%d", ++evaluated);
    LOG_API("Api_Op", "%d", ++evaluated);
    LOG_VERBOSE("Op", "%d", ++evaluated);
    LOG_TRACE("Op", "%d", ++evaluated);
    EXPECT_EQ(evaluated, expected);
    EXPECT_EQ(std::ranges::count(TakeLog(), '\n'), expected);
  }
}

TEST_F(Log, LinesCarryAStampTheThreadAndTheOperation) {
  LOG_ERROR("SetGamma", "out of range, %d", 7);
  EXPECT_TRUE(
      std::regex_match(TakeLog(), std::regex(R"(\[00:\d\d:\d\d\.\d{3}\]\[\d+\]SetGamma: out of range, 7\r\n)")));
  ChangePrivateFlags(kWallClock, 0);
  log_api_call("Api_Open", "%s", "@");
  EXPECT_TRUE(std::regex_match(TakeLog(), std::regex(R"(\[\d{4} [\d:]{8}\.\d{3}\]\[\d+\]Api_Open: arg = \(@\)\r\n)")));
}

TEST_F(Log, AnOverlongMessageIsCutAndStillEndsItsLine) {
  const std::string huge(100'000, 'x');
  log_puts(huge.c_str());
  EXPECT_THAT(TakeLog(), EndsWith("]" + huge.substr(0, 2047) + "\r\n"));
  log_named(huge.c_str(), "%s", huge.c_str());
  EXPECT_THAT(TakeLog(), EndsWith("]" + huge.substr(0, 2047) + "\r\n"));
}

TEST_F(Log, LinesOfDifferentThreadsDoNotMix) {
  {
    std::vector<std::jthread> threads;
    for (const char letter : {'a', 'b', 'c'}) {
      threads.emplace_back([text = std::string(300, letter)] {
        for (int i = 0; i < 100; ++i) log_puts(text.c_str());
      });
    }
  }
  std::istringstream log(TakeLog());
  int lines = 0;
  for (std::string line; std::getline(log, line); ++lines) {
    ASSERT_THAT(line, EndsWith("]" + std::string(300, line[line.size() - 2]) + "\r"));
  }
  EXPECT_EQ(lines, 300);
}

TEST_F(Log, TheProbeTakesTheFirstFileThatExistsAndObeysItsLetters) {
  struct Case {
    std::vector<std::string> present;  ///< The first must be chosen.
    uint32_t flags;
    bool appends;
  };
  const Case cases[] = {
      {{"orvex.log", "orvex.alog", "orvex.glog"}, kLevelVerbose, false},
      {{"orvex.alog", "orvex.glog"}, kLevelVerbose, true},
      {{"orvex.gllog", "orvex.lalog"}, kLevelVerbose | kHardwareTrace | kWallClock, false},
      {{"orvex.lgalog"}, kLevelVerbose | kHardwareTrace | kWallClock, true},
  };
  for (const auto& [present, flags, appends] : cases) {
    SCOPED_TRACE(present.front());
    CloseLogFile();
    const TempDir folder;
    for (const std::string& name : present) WriteText(folder / name, "old");
    ASSERT_TRUE(log_file_probe(folder / "orvex.dll"));
    EXPECT_EQ(PrivateFlags(), flags);
    EXPECT_FALSE(OpenLogFile(folder / "second.log", false));
    log_puts("new");
    CloseLogFile();
    const std::string text = ReadText(folder / present.front());
    EXPECT_THAT(text, HasSubstr("new"));
    EXPECT_EQ(text.starts_with("old"), appends);
  }
}

TEST_F(Log, TheProbeCreatesNothing) {
  CloseLogFile();
  WriteText(dir_ / "orvex.aalog", "");
  EXPECT_FALSE(log_file_probe(dir_ / "orvex.dll"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "orvex.log"));
  EXPECT_EQ(PrivateFlags(), kLevelError);
}

}  // namespace
}  // namespace orvex
