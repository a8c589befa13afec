#include "sdk/device/multi_roi.h"

#include <algorithm>
#include <optional>

#include "sdk/base/log.h"

namespace orvex {
namespace {

Range ColumnsOf(const Rect& region) { return {region.left, region.right}; }
Range RowsOf(const Rect& region) { return {region.top, region.bottom}; }

/// The span of the merged window in the direction that `spanOf` picks.
std::optional<Range> Merge(std::span<const Rect> regions, Range (*spanOf)(const Rect&), int32_t align, int32_t step) {
  const Range first = spanOf(regions.front());
  if (std::ranges::all_of(regions, [&](const Rect& region) { return spanOf(region) == first; })) return first;

  // A camera that reports no alignment takes any.
  const auto divides = [](int32_t divisor, int32_t value) { return divisor <= 1 || value % divisor == 0; };
  int32_t total = 0;
  for (size_t i = 0; i < regions.size(); ++i) {
    const Range span = spanOf(regions[i]);
    if (!divides(align, span.start) || !divides(align, span.end) || !divides(step, span.end - span.start)) {
      LOG_ERROR("CalcRoiN", "divide, %u, %u", align, step);
      return std::nullopt;
    }
    const auto overlaps = [&](const Rect& other) {
      return spanOf(other).end > span.start && spanOf(other).start < span.end;
    };
    if (std::ranges::any_of(regions.first(i), overlaps)) {
      LOG_ERROR("CalcRoiN", "overlap");
      return std::nullopt;
    }
    total += span.end - span.start;
  }
  return Range{0, total};
}

}  // namespace

HRESULT CalcRoiN(Rect& merged, std::span<const Rect> regions, const RoiGrid& grid) {
  if (regions.empty()) return S_OK;
  const std::optional<Range> columns = Merge(regions, ColumnsOf, grid.xAlign, grid.xStep);
  if (!columns) return E_INVALIDARG;
  const std::optional<Range> rows = Merge(regions, RowsOf, grid.yAlign, grid.yStep);
  if (!rows) return E_INVALIDARG;

  merged = {columns->start, rows->start, columns->end, rows->end};
  LOG_DEBUG("CalcRoiN", "ok, real = [%d, %d, %d, %d]", merged.left, merged.top, merged.right, merged.bottom);
  return S_OK;
}

HRESULT GenTLRoiN(std::span<const Rect> regions, std::vector<Range>& columns, std::vector<Range>& rows) {
  if (regions.empty()) return S_OK;

  std::vector<Range> foundColumns;
  for (const Rect& region : regions) {
    if (region.top != regions.front().top && region.bottom != regions.front().bottom) break;
    foundColumns.push_back(ColumnsOf(region));
  }
  const size_t perRow = foundColumns.size();
  if (regions.size() % perRow != 0) return E_INVALIDARG;

  std::vector<Range> foundRows;
  for (size_t i = 0; i < regions.size(); ++i) {
    if (i % perRow == 0) foundRows.push_back(RowsOf(regions[i]));
    if (ColumnsOf(regions[i]) != foundColumns[i % perRow]) {
      LOG_ERROR("GenTLRoiN", "row mismatch");
      return E_INVALIDARG;
    }
    if (RowsOf(regions[i]) != foundRows.back()) {
      LOG_ERROR("GenTLRoiN", "col mismatch");
      return E_INVALIDARG;
    }
  }

  columns = std::move(foundColumns);
  rows = std::move(foundRows);
  LOG_DEBUG("GenTLRoiN", "ok, row = %u, col = %u", static_cast<unsigned>(columns.size()),
            static_cast<unsigned>(rows.size()));
  return S_OK;
}

}  // namespace orvex
