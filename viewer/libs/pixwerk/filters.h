#pragma once

#include "viewer/libs/pixwerk/views.h"

/// Neighbourhood filters. Each works inside the area and reads its neighbours from the whole image.
namespace skylarq::pixwerk {

/// Gaussian, over a square of `size` (odd, 3 or more) pixels; a sigma of 0 follows from the size. Deep samples are
/// weighed with taps in 1/65536 and rounded once (`SmoothDeep`), which is the library's exact result for the common
/// kernels; 8-bit samples take the library's own.
ImageDib Smooth(const ImageDib& image, int size, double sigma, const Area& area = {});

/// The median of a square of 3 or 5 pixels: the largest that the library takes at 16 bits. Null for another size.
ImageDib Median(const ImageDib& image, int size, const Area& area = {});

/// How many sigmas wide the library makes a Gaussian that is sized by its sigma alone, for deep samples and for 8-bit
/// ones; `Sharpen` sizes its Gaussian so.
inline constexpr double kDeepGaussianSigmas = 8;
inline constexpr double kGaussianSigmas = 6;

/// Unsharp masking: adds `amount` (0 to 10) times the difference from a Gaussian of `sigma` (0.5 to 20).
ImageDib Sharpen(const ImageDib& image, double amount, double sigma, const Area& area = {});

/// The magnitude of the Sobel gradient of each channel.
ImageDib Edges(const ImageDib& image, const Area& area = {});

enum class Morphology { Erode, Dilate, Open, Close };

/// Over a square of 3, 5 or 7 pixels. Null for another size.
ImageDib Morph(const ImageDib& image, Morphology operation, int size, const Area& area = {});

/// Subtracts a smoothing of `radius` pixels and adds back `level`, one value a channel (blue first), or the area's
/// mean when none is given, so that an uneven background becomes even. Its cost does not depend on the radius.
ImageDib FlattenBackground(const ImageDib& image, int radius, const Area& area = {},
                           const std::optional<cv::Scalar>& level = {});

/// The mean of each channel of the area, blue first: the level that `FlattenBackground` keeps. Handed to it for a
/// part of the area, as a preview works on, it keeps the level of the whole area there too.
cv::Scalar AreaMean(const ImageDib& image, const Area& area = {});

}  // namespace skylarq::pixwerk
