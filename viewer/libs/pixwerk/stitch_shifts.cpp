#include "viewer/libs/pixwerk/stitch_shifts.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numeric>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>

#include "viewer/libs/pixwerk/views.h"

namespace skylarq::pixwerk {
namespace {

// Every shift of a pair is tried on copies no longer than this on any side, halved from the pictures as often as it
// takes; each copy twice as large then moves the shift by no more than `kReach` pixels either way.
constexpr int kSearchSide = 128;
constexpr int kLeastSearchSide = 16;
constexpr int kReach = 2;
// Two pictures overlap when at least this share of the smaller one lies over the other: a narrower strip agrees by
// chance as often as not, most of all where the pictures are smooth.
constexpr double kLeastOverlap = 1.0 / 16;
// How well the samples of an overlap must agree at the shift, as their correlation: tiles cut from one picture agree
// fully, and those of one camera within its noise. Views turned against each other, pictures of something else and
// chance overlaps of smooth pictures fall well below.
constexpr double kAgreement = 0.95;
// A shift whose copies agree less than this at any size is given up before the next, larger one: true overlaps agree
// better on smaller copies, whose noise is averaged away, and it is the larger copies that take the time.
constexpr double kStillHopeful = 0.5;
// The shifts the coarsest copies try besides the best one, as the best of a smooth pair is blurred there.
constexpr size_t kTried = 3;
// How far a pair's shift may differ from the layout that the other pairs give, in pixels.
constexpr int kLoopSlack = 2;

/// The picture's samples as grey floating point, at full size and halved `levels` times.
std::vector<cv::Mat> Pyramid(const ImageDib& image, int levels) {
  const cv::Mat samples = MatView(image);
  cv::Mat grey;
  if (samples.channels() == 1) {
    samples.convertTo(grey, CV_32F);
  } else {
    cv::cvtColor(samples, grey, cv::COLOR_BGR2GRAY);
    grey.convertTo(grey, CV_32F);
  }
  std::vector<cv::Mat> pyramid{grey};
  for (int level = 0; level < levels; ++level) {
    const cv::Mat& last = pyramid.back();
    cv::Mat half;
    cv::resize(last, half, cv::Size(last.cols / 2, last.rows / 2), 0, 0, cv::INTER_AREA);
    pyramid.push_back(half);
  }
  return pyramid;
}

/// How many times a pair of pictures is halved for the search over every shift: until the longer of them fits in
/// `kSearchSide`, while the shorter side keeps `kLeastSearchSide`. Each pair by its own sizes, so that a small picture
/// among large ones does not have every pair of the large ones searched on large copies.
int SearchLevels(const ImageDib& first, const ImageDib& second) {
  const int longest = std::max({first.Width(), first.Height(), second.Width(), second.Height()});
  const int shortest = std::min({first.Width(), first.Height(), second.Width(), second.Height()});
  int levels = 0;
  while ((longest >> levels) > kSearchSide && (shortest >> (levels + 1)) >= kLeastSearchSide) ++levels;
  return levels;
}

/// The least number of pixels in which two pictures of these sizes overlap.
double LeastOverlap(cv::Size first, cv::Size second) { return kLeastOverlap * std::min(first.area(), second.area()); }

/// How well the samples of `first` and `second` agree where `second` lies at `shift` over `first`: their
/// correlation, or nothing when they overlap too little or either is flat there.
std::optional<double> Agreement(const cv::Mat& first, const cv::Mat& second, cv::Point shift) {
  const cv::Rect overlap = cv::Rect(cv::Point(), first.size()) & cv::Rect(shift, second.size());
  if (overlap.area() < LeastOverlap(first.size(), second.size())) return std::nullopt;
  const cv::Mat a = first(overlap);
  const cv::Mat b = second(overlap - shift);
  cv::Scalar meanA;
  cv::Scalar spreadA;
  cv::Scalar meanB;
  cv::Scalar spreadB;
  cv::meanStdDev(a, meanA, spreadA);
  cv::meanStdDev(b, meanB, spreadB);
  if (!(spreadA[0] > 0) || !(spreadB[0] > 0)) return std::nullopt;
  const double cross = a.dot(b) / overlap.area() - meanA[0] * meanB[0];
  return cross / (spreadA[0] * spreadB[0]);
}

/// The spectrum of `samples`, padded with zeros to `padded`.
cv::Mat Spectrum(const cv::Mat& samples, cv::Size padded) {
  cv::Mat spectrum = cv::Mat::zeros(padded, CV_64F);
  samples.convertTo(spectrum(cv::Rect(cv::Point(), samples.size())), CV_64F);
  cv::dft(spectrum, spectrum);
  return spectrum;
}

/// For every shift s, the sum over the pixels u of `second` of first(u + s) times second(u), from their spectra.
cv::Mat Correlation(const cv::Mat& first, const cv::Mat& second) {
  cv::Mat product;
  cv::mulSpectrums(first, second, product, 0, true);
  cv::idft(product, product, cv::DFT_SCALE | cv::DFT_REAL_OUTPUT);
  return product;
}

struct Shift {
  cv::Point place;  ///< of the second picture's top left corner over the first
  double agreement = 0;
};

/// The shifts at which `second` agrees best with `first`, trying every shift that overlaps them enough: the
/// correlation of their overlaps, each sum over it taken for every shift at once from spectra. The best first, at
/// least `kReach` pixels apart.
std::vector<Shift> BestShifts(const cv::Mat& first, const cv::Mat& second) {
  const cv::Size padded(cv::getOptimalDFTSize(first.cols + second.cols - 1),
                        cv::getOptimalDFTSize(first.rows + second.rows - 1));
  // Samples about their mean keep the sums of squares small enough for the differences taken of them.
  const cv::Mat a = first - cv::mean(first)[0];
  const cv::Mat b = second - cv::mean(second)[0];
  const cv::Mat spectrumA = Spectrum(a, padded);
  const cv::Mat spectrumB = Spectrum(b, padded);
  const cv::Mat squaresA = Spectrum(a.mul(a), padded);
  const cv::Mat squaresB = Spectrum(b.mul(b), padded);
  const cv::Mat coverA = Spectrum(cv::Mat::ones(first.size(), CV_32F), padded);
  const cv::Mat coverB = Spectrum(cv::Mat::ones(second.size(), CV_32F), padded);
  const cv::Mat products = Correlation(spectrumA, spectrumB);
  const cv::Mat sumsA = Correlation(spectrumA, coverB);
  const cv::Mat sumsOfSquaresA = Correlation(squaresA, coverB);
  const cv::Mat sumsB = Correlation(coverA, spectrumB);
  const cv::Mat sumsOfSquaresB = Correlation(coverA, squaresB);
  const cv::Mat counts = Correlation(coverA, coverB);

  const double least = LeastOverlap(first.size(), second.size());
  std::vector<Shift> all;
  for (int y = 1 - second.rows; y < first.rows; ++y) {
    const int row = (y + padded.height) % padded.height;
    for (int x = 1 - second.cols; x < first.cols; ++x) {
      const int column = (x + padded.width) % padded.width;
      const double n = std::round(counts.at<double>(row, column));
      if (n < least) continue;
      const double sumA = sumsA.at<double>(row, column);
      const double sumB = sumsB.at<double>(row, column);
      const double spreadA = sumsOfSquaresA.at<double>(row, column) - sumA * sumA / n;
      const double spreadB = sumsOfSquaresB.at<double>(row, column) - sumB * sumB / n;
      if (!(spreadA > 0) || !(spreadB > 0)) continue;
      const double cross = products.at<double>(row, column) - sumA * sumB / n;
      all.push_back({{x, y}, cross / std::sqrt(spreadA * spreadB)});
    }
  }
  std::ranges::sort(all, [](const Shift& one, const Shift& other) { return one.agreement > other.agreement; });
  std::vector<Shift> best;
  for (const Shift& shift : all) {
    if (best.size() == kTried) break;
    const bool apart = std::ranges::none_of(best, [&shift](const Shift& other) {
      return std::abs(other.place.x - shift.place.x) <= kReach && std::abs(other.place.y - shift.place.y) <= kReach;
    });
    if (apart) best.push_back(shift);
  }
  return best;
}

/// The shift near `guess` at which the pictures agree best: nothing when no shift there overlaps them enough.
std::optional<Shift> BestNear(const cv::Mat& first, const cv::Mat& second, cv::Point guess) {
  std::optional<Shift> best;
  for (int y = guess.y - kReach; y <= guess.y + kReach; ++y) {
    for (int x = guess.x - kReach; x <= guess.x + kReach; ++x) {
      const std::optional<double> agreement = Agreement(first, second, {x, y});
      if (agreement && (!best || *agreement > best->agreement)) best = Shift{{x, y}, *agreement};
    }
  }
  return best;
}

/// Where the second picture lies over the first, when their overlap agrees there; every shift is tried on the copies
/// halved `levels` times.
std::optional<Shift> PairShift(const std::vector<cv::Mat>& first, const std::vector<cv::Mat>& second, size_t levels) {
  std::optional<Shift> found;
  for (const Shift& coarse : BestShifts(first[levels], second[levels])) {
    std::optional<Shift> shift = coarse;
    for (size_t level = levels; level-- > 0 && shift && shift->agreement >= kStillHopeful;) {
      shift = BestNear(first[level], second[level], shift->place * 2);
    }
    if (shift && shift->agreement >= kAgreement && (!found || shift->agreement > found->agreement)) found = shift;
  }
  return found;
}

struct Overlap {
  size_t first;
  size_t second;
  Shift shift;
};

/// The root of `index` in a forest of parents.
size_t Root(std::vector<size_t>& parents, size_t index) {
  while (parents[index] != index) index = parents[index] = parents[parents[index]];
  return index;
}

}  // namespace

bool FindShifts(std::span<const ImageDib* const> images, const ShiftProgress& going, ShiftLayout& layout) {
  const size_t count = images.size();
  std::vector<std::pair<size_t, size_t>> pairs;
  // Each picture is halved as often as the pairs it is in are searched.
  std::vector<int> depths(count, 0);
  for (size_t i = 0; i + 1 < count; ++i) {
    for (size_t j = i + 1; j < count; ++j) {
      pairs.emplace_back(i, j);
      const int levels = SearchLevels(*images[i], *images[j]);
      depths[i] = std::max(depths[i], levels);
      depths[j] = std::max(depths[j], levels);
    }
  }
  const size_t steps = count + pairs.size();
  std::vector<std::vector<cv::Mat>> pyramids;
  pyramids.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    if (!going(i, steps)) return false;
    pyramids.push_back(Pyramid(*images[i], depths[i]));
  }
  std::vector<std::optional<Shift>> shifts(pairs.size());
  std::atomic<size_t> done = count;
  std::atomic<bool> stopped = false;
  cv::parallel_for_(cv::Range(0, static_cast<int>(pairs.size())), [&](const cv::Range& range) {
    for (int k = range.start; k < range.end && !stopped; ++k) {
      if (!going(done, steps)) {
        stopped = true;
        return;
      }
      const auto [i, j] = pairs[static_cast<size_t>(k)];
      const auto levels = static_cast<size_t>(SearchLevels(*images[i], *images[j]));
      shifts[static_cast<size_t>(k)] = PairShift(pyramids[i], pyramids[j], levels);
      ++done;
    }
  });
  if (stopped || !going(steps, steps)) return false;

