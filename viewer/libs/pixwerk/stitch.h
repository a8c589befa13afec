#pragma once

#include <functional>
#include <span>
#include <vector>

#include "viewer/base/image.h"

/// Panoramas: overlapping pictures of one scene joined into one.
namespace skylarq::pixwerk {

enum class Straighten { Horizontal, Vertical, None };
enum class Projection { Plane, Cylindrical, Spherical, Fisheye, Stereographic, Mercator, TransverseMercator };
enum class SeamFinder { None, Voronoi, GraphCutColour, GraphCutColourGradient };
enum class ExposureCompensation { None, Gain, BlockGain };
enum class BundleAdjustment { Ray, Reprojection };

struct StitchOptions {
  Straighten straighten = Straighten::Horizontal;
  Projection projection = Projection::Cylindrical;
  SeamFinder seams = SeamFinder::GraphCutColour;
  ExposureCompensation exposure = ExposureCompensation::BlockGain;
  BundleAdjustment adjustment = BundleAdjustment::Ray;
  int matchConfidence = 65;      ///< percent: how sure a match of two features must be
  int panoramaConfidence = 100;  ///< percent: how sure a pair of pictures must be to stay in the panorama
  int matchStrength = 25;        ///< 0 to 100: how many features are looked for
  int blendStrength = 5;         ///< 0 to 100: how wide the seams are blended
};

/// Reports progress in percent; returns false to stop. It is asked again between the steps of a stage, from whichever
/// of the stitch's threads runs the step, one call at a time.
using StitchProgress = std::function<bool(int percent)>;

/// Joins the pictures into one. They have one form (8-bit grey, 24-bit colour, deep grey or deep colour), and the
/// panorama has it too; their sizes may differ. Pictures are registered as turned views of one scene, and where that
/// finds no fit or leaves out pictures, as shifted tiles of a flat one, as a scanning stage makes them; the model that
/// keeps more of them is used. Tiles whose overlaps agree at whole-pixel shifts of their own pixels, smooth or not, lie
/// at those shifts unless a model keeps more of them. Null when they do not fit together, or when `progress` said to
/// stop. A picture that matches none of the others is left out of the panorama; `leftOut`, when given, gets the indices
/// of those, in order.
ImageDib Stitch(std::span<const ImageDib* const> images, const StitchOptions& options,
                const StitchProgress& progress = {}, std::vector<size_t>* leftOut = nullptr);

/// The same, and gives in `checksAfterStop` how often its stages asked whether to go on after `progress` said to stop,
/// which the caller does not hear: a stage that ends at the stop asks once or twice at most, one that runs on asks at
/// each of its steps. For tests.
ImageDib Stitch(std::span<const ImageDib* const> images, const StitchOptions& options, const StitchProgress& progress,
                std::vector<size_t>* leftOut, size_t& checksAfterStop);

}  // namespace skylarq::pixwerk
