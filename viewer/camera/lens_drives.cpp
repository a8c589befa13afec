/*
 * Puts the lenses of SDK cameras, network cameras and his devices behind two interfaces:
 * FocusDrive for a focus with perhaps a zoom, and LensDrive for an electronic lens. LensOf tells
 * from flags or property ranges which kind of lens there is, and the Make functions wrap the
 * device that the context holds. A read gives an empty optional when the device does not answer,
 * while a write reports nothing back. The drives keep a reference or pointer to the device, which
 * must outlive them. The lowest aperture of a numbered lens is remembered by Lens, which must run
 * before SetAperture can count from it.
 */
#include "viewer/camera/lens_drives.h"

#include <algorithm>
#include <array>
#include <functional>

#include "include/orvex/constants.h"
#include "viewer/base/sdk_library.h"
#include "viewer/camera/lens_values.h"

namespace skylarq::camera {
namespace {

/// The parameters of a network camera's lenses. The record's entries of the focus position, the focus mode, the lens
/// distance and the zoom hold their travel, and whether the camera keeps them to itself.
namespace net {
constexpr unsigned kFocusPosition = 25;
constexpr unsigned kFocusMode = 26;
constexpr unsigned kDistance = 29;
constexpr unsigned kZoom = 41;
constexpr unsigned kLensState = 42;
constexpr unsigned kFocalLength = 43;
constexpr unsigned kApertures = 44;  ///< highest index in the lowest byte, then lowest, then present
constexpr unsigned kHighestFocus = 45;
constexpr unsigned kLensId = 46;
constexpr unsigned kFocusSwitch = 47;
constexpr unsigned kDistanceOn = 48;
constexpr unsigned kNear = 49;
constexpr unsigned kFar = 50;
}  // namespace net

/// The properties of a his device's lenses. Ranges give the lowest, the highest and the home.
namespace his {
constexpr unsigned kFocusPosition = 33;
constexpr unsigned kFocusMode = 34;
constexpr unsigned kDistance = 37;  ///< range: the distances at the lowest and at the highest position
constexpr unsigned kZoom = 52;
constexpr unsigned kLensState = 54;
constexpr unsigned kFocalLength = 55;
constexpr unsigned kApertureRange = 56;  ///< highest index in the high byte, lowest in the low
constexpr unsigned kAperture = 57;
constexpr unsigned kLensFocus = 58;
constexpr unsigned kHighestFocus = 59;
constexpr unsigned kLensId = 60;
constexpr unsigned kFocusSwitch = 61;
constexpr unsigned kDistanceOn = 62;
constexpr unsigned kNear = 63;
constexpr unsigned kFar = 64;
}  // namespace his

constexpr int kByte = 8;
constexpr int kByteMask = 0xFF;

// Index 0 is the lowest byte: of 0x050212, index 0 gives 18, index 1 gives 2 and index 2 gives 5.
// The mask also drops the sign bits that shifting a negative word brings in.
int ByteOf(int word, int index) { return (word >> (kByte * index)) & kByteMask; }

/// A lens id that the SDK cannot name shows as itself.
QString LensName(int id) {
  // A name needs the function itself, a result that is not null and a text that is not empty.
  // Failing one of these, id 61 shows as "61".
  if (Sdk().LensName) {
    if (const char* name = Sdk().LensName(static_cast<unsigned>(id)); name && *name)
      return QString::fromLocal8Bit(name);
  }
  return QString::number(id);
}

// The place in the list is the step of the aperture. A negative count would turn into a huge
// size_t, so reserve gets at least 0, and the loop then adds nothing.
std::vector<QString> Names(const Apertures& apertures) {
  std::vector<QString> names;
  names.reserve(static_cast<size_t>(std::max(apertures.steps, 0)));
  for (int step = 0; step < apertures.steps; ++step) names.push_back(apertures.FNumber(step));
  return names;
}

// Spans and locks come from the camera's record, present values from GetPara. Since Reports is
// true, FocusGroup starts no timer for this drive and follows the position through the two events.
class NetFocusDrive final : public FocusDrive {
 public:
  explicit NetFocusDrive(kavrel::NetCamera& camera) : camera_(camera) {}

