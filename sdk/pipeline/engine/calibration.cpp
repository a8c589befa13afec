/*
 * Builds per-pixel correction tables from summed frames and applies them to later frames, for flat
 * field, dark field and fixed pattern alike. StartCapture arms the object, Capture adds frames
 * until enough are summed and then computes and installs a table, and Import installs one from a
 * file. Installing does not switch the correction on; SetStatus does. An installed table is shared
 * and constant, so Apply and Export hold the mutex only while they copy the pointer.
 */
#include "sdk/pipeline/engine/calibration.h"

#include <algorithm>

#include "sdk/base/log.h"
#include "sdk/kernels/calibration.h"
#include "sdk/pipeline/engine/bands.h"

namespace orvex {
namespace {

constexpr int kBandRows = 32;
constexpr uint32_t kStatusOn = 1;
constexpr uint32_t kStatusOff = 2;
constexpr uint32_t kMostFrames = 255;

/// By `CalibrationKind`.
constexpr std::array<CalibrationNames, 3> kNames{{
    {"OnceFfc", "SetFfcStatus", "PL_SetFfcStatus", "PL_FfcImport", "false"},
    {"OnceDfc", "SetDfcStatus", "PL_SetDfcStatus", "PL_DfcImport", "sfalse"},
    {"OnceFpnc", "SetFpncStatus", "PL_SetFpncStatus", "PL_FpncImport", "sfalse"},
}};

/// Calls `task(rows, plane, channel)` for every band of every plane. Planes are red, green, blue in any channel order.
template <Sample T, typename Task>
void ForEachPlaneBand(const CalibrationFrame<T>& frame, int planes, WorkerPool& pool, const Task& task) {
  const auto channels = InChannelOrder(std::array{0, 1, 2}, planes == 1 ? ChannelOrder::Rgb : frame.order);
  pool.ForEachBand(frame.image.height, kBandRows, [&](RowRange rows, int) {
    for (int plane = 0; plane < planes; ++plane) task(rows, plane, channels[static_cast<size_t>(plane)]);
  });
}

}  // namespace

const CalibrationNames& NamesOf(CalibrationKind kind) { return kNames[static_cast<size_t>(kind)]; }

void Calibration::StartCapture() {
  const std::lock_guard lock(mutex_);
  // The wanted number is 0 after a discard, and a capture needs at least one frame.
  framesWanted_ = std::max<uint8_t>(framesWanted_, 1);
  framesSummed_ = 0;
  capturing_ = true;
}

// Returns true for each frame that goes into a capture, including the last, even if no table could
// be computed from the sums. In that case the previous table stays in use.
template <Sample T>
bool Calibration::Capture(const CalibrationFrame<T>& frame, WorkerPool& pool) {
  if (!capturing_) return false;
  const std::lock_guard lock(mutex_);
  const CalibrationShape shape = ShapeOf(frame.image);
  // Sums of different shapes cannot be mixed, so a change of size or channels during a capture
  // starts the count again from this frame.
  if (framesSummed_ == 0 || shape != sumsShape_) {
    framesSummed_ = 0;
    sums_.assign(shape.size.Area() * static_cast<size_t>(shape.planes), 0);
    sumsShape_ = shape;
  }
  ForEachPlaneBand(frame, shape.planes, pool, [&](RowRange rows, int plane, int channel) {
    Accumulate<T>(BandOf(frame.image, rows), BandOf(SumsOf(plane), rows), channel);
  });
  if (++framesSummed_ < framesWanted_) return true;

  auto table = std::make_shared<CalibrationTable>(shape);
  if (Compute<T>(*table, frame.sites)) Install(std::move(table), frame.sites);
  sums_ = FrameVector<uint32_t>();
  capturing_ = false;
  return true;
}

// Does nothing unless the correction is on and the table fits the frame in kind, size, bit depth
// and planes.
template <Sample T>
void Calibration::Apply(const CalibrationFrame<T>& frame, bool repairHotPixels, WorkerPool& pool, Simd simd) const {
  std::unique_lock lock(mutex_);
  if (!enabled_ || !table_ || table_->Shape() != ShapeOf(frame.image)) return;
  // The copied pointers keep table and list alive if another thread discards or replaces them
  // meanwhile, so the slow work on the pixels can run unlocked.
  const auto table = table_;
  const auto hotPixels = hotPixels_;
  lock.unlock();

  ForEachPlaneBand(frame, table->Shape().planes, pool, [&](RowRange rows, int plane, int channel) {
    const ImageView<T> band = BandOf(frame.image, rows);
    // The kind also decides the element type: 32-bit gains, dark values in the type of the
    // samples, or signed 32-bit values for the fixed pattern.
    switch (kind_) {
      case CalibrationKind::FlatField:
        return ApplyFfcGain(band, BandOf(table->Plane<uint32_t>(plane), rows), bitDepth_, simd, channel);
      case CalibrationKind::DarkField: return SubtractDark(band, BandOf(table->Plane<T>(plane), rows), simd, channel);
      case CalibrationKind::FixedPattern:
        return ApplyFpnc(band, BandOf(table->Plane<int32_t>(plane), rows), bitDepth_, simd, channel);
    }
  });
  // The list comes from a dark field with one plane and is applied after the dark values have been
  // subtracted.
  if (repairHotPixels && hotPixels) ApplyDefectList<T>(frame.image, *hotPixels, frame.sites.has_value());
}

// One value carries several commands: off, on, discard, or a number of frames from 1 to 255 added
// to a base. Switching on without a table fails, while switching off succeeds even then.
HRESULT Calibration::SetStatus(uint32_t value) {
  LOG_DEBUG(NamesOf(kind_).engineSetStatus, "0x%08x", value);
  const std::lock_guard lock(mutex_);
  if (value == kOff || value == kOn) {
    if (value == kOn && !table_) return E_UNEXPECTED;
    enabled_ = value == kOn;
    return S_OK;
  }
  if (value == kDiscard) {
    if (!table_) return S_FALSE;
    enabled_ = false;
    // The hot pixel list may stay, because Apply stops without a table and Install drops the list
    // when there was none before.
    table_.reset();
    framesWanted_ = 0;
    return S_OK;
  }
  if (value <= kAverageFrames || value > kAverageFrames + kMostFrames) return E_INVALIDARG;
  // A running capture compares with this number after its next frame, so the change takes effect
  // at once.
  framesWanted_ = static_cast<uint8_t>(value);
  return S_OK;
}

uint32_t Calibration::Status() const {
  const std::lock_guard lock(mutex_);
  uint32_t status = 0;
  if (table_) status = enabled_ ? kStatusOn : kStatusOff;
  // The low byte is the state, the next the frames summed and the third the frames wanted. A table
  // in use with 3 of 10 frames captured reads 0x0A0301.
  if (capturing_) status |= static_cast<uint32_t>(framesSummed_) << 8 | uint32_t{framesWanted_} << 16;
  return status;
}

HRESULT Calibration::Export(const std::filesystem::path& path) const {
  std::unique_lock lock(mutex_);
  // With its own pointer the file is written outside the lock, and slow storage does not hold up
  // frames.
  const auto table = table_;
  lock.unlock();
  return table ? WriteCalibrationFile(path, *table) : E_UNEXPECTED;
}

HRESULT Calibration::Import(const std::filesystem::path& path, Size size, int planes,
                            std::optional<ColourSites> sites) {
  const CalibrationNames& names = NamesOf(kind_);
  // The file is read into a new table of the expected shape before the lock is taken, so a failed
  // import leaves the present table untouched.
  auto table = std::make_shared<CalibrationTable>(CalibrationShape{kind_, size, bitDepth_, planes});
  RETURN_IF_FAILED(ReadCalibrationFile(path, *table, names.import));

  const std::lock_guard lock(mutex_);
  // Must be read before Install, which overwrites `table_`.
  const bool replaces = table_ != nullptr;
  Install(std::move(table), sites);
  LOG_DEBUG(names.import, "%s", replaces ? names.replaced : "ok");
  return replaces ? S_FALSE : S_OK;
}

template <Sample T>
CalibrationShape Calibration::ShapeOf(ImageView<T> image) const {
  // A fourth channel is not calibrated, so images with and without one share the same table.
  return {kind_, {image.width, image.height}, bitDepth_, std::min(image.channels, kColorChannels)};
}

// The planes lie one after another in a single buffer: at 640 x 480, plane 2 starts at element
// 614400.
ImageView<uint32_t> Calibration::SumsOf(int plane) {
  const Size size = sumsShape_.size;
  return ImageView<uint32_t>::Packed(sums_.data() + size.Area() * static_cast<size_t>(plane), size.width, size.height);
}

// One plane that fails makes the whole table invalid, and the caller then drops it instead of
// installing it.
template <Sample T>
bool Calibration::Compute(CalibrationTable& table, std::optional<ColourSites> sites) {
  for (int plane = 0; plane < sumsShape_.planes; ++plane) {
    switch (kind_) {
      case CalibrationKind::FlatField:
        if (!FfcCompute(SumsOf(plane), sites, bitDepth_, table.Plane<uint32_t>(plane))) return false;
        break;
      case CalibrationKind::DarkField: DfcCompute<T>(SumsOf(plane), framesSummed_, table.Plane<T>(plane)); break;
      case CalibrationKind::FixedPattern:
        if (!FpncCompute(SumsOf(plane), sites, framesSummed_, table.Plane<int32_t>(plane))) return false;
        break;
    }
  }
  return true;
}

// The caller must hold the mutex, as both Capture and Import do.
void Calibration::Install(std::shared_ptr<const CalibrationTable> table, std::optional<ColourSites> sites) {
  // A list is only good for frames of the size that it was found in.
  if (!table_ || table_->Shape() != table->Shape()) hotPixels_.reset();
  table_ = std::move(table);
  if (kind_ != CalibrationKind::DarkField || table_->Shape().planes != 1) return;

  // The element type must match what the table holds: 16-bit samples above a depth of 8, otherwise
  // bytes.
  auto found = bitDepth_ > 8 ? DetectDarkDefects(table_->Plane<uint16_t>(0), sites, bitDepth_)
                             : DetectDarkDefects(table_->Plane<uint8_t>(0), sites, bitDepth_);
  if (found) hotPixels_ = std::make_shared<const HotPixels>(std::move(*found));
}

// The templates are defined in this source file, so other files can link only to the sample types
// listed here.
template bool Calibration::Capture(const CalibrationFrame<uint8_t>&, WorkerPool&);
template bool Calibration::Capture(const CalibrationFrame<uint16_t>&, WorkerPool&);
template void Calibration::Apply(const CalibrationFrame<uint8_t>&, bool, WorkerPool&, Simd) const;
template void Calibration::Apply(const CalibrationFrame<uint16_t>&, bool, WorkerPool&, Simd) const;

}  // namespace orvex
