// Facts and values that are asked for by name.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "common/byte_io.h"
#include "sdk/base/log.h"
#include "sdk/base/options.h"
#include "sdk/camera/base_impl.h"

namespace orvex {
namespace {

// Works for each table whose rows have a `name`, and gives null when there is no such row. The
// returned pointer refers into the table, which has to outlive it.
template <typename Row, size_t N>
const Row* FindByName(const Row (&table)[N], std::string_view name) {
  // Names must match exactly, including case: "defAntiShutter" is found and "defantishutter" is
  // not. The first match wins, so a second row with the same name would not be reached.
  const Row* row = std::ranges::find(table, name, &Row::name);
  return row != std::end(table) ? row : nullptr;
}

// ---- Questions about the model ----

template <Capability kCapability>
int Supports(CameraCore& camera) {
  return camera.device.Supports(kCapability);
}

// The field is a template argument, so each use in the table becomes a plain function of its own.
// A lambda that captured the field would not fit the function pointer in `Question`.
template <auto kField>
int ModelValue(CameraCore& camera) {
  return static_cast<int>(camera.model.*kField);
}

// Reduces a field to yes or no: a stored 3 is answered as 1, where `ModelValue` would answer 3.
template <auto kField>
int ModelSwitch(CameraCore& camera) {
  return camera.model.*kField != 0;
}

// For defaults that are kept in the pipeline's control state and not in the model record.
template <auto kField>
int PipelineDefault(CameraCore& camera) {
  return camera.pipeline.State().*kField;
}

int DefaultVoltageBias(CameraCore& camera) {
  // A maximum of zero marks a model without this control. The negative E_NOTIMPL keeps that case
  // apart from a default that happens to be 0.
  return camera.model.voltageBiasMax != 0 ? int{camera.pipeline.State().voltageBiasDefault} : int{E_NOTIMPL};
}

// `query_Capability` returns the answer unchanged as its HRESULT, so a negative answer reads as a
// failure.
struct Question {
  std::string_view name;
  int (*answer)(CameraCore&);
};

// A lambda in this table must capture nothing, or it would not convert to the function pointer.
constexpr Question kQuestions[] = {
    {"triggermix", Supports<Capability::TriggerMix>},
    {"islooptriggersupport", Supports<Capability::LoopTrigger>},
    {"supportae", Supports<Capability::AutoExposure>},
    {"usm", Supports<Capability::Sharpen>},
    {"usecpulut", Supports<Capability::HostLut>},
    {"nosupportbandwidth", [](CameraCore& camera) -> int { return camera.model.IsGrabber(); }},
    {"supportbandwidth", [](CameraCore& camera) -> int { return !camera.model.IsGrabber(); }},
    {"issupportgain", [](CameraCore& camera) -> int { return camera.model.HasGain(); }},
    {"supportenisp", [](CameraCore& camera) -> int { return camera.device.IsSupportEnIsp(); }},
    {"isepf", [](CameraCore& camera) -> int { return camera.device.IsEpf(); }},
    {"is2630", [](CameraCore&) { return 0; }},  // None of the models has that USB controller.
    {"defres", ModelValue<&Model::defres>},
    {"defpixelformat", ModelValue<&Model::defpixelformat>},
    {"deflownoise", ModelSwitch<&Model::deflownoise>},
    {"defhighfullwell", ModelValue<&Model::defhighfullwell>},
    {"deflowpower", ModelSwitch<&Model::deflowpower>},
    {"lowpowertime", ModelValue<&Model::lowpowertime>},
    {"deftec", ModelSwitch<&Model::deftec>},
    {"defskip", ModelSwitch<&Model::defskip>},
    {"defdenoise", ModelValue<&Model::defdenoise>},
    {"defcg", ModelValue<&Model::defcg>},
    {"defspeed", ModelValue<&Model::defspeed>},
    {"defAntiShutter", ModelValue<&Model::defAntiShutter>},
    {"defReadout", ModelValue<&Model::defReadout>},
    {"deftriggercancelmode", ModelValue<&Model::deftriggercancelmode>},
    {"defusm", ModelValue<&Model::defusm>},
    {"deffanspeed", ModelValue<&Model::deffanspeed>},
    {"defHdrK", PipelineDefault<&ControlState::hdrKDefault>},
    {"defHdrB", PipelineDefault<&ControlState::hdrBDefault>},
    {"defHdrThreshold", PipelineDefault<&ControlState::hdrThresholdDefault>},
    {"deftectarget", [](CameraCore& camera) -> int { return TecTargetRange(camera.model).def; }},
    {"defCDS", ModelValue<&Model::defCDS>},
    {"maxCDS", ModelValue<&Model::maxCDS>},
    {"defAntiBlooming", ModelValue<&Model::defAntiBlooming>},
    {"defectnum", ModelValue<&Model::defectnum>},
    {"voltagebiasdef", DefaultVoltageBias},
    {"vqmr", ModelSwitch<&Model::vqmr>},
    {"stillnum", ModelValue<&Model::stillnum>},
};

// ---- The AD-offset record: a few bytes between two marks, at the start of the reserved EEPROM area ----

using AdOffsetRecord = std::array<uint8_t, 20>;
// The marks take three bytes each, so the longest value fills the record exactly: 3 + 14 + 3 = 20.
// A longer mark or value needs a larger `AdOffsetRecord`.
constexpr std::string_view kAdOffsetOpen = "$1A";
constexpr std::string_view kAdOffsetClose = "#2D";
constexpr int kLongestAdOffset = 14;

// Reader and writer call this before they touch the record, since the length decides where the
// closing mark lies. A negative length would put it before the data.
HRESULT CheckAdOffsetLength(const char* logName, int length) {
  if (length >= 0 && length <= kLongestAdOffset) return S_OK;
  LOG_ERROR(logName, "too long, must not excceed %u", unsigned{kLongestAdOffset});
  return E_INVALIDARG;
}

// The length is not stored in the record, so the reader must ask for the same number of bytes that
// was written. For two bytes the closing mark is expected at offset 3 + 2 = 5; asking for four
// looks at offset 7, finds no mark and ends in E_CRC.
HRESULT GRdAdOffset(CameraCore& camera, void* buffer, int length) {
  RETURN_IF_FAILED(CheckAdOffsetLength("GRdAdOffset", length));
  AdOffsetRecord record{};
  RETURN_IF_FAILED(camera.session.ReadEeprom(EepromArea::Whole, static_cast<uint32_t>(EepromArea::Reserved), record));

  const uint8_t* data = record.data() + kAdOffsetOpen.size();
  // E_CRC means here that a mark is not where the length puts it. The buffer is still untouched at
  // this point.
  if (!std::equal(kAdOffsetOpen.begin(), kAdOffsetOpen.end(), record.data()) ||
      !std::equal(kAdOffsetClose.begin(), kAdOffsetClose.end(), data + length)) {
    LOG_ERROR("GRdAdOffset", "crc err");
    return E_CRC;
  }
  std::copy_n(data, length, static_cast<uint8_t*>(buffer));
  return S_OK;
}

HRESULT GWrAdOffset(CameraCore& camera, const void* data, int length) {
  RETURN_IF_FAILED(CheckAdOffsetLength("GWrAdOffset", length));
  // The record starts as zeros and is written whole, so what follows the closing mark is cleared
  // and nothing is left of a longer earlier value.
  AdOffsetRecord record{};
  // Each copy returns the position after its last byte, where the next part goes. That keeps mark,
  // value and mark adjacent, as the reader expects.
  uint8_t* end = std::ranges::copy(kAdOffsetOpen, record.data()).out;
  end = std::copy_n(static_cast<const uint8_t*>(data), length, end);
  std::ranges::copy(kAdOffsetClose, end);
  return camera.session.WriteEeprom(EepromArea::Whole, static_cast<uint32_t>(EepromArea::Reserved), record);
}

HRESULT WriteAndApplyAdOffset(CameraCore& camera, const void* data, int length) {
  const HRESULT result = GWrAdOffset(camera, data, length);
  // A value of two bytes is also sent to the device at once; another valid length is stored and
  // nothing more. The device is not touched when storing failed.
  if (FAILED(result) || length != sizeof(uint16_t)) return result;
  return camera.device.bSetAdOffset(LoadLe<uint16_t>(static_cast<const uint8_t*>(data)));
}

// ---- Values that are read ----

template <typename Record>
HRESULT Give(void* buffer, const Record& record) {
  // Copied as bytes, because the caller's buffer need not be aligned for the record. It must have
  // room for `sizeof record` bytes.
  std::memcpy(buffer, &record, sizeof record);
  return S_OK;
}

HRESULT GiveText(void* buffer, const std::string& text) {
  // The extra byte is the terminating zero, so "1.5" needs a buffer of four bytes.
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return S_OK;
}

/// The result is the number of bytes.
template <typename Item>
HRESULT GiveList(void* buffer, const std::vector<Item>& items) {
  // An empty list is reported before a null buffer. The pointer is tested here because the rows
  // that use this function turn off the test in `query_Name`.
  if (items.empty()) return E_NOTIMPL;
  if (!buffer) return E_POINTER;
  std::memcpy(buffer, items.data(), items.size() * sizeof(Item));
  return static_cast<HRESULT>(items.size() * sizeof(Item));
}

HRESULT ReadTriggerTimeouts(CameraCore& camera, void* buffer, int /*n*/) {
  const auto& timeouts = camera.model.triggerTimeout;
  // The array fixes the layout at three 32-bit values, twelve bytes, whatever type the model's
  // fields have.
  return Give(buffer, std::array<uint32_t, 3>{timeouts[0], timeouts[1], timeouts[2]});
}

HRESULT ReadFpgaVersion(CameraCore& camera, void* buffer, int /*n*/) {
  if (!camera.model.IsUsb()) return camera.device.bQueryName("fpgaversion", buffer, 0);
  uint16_t version = 0;
  RETURN_IF_FAILED(camera.device.bFpgaVersion(version));
  // The high byte is the major number and the low byte the minor one, both in decimal: 0x0105
  // becomes "1.5" and 0x0110 becomes "1.16".
  return GiveText(buffer, std::to_string(version >> 8) + "." + std::to_string(version & 0xFF));
}

HRESULT ReadProductionDate(CameraCore& camera, void* buffer, int /*n*/) {
  if (camera.model.IsNetwork()) return camera.device.bQueryName("productiondate", buffer, 0);
  // A serial number has two leading characters and then the date as YYMMDD.
  constexpr size_t kDateStart = 2;
  // A serial number shorter than 2 + 6 = 8 characters holds no full date and gives E_NOTIMPL. The
  // century is put in front, so the result has eight characters and a terminating zero.
  constexpr size_t kDateLength = 6;
  const std::string serial = camera.pipeline.SerialNumber();
  if (serial.size() < kDateStart + kDateLength) return E_NOTIMPL;
  return GiveText(buffer, "20" + serial.substr(kDateStart, kDateLength));
}

// The number that comes with the name is the register address here, not a length. The result takes
// two bytes.
HRESULT ReadRegister(CameraCore& camera, void* buffer, int address) {
  uint16_t value = 0;
  RETURN_IF_FAILED(camera.device.bReadReg(static_cast<uint16_t>(address), value));
  return Give(buffer, value);
}

HRESULT ReadDefectBlock(CameraCore& camera, void* buffer, int length) {
  // The sign is tested before the conversion, since -1 would become a huge size.
  return length < 0 ? E_INVALIDARG : camera.device.bReadDefect(BytesAt(buffer, static_cast<size_t>(length)));
}

HRESULT ReadDefectCounts(CameraCore& camera, void* buffer, int /*n*/) {
  auto tables = camera.pipeline.DefectPositions().value_or(std::vector<std::vector<OrvexPoint>>{});
  // The answer has one 32-bit count for each of the model's `defectnum` tables, even when the
  // pipeline has fewer or none. With `defectnum` 3 and a single table of 5 points, the buffer gets
  // 5, 0, 0 in twelve bytes.
  tables.resize(camera.model.defectnum);
  auto* counts = static_cast<uint8_t*>(buffer);
  for (size_t i = 0; i < tables.size(); ++i)
    Give(counts + i * sizeof(uint32_t), static_cast<uint32_t>(tables[i].size()));
  return S_OK;
}

HRESULT IsFormatExcluded(CameraCore& camera, void* /*buffer*/, int code) {
  const std::optional<PixelFormat> format = ToPixelFormat(code);
  // S_OK means that the format is known but not available at the current resolution. An unknown
  // code gives S_FALSE, as an available format does. Both are success codes, so callers must
  // compare the value itself.
  return format && !camera.device.IsFormatAvailable(*format, camera.stream.VideoResolution()) ? S_OK : S_FALSE;
}

HRESULT ReadExcludedFormats(CameraCore& camera, void* buffer, int resolution) {
  // The conversion turns a negative index into a large one, so a single comparison refuses both
  // ends.
  if (static_cast<uint32_t>(resolution) >= camera.model.previewCount) return E_INVALIDARG;
  return GiveList(buffer, camera.device.bEpfList(static_cast<uint8_t>(resolution)));
}

HRESULT ReadStillRatio(CameraCore& camera, void* buffer, int index) {
  if (static_cast<uint32_t>(index) >= camera.model.stillnum) return E_INVALIDARG;
  if (!buffer) return E_POINTER;
  // A model without a still table of its own takes the ratio from the preview table, at the same
  // index.
  const ResolutionRecord& still =
      (camera.model.stillTable ? camera.model.stillTable : camera.model.resolutionTable)[index];
  return Give(buffer, std::array{still.numerator, still.denominator});
}

// `Pointer` is `void*` for values that are read and `const void*` for values that are written, so
// a writer cannot change the caller's data by accident.
template <typename Pointer>
struct NamedValue {
  std::string_view name;
  // The meaning of `n` depends on the name: a length for "defect", an address for "fpga", an index
  // for "stillratio", and some rows ignore it.
  HRESULT (*access)(CameraCore&, Pointer data, int n);
  bool needsData = true;  ///< A null pointer is refused before `access` is called.
};

// Rows with `false` either ignore the buffer, as "checkepf" does, or test it themselves after
// other checks, so a bad index is reported before a null pointer.
constexpr NamedValue<void*> kReadable[] = {
    {"cls", [](CameraCore& camera, void* buffer, int) { return GiveText(buffer, camera.model.modelCode); }},
    {"stat", [](CameraCore& camera, void* buffer, int) { return Give(buffer, camera.stream.GetFrameStats()); }},
    {"colormatrix", [](CameraCore& camera, void* buffer, int) { return Give(buffer, camera.model.colorMatrix); }},
    {"wbgain", [](CameraCore& camera, void* buffer, int) { return Give(buffer, camera.model.wbGains); }},
    {"triggertimeout", ReadTriggerTimeouts},
    {"fpgaversion", ReadFpgaVersion},
    {"productiondate", ReadProductionDate},
    {"adoffset", GRdAdOffset},
    {"fpga", ReadRegister},
    {"defect", ReadDefectBlock},
    {"~defect", ReadDefectCounts},
    {"checkepf", IsFormatExcluded, false},
    {"epf", ReadExcludedFormats, false},
    {"ispoffset", [](CameraCore& camera, void* buffer, int) { return GiveList(buffer, camera.device.bIspOffset()); },
     false},
    {"stillratio", ReadStillRatio, false},
};

// ---- Values that are written ----

HRESULT SuspendFrameRateLimit(CameraCore& camera, const void* /*data*/, int suspend) {
  // The switch arrives in the number and not in the data, which is why its row accepts a null
  // pointer.
  camera.intake.rate().SetDisabled(suspend != 0);
  return S_OK;
}

HRESULT WriteDefectBlock(CameraCore& camera, const void* data, int length) {
  return length < 0 ? E_INVALIDARG : camera.device.bWriteDefect(BytesAt(data, static_cast<size_t>(length)));
}

HRESULT WriteRegister(CameraCore& camera, const void* data, int /*n*/) {
  const auto* words = static_cast<const uint8_t*>(data);
  // The data is four bytes, address first and then value, each with the low byte first: 30 30 01
  // 00 writes 1 to register 0x3030. Reading differs, as it takes the address from the number.
  return camera.device.bWriteReg(LoadLe<uint16_t>(words), LoadLe<uint16_t>(words + sizeof(uint16_t)));
}

// "adoffset" just stores the value, while "~adoffset" can also apply it to the device.
constexpr NamedValue<const void*> kWritable[] = {
    {"framerate", SuspendFrameRateLimit, false},
    {"adoffset", GWrAdOffset},
    {"~adoffset", WriteAndApplyAdOffset},
    {"defect", WriteDefectBlock},
    {"fpga", WriteRegister},
};

}  // namespace

HRESULT BaseImpl::query_Capability(const char* name) {
  // A null name is treated like an unknown one and gives E_INVALIDARG, unlike in the two calls
  // below.
  const Question* question = name ? FindByName(kQuestions, name) : nullptr;
  return question ? question->answer(camera_) : E_INVALIDARG;
}

HRESULT BaseImpl::query_Name(const char* name, void* buffer, int n) {
  if (!name) return E_POINTER;
  const auto* value = FindByName(kReadable, name);
  // The table comes first, so a name listed there hides the same name of the device. Unknown names
  // go to the device with the buffer unchecked. A success may be a positive byte count, as
  // `GiveList` returns.
  if (!value) return device_->bQueryName(name, buffer, n);
  return value->needsData && !buffer ? E_POINTER : value->access(camera_, buffer, n);
}

HRESULT BaseImpl::set_Name(const char* name, const void* data, int n) {
  if (!name) return E_POINTER;
  const auto* value = FindByName(kWritable, name);
  // Unknown names go on to the device, as in `query_Name`, and here too the pointer is not checked
  // first.
  if (!value) return device_->bSetName(name, data, n);
  return value->needsData && !data ? E_POINTER : value->access(camera_, data, n);
}

}  // namespace orvex
