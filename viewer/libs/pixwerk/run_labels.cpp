#include "viewer/libs/pixwerk/run_labels.h"

#include <algorithm>
#include <cstring>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace skylarq::pixwerk {
namespace {

/// Pixels of one row and one mark from `left` up to, not including, `right`, and the label they have so far.
struct Run {
  int left;
  int right;
  int label;
  uint8_t mark;
};

struct Sums : RegionSums {
  int64_t first = INT64_MAX;  // the first 2 x 2 block, row by row, that holds a pixel of the region
};

void Merge(Sums& into, const Sums& from) {
  into.area += from.area;
  into.x += from.x;
  into.y += from.y;
  into.value += from.value;
  into.left = std::min(into.left, from.left);
  into.top = std::min(into.top, from.top);
  into.right = std::max(into.right, from.right);
  into.bottom = std::max(into.bottom, from.bottom);
  into.first = std::min(into.first, from.first);
}

/// Labels that are one region point, over their parents, at the lowest of them.
struct Parents {
  std::vector<int> parent;

  int Add() {
    parent.push_back(static_cast<int>(parent.size()));
    return parent.back();
  }
  int Find(int label) {
    while (parent[label] != label) label = parent[label] = parent[parent[label]];
    return label;
  }
  void Unite(int a, int b) {
    a = Find(a);
    b = Find(b);
    if (a < b)
      parent[b] = a;
    else
      parent[a] = b;
  }
};

/// A stretch of rows labelled on its own, its labels from `base` on in the labelling of the whole.
struct Band {
  int top = 0;
  std::vector<Run> runs;
  std::vector<int> rowStart;  // the first run of each row, and one past the last run of the last
  Parents parents;
  std::vector<Sums> sums;
  int base = 0;

