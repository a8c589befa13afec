#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "sdk/base/geometry.h"
#include "sdk/base/result.h"
#include "sdk/kernels/image_view.h"
#include "sdk/pipeline/calibration_kind.h"
#include "sdk/platform/aligned_buffer.h"

namespace orvex {

/// What a calibration table is for. A table serves only frames, and a file only tables, of exactly its shape.
struct CalibrationShape {
  CalibrationKind kind = CalibrationKind::FlatField;
  Size size;
  int bitDepth = 8;
  int planes = 1;  ///< One for raw frames; red, green and blue for colour frames.

  /// A flat field has 32-bit gains, a fixed pattern 32-bit offsets, and a dark field samples.
  size_t EntryBytes() const { return kind != CalibrationKind::DarkField ? 4 : bitDepth > 8 ? 2 : 1; }
  size_t Bytes() const { return size.Area() * static_cast<size_t>(planes) * EntryBytes(); }
  bool operator==(const CalibrationShape&) const = default;
};

/// One entry for each pixel of each plane, laid out as in a calibration file.
class CalibrationTable {
 public:
  /// The entries start undefined. Throws `std::bad_alloc`.
  explicit CalibrationTable(const CalibrationShape& shape) : shape_(shape), entries_(shape.Bytes()) {}

  const CalibrationShape& Shape() const { return shape_; }
  std::span<uint8_t> Bytes() { return entries_.span(); }
  std::span<const uint8_t> Bytes() const { return entries_.span(); }

  template <typename Entry>
  ImageView<Entry> Plane(int index) {
    return PlaneAt(static_cast<Entry*>(static_cast<void*>(entries_.data())), index);
  }
  template <typename Entry>
  ImageView<const Entry> Plane(int index) const {
    return PlaneAt(static_cast<const Entry*>(static_cast<const void*>(entries_.data())), index);
  }

 private:
  template <typename Entry>
  ImageView<Entry> PlaneAt(Entry* first, int index) const {
    const Size size = shape_.size;
    return ImageView<Entry>::Packed(first + size.Area() * static_cast<size_t>(index), size.width, size.height);
  }

  CalibrationShape shape_;
  AlignedBuffer entries_;
};

/// E_INVALIDARG when the file cannot be created, E_FAIL when it cannot be completed. An older file survives both.
HRESULT WriteCalibrationFile(const std::filesystem::path& path, const CalibrationTable& table);

/// Fills `table` from a file of its shape. E_INVALIDARG, logged under `logName`, for any other file.
HRESULT ReadCalibrationFile(const std::filesystem::path& path, CalibrationTable& table, const char* logName);

/// Writes the flat-field file for frames that an application holds. They have no row padding, and 16-bit samples when
/// `bitDepth` is above 8. A `fourCc` that is no Bayer order means a monochrome sensor.
HRESULT FfcFile(std::span<const void* const> frames, uint32_t width, uint32_t height, uint32_t fourCc,
                uint32_t bitDepth, const std::filesystem::path& path);

}  // namespace orvex
