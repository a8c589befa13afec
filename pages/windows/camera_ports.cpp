/*
 * Carries the requests of the settings pages to the camera that `device_` holds, and turns its
 * HRESULTs and narrow integers into optionals and plain ints. The camera pointer is fetched anew
 * on each call, so with no camera reads give nothing or a fallback and writes have no effect. Most
 * setters drop the camera's result; a page learns the outcome by reading again. Presets and still
 * sizes go through interfaces of their own, and a few numbers live in `settings_`. The function at
 * the end serves preset files on disk and needs no camera.
 */
#include "pages/windows/camera_ports.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "common/preset_codec.h"

namespace orvex::pages {
namespace {

// S_FALSE is 1 and passes as success, so a method that answers yes or no through S_OK and S_FALSE
// must be compared with S_OK, as in IsMono.
bool Ok(HRESULT result) { return result >= 0; }

}  // namespace

bool CameraPorts::IsMono() {
  ICam* camera = device_.Camera();
  return camera && camera->get_MonoMode() == S_OK;
}

// Nonzero is folded to on, so the answer does not tell apart different nonzero modes of the
// camera.
std::optional<bool> CameraPorts::AutoExposure() {
  int on = 0;
  if (ICam* camera = device_.Camera(); camera && Ok(camera->get_AutoExpoEnable(&on))) return on != 0;
  return std::nullopt;
}

void CameraPorts::SetAutoExposure(bool on) {
  if (ICam* camera = device_.Camera()) camera->put_AutoExpoEnable(on ? 1 : 0);
}

std::optional<int> CameraPorts::Target() {
  unsigned short target = 0;
  if (ICam* camera = device_.Camera(); camera && Ok(camera->get_AutoExpoTarget(&target))) return target;
  return std::nullopt;
}

// The camera takes 16 bits: callers must pass 0 to 65535, since the cast turns 65536 into 0.
void CameraPorts::SetTarget(int target) {
  if (ICam* camera = device_.Camera()) camera->put_AutoExpoTarget(static_cast<unsigned short>(target));
}

// All three numbers come from one call, in the camera's order, so the range is either complete or
// missing.
std::optional<std::array<unsigned, 3>> CameraPorts::TimeRange() {
  std::array<unsigned, 3> range{};
  if (ICam* camera = device_.Camera(); camera && Ok(camera->get_ExpTimeRange(&range[0], &range[1], &range[2])))
    return range;
  return std::nullopt;
}

std::optional<unsigned> CameraPorts::Time() {
  unsigned time = 0;
  if (ICam* camera = device_.Camera(); camera && Ok(camera->get_ExpoTime(&time))) return time;
  return std::nullopt;
}

void CameraPorts::SetTime(unsigned microseconds) {
  if (ICam* camera = device_.Camera()) camera->put_ExpoTime(microseconds);
}

std::optional<unsigned> CameraPorts::RealTime() {
  unsigned time = 0;
  if (ICam* camera = device_.Camera(); camera && Ok(camera->get_RealExpoTime(&time))) return time;
  return std::nullopt;
}

std::optional<std::array<int, 3>> CameraPorts::GainRange() {
  unsigned short low = 0, high = 0, initial = 0;
  if (ICam* camera = device_.Camera(); camera && Ok(camera->get_ExpoAGainRange(&low, &high, &initial)))
    return std::array<int, 3>{low, high, initial};
  return std::nullopt;
}

std::optional<int> CameraPorts::Gain() {
  unsigned short gain = 0;
  if (ICam* camera = device_.Camera(); camera && Ok(camera->get_ExpoAGain(&gain))) return gain;
  return std::nullopt;
}

void CameraPorts::SetGain(int gain) {
  if (ICam* camera = device_.Camera()) camera->put_ExpoAGain(static_cast<unsigned short>(gain));
}

// A value of 0 is a real answer, distinct from the empty result for a missing camera or a refused
// option. Get and Status also read through here.
std::optional<int> CameraPorts::Option(unsigned id) {
  int value = 0;
  if (ICam* camera = device_.Camera(); camera && Ok(camera->get_Option(id, &value))) return value;
  return std::nullopt;
}

void CameraPorts::SetOption(unsigned id, int value) {
  if (ICam* camera = device_.Camera()) camera->put_Option(id, value);
}

std::optional<std::pair<unsigned, int>> CameraPorts::MaxAutoTimeGain() {
  unsigned time = 0;
  unsigned short gain = 0;
  if (ICam* camera = device_.Camera(); camera && Ok(camera->get_MaxAutoExpoTimeAGain(&time, &gain)))
    return std::pair<unsigned, int>{time, gain};
  return std::nullopt;
}

// Time and gain travel as a pair: to change one, pass the other as MaxAutoTimeGain reports it, or
// it is overwritten too.
void CameraPorts::SetMaxAutoTimeGain(unsigned microseconds, int gain) {
  if (ICam* camera = device_.Camera())
    camera->put_MaxAutoExpoTimeAGain(microseconds, static_cast<unsigned short>(gain));
}

// Returns one number for the plain values, temperature and tint for TempTint, and three for the
// gains and offsets. The result starts as E_FAIL, so a value that matches no case reads as
// nothing.
std::optional<std::vector<int>> CameraPorts::Read(pages::ColourValue value) {
  ICam* camera = device_.Camera();
  if (!camera) return std::nullopt;
  using pages::ColourValue;
  int one = 0;
  HRESULT result = E_FAIL;
  switch (value) {
    case ColourValue::Hue: result = camera->get_Hue(&one); break;
    case ColourValue::Saturation: result = camera->get_Saturation(&one); break;
    case ColourValue::Brightness: result = camera->get_Brightness(&one); break;
    case ColourValue::Contrast: result = camera->get_Contrast(&one); break;
    case ColourValue::Gamma: result = camera->get_Gamma(&one); break;
    case ColourValue::TempTint: {
      int temperature = 0, tint = 0;
      if (!Ok(camera->get_TempTint(&temperature, &tint))) return std::nullopt;
      return std::vector{temperature, tint};
    }
    case ColourValue::WhiteBalanceGain: {
      int gain[3] = {};
      if (!Ok(camera->get_WhiteBalanceGain(gain))) return std::nullopt;
      return std::vector{gain[0], gain[1], gain[2]};
    }
    case ColourValue::BlackBalance: {
      unsigned short offset[3] = {};
      if (!Ok(camera->get_BlackBalance(offset))) return std::nullopt;
      return std::vector<int>{offset[0], offset[1], offset[2]};
    }
  }
  if (!Ok(result)) return std::nullopt;
  return std::vector{one};
}

// Takes the numbers in the layout Read returns. Too few are ignored as a whole rather than filled
// up: TempTint with one number writes nothing. Extra numbers are skipped.
void CameraPorts::Write(pages::ColourValue value, std::span<const int> numbers) {
  ICam* camera = device_.Camera();
  if (!camera || numbers.empty()) return;
  using pages::ColourValue;
  switch (value) {
    case ColourValue::Hue: camera->put_Hue(numbers[0]); break;
    case ColourValue::Saturation: camera->put_Saturation(numbers[0]); break;
    case ColourValue::Brightness: camera->put_Brightness(numbers[0]); break;
    case ColourValue::Contrast: camera->put_Contrast(numbers[0]); break;
    case ColourValue::Gamma: camera->put_Gamma(numbers[0]); break;
    case ColourValue::TempTint:
      if (numbers.size() >= 2) camera->put_TempTint(numbers[0], numbers[1]);
      break;
    case ColourValue::WhiteBalanceGain:
      if (numbers.size() >= 3) {
        const int gain[3] = {numbers[0], numbers[1], numbers[2]};
        camera->put_WhiteBalanceGain(gain);
      }
      break;
    case ColourValue::BlackBalance:
      if (numbers.size() >= 3) {
        const unsigned short offset[3] = {static_cast<unsigned short>(numbers[0]),
                                          static_cast<unsigned short>(numbers[1]),
                                          static_cast<unsigned short>(numbers[2])};
        camera->put_BlackBalance(offset);
      }
      break;
  }
}

// Starts the camera's own adjustment for the three balance values and does nothing for the rest.
// The numbers found are not returned here, so a page has to Read them.
void CameraPorts::Once(pages::ColourValue value) {
  ICam* camera = device_.Camera();
  if (!camera) return;
  if (value == pages::ColourValue::TempTint) camera->AwbOnce(nullptr, nullptr);
  if (value == pages::ColourValue::WhiteBalanceGain) camera->AwbInit(nullptr, nullptr);
  if (value == pages::ColourValue::BlackBalance) camera->AbbOnce(nullptr, nullptr);
}

// The bounds 1 and 99 are given on reading; StorePercent writes its number as it comes.
int CameraPorts::StoredPercent() { return settings_.ReadRanged(L"AePercent", 1, 1, 99); }

void CameraPorts::StorePercent(int percent) { settings_.WriteDword(L"AePercent", static_cast<unsigned>(percent)); }

// The key must stay spelled exactly as in StoreInterval, or the stored interval is no longer
// found.
int CameraPorts::StoredInterval() {
  return settings_.ReadRanged(L"AwbContinous", 1000, pages::kIntervalMin, pages::kIntervalMax);
}

void CameraPorts::StoreInterval(int milliseconds) {
  settings_.WriteDword(L"AwbContinous", static_cast<unsigned>(milliseconds));
}

// Only a camera switched to deep data counts with its full bit depth: with a maximum of 12 bits
// the arguments are (true, 12) when deep and (false, 8) otherwise. With no camera the answer is
// the 8-bit limit, 255.
int CameraPorts::BlackLevelMax() {
  ICam* camera = device_.Camera();
  if (!camera) return 255;
  int high = 0;
  const bool deep = Ok(camera->get_BitDepth(&high)) && high != 0;
  return pages::BlackLevelMaximum(deep, deep ? camera->get_MaxBitDepth() : 8);
}

// Options go through Option, the other kinds through a camera call each. A failed call gives
// nothing, even if it wrote to `value`.
std::optional<int> CameraPorts::Get(pages::Setting setting) {
  ICam* camera = device_.Camera();
  if (!camera) return std::nullopt;
  using pages::SettingKind;
  int value = 0;
  HRESULT result = E_FAIL;
  switch (setting.kind) {
    case SettingKind::Option: return Option(setting.option);
    case SettingKind::Chrome: result = camera->get_Chrome(&value); break;
    case SettingKind::Frequency: result = camera->get_HZ(&value); break;
    case SettingKind::SkipMode: result = camera->get_Mode(&value); break;
    case SettingKind::HorizontalFlip: result = camera->get_HFlip(&value); break;
    case SettingKind::VerticalFlip: result = camera->get_VFlip(&value); break;
    case SettingKind::Negative: result = camera->get_Negative(&value); break;
    // The level has its own 16-bit variable because the call writes an unsigned short, not an int.
    case SettingKind::Speed: {
      unsigned short level = 0;
      result = camera->get_Speed(&level);
      value = level;
      break;
    }
  }
  if (!Ok(result)) return std::nullopt;
  return value;
}

// Nothing is returned: a page that must show the accepted value calls Get. Speed keeps only the
// low byte, so 300 would go out as 44.
void CameraPorts::Set(pages::Setting setting, int value) {
  ICam* camera = device_.Camera();
  if (!camera) return;
  using pages::SettingKind;
  switch (setting.kind) {
    case SettingKind::Option: camera->put_Option(setting.option, value); break;
    case SettingKind::Chrome: camera->put_Chrome(value); break;
    case SettingKind::Frequency: camera->put_HZ(value); break;
    case SettingKind::SkipMode: camera->put_Mode(value); break;
    case SettingKind::HorizontalFlip: camera->put_HFlip(value); break;
    case SettingKind::VerticalFlip: camera->put_VFlip(value); break;
    case SettingKind::Negative: camera->put_Negative(value); break;
    case SettingKind::Speed: camera->put_Speed(static_cast<unsigned short>(value & 0xFF)); break;
  }
  // The preview's rectangles stand in the image as the camera now shows it.
  if (setting.kind == SettingKind::HorizontalFlip || setting.kind == SettingKind::VerticalFlip) device_.Mirrored();
}

// Stays 0 without a camera, so a RadioPage whose row needs a flag refuses clicks then.
uint64_t CameraPorts::ModelFlags() {
  uint64_t flags = 0;
  if (ICam* camera = device_.Camera()) camera->get_ModelFlags(&flags);
  return flags;
}

// Read and Write both ask this to choose between the plain level range call and its V2 form. A
// failed flag query counts as having no modes.
bool CameraPorts::HasModes() const {
  ICam* camera = device_.Camera();
  uint64_t flags = 0;
  return camera && Ok(camera->get_ModelFlags(&flags)) && (flags & ORVEX_FLAG_HARDWARE_LEVEL_RANGE) != 0;
}

// Nonzero chrome is gray, as in the radio table where "&Gray" carries 1.
std::optional<bool> CameraPorts::Grey() {
  int on = 0;
  if (ICam* camera = device_.Camera(); camera && Ok(camera->get_Chrome(&on))) return on != 0;
  return std::nullopt;
}

// The V2 call also delivers a mode and an area. They are received only because the call fills
// them; Mode asks for the mode separately.
std::optional<pages::LevelRange> CameraPorts::Read() {
  ICam* camera = device_.Camera();
  if (!camera) return std::nullopt;
  pages::LevelRange range;
  HRESULT result = E_FAIL;
  if (HasModes()) {
    unsigned short mode = 0;
    OrvexRect area{};
    result = camera->get_LevelRangeV2(&mode, &area, range.low.data(), range.high.data());
  } else {
    result = camera->get_LevelRange(range.low.data(), range.high.data());
  }
  if (!Ok(result)) return std::nullopt;
  return range;
}

std::optional<pages::LevelMode> CameraPorts::Mode() {
  ICam* camera = device_.Camera();
  if (!camera) return std::nullopt;
  pages::LevelRange range;
  unsigned short mode = 0;
  OrvexRect area{};
  if (!Ok(camera->get_LevelRangeV2(&mode, &area, range.low.data(), range.high.data()))) return std::nullopt;
  // Passing through `short` restores the sign: 0xFFFF becomes -1 instead of 65535. Write makes the
  // reverse conversion.
  return static_cast<pages::LevelMode>(static_cast<short>(mode));
}

// Without hardware modes `mode` is dropped and the range alone is written.
void CameraPorts::Write(pages::LevelMode mode, const pages::LevelRange& range) {
  ICam* camera = device_.Camera();
  if (!camera) return;
  if (!HasModes()) {
    camera->put_LevelRange(range.low.data(), range.high.data());
    return;
  }
  const auto code = static_cast<unsigned short>(static_cast<int>(mode));
  // In these two modes the camera gets no range, so `range` has no effect; the other modes carry
  // it along.
  if (mode == pages::LevelMode::Once || mode == pages::LevelMode::Continuous)
    camera->put_LevelRangeV2(code, nullptr, nullptr, nullptr);
  else
    camera->put_LevelRangeV2(code, nullptr, range.low.data(), range.high.data());
}

void CameraPorts::Auto() {
  if (ICam* camera = device_.Camera()) camera->LevelRangeAuto();
}

namespace {

// The first call counts the terminator: "abc" gives 4, so the string holds 3 and the second call's
// null lands on the string's own terminator. Empty text gives 1 and a failed count 0; both yield
// an empty string.
std::wstring Wide(const std::string& text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring wide(length > 0 ? length - 1 : 0, L'\0');
  if (length > 1) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), length);
  return wide;
}

}  // namespace

