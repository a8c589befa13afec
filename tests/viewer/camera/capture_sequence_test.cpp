#include "viewer/camera/capture_sequence.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

namespace skylarq::camera {
namespace {

TEST(CaptureSequence, AHardwareSequencerGetsEveryStepButTheFirstWithTheValuesItRepeats) {
  const std::vector<SequenceStep> steps{{0, 0, 0}, {10'000, 120, 0}, {0, 0, 0}, {20'000, 0, 0}};
  using Options = std::vector<std::pair<unsigned, unsigned>>;
  EXPECT_EQ(SequencerOptions(steps, false),
            (Options{{52, 4}, {0x01000001, 10'000}, {0x01000002, 10'000}, {0x01000003, 20'000}}));
  EXPECT_EQ(SequencerOptions(steps, true), (Options{{52, 4},
                                                    {0x01000001, 10'000},
                                                    {0x02000001, 120},
                                                    {0x01000002, 10'000},
                                                    {0x02000002, 120},
                                                    {0x01000003, 20'000},
                                                    {0x02000003, 120}}));
}

TEST(CaptureSequence, BlocksCarryNamesAndStepsAndRefuseDamage) {
  const std::vector<CaptureSequence> sequences{{u"Fast & slow"_qs, {{0, 0, 5}, {10'000, 200, 500}}},
                                               {u"Ω"_qs, {{0, 0, 0}}}};
  const QByteArray block = SerializeSequences(sequences);
  ASSERT_EQ(block.size(), 32 + 4 + (4 + 22 + 4 + 24) + (4 + 2 + 4 + 12));
  EXPECT_EQ(block.left(4), QByteArray("\xB0\xB8\x8C\xC3", 4));
  EXPECT_EQ(ParseSequenceSteps(block), sequences);
  EXPECT_TRUE(ParseSequenceSteps(SerializeSequences({})).empty());

  for (const qsizetype at : {qsizetype{0}, qsizetype{20}, qsizetype{40}, block.size() - 1}) {
    SCOPED_TRACE(at);
    QByteArray flipped = block;
    flipped[at] = static_cast<char>(flipped[at] ^ 0x01);
    EXPECT_TRUE(ParseSequenceSteps(flipped).empty());
  }
  EXPECT_TRUE(ParseSequenceSteps(block.left(35)).empty());
}

TEST(CaptureSequence, ABlockCutShortKeepsWhatCameBeforeTheCut) {
  // The second of two sequences was lost, but the digest is of what is there.
  QByteArray block = SerializeSequences({{u"a"_qs, {{1, 2, 3}}}, {u"b"_qs, {{0, 0, 0}}}});
  block.chop(4 + 2 + 4 + 12);
  block.replace(16, 16, QCryptographicHash::hash(QByteArrayView(block).sliced(32), QCryptographicHash::Md5));
  const std::vector<CaptureSequence> read = ParseSequenceSteps(block);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0], (CaptureSequence{u"a"_qs, {{1, 2, 3}}}));
  EXPECT_EQ(read[1], CaptureSequence{});
}

TEST(CaptureSequence, ARunningSequenceNeedsASecondStepWithValuesInRange) {
  const SequenceLimits limits{.minExposureUs = 100, .maxExposureUs = 1'000'000, .minGain = 100, .maxGain = 300};
  const SequenceLimits noGain{.minExposureUs = 100, .maxExposureUs = 1'000'000};
  using Field = SequenceRefusal::Field;
  struct Case {
    const char* what;
    SequenceMode mode;
    std::vector<SequenceStep> steps;
    SequenceLimits limits;
    std::optional<SequenceRefusal> refusal;
  };
  const std::vector<Case> cases{
      {"off and empty", SequenceMode::Off, {}, limits, std::nullopt},
      {"planned and empty", SequenceMode::Planned, {}, limits, SequenceRefusal{0, Field::Count, "ids_inputv"}},
      {"no exposure in step 2",
       SequenceMode::Planned,
       {{}, {0, 200, 0}},
       limits,
       SequenceRefusal{1, Field::Exposure, "ids_exptimeempty"}},
      {"no gain in step 2",
       SequenceMode::Hardware,
       {{}, {500, 0, 0}},
       limits,
       SequenceRefusal{1, Field::Gain, "ids_inputv"}},
      {"no gain needed", SequenceMode::Hardware, {{}, {500, 0, 0}}, noGain, std::nullopt},
      {"later steps may repeat", SequenceMode::Planned, {{}, {500, 200, 0}, {}}, limits, std::nullopt},
      {"exposure too long",
       SequenceMode::Planned,
       {{}, {500, 200, 0}, {2'000'000, 0, 0}},
       limits,
       SequenceRefusal{2, Field::Exposure, "ids_outofrange"}},
      {"gain too high",
       SequenceMode::Planned,
       {{}, {500, 200, 0}, {0, 301, 0}},
       limits,
       SequenceRefusal{2, Field::Gain, "ids_outofrange"}},
      {"the first step is the camera's own", SequenceMode::Planned, {{9, 9, 0}, {500, 200, 0}}, limits, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<SequenceRefusal> refusal = CheckSequence(c.mode, c.steps, c.limits);
    ASSERT_EQ(refusal.has_value(), c.refusal.has_value());
    if (refusal) {
      EXPECT_EQ(refusal->step, c.refusal->step);
      EXPECT_EQ(refusal->field, c.refusal->field);
      EXPECT_STREQ(refusal->key, c.refusal->key);
    }
  }
}

TEST(CaptureSequence, AStepRunsWithTheNearestEarlierValues) {
  const std::vector<SequenceStep> steps{{10, 0, 0}, {0, 200, 500}, {20, 0, 0}};
  EXPECT_EQ(EffectiveStep(steps, 1), (SequenceStep{10, 200, 500}));
  EXPECT_EQ(EffectiveStep(steps, 2), (SequenceStep{20, 200, 0}));
}

}  // namespace
}  // namespace skylarq::camera
