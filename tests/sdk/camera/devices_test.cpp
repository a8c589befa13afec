// Cooling, lenses, accessories, firmware steps and the interfaces of the camera object.
#include <gmock/gmock.h>

#include <map>

#include "sdk/device/accessories.h"
#include "tests/sdk/camera/scripted_camera.h"

namespace orvex {
namespace {

using testing::ElementsAre;

TEST(Interfaces, AllLeadBackToOneObject) {
  ScriptedCamera camera;
  IObject* const faces[] = {Query<IStillImage>(*camera), Query<ISerialNumber>(*camera), Query<IInternal>(*camera),
                            Query<IPreset>(*camera),     Query<IVersion>(*camera),      Query<IST4>(*camera),
                            Query<IUpdate>(*camera),     Query<IObject>(*camera)};
  for (IObject* face : faces) {
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(Query<ICam>(*face), &*camera);
    EXPECT_EQ(face->Release(), 2U);
  }
  void* found = &camera;
  EXPECT_EQ(camera->QueryInterface(InterfaceId{1}, &found), E_NOINTERFACE);
  EXPECT_EQ(found, nullptr);
}

TEST(Interfaces, KeepTheirSlots) {
  ScriptedCamera camera(ModelFlag::Raw12);
  ICam* object = &*camera;
  const auto* slots = *reinterpret_cast<void* const* const*>(object);
  EXPECT_EQ(reinterpret_cast<HRESULT (*)(ICam*)>(slots[75])(object), 12);
  EXPECT_EQ(reinterpret_cast<HRESULT (*)(ICam*, const char*)>(slots[189])(object, "defres"), 1);
  EXPECT_EQ(reinterpret_cast<HRESULT (*)(ICam*, DefectTables**)>(slots[197])(object, nullptr), E_POINTER);
}

class BrokenDevice : public ScriptedDevice {
 public:
  using ScriptedDevice::ScriptedDevice;
  HRESULT OpenUSB() override {
    calls.Add("open");
    return E_ACCESSDENIED;
  }
  int bQueryName(std::string_view, void*, int) override { return E_GEN_FAILURE; }
  int bST4GuideState() override { return E_GEN_FAILURE; }
};

TEST(Opening, IsTriedOnceAndItsFailureRemembered) {
  ScriptedCamera<BrokenDevice> camera;
  unsigned char byte = 0;
  unsigned short revision = 0;
  EXPECT_EQ(camera.Get(ORVEX_OPTION_OPEN_RESULT), E_ACCESSDENIED);
  EXPECT_EQ(camera.Start(), E_ACCESSDENIED);
  EXPECT_EQ(Orvex_read_EEPROM(camera, 0, &byte, 1), E_ACCESSDENIED);
  EXPECT_EQ(Orvex_put_Gamma(camera, 120), E_UNEXPECTED);
  EXPECT_EQ(Orvex_get_Revision(camera, &revision), E_GEN_FAILURE);
  EXPECT_EQ(Orvex_ST4PlusGuideState(camera), E_GEN_FAILURE);
  EXPECT_EQ(camera.device->calls.Count("open"), 1);
}

class CooledDevice : public ScriptedDevice {
 public:
  using ScriptedDevice::ScriptedDevice;
  HRESULT bSetFan(uint16_t speed) override { return Keep(fan, speed); }
  HRESULT bSetTec(bool on) override { return Keep(tec, on); }
  HRESULT bSetTecTarget(int32_t value) override { return Keep(target, value); }
  HRESULT bGetTemperature(int16_t& value) override { return Keep(value, temperature); }

  uint16_t fan = 0;
  bool tec = false;
  int32_t target = 0;
  int16_t temperature = 0;