// The same option value seen as unsigned, so that its bits can be tested: -1 reads as 0xFFFFFFFF.
std::optional<unsigned> CameraPorts::Status(unsigned option) {
  if (const auto value = Option(option)) return static_cast<unsigned>(*value);
  return std::nullopt;
}

// Reports whether the camera took the value, which SetOption does not tell.
bool CameraPorts::SetStatus(unsigned option, unsigned value) {
  ICam* camera = device_.Camera();
  return camera && Ok(camera->put_Option(option, static_cast<int>(value)));
}

void CameraPorts::Capture(pages::Calibration calibration) {
  ICam* camera = device_.Camera();
  if (!camera) return;
  switch (calibration) {
    case pages::Calibration::FlatField: camera->FfcOnce(); break;
    case pages::Calibration::DarkField: camera->DfcOnce(); break;
    case pages::Calibration::FixedPattern: camera->FpncOnce(); break;
  }
}

// Returns 0 on success and a negative number otherwise. `mismatch` is written only once a camera
// was asked, so the caller must give it a starting value.
int CameraPorts::Import(pages::Calibration calibration, const std::string& path, bool& mismatch) {
  ICam* camera = device_.Camera();
  if (!camera) return E_FAIL;
  const std::wstring file = Wide(path);
  HRESULT result = E_FAIL;
  switch (calibration) {
    case pages::Calibration::FlatField: result = camera->FfcImport(file.c_str()); break;
    case pages::Calibration::DarkField: result = camera->DfcImport(file.c_str()); break;
    case pages::Calibration::FixedPattern: result = camera->FpncImport(file.c_str()); break;
  }
  // E_INVALIDARG is singled out as the mismatch, so the caller can tell it from other failures,
  // which share the result -1.
  mismatch = result == E_INVALIDARG;
  return Ok(result) ? 0 : -1;
}

