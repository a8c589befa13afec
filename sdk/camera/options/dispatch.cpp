// The two operations through which every option is put and got.
#include <algorithm>

#include "sdk/camera/base_impl.h"
#include "sdk/camera/options/cells.h"
#include "sdk/device/accessories.h"

namespace orvex {
namespace {

using option::Logged;

/// What stands for an id that no table has.
constexpr Option kUnknownOption{};

// A nonzero high byte sends the id to the families: 0x05000002 shifts to 5 and is indexed, 0x42
// shifts to 0 and is looked up in the tables. The raw black level is excepted and keeps its row in
// a table.
bool IsIndexed(uint32_t id) { return id >> 24 != 0 && id != ORVEX_OPTION_BLACK_LEVEL_RAW; }

// The tables are searched in this order and the first match wins. An unknown id yields the empty
// row and not null, so that PutOption and GetOption need no separate case for it.
const Option& FindOption(uint32_t id) {
  for (const std::span<const Option> table : {StreamOptions(), ImageOptions(), SensorOptions(), DeviceOptions()}) {
    const auto row = std::ranges::find(table, id, &Option::id);
    if (row != table.end()) return *row;
  }
  return kUnknownOption;
}

/// The row's own text for a line, if it has one. True when that took the place of the usual line.
template <typename... Values>
bool LogOwnText(const char* OptionTexts::*text, const Option& row, Values... values) {
  // Three cases: no text means the caller writes its usual line, an empty text means silence, and
  // any other text is logged here. Only the first returns false.
  const char* format = row.texts ? row.texts->*text : nullptr;
  if (!format) return false;
  if (*format == '\0') return true;
  if constexpr (sizeof...(values) == 0) {
    // Without values the text is printed as data, so a percent sign in it is not taken for a
    // placeholder.
    LOG_DEBUG(kPutOption, "%s", format);
  } else if (text == &OptionTexts::outOfRange && row.texts->outOfRangeIsError) {
    LOG_ERROR(kPutOption, format, values...);
  } else {
    LOG_DEBUG(kPutOption, format, values...);
  }
  return true;
}

// Both bounds are inclusive, and a row without a range accepts every value. The branches after the
// comparison choose only the wording of the log; each of them returns E_INVALIDARG.
HRESULT CheckRange(CameraCore& camera, const Option& row, int32_t value) {
  if (!row.range) return S_OK;
  const Option::Bounds bounds = row.range(camera);
  if (value >= bounds.min && value <= bounds.max) return S_OK;

  if (LogOwnText(&OptionTexts::outOfRange, row, value, bounds.min, bounds.max)) return E_INVALIDARG;
  if (row.Has(option::kLogInvalid)) return Logged(E_INVALIDARG, row.word, "invalidarg", value);
  if (row.Has(option::kLogValueOnly)) return Logged(E_INVALIDARG, row.word, "out of range", value);
  LOG_DEBUG(kPutOption, "%s, out of range, %d, [%d, %d]", row.word, value, bounds.min, bounds.max);
  return E_INVALIDARG;
}

// kIfChanged compares at any time, kIfChangedOrStopped only while the stream runs. With heat at 3,
// another put of 3 gives S_FALSE on a running stream but is applied on a stopped one. Rows with
// either flag need a getter, since it is called without a test. If the getter fails, the value
// counts as not in force and is applied.
bool IsInForce(CameraCore& camera, const Option& row, int32_t value) {
  const bool compares =
      row.Has(option::kIfChanged) || (row.Has(option::kIfChangedOrStopped) && camera.stream.IsStarted());
  int32_t current = 0;
  return compares && SUCCEEDED(row.get(camera, current)) && current == value;
}

// kOwnLog wins over the row's text, and the text over the usual line, which reads "heat = 3" or,
// with kLogComma, has a comma in place of the equals sign.
void LogAccepted(const Option& row, int32_t value) {
  if (row.Has(option::kOwnLog) || LogOwnText(&OptionTexts::accepted, row, value)) return;
  if (row.Has(option::kLogWord)) {
    LOG_DEBUG(kPutOption, "%s", row.word);
  } else {
    LOG_DEBUG(kPutOption, "%s%s%d", row.word, row.Has(option::kLogComma) ? ", " : " = ", value);
  }
}

HRESULT Apply(CameraCore& camera, const Option& row, int32_t value) {
  // Logging sits inside the callable, so the line is written when the value is really about to be
  // set, and not when the device fails to open.
  const auto set = [&] {
    LogAccepted(row, value);
    return row.set(camera, value);
  };
  const bool started = camera.stream.IsStarted();
  // The flag that is looked up is the one the current state violates: a running stream refuses
  // kWhileStopped rows, a stopped one refuses kWhileStarted rows.
  if (row.Has(started ? option::kWhileStopped : option::kWhileStarted)) {
    return Logged(E_UNEXPECTED, row.word, "unexpected");
  }
  // Opened before the stream is touched, so that a failure here causes no restart.
  if (row.Has(option::kOpensDevice)) RETURN_IF_FAILED(camera.session.EnsureOpen());
  if (row.Has(option::kWhileStopped)) return camera.stream.WhileStopped(set);
  if (!row.Has(option::kRestarts)) return set();

  // Any success of the restart is answered as S_OK, so an S_FALSE from it does not reach the
  // caller.
  RETURN_IF_FAILED(camera.stream.Restart(set));
  return Logged(S_OK, row.word, "ok");
}

HRESULT PutOption(CameraCore& camera, const Option& row, int32_t value) {
  // Comes before the gate, so a read-only option gives the same refusal on every model.
  if (!row.set) return row.refusal;
  // Normalized before the range check and the comparison: a switch put to 5 becomes 1 and is
  // recognized as already on. With kLowByte, 0x1FF becomes 255.
  if (row.Has(option::kSwitch)) value = value != 0;
  if (row.Has(option::kLowByte)) value = static_cast<uint8_t>(value);

  // A put on a mono camera is a success without effect, whereas GetOption answers E_NOTIMPL for
  // the same row.
  if (row.Has(option::kColorOnly) && camera.model.IsMono()) return Logged(S_FALSE, row.word, "sfalse, mono");
  // For these rows a bad value is E_INVALIDARG even on a camera that lacks the option; for the
  // others the gate answers first.
  if (row.Has(option::kRangeFirst)) RETURN_IF_FAILED(CheckRange(camera, row, value));
  if (row.gate && !row.gate(camera)) {
    return LogOwnText(&OptionTexts::notimpl, row) ? E_NOTIMPL : Logged(E_NOTIMPL, row.word, "notimpl");
  }
  RETURN_IF_FAILED(CheckRange(camera, row, value));
  if (IsInForce(camera, row, value)) {
    return LogOwnText(&OptionTexts::sfalse, row, value) ? S_FALSE : Logged(S_FALSE, row.word, "sfalse", value);
  }
  return Apply(camera, row, value);
}

// The feature is checked before the pointer, so that a null one asks whether the camera has the option.
HRESULT GetOption(CameraCore& camera, const Option& row, int32_t* value) {
  // A read gate replaces the ordinary gate and does not add to it, so it can be wider or narrower
  // than the one for puts.
  const Option::Gate gate = row.readGate ? row.readGate : row.gate;
  if ((gate && !gate(camera)) || (row.Has(option::kColorOnly) && camera.model.IsMono())) return E_NOTIMPL;
  if (!value) return E_POINTER;
  if (!row.get) return E_INVALIDARG;

  // The getter works on a copy. It starts with the caller's value, because some getters take it as
  // input, and it is copied back on success only, so a failed get leaves the caller's variable
  // alone.
  int32_t answer = *value;
  const HRESULT result = row.get(camera, answer);
  if (SUCCEEDED(result)) *value = answer;
  return result;
}

// Null when the model lacks the flag or the device does not implement the interface. Both callers
// turn that into E_NOTIMPL.
IFILTERWHEEL* WheelOf(const CameraParts& camera) {
  return camera.model.Has(ModelFlag::FilterWheel) ? dynamic_cast<IFILTERWHEEL*>(&camera.device) : nullptr;
}

HRESULT putAccessoryOption(const CameraParts& camera, uint32_t id, int32_t value) {
  IFILTERWHEEL* wheel = WheelOf(camera);
  if (wheel && id == ORVEX_OPTION_FILTERWHEEL_SLOTS) {
    LOG_DEBUG("putAccessoryOption", "slot = %d", value);
    return wheel->SetSlot(value);
  }
  if (wheel && id == ORVEX_OPTION_FILTERWHEEL_POSITION) {
    LOG_DEBUG("putAccessoryOption", "position = %d", value);
    return wheel->SetPosition(value);
  }
  return E_NOTIMPL;
}

HRESULT getAccessoryOption(const CameraParts& camera, uint32_t id, int32_t* value) {
  IFILTERWHEEL* wheel = WheelOf(camera);
  const bool position = id == ORVEX_OPTION_FILTERWHEEL_POSITION;
  if (!wheel || (!position && id != ORVEX_OPTION_FILTERWHEEL_SLOTS)) return E_NOTIMPL;
  if (!value) return E_POINTER;

  const int answer = position ? wheel->GetPosition() : wheel->GetSlotCount();
  // The wheel answers with a value or an error code in one int. A position may be as low as
  // kMoving and a slot count as low as 0; anything below is returned as the result and not as a
  // value.
  if (answer < (position ? IFILTERWHEEL::kMoving : 0)) return answer;
  return WriteRequired(value, answer);
}

// An accessory tells whether it found its own stored record; a camera's pipeline tells it for a camera.
HRESULT RecordLoaded(const CameraParts& camera, const PlBase& pipeline) {
  if (camera.model.IsAccessory()) {
    // A device without this interface is answered like one that found no record.
    const auto* stored = dynamic_cast<const IStoredRecord*>(&camera.device);
    return stored && stored->RecordLoaded() ? S_OK : E_NOTIMPL;
  }
  return pipeline.DefectPositions() ? S_OK : E_NOTIMPL;
}

}  // namespace

HRESULT BaseImpl::put_Option(unsigned id, int value) {
  // Accessories never reach the tables. The filter wheel rows there serve only cameras, which get
  // a refusal from them.
  if (model_.IsAccessory()) return putAccessoryOption(camera_, id, value);
  return IsIndexed(id) ? PutIndexedOption(camera_, id, value) : PutOption(camera_, FindOption(id), value);
}

HRESULT BaseImpl::get_Option(unsigned id, int* value) {
  // Accessories answer these four as well. The first two answer in the result.
  switch (id) {
    // The answer is the result itself, so the pointer is ignored and may be null.
    case ORVEX_OPTION_EEPROM_SIZE: return device_->bEEPROMSize();
    case ORVEX_OPTION_PIPELINE_FEATURE: return RecordLoaded(camera_, pipeline_);
    case ORVEX_OPTION_OPEN_RESULT: return WriteRequired(value, OpenResult());
    // Goes through the table even for an accessory, so the capability gate and the null check
    // still apply.
    case ORVEX_OPTION_UPTIME: return GetOption(camera_, FindOption(id), value);
    default: break;
  }
  if (model_.IsAccessory()) return getAccessoryOption(camera_, id, value);
  return IsIndexed(id) ? GetIndexedOption(camera_, id, value) : GetOption(camera_, FindOption(id), value);
}

}  // namespace orvex
