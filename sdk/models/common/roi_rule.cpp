/*
 * Rounds a window outwards to the sensor's grid, clips it to the frame and widens it to the
 * minimum, with columns and rows handled independently.
 */
#include "sdk/models/common/roi_rule.h"

#include <algorithm>

#include "sdk/device/device_types.h"

namespace orvex {
namespace {

Range AlignSpan(Range span, int32_t step, int32_t minLength, int32_t frameLength) {
  const auto down = [&](int32_t edge) { return std::max(edge, 0) / step * step; };
  // The frame's own edge need not be on the grid.
  const auto up = [&](int32_t edge) { return std::min(down(std::min(edge, frameLength) + step - 1), frameLength); };

  const Range aligned{down(span.start), up(span.end)};
  if (aligned.end - aligned.start >= minLength) return aligned;
  const bool moreRoomAfter = frameLength - aligned.end > aligned.start;
  // With a step of 16, a minimum of 256 and a frame of 1000, the span 900 to 950 is first 896 to
  // 960 and then 704 to 960. A span that ends at 1000 keeps that end and starts at 736, so it
  // comes out as 264.
  const int32_t end =
      std::min(moreRoomAfter ? aligned.start + minLength : std::max(aligned.end, minLength), frameLength);
  return {down(end - minLength), end};
}

}  // namespace

Rect AlignRoi(const Rect& roi, const RoiRule& rule, Size frame) {
  if (roi.IsNull()) return Rect::FromSize(frame);
  const Range columns = AlignSpan({roi.left, roi.right}, rule.xStep, rule.minWidth, frame.width);
  const Range rows = AlignSpan({roi.top, roi.bottom}, rule.yStep, rule.minHeight, frame.height);
  return {columns.start, rows.start, columns.end, rows.end};
}

}  // namespace orvex
