#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sdk/base/geometry.h"
#include "sdk/base/pixel_format.h"
#include "sdk/kernels/image_view.h"
#include "sdk/pipeline/defects/defect_area.h"

namespace orvex {

/// A defect table made ready for frames that hold one area of the sensor. Every repair, and every neighbour that it
/// reads, lies inside that area, so applying the plan needs no further checks.
class DefectPlan {
 public:
  DefectPlan() = default;
  /// `spacing` is the distance to the nearest sample of the same colour.
  DefectPlan(const DefectTable& table, const Rect& area, int spacing);

  size_t Count() const { return repairs_.size(); }

  /// Repairs an unpacked frame in table order, so that later repairs see earlier ones.
  void Apply(uint8_t* frame, PixelFormat format) const;

 private:
  struct Offset {
    int x;
    int y;
  };

  /// Replaces `length` pixels, `step` apart, each by the mean of its neighbours.
  struct Repair {
    Offset start;
    Offset step{0, 0};
    int length = 1;
    int neighbourCount = 0;
    std::array<Offset, 4> neighbours{};
    bool hasAllDefaults = false;  ///< Its neighbours are the four nearest.
  };

  void AddPixel(const DefectPixel& pixel, Offset origin, int spacing);
  void AddSegment(const DefectPixel& segment, Offset origin, int spacing);
  /// Keeps the repair with those of the neighbours that are inside, if it is inside itself and any of them is.
  void Add(Repair repair, std::span<const Offset> neighbours);

  template <Sample T>
  void ApplyToSamples(uint8_t* frame, int channels) const;
  void ApplyToYuv(uint8_t* frame) const;

  Size size_;
  std::vector<Repair> repairs_;
};

/// A table moved by a device's image-processor offset, and kept inside a frame of `size`.
DefectTable ShiftDefectTable(DefectTable table, int dx, int dy, Size size);

}  // namespace orvex