  std::optional<LensSpan> Focus() override { return Span(net::kFocusPosition); }
  // The first distance belongs to the lowest position and the second to the highest. They are not
  // sorted, so the first may be the larger one.
  std::optional<std::pair<int, int>> Distances() override {
    const QuintelParameter& distance = Parameter(net::kDistance);
    return std::pair{distance.minimum, distance.maximum};
  }
  std::optional<LensSpan> Zoom() override {
    if (!camera_.HasFlag(QUINTEL_FLAG_MOTOR_FOCUS)) return std::nullopt;
    return Span(net::kZoom);
  }
  std::optional<int> Position() override { return camera_.GetPara(net::kFocusPosition); }
  // The initial mode of the record stands in for an answer that does not come, so this result is
  // never empty.
  std::optional<int> Mode() override {
    return camera_.GetPara(net::kFocusMode).value_or(Parameter(net::kFocusMode).initial);
  }
  std::optional<int> ZoomValue() override { return camera_.GetPara(net::kZoom); }
  void SetPosition(int position) override { camera_.PutPara(net::kFocusPosition, position); }
  void SetMode(FocusMode mode) override { camera_.PutPara(net::kFocusMode, static_cast<int>(mode)); }
  void SetZoom(int tenths) override { camera_.PutPara(net::kZoom, tenths); }
  bool PositionLocked() override { return Parameter(net::kFocusPosition).fixed != 0; }
  bool ModeLocked() override { return Parameter(net::kFocusMode).fixed != 0; }
  bool Reports() const override { return true; }
  std::optional<unsigned> PositionEvent() const override { return net::kFocusPosition; }
  std::optional<unsigned> ZoomEvent() const override { return net::kZoom; }

 private:
  const QuintelParameter& Parameter(unsigned id) const { return camera_.Record().parameters[id]; }
  LensSpan Span(unsigned id) const {
    const QuintelParameter& parameter = Parameter(id);
    return {parameter.minimum, parameter.maximum, parameter.initial};
  }

  kavrel::NetCamera& camera_;
};

// Gives no event numbers, so FocusGroup has to poll the position while the lens moves by itself.
// The locks stay at the base class's false, so the group holds no write back on their account.
class HisFocusDrive final : public FocusDrive {
 public:
  explicit HisFocusDrive(kavrel::FamilyDevice& device) : device_(device) {}

  std::optional<LensSpan> Focus() override { return Span(his::kFocusPosition); }
  std::optional<std::pair<int, int>> Distances() override {
    const std::optional<kavrel::PropertyRange> range = device_.Range(his::kDistance);
    if (!range) return std::nullopt;
    return std::pair{range->minimum, range->maximum};
  }
  std::optional<LensSpan> Zoom() override { return Span(his::kZoom); }
  std::optional<int> Position() override { return device_.Get(his::kFocusPosition); }
  std::optional<int> Mode() override { return device_.Get(his::kFocusMode).value_or(0); }
  std::optional<int> ZoomValue() override { return device_.Get(his::kZoom); }
  void SetPosition(int position) override { device_.Put(his::kFocusPosition, position); }
  void SetMode(FocusMode mode) override { device_.Put(his::kFocusMode, static_cast<int>(mode)); }
  void SetZoom(int tenths) override { device_.Put(his::kZoom, tenths); }
  bool Reports() const override { return false; }

 private:
  std::optional<LensSpan> Span(unsigned id) const {
    const std::optional<kavrel::PropertyRange> range = device_.Range(id);
    if (!range) return std::nullopt;
    return LensSpan{range->minimum, range->maximum, range->initial};
  }

  kavrel::FamilyDevice& device_;
};

class SdkLensDrive final : public LensDrive {
 public:
  explicit SdkLensDrive(orvex::ICam& camera) : camera_(camera) {}

  std::optional<LensState> State() override {
    OrvexAfState state{};
    // The check comes before the cast, because LensState ends at 3: a mode of 4 gives nothing
    // instead of a value that no case handles.
    if (camera_.get_AFState(&state) < 0 || state.mode > static_cast<uint32_t>(LensState::Automatic)) {
      return std::nullopt;
    }
    return static_cast<LensState>(state.mode);
  }

