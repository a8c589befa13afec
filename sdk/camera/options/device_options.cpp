// Options of what surrounds the sensor: cooling, light, motors, maintenance and the network.
#include <array>

#include "sdk/base/options.h"
#include "sdk/camera/options/cells.h"
#include "sdk/camera/stored_settings.h"

namespace orvex {
namespace option {
namespace {

// ---- Cooling ----

bool HasTecVoltage(CameraCore& camera) {
  // A cooled model whose default voltage is 0 counts as having no voltage to report. This gates
  // the reads, while a put of the maximum voltage is gated by the range below, so a model with a
  // default but a range of 0 to 0 can be read and not written.
  return camera.model.Has(ModelFlag::Tec) && camera.model.tecVoltageDefault != 0;
}

// The two limits are or-ed, so one nonzero limit is enough: 0 and 120 pass, 0 and 0 do not.
bool HasTecVoltageRange(CameraCore& camera) {
  return camera.model.Has(ModelFlag::Tec) && (camera.model.tecVoltageMin | camera.model.tecVoltageMax) != 0;
}

// The device answers with a voltage or a code in the same int. E_NOTIMPL and -1 are therefore
// sorted out before the rest is stored, or a caller would get an error code as a voltage.
HRESULT GetTecVoltage(CameraCore& camera, int32_t& value) {
  constexpr int kUnreadable = -1;
  // Checked before the open, so that a session with failed requests is neither opened nor asked
  // again.
  if (camera.session.FailedRequests() != 0) return E_UNEXPECTED;
  RETURN_IF_FAILED(camera.session.EnsureOpen());
  const int voltage = camera.device.bGetTecVoltage();
  if (voltage == E_NOTIMPL) return E_NOTIMPL;
  return voltage == kUnreadable ? E_FAIL : WriteRequired(&value, voltage);
}

// Feeds the read-only range option alone. The target's own row has no range, so the dispatcher
// hands each target on to put_TECTarget unchecked.
Option::Bounds TecTargetBounds(CameraCore& camera) {
  const TecTargets targets = TecTargetRange(camera.model);
  return {targets.min, targets.max};
}

// ---- Motors ----

bool HasAutofocus(CameraCore& camera) { return camera.session.autofocus() != nullptr; }

// Dereferences the autofocus object without a test. The rows that use it must be gated by
// HasAutofocus, which GetOption runs before it calls a getter.
template <uint32_t AfState::*kField>
HRESULT GetAutofocus(CameraCore& camera, int32_t& value) {
  return WriteRequired(&value, camera.session.autofocus()->State().*kField);
}

// The option carries nothing but the mode, so the other three arguments are sent as 0.
HRESULT PutAfMode(CameraCore& camera, int32_t mode) {
  return camera.self.put_AFMode(static_cast<unsigned>(mode), 0, 0, 0);
}

// Tests for the autofocus object itself, because its row is gated by the model flag and not by
// HasAutofocus. A flagged camera whose session has no such object gets E_UNEXPECTED instead of a
// null dereference.
HRESULT TransferLensState(CameraCore& camera, int32_t send) {
  return HasAutofocus(camera) ? camera.session.autofocus()->AfXferState(send) : E_UNEXPECTED;
}

// The number is the length of the position list, the same list that the indexed motor positions
// are read from. With 3 entries this answers 3, and positions can be read for indexes 0 to 2.
HRESULT GetMotorNumber(CameraCore& camera, int32_t& value) {
  return WriteRequired(&value, camera.pipeline.GetLists().motorPositions.size());
}

// ---- Maintenance ----

HRESULT RestoreFactorySettings(CameraCore& camera, int32_t /*value*/) {
  // The value can be ignored because the row's range is 0 to 0: a put of 1 ends in E_INVALIDARG
  // before it gets here.
  return Query<IPreset>(camera.self)->Load(IPreset::kDefaults);
}

bool HasStore(CameraCore& camera) { return camera.cfg.HasTree(); }

/// -1 writes the configuration back now; 0 and 1 say whether every stop does.
HRESULT PutDumpCfg(CameraCore& camera, int32_t value) {
  // -1 is never stored here, so the row's kIfChanged does not take a repeated -1 for a setting
  // already in force, and each one writes again.
  if (value >= 0) return Store<&CameraSettings::dumpCfg>(camera, value);
  // Has to come before the dump, since whatever is recorded afterwards would miss this write.
  RecordSizes(camera);
  return camera.cfg.dump(camera.session.ConfigEeprom());
}

// The row's range lets 0 to 10000 through, and this cuts out 1 to 99: 50 is refused, while 0 and
// 100 are passed to the device. The row sets kOwnLog because the dispatcher would log 50 as
// accepted before this check has refused it.
HRESULT PutHeartbeat(CameraCore& camera, int32_t milliseconds) {
  constexpr int32_t kShortest = 100;
  if (milliseconds != 0 && milliseconds < kShortest)
    return Logged(E_INVALIDARG, "heartbeat", "out of range", milliseconds);
  LogAccepted("heartbeat", milliseconds);
  return Call<&Cam::bSetHeartbeat>(camera, milliseconds);
}

// A negative answer counts as no user sets, just like 0.
bool HasUserSets(CameraCore& camera) { return camera.device.bUserSetCount() > 0; }

// Getting this option acts on the camera: the caller's value goes in as the index of the set to
// load, and a put saves one. It depends on GetOption copying the caller's value into the argument
// before the call. The load runs with the stream stopped.
HRESULT LoadUserSet(CameraCore& camera, int32_t& index) {
  return camera.stream.WhileStopped([&] {
    LOG_DEBUG("getOption", "user set = %u", static_cast<unsigned>(index));
    return camera.device.bUserSetLoad(index);
  });
}

// The one operation serves both the gate and the getter, and kUnsupported goes to the gate alone.
// It differs by row, -1 for the first three and 0 for the last. The refusal is what a put is
// answered with.
template <auto kOperation, int32_t kUnsupported>
constexpr Option DeviceValue(uint32_t id, HRESULT refusal) {
  return ReadOnly(id, Answers<kOperation, kUnsupported>, Read<kOperation>, refusal);
}

// ---- The network ----

HRESULT PutGigeTimeout(CameraCore& camera, int32_t mode) {
  // Stored first, because ApplyGigeTimeout takes no argument and so has to find the mode in the
  // settings. The result is that of applying it; if that fails, nothing here takes the stored mode
  // back.
  Store<&CameraSettings::gigeTimeout>(camera, mode);
  return camera.session.ApplyGigeTimeout();
}

// Named arrays, because a string literal cannot be a template argument while the address of a
// static array can.
constexpr char kGvcpTimeout[] = "gvcptimeout";
constexpr char kGvcpRetry[] = "gvcpretry";
constexpr char kGvspWaitPercent[] = "gvspwaitpercent";

// The device writes straight into the caller's int, with its size as the limit.
template <const char* kName>
HRESULT GetNamed(CameraCore& camera, int32_t& value) {
  return camera.device.bQueryName(kName, &value, sizeof value);
}

// With no data the third argument is the value itself. PutVendorSwitch uses the same call with a
// buffer, and there the third argument is the length in bytes.
template <const char* kName>
HRESULT PutNamed(CameraCore& camera, int32_t value) {
  return camera.device.bSetName(kName, nullptr, value);
}

/// Each vendor switch has one selector bit for off, and the next one for on.
template <uint32_t kOffSelector>
HRESULT PutVendorSwitch(CameraCore& camera, int32_t on) {
  // For the selector 0x10000, off sends 0x10000 and on sends 0x20000. Any nonzero value is on. The
  // other three words of the record are zero, and all 16 bytes are sent.
  const std::array<uint32_t, 4> record{on ? kOffSelector << 1 : kOffSelector};
  return camera.device.bSetName("vendor", record.data(), sizeof record);
}

constexpr Option::Gate kHasTec = Flag<ModelFlag::Tec>;

// CheckRange passes the value, the minimum and the maximum in that order, so an outOfRange text
// must take them in that order. It may stop early, as the gige text does after the value.
constexpr OptionTexts kTecVoltageMaxTexts{.outOfRange = "tec voltage max, out of range, %u, [%u, %u]"};
/// A camera without a configuration file says nothing of it.
constexpr OptionTexts kDumpCfgTexts{.notimpl = "", .outOfRange = "dump cfg, invalidarg"};
constexpr OptionTexts kUserSetTexts{.accepted = "user set = %u"};
constexpr OptionTexts kGigeTimeoutTexts{.outOfRange = "gige timeout, out of range, %u"};
/// The vendor switches have no name of their own in the log.
constexpr OptionTexts kVendorTexts{.notimpl = ""};
constexpr Option::Gate kIsNetwork = Flag<ModelFlag::AnyNetwork>;
// Shared by the check on puts and by the option that reports the range, so that the two cannot
// drift apart.
constexpr Option::Range kTecVoltages = ModelRange<&Model::tecVoltageMin, &Model::tecVoltageMax>;

// clang-format off
constexpr Option kOptions[] = {
    {ORVEX_OPTION_FAN, "fan", Flag<ModelFlag::Fan>, {}, Ask<&ICam::get_Fan>, Call<&ICam::put_Fan>},
    {ORVEX_OPTION_TEC, "tec", kHasTec, {}, Ask<&ICam::get_TEC>, Call<&ICam::put_TEC>, kSwitch},
    {ORVEX_OPTION_TEC_TARGET, "tectarget", kHasTec, {}, Ask<&ICam::get_TECTarget>, Call<&ICam::put_TECTarget>},
    ReadOnly(ORVEX_OPTION_TEC_TARGET_RANGE, kHasTec, ReadRange<TecTargetBounds>, E_INVALIDARG),
    {ORVEX_OPTION_TEC_VOLTAGE_MAX, "tec voltage max", HasTecVoltageRange, kTecVoltages,
     Read<&ControlState::tecVoltageMax>, Call<&PlBase::SetTecVoltageMax>, kIfChanged, HasTecVoltage, E_INVALIDARG,
     &kTecVoltageMaxTexts},
    ReadOnly(ORVEX_OPTION_TEC_VOLTAGE, HasTecVoltage, GetTecVoltage),
    ReadOnly(ORVEX_OPTION_TEC_VOLTAGE_RANGE, HasTecVoltage, ReadRange<kTecVoltages>, E_INVALIDARG),
    {ORVEX_OPTION_HEAT, "heat", Flag<ModelFlag::Heat>, UpTo<&Model::heatMax>,
     Read<&ControlState::heat>, Call<&PlBase::SetHeat>, kIfChangedOrStopped | kOpensDevice},
    ReadOnly(ORVEX_OPTION_HEAT_MAX, Flag<ModelFlag::Heat>, Read<&Model::heatMax>, E_INVALIDARG),
    ReadOnly(ORVEX_OPTION_POWER, Always, Ask<&Cam::bGetPower>),
    ReadOnly(ORVEX_OPTION_CHAMBER_HT, Always, Ask<&Cam::bGetChamberHT>),
    ReadOnly(ORVEX_OPTION_ENV_HT, Always, Ask<&Cam::bGetEnvHT>),

    {ORVEX_OPTION_LIGHT_SOURCE, "lightsource", Flag<ModelFlag::LightSource>, UpTo<&Model::lightSourceMax>,
     Read<&ControlState::lightSource>, Call<&PlBase::SetLightSource>, kIfChangedOrStopped | kOpensDevice},
    ReadOnly(ORVEX_OPTION_LIGHT_SOURCE_MAX, Flag<ModelFlag::LightSource>, Read<&Model::lightSourceMax>),
    {ORVEX_OPTION_TAIL_LIGHT, "taillight", Can<Capability::TailLight>, {},
     Read<&ControlState::taillight>, Call<&PlBase::SetTaillight>, kIfChanged},

    {ORVEX_OPTION_FOCUS_POS, "focuspos", Flag<ModelFlag::FocusMotor>, {},
     Ask<&Cam::bGetFocusPos>, Call<&Cam::bSetFocusPos>},
    {ORVEX_OPTION_AF_MODE, "afmode", HasAutofocus, {}, GetAutofocus<&AfState::mode>, PutAfMode},
    ReadOnly(ORVEX_OPTION_AF_RESULT, HasAutofocus, GetAutofocus<&AfState::state>),
    {ORVEX_OPTION_LENS_STATE, "lensstate", Flag<ModelFlag::AutoFocus>, {}, {}, TransferLensState, {}, Always},
    {ORVEX_OPTION_MOTOR_NUMBER, "motor number", Always, Between<1, kMostMotors>,
     GetMotorNumber, Call<&PlBase::SetMotorNumber>, kLogInvalid},
    // Only a filter wheel has these two.
    ReadOnly(ORVEX_OPTION_FILTERWHEEL_SLOTS, Always, {}),
    ReadOnly(ORVEX_OPTION_FILTERWHEEL_POSITION, Always, {}),

    {ORVEX_OPTION_FACTORY, "factory", Always, Between<0, 0>, {}, RestoreFactorySettings, kLogInvalid},
    {ORVEX_OPTION_DEVICE_RESET, "device reset", Always, {}, {}, Command<&Cam::bDeviceReset>, kOpensDevice | kLogWord},
    {ORVEX_OPTION_DUMP_CFG, "dump cfg", HasStore, Between<-1, 1>,
     Read<&CameraSettings::dumpCfg>, PutDumpCfg, kIfChanged, {}, E_INVALIDARG, &kDumpCfgTexts},
    {ORVEX_OPTION_HEARTBEAT, "heartbeat", Flag<ModelFlag::Heartbeat>, Between<0, 10000>,
     Ask<&Cam::bGetHeartbeat>, PutHeartbeat, kLogValueOnly | kOwnLog},
    {ORVEX_OPTION_USER_SET, "user set", HasUserSets, {}, LoadUserSet, Call<&Cam::bUserSetSave>, {}, {}, E_INVALIDARG,
     &kUserSetTexts},
    ReadOnly(ORVEX_OPTION_UPTIME, Can<Capability::Uptime>, Ask<&Cam::bGetUptime>, E_INVALIDARG),
    DeviceValue<&Cam::bGetValueA, -1>(ORVEX_OPTION_DEVICE_VALUE_A, E_NOTIMPL),
    DeviceValue<&Cam::bGetValueB, -1>(ORVEX_OPTION_DEVICE_VALUE_B, E_NOTIMPL),
    DeviceValue<&Cam::bGetValueC, -1>(ORVEX_OPTION_DEVICE_VALUE_C, E_NOTIMPL),
    DeviceValue<&Cam::bGetValueD, 0>(ORVEX_OPTION_DEVICE_VALUE_D, E_INVALIDARG),

    {ORVEX_OPTION_GIGE_TIMEOUT, "gige timeout", kIsNetwork, Between<0, 2>,
     Read<&CameraSettings::gigeTimeout>, PutGigeTimeout, {}, {}, E_INVALIDARG, &kGigeTimeoutTexts},
    {ORVEX_OPTION_GVCP_TIMEOUT, "gvcp timeout", kIsNetwork, Between<5, 150>,
     GetNamed<kGvcpTimeout>, PutNamed<kGvcpTimeout>},
    {ORVEX_OPTION_GVCP_RETRY, "gvcp retry", kIsNetwork, Between<2, 16>, GetNamed<kGvcpRetry>, PutNamed<kGvcpRetry>},
    {ORVEX_OPTION_GVSP_WAIT_PERCENT, "gvsp wait percent", kIsNetwork, Between<0, 100>,
     GetNamed<kGvspWaitPercent>, PutNamed<kGvspWaitPercent>},
    {ORVEX_OPTION_VENDOR_A, "vendor", kIsNetwork, {}, {}, PutVendorSwitch<0x10000>, kOwnLog, Always, E_INVALIDARG,
     &kVendorTexts},
    {ORVEX_OPTION_VENDOR_B, "vendor", kIsNetwork, {}, {}, PutVendorSwitch<0x1000000>, kOwnLog, Always, E_INVALIDARG,
     &kVendorTexts},
};
// clang-format on

}  // namespace
}  // namespace option

// FindOption searches this table last, so a row whose id is also in another table would never be
// reached. It also returns references to rows, which hold because the table is static.
std::span<const Option> DeviceOptions() { return option::kOptions; }

}  // namespace orvex
