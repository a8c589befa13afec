/*
 * Sets names on the test's own thread and reads them back from the system to see where they are
 * cut.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "sdk/platform/thread.h"

namespace orvex {
namespace {

TEST(ThreadName, KeepsWhatTheSystemHoldsWithoutSplittingACharacter) {
  const struct {
    std::string name;
    std::string kept;
  } cases[] = {
      {"Pull", "Pull"},
      {"a name longer than the system keeps", "a name longer t"},
      // Fifteen bytes would end inside a character.
      {"Vid\xC3\xA9os \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "Vid\xC3\xA9os \xC3\xA9\xC3\xA9\xC3\xA9"},
  };
  for (const auto& [name, kept] : cases) {
    SetCurrentThreadName(name);
    // Fifteen bytes and the null. The accented name keeps 14, as its next two-byte character would
    // end at 16.
    char held[16] = {};
    ASSERT_EQ(pthread_getname_np(pthread_self(), held, sizeof held), 0);
    EXPECT_EQ(std::string(held), kept) << name;
  }
}

}  // namespace
}  // namespace orvex
