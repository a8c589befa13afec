#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "sdk/kernels/colour_sites.h"
#include "sdk/kernels/hot_pixels.h"
#include "sdk/kernels/simd.h"
#include "sdk/kernels/worker_pool.h"
#include "sdk/pipeline/calibration_file.h"
#include "sdk/platform/aligned_buffer.h"

namespace orvex {

/// The names under which a calibration's operations are logged.
struct CalibrationNames {
  const char* once;
  const char* setStatus;
  const char* engineSetStatus;
  const char* import;
  const char* replaced;  ///< What an import says when it replaces a table.
};

const CalibrationNames& NamesOf(CalibrationKind kind);

/// A frame as a calibration sees it: raw samples, or colour pixels.
template <Sample T>
struct CalibrationFrame {
  ImageView<T> image;
  std::optional<ColourSites> sites;  ///< Only for a mosaic.
  ChannelOrder order = ChannelOrder::Bgr;
};

/// The flat-field, dark-field or fixed-pattern correction of one engine: its capture, its table and its switch. A table
/// is replaced whole, so a frame is corrected by the old one or by the new one. Safe on any thread.
class Calibration {
 public:
  // The values of `SetStatus`.
  static constexpr uint32_t kOff = 0;
  static constexpr uint32_t kOn = 1;
  static constexpr uint32_t kDiscard = 0xFFFFFFFF;
  static constexpr uint32_t kAverageFrames = 0xFF000000;  ///< Plus 1..255.

  Calibration(CalibrationKind kind, int bitDepth) : kind_(kind), bitDepth_(bitDepth) {}

  CalibrationKind Kind() const { return kind_; }

  /// Begins a capture, or begins it again. The table in use stays until the capture has a new one.
  void StartCapture();
  bool IsCapturing() const { return capturing_; }
  /// Adds a frame to the capture, and makes the table when that was the last. False when no capture is running.
  template <Sample T>
  bool Capture(const CalibrationFrame<T>& frame, WorkerPool& pool);

  /// Corrects a frame, if the switch is on and the table fits it. With `repairHotPixels` a dark field also replaces
  /// the pixels that stand out of it.
  template <Sample T>
  void Apply(const CalibrationFrame<T>& frame, bool repairHotPixels, WorkerPool& pool, Simd simd) const;

  /// `kDiscard` answers S_FALSE when there was no table.
  HRESULT SetStatus(uint32_t value);
  /// 0 without a table, 1 on, 2 off; during a capture, the frames done in bits 8-15 and those wanted in bits 16-23.
  uint32_t Status() const;

  HRESULT Export(const std::filesystem::path& path) const;
  /// S_FALSE when the file replaced a table.
  HRESULT Import(const std::filesystem::path& path, Size size, int planes, std::optional<ColourSites> sites);

 private:
  using HotPixels = std::vector<HotPixel>;

  template <Sample T>
  CalibrationShape ShapeOf(ImageView<T> image) const;
  ImageView<uint32_t> SumsOf(int plane);
  template <Sample T>
  bool Compute(CalibrationTable& table, std::optional<ColourSites> sites);
  void Install(std::shared_ptr<const CalibrationTable> table, std::optional<ColourSites> sites);

  const CalibrationKind kind_;
  const int bitDepth_;

  mutable std::mutex mutex_;
  bool enabled_ = false;
  std::shared_ptr<const CalibrationTable> table_;
  std::shared_ptr<const HotPixels> hotPixels_;

  std::atomic<bool> capturing_ = false;
  uint8_t framesWanted_ = 0;
  int framesSummed_ = 0;
  CalibrationShape sumsShape_;
  FrameVector<uint32_t> sums_;
};

}  // namespace orvex
