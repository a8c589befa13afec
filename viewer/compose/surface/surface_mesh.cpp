/*
 * Turns a 24-bit picture into a relief whose heights are the luminance of its pixels. EmitSurface
 * samples the picture at the column and row steps, derives normals from neighbouring samples when
 * lighting is on, colours each vertex through ShadeVertex and VertexColour, and passes strips to a
 * sink; BuildSurfaceMesh runs the same walk with a sink that stores them. Rows count from the
 * bottom of the picture, and a vertex lies at (x, luminance, -row), the units in which the shading
 * reads the light and the eye. The statistics come first, since the default settings and the
 * height scale are derived from them.
 */
#include "viewer/compose/surface/surface_mesh.h"

#include <algorithm>
#include <cmath>

namespace skylarq {
namespace {

/// A pixel of the picture by the row counted from its bottom, as the relief places them.
struct Pixels {
  const ImageDib& image;

  // Steps three bytes a pixel, in the order blue, green, red, so it holds for 24-bit pictures
  // only; callers keep x and the row inside the picture.
  const uint8_t* At(int x, int rowFromBottom) const { return image.Row(image.Height() - 1 - rowFromBottom) + 3 * x; }
  int Height(int x, int row) const {
    const uint8_t* pixel = At(x, row);
    return SurfaceLuminance(pixel[0], pixel[1], pixel[2]);
  }
};

/// The vectors from a vertex to its sampled neighbours. At the border a neighbour is the vertex's own pixel, still at
/// a whole step.
struct Neighbours {
  QVector3D near, farther, left, right, nearRight, farLeft, nearLeft, farRight;
};

Neighbours NeighboursOf(const Pixels& pixels, int x, int r, int cs, int rs) {
  const int w = pixels.image.Width();
  const int h = pixels.image.Height();
  const int left = x - cs >= 0 ? x - cs : x;
  const int right = x + cs < w ? x + cs : x;
  const int near = r - rs >= 0 ? r - rs : r;
  const int far = r + rs < h ? r + rs : r;
  const float own = static_cast<float>(pixels.Height(x, r));
  // At a border only the height difference falls to 0. With x = 0 and a column step of 4, `left`
  // is (-4, 0, 0), so the cross products still have a side of full length to work with.
  const auto to = [&](int column, int row, float dx, float dz) {
    return QVector3D(dx, static_cast<float>(pixels.Height(column, row)) - own, dz);
  };
  const auto fcs = static_cast<float>(cs);
  const auto frs = static_cast<float>(rs);
  return {.near = to(x, near, 0, frs),
          .farther = to(x, far, 0, -frs),
          .left = to(left, r, -fcs, 0),
          .right = to(right, r, fcs, 0),
          .nearRight = to(right, near, fcs, frs),
          .farLeft = to(left, far, -fcs, -frs),
          .nearLeft = to(left, near, -fcs, frs),
          .farRight = to(right, far, fcs, -frs)};
}

// Sums the normals of the four triangles between adjacent neighbours. The order near, right,
// farther, left makes each product point up; swapping a pair would turn it down. Normalizing only
// the sum lets larger triangles weigh more.
QVector3D FourNeighbourNormal(const Neighbours& n) {
  return (QVector3D::crossProduct(n.near, n.right) + QVector3D::crossProduct(n.right, n.farther) +
          QVector3D::crossProduct(n.farther, n.left) + QVector3D::crossProduct(n.left, n.near))
      .normalized();
}

// Covers the six triangles that meet at a vertex when each cell is cut from its near right to its
// far left corner. EmitSurface cuts the cells along that diagonal, so the two must change
// together.
QVector3D SixTriangleNormal(const Neighbours& n) {
  return (QVector3D::crossProduct(n.near, n.nearRight) + QVector3D::crossProduct(n.nearRight, n.right) +
          QVector3D::crossProduct(n.right, n.farther) + QVector3D::crossProduct(n.farther, n.farLeft) +
          QVector3D::crossProduct(n.farLeft, n.left) + QVector3D::crossProduct(n.left, n.near))
      .normalized();
}

/// The normal of the quadrilateral of the diagonal neighbours, turned up as the other modes' normals are, towards
/// the light that lies above the picture.
QVector3D DiagonalNormal(const Neighbours& n) {
  // This order runs the other way round from the other two normals: on flat ground with steps of 1
  // each product has y = -2 and the sum -8, which the sign test below turns up.
  const QVector3D sum =
      QVector3D::crossProduct(n.nearLeft, n.farLeft) + QVector3D::crossProduct(n.farLeft, n.farRight) +
      QVector3D::crossProduct(n.farRight, n.nearRight) + QVector3D::crossProduct(n.nearRight, n.nearLeft);
  return (sum.y() < 0 ? -sum : sum).normalized();
}

}  // namespace

int SurfaceLuminance(int blue, int green, int red) {
  // The weights add up to 1, so bytes give 0 to 255; pure red gives 76.245, rounded to 76.
  return static_cast<int>(std::lround(0.587 * green + 0.299 * red + 0.114 * blue));
}

SurfaceStats ComputeSurfaceStats(const ImageDib& image) {
  SurfaceStats stats;
  if (image.IsNull() || image.BitCount() != 24) return stats;
  // Starts at the top of the range so that the first row can lower it. The extremes are those of
  // single colour bytes, not of luminance.
  stats.minByte = 255;
  for (int y = 0; y < image.Height(); ++y) {
    const uint8_t* row = image.Row(y);
    const auto [low, high] = std::minmax_element(row, row + 3 * image.Width());
    stats.minByte = std::min<int>(stats.minByte, *low);
    stats.maxByte = std::max<int>(stats.maxByte, *high);
  }
  const Pixels pixels{image};
  // Looks at every tenth pixel of every tenth row only, so a brighter pixel between them does not
  // count.
  for (int r = 0; r < image.Height(); r += 10)
    for (int x = 0; x < image.Width(); x += 10) stats.maxLuminance = std::max(stats.maxLuminance, pixels.Height(x, r));
  return stats;
}

SurfaceSettings SurfaceSettings::Defaults(const ImageDib& image, const SurfaceStats& stats) {
  SurfaceSettings settings;
  // Over the middle pixel.
  const int middleColumn = image.Width() / 2;
  const int middleRow = image.Height() / 2;
  const QVector3D centre(static_cast<float>(middleColumn), static_cast<float>(stats.maxLuminance),
                         static_cast<float>(middleRow));
  settings.lightPos = centre;
  settings.eyePos = centre;
  return settings;
}

void ZoomByWheel(SurfaceSettings& settings, int delta, int widgetWidth) {
  if (delta == 0) return;
  const float s = settings.scale;
  // The change of scale that a full step of 12 makes: 0.1 for a delta of 120. The early return
  // above keeps a delta of 0 out of the division.
  const float q = 12.0f / static_cast<float>(std::abs(delta));
  float step = 12;
  const auto smaller = [&] {
    return std::max(12.0f / std::pow(2.0f, static_cast<float>(settings.zoomLevel + 1)), 3.0f);
  };
  // A full step down would take the scale to 0 or below, so a smaller one is used. At scale 0.1,
  // delta -120 and level 0 the step is 6, which leads to 0.05; from level 1 on it is 3.
  if (q >= s && delta < 0) {
    step = smaller();
    ++settings.zoomLevel;
  } else if (q / 2 >= s && delta > 0) {
    step = smaller();
    --settings.zoomLevel;
  }
  // The lower limit grows with the widget: 1024 pixels give 0.0625. A result above the upper limit
  // is dropped rather than clamped, and the scale stays as it was.
  const float next = std::max(s + step / static_cast<float>(delta), static_cast<float>(widgetWidth) / 16384.0f);
  if (next <= kMostScale) settings.scale = next;
}

float SurfaceHeightScale(const SurfaceStats& stats, const SurfaceSettings& settings) {
  // A uniform picture has no range of its own: it lies flat in the range of every picture, and its axes keep their
  // proportions.
  const int range = stats.maxByte > stats.minByte ? stats.maxByte - stats.minByte : 255;
  // The divisor must not be 0. Bytes from 50 to 200 give a range of 150, so a picture of low
  // contrast is stretched more than one that uses all values.
  return settings.scale / (static_cast<float>(range) * settings.heightDivisor);
}

QVector3D ShadeVertex(const SurfaceSettings& settings, QVector3D position, QVector3D normal, QVector3D colour) {
  const QVector3D l = (settings.lightPos - position).normalized();
  const QVector3D v = (settings.eyePos - position).normalized();
  const float nl = QVector3D::dotProduct(normal, l);
  const float kd = std::max(0.0f, nl);
  // The light's direction mirrored at the normal, which holds only for a normal of unit length.
  const QVector3D t = -l + 2 * nl * normal;
  const float ks = std::pow(std::max(0.0f, QVector3D::dotProduct(t, v)), settings.shininess);
  const float y = 0.299f * colour.x() + 0.587f * colour.y() + 0.114f * colour.z();
  // The highlight is white but scaled by the colour's own luminance, so a black vertex shows none.
  return colour * (kd * settings.diffuse + settings.ambient) + QVector3D(1, 1, 1) * (y * settings.specular * ks);
}

QVector3D VertexColour(int red, int green, int blue, QVector3D factor, bool trueColour) {
  if (trueColour) return QVector3D(red / 255.0f * factor.x(), green / 255.0f * factor.y(), blue / 255.0f * factor.z());
  struct Level {
    double below;
    QVector3D colour;
  };
  static const Level kLevels[] = {
      {63.75, {0.2f, 0.2f, 0.2f}}, {84.15, {0, 0.2f, 0.7f}}, {127.5, {0, 0.6f, 0.5f}}, {191.25, {1, 0, 0}}};
  // The bands go by the strongest channel and leave `factor` out, so lighting does not alter them.
  // The first match wins, which needs ascending limits: 84 is still blue, 85 falls in the next
  // band.
  const int brightest = std::max({red, green, blue});
  for (const Level& level : kLevels)
    if (brightest < level.below) return level.colour;
  return {1, 1, 0};
}

void EmitSurface(const ImageDib& image, const SurfaceSettings& settings, SurfaceSink& sink) {
  if (image.IsNull() || image.BitCount() != 24) return;
  const Pixels pixels{image};
  const int w = image.Width();
  const int h = image.Height();
  const int cs = std::max(1, settings.colStep);
  const int rs = std::max(1, settings.rowStep);
  const auto normalOf = [&](int x, int r) {
    const Neighbours n = NeighboursOf(pixels, x, r, cs, rs);
    switch (settings.mode) {
      case SurfaceMode::Lines: return DiagonalNormal(n);
      case SurfaceMode::Quads: return FourNeighbourNormal(n);
      case SurfaceMode::Triangles: return SixTriangleNormal(n);
    }
    return QVector3D(0, 1, 0);
  };
  // A vertex's normal is worked out once, however many cells share it.
  const int nx = (w - 1) / cs + 1;
  std::vector<QVector3D> normals;
  if (settings.lighting) {
    // Filled row by row with the same steps as the lookup in `vertex`. For a width of 10 and steps
    // of 3 a row holds 4 normals, and the one at x = 9, r = 6 has index 2 * 4 + 3 = 11.
    for (int r = 0; r < h; r += rs)
      for (int x = 0; x < w; x += cs) normals.push_back(normalOf(x, r));
  }
  const auto vertex = [&](int x, int r) {
    const uint8_t* pixel = pixels.At(x, r);
    const int luminance = SurfaceLuminance(pixel[0], pixel[1], pixel[2]);
    QVector3D factor(1, 1, 1);
    if (settings.lighting) {
      const QVector3D normal =
          normals[static_cast<size_t>(r / rs) * static_cast<size_t>(nx) + static_cast<size_t>(x / cs)];
      const QVector3D colour(pixel[2] / 255.0f, pixel[1] / 255.0f, pixel[0] / 255.0f);
      factor =
          ShadeVertex(settings, QVector3D(static_cast<float>(x), static_cast<float>(luminance), static_cast<float>(-r)),
                      normal, colour);
    }
    return SurfaceVertex{x, luminance, -r, VertexColour(pixel[2], pixel[1], pixel[0], factor, settings.trueColour)};
  };

  if (settings.mode == SurfaceMode::Lines) {
    for (int r = 0; r < h; r += rs) {
      sink.BeginStrip();
      for (int x = 0; x < w; x += cs) sink.Add(vertex(x, r));
      sink.EndStrip();
    }
    return;
  }
  sink.BeginStrip();
  // Only whole cells are drawn: with a width of 10 and a column step of 4 the cells end at x = 8,
  // and column 9 is left out.
  for (int r = 0; r + rs < h; r += rs) {
    for (int x = 0; x + cs < w; x += cs) {
      const SurfaceVertex a = vertex(x, r), b = vertex(x + cs, r), c = vertex(x + cs, r + rs), d = vertex(x, r + rs);
      if (settings.mode == SurfaceMode::Quads) {
        for (const SurfaceVertex& corner : {a, b, c, d}) sink.Add(corner);
      } else {
        for (const SurfaceVertex& corner : {a, b, d, b, d, c}) sink.Add(corner);
      }
    }
  }
  sink.EndStrip();
}

SurfaceMesh BuildSurfaceMesh(const ImageDib& image, const SurfaceSettings& settings) {
  struct Collect : SurfaceSink {
    SurfaceMesh mesh;
    void BeginStrip() override { mesh.strips.emplace_back(); }
    // Relies on EmitSurface opening a strip before it adds a vertex, as there is no last strip
    // otherwise.
    void Add(const SurfaceVertex& vertex) override { mesh.strips.back().push_back(vertex); }
    void EndStrip() override {}
  } collect;
  collect.mesh.mode = settings.mode;
  EmitSurface(image, settings, collect);
  // A member of a local is not moved by itself on return; without the move all strips would be
  // copied. For a picture that EmitSurface declines, the mesh has its mode and no strips.
  return std::move(collect.mesh);
}

}  // namespace skylarq