int CameraPorts::Export(pages::Calibration calibration, const std::string& path) {
  ICam* camera = device_.Camera();
  if (!camera) return -1;
  const std::wstring file = Wide(path);
  HRESULT result = E_FAIL;
  switch (calibration) {
    case pages::Calibration::FlatField: result = camera->FfcExport(file.c_str()); break;
    case pages::Calibration::DarkField: result = camera->DfcExport(file.c_str()); break;
    case pages::Calibration::FixedPattern: result = camera->FpncExport(file.c_str()); break;
  }
  return Ok(result) ? 0 : -1;
}

// Probes by the kind of failure: just E_NOTIMPL means there is no shutter, and another error still
// counts as having one. No value is wanted, hence the null.
bool CameraPorts::HasShutter() {
  ICam* camera = device_.Camera();
  return camera && camera->get_Option(pages::kOptionMechanicalShutter, nullptr) != E_NOTIMPL;
}

void CameraPorts::SetShutter(int value) { SetOption(pages::kOptionMechanicalShutter, value); }

// Each setting name keeps its own count. The bounds match the 1 to 99 of the quantity box in the
// calibration view.
int CameraPorts::StoredQuantity(const wchar_t* setting) { return settings_.ReadRanged(setting, 5, 1, 99); }

void CameraPorts::StoreQuantity(const wchar_t* setting, int frames) {
  settings_.WriteDword(setting, static_cast<unsigned>(frames));
}

