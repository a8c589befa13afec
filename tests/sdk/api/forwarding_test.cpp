#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>
#include <span>

#include "sdk/base/result.h"
#include "tests/sdk/api/spy_camera.h"

namespace orvex {
namespace {

constexpr size_t kStartSlot = 158;
constexpr size_t kPullSlot = 184;
constexpr size_t kPullStillSlot = 185;
constexpr size_t kTriggerSyncSlot = 186;

/// Numbers and pointers alike, by the 32 bits that every calling convention passes.
struct Word {
  template <typename T>
  Word(T* pointer) : value(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer))) {}
  template <std::integral T>
  Word(T number) : value(static_cast<uint32_t>(number)) {}
  uint32_t value;
};

struct Route {
  const char* name;
  std::function<HRESULT(OrvexHandle)> call;
  size_t slot;
  std::vector<Word> arguments;
};

#define CALL(expression) #expression, [](OrvexHandle h) { return expression; }

char buffer[4];
char context[2];
void OnData(const void*, const OrvexBitmapHeader*, int, void*) {}
void OnDataV2(const void*, const OrvexFrameInfoV2*, int, void*) {}
void OnDataV4(const void*, const OrvexFrameInfoExt*, int, void*) {}
void OnEvent(unsigned, void*) {}
void OnEventExt(unsigned, const void*, unsigned, void*) {}

// clang-format off
const Route kRoutes[] = {
    {CALL(Orvex_put_ExpoTime(h, 2000)), 34, {2000}},
    {CALL(Orvex_put_Roi(h, 2, 4, 16, 8)), 80, {2, 4, 16, 8}},
    {CALL(Orvex_put_AutoExpoRange(h, 9000, 10, 500, 100)), 141, {9000, 10, 500, 100}},
    {CALL(Orvex_put_AutoExpoEnable(h, 2)), 11, {2}},
    {CALL(Orvex_Snap(h, 1)), 161, {1, 1, 0}},
    {CALL(Orvex_SnapN(h, 2, 3)), 161, {2, 3, 0}},
    {CALL(Orvex_SnapR(h, 2, 3)), 161, {2, 3, 1}},
    {CALL(Orvex_Pause(h, 256)), 162, {1}},
    {CALL(Orvex_AwbOnePush(h, nullptr, context)), 67, {0, context}},
    {CALL(Orvex_AbbOnePush(h, nullptr, context)), 101, {0, context}},
    {CALL(Orvex_FfcOnePush(h)), 106, {}},
    {CALL(Orvex_DfcOnePush(h)), 110, {}},
    {CALL(Orvex_put_LEDState(h, 3, ORVEX_LED_FLASHING, 100)), 118, {3, 2, 500}},
    {CALL(Orvex_put_LEDState(h, 3, ORVEX_LED_ON, 100)), 118, {3, 1, 100}},
    {CALL(Orvex_rwc_Flash(h, 0x02000004, 8, 4, buffer)), 172, {0x02000004, 8, 4, buffer}},
    {CALL(DllRwcFlash(h, 0x01000004, 8, 4, buffer)), 172, {0x01000004, 8, 4, buffer}},
    {CALL(DllIspEnable(h, -1)), 93, {95, -1}},
    {CALL(DllReadPtr(h, context, 7, buffer)), 190, {context, buffer, 7}},
    {CALL(DllWritePtr(h, context, 7, buffer)), 191, {context, buffer, 7}},
    {CALL(DllVenReq(h, 1, 0x0B, 0, 5, 6, buffer, 4, nullptr)), 168, {1, 0x0B, 0, 5, 6, buffer, 4, 0}},

    {CALL(Orvex_StartPushMode(h, OnData, context)), kStartSlot, {OnData, 0, 0, 0, 0, 0, context, 0, 0, 0, 0, 0}},
    {CALL(Orvex_StartPushModeV2(h, OnDataV2, context)), kStartSlot, {0, OnDataV2, 0, 0, 0, 0, context, 0, 0, 0, 0, 0}},
    {CALL(Orvex_StartPushModeV3(h, OnDataV2, context, OnEvent, buffer)),
     kStartSlot, {0, OnDataV2, 0, 0, 0, 0, context, OnEvent, 0, buffer, 0, 0}},
    {CALL(Orvex_StartPushModeV4(h, OnDataV4, context, OnEvent, buffer)),
     kStartSlot, {0, 0, OnDataV4, 0, 0, 0, context, OnEvent, 0, buffer, 0, 0}},
    {CALL(Orvex_StartPullModeWithCallback(h, OnEvent, context)),
     kStartSlot, {0, 0, 0, 0, 0, 0, 0, OnEvent, 0, context, 0, 0}},
    {CALL(DllStartPullModeWithCallbackExt(h, OnEventExt, context)),
     kStartSlot, {0, 0, 0, 0, 0, 0, 0, 0, OnEventExt, context, 0, 0}},

    {CALL(Orvex_PullImage(h, buffer, 24, nullptr, nullptr)), kPullSlot, {0, buffer, 24, 0}},
    {CALL(Orvex_PullStillImage(h, buffer, 24, nullptr, nullptr)), kPullStillSlot, {0, buffer, 24, 0}},
    {CALL(Orvex_PullImageWithRowPitch(h, buffer, 8, -1, nullptr, nullptr)), kPullSlot, {0, buffer, 8, -1}},
    {CALL(Orvex_PullStillImageWithRowPitch(h, buffer, 8, 64, nullptr, nullptr)), kPullStillSlot, {0, buffer, 8, 64}},
    {CALL(Orvex_PullImageV2(h, buffer, 32, nullptr)), kPullSlot, {0, buffer, 32, 0, 0}},
    {CALL(Orvex_PullStillImageV2(h, buffer, 32, nullptr)), kPullStillSlot, {0, buffer, 32, 0, 0}},
    {CALL(DllPullImageWithRowPitchV2(h, buffer, 8, 64, nullptr)), kPullSlot, {0, buffer, 8, 64, 0}},
    {CALL(Orvex_PullStillImageWithRowPitchV2(h, buffer, 8, 64, nullptr)), kPullStillSlot, {0, buffer, 8, 64, 0}},
    {CALL(DllPullImageV3(h, buffer, 2, 48, 96, nullptr)), kPullStillSlot, {0, buffer, 48, 96, 0}},
    {CALL(DllPullImageV4(h, buffer, 0, 48, 96, nullptr)), kPullSlot, {0, buffer, 48, 96, 0}},
    {CALL(DllPullImageExt(h, buffer, 1, 48, 96, nullptr)), kPullStillSlot, {0, buffer, 48, 96, 0}},
    {CALL(Orvex_WaitImageV3(h, 50, buffer, 0, 16, 32, nullptr)), kPullSlot, {50, buffer, 16, 32, 0}},
    {CALL(Orvex_WaitImageV4(h, 50, buffer, 1, 16, 32, nullptr)), kPullStillSlot, {50, buffer, 16, 32, 0}},
    {CALL(Orvex_TriggerSync(h, 50, buffer, 16, 32, nullptr)), kTriggerSyncSlot, {50, buffer, 16, 32, 0}},
    {CALL(Orvex_TriggerSyncV4(h, 50, buffer, 16, 32, nullptr)), kTriggerSyncSlot, {50, buffer, 16, 32, 0}},
};
// clang-format on

