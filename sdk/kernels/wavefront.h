#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>

#include "sdk/base/geometry.h"
#include "sdk/kernels/worker_pool.h"

namespace orvex {

/// Shares a filter that reads its own output between threads, with the result of a single pass in raster order.
///
/// Calls `filter(y, left, right)` for pieces of the rows of `area`, `pieceWidth` pixels each. Each row trails the one
/// above it by more than a piece, so a filter may look any way up or down, and up to `pieceWidth` pixels to the sides.
/// It must not throw.
template <typename Filter>
void Wavefront(WorkerPool& pool, const Rect& area, int pieceWidth, const Filter& filter) {
  // A row ends only after the one above it, so the rows under way are consecutive and never share a counter. The
  // counters run on from row to row: what an earlier row left there reads as "not begun".
  struct alignas(AlignedBuffer::kCacheLine) Counter {
    std::atomic<int> pieces = 0;
  };
  std::array<Counter, WorkerPool::kMaxWorkers> progress;
  const int pieces = (area.right - area.left + pieceWidth - 1) / pieceWidth;

  pool.ForEach(area.bottom - area.top, [&](int row, int /*worker*/) {
    const auto& above = progress[(row + progress.size() - 1) % progress.size()].pieces;
    auto& own = progress[row % progress.size()].pieces;
    for (int piece = 0; piece < pieces; ++piece) {
      const int needed = (row - 1) * pieces + std::min(piece + 2, pieces);
      while (above.load(std::memory_order_acquire) < needed) std::this_thread::yield();
      const int left = area.left + piece * pieceWidth;
      filter(area.top + row, left, std::min(left + pieceWidth, area.right));
      own.store(row * pieces + piece + 1, std::memory_order_release);
    }
  });
}

}  // namespace orvex