 private:
  template <typename T>
  static HRESULT Keep(T& place, T value) {
    place = value;
    return S_OK;
  }
};

TEST(Cooling, NeverRunsWithoutTheFanAndBridgesABadReading) {
  Model model = ScriptedModel(ModelFlag::Fan | ModelFlag::Tec | ModelFlag::TecOnOff | ModelFlag::Temperature);
  model.maxFanSpeed = 3;
  model.deffanspeed = 2;
  ScriptedCamera<CooledDevice> camera(model);
  CooledDevice& device = *camera.device;

  EXPECT_EQ(camera.Put(ORVEX_OPTION_FAN, 4), E_INVALIDARG);
  EXPECT_EQ(camera.Put(ORVEX_OPTION_FAN, 0), S_OK);
  EXPECT_EQ(camera.Put(ORVEX_OPTION_TEC, 1), S_OK);
  EXPECT_TRUE(device.tec && device.fan == 3);
  EXPECT_EQ(camera.Put(ORVEX_OPTION_FAN, -1), S_OK);
  EXPECT_EQ(device.fan, 2);

  EXPECT_EQ(Orvex_put_Temperature(camera, -501), E_INVALIDARG);
  EXPECT_EQ(Orvex_put_Temperature(camera, -2730), S_OK);
  EXPECT_EQ(device.target, model.tecTargetDefault);
  EXPECT_EQ(camera.Get(ORVEX_OPTION_TEC_TARGET_RANGE), 400 << 16 | (-500 & 0xFFFF));

  short temperature = 0;
  device.temperature = -123;
  EXPECT_EQ(Orvex_get_Temperature(camera, &temperature), S_OK);
  device.temperature = 1001;
  camera.clock.Advance(std::chrono::milliseconds(1000));
  EXPECT_EQ(Orvex_get_Temperature(camera, &temperature), S_OK);
  camera.clock.Advance(std::chrono::milliseconds(1));
  EXPECT_EQ(Orvex_get_Temperature(camera, &temperature), E_FAIL);
  EXPECT_EQ(temperature, -123);
}

class StubLens : public Autofocus {
 public:
  HRESULT AF_Set_Mode(uint32_t wanted, bool, int32_t, int32_t) override {
    mode = wanted;
    return S_OK;
  }
  bool IsAtRest() const override { return false; }
  AfState State() const override { return {.mode = mode}; }
  LensInfo Lens() const override { return {.maxFocusPos = 900, .curFocusPos = 150, .minFocusPos = 100}; }
  void SetWindow(const Rect& wanted) override { window = wanted; }
  void UseAutomaticWindow() override {}
  Rect Window() const override { return window; }
  void RequestAperture(uint8_t) override {}
  void RequestFocusPosition(int32_t wanted) override { position = wanted; }
  HRESULT AfXferState(int32_t) override { return S_OK; }
  void ParseLensReply(uint8_t, std::span<const uint8_t>) override {}

  uint32_t mode = 0;
  Rect window;
  int32_t position = 0;
};

class LensDevice : public ScriptedDevice {
 public:
  using ScriptedDevice::ScriptedDevice;
  std::unique_ptr<Autofocus> MakeAutofocus(IAF&, Clock&) override {
    auto made = std::make_unique<StubLens>();
    lens = made.get();
    return made;
  }
  HRESULT bWriteReg(uint16_t address, uint16_t value) override {
    registers[address] = value;
    return S_OK;
  }