void CameraPorts::ShowMessage(const std::string& text, const std::string& caption, bool error) {
  MessageBoxW(owner_, Wide(text).c_str(), Wide(caption).c_str(), MB_OK | (error ? MB_ICONERROR : MB_ICONWARNING));
}

// A record that cannot be read is left out without a gap, and a missing preset interface gives an
// empty list.
std::vector<pages::PresetRecord> CameraPorts::Records() {
  std::vector<pages::PresetRecord> records;
  const Held<IPreset> presets = Presets();
  if (!presets) return records;
  const int count = presets->get_Count();
  for (int index = 0; index < count; ++index) {
    pages::PresetRecord record;
    if (presets->get_Record(index, record.bytes.data()) >= 0) records.push_back(record);
  }
  return records;
}

int CameraPorts::Save(const std::u16string& name) {
  const Held<IPreset> presets = Presets();
  return presets ? presets->SaveAs(name.c_str()) : -1;
}

int CameraPorts::Load(int index) {
  const Held<IPreset> presets = Presets();
  return presets ? presets->Load(index) : -1;
}

int CameraPorts::Overwrite(int index) {
  const Held<IPreset> presets = Presets();
  return presets ? presets->Overwrite(index) : -1;
}

// Joins the records end to end, as the call takes one block and a count of records, not of bytes.
int CameraPorts::SetAll(const std::vector<pages::PresetRecord>& records) {
  const Held<IPreset> presets = Presets();
  if (!presets) return -1;
  std::vector<uint8_t> block;
  for (const pages::PresetRecord& record : records) block.insert(block.end(), record.bytes.begin(), record.bytes.end());
  return presets->put_All(block.data(), static_cast<int>(records.size()));
}