TEST(Forwarding, AnExportReachesItsSlotAndReturnsItsResult) {
  for (const Route& route : kRoutes) {
    SCOPED_TRACE(route.name);
    SpyCamera camera;
    camera.answer = [](const auto&) { return E_BUSY; };
    EXPECT_EQ(route.call(camera.Handle()), E_BUSY);
    ASSERT_EQ(camera.calls.size(), 1U);
    EXPECT_EQ(camera.calls[0].slot, route.slot);
    for (size_t i = 0; i < route.arguments.size(); ++i) {
      EXPECT_EQ(static_cast<uint32_t>(camera.calls[0].arguments[i]), route.arguments[i].value) << "argument " << i;
    }
  }
}

TEST(Forwarding, ABadArgumentNeverReachesTheCamera) {
  const struct {
    const char* name;
    std::function<HRESULT(OrvexHandle)> call;
    HRESULT expected = E_INVALIDARG;
  } kRefusals[] = {
      {CALL(Orvex_put_AutoExpoEnable(h, 3))},
      {CALL(Orvex_put_AutoExpoEnable(h, -1))},
      {CALL(Orvex_get_RawFormat(h, nullptr, nullptr))},
      {CALL(Orvex_put_SelfTrigger(h, nullptr))},
      {CALL(Orvex_get_SelfTrigger(h, nullptr))},
      {CALL(Orvex_rwc_Flash(h, ORVEX_FLASH_ZONE(1) | ORVEX_FLASH_ERASE, 0, 4, buffer))},
      {CALL(Orvex_StartPushMode(h, nullptr, context))},
      {CALL(Orvex_StartPushModeV2(h, nullptr, context))},
      {CALL(Orvex_StartPushModeV3(h, nullptr, context, OnEvent, context))},
      {CALL(Orvex_StartPushModeV4(h, nullptr, context, OnEvent, context))},
      {CALL(DllStartPullModeWithCallbackExt(h, nullptr, context))},
      {CALL(DllPullImageExt(h, nullptr, 0, 24, 0, nullptr))},
      {CALL(ExtReadDefect(h, nullptr))},
      {CALL(DllWriteFlashBlock(h, 0, 0, buffer, 4, 0, 3))},
      {CALL(DllReadPtr(h, "stat", 0, nullptr)), E_POINTER},
      {CALL(DllWritePtr(h, "fpga", 0, nullptr)), E_POINTER},
  };
  for (const auto& [name, call, expected] : kRefusals) {
    SpyCamera camera;
    EXPECT_EQ(call(camera.Handle()), expected) << name;
    EXPECT_TRUE(camera.calls.empty()) << name;
  }
}

