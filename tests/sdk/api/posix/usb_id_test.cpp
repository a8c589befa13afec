#include <gtest/gtest.h>

#include "include/orvex/orvex.h"

namespace {

TEST(ParseToPidVid, ReadsBusIdsAndLeavesTheOutputsAloneOtherwise) {
  const struct {
    const char* id;
    int result;
    unsigned short vid;
    unsigned short pid;
  } kCases[] = {
      {"qx-1-2-7-0547-140a", 1, 0x0547, 0x140A},
      {"qx-1-7-0000-0000", 1, 0, 0},
      {"fd-5-0547-1234", 0, 9, 9},
      {"qx-1", 0, 9, 9},
  };
  for (const auto& expected : kCases) {
    unsigned short vid = 9;
    unsigned short pid = 9;
    EXPECT_EQ(DllParseToPidVid(expected.id, &vid, &pid), expected.result) << expected.id;
    EXPECT_EQ(std::pair(vid, pid), std::pair(expected.vid, expected.pid)) << expected.id;
  }
}

}  // namespace