// The buffer starts zeroed, and the text ends at the first null. An empty result can mean no
// presets, a failed call or an empty name.
std::u16string CameraPorts::Head() {
  const Held<IPreset> presets = Presets();
  char16_t owner[ORVEX_MAX_TEXT] = {};
  if (!presets || presets->get_Name(owner) < 0) return {};
  return owner;
}

// As in HasShutter, an option that fails with another error still counts as present, although
// Option returns nothing for it.
bool CameraPorts::HasOption(unsigned id) {
  int value = 0;
  ICam* camera = device_.Camera();
  return camera && camera->get_Option(id, &value) != E_NOTIMPL;
}

int CameraPorts::Capability(const char* name) {
  ICam* camera = device_.Camera();
  return camera ? camera->query_Capability(name) : 0;
}

int CameraPorts::MaxBitDepth() {
  ICam* camera = device_.Camera();
  return camera ? camera->get_MaxBitDepth() : 0;
}

// A switch, not a count: BlackLevelMax takes nonzero as deep, and MaxBitDepth gives the number of
// bits.
std::optional<int> CameraPorts::BitDepth() {
  int deep = 0;
  if (ICam* camera = device_.Camera(); camera && Ok(camera->get_BitDepth(&deep))) return deep;
  return std::nullopt;
}

