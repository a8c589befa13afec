/*
 * Checks what becomes of a setting: which values a setter takes, when they reach the device, and
 * how they come back from the ini store or from a preset. Most tests start a Rig, call setters on
 * its control, and compare the answers, the settings held and the values the fake device was sent.
 * ChangeEverything and Snapshot serve the round trips, the first by moving the settings off their
 * defaults and the second by collecting them for comparison. The tests for values out of range
 * feed a bad store or random bytes and expect settings that still work.
 */
#include <gmock/gmock.h>

#include <utility>

#include "common/file_io.h"
#include "sdk/base/options.h"
#include "sdk/pipeline/engine/tone_curves.h"
#include "tests/sdk/pipeline/rig.h"
#include "tests/support/temp_dir.h"

namespace orvex {
namespace {

using testing::ElementsAre;

// Declares the optional features that ChangeEverything sets, since a setter for a feature the
// model lacks does not answer S_OK: SetHeat, for one, answers E_NOTIMPL.
Model RichModel() {
  using enum ModelFlag;
  Model model = TestModel(Fan | Tec | TecOnOff | BlackLevel | HighFullwell | ConversionGain | PreciseFrameRate | Raw10);
  model.maxFanSpeed = 3;
  model.maxSpeed = 3;
  model.curve = 1;
  return model;
}

// The tests call this before they open the rig, so that the control finds these features from the
// start. With two lane counts listed, the lane setting is an index of 0 or 1.
void Equip(FakeDevice& device) {
  device.capabilities = {Capability::Denoise, Capability::HdrKb, Capability::Sequencer};
  device.lanes = {2, 4};
}

/// Moves everything that both the store and a preset keep.
void ChangeEverything(Rig& rig) {
  // The list is evaluated from top to bottom, so the format is in force before the rest is set.
  // Each value must differ from the one held, because setting the same value again answers S_FALSE
  // and would fail the check below. For the same reason the rig has to be started: before that, a
  // setter may only store its value and say S_FALSE.
  const HRESULT results[] = {rig->PutPixelFormat(PixelFormat::Raw12, true),
                             rig->SetAutoExpoEnable(kAeOff),
                             rig->SetAutoExpoTarget(99),
                             rig->SetAePolicy(kAeGainFirst),
                             rig->SetAePercent(7),
                             rig->SetAeThreshold(9),
                             rig->SetAeThldTrigger(33),
                             rig->SetExpoTimeDamp(100),
                             rig->SetExpoGainDamp(200),
                             rig->SetOverPolicy(300),
                             rig->SetMaxAutoExpoTimeGain(123456, 321),
                             rig->SetExpoTime(54321),
                             rig->SetExpoGain(222),
                             rig->SetLightFrequency(kLight50Hz),
                             rig->SetAERect({1, 2, 30, 40}),
                             rig->SetAWBRect({5, 6, 31, 41}),
                             rig->SetABBRect({7, 8, 32, 42}),
                             rig->SetBlackBalance({17, 33, 49}),
                             rig->SetAwbContinuous(-5),
                             rig->SetHue(-20),
                             rig->SetSaturation(99),
                             rig->SetBrightness(-7),
                             rig->SetContrast(11),
                             rig->SetGamma(77),
                             rig->SetMonochrome(true),
                             rig->SetCurve(CurveKind::Builtin),
                             rig->SetDemosaic(2, DemosaicUse::Still),
                             rig->SetUSM(0x03040050, false),
                             rig->SetHFlip(true),
                             rig->SetRotate(270),
                             rig->SetNegative(true),
                             rig->SetPseudoStart(0x123456),
                             rig->SetPseudoEnd(0x654321),
                             rig->SetPseudoEnable(-1),
                             rig->SetDynamicDefect(10, 20),
                             rig->SetFan(2),
                             rig->SetTec(true),
                             rig->SetTECTarget(-150),
                             rig->SetBlackLevel(400),
                             rig->SetHighFullwell(true),
                             rig->SetCG(1),
                             rig->SetDenoise(40),
                             rig->SetHdrKb(100 << 16 | 5),
                             rig->SetLane(1),
                             rig->SetBandwidthLoose(60),
                             rig->SetPreciseLoose(250),
                             rig.cfg.tempTint ? rig->SetTempTint(4321, 876) : rig->SetWhiteBalanceGain({-30, 0, 300})};
  EXPECT_THAT(results, testing::Each(S_OK));
  rig.device.PutBinning(3);
}

/// Everything, less the time of the video mode, which only some models store.
PresetRecord Snapshot(Rig& rig) {
  PresetRecord record = rig->CapturePreset();
  record.videoExpoTime = 0;
  return record;
}

TEST(Settings, SurviveReopening) {
  // The first pass leaves the white balance mode at its default, the second asks for gains. Each
  // has a folder of its own, so no values pass from one to the other.
  for (const std::string mode : {"", ";wb=rgb"}) {
    const TempDir folder;
    const std::string parameters = "ini=" + (folder / "camera.ini").string() + mode;
    Rig first(RichModel(), parameters);
    Equip(first.device);
    ChangeEverything(first.Start());
    // The control first hands its settings to the configuration, and only then does dump write
    // them to the file. The other way round, the file would lack the latest changes.
    first->FlushCfg();
    ASSERT_TRUE(SUCCEEDED(first.cfg.dump({})));

    Rig second(RichModel(), parameters);
    Equip(second.device);
    EXPECT_EQ(Snapshot(second.Start()), Snapshot(first));
    // Gains and rectangles are also compared in the form the engine uses, as a preset could agree
    // while the values derived from it do not.
    EXPECT_EQ(second->Settings()->wbGain, first->Settings()->wbGain);
    EXPECT_EQ(second->Settings()->auxRectsPx, first->Settings()->auxRectsPx);
    for (const char* operation : {"time", "gain", "black", "fan", "tec", "tecTarget", "denoise", "hdr", "bandwidth"}) {
      // An operation that was never sent reads as an empty list, so one that only a single rig
      // sent shows up as a difference.
      EXPECT_EQ(second.device.sent[operation], first.device.sent[operation]) << operation;
    }
  }
}

TEST(Settings, OutOfRangeValuesInTheStoreAreMadeSafe) {
  const TempDir folder;
  // Written before the rig exists, because the control reads the store while it opens.
  ASSERT_FALSE(WriteFileAtomically(folder / "camera.ini",
                                   AsBytes("AePercent=100\nVideoDemosaic=9\nPseudoStart=33488896\nGamma=5\nHue=-999\n"
                                           "AERectLeft=10000000\nAERectRight=0\nLane=2\nBlackLevel=9999\nBinning=131\n"
                                           "UsmRadius=0\nPixelFormat=77\nToneMapping=1\n")));
  Rig rig(RichModel(), "ini=" + (folder / "camera.ini").string());
  Equip(rig.device);
  const EngineSettings settings = *rig.Open()->Settings();
  const ControlState state = rig->State();
  // Two rules are at work. A percentage of 100, a method of 9 and a colour beyond 24 bits
  // (33488896 is 0x1FF0000) fall back to 0, while the gamma of 5 and the hue of -999 move to the
  // nearest limit, 20 and -180.
  EXPECT_THAT((std::array<int64_t, 5>{settings.aePercent, settings.videoDemosaic, settings.pseudoStart, settings.gamma,
                                      settings.hue}),
              ElementsAre(0, 0, 0, 20, -180));
  // The stored left edge lies far right of the stored right edge, yet the rectangle comes back in
  // order and inside the frame, which is 70 wide. The file names no top or bottom, so 34 and 52
  // are the defaults.
  EXPECT_EQ(settings.RectPx(AuxRect::Exposure), (Rect{0, 34, 69, 52}));
  // Lane 2 becomes 1, the last index of the two lanes; the black level of 9999 stops at 496; a
  // binning of 131, which is 0x83, comes back as 0x81; the radius rises to 1; the unknown format
  // gives way to code 0.
  EXPECT_THAT((std::array<int, 5>{state.lane, state.blackLevel, rig.device.GetBinning(), state.sharpening.radius,
                                  CodeOf(state.pixelFormat)}),
              ElementsAre(1, 496, 0x81, 1, 0));

  // The gamma and hue taken from the store would change the level as well. Set to 100 and 0 they
  // leave it alone, so 1000 is moved by the tone curve only.
  rig.Start(PixelFormat::Raw12, RgbMode::Rgb48)->SetGamma(100);
  rig->SetHue(0);
  EXPECT_EQ(rig.Process<uint16_t>(Flat<uint16_t>(1000)).At(5, 5), BuiltinCurve(12)[1000]) << "the stored curve";
}

TEST(Settings, FollowTheFormatAndTheResolution) {
  Rig rig(RichModel(), "wb=rgb");
  rig.Start()->SetBlackBalance({4, 5, 6});
  rig->SetWhiteBalanceGain({10, 20, 30});
  rig->SetAERect({14, 0, 42, 43});
  rig->PutBlackLevel(10);
  EXPECT_FALSE(rig->PLInit(PixelFormat::Raw8, false));

  EXPECT_EQ(rig->PutPixelFormat(PixelFormat::Raw12, true), S_OK);
  // Going from 8 to 12 bits multiplies levels by 16: the balance of 4, 5, 6 becomes 64, 80, 96,
  // and the level of 10 reaches the device as 160.
  EXPECT_THAT(rig->Settings()->blackLevel, ElementsAre(64, 80, 96));
  EXPECT_THAT(rig.device.sent["black"], ElementsAre(160));
  rig->SetRes(1);
  // The rectangle is scaled from 70 x 86 to 34 x 42 and rounded to the nearest pixel: 14 * 34 / 70
  // is 6.8 and gives 7, 42 * 34 / 70 is 20.4 and gives 20, 43 * 42 / 86 is 21.
  EXPECT_EQ(rig->Settings()->RectPx(AuxRect::Exposure), (Rect{7, 0, 20, 21}));
  // Each gain reads as the value set plus 128, and neither the format nor the resolution changes
  // that.
  EXPECT_THAT(rig->Settings()->wbGain, ElementsAre(138, 148, 158));
  EXPECT_EQ(rig->PutPixelFormat(PixelFormat::Raw16, true), E_INVALIDARG);
}

TEST(Settings, AFormatCodeThatDoesNotExistIsIgnored) {
  Rig rig;
  // The unknown code comes first, so the HDR format after it is found only if the bad entry is
  // skipped rather than ending the search.
  rig.device.extraFormats = {static_cast<PixelFormat>(200), PixelFormat::Hdr12Hl};
  EXPECT_EQ(rig.Open()->GetFormatSwitchMode(), 3U);
  EXPECT_TRUE(rig->IsSupportHdr());
}

TEST(Presets, RestoreEverySettingAndTheDefaults) {
  // Covers both ways of applying a preset: with PresetPixelFormat called before the restart, and
  // without it.
  for (const bool streaming : {true, false}) {
    const TempDir folder;
    Rig rig(RichModel(), "ini=" + (folder / "camera.ini").string());
    Equip(rig.device);
    const auto load = [&](const PresetRecord* record) {
      // Read before the load, which may replace the format; PresetPixelFormat is given the one
      // that was in force until then.
      const PixelFormat before = rig->GetPixelFormat();
      ASSERT_TRUE(rig->LoadPreset(record));
      if (streaming) rig->PresetPixelFormat(before);
      rig.Start();
    };
    rig.Start()->ApplyPrecise();
    // A copy, taken before anything changes, to compare the defaults with later.
    const PlSettings fresh = *rig->Settings();
    ChangeEverything(rig);
    // Set here and not in ChangeEverything, which is limited to what the store keeps as well.
    rig->SetVignetEnable(true);
    rig.device.PutBinning(0x42);
    PresetRecord saved = rig->CapturePreset();
    EXPECT_FALSE(rig->LoadPreset(&saved)) << "a record without a name is empty";
    // Any first character will do; it only makes the record count as filled.
    saved.name[0] = u'a';

    // A null record stands for the defaults.
    load(nullptr);
    EXPECT_EQ(PlSettings(*rig->Settings()), fresh);
    // The map keeps the last value sent, so 0 shows that the 1 from ChangeEverything was taken
    // back on the device too.
    EXPECT_THAT(rig.device.sent["fullwell"], ElementsAre(0));
    load(&saved);
    // A captured record has no name, so the name is cleared again before the two are compared.
    saved.name = {};
    EXPECT_EQ(rig->CapturePreset(), saved);
    EXPECT_THAT(rig.device.sent["fullwell"], ElementsAre(1));
  }
}

TEST(Presets, AnyBytesBecomeSettingsThatWork) {
  // A fixed seed makes the records the same in every run, so a failure can be repeated.
  std::minstd_rand random(3);
  for (const Model& model : {RichModel(), TestModel(ModelFlag::Mono)}) {
    Rig rig(model);
    Equip(rig.device);
    rig.Start();
    for (int attempt = 0; attempt < 40; ++attempt) {
      std::array<uint8_t, sizeof(PresetRecord)> bytes;
      for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random() >> 9);
      const auto record = std::bit_cast<PresetRecord>(bytes);
      ASSERT_TRUE(rig->LoadPreset(&record));
      // A random record may pick any format, so this returns to 8 bits, which the frame from Noise
      // needs.
      rig.Start(PixelFormat::Raw8, RgbMode::Rgb24);
      const PresetRecord kept = rig->CapturePreset();
      // These are the limits the setters keep too: 496 is the highest black level, and 1 the last
      // index of the lanes that Equip lists.
      EXPECT_TRUE(kept.blackLevel <= 496 && kept.lane <= 1 && kept.settings.aePolicy <= 3 && kept.usmRadius <= 10);
      // A monochrome model has to drop whatever colour settings the record holds.
      EXPECT_TRUE(!model.IsMono() || (kept.settings.hue == 0 && kept.settings.monochrome == 1));
      auto raw = Noise();
      // Sends a frame through auto exposure and then through all stages, to show that the settings
      // can be worked with and not merely stored.
      rig.Grab(raw);
      rig.Process(raw);
    }
  }
}

TEST(Setters, AnswerByTheirRules) {
  Rig rig(RichModel());
  Equip(rig.device);
  EXPECT_EQ(rig->SetGamma(90), E_UNEXPECTED);
  EXPECT_EQ(rig.Open()->SetDenoise(5), S_FALSE) << "only stored until the device has started";
  EXPECT_FALSE(rig.device.sent.contains("denoise"));
  EXPECT_THAT(rig.Start().device.sent["denoise"], ElementsAre(5));

  // The calls run in the order written and share one rig, so a case can depend on those above it.
  // The rectangle from 66 to 70 is new at first and answers S_FALSE the second time; the target of
  // 120 is already held, and the refused 221 did not disturb it. Limits are tried from just
  // outside where possible, such as a time of 99 when the model's minimum is 100. Sequence step 1
  // is refused because no number of steps has been set.
  const std::pair<HRESULT, HRESULT> kCases[] = {
      {rig->SetExpoTime(99), E_INVALIDARG},
      {rig->SetExpoTime(100), S_OK},
      {rig->SetExpoGain(1001), E_INVALIDARG},
      {rig->SetAutoExpoTarget(221), E_INVALIDARG},
      {rig->SetAutoExpoTarget(120), S_FALSE},
      {rig->SetMaxAutoExpoTimeGain(5'000'001, 0), E_INVALIDARG},
      {rig->SetMinAutoExpoTimeGain(400'000, 100), E_INVALIDARG},
      {rig->SetLightFrequency(3), E_INVALIDARG},
      {rig->SetTempTint(1999, 1000), E_INVALIDARG},
      {rig->SetTempTint(6503, 1000), S_FALSE},
      {rig->SetGamma(19), E_INVALIDARG},
      {rig->SetAERect({0, 0, 3, 4}), E_INVALIDARG},
      {rig->SetAERect({66, 0, 70, 4}), S_OK},
      {rig->SetAERect({66, 0, 70, 4}), S_FALSE},
      {rig->SetDemosaic(5, DemosaicUse::Both), E_INVALIDARG},
      {rig->SetUSM(501, false), E_INVALIDARG},
      {rig->SetPseudoEnable(27), E_INVALIDARG},
      {rig->SetDynamicDefect(101, 0), E_INVALIDARG},
      {rig->SetLevelRangeV2(kLevelRangeContinuous, nullptr, nullptr, nullptr), E_INVALIDARG},
      {rig->SetBlackLevel(497), E_INVALIDARG},
      {rig->PutBlackLevel(0x10000001), E_INVALIDARG},
      {rig->SetFan(4), E_INVALIDARG},
      {rig->SetTECTarget(401), E_INVALIDARG},
      {rig->SetHeat(0), E_NOTIMPL},
      {rig->SetReadoutMode(1), E_NOTIMPL},
      {rig->SetDenoise(5), S_FALSE},
      {rig->SetHdrKb(25501 << 16), E_INVALIDARG},
      {rig->SetHdrKb(-1), S_OK},
      {rig->SetLane(2), E_INVALIDARG},
      {rig->SetSequencerExpotime(1, 500), E_INVALIDARG},
  };
  for (size_t i = 0; i < std::size(kCases); ++i) EXPECT_EQ(kCases[i].first, kCases[i].second) << "case " << i;

  rig.device.answer = E_GEN_FAILURE;
  EXPECT_EQ(rig->SetExpoTime(5000), E_GEN_FAILURE);
  EXPECT_EQ(rig->SetLane(1), E_GEN_FAILURE);
  // The refused lane must not be kept, or the state would differ from the device.
  EXPECT_EQ(rig->State().lane, 0);
  rig.device.answer = S_OK;
  // Needed because the fake device also records calls that it fails; without this, the 5000 from
  // above would satisfy the check below.
  rig.device.sent.clear();
  EXPECT_EQ(rig->SetExpoTime(5000), S_OK);
  EXPECT_THAT(rig.device.sent["time"], ElementsAre(5000)) << "a value that failed is sent when it is set again";
}

TEST(Exposure, StaysWithinTheLongestThatTheOptionsAllow) {
  struct Longest {
    // Swaps a process-wide option and puts it back when the test ends, also when it ends early. It
    // is declared before the rig, so the option is restored only after the rig is gone.
    explicit Longest(uint32_t time) : saved(std::exchange(Options().longestExposure, time)) {}
    ~Longest() { Options().longestExposure = saved; }
    uint32_t saved;
  } longest(600'000'000);
  Model model = TestModel();
  // Above the bound, as is the default below, so both have to come down to 600,000,000. It still
  // fits 32 unsigned bits.
  model.expoMax = 3'600'000'000;
  model.expoDefault = 700'000'000;
  Rig rig(model);
  rig.Start();
  const ExposureRange range = rig->State().expoRange;
  EXPECT_EQ(range.min, 100u);
  EXPECT_EQ(range.max, 600'000'000u);
  EXPECT_EQ(range.def, 600'000'000u);
  EXPECT_EQ(rig->SetExpoTime(600'000'000), S_OK);
  EXPECT_EQ(rig->SetExpoTime(600'000'001), E_INVALIDARG);
  // Another resolution takes its range from the model again, within the same bound.
  rig->SetRes(1);
  EXPECT_EQ(rig->State().expoRange.max, 600'000'000u);
}

TEST(Features, TheCoolerNeverRunsWithoutTheFan) {
  Rig rig(RichModel());
  rig.Start()->SetTec(true);
  // 3 is maxFanSpeed of RichModel: the cooler brings the fan up to full speed by itself.
  EXPECT_THAT(rig.device.sent["fan"], ElementsAre(3));
  rig->SetFan(0);
  EXPECT_THAT(rig.device.sent["tec"], ElementsAre(0));
}

TEST(Features, ANewFrameRateResendsEveryStepOfTheSequence) {
  Rig rig(RichModel());
  Equip(rig.device);
  rig.Start()->SetSequencerNumber(3);
  rig->SetSequencerExpotime(1, 111);
  rig->SetSequencerExpotime(2, 222);
  rig.device.sent.clear();
  EXPECT_EQ(rig->tSetSpeed(1, false), S_OK);
  // The whole map is compared, so an extra operation fails the test as well. Step 0 and the plain
  // time were never set and carry the model's default of 10000.
  const std::map<std::string, FakeDevice::Values> expected{
      {"bandwidth", {50}}, {"time", {10000}}, {"step0", {10000}}, {"step1", {111}}, {"step2", {222}}};
  EXPECT_EQ(rig.device.sent, expected);
}

TEST(Features, ATimedTriggerIsSentAsADate) {
  // Nanoseconds since 1970. The second 1705323909 lies 47109 s into its day, which is 13 h, 5 min
  // and 9 s, and the rest of 250,000,000 ns gives the 250 ms.
  constexpr uint64_t kTime = 1705323909250000000;
  Rig rig;
  rig.Start()->SetTimedTriggerNum(1);
  // The time arrives in two halves, and the high one completes it, so the low one has to be there
  // first.
  rig->SetTimedTriggerLow(0, static_cast<uint32_t>(kTime));
  EXPECT_EQ(rig->SetTimedTriggerHigh(1, 0), E_INVALIDARG);
  // A high half of 1 makes less than 2^33 ns, about 8.6 s after the start of 1970.
  EXPECT_EQ(rig->SetTimedTriggerHigh(0, 1), E_INVALIDARG) << "before the year 2000";
  EXPECT_EQ(rig->SetTimedTriggerHigh(0, kTime >> 32), S_OK);
  EXPECT_THAT(rig.device.sent["trigger"], ElementsAre(24, 1, 15, 13, 5, 9, 250));
}

TEST(Features, TheSecondLevelRangeThatADeviceFindsOnceIsStored) {
  const TempDir folder;
  Rig rig(TestModel(ModelFlag::Mono | ModelFlag::HardwareLevelRange), "ini=" + (folder / "camera.ini").string());
  EXPECT_EQ(rig.Open()->SetLevelRangeV2(kLevelRangeOnce, nullptr, nullptr, nullptr), S_OK);
  // The lows differ so that the result tells which frame was stored. The setting follows the last
  // one, 30, while the store holds 0x14141414, which is the 20 of the second frame in all four
  // bytes.
  for (const uint64_t low : {10, 20, 30}) {
    auto raw = Flat(100);
    AppendTrailer(raw, 2136, {{2112, low}, {2120, 200}, {2129, 1}});
    EXPECT_EQ(rig.Process(raw, {.trailerLength = 2136}).At(0, 0), 100) << "the device has stretched it already";
  }
  EXPECT_EQ(rig->Settings()->levelLow[3], 30);
  EXPECT_EQ(rig.cfg.readUInt("LevelRangeLow", 0), 0x14141414U);
  EXPECT_EQ(rig.EventCount(ORVEX_EVENT_LEVEL_RANGE), 3);
}

}  // namespace
}  // namespace orvex