  StubLens* lens = nullptr;
  std::map<int, int> registers;
};

TEST(Autofocus, TranslatesWindowsAndPositionsAndIsNotWaitedForForever) {
  ScriptedCamera<LensDevice> camera(ModelFlag::AutoFocus);
  EXPECT_EQ(Orvex_put_AFRoi(camera, 4, 2, 8, 10), E_UNEXPECTED);
  ASSERT_EQ(camera.Start(), S_OK);
  EXPECT_EQ(camera.Put(ORVEX_OPTION_AF_MODE, 5), E_INVALIDARG);
  EXPECT_EQ(Orvex_put_AFRoi(camera, 30, 2, 8, 10), E_INVALIDARG);

  ASSERT_EQ(Orvex_put_AFRoi(camera, 4, 2, 8, 10), S_OK);
  const std::map<int, int> expected{{0x3030, 1}, {0x3031, 1}, {0x3032, 6}, {0x3033, 2}, {0x3034, 10}};
  EXPECT_EQ(camera.device->registers, expected);
  int y = 0;
  camera->get_AFRoi(nullptr, &y, nullptr, nullptr);
  EXPECT_EQ(y, 2);

  LensInfo lens{};
  ASSERT_EQ(Orvex_get_LensInfo(camera, &lens), S_OK);
  EXPECT_THAT((std::array{lens.minFocusPos, lens.curFocusPos, lens.maxFocusPos}), ElementsAre(0, 50, 800));
  Orvex_put_AFFMPos(camera, -20);
  EXPECT_EQ(camera.device->lens->position, 80);

  Orvex_Stop(camera);
  EXPECT_EQ(camera.device->lens->mode, Autofocus::kModeRest);
}

class WheelDevice : public ScriptedDevice, public IFILTERWHEEL {
 public:
  using ScriptedDevice::ScriptedDevice;
  HRESULT SetPosition(int) override { return S_FALSE; }
  int GetPosition() override { return kMoving; }
  HRESULT SetSlot(int) override { return S_OK; }
  int GetSlotCount() override { return E_GEN_FAILURE; }
};

TEST(Accessories, HaveOnlyTheirOwnOptionsAndNoStream) {
  ScriptedCamera<WheelDevice> wheel(ModelFlag::FilterWheel);
  int value = 0;
  EXPECT_EQ(wheel.Start(), S_FALSE);
  EXPECT_EQ(wheel.Put(ORVEX_OPTION_FILTERWHEEL_POSITION, 1), S_FALSE);
  EXPECT_EQ(wheel.Get(ORVEX_OPTION_FILTERWHEEL_POSITION), -1);
  EXPECT_EQ(Orvex_get_Option(wheel, ORVEX_OPTION_FILTERWHEEL_SLOTS, &value), E_GEN_FAILURE);
  EXPECT_EQ(wheel.Put(ORVEX_OPTION_RAW, 1), E_NOTIMPL);
  EXPECT_EQ(wheel.Get(ORVEX_OPTION_OPEN_RESULT), S_OK);
}

class FlashDevice : public ScriptedDevice {
 public:
  using ScriptedDevice::ScriptedDevice;
  HRESULT acquire(FrontBufferSource&) override { return S_OK; }
  int RawVenReq(VenReqSetup setup, bool, std::span<uint8_t> data) override {
    calls.Add(std::to_string(data.size()) + " at " + std::to_string(setup.value));
    return static_cast<int>(data.size());
  }
  int bRwcFlash(uint32_t action, uint32_t address, uint32_t length, void*) override {
    switch (static_cast<FlashAction>(action & 0xFFFFFF)) {
      case FlashAction::ZoneSize: return 3 << 16;
      case FlashAction::EraseUnit: return 4096;
      case FlashAction::TimeBudget: return 500;
      case FlashAction::Busy: return busyPolls-- > 0 ? E_PENDING : S_OK;
      default: calls.Add(std::to_string(length) + " at " + std::to_string(address)); return S_OK;
    }
  }

  int busyPolls = 0;
};

TEST(Flash, IsReachedOnlyByAKnownActionWithItsBuffer) {
  ScriptedCamera<FlashDevice> camera;
  std::array<uint8_t, 1024> page{};
  EXPECT_EQ(Orvex_rwc_Flash(camera, ORVEX_FLASH_ERASE + 1, 0, 0, nullptr), E_INVALIDARG);
  EXPECT_EQ(Orvex_rwc_Flash(camera, ORVEX_FLASH_READ, 0, 1024, nullptr), E_INVALIDARG);
  EXPECT_EQ(Orvex_rwc_Flash(camera, ORVEX_FLASH_ERASE, 0, 0, nullptr), E_INVALIDARG);
  EXPECT_EQ(Orvex_rwc_Flash(camera, ORVEX_FLASH_ERASE_UNIT, 0, 0, nullptr), 4096);
  EXPECT_EQ(Orvex_rwc_Flash(camera, ORVEX_FLASH_WRITE, 2048, 1024, page.data()), S_OK);
  EXPECT_THAT(camera.device->calls.All(), ElementsAre("1024 at 2048"));
}

TEST(Update, MovesDataInTheDevicesUnitsAndWaitsOnlySoLong) {
  const std::array<uint8_t, 256> data{};
  ScriptedCamera<FlashDevice> usb;
  EXPECT_EQ(Query<IUpdate>(*usb)->fw_Write(100, data.data()), 100);
  EXPECT_THAT(usb.device->calls.All(), ElementsAre("64 at 0", "36 at 64"));

  ScriptedCamera<FlashDevice> grabber(ModelFlag::Grabber);
  IUpdate& update = *Query<IUpdate>(*grabber);
  EXPECT_EQ(update.Reboot(), E_NOTIMPL);
  EXPECT_EQ(update.Write(2, data.data(), 200, 0), E_INVALIDARG);
  EXPECT_EQ(update.Write(2, data.data(), 256, 1024), S_OK);
  grabber.device->busyPolls = 15;
  EXPECT_EQ(update.Erase(2, 5), S_OK);
  EXPECT_THAT(grabber.device->calls.All(), ElementsAre("128 at 1024", "128 at 1152", "4096 at 20480"));
  grabber.device->busyPolls = 16;
  EXPECT_EQ(update.Erase(2, 5), RPC_E_TIMEOUT);
}

}  // namespace
}  // namespace orvex
