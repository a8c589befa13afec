#include <gmock/gmock.h>

#include "tests/support/usb/driver_rig.h"

namespace orvex {
namespace {

using testing::ElementsAre;

class UsbFeatures : public testing::Test, public DriverRig {
 protected:
  void SetUp() override {
    ASSERT_EQ(Open(), S_OK);
    bus.Trace().Clear();
  }

  template <typename Field>
  std::vector<int> TakeRequests(Field field) {
    std::vector<int> values;
    for (const sim::Request& request : bus.Trace().Requests()) values.push_back(request.*field);
    bus.Trace().Clear();
    return values;
  }

  HRESULT Set(uint32_t line, uint32_t type, uint32_t value) { return cam.Io()->IoControl(line, type, value, nullptr); }

  int Get(uint32_t line, uint32_t type) {
    int32_t value = -1;
    const HRESULT result = cam.Io()->IoControl(line, type, 0, &value);
    return FAILED(result) ? result : value;
  }
};

TEST_F(UsbFeatures, ListsGoInAsFewRequestsAsTheirFormAllows) {
  const RegList small{{0x0800, 1}, {0x0900, 2}, WaitMs(20), {0x0A00, 3}};
  const std::pair<Send, std::vector<int>> kForms[] = {
      {Send::Singles, {0x0B, 0x0B, 0x0B}}, {Send::Pairs, {0xDA, 0xDA}}, {Send::Triples, {0x22}}};
  for (const auto& form : kForms) {
    EXPECT_EQ(WritesOf([&] { return cam.Write(form.first, small); }), (Writes{{0x0800, 1}, {0x0900, 2}, {0x0A00, 3}}));
    EXPECT_EQ(TakeRequestCodes(), form.second);
  }

  RegList large;
  for (int i = 0; i < 1025; ++i) large.Add(0x0800, i);
  EXPECT_EQ(cam.bWriteRegBulk(large), S_OK);
  EXPECT_EQ(cam.bWriteHwBulk(large), S_OK);
  EXPECT_THAT(TakeRequests(&sim::Request::length), ElementsAre(4096, 4, 4092, 2058));
}

TEST_F(UsbFeatures, EepromMovesInBlocksAndNeverWraps) {
  Bytes written(4097);
  std::ranges::generate(written, [n = 0]() mutable { return static_cast<uint8_t>(n++ % 251); });
  EXPECT_EQ(cam.bWrEEPROM(200, written), 4097);
  EXPECT_THAT(TakeRequests(&sim::Request::value), ElementsAre(200, 4296));
  Bytes read(written.size());
  EXPECT_EQ(cam.bRdEEPROM(200, read), 4097);
  EXPECT_EQ(read, written);

  bus.Trace().Clear();
  for (const uint32_t address : {0xF000U, 0x10000U, 0xFFFFFFFFU}) {
    EXPECT_EQ(cam.bWrEEPROM(address, written), E_INVALIDARG);
    EXPECT_EQ(cam.bRdEEPROM(address, read), E_INVALIDARG);
  }
  EXPECT_TRUE(TakeRequestCodes().empty());

  cam.SetReservedEeprom(5000, 0x12000);
  EXPECT_EQ(cam.bWrEEPROM(10, written), 4097);
  EXPECT_EQ(device.Peek(sim::Store::DataArea, 0x1200A, written.size()), written);
  EXPECT_EQ(cam.bWrEEPROM(1000, written), E_INVALIDARG);
}

TEST_F(UsbFeatures, NameIsCheckedAndAlwaysTerminated) {
  std::string name;
  EXPECT_EQ(cam.bReadName(name), S_FALSE);
  EXPECT_EQ(cam.bWriteName(std::string(64, 'n')), E_INVALIDARG);
  EXPECT_EQ(cam.bSetName("name", std::string(63, 'n').c_str(), 0), S_OK);

  device.Poke(sim::Store::Eeprom, 71, Bytes{'n'});
  std::vector<char> text(64, 'x');
  EXPECT_EQ(cam.bQueryName("name", text.data(), 64), S_OK);
  EXPECT_EQ(std::string(text.data(), 64), std::string(63, 'n') + '\0');

  device.Poke(sim::Store::Eeprom, 0, Bytes{0});
  EXPECT_EQ(cam.bReadName(name), E_CRC);
}

TEST_F(UsbFeatures, SerialNumberNeedsASoundDefectBlock) {
  std::string serial;
  for (const uint32_t length : {0U, 8U, 0x400001U, 0xFFFFFFFFU}) {
    device.Poke(sim::Store::DataArea, 0, std::bit_cast<std::array<uint8_t, 4>>(length));
    EXPECT_EQ(cam.bReadSn(serial), E_FAIL) << length;
  }
}

TEST_F(UsbFeatures, McuVersionReadsLowBytesFirst) {
  char text[32];
  EXPECT_EQ(cam.bQueryName("mcuversion", text, sizeof text), E_NOTIMPL);
  model.Add(ModelFlag::Fan);
  device.PinRegister(0xFD00, 0x0201);
  device.PinRegister(0xFB00, 0x1803);
  device.PinRegister(0xF900, 0x0F03);
  ASSERT_EQ(cam.bQueryName("mcuversion", text, sizeof text), S_OK);
  EXPECT_STREQ(text, "1.2.3.20240315");
}

TEST_F(UsbFeatures, FlashIsReachedOnlyInWholeUnitsInsideAZone) {
  struct Zoned : CUsb {
    using CUsb::CUsb;
    std::span<const FlashZone> FlashZones() const override {
      static constexpr FlashZone kZones[] = {{0, 0xF00000}, {0xF00000, 0x10000}};
      return kZones;
    }
  };
  cam.release();
  Zoned zoned(cam.Id(), model, config, 0);
  ASSERT_EQ(zoned.bOpenUSB(true), S_OK);

  using enum FlashAction;
  Bytes block(1024, 0x5A);
  EXPECT_EQ(zoned.bRwcFlash(FlashWord(Erase, 1), 0, 0x10000, nullptr), S_OK);
  EXPECT_EQ(zoned.bRwcFlash(FlashWord(Write, 1), 0xFC00, 1024, block.data()), S_OK);
  EXPECT_EQ(device.Peek(sim::Store::Flash, 0xF0FC00, 1024), block);

  bus.Trace().Clear();
  const std::tuple<uint32_t, uint32_t, uint32_t> kRefused[] = {
      {FlashWord(Write, 1), 0x10000, 1024}, {FlashWord(Write, 1), 512, 1024},        {FlashWord(Read, 1), 0, 512},
      {FlashWord(Write, 2), 0, 1024},       {FlashWord(Erase), 0x10000, 0xFFFF0000}, {7, 0, 1024}};
  for (const auto& [action, address, length] : kRefused) {
    EXPECT_EQ(zoned.bRwcFlash(action, address, length, block.data()), E_INVALIDARG) << action << ' ' << address;
  }
  EXPECT_TRUE(TakeRequestCodes().empty());
}

TEST_F(UsbFeatures, SettingsBecomeTheirRegisters) {
  static constexpr std::array<double, 9> kMatrix{1, -0.5, 0, 0, 0, 0, 0, 0, 1e9};
  static constexpr Rect kArea{5, 6, 103, 50};
  static constexpr DeviceLevels kLevels{{1, 1, 1, 9}, {2, 2, 2, 200}};
  const std::pair<std::function<HRESULT()>, Writes> kCases[] = {
      {[&] { return cam.bIspSetMatrix(kMatrix); },
       {{0x6000, 1023},
        {0x6200, 0xFE01},
        {0x6400, 0},
        {0x6600, 0},
        {0x6800, 0},
        {0x6A00, 0},
        {0x6C00, 0},
        {0x6E00, 0},
        {0x7000, 0x7FFF}}},
      {[&] {
         return cam.bIspSetAERect({6, 1000, 7, 900});
       },
       {{0x7200, 1}, {0x7400, 7}, {0x7600, 250}, {0x7800, 900}}},
      {[&] { return cam.bIspSetup(4, 2); }, {{0xF200, 1}, {0xFA00, 1}, {0xF400, 4}, {0xF600, 2}}},
      {[&] { return cam.bSetDynamicDefect(0, 0); }, {{0x6100, 0}}},
      {[&] { return cam.bSetDynamicDefect(3, 5); }, {{0x6100, 1}, {0x6300, 3333}, {0x6500, 5}}},
      {[&] { return cam.bSetAETimeRange(100'000, 1'000'000); },
       {{0x5B08, 0x86A0}, {0x5B09, 1}, {0x5B0B, 0x4240}, {0x5B0C, 0xF}}},
      {[&] { return cam.bSetHdrKb(100, 7); }, {{0x1F0C, 128}, {0x1F0D, 7}}},
      {[&] { return cam.bWriteLevelRange(2, &kArea, &kLevels); },
       {{0x4E00, 2},
        {0x4A00, 9},
        {0x4A00, 9},
        {0x4A00, 9},
        {0x4A00, 9},
        {0x4C00, 200},
        {0x4C00, 200},
        {0x4C00, 200},
        {0x4C00, 200},
        {0x3C00, 8},
        {0x3E00, 6},
        {0x3800, 92},
        {0x3A00, 44},
        {0x4400, 0},
        {0x4200, 0},
        {0x4800, 0},
        {0x4600, 0}}},
      {[&] { return Set(2, ORVEX_IO_SET_OUTPUT_INVERTER, 1); }, {{0xEC22, 0b101}}},
      {[&] { return Set(0, ORVEX_IO_SET_TRIGGER_DELAY, 2000); },
       {{0xEC11, 0}, {0xEC12, 0}, {0xEC13, 0}, {0xEC14, 0}, {0xEC15, 0}, {0xEC16, 0}, {0xEC17, 1}, {0xEC18, 0x86A0}}},
      {[&] { return Set(2, ORVEX_IO_SET_DEBOUNCER_TIME, 9); }, {{0xEC0B, 0}, {0xEC0D, 9}, {0xEC0F, 0}}},
      {[&] { return Set(0, ORVEX_IO_SET_UART_ENABLE, 1); }, {{0xEC04, 0}, {0xEC56, 1}}},
      {[&] { return Set(3, ORVEX_IO_SET_USER_PULSE_LOW, 4); }, {{0xEC7C, 4}}},
  };
  for (const auto& [action, expected] : kCases) EXPECT_EQ(WritesOf(action), expected);
}

TEST_F(UsbFeatures, GammaBlocksAreIndexedByDepth) {
  const std::vector<uint16_t> table(0x10000);
  EXPECT_EQ(cam.bIspSetGamma(table, 12), S_OK);
  EXPECT_THAT(TakeRequests(&sim::Request::index), ElementsAre(0x2200, 0x2400, 0x2600, 0x2800));
  EXPECT_EQ(cam.bIspSetGamma(std::vector<uint16_t>(256), 8), S_OK);
  EXPECT_THAT(TakeRequests(&sim::Request::length), ElementsAre(2048));
  EXPECT_EQ(cam.bIspSetGamma(std::span(table).first(1024), 12), E_INVALIDARG);
  EXPECT_EQ(cam.bIspSetGamma(table, 16), S_OK);
  EXPECT_EQ(TakeRequests(&sim::Request::index).back(), 0x223F);
}

TEST_F(UsbFeatures, IoSettingsReadBack) {
  cam.PutTriggerMode(TriggerMode::External);
  const std::tuple<uint32_t, uint32_t, int> kSettings[] = {
      {3, ORVEX_IO_SET_GPIO_DIR, 1},           {2, ORVEX_IO_SET_GPIO_DIR, 1},
      {3, ORVEX_IO_SET_OUTPUT_INVERTER, 1},    {0, ORVEX_IO_SET_INPUT_ACTIVATION, 1},
      {3, ORVEX_IO_SET_DEBOUNCER_TIME, 500},   {0, ORVEX_IO_SET_TRIGGER_SOURCE, 3},
      {0, ORVEX_IO_SET_COUNTER_SOURCE, 2},     {0, ORVEX_IO_SET_TRIGGER_DELAY, 5'000'000},
      {0, ORVEX_IO_SET_BURST_COUNTER, 12},     {1, ORVEX_IO_SET_OUTPUT_MODE, 3},
      {0, ORVEX_IO_SET_STROBE_DELAY_MODE, 1},  {0, ORVEX_IO_SET_STROBE_DELAY_TIME, 70'001},
      {0, ORVEX_IO_SET_STROBE_DURATION, 1234}, {0, ORVEX_IO_SET_USER_VALUE, 5},
      {0, ORVEX_IO_SET_EXPO_END_LINE, 99},     {2, ORVEX_IO_SET_USER_PULSE_NUMBER, 70'000},
  };
  for (const auto& [line, type, value] : kSettings) EXPECT_EQ(Set(line, type, value), S_OK) << type;
  for (const auto& [line, type, value] : kSettings) EXPECT_EQ(Get(line, type - 1), value) << type;

  device.SetInput(0, true);
  EXPECT_EQ(Get(0, ORVEX_IO_GET_INPUT_STATE), 1);
  EXPECT_EQ(Get(1, ORVEX_IO_GET_INPUT_STATE), E_INVALIDARG);
  EXPECT_EQ(Set(0, ORVEX_IO_SET_BURST_COUNTER, 0), E_INVALIDARG);
  EXPECT_EQ(Set(0, ORVEX_IO_SET_USER_PULSE_HIGH, 1), E_INVALIDARG);
  for (const uint32_t type : {0U, 2U, 6U, 23U, 25U, 26U, 57U, 60U, 68U, 72U, 73U})
    EXPECT_EQ(Set(1, type, 0), E_NOTIMPL);
}

TEST_F(UsbFeatures, TheFirstFailureOfASequenceIsReported) {
  const std::function<HRESULT()> kSequences[] = {
      [&] { return Set(3, ORVEX_IO_SET_GPIO_DIR, 1); },
      [&] { return Set(0, ORVEX_IO_SET_STROBE_DURATION, 1); },
      [&] { return Set(0, ORVEX_IO_SET_STROBE_DELAY_TIME, 1); },
      [&] { return Get(0, ORVEX_IO_GET_BURST_COUNTER); },
      [&] { return cam.bSetAETimeRange(1, 2); },
      [&] { return cam.bSetHz(1); },
  };
  for (const auto& sequence : kSequences) {
    device.FailRequest(1);
    EXPECT_EQ(sequence(), E_FAIL);
  }
  EXPECT_TRUE(bus.Trace().Writes().empty());

  device.FailRequest(2);
  EXPECT_EQ(cam.bFlush(), E_FAIL);
  EXPECT_EQ(device.Register(0xB200), 0) << "the FIFO must not stay held";
}

TEST_F(UsbFeatures, UartReadStaysInsideItsBuffer) {
  device.PinRegister(0xEA60, 0x4241);
  Bytes buffer(3, '.');
  EXPECT_EQ(cam.Io()->UartRead(std::span(buffer).first(1)), 1);
  EXPECT_EQ(AsText(buffer), "A..");
  EXPECT_EQ(cam.Io()->UartRead(buffer), 2);
  EXPECT_EQ(AsText(buffer), "AB.");
}

}  // namespace
}  // namespace orvex
