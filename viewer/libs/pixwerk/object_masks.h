#pragma once

#include <array>
#include <numbers>
#include <opencv2/core.hpp>

/// The objects of a 0/255 mask: their holes, the particles that touch, the length of their outlines.
namespace skylarq::pixwerk {

/// Fills the holes of a 0/255 mask: the ground that does not reach the edge of the mask, 4-connected, since the
/// objects are 8-connected.
void FillHoles(cv::Mat& mask);

/// Parts touching particles: each peak of the distance to the ground that stands above half of its region's highest
/// grows into a particle, the highest distances first. Peaks whose floods meet are one particle unless they meet at a
/// neck: where the distance falls below the lower of them by more than a pixel and a tenth of its height, or, for
/// peaks whose inscribed discs overlap, where the width across the line between them narrows by at least two pixels
/// and 12 % of the narrower end.
int PartParticles(const cv::Mat& mask, cv::Mat& labels);

/// The length of the outer contour of an 8-connected object through the centres of its boundary pixels, diagonals as
/// √2: the border that Suzuki and Abe's border following (OpenCV's contours) walks from `start`, its first pixel row by
/// row, with `inside(x, y)` true for the object's pixels. It reads only the pixels along the border.
template <typename Inside>
double TracedPerimeter(cv::Point start, Inside&& inside) {
  // The neighbours in turn, clockwise on the screen from the right.
  static constexpr std::array<std::array<int, 2>, 8> kAround{
      {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}}};
  const auto step = [](cv::Point at, int direction) {
    const auto& [dx, dy] = kAround[direction & 7];
    return cv::Point(at.x + dx, at.y + dy);
  };
  constexpr int kLeft = 4;
  const auto neighbour = [&](cv::Point at, int direction) {
    const cv::Point next = step(at, direction);
    return inside(next.x, next.y);
  };
  // The last pixel of the border: the first one clockwise from the ground on the start's left.
  int toLast = kLeft;
  while (toLast < kLeft + 8 && !neighbour(start, toLast)) ++toLast;
  if (toLast == kLeft + 8) return 0;  // a pixel alone
  const cv::Point last = step(start, toLast);
  int straight = 0;
  int diagonal = 0;
  cv::Point at = start;
  int toPrevious = toLast & 7;
  while (true) {
    // The next pixel: the first one anticlockwise from the one before.
    int direction = toPrevious - 1;
    while (!neighbour(at, direction)) --direction;
    direction &= 7;
    ++((direction & 1) != 0 ? diagonal : straight);
    const cv::Point next = step(at, direction);
    if (next == start && at == last) break;
    toPrevious = (direction + 4) & 7;
    at = next;
  }
  return straight + diagonal * std::numbers::sqrt2;
}

}  // namespace skylarq::pixwerk
