// The camera pane's arithmetic and its trigger runs, without a camera.

#include <gtest/gtest.h>

#include <thread>

#include "viewer/camera/capture_format.h"
#include "viewer/camera/control.h"
#include "viewer/camera/exposure_scale.h"
#include "viewer/camera/latest_value.h"
#include "viewer/camera/lens_values.h"
#include "viewer/camera/pane_menu.h"
#include "viewer/camera/trigger_run.h"
#include "viewer/widgets/list_manager.h"

namespace skylarq::camera {
namespace {

// Times go in as microseconds. Whole seconds are split off first and the rest is written in
// milliseconds, without trailing zeros: 3'001'234 is 3 s, 1 ms and 234 µs, so "3s1.234ms". After a
// seconds part a fraction loses its leading zero, as in "2s.5ms", while alone it keeps it, as in
// "0.25ms". Zero still gets a text, "0ms".
TEST(ExposureText, WritesTheFractionWithAsFewDigitsAsItNeeds) {
  const std::pair<uint32_t, const char*> kCases[] = {
      {0, "0ms"},     {1500, "1.5ms"},   {1250, "1.25ms"},       {1234, "1.234ms"},     {250, "0.25ms"},
      {5, "0.005ms"}, {1'000'000, "1s"}, {1'250'000, "1s250ms"}, {2'000'500, "2s.5ms"}, {3'001'234, "3s1.234ms"}};
  for (const auto& [time, text] : kCases) EXPECT_EQ(FormatExposureTime(time), text) << time;
}

// The time grows with the cube of the position: half of 2000 gives 2'000'000 / 8 = 250'000, and 75
// gives 2'000'000 × 0.0375³ = 105.5, cut to 105. At 74 the cube alone would give 101, so the 100
// expected there shows that the bottom position returns the camera's own limit and not the curve's
// value.
TEST(ExposureScale, GivesTheCamerasOwnLimitsAtBothEndsAndACubeBetween) {
  const ExposureScale scale(100, 2'000'000);
  EXPECT_EQ(scale.Top(), 2000);
  EXPECT_EQ(scale.Bottom(), 74);
  const std::pair<int, uint32_t> kPositions[] = {{2000, 2'000'000}, {74, 100}, {75, 105}, {1000, 250'000}};
  for (const auto& [position, time] : kPositions) EXPECT_EQ(scale.ToTime(position), time) << position;
  EXPECT_EQ(scale.ToPosition(250'000), 1000);
  // Times outside the camera's limits land on the nearest end of the slider. UINT32_MAX also
  // checks that no step of the conversion overflows on the largest time the type can hold.
  EXPECT_EQ(scale.ToPosition(50), 74);
  EXPECT_EQ(scale.ToPosition(UINT32_MAX), 2000);

  // A camera whose longest time is under a millisecond still gets a slider that divides by nothing, and its top
  // asks for no more than the camera takes.
  const ExposureScale tiny(10, 500);
  // The positions may not cross, or a slider would get an empty range. Since the two ends must
  // also give back 10 and 500 exactly, they cannot fall on one position either.
  EXPECT_LE(tiny.Bottom(), tiny.Top());
  EXPECT_EQ(tiny.ToTime(tiny.Bottom()), 10);
  EXPECT_EQ(tiny.ToTime(tiny.Top()), 500);
}

// Both gains are in the same unit, so only their quotient matters: 200 over 100 is 200%, 2.00, or
// 10 × ln 2 = 6.93 dB, and a tenfold gain is 10 × ln 10 = 23.03 dB. A least gain of 0 allows no
// quotient, so the bare gain is shown, with the percent sign but without "dB".
TEST(GainText, IsShownAgainstTheLeastGainAndItsDecibelsAreTenTimesTheNaturalLogarithm) {
  const struct {
    int64_t gain, least;
    GainDisplay display;
    const char* text;
  } cases[] = {
      {200, 100, GainDisplay::Percent, "200%"},
      {200, 100, GainDisplay::Ratio, "2.00"},
      {200, 100, GainDisplay::Decibels, "6.93dB"},
      {100, 100, GainDisplay::Decibels, "0.00dB"},
      {1000, 100, GainDisplay::Decibels, "23.03dB"},
      {3, 2, GainDisplay::Percent, "150%"},
      {16, 1, GainDisplay::Ratio, "16.00"},
      {7, 0, GainDisplay::Percent, "7%"},
      {7, 0, GainDisplay::Decibels, "7"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(FormatGain(test.gain, test.least, test.display), test.text) << test.gain << " of " << test.least;
  }
}

// A figure exactly half-way at its decimals rounds to the even digit, as a C format prints it; one that a double
// holds just below half-way, as 2.675, rounds down.
TEST(FigureText, RoundsHalfWayToTheEvenDigit) {
  // 1/8, 3/8 and 9/8 are exact in binary, so 0.125 goes to the even 0.12 and 0.375 to the even
  // 0.38. 107/40 is 2.675, which is stored slightly low. FormatMillimetres takes thousandths of a
  // millimetre, so 125 is the same tie, and the negative one rounds to the same digits.
  const std::pair<QString, const char*> cases[] = {
      {FormatGain(1, 8, GainDisplay::Ratio), "0.12"},
      {FormatGain(3, 8, GainDisplay::Ratio), "0.38"},
      {FormatGain(9, 8, GainDisplay::Ratio), "1.12"},
      {FormatGain(107, 40, GainDisplay::Ratio), "2.67"},
      {FormatMillimetres(125), "0.12mm"},
      {FormatMillimetres(2675), "2.67mm"},
      {FormatMillimetres(-125), "-0.12mm"},
      {FormatMillimetres(74'500), "74.50mm"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text.toStdString(), expected);
}

// The range is 100 to 200, and each out-of-range number is chosen to look valid once narrowed:
// 65736 − 65536 = 200, and −56 cut to eight unsigned bits is 256 − 56 = 200. Comparing after such
// a cut would accept both. Blanks around a number are ignored, and blanks alone count as empty.
TEST(TypedNumbers, AreTestedWholeBeforeAnythingNarrowsThem) {
  struct Case {
    const char* text;
    EntryError error;
    int64_t value;
  };
  const Case kCases[] = {
      {" 150 ", EntryError::None, 150},     {"65736", EntryError::OutOfRange, 65736},  // 200 once cut to 16 bits
      {"-56", EntryError::OutOfRange, -56}, {"12a", EntryError::NotANumber, 0},
      {"", EntryError::Empty, 0},           {"   ", EntryError::Empty, 0}};
  for (const Case& entry : kCases) {
    const Entry read = ReadWholeNumber(entry.text, 100, 200);
    EXPECT_EQ(read.error, entry.error) << entry.text;
    // An out-of-range entry still carries the number that was typed, so its value is compared too.
    // Without a number there is no value to rely on, and only the error is checked.
    if (entry.error != EntryError::NotANumber && entry.error != EntryError::Empty) {
      EXPECT_EQ(read.value, entry.value) << entry.text;
    }
  }
}

// The text is in milliseconds but the limits and the result are in microseconds, so "12.5" gives
// 12'500. "nan" and "inf" are spellings that common number parsers accept, and NaN would slip
// through range comparisons, so both must be refused as text. "5000000" is 5'000'000'000 µs, more
// than 32 bits hold, and must be compared before it is narrowed.
TEST(TypedTimes, RefuseWhatCannotBeATime) {
  const std::pair<const char*, EntryError> kCases[] = {
      {"12.5", EntryError::None},      {"-1", EntryError::OutOfRange}, {"nan", EntryError::NotANumber},
      {"inf", EntryError::NotANumber}, {"", EntryError::Empty},        {"5000000", EntryError::OutOfRange}};
  for (const auto& [text, error] : kCases) EXPECT_EQ(ReadMilliseconds(text, 100, 2'000'000).error, error) << text;
  EXPECT_EQ(ReadMilliseconds("12.5", 100, 2'000'000).value, 12'500);
}

// 1.2345 ms is 1234.5 µs: the default rounding takes the half up to 1235, and Rounding::Down drops
// it. The range applies to the converted time, so 0.05 ms, which is 50 µs, falls below the limit
// of 100.
TEST(TypedTimes, RoundToTheNearestMicrosecondOrDropTheFraction) {
  EXPECT_EQ(ReadMilliseconds("1.2345", 100, 2'000'000).value, 1235);
  EXPECT_EQ(ReadMilliseconds("1.2345", 100, 2'000'000, Rounding::Down).value, 1234);
  EXPECT_EQ(ReadMilliseconds("0.05", 100, 2'000'000).error, EntryError::OutOfRange);
  EXPECT_EQ(ReadMilliseconds("12ms", 100, 2'000'000).error, EntryError::NotANumber);
  // The decimals typed are dropped, not the binary rounding of 1.001, which falls short of it.
  EXPECT_EQ(ReadMilliseconds("1.001", 100, 2'000'000, Rounding::Down).value, 1001);
  // The same care is needed for seconds, where 1.001 must give all of its 1'001'000 µs. Parts left
  // empty count as zero.
  EXPECT_EQ(ReadTimeParts("1.001", "", "", 100, 20'000'000).entry.value, 1'001'000);
}

// ReadDelay adds both parts into milliseconds: "2.5" and "250" make 2500 + 250 = 2750. Decimals
// that binary cannot hold exactly, such as 4.35, must still give the full 4350. The largest sum is
// what 32 unsigned bits hold, 4'294'967'295 ms, and one millisecond more is out of range. The
// milliseconds part may exceed a second.
TEST(TypedDelays, AreSecondsWithAFractionAndWholeMillisecondsToTheMillisecond) {
  struct Case {
    const char *s, *ms;
    EntryError error;
    int64_t value;
    // Index of the part at fault: 0 for the seconds, 1 for the milliseconds, -1 when nothing is
    // wrong. A delay that is too long names the seconds here, unlike ReadTimeParts, which gives -1
    // when the sum is out of range.
    int wrongPart;
  };
  const Case kCases[] = {
      {"1", "500", EntryError::None, 1'500, -1},
      {"", "", EntryError::None, 0, -1},  // no delay
      {"0", "0", EntryError::None, 0, -1},
      {"1.001", "", EntryError::None, 1'001, -1},
      {"4.35", "", EntryError::None, 4'350, -1},
      {"2.5", "250", EntryError::None, 2'750, -1},
      {" 3 ", " 7 ", EntryError::None, 3'007, -1},
      // The steps wait whole milliseconds: a fraction of one is dropped.
      {"0.0015", "", EntryError::None, 1, -1},
      {"4294967.295", "", EntryError::None, 4'294'967'295, -1},
      {"4294967.296", "", EntryError::OutOfRange, 0, 0},
      {"", "999999", EntryError::None, 999'999, -1},
      {"-1", "", EntryError::NotANumber, 0, 0},
      {"1s", "", EntryError::NotANumber, 0, 0},
      {"abc", "5", EntryError::NotANumber, 0, 0},
      {"nan", "", EntryError::NotANumber, 0, 0},
      {"", "1.5", EntryError::NotANumber, 0, 1},  // whole milliseconds only
      {"", "-5", EntryError::NotANumber, 0, 1},
      {"", "5ms", EntryError::NotANumber, 0, 1},
  };
  for (const Case& entry : kCases) {
    const TimeParts read = ReadDelay(entry.s, entry.ms);
    EXPECT_EQ(read.entry.error, entry.error) << entry.s << '/' << entry.ms;
    EXPECT_EQ(read.wrongPart, entry.wrongPart) << entry.s << '/' << entry.ms;
    if (entry.error == EntryError::None) {
      EXPECT_EQ(read.entry.value, entry.value) << entry.s << '/' << entry.ms;
    }
  }
}

// The parts are seconds, milliseconds and microseconds, and the sum is in microseconds: 1'000'000
// + 500'000 + 250 = 1'500'250. The first two may have a fraction, the last may not. The range is
// tested on the sum alone, so "20", "0", "1" fails by a single microsecond although each part is
// fine, and no part is named as wrong.
TEST(TypedTimes, InThreePartsAddUpAndSayWhichPartIsWrong) {
  struct Case {
    const char *s, *ms, *us;
    EntryError error;
    int64_t value;
    int wrongPart;
  };
  const Case kCases[] = {
      {"1", "500", "250", EntryError::None, 1'500'250, -1},
      {"", "", "", EntryError::OutOfRange, 0, -1},  // 0 is below the shortest time
      {"", "2.5", "", EntryError::None, 2'500, -1},
      {"1.5", "", "", EntryError::None, 1'500'000, -1},
      {"x", "", "", EntryError::NotANumber, 0, 0},
      {"", "1", "2.5", EntryError::NotANumber, 0, 2},  // whole microseconds only
      {"-1", "", "", EntryError::NotANumber, 0, 0},
      {"", "nan", "", EntryError::NotANumber, 0, 1},
      {"x", "y", "z", EntryError::NotANumber, 0, 2},    // the smallest part is named first
      {"5000", "", "", EntryError::OutOfRange, 0, -1},  // beyond 32 bits of microseconds
      {"20", "0", "1", EntryError::OutOfRange, 0, -1},
  };
  for (const Case& entry : kCases) {
    const TimeParts read = ReadTimeParts(entry.s, entry.ms, entry.us, 100, 20'000'000);
    EXPECT_EQ(read.entry.error, entry.error) << entry.s << '/' << entry.ms << '/' << entry.us;
    EXPECT_EQ(read.wrongPart, entry.wrongPart) << entry.s << '/' << entry.ms << '/' << entry.us;
    if (entry.error == EntryError::None) {
      EXPECT_EQ(read.entry.value, entry.value);
    }
  }
  EXPECT_EQ(FormatMilliseconds(10), "0.01");
  // The short form cuts digits off and never rounds up in these cases. From one millisecond on it
  // keeps one decimal and drops a zero there, so 1'050 is "1ms" and 12'345 is "12.3ms". Below that
  // it keeps one significant digit, so 45 is "0.04ms" and 5 still shows as "0.005ms" and not as
  // zero.
  const std::pair<uint32_t, const char*> kShort[] = {{0, "0ms"},     {5, "0.005ms"},     {45, "0.04ms"},
                                                     {450, "0.4ms"}, {12'345, "12.3ms"}, {1'050, "1ms"}};
  for (const auto& [time, text] : kShort) EXPECT_EQ(FormatShortMilliseconds(time), text) << time;
  EXPECT_EQ(FormatMilliseconds(1'500'000), "1500");
  EXPECT_EQ(FormatMilliseconds(2'500), "2.5");
}

// The limits themselves are allowed and the first value beyond either one is refused. The setter
// records what reaches it, so the final comparison proves that 181 and 19 never got to the camera,
// and that Reset wrote 100 through the same setter.
TEST(Control, RefusesValuesOutsideItsRangeBeforeTheCameraSeesThem) {
  std::vector<int64_t> written;
  const Control control(
      Range{20, 180, 100}, [] { return std::optional<int64_t>(100); },
      [&](int64_t value) {
        written.push_back(value);
        return ORVEX_S_OK;
      });
  EXPECT_EQ(control.Set(181), ORVEX_E_INVALIDARG);
  EXPECT_EQ(control.Set(19), ORVEX_E_INVALIDARG);
  EXPECT_EQ(control.Set(180), ORVEX_S_OK);
  EXPECT_EQ(control.Reset(), ORVEX_S_OK);
  EXPECT_EQ(written, (std::vector<int64_t>{180, 100}));

  // Both functions given here would succeed, so the empty Get and ORVEX_E_NOTIMPL can only come
  // from the missing range. A control without a range stands for a feature that the camera lacks.
  const Control missing(
      std::nullopt, [] { return std::optional<int64_t>(1); }, [](int64_t) { return ORVEX_S_OK; });
  EXPECT_FALSE(missing.Get());
  EXPECT_EQ(missing.Set(1), ORVEX_E_NOTIMPL);
}

// Runs here have no camera and no real clock: each trigger is noted in `sent`, and time moves only
// when a test changes `now`. The run's callbacks hold a pointer to this fixture, so a run must not
// outlive it.
class TriggerRunTest : public testing::Test {
 protected:
  // canTrigger is set for every test, so each one names only the camera feature it is about.
  TriggerRun Make(TriggerCamera camera) {
    camera.canTrigger = true;
    return TriggerRun(
        camera, [this](uint16_t frames) { sent.push_back(frames); }, [this] { return now; });
  }

  std::vector<uint16_t> sent;
  std::chrono::milliseconds now{1000};
};

// A counting camera gets a single request for 5 frames. A single-trigger camera gets one trigger
// at the start and one more after each of the first four frames, which makes five; the fifth frame
// ends the run and sends nothing.
TEST_F(TriggerRunTest, MultipleSendsOneCountOrOneTriggerPerFrame) {
  for (const bool single : {false, true}) {
    SCOPED_TRACE(single ? "single-trigger camera" : "counting camera");
    sent.clear();
    TriggerRun run = Make({.singleTrigger = single});
    EXPECT_FALSE(run.StartMultiple(5)) << "video mode takes no triggers";
    run.SetMode(TriggerMode::Software);
    ASSERT_TRUE(run.StartMultiple(5));
    EXPECT_FALSE(run.StartSingle()) << "one run at a time";
    for (int frame = 0; frame < 5; ++frame) run.OnFrame();
    EXPECT_EQ(run.State(), RunState::Idle);
    EXPECT_EQ(run.Count(), 5);
    EXPECT_EQ(sent, single ? std::vector<uint16_t>(5, 1) : std::vector<uint16_t>{5});
    run.SetMode(TriggerMode::Video);
    EXPECT_EQ(run.Target(), 0) << "no count of the last run is left to show";
    EXPECT_EQ(run.Count(), 0);
  }
}

// With one exposure of 50'000 µs this follows a trigger through both ways of being sent again: at
// once when the camera reports it lost, and by Poll when no frame has come in time.
TEST_F(TriggerRunTest, ALostTriggerIsSentAgain) {
  TriggerRun run = Make({.singleTrigger = true});
  run.SetMode(TriggerMode::Software);
  run.SetExposure(50'000);
  ASSERT_TRUE(run.StartSingle());
  EXPECT_TRUE(run.OnLostTrigger()) << "the caller hears of it, to count the exposure afresh";
  EXPECT_EQ(sent, (std::vector<uint16_t>{1, 1}));

  // (51,000 + 4,000,000) / 1000 = 4051 against 50 + 8000 = 8050: the larger holds.
  EXPECT_EQ(TriggerTimeout{}.For(50'000), std::chrono::milliseconds(8050));
  // The wait is counted from the last trigger sent, which the lost one renewed while the clock
  // stood still. Reaching 8050 ms is not enough: the time must be exceeded, so Poll acts only one
  // millisecond later.
  now += std::chrono::milliseconds(8050);
  EXPECT_FALSE(run.Poll());
  EXPECT_EQ(sent.size(), 2) << "not yet";
  now += std::chrono::milliseconds(1);
  EXPECT_TRUE(run.Poll());
  EXPECT_EQ(sent.size(), 3);
  // The frame completes the single run. Even an hour later neither Poll nor a late report of a
  // lost trigger may start an exposure that nobody asked for.
  run.OnFrame();
  now += std::chrono::hours(1);
  EXPECT_FALSE(run.Poll());
  EXPECT_FALSE(run.OnLostTrigger());
  EXPECT_EQ(sent.size(), 3) << "a finished run sends nothing";
}

// A camera that repeats by itself gets one kEndless, and frames then send nothing. Any other gets
// a trigger at the start and one after each of the two frames, so three. Loops and recordings
// differ only in the state they report.
TEST_F(TriggerRunTest, LoopsAndRecordingsRepeatByThemselvesOrTriggerAfterEachFrame) {
  for (const bool recording : {false, true}) {
    for (const bool repeats : {true, false}) {
      SCOPED_TRACE(testing::Message() << (recording ? "recording" : "loop") << (repeats ? ", repeating" : ""));
      sent.clear();
      TriggerRun run = Make({.repeatsItself = repeats});
      run.SetMode(TriggerMode::Software);
      ASSERT_TRUE(recording ? run.StartRecord() : run.StartLoop());
      EXPECT_EQ(run.State(), recording ? RunState::Record : RunState::Loop);
      run.OnFrame();
      run.OnFrame();
      EXPECT_EQ(run.Count(), 2);
      // The run is ended by the change of mode and not by Stop. Going back to video must cancel
      // what is still pending in the camera, so kCancel comes last in both lists.
      run.SetMode(TriggerMode::Video);
      EXPECT_EQ(run.State(), RunState::Idle);
      const std::vector<uint16_t> expected = repeats ? std::vector<uint16_t>{TriggerRun::kEndless, TriggerRun::kCancel}
                                                     : std::vector<uint16_t>{1, 1, 1, TriggerRun::kCancel};
      EXPECT_EQ(sent, expected);
    }
  }
}

// A step holds exposure, gain and delay. Six frames over three steps go round the list twice, so
// the delayed second step comes before triggers 2 and 5, which are the two frames that the loop
// treats apart.
TEST_F(TriggerRunTest, APlannedSequenceStepsBeforeEachTriggerAndWaitsForItsDelays) {
  constexpr uint32_t kT = 50'000, kG = 150;
  TriggerRun run = Make({});
  run.SetMode(TriggerMode::Software);
  std::vector<SequenceStep> applied;
  std::vector<std::chrono::milliseconds> delays;
  // The run does not wait by itself. The first callback applies a step, and the second only asks
  // for a delay; the run then stands still until OnDelayEnded is called. The test can therefore
  // look at it in the middle of a delay without a timer.
  run.SetSequence(
      SequenceMode::Planned, {{10'000, 0, 0}, {0, 200, 500}, {20'000, 0, 0}},
      [&](const SequenceStep& step) { applied.push_back(step); },
      [&](std::chrono::milliseconds delay) { delays.push_back(delay); });
  ASSERT_TRUE(run.StartMultiple(6, {kT, kG}));
  for (int frame = 1; frame <= 6; ++frame) {
    SCOPED_TRACE(frame);
    if (frame == 2 || frame == 5) {
      ASSERT_EQ(delays.size(), frame == 2 ? 1u : 2u) << "the step waits for its delay";
      EXPECT_EQ(delays.back(), std::chrono::milliseconds(500));
      EXPECT_EQ(sent.size(), static_cast<size_t>(frame - 1)) << "no trigger before the delay has passed";
      run.OnDelayEnded();
    }
    ASSERT_EQ(sent.size(), static_cast<size_t>(frame));
    // The sixth frame is held back until after the loop, so the applied steps and triggers are
    // compared while the run still waits for it. Delivering it then shows that a finished run
    // starts no seventh step.
    if (frame < 6) run.OnFrame();
  }
  // The first step takes what was set for triggered frames; zeros leave the camera's value alone.
  const std::vector<SequenceStep> expected{{kT, kG, 0}, {0, 200, 0}, {20'000, 0, 0},
                                           {kT, kG, 0}, {0, 200, 0}, {20'000, 0, 0}};
  // The applied steps carry a delay of 0 even where 500 was planned, because the delay has already
  // gone to its own callback.
  EXPECT_EQ(applied, expected);
  EXPECT_EQ(sent, std::vector<uint16_t>(6, 1)) << "one trigger per step";
  run.OnFrame();
  EXPECT_EQ(run.State(), RunState::Idle);
}

// A timer that was started before Stop can still fire afterwards. If that call were obeyed, a
// stopped run would trigger the camera. Stop sends kCancel even though no trigger had gone out
// yet.
TEST_F(TriggerRunTest, AStoppedRunIgnoresThePendingDelay) {
  TriggerRun run = Make({});
  run.SetMode(TriggerMode::Software);
  run.SetSequence(
      SequenceMode::Planned, {{0, 0, 300}, {10'000, 0, 0}}, [](const SequenceStep&) {},
      [](std::chrono::milliseconds) {});
  ASSERT_TRUE(run.StartMultiple(2));
  EXPECT_TRUE(sent.empty()) << "the first step waits too";
  run.Stop();
  run.OnDelayEnded();
  EXPECT_EQ(sent, std::vector<uint16_t>{TriggerRun::kCancel});
}

// This camera could repeat by itself, but a planned sequence has to act between frames, so
// kEndless cannot be used and each frame asks for the next. This holds even for an empty plan,
// which needs no callbacks.
TEST_F(TriggerRunTest, ALoopWithAPlannedSequenceTriggersAfterEveryFrame) {
  TriggerRun run = Make({.repeatsItself = true});
  run.SetMode(TriggerMode::Software);
  run.SetSequence(SequenceMode::Planned, {}, {}, {});
  ASSERT_TRUE(run.StartLoop());
  run.OnFrame();
  EXPECT_EQ(sent, (std::vector<uint16_t>{1, 1}));
}

// Asking for mixed triggers in SetMode is not enough: the camera must have the feature as well, or
// a software trigger is refused in external mode.
TEST_F(TriggerRunTest, ExternalTriggersTakeSoftwareOnesOnlyWhenMixed) {
  TriggerRun plain = Make({.hasMix = false});
  plain.SetMode(TriggerMode::External, true);
  EXPECT_FALSE(plain.StartSingle());
  TriggerRun mixed = Make({.hasMix = true});
  mixed.SetMode(TriggerMode::External, true);
  EXPECT_TRUE(mixed.StartSingle());
  EXPECT_FALSE(mixed.StartMultiple(0));

  // A run of software triggers counts its own frames; once it ends, the external ones are counted again.
  const std::function<void(TriggerRun&)> runs[] = {
      [](TriggerRun& run) {
        ASSERT_TRUE(run.StartSingle());
        run.OnFrame();
      },
      [](TriggerRun& run) {
        ASSERT_TRUE(run.StartLoop());
        run.OnFrame();
        run.Stop();
      },
      [](TriggerRun& run) {
        ASSERT_TRUE(run.StartMultiple(2));
        run.OnFrame();
        run.OnFrame();
      },
  };
  for (const auto& softwareRun : runs) {
    TriggerRun run = Make({.hasMix = true});
    run.SetMode(TriggerMode::External, true);
    run.SetExternalTarget(3);
    softwareRun(run);
    EXPECT_EQ(run.State(), RunState::Idle);
    // This frame comes from an external trigger. It must count as 1 of 3: neither the frames of
    // the software run nor its target may be left over, and the target set before the run must
    // have survived it.
    run.OnFrame();
    EXPECT_EQ(std::pair(run.Count(), run.Target()), std::pair(uint16_t{1}, uint16_t{3}));
  }
}

// The count stops at the target and does not wrap, although frames keep coming: after 3 it stays
// 3.
TEST_F(TriggerRunTest, FramesOfExternalTriggersAreCountedUpToTheFrameCount) {
  TriggerRun run = Make({});
  run.SetExternalTarget(3);
  EXPECT_EQ(run.Target(), 0) << "only in external mode";
  run.SetMode(TriggerMode::External);
  // The same target is set again because the call made before external mode was ignored. It has to
  // follow SetMode to take effect.
  run.SetExternalTarget(3);
  std::vector<uint16_t> counts;
  for (int frame = 0; frame < 7; ++frame) {
    run.OnFrame();
    counts.push_back(run.Count());
  }
  EXPECT_EQ(counts, (std::vector<uint16_t>{1, 2, 3, 3, 3, 3, 3}));
  EXPECT_EQ(run.Target(), 3);
  run.SetExternalTarget(5);
  EXPECT_EQ(run.Count(), 0) << "a new count starts afresh";
  EXPECT_TRUE(sent.empty()) << "the camera's input triggers, not the viewer";
  // Leaving external mode drops both the target and the count, and a frame that arrives while no
  // software run is active is not counted.
  run.SetMode(TriggerMode::Software);
  run.OnFrame();
  EXPECT_EQ(run.Target(), 0);
  EXPECT_EQ(run.Count(), 0);
}

}  // namespace
}  // namespace skylarq::camera

namespace skylarq::camera {
namespace {

// With I/O lines the last of six entries is the software trigger; without them it is the first of
// two. The same stored number can therefore mean different modes on different cameras: 0 is
// external on one and software on the other. Clamp keeps a stored choice from a longer list within
// the present one.
TEST(TriggerSources, GiveTheModeAndKeepAStoredChoiceInTheList) {
  const TriggerSources io{.ioLines = true}, plain{.ioLines = false};
  EXPECT_EQ(io.Count(), 6);
  EXPECT_EQ(plain.Count(), 2);
  const std::tuple<TriggerSources, int, TriggerMode> kModes[] = {{io, 0, TriggerMode::External},
                                                                 {io, 4, TriggerMode::External},
                                                                 {io, 5, TriggerMode::Software},
                                                                 {plain, 0, TriggerMode::Software},
                                                                 {plain, 1, TriggerMode::External}};
  for (const auto& [sources, source, mode] : kModes) EXPECT_EQ(sources.ModeOf(source), mode) << source;
  EXPECT_EQ(io.Clamp(-3), 0);
  EXPECT_EQ(io.Clamp(9), 5);
  EXPECT_EQ(plain.Clamp(9), 1);
}

}  // namespace
}  // namespace skylarq::camera

namespace skylarq::camera {
namespace {

/// A network camera whose parameters are an array.
class FakeNetCamera final : public kavrel::NetCamera {
 public:
  // The loop must come first. It marks every parameter as fixed, and the two entries written after
  // it undo that for gain and zoom alone, so any other parameter, such as hue, counts as one the
  // camera does not have.
  FakeNetCamera() {
    for (QuintelParameter& parameter : record.parameters) parameter.fixed = 1;
    record.parameters[QUINTEL_PARA_GAIN] = {0, 100, 1600, 100};
    record.parameters[QUINTEL_PARA_ZOOM] = {0, 0, 10, 0};
  }
  const NetworkDeviceRecord& Record() const override { return record; }
  // Has is asked before the array is indexed, here and in PutPara, so an id that it refuses never
  // reaches `values`.
  std::optional<int> GetPara(unsigned id) override { return Has(id) ? std::optional(values[id]) : std::nullopt; }
  HRESULT PutPara(unsigned id, int value) override {
    if (!Has(id)) return ORVEX_E_NOTIMPL;
    values[id] = value;
    return ORVEX_S_OK;
  }

  NetworkDeviceRecord record{};
  std::array<int, QUINTEL_PARA_COUNT> values{};
};

// An event code doubles as a parameter id, so any number can arrive. Codes as large as 0xFFFFFFFF
// must be turned away before they index the record, and a parameter marked as fixed gives nothing
// even though its id is valid.
TEST(NetworkEvents, NameOnlyParametersThatTheRecordHas) {
  FakeNetCamera camera;
  const std::pair<unsigned, std::optional<unsigned>> kCases[] = {{QUINTEL_PARA_GAIN, QUINTEL_PARA_GAIN},
                                                                 {QUINTEL_PARA_ZOOM, QUINTEL_PARA_ZOOM},
                                                                 {QUINTEL_PARA_HUE, std::nullopt},
                                                                 {63, std::nullopt},
                                                                 {64, std::nullopt},
                                                                 {0xFFFFFFFF, std::nullopt},
                                                                 {QUINTEL_EVENT_LOST, std::nullopt}};
  for (const auto& [code, parameter] : kCases) EXPECT_EQ(NetParameterOfEvent(camera.record, code), parameter) << code;
}

// 1601 is one above the maximum in the record and is refused, while 800 goes through PutPara and
// is read back from the camera. A fixed parameter and an id without one both give a control that
// does not exist.
TEST(NetworkControls, TakeTheirRangeFromTheRecord) {
  FakeNetCamera camera;
  const Control gain = NetControl(camera, QUINTEL_PARA_GAIN);
  ASSERT_TRUE(gain.Exists());
  EXPECT_EQ(gain.GetRange().maximum, 1600);
  EXPECT_EQ(gain.Set(1601), ORVEX_E_INVALIDARG);
  EXPECT_EQ(gain.Set(800), ORVEX_S_OK);
  EXPECT_EQ(gain.Get(), 800);
  EXPECT_FALSE(NetControl(camera, QUINTEL_PARA_HUE).Exists());
  EXPECT_FALSE(NetControl(camera, 64).Exists());
}

}  // namespace
}  // namespace skylarq::camera

namespace skylarq::camera {
namespace {

// Put returns true only when no value is waiting, and Take empties the slot. A reader woken once
// per true return therefore misses nothing: {2, 2, 2, 2} replaces the unread first value, and the
// wake-up already under way finds it.
TEST(LatestValue, WakesTheReaderOnceAndHandsOverOnlyTheNewest) {
  LatestValue<std::array<int, 4>> latest;
  EXPECT_FALSE(latest.Take());
  EXPECT_TRUE(latest.Put({1, 1, 1, 1})) << "the first value wakes the reader";
  EXPECT_FALSE(latest.Put({2, 2, 2, 2})) << "its wake-up is still on its way";
  EXPECT_EQ(latest.Take(), (std::array<int, 4>{2, 2, 2, 2}));
  EXPECT_FALSE(latest.Take());
  EXPECT_TRUE(latest.Put({3, 3, 3, 3}));

  // A writer that never stops: every value read is whole, never half of two.
  std::atomic<bool> done = false;
  // The writer puts four equal numbers each time, so a value mixed from two writes would show
  // unequal parts. `done` is atomic because the two threads share it.
  std::thread writer([&] {
    for (int n = 0; !done; ++n) latest.Put({n, n, n, n});
  });
  // Only successful reads count, as the reader often finds the slot empty. The check inside must
  // stay an EXPECT: an ASSERT would return with the thread still running, and destroying a thread
  // that has not been joined ends the program.
  for (int reads = 0; reads < 2000;) {
    if (const auto value = latest.Take()) {
      EXPECT_TRUE(std::ranges::all_of(*value, [&](int part) { return part == (*value)[0]; }));
      ++reads;
    }
  }
  done = true;
  writer.join();
}

}  // namespace
}  // namespace skylarq::camera

namespace skylarq::camera {
namespace {

// A number is hexadecimal only with a 0x prefix, so "1F" is refused rather than guessed at. Blanks
// around the text are allowed, but a sign, an inner blank or a second prefix is not, though common
// parsing functions take some of these. 0x100000000 is one more than 32 bits hold, and the long
// row of nines exceeds 64 bits too.
TEST(PaneCommands, ReadAddressesWriteTheLogAndRefuseNamesThatNoFileTakes) {
  const std::pair<const char*, std::optional<uint32_t>> kAddresses[] = {{"0x1F", 31},
                                                                        {"31", 31},
                                                                        {" 0X1f ", 31},
                                                                        {"0xFFFFFFFF", UINT32_MAX},
                                                                        {"1F", std::nullopt},
                                                                        {"0x0x1F", std::nullopt},
                                                                        {"0x1G", std::nullopt},
                                                                        {"12a", std::nullopt},
                                                                        {"G", std::nullopt},
                                                                        {"", std::nullopt},
                                                                        {"0x", std::nullopt},
                                                                        {"0x 1F", std::nullopt},
                                                                        {"0x+1F", std::nullopt},
                                                                        {"+31", std::nullopt},
                                                                        {"0x100000000", std::nullopt},
                                                                        {"99999999999999999999", std::nullopt},
                                                                        {"-1", std::nullopt}};
  for (const auto& [text, address] : kAddresses) EXPECT_EQ(ParseAddress(text), address) << text;

  // Temperatures are stored in tenths, so -52 is written as -5.2. Month, day and time are padded
  // with zeros, and each line, the last included, ends with a line break.
  const std::vector<TemperatureSample> log{{QDateTime(QDate(2026, 1, 5), QTime(9, 3, 7)), -52},
                                           {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)), 215}};
  EXPECT_EQ(TemperatureCsv(log), "\"20260105T09:03:07\", -5.2\n\"20261231T23:59:59\", 21.5\n");

  // The first number of the address goes into the highest byte: 192, 168, 1 and 20 are C0, A8, 01
  // and 14. An empty text is accepted and reads as 0, so a caller cannot tell it from 0.0.0.0.
  const std::pair<const char*, std::optional<uint32_t>> kIps[] = {{"192.168.1.20", 0xC0A80114},
                                                                  {"", 0},
                                                                  {"256.1.1.1", std::nullopt},
                                                                  {"1.2.3", std::nullopt},
                                                                  {"a.b.c.d", std::nullopt}};
  for (const auto& [text, ip] : kIps) EXPECT_EQ(ParseIpv4(text), ip) << text;
  EXPECT_EQ(Ipv4Text(0xFFFFFF00), "255.255.255.0");

  EXPECT_TRUE(IsValidCameraName("Bench 2"));
  for (const char* name : {"a/b", "a:b", "a*b", "a?b", "   "}) EXPECT_FALSE(IsValidCameraName(name)) << name;
}

}  // namespace
}  // namespace skylarq::camera

namespace skylarq::camera {
namespace {

TEST(CaptureFormats, FollowWhatTheRawFormatOffers) {
  // The four letters of a format are packed with the first in the lowest byte. Deep colour needs a
  // mosaic of more than 8 bits, and a format that is not a mosaic offers no raw capture whatever
  // its depth.
  const uint32_t rggb = 'R' | 'G' << 8 | 'G' << 16 | 'B' << 24;
  const uint32_t other = 'Y' | 'U' << 8 | 'Y' << 16 | 'V' << 24;
  EXPECT_TRUE(OfferedCaptures(rggb, 12).rgb48);
  EXPECT_FALSE(OfferedCaptures(rggb, 8).rgb48);
  EXPECT_FALSE(OfferedCaptures(other, 12).raw);

  using enum kavrel::CaptureFormat;
  struct Case {
    int stored;
    CaptureOffer offer;
    bool prefer;
    kavrel::CaptureFormat chosen;
  };
  // The offer lists raw first, then deep colour. A stored 0 means no choice was made, so the offer
  // and the preference decide. Other stored values are honoured only if the camera still offers
  // them, and everything that cannot be honoured here falls back to Rgb24.
  const Case kCases[] = {
      {0, {true, true}, true, Rgb48},    // a 12-bit mosaic starts deep
      {0, {true, true}, false, Rgb24},   // unless deep colour is not preferred
      {1, {true, true}, true, Raw},      // a choice of its own stays
      {2, {true, false}, true, Rgb24},   // an 8-bit mosaic has no deep colour
      {1, {false, false}, true, Rgb24},  // nor raw without a mosaic
      {7, {true, true}, false, Rgb24},   // a stored value beyond the list
  };
  for (const Case& entry : kCases) {
    EXPECT_EQ(ChooseCaptureFormat(entry.stored, entry.offer, entry.prefer), entry.chosen) << entry.stored;
  }
}

TEST(CaptureButtons, SnapAndRecordFollowWhatTheLiveViewIsDoing) {
  using enum QuickSaveButton;
  // The expected pair is the snap button, then the record button. In the Record rows the second
  // copies the first: while busy, a true still blocks both, but without one both are usable even
  // though recordHeld is set, because the button then saves a picture and starts no recording.
  const struct Case {
    QuickSaveButton mode;
    bool stillPending, busy, trueStill, recordHeld;
    PreviewButtons usable;
  } kCases[] = {
      {None, false, false, true, false, {true, true}},
      // A frame of the video can be snapped while recording, a still of another size cannot.
      {None, false, true, false, false, {true, true}},
      {None, false, true, true, false, {false, true}},
      {None, true, false, false, true, {false, false}},
      // A time-lapse holds a new recording, but not the snap.
      {None, false, true, false, true, {true, false}},
      // A record button that saves quickly follows the snap.
      {Record, false, true, true, false, {false, false}},
      {Record, false, true, false, true, {true, true}},
      {Snap, true, false, false, true, {false, false}},
  };
  for (const Case& entry : kCases) {
    EXPECT_EQ(UsablePreviewButtons(entry.mode, entry.stillPending, entry.busy, entry.trueStill, entry.recordHeld),
              entry.usable)
        << static_cast<int>(entry.mode) << entry.stillPending << entry.busy << entry.trueStill << entry.recordHeld;
  }
}

// One still size beside four video sizes qualifies; a single video size leaves nothing more to
// offer, and trigger mode rules it out.
TEST(StillList, OffersTheVideoSizesOnlyForOneStillSizeBesideSeveralVideoSizes) {
  const struct Case {
    int stills, videos;
    bool trigger, single;
  } kCases[] = {
      {1, 4, false, true}, {1, 1, false, false}, {2, 4, false, false}, {0, 4, false, false}, {1, 4, true, false}};
  for (const Case& entry : kCases) {
    EXPECT_EQ(IsSingleStill(entry.stills, entry.videos, entry.trigger), entry.single)
        << entry.stills << ' ' << entry.videos << ' ' << entry.trigger;
  }
  // Equal sizes count wherever they stand in the list, not only side by side. Width and height are
  // compared in order, so 3104 × 2084 and 2084 × 3104 are different.
  EXPECT_TRUE(HasDuplicateSizes({{3104, 2084}, {6224, 4168}, {3104, 2084}}));
  EXPECT_FALSE(HasDuplicateSizes({{3104, 2084}, {2084, 3104}, {1024, 768}}));
}

// The expected pair says whether the video sizes are listed and which entry is selected. A
// remembered entry is valid only within the list in use: 3 fits the four video sizes but not the
// three stills, where the camera's own entry 2 is taken instead. In the video list the fallback is
// entry 0.
TEST(StillList, ListsAndSelectsAsTheModeAndTheRememberedEntrySay) {
  const QSize kStill{3072, 2048}, kSmall{1536, 1024};
  const struct Case {
    const char* what;
    bool single;
    QSize still, video;
    std::optional<int> remembered;
    StillList list;
  } kCases[] = {
      // Four video sizes, three still sizes; the camera's own still is entry 2.
      {"single, video below the still size", true, kStill, kSmall, {}, {true, 0}},
      {"single, remembered entry", true, kStill, kSmall, 3, {true, 3}},
      {"single, remembered entry beyond the list", true, kStill, kSmall, 4, {true, 0}},
      {"single, remembered entry negative", true, kStill, kSmall, -1, {true, 0}},
      {"single, video at the still size", true, kStill, kStill, {}, {false, 2}},
      {"single, at the still size, remembered", true, kStill, kStill, 1, {false, 1}},
      {"single, at the still size, remembered beyond the stills", true, kStill, kStill, 3, {false, 2}},
      {"single, still size unknown", true, QSize(), kSmall, 1, {false, 1}},
      {"several stills ignore what was remembered", false, kStill, kSmall, 1, {false, 2}},
      {"several stills at the still size", false, kStill, kStill, {}, {false, 2}},
  };
  for (const Case& entry : kCases) {
    EXPECT_EQ(FillStillList(entry.single, entry.still, entry.video, 4, 3, entry.remembered, 2), entry.list)
        << entry.what;
  }
}

// In single-still mode even a pick equal to the camera's own entry is remembered, since the list
// may show video sizes and its index is then no still index to send. Otherwise an unchanged pick
// sends nothing.
TEST(StillList, APickIsRememberedInSingleStillModeAndSentOnlyWhenItChangesTheCamerasStill) {
  const struct Case {
    bool single;
    int index, cameraStill;
    StillPick pick;
  } kCases[] = {{true, 2, 0, StillPick::Remember},
                {true, 0, 0, StillPick::Remember},
                {false, 1, 0, StillPick::Send},
                {false, 1, 1, StillPick::Keep}};
  for (const Case& entry : kCases) {
    EXPECT_EQ(PickStill(entry.single, entry.index, entry.cameraStill), entry.pick)
        << entry.single << ' ' << entry.index << ' ' << entry.cameraStill;
  }
}

// Fields not named in a case keep their defaults. An unknown still size never asks the camera, but
// an unknown video size does. In single-still mode only entry 0 can ask. When sizes occur twice,
// equal size is not enough: still entry 2 beside video entry 1 needs the camera, because they are
// different entries.
TEST(SnapNeedsCameraStill, AsksTheCameraOnlyForAStillThatTheFrameOnTheScreenCannotGive) {
  const QSize kFull{6224, 4168}, kHalf{3104, 2084};
  const struct Case {
    const char* what;
    SnapState state;
    bool still;
  } kCases[] = {
      {"sizes differ", {.still = kFull, .video = kHalf}, true},
      {"same size", {.still = kHalf, .video = kHalf}, false},
      {"still size unknown", {.still = {}, .video = kHalf}, false},
      {"video size unknown", {.still = kFull, .video = {}}, true},
      {"single, first entry, sizes differ", {.singleStill = true, .still = kFull, .video = kHalf}, true},
      {"single, first entry, same size", {.singleStill = true, .still = kHalf, .video = kHalf}, false},
      {"single, a video size picked", {.singleStill = true, .stillIndex = 1, .still = kFull, .video = kHalf}, false},
      {"single ignores the duplicate flag",
       {.singleStill = true, .duplicateSizes = true, .stillIndex = 1, .still = kHalf, .video = kHalf},
       false},
      {"duplicate, other entry of the same size",
       {.duplicateSizes = true, .stillIndex = 2, .videoIndex = 1, .still = kHalf, .video = kHalf},
       true},
      {"duplicate, same entry",
       {.duplicateSizes = true, .stillIndex = 1, .videoIndex = 1, .still = kHalf, .video = kHalf},
       false},
      {"duplicate, same entry, sizes differ",
       {.duplicateSizes = true, .stillIndex = 0, .videoIndex = 0, .still = kFull, .video = kHalf},
       true},
  };
  for (const Case& entry : kCases) EXPECT_EQ(SnapNeedsCameraStill(entry.state), entry.still) << entry.what;
}

// The label shown and the name being edited are separate: the list shows "Two=2", but the rename
// callback is handed "Two". The callback reads `answer` by reference, so resetting it before the
// second rename acts as a cancelled dialog.
TEST(ManagedEntries, ShowRemoveAndRenameTheEntriesOfTheVector) {
  struct Entry {
    QString name;
    int value;
  };
  std::vector<Entry> entries{{"One", 1}, {"Two", 2}, {"Three", 3}};
  std::optional<QString> answer = "Deux";
  QString asked;
  const ManagedList list = ManagedEntries(
      entries, [](const Entry& entry) { return entry.name + '=' + QString::number(entry.value); },
      [&](const QString& current) {
        asked = current;
        return answer;
      });
  EXPECT_EQ(list.names(), (QStringList{"One=1", "Two=2", "Three=3"}));
  EXPECT_EQ(list.rename(1), 0);
  EXPECT_EQ(asked, "Two");
  answer.reset();
  EXPECT_EQ(list.rename(2), 0) << "a cancelled name changes nothing";
  EXPECT_EQ(list.remove(0), 0);
  EXPECT_EQ(list.names(), (QStringList{"Deux=2", "Three=3"}));
  EXPECT_FALSE(list.swap) << "the caller adds what else its list offers";
}

}  // namespace
}  // namespace skylarq::camera
