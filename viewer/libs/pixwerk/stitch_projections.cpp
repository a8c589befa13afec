#include "viewer/libs/pixwerk/stitch_projections.h"

#include <cmath>
#include <numbers>
#include <opencv2/stitching/detail/warpers.hpp>

namespace skylarq::pixwerk {
namespace {

namespace cvd = cv::detail;

/// A projection about the middle of the scene, as a lens aimed at it: a ray lies in the direction it leans from the
/// axis, at a distance that `Radius` gives for its angle from the axis. Pictures near the middle keep their size and
/// their orientation.
template <class Radius>
struct AzimuthalProjector : cvd::ProjectorBase {
  void mapForward(float x, float y, float& u, float& v) const {
    const float rayX = r_kinv[0] * x + r_kinv[1] * y + r_kinv[2];
    const float rayY = r_kinv[3] * x + r_kinv[4] * y + r_kinv[5];
    const float rayZ = r_kinv[6] * x + r_kinv[7] * y + r_kinv[8];
    const float lean = std::hypot(rayX, rayY);
    const float radius = lean > 0 ? scale * Radius::Of(std::atan2(lean, rayZ)) / lean : scale;
    u = radius * rayX;
    v = radius * rayY;
  }

  void mapBackward(float u, float v, float& x, float& y) const {
    const float radius = std::hypot(u, v) / scale;
    const float angle = Radius::AngleOf(radius);
    x = y = -1;
    if (!(angle < std::numbers::pi_v<float>)) return;
    const float lean = radius > 0 ? std::sin(angle) / (radius * scale) : 1 / scale;
    const float rayX = u * lean;
    const float rayY = v * lean;
    const float rayZ = std::cos(angle);
    const float z = k_rinv[6] * rayX + k_rinv[7] * rayY + k_rinv[8] * rayZ;
    if (z <= 0) return;
    x = (k_rinv[0] * rayX + k_rinv[1] * rayY + k_rinv[2] * rayZ) / z;
    y = (k_rinv[3] * rayX + k_rinv[4] * rayY + k_rinv[5] * rayZ) / z;
  }
};

/// A fisheye's distance from the middle: as the angle.
struct Equidistant {
  static float Of(float angle) { return angle; }
  static float AngleOf(float radius) { return radius; }
};

/// A stereographic one: keeps shapes, and grows without bound towards the back.
struct Stereographic {
  static float Of(float angle) { return 2 * std::tan(angle / 2); }
  static float AngleOf(float radius) { return 2 * std::atan(radius / 2); }
};

template <class Radius>
class AzimuthalWarper : public cvd::RotationWarperBase<AzimuthalProjector<Radius>> {
 public:
  explicit AzimuthalWarper(float scale) { this->projector_.scale = scale; }
};

template <class Radius>
class AzimuthalWarperCreator : public cv::WarperCreator {
 public:
  cv::Ptr<cvd::RotationWarper> create(float scale) const override {
    return cv::makePtr<AzimuthalWarper<Radius>>(scale);
  }
};

/// OpenCV's stereographic projection about the vertical, turned a quarter so that the middle of the scene lies at the
/// top of the round picture, upright, rather than on its side at the right.
struct AboutVerticalProjector : cvd::StereographicProjector {
  void mapForward(float x, float y, float& u, float& v) {
    float right = 0;
    float below = 0;
    StereographicProjector::mapForward(x, y, right, below);
    u = below;
    v = -right;
  }

  void mapBackward(float u, float v, float& x, float& y) { StereographicProjector::mapBackward(-v, u, x, y); }
};

class AboutVerticalWarper : public cvd::RotationWarperBase<AboutVerticalProjector> {
 public:
  explicit AboutVerticalWarper(float scale) { projector_.scale = scale; }
};

class AboutVerticalWarperCreator : public cv::WarperCreator {
 public:
  cv::Ptr<cvd::RotationWarper> create(float scale) const override { return cv::makePtr<AboutVerticalWarper>(scale); }
};

}  // namespace

cv::Ptr<cv::WarperCreator> MakeWarper(Projection projection) {
  switch (projection) {
    case Projection::Plane: return cv::makePtr<cv::PlaneWarper>();
    case Projection::Cylindrical: return cv::makePtr<cv::CylindricalWarper>();
    case Projection::Spherical: return cv::makePtr<cv::SphericalWarper>();
    case Projection::Fisheye: return cv::makePtr<AzimuthalWarperCreator<Equidistant>>();
    case Projection::Stereographic: return cv::makePtr<AzimuthalWarperCreator<Stereographic>>();
    case Projection::Mercator: return cv::makePtr<cv::MercatorWarper>();
    case Projection::TransverseMercator: return cv::makePtr<cv::TransverseMercatorWarper>();
  }
  return cv::makePtr<cv::CylindricalWarper>();
}

cv::Ptr<cv::WarperCreator> MakeAboutVerticalWarper() { return cv::makePtr<AboutVerticalWarperCreator>(); }

}  // namespace skylarq::pixwerk