TEST(Forwarding, AMissingInterfaceIsNotImplemented) {
  SpyCamera camera;
  EXPECT_EQ(Orvex_get_FwVersion(camera.Handle(), buffer), E_NOTIMPL);
  EXPECT_EQ(Orvex_ST4PlusGuide(camera.Handle(), 0, 100), E_NOTIMPL);
}

TEST(Forwarding, PullModeAlwaysHasAnEventCallback) {
  SpyCamera camera;
  EXPECT_EQ(Orvex_StartPullModeWithCallback(camera.Handle(), nullptr, nullptr), S_OK);
  EXPECT_NE(camera.calls.at(0).arguments[7], 0U);
}

TEST(Forwarding, StopFailsOnlyWhenTheCameraStillStreams) {
  SpyCamera camera;
  camera.answer = [](const auto&) { return E_GEN_FAILURE; };
  EXPECT_EQ(Orvex_Stop(camera.Handle()), S_OK);
  camera.answer = [](const auto&) { return RPC_E_WRONG_THREAD; };
  EXPECT_EQ(Orvex_Stop(camera.Handle()), RPC_E_WRONG_THREAD);
}

/// A camera that fills the information record with the bytes 0, 1, 2 ... and answers `result`.
void FillRecordAndAnswer(SpyCamera& camera, HRESULT result) {
  camera.answer = [result](const SpyCamera::Arguments& arguments) {
    auto* record = reinterpret_cast<uint8_t*>(arguments[4]);
    std::iota(record, record + sizeof(FrameInfoExt), 0);
    return result;
  };
}

/// How many bytes of a record an export wrote.
template <typename Info, typename Pull>
size_t BytesHandedOver(HRESULT result, Pull pull) {
  constexpr uint8_t kUntouched = 0xEE;
  SpyCamera camera;
  FillRecordAndAnswer(camera, result);
  alignas(Info) std::array<uint8_t, sizeof(FrameInfoExt) + 8> bytes;
  bytes.fill(kUntouched);
  EXPECT_EQ(pull(camera.Handle(), buffer, 0, 0, reinterpret_cast<Info*>(bytes.data())), result);

  size_t count = 0;
  while (bytes[count] == count) ++count;
  EXPECT_THAT(std::span(bytes).subspan(count), testing::Each(kUntouched));
  return count;
}

TEST(Pulling, EachGenerationGetsExactlyItsRecord) {
  const auto v3 = [](OrvexHandle h, auto... rest) { return Orvex_TriggerSync(h, 0, rest...); };
  const auto v4 = [](OrvexHandle h, auto... rest) { return Orvex_TriggerSyncV4(h, 0, rest...); };
  EXPECT_EQ(BytesHandedOver<FrameInfoV2>(S_OK, Orvex_PullImageWithRowPitchV2), 24U);
  EXPECT_EQ(BytesHandedOver<FrameInfoV3>(S_OK, v3), 40U);
  EXPECT_EQ(BytesHandedOver<FrameInfoV4>(S_OK, v4), 104U);
  EXPECT_EQ(BytesHandedOver<FrameInfoV4>(E_PENDING, v4), 0U);
}

TEST(Pulling, TheFirstGenerationGetsTheSizeOnlyOnSuccess) {
  SpyCamera camera;
  int width = -1;
  int height = -1;
  FillRecordAndAnswer(camera, E_PENDING);
  EXPECT_EQ(Orvex_PullImage(camera.Handle(), buffer, 24, &width, &height), E_PENDING);
  EXPECT_EQ(std::pair(width, height), std::pair(-1, -1));
  FillRecordAndAnswer(camera, S_OK);
  EXPECT_EQ(Orvex_PullImage(camera.Handle(), buffer, 24, &width, &height), S_OK);
  EXPECT_EQ(std::pair(width, height), std::pair(0x03020100, 0x07060504));
}

}  // namespace
}  // namespace orvex
