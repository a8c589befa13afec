/*
 * Plays a camera of one of three families from memory. The constructor fills two maps from the
 * family's table, one of its own properties and one of standard controls; the getters and setters
 * work on these, clamping what is written. Some writes do more: for a sam device, automatic
 * exposure also changes the flags of the standard exposure, and the flat field has its own small
 * state machine. Levels or a balance asked for once wait until `Step` finishes them. One lock
 * guards the maps, the flat field and the listener.
 */
#include "viewer/libs/kavrel/simulated_family.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string_view>
#include <utility>

#include "common/byte_io.h"
#include "common/file_io.h"

namespace skylarq::kavrel {
namespace {

// The range lists the minimum, the maximum and the initial value: {1, 999, 16} starts at 16.
struct Row {
  unsigned id;
  PropertyRange range;
};

/// The range of levels in the pictures of a simulated sam device.
constexpr unsigned kDarkest = 20, kBrightest = 230;

constexpr Row kFbs[] = {
    {fbs::kAutoExposure, {0, 1, 0}},   {fbs::kBalanceMode, {0, 2, 1}},    {fbs::kExposureMs, {1, 999, 16}},
    {fbs::kGain, {0, 63, 0}},          {fbs::kSaturation, {0, 15, 8}},    {fbs::kContrast, {0, 15, 8}},
    {fbs::kTarget, {0, 19, 9}},        {fbs::kRed, {0, 63, 18}},          {fbs::kBlue, {0, 63, 20}},
    {fbs::kGamma, {0, 63, 32}},        {fbs::kFlipHorizontal, {0, 1, 0}}, {fbs::kFlipVertical, {0, 1, 0}},
    {fbs::kSharpness, {0, 7, 3}},      {fbs::kDenoise, {0, 7, 5}},        {fbs::kColourMode, {0, 2, 0}},
    {fbs::kMainsFrequency, {0, 2, 0}},
};

// These rows are those of the newer generations. For older ones the constructor removes or
// replaces some, and it overwrites the generation in any case.
constexpr Row kHis[] = {
    {his::kFlipHorizontal, {0, 1, 0}}, {his::kFlipVertical, {0, 1, 0}},   {his::kTarget, {16, 235, 120}},
    {his::kDenoise, {0, 100, 0}},      {his::kBalanceMode, {0, 2, 1}},    {his::kExposureMs, {1, 2000, 30}},
    {his::kAutoExposure, {0, 1, 1}},   {his::kGeneration, {10, 10, 10}},  {his::kSharpness, {0, 100, 50}},
    {his::kSaturation, {0, 255, 128}}, {his::kGamma, {20, 180, 100}},     {his::kContrast, {-100, 100, 0}},
    {his::kBrightness, {-64, 64, 0}},  {his::kMainsFrequency, {0, 2, 2}}, {his::kRed, {0, 255, 128}},
    {his::kGreen, {0, 255, 128}},      {his::kBlue, {0, 255, 128}},       {his::kHue, {-180, 180, 0}},
    {his::kGrey, {0, 1, 0}},           {his::kBitRate, {0, 3, 0}},        {his::kLightSource, {0, 5, 0}},
};

// The range of `kLevelsOnce` holds nothing but 0, so a write to it leaves no trace in the value;
// `Put` notes the request in `levelsAsked_` instead.
constexpr Row kSam[] = {
    {sam::kGain, {100, 1600, 100}},
    {sam::kExposureUs, {50, 2'000'000, 20'000}},
    {sam::kAutoExposure, {0, 1, 0}},
    {sam::kTarget, {0, 255, 48}},  // wider than the targets that the device aims at
    {sam::kBalanceMode, {0, 3, 0}},
    {sam::kRed, {0, 255, 128}},
    {sam::kGreen, {0, 255, 128}},
    {sam::kBlue, {0, 255, 128}},
    {sam::kFlipVertical, {0, 1, 0}},
    {sam::kFlipHorizontal, {0, 1, 0}},
    {sam::kLightSource, {0, 5, 0}},
    // The level ends, a byte per channel; all four high ends at 255 make the word -1.
    {sam::kLevelsOnce, {0, 0, 0}},
    {sam::kLevelsLow, {INT32_MIN, INT32_MAX, 0}},
    {sam::kLevelsHigh, {INT32_MIN, INT32_MAX, -1}},
    {sam::kFlatField, {INT32_MIN, INT32_MAX, 0}},
    {sam::kFlatFieldOnce, {0, 1, 0}},
};

/// The flat field's status word: the state in the low byte, the frames asked for in the third.
constexpr uint32_t kFlatFieldFrames = 0xFF000000;
// A state of 0, neither of these two, means that no flat field has been taken.
constexpr int kFlatFieldOn = 1;
constexpr int kFlatFieldOff = 2;
// Ten frames asked for stand in the word as 0x000A0000.
constexpr int kAskedShift = 16;

/// The file of a flat field: this mark, the width and height, then the background a grey byte a pixel, row by row.
constexpr std::string_view kFlatFieldMark = "SAMFFC01";
// 8 bytes of mark and two numbers of 4 make 16, so the file for 640x480 has 16 + 307200 = 307216
// bytes.
constexpr size_t kFlatFieldHeader = kFlatFieldMark.size() + 2 * sizeof(uint32_t);
/// The brightest of the simulated background, at its centre; it darkens towards the corners as a lens does.
constexpr int kBackgroundCentre = 200;

/// The standard exposure counts the base-2 logarithm of seconds: -5 is about 31 ms.
constexpr PropertyRange kStandardExposure{-13, 0, -5};
constexpr PropertyRange kHisGain{0, 100, 10};
/// Red 18 and blue 20, up to 63 each.
constexpr PropertyRange kPackedGains{0, 0x3F3F, 0x1412};

}  // namespace

// Takes no lock, as nobody else can know the object yet.
SimulatedFamilyDevice::SimulatedFamilyDevice(UvcFamily family, int hisGeneration) : family_(family) {
  const std::span<const Row> rows = family == UvcFamily::Fbs   ? std::span<const Row>(kFbs)
                                    : family == UvcFamily::His ? std::span<const Row>(kHis)
                                                               : std::span<const Row>(kSam);
  for (const Row& row : rows) properties_[row.id] = {row.range, row.range.initial};
  // The returns sort the families by their standard controls: fbs has none, sam has the exposure,
  // and his has the exposure and the gain.
  if (family == UvcFamily::Fbs) return;
  standard_[Standard::Exposure] = {kStandardExposure, {kStandardExposure.initial, kFlagManual}};
  if (family == UvcFamily::Sam) return;
  standard_[Standard::Gain] = {kHisGain, {kHisGain.initial, kFlagManual}};
  properties_[his::kGeneration] = {{hisGeneration, hisGeneration, hisGeneration}, hisGeneration};
  // Without a switch of its own, the device shows its automatic exposure in the flags of the
  // standard control, and starts with it on, as the table's row does for later generations.
  if (hisGeneration < his::kSwitchingGeneration) {
    properties_.erase(his::kAutoExposure);
    standard_[Standard::Exposure].value.flags = kFlagAuto;
  }
  // Tested apart from the check above, so a generation older than both marks gets both changes.
  // The packed property takes the place of the separate red and blue.
  if (hisGeneration < his::kNewerGeneration) {
    for (const unsigned id : {his::kRed, his::kGreen, his::kBlue, his::kHue, his::kBrightness}) properties_.erase(id);
    properties_[his::kPackedGains] = {kPackedGains, kPackedGains.initial};
  }
}

std::optional<int> SimulatedFamilyDevice::Get(unsigned id) {
  const std::scoped_lock hold(lock_);
  // Sam devices tell their automatic exposure through the standard control only.
  if (family_ == UvcFamily::Sam && id == sam::kAutoExposure) return std::nullopt;
  const auto found = properties_.find(id);
  return found == properties_.end() ? std::nullopt : std::optional(found->second.value);
}

std::optional<int> SimulatedFamilyDevice::Held(unsigned id) {
  const std::scoped_lock hold(lock_);
  const auto found = properties_.find(id);
  return found == properties_.end() ? std::nullopt : std::optional(found->second.value);
}

// A property that the device lacks is ignored without a word, and a value out of range is clamped:
// a gain of 99 on an fbs device becomes 63.
void SimulatedFamilyDevice::Put(unsigned id, int value) {
  const std::scoped_lock hold(lock_);
  const auto found = properties_.find(id);
  if (found == properties_.end()) return;
  // Must come before the clamp: what is written to these two is a command, not the value to keep.
  if (family_ == UvcFamily::Sam && (id == sam::kFlatField || id == sam::kFlatFieldOnce)) return PutFlatField(id, value);
  found->second.value = std::clamp(value, found->second.range.minimum, found->second.range.maximum);
  if (family_ == UvcFamily::Sam && id == sam::kLevelsOnce) levelsAsked_ = true;
  if (family_ == UvcFamily::Sam && id == sam::kAutoExposure) {
    // Keeps the standard control in step, since that is where a reader finds the state; `Get` does
    // not tell it for sam devices.
    standard_[Standard::Exposure].value.flags = value != 0 ? kFlagAuto : kFlagManual;
  }
}

/// Takes the flat field at once: its frames are asked for, then taken; it can be switched only once it is there.
void SimulatedFamilyDevice::PutFlatField(unsigned id, int value) {
  // The caller holds `lock_`, which is not recursive, so nothing here may call a method that takes
  // it.
  int& word = properties_[sam::kFlatField].value;
  const auto bits = static_cast<uint32_t>(value);
  if (id == sam::kFlatFieldOnce) {
    // Taking needs a count of frames asked for before. The new word has no count, so taking again
    // needs a new request, and the flat field starts switched off.
    if (value == 1 && (static_cast<uint32_t>(word) >> kAskedShift) != 0) {
      word = kFlatFieldOff;
      // The background as the frames showed it.
      flatWidth_ = width_;
      flatHeight_ = height_;
      // The cast comes before the product, so that it is computed in size_t and not in int.
      flatField_.resize(static_cast<size_t>(width_) * height_);
      // `reach` is the squared distance from the centre to a corner. At 640x480 it is 320² + 240²
      // = 160000, so the brightness falls from 200 at the centre to about 140 at the corner, 30
      // percent less.
      const double cx = width_ / 2.0, cy = height_ / 2.0, reach = cx * cx + cy * cy;
      for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
          const double dx = x - cx, dy = y - cy;
          flatField_[static_cast<size_t>(y) * width_ + x] =
              static_cast<uint8_t>(kBackgroundCentre * (1 - 0.3 * (dx * dx + dy * dy) / reach));
        }
      }
    }
  } else if ((bits & kFlatFieldFrames) == kFlatFieldFrames) {
    // The low byte of the command becomes the count, and the state is kept: 0xFF00000A on a word
    // of 1 gives 0x000A0001.
    word = static_cast<int>((static_cast<uint32_t>(word) & 0xFF) | (bits & 0xFF) << kAskedShift);
  } else if (word != 0) {
    // Replaces the whole word, so a count still standing in it goes too. A word of 0 does not get
    // here and stays 0.
    word = value != 0 ? kFlatFieldOn : kFlatFieldOff;
  }
}

std::optional<StandardValue> SimulatedFamilyDevice::GetStandard(Standard control) {
  const std::scoped_lock hold(lock_);
  const auto found = standard_.find(control);
  return found == standard_.end() ? std::nullopt : std::optional(found->second.value);
}

void SimulatedFamilyDevice::PutStandard(Standard control, int value, int flags) {
  const std::scoped_lock hold(lock_);
  const auto found = standard_.find(control);
  if (found == standard_.end()) return;
  // Only the value is clamped; the flags are kept as given.
  found->second.value = {std::clamp(value, found->second.range.minimum, found->second.range.maximum), flags};
}

std::optional<PropertyRange> SimulatedFamilyDevice::StandardRange(Standard control) {
  const std::scoped_lock hold(lock_);
  const auto found = standard_.find(control);
  return found == standard_.end() ? std::nullopt : std::optional(found->second.range);
}

void SimulatedFamilyDevice::Add(unsigned id, PropertyRange range) {
  const std::scoped_lock hold(lock_);
  // A property that is there already is replaced, and its value starts again at the initial one.
  properties_[id] = {range, range.initial};
}

void SimulatedFamilyDevice::SetRange(unsigned id, PropertyRange range) {
  const std::scoped_lock hold(lock_);
  const auto found = properties_.find(id);
  if (found == properties_.end()) return;
  // The value in force is kept where it fits and clamped where not: 999 in a new range up to 33
  // becomes 33. The initial value of the new range is not applied.
  found->second = {range, std::clamp(found->second.value, range.minimum, range.maximum)};
}

void SimulatedFamilyDevice::SetStandardRange(Standard control, PropertyRange range) {
  const std::scoped_lock hold(lock_);
  const auto found = standard_.find(control);
  if (found == standard_.end()) return;
  found->second.range = range;
  // The flags stay, so automatic exposure remains on or off through a change of range.
  found->second.value.value = std::clamp(found->second.value.value, range.minimum, range.maximum);
}

std::optional<PropertyRange> SimulatedFamilyDevice::Range(unsigned id) {
  // These devices tell no ranges.
  if (family_ == UvcFamily::Fbs) return std::nullopt;
  const std::scoped_lock hold(lock_);
  const auto found = properties_.find(id);
  return found == properties_.end() ? std::nullopt : std::optional(found->second.range);
}

bool SimulatedFamilyDevice::IsNegative() {
  const std::scoped_lock hold(lock_);
  return negative_;
}

void SimulatedFamilyDevice::SetNegative(bool on) {
  const std::scoped_lock hold(lock_);
  negative_ = on;
}

// A flat field already held keeps its own size, which is why that is stored apart from this one.
void SimulatedFamilyDevice::SetVideoSize(int width, int height) {
  const std::scoped_lock hold(lock_);
  width_ = width;
  height_ = height;
}

// The bytes are gathered under the lock and written after it is released, so a slow disk does not
// hold up the other methods. `ORVEX_E_UNEXPECTED` means that there is no flat field to write.
HRESULT SimulatedFamilyDevice::ExportFlatField(const std::filesystem::path& file) {
  orvex::ByteWriter out;
  {
    const std::scoped_lock hold(lock_);
    if (flatField_.empty()) return ORVEX_E_UNEXPECTED;
    out.Append(orvex::AsBytes(kFlatFieldMark))
        .Le<uint32_t>(static_cast<uint32_t>(flatWidth_))
        .Le<uint32_t>(static_cast<uint32_t>(flatHeight_))
        .Append(flatField_);
  }
  // The result of the write is true on an error, hence the order of the two codes.
  return orvex::WriteFileAtomically(file, out.View()) ? ORVEX_E_FAIL : ORVEX_S_OK;
}

// The file is read and checked before the lock is taken, and a file that is refused leaves the
// flat field as it was. The codes tell the cases apart: not readable, not a flat field, or one of
// another size than the video.
HRESULT SimulatedFamilyDevice::ImportFlatField(const std::filesystem::path& file) {
  orvex::Bytes contents;
  if (orvex::ReadWholeFile(file, contents)) return ORVEX_E_NOT_FOUND;
  orvex::ByteReader in(contents);
  const orvex::ByteSpan mark = in.Take(kFlatFieldMark.size());
  const auto width = in.Le<uint32_t>(), height = in.Le<uint32_t>();
  // `Ok` is tested first, so that a file shorter than the header fails before the subtraction
  // below could wrap around. The product is computed in 64 bits, which two 32-bit sides cannot
  // overflow.
  if (!in.Ok() || !std::ranges::equal(mark, orvex::AsBytes(kFlatFieldMark)) || width == 0 || height == 0 ||
      contents.size() - kFlatFieldHeader != static_cast<uint64_t>(width) * height) {
    return ORVEX_E_FAIL;
  }
  const std::scoped_lock hold(lock_);
  // Compared under the lock, as `SetVideoSize` may change the size at any time.
  if (width != static_cast<uint32_t>(width_) || height != static_cast<uint32_t>(height_)) return ORVEX_E_INVALIDARG;
  const orvex::ByteSpan background = in.Rest();
  flatField_.assign(background.begin(), background.end());
  flatWidth_ = width_;
  flatHeight_ = height_;
  // A flat field that comes from a file is there, and stays switched as it was.
  int& word = properties_[sam::kFlatField].value;
  if ((word & 0xFF) == 0) word = kFlatFieldOff;
  return ORVEX_S_OK;
}

void SimulatedFamilyDevice::SetHistogramListener(std::function<void(const Histograms&)> listener) {
  const std::scoped_lock hold(lock_);
  // An empty function ends the histograms, as `Step` tests for one.
  listener_ = std::move(listener);
}

// The listener is called with `lock_` held, so it must not call a method of this device that takes
// the lock: it would wait for itself. Devices of the other families do nothing here.
void SimulatedFamilyDevice::Step() {
  const std::scoped_lock hold(lock_);
  if (family_ != UvcFamily::Sam) return;
  // A picture of middling grey, whose levels once found stretch it.
  if (listener_) {
    Histograms histograms{};
    // The end of a fill is exclusive, so the + 1 includes the brightest level: levels 20 to 230
    // get 1, the rest stay 0.
    for (auto& channel : histograms) std::fill(channel.begin() + kDarkest, channel.begin() + kBrightest + 1, 1.0F);
    listener_(histograms);
  }
  // Clears the request as it reads it, so that one request is answered once.
  if (std::exchange(levelsAsked_, false)) {
    // Repeats a byte in all four places of the word: 20 is 0x14 and gives 0x14141414. 230 gives
    // 0xE6E6E6E6, which is negative as an int, so the ranges of the level words have to reach
    // below zero.
    constexpr auto kEveryChannel = [](unsigned byte) { return static_cast<int>(byte * 0x01010101U); };
    properties_[sam::kLevelsLow].value = kEveryChannel(kDarkest);
    properties_[sam::kLevelsHigh].value = kEveryChannel(kBrightest);
  }
  // A balance asked for once is done in a single step: fixed gains are set, then the mode goes
  // back to manual, so the next step leaves them alone.
  if (properties_[sam::kBalanceMode].value != kBalanceOnce) return;
  properties_[sam::kRed].value = 150;
  properties_[sam::kGreen].value = 128;
  properties_[sam::kBlue].value = 170;
  properties_[sam::kBalanceMode].value = kBalanceManual;
}

}  // namespace skylarq::kavrel