void CameraPorts::SetBitDepth(int deep) {
  if (ICam* camera = device_.Camera()) camera->put_BitDepth(deep);
}

// Index -1 asks for the count, then 0 upward for each code; a count of 3 makes four calls. One
// failed code discards the list, so a caller is not handed a partial one.
std::optional<std::vector<int>> DeviceFormatsOf(ICam& camera) {
  unsigned count = 0;
  if (!Ok(camera.get_DeviceValue(-1, &count))) return std::nullopt;
  std::vector<int> formats;
  // The index is a signed byte: no device lists more.
  for (unsigned index = 0; index < std::min(count, 127u); ++index) {
    unsigned code = 0;
    if (!Ok(camera.get_DeviceValue(static_cast<signed char>(index), &code))) return std::nullopt;
    formats.push_back(static_cast<int>(code));
  }
  return formats;
}

std::optional<std::vector<int>> CameraPorts::DeviceFormats() {
  ICam* camera = device_.Camera();
  return camera ? DeviceFormatsOf(*camera) : std::nullopt;
}

// Goes by any nonzero answer to the named query; with no camera no format is allowed.
bool CameraPorts::FormatAllowed(int code) {
  ICam* camera = device_.Camera();
  return camera && camera->query_Name("checkepf", nullptr, code) != 0;
}

