/*
 * Turns a table in sensor coordinates into repairs in frame coordinates, then runs those repairs
 * over frames. Bounds are settled while the plan is built: repairs enter it only through `Add`,
 * which wants a start inside the frame and at least one usable neighbour. `Apply` can therefore
 * index and divide unchecked, and picks the sample layout by pixel format. `ShiftDefectTable`
 * works on a table before a plan is made of it.
 */
#include "sdk/pipeline/defects/defect_plan.h"

#include <algorithm>

namespace orvex {

DefectPlan::DefectPlan(const DefectTable& table, const Rect& area, int spacing) : size_(area.Extent()) {
  // `AddSegment` clamps to 0 through width - 1, and `std::clamp` needs its bounds in order, so an
  // empty area must not get that far.
  if (area.IsEmpty()) return;
  for (const DefectPixel& entry : table) {
    if (entry.kind <= DefectPixel::kMostNeighbours) {
      AddPixel(entry, {area.left, area.top}, spacing);
    } else if (entry.kind == DefectPixel::kRowSegment || entry.kind == DefectPixel::kColumnSegment) {
      AddSegment(entry, {area.left, area.top}, spacing);
    }
  }
}

void DefectPlan::AddPixel(const DefectPixel& pixel, Offset origin, int spacing) {
  Repair repair{.start = {pixel.x - origin.x, pixel.y - origin.y}};
  std::array<Offset, 4> neighbours{{{-spacing, 0}, {spacing, 0}, {0, -spacing}, {0, spacing}}};
  if (pixel.kind == DefectPixel::kDefaultNeighbours) {
    repair.hasAllDefaults = true;
    return Add(repair, neighbours);
  }
  for (size_t i = 0; i < pixel.kind; ++i) neighbours[i] = {pixel.dx[i], pixel.dy[i]};
  Add(repair, std::span(neighbours).first(pixel.kind));
}

void DefectPlan::AddSegment(const DefectPixel& segment, Offset origin, int spacing) {
  const bool alongRow = segment.kind == DefectPixel::kRowSegment;
  const auto place = [&](int position) {
    return alongRow ? std::clamp(position - origin.x, 0, size_.width - 1)
                    : std::clamp(position - origin.y, 0, size_.height - 1);
  };
  const int first = place(segment.x);
  const int length = place(segment.y) - first + 1;
  // An area that starts at column 100 and is 50 wide cuts columns 90 to 120 down to 0 to 20, a
  // length of 21. A segment wholly to one side has both ends clamped to the same edge, which gives
  // length 1, so anything below 2 is dropped.
  if (length < 2) return;
  if (alongRow) {
    Add({{first, segment.Line() - origin.y}, {1, 0}, length}, std::array{Offset{0, -spacing}, Offset{0, spacing}});
  } else {
    Add({{segment.Line() - origin.x, first}, {0, 1}, length}, std::array{Offset{-spacing, 0}, Offset{spacing, 0}});
  }
}

void DefectPlan::Add(Repair repair, std::span<const Offset> neighbours) {
  const Rect frame = Rect::FromSize(size_);
  // Testing the start is enough for a segment too: its length is already clamped, and its
  // neighbours lie across its direction, so each is inside for the whole run or for none of it.
  if (!frame.Contains(repair.start.x, repair.start.y)) return;
  for (const Offset offset : neighbours) {
    if (frame.Contains(repair.start.x + offset.x, repair.start.y + offset.y)) {
      repair.neighbours[static_cast<size_t>(repair.neighbourCount++)] = offset;
    } else {
      repair.hasAllDefaults = false;
    }
  }
  if (repair.neighbourCount > 0) repairs_.push_back(repair);
}

void DefectPlan::Apply(uint8_t* frame, PixelFormat format) const {
  if (format == PixelFormat::Rgb888) {
    ApplyToSamples<uint8_t>(frame, 3);
  } else if (format == PixelFormat::Vuyy || format == PixelFormat::Uyvy) {
    ApplyToYuv(frame);
  } else if (IsDeep(format)) {
    ApplyToSamples<uint16_t>(frame, 1);
  } else if (!IsYuv(format)) {
    ApplyToSamples<uint8_t>(frame, 1);
  }
}

template <Sample T>
void DefectPlan::ApplyToSamples(uint8_t* frame, int channels) const {
  const auto image =
      ImageView<T>::Packed(static_cast<T*>(static_cast<void*>(frame)), size_.width, size_.height, channels);
  for (const Repair& repair : repairs_) {
    const auto neighbours = std::span(repair.neighbours).first(static_cast<size_t>(repair.neighbourCount));
    for (int i = 0; i < repair.length; ++i) {
      const int x = repair.start.x + i * repair.step.x;
      const int y = repair.start.y + i * repair.step.y;
      for (int channel = 0; channel < channels; ++channel) {
        int sum = 0;
        for (const Offset offset : neighbours) sum += image.At(x + offset.x, y + offset.y, channel);
        image.At(x, y, channel) = static_cast<T>(sum / repair.neighbourCount);
      }
    }
  }
}

/// Only the first byte of a pixel is repaired. In an odd column its neighbours in the row hold something else.
void DefectPlan::ApplyToYuv(uint8_t* frame) const {
  const auto image = ImageView<uint8_t>::Packed(frame, size_.width, size_.height, 2);
  for (const Repair& repair : repairs_) {
    // The reads below go one pixel out on each side, which only a full set of default neighbours
    // proves to be inside. Segments and pixels with listed neighbours never have the flag, so they
    // are not repaired here.
    if (!repair.hasAllDefaults) continue;
    const auto [x, y] = repair.start;
    const int vertical = image.At(x, y - 1) + image.At(x, y + 1);
    const int horizontal = image.At(x - 1, y) + image.At(x + 1, y);
    image.At(x, y) = static_cast<uint8_t>(x % 2 != 0 ? vertical / 2 : (vertical + horizontal) / 4);
  }
}

DefectTable ShiftDefectTable(DefectTable table, int dx, int dy, Size size) {
  const auto column = [&](int x) { return static_cast<int16_t>(std::clamp(x + dx, 0, size.width - 1)); };
  const auto row = [&](int y) { return static_cast<int16_t>(std::clamp(y + dy, 0, size.height - 1)); };
  for (DefectPixel& entry : table) {
    if (entry.kind == DefectPixel::kRowSegment) {
      entry.SetLine(row(entry.Line()));
    } else if (entry.kind == DefectPixel::kColumnSegment) {
      entry.SetLine(column(entry.Line()));
    }
    // For a column segment `x` and `y` are both rows, for a row segment both columns. Entries
    // moved past an edge stay on it: in a width of 1920, column 1915 moved by 8 becomes 1919.
    // `size` must be at least 1 by 1.
    entry.x = entry.kind == DefectPixel::kColumnSegment ? row(entry.x) : column(entry.x);
    entry.y = entry.kind == DefectPixel::kRowSegment ? column(entry.y) : row(entry.y);
  }
  return table;
}

}  // namespace orvex