  // The pictures that overlap most of the others, joined by the pairs that agree best.
  std::vector<Overlap> overlaps;
  for (size_t k = 0; k < pairs.size(); ++k) {
    if (shifts[k]) overlaps.push_back({pairs[k].first, pairs[k].second, *shifts[k]});
  }
  std::ranges::stable_sort(overlaps,
                           [](const Overlap& a, const Overlap& b) { return a.shift.agreement > b.shift.agreement; });
  std::vector<size_t> parents(count);
  std::iota(parents.begin(), parents.end(), size_t{0});
  std::vector<std::vector<std::pair<size_t, cv::Point>>> tree(count);
  for (const Overlap& overlap : overlaps) {
    const size_t a = Root(parents, overlap.first);
    const size_t b = Root(parents, overlap.second);
    if (a == b) continue;
    parents[std::max(a, b)] = std::min(a, b);
    tree[overlap.first].emplace_back(overlap.second, overlap.shift.place);
    tree[overlap.second].emplace_back(overlap.first, -overlap.shift.place);
  }
  std::vector<size_t> members(count, 0);
  for (size_t i = 0; i < count; ++i) ++members[Root(parents, i)];
  const size_t biggest = static_cast<size_t>(std::ranges::max_element(members) - members.begin());
  if (members[biggest] < 2) return false;

  std::vector<std::optional<cv::Point>> places(count);
  places[biggest] = cv::Point();
  std::vector<size_t> open{biggest};
  while (!open.empty()) {
    const size_t at = open.back();
    open.pop_back();
    for (const auto& [next, shift] : tree[at]) {
      if (places[next]) continue;
      places[next] = *places[at] + shift;
      open.push_back(next);
    }
  }
  // A pair that agrees at a shift the layout does not give is a chance match, in the layout or outside it.
  for (const Overlap& overlap : overlaps) {
    if (!places[overlap.first] || !places[overlap.second]) continue;
    const cv::Point off = *places[overlap.second] - *places[overlap.first] - overlap.shift.place;
    if (std::abs(off.x) > kLoopSlack || std::abs(off.y) > kLoopSlack) return false;
  }
  layout = {};
  for (size_t i = 0; i < count; ++i) {
    if (!places[i]) continue;
    layout.kept.push_back(static_cast<int>(i));
    layout.places.push_back(*places[i]);
  }
  return true;
}

}  // namespace skylarq::pixwerk