  std::optional<LensRecord> Lens() override {
    OrvexLensInfo info{};
    if (camera_.get_LensInfo(&info) < 0 || !info.apertureNames || info.apertureCount == 0) return std::nullopt;
    LensRecord lens{.lensId = info.lensId,
                    .manualSwitch = (info.focusSwitch & ORVEX_LENS_MANUAL_FOCUS) != 0,
                    .focalLength = info.curFocalLength,
                    .lowestFocus = info.minFocusPos,
                    .highestFocus = info.maxFocusPos,
                    .focus = info.curFocusPos};
    for (uint32_t i = 0; i < info.apertureCount; ++i) {
      // A missing name becomes an empty string and is not skipped, because the place in the list
      // is also the index that SetAperture sends. With the name at 2 missing, aperture 3 must
      // still stand at 3.
      lens.fNumbers.push_back(info.apertureNames[i] ? QString::fromLatin1(info.apertureNames[i]) : QString());
    }
    // The index must be a place in `fNumbers`: with eight names, an index of 9 becomes 0.
    lens.aperture = info.apertureIndex < info.apertureCount ? info.apertureIndex : 0;
    lens.name = info.lensName ? QString::fromLocal8Bit(info.lensName) : LensName(info.lensId);
    return lens;
  }

  void SetMode(LensState mode, const WorkingDistance& distance) override {
    camera_.put_AFMode(static_cast<unsigned>(mode), distance.on ? 1 : 0, distance.nearCm, distance.farCm);
  }
  void SetFocus(int position) override { camera_.put_AFFMPos(position); }
  void SetAperture(int index) override { camera_.put_AFAperture(index); }
  int FocusStep() const override {
    // A step of 0 would leave the buttons without effect and a negative one would reverse them, so
    // both give way to the fallback.
    const int step = Sdk().FocusStep();
    return step > 0 ? step : kFallbackFocusStep;
  }
  void Restart() override { camera_.put_AFMode(static_cast<unsigned>(LensState::Calibrate), 0, 0, 0); }

 private:
  orvex::ICam& camera_;
};

/// The lens values of a network camera or his device, one number each.
struct LensValues {
  // The tables below fill these by position and all of them are unsigned, so two swapped entries
  // would still compile and reach the wrong value of the lens.
  unsigned state, focalLength, highestFocus, focus, lensId, focusSwitch, distanceOn, nearCm, farCm;
};

constexpr LensValues kNetLens{net::kLensState,     net::kFocalLength, net::kHighestFocus,
                              net::kFocusPosition, net::kLensId,      net::kFocusSwitch,
                              net::kDistanceOn,    net::kNear,        net::kFar};
constexpr LensValues kHisLens{his::kLensState,   his::kFocalLength, his::kHighestFocus, his::kLensFocus, his::kLensId,
                              his::kFocusSwitch, his::kDistanceOn,  his::kNear,         his::kFar};

/// A lens whose values a network camera or his device holds one by one; the two differ only in their numbers and in
/// how they pack the apertures.
class NumberedLensDrive final : public LensDrive {
 public:
  using Get = std::function<std::optional<int>(unsigned)>;
  using Put = std::function<void(unsigned, int)>;
  /// The highest, lowest and present index of the apertures.
  using ReadApertures = std::function<std::optional<std::array<int, 3>>()>;

  NumberedLensDrive(const LensValues& ids, Get get, Put put, ReadApertures apertures, unsigned apertureId)
      : ids_(ids),
        get_(std::move(get)),
        put_(std::move(put)),
        apertures_(std::move(apertures)),
        apertureId_(apertureId) {}

  std::optional<LensState> State() override {
    const std::optional<int> state = get_(ids_.state);
    if (!state || *state < 0 || *state > static_cast<int>(LensState::Automatic)) return std::nullopt;
    return static_cast<LensState>(*state);
  }

  std::optional<LensRecord> Lens() override {
    // Each value is a request of its own. If one of them fails there is no record at all, and
    // LensGroup tries again at its next poll.
    const std::optional<int> id = get_(ids_.lensId), focusSwitch = get_(ids_.focusSwitch),
                             focal = get_(ids_.focalLength), highest = get_(ids_.highestFocus),
                             focus = get_(ids_.focus);
    const std::optional<std::array<int, 3>> indices = apertures_();
    if (!id || !focusSwitch || !focal || !highest || !focus || !indices) return std::nullopt;
    const std::optional<Apertures> apertures = AperturesOf((*indices)[0], (*indices)[1], (*indices)[2]);
    if (!apertures) return std::nullopt;
    // Kept for SetAperture, which receives a step counted from 0: with a lowest index of 3, step 2
    // is written as 5. LensGroup lets nobody move the aperture before a record has been read.
    lowestAperture_ = apertures->lowest;
    return LensRecord{.lensId = *id,
                      .manualSwitch = (*focusSwitch & ORVEX_LENS_MANUAL_FOCUS) != 0,
                      .focalLength = *focal,
                      .lowestFocus = 0,
                      .highestFocus = *highest,
                      .focus = *focus,
                      .fNumbers = Names(*apertures),
                      .aperture = apertures->current,
                      .name = LensName(*id)};
  }

