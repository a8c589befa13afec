/*
 * Opens simulated accessories, a filter wheel, a focuser and a light source, through the public
 * SDK calls and checks both what the calls answer and what reached the device. The fixture's bus
 * owns each device, while a test keeps a reference to it to read its recorded commands, inject
 * faults or cut its power. Ending the scope of an OpenCamera and replugging the device separates
 * what is stored from what the device holds only while powered. Time is the bus's own and moves
 * when a test advances it.
 */
#include <gmock/gmock.h>

#include "sim/accessories/accessories.h"
#include "tests/support/usb/camera_test.h"

namespace orvex {
namespace {

using sim::RegisterWrite;
using testing::ElementsAre;

// The commands of the accessories, as the simulated devices record them.
constexpr uint16_t kCmdReset = 1;
constexpr uint16_t kCmdRun = 2;
constexpr uint16_t kCmdSteps = 3;
constexpr uint16_t kCmdDirection = 4;
constexpr uint16_t kCmdWheelOpen = 6;
constexpr uint16_t kCmdSync = 0xFF00;
// A request code, not a command address: the fault hooks match on it to make reads fail while
// writes still go through.
constexpr uint8_t kReqReadFpga = 0x0C;

class Accessories : public testing::Test {
 protected:
  template <typename Device>
  Device& Attach() {
    auto device = std::make_shared<Device>();
    // Taken before the pointer is moved into the bus, and good for as long as the bus holds its
    // share of the device.
    Device& kept = *device;
    bus.Attach(std::move(device));
    return kept;
  }

  OpenCamera Open(const sim::UsbDevice& device) { return OpenCamera(bus.IdOf(device)); }

