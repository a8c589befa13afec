// How the load tool tells the frames that a restart flushed from those that went missing unreported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sdk/soak/sequence_gaps.h"

namespace orvex::soak {
namespace {

/// A frame's sequence number, or 0 for the change beginning ('[') or ending (']').
struct Step {
  char mark = 0;
  uint32_t seq = 0;
};
constexpr Step kBegin{'['};
constexpr Step kEnd{']'};
Step Seq(uint32_t seq) { return {0, seq}; }

struct Case {
  std::string name;
  std::vector<Step> steps;
  uint64_t flushed = 0;
  uint64_t unexplained = 0;
  uint32_t lastGap = 0;
};

TEST(SequenceGaps, SortsEachGapByTheChangesAroundIt) {
  const std::vector<Case> cases = {
      {"no gap", {Seq(1), Seq(2), Seq(3)}, 0, 0, 0},
      {"a gap with no change near it", {Seq(1), Seq(2), Seq(5)}, 0, 2, 2},
      {"the first frame after a change", {Seq(1), kBegin, kEnd, Seq(4)}, 2, 0, 2},
      // Frames come on both sides of the restart before the change returns: the gap lies within the change.
      {"both frames within the change", {Seq(1), kBegin, Seq(2), Seq(6), kEnd, Seq(7)}, 3, 0, 3},
      {"the change began between the frames", {Seq(1), kBegin, Seq(3), kEnd}, 1, 0, 1},
      {"the change ended between the frames", {kBegin, Seq(1), kEnd, Seq(3)}, 1, 0, 1},
      // The latest gap is the one that the stream's own figure of lost frames must match, however small.
      {"a gap after the change is over", {Seq(1), kBegin, kEnd, Seq(2), Seq(4)}, 0, 1, 1},
      {"a large gap, then a small one", {Seq(1), Seq(9), Seq(10), Seq(12)}, 0, 8, 1},
  };
  for (const Case& c : cases) {
    SequenceGaps gaps;
    for (const Step& step : c.steps) {
      if (step.mark == '[') gaps.BeginChange();
      if (step.mark == ']') gaps.EndChange();
      if (step.mark == 0) gaps.Frame(step.seq);
    }
    EXPECT_EQ(gaps.Flushed(), c.flushed) << c.name;
    EXPECT_EQ(gaps.Unexplained(), c.unexplained) << c.name;
    EXPECT_EQ(gaps.LastGap(), c.lastGap) << c.name;
    EXPECT_EQ(gaps.Backwards(), 0U) << c.name;
  }
}

TEST(SequenceGaps, SpansTheNumbersSeenAndCountsThoseOutOfOrder) {
  SequenceGaps gaps;
  EXPECT_EQ(gaps.Span(), 0U);
  for (const uint32_t seq : {7U, 8U, 8U, 6U, 10U}) gaps.Frame(seq);
  EXPECT_EQ(gaps.Span(), 4U);
  EXPECT_EQ(gaps.Backwards(), 2U);
}

}  // namespace
}  // namespace orvex::soak