  void SetMode(LensState mode, const WorkingDistance& distance) override {
    // The limits and their switch go out before the state, so that the lens has them when its
    // search starts. Manual and Calibrate leave them untouched.
    if (mode == LensState::Once || mode == LensState::Automatic) {
      put_(ids_.nearCm, distance.nearCm);
      put_(ids_.farCm, distance.farCm);
      put_(ids_.distanceOn, distance.on ? 1 : 0);
    }
    put_(ids_.state, static_cast<int>(mode));
  }
  void SetFocus(int position) override { put_(ids_.focus, position); }
  /// Both take the index of the aperture itself, not the step from the widest.
  void SetAperture(int index) override { put_(apertureId_, index + lowestAperture_); }

 private:
  LensValues ids_;
  Get get_;
  Put put_;
  ReadApertures apertures_;
  unsigned apertureId_;
  int lowestAperture_ = 0;
};

}  // namespace

std::unique_ptr<FocusDrive> MakeFocusDrive(const GroupContext& context) {
  if (context.net) return std::make_unique<NetFocusDrive>(*context.net);
  if (context.family) return std::make_unique<HisFocusDrive>(*context.family);
  return nullptr;
}

// The callbacks copy the device pointer, since the local variable is gone once this function
// returns. The result is null when the context holds none of the three devices.
std::unique_ptr<LensDrive> MakeLensDrive(const GroupContext& context) {
  if (context.sdk) return std::make_unique<SdkLensDrive>(*context.sdk);
  if (kavrel::NetCamera* camera = context.net) {
    return std::make_unique<NumberedLensDrive>(
        kNetLens, [camera](unsigned id) { return camera->GetPara(id); },
        [camera](unsigned id, int value) { camera->PutPara(id, value); },
        [camera]() -> std::optional<std::array<int, 3>> {
          const std::optional<int> word = camera->GetPara(net::kApertures);
          if (!word) return std::nullopt;
          return std::array{ByteOf(*word, 0), ByteOf(*word, 1), ByteOf(*word, 2)};
        },
        net::kApertures);
  }
  if (kavrel::FamilyDevice* device = context.family) {
    return std::make_unique<NumberedLensDrive>(
        kHisLens, [device](unsigned id) { return device->Get(id); },
        [device](unsigned id, int value) { device->Put(id, value); },
        [device]() -> std::optional<std::array<int, 3>> {
          // Two reads are needed here, and both must succeed. A range of 0x1203 gives 18 as the
          // highest index and 3 as the lowest.
          const std::optional<int> range = device->Get(his::kApertureRange), current = device->Get(his::kAperture);
          if (!range || !current) return std::nullopt;
          return std::array{ByteOf(*range, 1), ByteOf(*range, 0), *current};
        },
        his::kAperture);
  }
  return nullptr;
}

// The order decides when several flags are set: an electronic lens wins over a zoom, and a zoom
// over a plain focus.
CameraTraits::Lens LensOf(kavrel::NetCamera& camera) {
  using enum CameraTraits::Lens;
  if (camera.HasFlag(QUINTEL_FLAG_FOCUS_LENS)) return Electronic;
  if (camera.HasFlag(QUINTEL_FLAG_MOTOR_FOCUS)) return ZoomAndFocus;
  if (camera.HasFlag(QUINTEL_FLAG_AUTOFOCUS)) return Focus;
  return None;
}

// The presence of a property's range shows what the lens can do. A zoom property without a focus
// position gives None, since ZoomAndFocus needs both.
CameraTraits::Lens LensOf(kavrel::FamilyDevice& device) {
  using enum CameraTraits::Lens;
  if (device.Family() != kavrel::UvcFamily::His) return None;
  if (device.Range(his::kLensId)) return Electronic;
  if (device.Range(his::kZoom) && device.Range(his::kFocusPosition)) return ZoomAndFocus;
  if (device.Range(his::kFocusPosition)) return Focus;
  return None;
}

}  // namespace skylarq::camera