std::optional<bool> CameraPorts::Cooler() {
  int on = 0;
  if (ICam* camera = device_.Camera(); camera && Ok(camera->get_TEC(&on))) return on != 0;
  return std::nullopt;
}

void CameraPorts::SetCooler(bool on) {
  if (ICam* camera = device_.Camera()) camera->put_TEC(on ? 1 : 0);
}

std::optional<int> CameraPorts::CoolerTarget() {
  int target = 0;
  if (ICam* camera = device_.Camera(); camera && Ok(camera->get_TECTarget(&target))) return target;
  return std::nullopt;
}

void CameraPorts::SetCoolerTarget(int target) {
  if (ICam* camera = device_.Camera()) camera->put_TECTarget(target);
}

std::optional<int> CameraPorts::Fan() {
  unsigned short speed = 0;
  if (ICam* camera = device_.Camera(); camera && Ok(camera->get_Fan(&speed))) return speed;
  return std::nullopt;
}

// A negative answer, as a failed HRESULT would be, is raised to 0, so the maximum is never below
// 0. MaxSpeed does the same.
int CameraPorts::FanMax() {
  ICam* camera = device_.Camera();
  return camera ? std::max<int>(camera->get_FanMaxSpeed(), 0) : 0;
}

void CameraPorts::SetFan(int speed) {
  if (ICam* camera = device_.Camera()) camera->put_Fan(speed);
}

std::optional<pages::FrameCounts> CameraPorts::FrameRate() {
  pages::FrameCounts counts;
  if (ICam* camera = device_.Camera();
      camera && Ok(camera->get_FrameRate(&counts.frames, &counts.milliseconds, &counts.total)))
    return counts;
  return std::nullopt;
}

std::optional<int> CameraPorts::Temperature() {
  short temperature = 0;
  if (ICam* camera = device_.Camera(); camera && Ok(camera->get_Temperature(&temperature))) return temperature;
  return std::nullopt;
}

int CameraPorts::MaxSpeed() {
  ICam* camera = device_.Camera();
  return camera ? std::max<int>(camera->get_MaxSpeed(), 0) : 0;
}

std::optional<bool> CameraPorts::Negative() {
  if (const auto on = Get({pages::SettingKind::Negative})) return *on != 0;
  return std::nullopt;
}

// Sink and context are passed on as they are and must stay valid while the hook is on. They are
// handed over again when turning off, with 0 as the last argument.
void CameraPorts::WatchHistograms(Sink sink, void* context, bool on) {
  if (const Held<IInternal> internal = Part<IInternal>()) internal->SetHistogramHook(sink, context, on ? 3 : 0);
}

void CameraPorts::Warn(const std::string& text) {
  MessageBoxW(owner_, Wide(text).c_str(), L"Error", MB_OK | MB_ICONWARNING);
}

std::optional<unsigned> CameraPorts::VideoIndex() {
  unsigned index = 0;
  if (ICam* camera = device_.Camera(); camera && Ok(camera->get_eSize(&index))) return index;
  return std::nullopt;
}

std::optional<std::pair<int, int>> CameraPorts::VideoSize(unsigned index) {
  int width = 0, height = 0;
  if (ICam* camera = device_.Camera(); camera && Ok(camera->get_Resolution(index, &width, &height)))
    return std::pair{width, height};
  return std::nullopt;
}

// Hands back the camera's own result, so the caller can judge the failure; a missing camera gives
// E_UNEXPECTED.
int CameraPorts::SetVideoIndex(unsigned index) {
  ICam* camera = device_.Camera();
  return camera ? camera->put_eSize(index) : E_UNEXPECTED;
}

// The still size is held by a separate interface; without it this gives nothing, StillCount gives
// 0 and SetStillIndex gives E_UNEXPECTED.
std::optional<unsigned> CameraPorts::StillIndex() {
  unsigned index = 0;
  if (const Held<IStillImage> still = Part<IStillImage>(); still && Ok(still->get_eStillSize(&index))) return index;
  return std::nullopt;
}

