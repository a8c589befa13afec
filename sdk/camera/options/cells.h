// What the rows of the option tables are made of: each template turns a flag, a field or an operation into one cell.
#pragma once

#include <type_traits>

#include "sdk/base/log.h"
#include "sdk/camera/options/option.h"

namespace orvex::option {

// ---- Gates ----

inline bool Always(CameraCore&) { return true; }
inline bool IsColor(CameraCore& camera) { return !camera.model.IsMono(); }

/// The model has any of the flags.
template <ModelFlag kFlags>
bool Flag(CameraCore& camera) {
  return camera.model.Has(kFlags);
}

/// The device has any of the capabilities.
template <Capability... kAny>
bool Can(CameraCore& camera) {
  return (camera.device.Supports(kAny) || ...);
}

/// The model's field is not 0.
template <auto kField>
bool Offers(CameraCore& camera) {
  return camera.model.*kField != 0;
}

inline constexpr Option::Gate kHasTimestamps = Can<Capability::ResetSeqTimestamp, Capability::ModeSeqTimestamp>;

// ---- Ranges ----

inline constexpr int32_t kMostMotors = 20;

template <int32_t kMin, int32_t kMax>
Option::Bounds Between(CameraCore&) {
  return {kMin, kMax};
}

template <auto kMax>
Option::Bounds UpTo(CameraCore& camera) {
  return {0, camera.model.*kMax};
}

template <auto kMin, auto kMax>
Option::Bounds ModelRange(CameraCore& camera) {
  return {camera.model.*kMin, camera.model.*kMax};
}

// ---- Plumbing ----

constexpr uint16_t HighHalf(int32_t value) { return static_cast<uint16_t>(value >> 16); }
constexpr uint16_t LowHalf(int32_t value) { return static_cast<uint16_t>(value); }
constexpr int32_t JoinHalves(int32_t high, int32_t low) {
  return static_cast<int32_t>(uint32_t{LowHalf(high)} << 16 | LowHalf(low));
}

/// The part of the camera that a member of `Owner` belongs to.
template <typename Owner>
decltype(auto) PartFor(CameraCore& camera) {
  if constexpr (std::is_base_of_v<Owner, Cam>) {
    return (camera.device);
  } else if constexpr (std::is_base_of_v<Owner, Model>) {
    return (camera.model);
  } else if constexpr (std::is_same_v<Owner, PlBase>) {
    return (camera.pipeline);
  } else if constexpr (std::is_same_v<Owner, ControlState>) {
    return camera.pipeline.State();
  } else if constexpr (std::is_same_v<Owner, CameraSettings>) {
    return (camera.settings);
  } else if constexpr (std::is_same_v<Owner, Implcfg>) {
    return (camera.cfg);
  } else {
    static_assert(std::is_same_v<Owner, ICam>);
    return (camera.self);
  }
}

template <typename Member, typename Owner>
Owner* OwnerOf(Member Owner::*);
template <auto kMember>
using OwnerType = std::remove_pointer_t<decltype(OwnerOf(kMember))>;

template <typename Result, typename Owner, typename Parameter>
std::remove_reference_t<Parameter> ParameterOf(Result (Owner::*)(Parameter));
template <auto kOperation>
using ParameterType = decltype(ParameterOf(kOperation));

// ---- Getters ----

/// The value of a field, or of a function without parameters, of any part of the camera or of the engine's settings.
template <auto kMember>
HRESULT Read(CameraCore& camera, int32_t& value) {
  if constexpr (std::is_base_of_v<OwnerType<kMember>, EngineSettings>) {
    return camera.ReadEngine(&value, kMember);
  } else {
    value = static_cast<int32_t>(std::invoke(kMember, PartFor<OwnerType<kMember>>(camera)));
    return S_OK;
  }
}

/// An operation that fills its one parameter, given by reference or by pointer.
template <auto kOperation>
HRESULT Ask(CameraCore& camera, int32_t& value) {
  std::remove_pointer_t<ParameterType<kOperation>> answer{};
  auto& part = PartFor<OwnerType<kOperation>>(camera);
  HRESULT result = S_OK;
  if constexpr (std::is_pointer_v<ParameterType<kOperation>>) {
    result = (part.*kOperation)(&answer);
  } else {
    result = (part.*kOperation)(answer);
  }
  value = static_cast<int32_t>(answer);
  return result;
}

/// The device has an answer other than the one that means "not supported".
template <auto kOperation, int32_t kUnsupported>
bool Answers(CameraCore& camera) {
  return static_cast<int32_t>((camera.device.*kOperation)()) != kUnsupported;
}

/// A range as one value: the maximum in the high half.
template <Option::Range kRange>
HRESULT ReadRange(CameraCore& camera, int32_t& value) {
  const Option::Bounds bounds = kRange(camera);
  value = JoinHalves(bounds.max, bounds.min);
  return S_OK;
}

// ---- Setters ----

/// Passes the value to an operation of any part of the camera.
template <auto kOperation>
HRESULT Call(CameraCore& camera, int32_t value) {
  auto& part = PartFor<OwnerType<kOperation>>(camera);
  const auto argument = static_cast<ParameterType<kOperation>>(value);
  if constexpr (std::is_void_v<decltype((part.*kOperation)(argument))>) {
    (part.*kOperation)(argument);
    return S_OK;
  } else {
    return (part.*kOperation)(argument);
  }
}

/// Runs a device command, which takes no value.
template <auto kOperation>
HRESULT Command(CameraCore& camera, int32_t /*value*/) {
  return (camera.device.*kOperation)();
}

/// Stores the value in one of the camera's own settings.
template <auto kField>
HRESULT Store(CameraCore& camera, int32_t value) {
  auto& setting = camera.settings.*kField;
  setting = static_cast<decltype(setting.load())>(value);
  return S_OK;
}

// ---- Rows ----

/// An option that can only be read.
constexpr Option ReadOnly(uint32_t id, Option::Gate gate, Option::Getter get, HRESULT refusal = E_NOTIMPL) {
  return {.id = id, .gate = gate, .get = get, .refusal = refusal};
}

/// The line of an accepted put, for a setter that checks the value itself.
inline void LogAccepted(const char* word, int32_t value) { LOG_DEBUG(kPutOption, "%s = %d", word, value); }

/// Logs a refusal or a put that changes nothing, and returns `result`.
inline HRESULT Logged(HRESULT result, const char* word, const char* reason) {
  LOG_DEBUG(kPutOption, "%s, %s", word, reason);
  return result;
}

inline HRESULT Logged(HRESULT result, const char* word, const char* reason, int32_t value) {
  LOG_DEBUG(kPutOption, "%s, %s, %d", word, reason, value);
  return result;
}

}  // namespace orvex::option
