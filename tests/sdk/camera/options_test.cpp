// Options, regions and named values.
#include "common/utf.h"
#include "tests/sdk/camera/scripted_camera.h"
#include "tests/support/library_state.h"
#include "tests/support/temp_dir.h"

namespace orvex {
namespace {

constexpr ModelFlag kRichColour = ModelFlag::Raw12 | ModelFlag::Raw10 | ModelFlag::Heartbeat | ModelFlag::Heat;

struct PutCase {
  unsigned option;
  int value;
  HRESULT result;
  std::optional<int> readBack = std::nullopt;  ///< When it is not the value put.
};

void ExpectPuts(ScriptedCamera<>& camera, std::span<const PutCase> cases) {
  for (const PutCase& put : cases) {
    SCOPED_TRACE(testing::Message() << "option " << put.option << " = " << put.value);
    int before = 0;
    const HRESULT readable = Orvex_get_Option(camera, put.option, &before);
    EXPECT_EQ(camera.Put(put.option, put.value), put.result);
    if (readable == S_OK) {
      EXPECT_EQ(camera.Get(put.option), FAILED(put.result) ? before : put.readBack.value_or(put.value));
    }
  }
}

TEST(Options, AreCheckedComparedAndStored) {
  const PutCase cases[] = {
      {ORVEX_OPTION_NO_FRAME_TIMEOUT, 499, E_INVALIDARG},
      {ORVEX_OPTION_NO_FRAME_TIMEOUT, 500, S_OK},
      {ORVEX_OPTION_NO_FRAME_TIMEOUT, 500, S_FALSE},
      {ORVEX_OPTION_FRAMERATE, 63, S_OK},
      {ORVEX_OPTION_FRAMERATE, 64, E_INVALIDARG},
      {ORVEX_OPTION_BINNING, 0x42, E_NOTIMPL},
      {ORVEX_OPTION_BINNING, 0x41, S_FALSE, 1},
      {ORVEX_OPTION_BINNING, 0x09, E_INVALIDARG},
      {ORVEX_OPTION_BINNING, 0x182, S_OK, 0x82},
      {ORVEX_OPTION_RAW, -7, S_OK, -1},
      {ORVEX_OPTION_BINNING, 0x42, S_OK},
      {ORVEX_OPTION_ROTATE, 45, E_INVALIDARG},
      {ORVEX_OPTION_ROTATE, 0, S_OK},
      {ORVEX_OPTION_BITDEPTH, 9, S_OK, 1},
      {ORVEX_OPTION_PIXEL_FORMAT, ORVEX_PIXELFORMAT_RAW12, S_FALSE},
      {ORVEX_OPTION_PIXEL_FORMAT, ORVEX_PIXELFORMAT_RAW10, S_OK},
      {ORVEX_OPTION_PIXEL_FORMAT, ORVEX_PIXELFORMAT_RAW16, E_NOTIMPL},
      {ORVEX_OPTION_PIXEL_FORMAT, 21, E_INVALIDARG},
      {ORVEX_OPTION_RGB, ORVEX_RGB_GRAY8, E_NOTIMPL},
      {ORVEX_OPTION_RGB, ORVEX_RGB_48, S_OK},
      {ORVEX_OPTION_DEMOSAIC_VIDEO, 1, S_OK},
      {ORVEX_OPTION_DEMOSAIC, 1, S_OK},
      {ORVEX_OPTION_DEMOSAIC_STILL, 1, S_FALSE},
      {ORVEX_OPTION_CALLBACK_THREAD, 5, S_OK, 1},
      {ORVEX_OPTION_TRIGGER, ORVEX_TRIGGERMODE_MIXED, E_NOTIMPL},
      {ORVEX_OPTION_TRIGGER, ORVEX_TRIGGERMODE_SELF, E_INVALIDARG},
      {ORVEX_OPTION_DENOISE, 101, E_INVALIDARG},
      {ORVEX_OPTION_DENOISE, 100, E_NOTIMPL},
      {ORVEX_OPTION_HEAT, 1, E_INVALIDARG},
      {ORVEX_OPTION_HEARTBEAT, 99, E_INVALIDARG},
      {ORVEX_OPTION_HEAT_MAX, 1, E_INVALIDARG},
      {ORVEX_OPTION_FRONTEND_FREE, 1, E_NOTIMPL},
      {ORVEX_OPTION_HARDWARE_EVENT, 1, S_OK},
      {ORVEX_OPTION_HARDWARE_EVENT | 0x4005, 1, E_INVALIDARG},
      {0, 0, E_INVALIDARG},
      {0x03000000, 0, E_INVALIDARG},
  };
  ScriptedCamera camera(kRichColour);
  ExpectPuts(camera, cases);
  EXPECT_EQ(Orvex_get_Option(camera, ORVEX_OPTION_FAN, nullptr), E_NOTIMPL);
  EXPECT_EQ(Orvex_get_Option(camera, ORVEX_OPTION_HEAT, nullptr), E_POINTER);
}

using OptionLog = LibraryStateTest;

/// The lines that the put wrote, without their stamps.
std::vector<std::string> PutLines(std::string_view log) {
  constexpr std::string_view kName = "putOption: ";
  std::vector<std::string> lines;
  for (size_t at = log.find(kName); at != std::string_view::npos; at = log.find(kName, at)) {
    at += kName.size();
    lines.emplace_back(log.substr(at, log.find('\r', at) - at));
  }
  return lines;
}

TEST_F(OptionLog, HasOneLineForARefusalAndTheWordingOfItsOwn) {
  struct LogCase {
    unsigned option;
    int value;
    std::vector<std::string> lines;
  };
  const LogCase cases[] = {
      {ORVEX_OPTION_ROTATE, 45, {"rotate, invalidarg, 45"}},
      {ORVEX_OPTION_ROTATE, 90, {"rotate = 90", "rotate, ok"}},
      {ORVEX_OPTION_NO_FRAME_TIMEOUT, 2, {"noframe timeout, invalidarg, 2"}},
      {ORVEX_OPTION_FLUSH, 4, {"flush, invalidarg, 4"}},
      {ORVEX_OPTION_HEARTBEAT, 50, {"heartbeat, out of range, 50"}},
      {ORVEX_OPTION_TRIGGER, ORVEX_TRIGGERMODE_VIDEO, {"trigger, sfalse"}},
      {ORVEX_OPTION_THREAD_PRIORITY, 9, {"thread priority, invalidarg"}},
      {ORVEX_OPTION_CALLBACK_THREAD, 0, {"callback thread, sfase, 0"}},
      {ORVEX_OPTION_HIGH_FULLWELL, 1, {"high fullwel, notimpl"}},
      {ORVEX_OPTION_AUTOEXP_PERCENT, 300, {"autoexposure percent, out of range, 44, [0, 100]"}},
      {ORVEX_OPTION_AUTOEXP_PERCENT, 20, {"autoexposure percent = 20"}},
      {ORVEX_OPTION_DUMP_CFG, 2, {}},
  };
  SetLogLevel(LogLevel::Debug);
  ScriptedCamera camera(kRichColour);
  for (const LogCase& put : cases) {
    TakeLog();
    camera.Put(put.option, put.value);
    EXPECT_EQ(PutLines(TakeLog()), put.lines) << "option " << put.option << " = " << put.value;
  }
}

TEST(Options, OfColourAreIgnoredByAMonochromeCamera) {
  ScriptedCamera camera;
  for (const unsigned option : {ORVEX_OPTION_COLOR_MATRIX, ORVEX_OPTION_WB_GAIN, ORVEX_OPTION_DEMOSAIC}) {
    int value = 0;
    EXPECT_EQ(camera.Put(option, 0), S_FALSE);
    EXPECT_EQ(Orvex_get_Option(camera, option, &value), E_NOTIMPL);
  }
}

TEST(Vignetting, WholeStepsReadBackAsSetAndOthersTowardZero) {
  ScriptedCamera camera;
  for (const int amount : {1, 10, 50, 100, -100, 9549}) {
    ASSERT_EQ(Orvex_put_VignetAmountInt(camera, amount), S_OK);
    int read = 0;
    EXPECT_EQ(Orvex_get_VignetAmountInt(camera, &read), S_OK);
    EXPECT_EQ(read, amount);
  }
  for (const int midPoint : {1, 29, 58, 100}) {
    ASSERT_EQ(Orvex_put_VignetMidPointInt(camera, midPoint), S_OK);
    int read = 0;
    EXPECT_EQ(Orvex_get_VignetMidPointInt(camera, &read), S_OK);
    EXPECT_EQ(read, midPoint);
  }
  // 0.5 radians at the corner are 47.7 steps.
  ASSERT_EQ(camera->put_VignetAmount(0.5), S_OK);
  int amount = 0;
  EXPECT_EQ(Orvex_get_VignetAmountInt(camera, &amount), S_OK);
  EXPECT_EQ(amount, 47);
  ASSERT_EQ(camera->put_VignetAmount(-0.5), S_OK);
  EXPECT_EQ(Orvex_get_VignetAmountInt(camera, &amount), S_OK);
  EXPECT_EQ(amount, -47);
}

TEST(Options, ThatSizeTheBuffersWaitForAStop) {
  const PutCase cases[] = {
      {ORVEX_OPTION_RAW, 1, E_UNEXPECTED},
      {ORVEX_OPTION_RGB, ORVEX_RGB_32, E_UNEXPECTED},
      {ORVEX_OPTION_RGB, ORVEX_RGB_24, S_FALSE},
      {ORVEX_OPTION_CALLBACK_THREAD, 1, E_UNEXPECTED},
      {ORVEX_OPTION_FRONTEND_DEQUE_LENGTH, 9, E_UNEXPECTED},
      {ORVEX_OPTION_HARDWARE_EVENT, 1, E_UNEXPECTED},
  };
  ScriptedCamera camera(kRichColour);
  ASSERT_EQ(camera.Start(), S_OK);
  ExpectPuts(camera, cases);
}

class FussyDevice : public ScriptedDevice {
 public:
  using ScriptedDevice::ScriptedDevice;
  std::vector<PixelFormat> bEpfList(uint8_t resolution) override {
    return resolution == 1 ? std::vector{PixelFormat::Raw12} : std::vector<PixelFormat>{};
  }
  HRESULT bSetTrigger(TriggerMode) override { return E_GEN_FAILURE; }
  HRESULT bWriteRoi(const Rect&) override { return E_ACCESSDENIED; }
  HRESULT bSwitchPixelFormat(PixelFormat) override { return E_CRC; }
};

TEST(Options, ReportAFailedChangeAndLeaveTheStreamRunning) {
  ScriptedCamera<FussyDevice> camera(kRichColour | ModelFlag::TriggerSoftware);
  ASSERT_EQ(camera.Start(), S_OK);
  EXPECT_EQ(camera->query_Name("checkepf", nullptr, ORVEX_PIXELFORMAT_RAW12), S_OK);
  EXPECT_EQ(camera->query_Name("checkepf", nullptr, ORVEX_PIXELFORMAT_RAW10), S_FALSE);
  EXPECT_EQ(camera.Put(ORVEX_OPTION_PIXEL_FORMAT, ORVEX_PIXELFORMAT_RAW12), E_NOTIMPL);
  EXPECT_EQ(camera.Put(ORVEX_OPTION_PIXEL_FORMAT, ORVEX_PIXELFORMAT_RAW10), E_CRC);
  EXPECT_EQ(camera.Put(ORVEX_OPTION_TRIGGER, ORVEX_TRIGGERMODE_SOFTWARE), E_GEN_FAILURE);
  EXPECT_EQ(Orvex_put_Roi(camera, 0, 0, 8, 8), E_ACCESSDENIED);
  camera.device->frames = 1;
  EXPECT_EQ(camera.Pull(), S_OK);
}

class SequencingDevice : public ScriptedDevice {
 public:
  using ScriptedDevice::ScriptedDevice;
  Capabilities bQueryCaps() const override {
    return {Capability::Sequencer, Capability::TimedTrigger, Capability::ModeSeqTimestamp};
  }
  HRESULT bSetSequencerNumber(uint16_t) override { return S_OK; }
  HRESULT bSetTimedTriggerNum(uint16_t) override { return S_OK; }
  HRESULT bSetTimedTrigger(uint16_t, const TriggerTime& time) override {
    calls.Add(std::to_string(time.yearSince2000) + "-" + std::to_string(time.month) + "-" + std::to_string(time.day));
    return S_OK;
  }
};

TEST_F(OptionLog, OfTheTimedTriggerCountRefuseOnlyANegativeOne) {
  SetLogLevel(LogLevel::Debug);
  ScriptedCamera<SequencingDevice> camera;
  EXPECT_EQ(camera.Put(ORVEX_OPTION_TIMED_TRIGGER_NUMBER, -1), E_INVALIDARG);
  EXPECT_EQ(PutLines(TakeLog()), std::vector<std::string>{"timed trigger num, invalidarg, -1"});
  // The device counts its triggers in 16 bits, so the list takes no more.
  EXPECT_EQ(camera.Put(ORVEX_OPTION_TIMED_TRIGGER_NUMBER, 70000), E_INVALIDARG);
  EXPECT_EQ(PutLines(TakeLog()), std::vector<std::string>{"timed trigger num = 70000"});
}

TEST(IndexedOptions, ReachOnlyTheEntriesThatExist) {
  ScriptedCamera<SequencingDevice> camera;
  ASSERT_EQ(camera.Put(ORVEX_OPTION_SEQUENCER_NUMBER, 4), S_OK);
  EXPECT_EQ(camera.Put(ORVEX_OPTION_SEQUENCER_EXPO_TIME | 3, 700), S_OK);
  EXPECT_EQ(camera.Put(ORVEX_OPTION_SEQUENCER_EXPO_TIME | 4, 700), E_INVALIDARG);
  EXPECT_EQ(camera.Put(ORVEX_OPTION_SEQUENCER_EXPO_GAIN | 1, 501), E_INVALIDARG);
  EXPECT_EQ(camera.Get(ORVEX_OPTION_SEQUENCER_EXPO_TIME | 3), 700);
  EXPECT_EQ(camera.Get(ORVEX_OPTION_SEQUENCER_EXPO_TIME), 1000);

  ASSERT_EQ(camera.Put(ORVEX_OPTION_TIMED_TRIGGER_NUMBER, 1), S_OK);
  EXPECT_EQ(camera.Put(ORVEX_OPTION_TIMED_TRIGGER_LOW, 0x362A0000), S_OK);
  EXPECT_EQ(camera.Put(ORVEX_OPTION_TIMED_TRIGGER_HIGH, 0x17979CFE), S_OK);
  EXPECT_EQ(camera.device->calls.Count("23-11-14"), 1);
  EXPECT_EQ(camera.Get(ORVEX_OPTION_TIMED_TRIGGER_HIGH), 0x17979CFE);
}

using Window = std::array<unsigned, 4>;

Window RoiOf(OrvexHandle camera) {
  Window roi{};
  Orvex_get_Roi(camera, &roi[0], &roi[1], &roi[2], &roi[3]);
  return roi;
}

TEST(Roi, IsEvenAndStaysInsideTheFrame) {
  const std::pair<Window, HRESULT> cases[] = {
      {{0, 0, 0, 0}, S_FALSE},         {{0, 0, 34, 18}, S_FALSE},     {{2, 2, 8, 8}, S_OK},
      {{2, 2, 8, 8}, S_FALSE},         {{2, 2, 6, 8}, E_INVALIDARG},  {{1, 0, 8, 8}, E_INVALIDARG},
      {{0, 0, 8, 0}, E_INVALIDARG},    {{28, 0, 8, 8}, E_INVALIDARG}, {{2, 0, 0, 0}, E_INVALIDARG},
      {{~1U, 0, 10, 8}, E_INVALIDARG},
  };
  ScriptedCamera camera;
  for (const auto& [roi, result] : cases) {
    EXPECT_EQ(Orvex_put_Roi(camera, roi[0], roi[1], roi[2], roi[3]), result) << testing::PrintToString(roi);
  }
  EXPECT_EQ(RoiOf(camera), (Window{2, 2, 8, 8}));
  EXPECT_EQ(camera.device->RequestedRoi(), (Rect{2, 8, 10, 16})) << "the device counts rows from the other edge";
}

class BinningDevice : public ScriptedDevice {
 public:
  using ScriptedDevice::ScriptedDevice;
  std::vector<const char*> bBinValues() override { return {"1x1", "2x2"}; }
  std::vector<const char*> bBinMethods() override { return {"Average", "Add"}; }
  HRESULT bCalcRoiN(Rect& merged, std::span<const Rect> regions) override {
    merged = regions[0];
    return S_OK;
  }
};

TEST(Roi, IsRememberedForEachResolutionAndBinning) {
  const TempDir folder;
  Model model = ScriptedModel(ModelFlag::Mono);
  model.roin = 2;
  ScriptedCamera<BinningDevice> camera(model, "ini=" + PathToUtf8(folder / "camera.ini"));
  ASSERT_EQ(Orvex_put_Roi(camera, 2, 4, 10, 8), S_OK);
  ASSERT_EQ(Orvex_put_eSize(camera, 0), S_OK);
  EXPECT_EQ(RoiOf(camera), (Window{0, 0, 64, 48}));
  ASSERT_EQ(Orvex_put_eSize(camera, 1), S_OK);

  EXPECT_EQ(Orvex_put_Binning(camera, "2x2", "Median"), E_INVALIDARG);
  ASSERT_EQ(Orvex_put_Binning(camera, "2x2", nullptr), S_OK);
  EXPECT_EQ(RoiOf(camera), (Window{0, 0, 16, 8}));
  ASSERT_EQ(Orvex_put_Binning(camera, "", nullptr), S_OK);
  EXPECT_EQ(RoiOf(camera), (Window{2, 4, 10, 8}));

  unsigned offsets[] = {0, ~0U, 0};
  unsigned sizes[] = {4, 4, 4};
  EXPECT_EQ(Orvex_put_RoiN(camera, offsets, offsets, sizes, sizes, 3), E_INVALIDARG);
  EXPECT_EQ(Orvex_put_RoiN(camera, offsets, offsets, sizes, sizes, 2), E_INVALIDARG) << "a sum that wraps";
  EXPECT_EQ(Orvex_put_RoiN(camera, offsets, offsets, sizes, sizes, 1), S_OK);
  EXPECT_EQ(Orvex_put_RoiN(camera, offsets, offsets, sizes, sizes, 1), S_FALSE);

  ASSERT_EQ(camera.Start(), S_OK);
  EXPECT_EQ(Orvex_put_Binning(camera, "2x2", "Add"), E_UNEXPECTED);
  const char* value = nullptr;
  const char* method = nullptr;
  ASSERT_EQ(Orvex_get_Binning(camera, &value, &method), S_OK);
  EXPECT_STREQ(value, "1x1") << "the value waits for a stop";
  EXPECT_STREQ(method, "Add") << "the method is taken at once";
}

TEST(Limits, OfAutomaticExposureAndBlackBalanceDependOnTheModel) {
  ScriptedCamera camera(ModelFlag::Mono | ModelFlag::Raw10 | ModelFlag::Raw12);
  EXPECT_EQ(Orvex_put_AutoExpoRange(camera, 5'000'001, 0, 0, 0), E_INVALIDARG);
  EXPECT_EQ(Orvex_put_AutoExpoRange(camera, 0, 0, 0, 50), E_INVALIDARG);
  EXPECT_EQ(Orvex_put_AutoExpoRange(camera, 1000, 2000, 0, 0), E_INVALIDARG);
  ASSERT_EQ(Orvex_put_AutoExpoRange(camera, 0, 0, 0, 0), S_OK);
  unsigned time = 0;
  unsigned short gain = 0;
  Orvex_get_MaxAutoExpoTimeAGain(camera, &time, &gain);
  EXPECT_EQ(std::pair(time, int{gain}), std::pair(350'000U, 500));

  const auto black = [&](unsigned short first, unsigned short others) {
    unsigned short offsets[] = {first, others, others};
    return Orvex_put_BlackBalance(camera, offsets);
  };
  EXPECT_EQ(black(10, 11), E_INVALIDARG);
  EXPECT_EQ(black(257, 257), E_INVALIDARG);
  camera.Put(ORVEX_OPTION_BITDEPTH, 1);
  EXPECT_EQ(black(1024, 1024), S_OK);
  EXPECT_EQ(black(1025, 1025), E_INVALIDARG);
}

}  // namespace
}  // namespace orvex