int CameraPorts::StillCount() {
  const Held<IStillImage> still = Part<IStillImage>();
  return still ? still->get_StillResolutionNumber() : 0;
}

int CameraPorts::SetStillIndex(unsigned index) {
  const Held<IStillImage> still = Part<IStillImage>();
  return still ? still->put_eStillSize(index) : E_UNEXPECTED;
}

std::optional<std::pair<int, int>> CameraPorts::FrameSize() {
  int width = 0, height = 0;
  if (ICam* camera = device_.Camera(); camera && Ok(camera->get_Size(&width, &height))) return std::pair{width, height};
  return std::nullopt;
}

std::optional<pages::RoiRect> CameraPorts::Region() {
  OrvexRect rect{};
  if (ICam* camera = device_.Camera(); camera && Ok(camera->get_AuxRect(&rect)))
    return pages::RoiRect{rect.left, rect.top, rect.right, rect.bottom};
  return std::nullopt;
}

// Fields are matched by position: left, top, right, bottom, the order in which Region reads them.
void CameraPorts::SetRegion(const pages::RoiRect& region) {
  const OrvexRect rect{region.left, region.top, region.right, region.bottom};
  if (ICam* camera = device_.Camera()) camera->put_AuxRect(&rect);
}

void CameraPorts::MarkRegion(bool on) {
  if (ICam* camera = device_.Camera()) camera->put_PipelineFlag(on ? 1 : 0);
}

// Bridges two record types of the same name, the page's byte array and the store's struct, by
// copying sizeof the store's struct; the byte array must be at least that large. The returned
// functions keep no reference to locals of this call.
PresetFiles PresetFilesOnDisk() {
  const auto toStore = [](const std::vector<PresetRecord>& records) {
    std::vector<::orvex::PresetRecord> stored(records.size());
    for (size_t index = 0; index < records.size(); ++index)
      std::memcpy(&stored[index], records[index].bytes.data(), sizeof(::orvex::PresetRecord));
    return stored;
  };
  PresetFiles files;
  // Returns the failing status as a number and then leaves `records` untouched.
  files.read = [](const std::string& path, const std::u16string& head, std::vector<PresetRecord>& records) {
    std::vector<::orvex::PresetRecord> stored;
    const PresetStatus status = PresetImportFile(std::filesystem::u8path(path), head, stored);
    if (status != PresetStatus::Ok) return static_cast<int>(status);
    records.assign(stored.size(), {});
    for (size_t index = 0; index < stored.size(); ++index)
      std::memcpy(records[index].bytes.data(), &stored[index], sizeof(::orvex::PresetRecord));
    return 0;
  };
  // Captures `toStore` by copy, since the function outlives the local it comes from. An empty
  // image signals that none could be made.
  files.make = [toStore](const std::u16string& head,
                         const std::vector<PresetRecord>& records) -> std::optional<std::vector<uint8_t>> {
    std::vector<uint8_t> image = make_preset_blob(toStore(records), head);
    if (image.empty()) return std::nullopt;
    return image;
  };
  // CREATE_ALWAYS empties an existing file on opening, and a share mode of 0 keeps others from
  // opening it meanwhile.
  files.write = [](const std::string& path, const std::vector<uint8_t>& image) {
    const HANDLE file = CreateFileW(std::filesystem::u8path(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return kFileNotOpened;
    DWORD written = 0;
    // The byte count is checked as well, so a write that reports success but stores fewer bytes
    // counts as failed.
    const bool whole =
        WriteFile(file, image.data(), static_cast<DWORD>(image.size()), &written, nullptr) && written == image.size();
    // CloseHandle stands first so that it runs even after a failed write; its own failure also
    // gives -1.
    return CloseHandle(file) && whole ? 0 : -1;
  };
  return files;
}

}  // namespace orvex::pages