  Run* RowBegin(int row) { return runs.data() + rowStart[row]; }
  Run* RowEnd(int row) { return runs.data() + rowStart[row + 1]; }
  int Rows() const { return static_cast<int>(rowStart.size()) - 1; }
};

/// Adds the runs of a row of marks, their columns counted from `offset`. Eight pixels at a time cross the ground and
/// the insides of the objects, which make up nearly all of a row.
void FindRuns(const uint8_t* inside, int width, int offset, std::vector<Run>& runs) {
  constexpr uint64_t kEveryByte = 0x0101010101010101ULL;
  const auto word = [inside](int at) {
    uint64_t eight = 0;
    std::memcpy(&eight, inside + at, sizeof eight);
    return eight;
  };
  int i = 0;
  while (i < width) {
    while (i + 8 <= width && word(i) == 0) i += 8;
    while (i < width && inside[i] == 0) ++i;
    if (i == width) break;
    const int start = i;
    const uint8_t mark = inside[i];
    while (i + 8 <= width && word(i) == kEveryByte * mark) i += 8;
    while (i < width && inside[i] == mark) ++i;
    runs.push_back({start + offset, i + offset, -1, mark});
  }
}

/// Calls `touch(run, above)` for every pair of a run of a row and a run of the row above that are 8-connected and of
/// one mark. Both rows' runs go from left to right.
template <typename Touch>
void ForTouching(const Run* above, const Run* aboveEnd, Run* row, Run* rowEnd, Touch&& touch) {
  for (; row != rowEnd; ++row) {
    // Runs that end more than one column to the left of this one cannot touch it or any after it.
    while (above != aboveEnd && above->right < row->left) ++above;
    for (const Run* at = above; at != aboveEnd && at->left <= row->right; ++at)
      if (at->mark == row->mark) touch(*row, *at);
  }
}

/// `rect` is the caller's rectangle, which the test fills whole, and `labelled` the part of it inside the picture.
void LabelBand(Band& band, int rows, const QRect& rect, const QRect& labelled, int blockColumns, const RowTest& inside,
               const RunValue& value) {
  std::vector<uint8_t> row(static_cast<size_t>(rect.width()));
  const uint8_t* const within = row.data() + (labelled.left() - rect.left());
  band.rowStart.assign(static_cast<size_t>(rows) + 1, 0);
  for (int r = 0; r < rows; ++r) {
    const int y = band.top + r;
    band.rowStart[r] = static_cast<int>(band.runs.size());
    inside(y, row.data());
    FindRuns(within, labelled.width(), labelled.left(), band.runs);
    band.rowStart[r + 1] = static_cast<int>(band.runs.size());
    if (r > 0)
      ForTouching(band.RowBegin(r - 1), band.RowEnd(r - 1), band.RowBegin(r), band.RowEnd(r),
                  [&](Run& run, const Run& above) {
                    if (run.label < 0)
                      run.label = above.label;
                    else
                      band.parents.Unite(run.label, above.label);
                  });
    const int64_t blockRow = static_cast<int64_t>(y / 2) * blockColumns;
    for (Run* run = band.RowBegin(r); run != band.RowEnd(r); ++run) {
      if (run->label < 0) {
        run->label = band.parents.Add();
        band.sums.push_back({{.mark = run->mark}});
      }
      Sums& sums = band.sums[run->label];
      const auto length = static_cast<uint64_t>(run->right - run->left);
      sums.area += length;
      sums.x += static_cast<uint64_t>(run->left + run->right - 1) * length / 2;
      sums.y += static_cast<uint64_t>(y) * length;
      if (value) sums.value += value(y, run->left, run->right);
      sums.left = std::min(sums.left, run->left);
      sums.right = std::max(sums.right, run->right - 1);
      sums.top = std::min(sums.top, y);
      sums.bottom = y;
      sums.first = std::min(sums.first, blockRow + run->left / 2);
    }
  }
}

/// Asks for the pages of a large new matrix in 2 MiB pieces: its first writes then fault a few dozen times rather than
/// tens of thousands, and freeing it is as quick. Blocks that large come straight from the system, not from the heap
/// that smaller blocks share.
void PreferLargePages([[maybe_unused]] const cv::Mat& matrix) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kLarge = uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<uintptr_t>(matrix.data);
  const uintptr_t end = begin + matrix.total() * matrix.elemSize();
  const uintptr_t from = (begin + kLarge - 1) & ~(kLarge - 1);
  const uintptr_t to = end & ~(kLarge - 1);
  // Where the system has no such pages the request fails and nothing changes.
  if (end - begin >= 16 * kLarge && to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

}  // namespace

RunLabelling LabelRuns(cv::Size size, const QRect& rect, const RowTest& inside, const RunValue& value, int bands) {
  RunLabelling labelling;
  labelling.labels.create(size, CV_32S);
  PreferLargePages(labelling.labels);
  const QRect labelled = rect & QRect(0, 0, size.width, size.height);
  std::vector<Band> parts;
  int bandRows = 1;
  if (!labelled.isEmpty()) {
    const int wanted = bands > 0 ? bands : 2 * std::max(cv::getNumThreads(), 1);
    bandRows = (labelled.height() + std::min(wanted, labelled.height()) - 1) / std::min(wanted, labelled.height());
    parts.resize(static_cast<size_t>((labelled.height() + bandRows - 1) / bandRows));
    const int blockColumns = (size.width + 1) / 2;
    cv::parallel_for_(
        cv::Range(0, static_cast<int>(parts.size())),
        [&](const cv::Range& range) {
          for (int b = range.start; b < range.end; ++b) {
            parts[b].top = labelled.top() + b * bandRows;
            LabelBand(parts[b], std::min(bandRows, labelled.bottom() + 1 - parts[b].top), rect, labelled, blockColumns,
                      inside, value);
          }
        },
        static_cast<double>(parts.size()));
  }

  // The bands' labels in one space, joined where a band's first row touches the last of the band above.
  Parents all;
  for (Band& band : parts) {
    band.base = static_cast<int>(all.parent.size());
    for (int label = 0; label < static_cast<int>(band.sums.size()); ++label)
      all.parent.push_back(band.base + band.parents.Find(label));
  }
  for (size_t b = 1; b < parts.size(); ++b) {
    Band& above = parts[b - 1];
    Band& band = parts[b];
    ForTouching(above.RowBegin(above.Rows() - 1), above.RowEnd(above.Rows() - 1), band.RowBegin(0), band.RowEnd(0),
                [&](const Run& run, const Run& over) { all.Unite(band.base + run.label, above.base + over.label); });
  }
  std::vector<Sums> sums;
  sums.reserve(all.parent.size());
  for (Band& band : parts) sums.insert(sums.end(), band.sums.begin(), band.sums.end());
  std::vector<int> roots;
  for (int label = 0; label < static_cast<int>(sums.size()); ++label) {
    const int root = all.Find(label);
    if (root == label)
      roots.push_back(label);
    else
      Merge(sums[root], sums[label]);
  }
  std::ranges::sort(roots, {}, [&](int root) { return std::pair(sums[root].mark, sums[root].first); });
  std::vector<int> finalOf(sums.size(), 0);
  labelling.regions.reserve(roots.size());
  for (const int root : roots) {
    finalOf[root] = static_cast<int>(labelling.regions.size()) + 1;
    labelling.regions.push_back(sums[root]);
  }
  for (int label = 0; label < static_cast<int>(sums.size()); ++label) finalOf[label] = finalOf[all.Find(label)];

  // Every sample of the labels is written once, by the thread of its rows, which is also where its page faults in.
  cv::parallel_for_(cv::Range(0, size.height), [&](const cv::Range& range) {
    for (int y = range.start; y < range.end; ++y) {
      int* out = labelling.labels.ptr<int>(y);
      int x = 0;
      if (y >= labelled.top() && y <= labelled.bottom()) {
        Band& band = parts[(y - labelled.top()) / bandRows];
        const int row = y - band.top;
        for (const Run* run = band.RowBegin(row); run != band.RowEnd(row); ++run) {
          std::fill(out + x, out + run->left, 0);
          std::fill(out + run->left, out + run->right, finalOf[band.base + run->label]);
          x = run->right;
        }
      }
      std::fill(out + x, out + size.width, 0);
    }
  });
  return labelling;
}

}  // namespace skylarq::pixwerk