  // A fixture member, so it outlives the cameras that the test bodies open on it as locals.
  SimulatedBus bus;
};

TEST_F(Accessories, FilterWheelTurnsToItsSlotAndReportsItOnceThere) {
  sim::SimFilterWheel& wheel = Attach<sim::SimFilterWheel>();
  OpenCamera camera = Open(wheel);
  // Opening alone sends these three commands. ElementsAre checks their order and number too, so
  // the log is cleared before the moves are looked at.
  EXPECT_THAT(wheel.Commands(), ElementsAre(RegisterWrite{kCmdWheelOpen, 0x105}, RegisterWrite{kCmdReset, 1},
                                            RegisterWrite{kCmdReset, 1}));
  EXPECT_EQ(camera.Get(ORVEX_OPTION_FILTERWHEEL_SLOTS), 7);

  wheel.ClearCommands();
  // After the reset the wheel is at slot 0 already.
  EXPECT_EQ(camera.Put(ORVEX_OPTION_FILTERWHEEL_POSITION, 0), S_FALSE);
  EXPECT_TRUE(wheel.Commands().empty());

  // The low byte of 0x105 names the slot: the wheel is run with 5 and ends at slot 5.
  EXPECT_EQ(camera.Put(ORVEX_OPTION_FILTERWHEEL_POSITION, 0x105), S_OK);
  EXPECT_THAT(wheel.Commands(), ElementsAre(RegisterWrite{kCmdSteps, 1}, RegisterWrite{kCmdRun, 5}));
  EXPECT_EQ(wheel.Slot(), 5);
  // The first read after a move answers -1 even though the simulated wheel already stands at slot
  // 5; the next one gives the slot. A caller has to poll until the answer is no longer -1.
  EXPECT_EQ(camera.Get(ORVEX_OPTION_FILTERWHEEL_POSITION), -1);
  EXPECT_EQ(camera.Get(ORVEX_OPTION_FILTERWHEEL_POSITION), 5);

  // Seven slots are numbered 0 to 6, so 7 is out of range, while -1 is accepted and takes the
  // wheel back to slot 0.
  EXPECT_EQ(camera.Put(ORVEX_OPTION_FILTERWHEEL_POSITION, 7), E_INVALIDARG);
  EXPECT_EQ(camera.Put(ORVEX_OPTION_FILTERWHEEL_POSITION, -1), S_OK);
  EXPECT_EQ(wheel.Slot(), 0);

  // A move that the wheel refuses keeps the old target.
  wheel.RefuseCommand(kCmdRun);
  EXPECT_LT(camera.Put(ORVEX_OPTION_FILTERWHEEL_POSITION, 3), 0);
  // Had the refused move left 3 as the target, asking for 0 would start a move and not answer
  // S_FALSE.
  EXPECT_EQ(camera.Put(ORVEX_OPTION_FILTERWHEEL_POSITION, 0), S_FALSE);
}

TEST_F(Accessories, FilterWheelRemembersOnlyTheSizesItComesIn) {
  sim::SimFilterWheel& wheel = Attach<sim::SimFilterWheel>();
  int unused = 0;
  {
    // A wheel that never stored its size has no record to load.
    OpenCamera camera = Open(wheel);
    EXPECT_EQ(Orvex_get_Option(camera, ORVEX_OPTION_PIPELINE_FEATURE, &unused), E_NOTIMPL);
  }
  wheel.Unplug();
  wheel.Plug();
  // Pairs of the size set and the size found after reopening. 6 works while the camera is open but
  // is not kept, and the wheel then comes back with 7, not with the 5 stored in the round before.
  // The last pair also gives 7, but from a record, which is what the pipeline option below tells
  // apart.
  const std::pair<int, int> kCases[] = {{8, 8}, {5, 5}, {6, 7}, {7, 7}};
  for (const auto& [count, remembered] : kCases) {
    {
      // This inner scope closes the camera before the power is cut, so the second opening has
      // nothing but the stored size to go by.
      OpenCamera camera = Open(wheel);
      EXPECT_EQ(camera.Put(ORVEX_OPTION_FILTERWHEEL_SLOTS, count), S_OK);
      EXPECT_EQ(wheel.SlotCount(), count);
    }
    wheel.Unplug();
    wheel.Plug();
    OpenCamera camera = Open(wheel);
    EXPECT_EQ(camera.Get(ORVEX_OPTION_FILTERWHEEL_SLOTS), remembered) << count;
    // The wheel tells whether it loaded its own record, whatever the camera core's pipeline holds.
    EXPECT_EQ(Orvex_get_Option(camera, ORVEX_OPTION_PIPELINE_FEATURE, &unused), count == remembered ? S_OK : E_NOTIMPL)
        << count;
    // Without a size worth remembering the wheel is told none, and keeps its own.
    EXPECT_EQ(wheel.SlotCount(), count == remembered ? count : 7) << count;
  }
}

TEST_F(Accessories, FocuserKeepsItsPositionAcrossReopening) {
  sim::SimFocuser& focuser = Attach<sim::SimFocuser>();
  {
    OpenCamera camera = Open(focuser);
    // A focuser whose record was never stored starts at 0.
    EXPECT_EQ(focuser.Commands().back(), (RegisterWrite{kCmdSync, 0}));
    EXPECT_EQ(Orvex_get_Option(camera, ORVEX_OPTION_PIPELINE_FEATURE, nullptr), E_NOTIMPL);
    EXPECT_EQ(Orvex_Fokar(camera, ORVEX_FOKAR_MOVE, 1200, nullptr), S_OK);
    EXPECT_EQ(focuser.Position(), 1200);
    EXPECT_EQ(Orvex_Fokar(camera, ORVEX_FOKAR_SET_REVERSE, 1, nullptr), S_OK);
    EXPECT_EQ(Orvex_Fokar(camera, ORVEX_FOKAR_MOVE, 1000, nullptr), S_OK);
    // The reversal changes how the motor is driven, not the scale: a target of 1000 still ends at
    // 1000.
    EXPECT_EQ(focuser.Position(), 1000);
    int position = 0;
    EXPECT_EQ(Orvex_Fokar(camera, ORVEX_FOKAR_GET_POSITION, 0, &position), S_OK);
    EXPECT_EQ(position, 1000);
  }
  focuser.Unplug();
  focuser.Plug();
  // The device loses its count with the power, so the 1000 found after reopening must come from
  // the stored record.
  EXPECT_EQ(focuser.Position(), 0);

  OpenCamera camera = Open(focuser);
  EXPECT_EQ(focuser.Position(), 1000);
  EXPECT_EQ(Orvex_get_Option(camera, ORVEX_OPTION_PIPELINE_FEATURE, nullptr), S_OK);
  EXPECT_TRUE(focuser.Reversed());
  int value = 0;
  EXPECT_EQ(Orvex_Fokar(camera, ORVEX_FOKAR_GET_POSITION, 0, &value), S_OK);
  EXPECT_EQ(value, 1000);
  EXPECT_EQ(Orvex_Fokar(camera, ORVEX_FOKAR_GET_REVERSE, 0, &value), S_OK);
  EXPECT_EQ(value, 1);

  // A move to where it stands only stops it.
  focuser.ClearCommands();
  EXPECT_EQ(Orvex_Fokar(camera, ORVEX_FOKAR_MOVE, 1000, nullptr), S_OK);
  EXPECT_THAT(focuser.Commands(), ElementsAre(RegisterWrite{kCmdRun, 0}));
  // One past the default maximum of 60000.
  EXPECT_EQ(Orvex_Fokar(camera, ORVEX_FOKAR_MOVE, 60001, nullptr), E_INVALIDARG);
}

TEST_F(Accessories, FocuserSettingsHaveRangesAndAnswerUnchangedValuesWithFalse) {
  sim::SimFocuser& focuser = Attach<sim::SimFocuser>();
  OpenCamera camera = Open(focuser);
  struct Case {
    int action;
    int value;
    HRESULT result;
    int answer;
  };
  // The rows run in order on one open focuser, and some build on earlier ones: the second is
  // S_FALSE because the first has already set 1000, and the refused 1001 leaves that 1000 for the
  // getter to return.
  const Case kCases[] = {
      {ORVEX_FOKAR_SET_SETTING_A, 1000, S_OK, 0},
      {ORVEX_FOKAR_SET_SETTING_A, 1000, S_FALSE, 0},
      {ORVEX_FOKAR_SET_SETTING_A, 1001, E_INVALIDARG, 0},
      {ORVEX_FOKAR_GET_SETTING_A, 0, S_OK, 1000},
      {ORVEX_FOKAR_SET_MODE, 1, E_INVALIDARG, 0},
      {ORVEX_FOKAR_SET_SETTING_C, -1, E_INVALIDARG, 0},
      {ORVEX_FOKAR_RANGE_MIN, 27, S_OK, 0},
      {ORVEX_FOKAR_RANGE_MAX, 27, S_OK, 65000},
      {ORVEX_FOKAR_RANGE_MAX, 6, S_OK, 0},
      {ORVEX_FOKAR_RANGE_DEFAULT, 11, S_OK, 1000},
      {ORVEX_FOKAR_RANGE_DEFAULT, 99, E_INVALIDARG, 0},
      {ORVEX_FOKAR_GET_MAX_POSITION, 0, S_OK, 60000},
      {ORVEX_FOKAR_SET_MAX_POSITION, 65001, E_INVALIDARG, 0},
      {0, 0, E_INVALIDARG, 0},
      {256, 0, E_INVALIDARG, 0},
  };
  for (const Case& c : kCases) {
    // Set to 0 for every row, so that the 1000 from one getter cannot pass for the answer of a
    // later call that writes none.
    int answer = 0;
    EXPECT_EQ(Orvex_Fokar(camera, c.action, c.value, &answer), c.result) << c.action << " " << c.value;
    EXPECT_EQ(answer, c.answer) << c.action << " " << c.value;
  }
  EXPECT_EQ(Orvex_Fokar(camera, ORVEX_FOKAR_GET_MODE, 0, nullptr), S_FALSE);
}

TEST_F(Accessories, FocuserFailuresAreReportedAndNeverStartTheMotor) {
  sim::SimFocuser& focuser = Attach<sim::SimFocuser>();
  OpenCamera camera = Open(focuser);
  ASSERT_EQ(Orvex_Fokar(camera, ORVEX_FOKAR_MOVE, 500, nullptr), S_OK);

  // An unread position is no position 0: no move, and nothing stored.
  focuser.ClearCommands();
  // Reads stall but writes would still succeed, so an empty command log shows that the move was
  // given up before anything was sent.
  focuser.FailRequests([](const sim::Request& request) {
    return request.code == kReqReadFpga ? sim::RequestFault::Stall : sim::RequestFault::None;
  });
  int value = -1;
  EXPECT_LT(Orvex_Fokar(camera, ORVEX_FOKAR_MOVE, 2000, nullptr), 0);
  EXPECT_LT(Orvex_Fokar(camera, ORVEX_FOKAR_GET_POSITION, 0, &value), 0);
  EXPECT_LT(Orvex_Fokar(camera, ORVEX_FOKAR_GET_TEMPERATURE, 0, &value), 0);
  EXPECT_LT(Orvex_Fokar(camera, ORVEX_FOKAR_IS_MOVING, 0, &value), 0);
  // A failed getter leaves the caller's variable alone; -1 would otherwise have been overwritten.
  EXPECT_EQ(value, -1);
  EXPECT_TRUE(focuser.Commands().empty());
  focuser.FailRequests(nullptr);

  // The motor starts only once the direction and the count have arrived.
  for (const uint16_t refused : {kCmdDirection, kCmdSteps}) {
    focuser.RefuseCommand(refused);
    focuser.ClearCommands();
    // Less than zero means a failed HRESULT. S_FALSE is 1 and would not pass here.
    EXPECT_LT(Orvex_Fokar(camera, ORVEX_FOKAR_MOVE, 2000, nullptr), 0);
    for (const RegisterWrite& command : focuser.Commands()) EXPECT_NE(command.address, kCmdRun);
    EXPECT_EQ(focuser.Position(), 500);
  }
  // Lifts the refusal, and the same move to 2000 that failed twice now goes through.
  focuser.RefuseCommand(std::nullopt);
  EXPECT_EQ(Orvex_Fokar(camera, ORVEX_FOKAR_MOVE, 2000, nullptr), S_OK);
  EXPECT_EQ(focuser.Position(), 2000);
  EXPECT_EQ(Orvex_Fokar(camera, ORVEX_FOKAR_IS_MOVING, 0, &value), S_OK);
  // As with the wheel's -1, the first query after a move reports it as running although the
  // simulated motor has arrived; the second reports it ended.
  EXPECT_EQ(value, 1);
  EXPECT_EQ(Orvex_Fokar(camera, ORVEX_FOKAR_IS_MOVING, 0, &value), S_OK);
  EXPECT_EQ(value, 0);
}

TEST_F(Accessories, FocuserTemperatureComesFromEitherSensorAndIsKeptForTwoSeconds) {
  sim::SimFocuser& focuser = Attach<sim::SimFocuser>();
  OpenCamera camera = Open(focuser);
  const auto temperature = [&] {
    int tenths = 0;
    EXPECT_EQ(Orvex_Fokar(camera, ORVEX_FOKAR_GET_TEMPERATURE, 0, &tenths), S_OK);
    return tenths;
  };
  constexpr std::chrono::milliseconds kPastTheCache{2001};

  // The sensor counts in eighths of a degree and the answer is in tenths: 204 / 8 = 25.5 °C gives
  // 255. Below, -81 / 8 = -10.125 °C gives -101, but only once the clock has passed the two
  // seconds; until then the kept 255 is returned.
  focuser.SetSensor(25 * 8 + 4);
  EXPECT_EQ(temperature(), 255);
  focuser.SetSensor(-10 * 8 - 1);
  EXPECT_EQ(temperature(), 255);
  bus.Time().Advance(kPastTheCache);
  EXPECT_EQ(temperature(), -101);

  // 10 kΩ is 25 °C; the ADC's 2048 reads a little more.
  const std::pair<uint16_t, int> kThermistor[] = {{2048, 249}, {100, 800}, {4000, -300}, {0xFEB, -101}};
  // Higher readings mean colder, from 80.0 °C at 100 to -30.0 °C at 4000. The last row breaks
  // that: 0xFEB is 4075, yet it gives -101, the value of the other sensor, which still holds -81.
  // At that reading the thermistor is passed over.
  for (const auto& [adc, tenths] : kThermistor) {
    focuser.SetThermistor(adc);
    // Without this step each row would get the temperature kept from the row before.
    bus.Time().Advance(kPastTheCache);
    EXPECT_EQ(temperature(), tenths) << adc;
  }
}

TEST_F(Accessories, LightSourceObeysAndTellsItsVersion) {
  sim::SimLightSource& light = Attach<sim::SimLightSource>();
  OpenCamera camera = Open(light);
  EXPECT_EQ(Orvex_put_LEDState(camera, 1, 2, 500), S_OK);
  EXPECT_EQ(light.LedState(1).state, 2);
  EXPECT_EQ(light.LedState(1).period, 500);
  EXPECT_EQ(Orvex_put_LEDState(camera, 1, 0, 0), S_OK);
  EXPECT_EQ(light.LedState(1).state, 0);

  char version[ORVEX_MAX_TEXT] = {};
  EXPECT_EQ(Orvex_get_FpgaVersion(camera, version), S_OK);
  EXPECT_STRNE(version, "");
  // The light source has no wheel, so a wheel option is answered as not implemented and not as a
  // bad value.
  EXPECT_EQ(camera.Put(ORVEX_OPTION_FILTERWHEEL_POSITION, 1), E_NOTIMPL);
}

TEST_F(Accessories, LightSourceWithoutItsChipIdDoesNotOpen) {
  sim::SimLightSource& light = Attach<sim::SimLightSource>();
  // Stalls just the read at index 0xFFFF; other reads go through, so the failure comes from the
  // chip id alone.
  light.FailRequests([](const sim::Request& request) {
    return request.code == kReqReadFpga && request.index == 0xFFFF ? sim::RequestFault::Stall : sim::RequestFault::None;
  });
  const std::string id = bus.IdOf(light);
  const OrvexHandle handle = Orvex_Open(std::basic_string<OrvexChar>(id.begin(), id.end()).c_str());
  // Two outcomes count as not opening: no handle at all, or a handle whose open result is a
  // failure. The second kind must still be closed, by hand here since no OpenCamera holds it.
  if (handle != nullptr) {
    int status = 0;
    EXPECT_EQ(Orvex_get_Option(handle, ORVEX_OPTION_OPEN_RESULT, &status), S_OK);
    EXPECT_LT(status, 0);
    Orvex_Close(handle);
  }
}

}  // namespace
}  // namespace orvex
