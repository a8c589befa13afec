#pragma once

#include <QFont>

#include "viewer/base/settings.h"

namespace skylarq {

/// What an export draws into the picture's pixels at a size that follows the picture's height.
enum class ExportDrawing {
  MeasureTexts,  ///< the labels of measurement objects
  CountMarks,    ///< the marks of a manual count
};

/// How large and how heavy an export draws its texts or marks.
struct ExportOptions {
  /// What the picture's height gives at zoom 100: a text size in pixels (16 for 1024 rows) for measurements, a
  /// scale in percent (100 for 1024 rows) for count marks.
  int base = 0;
  int zoom = 100;  ///< percent of the base, 25..400
  int weight = 1;  ///< 0 normal, 1 bold, 2 heavy

  /// The text size in pixels, or the marks' scale in percent.
  int Result() const { return zoom * base / 100; }
  bool operator==(const ExportOptions&) const = default;
};

inline constexpr int kExportZoomMin = 25;
inline constexpr int kExportZoomMax = 400;
inline constexpr int kExportWeightHeavy = 2;

/// Whether an export of measurements asks for its options first.
inline const Setting<bool> kShowExportOptions{"ExportOptions/ShowDlg", true};

/// The base for a picture of this many rows.
int ExportBase(ExportDrawing drawing, int imageHeight);
/// The options last chosen for this kind of drawing, for a picture of this many rows.
ExportOptions StoredExportOptions(ExportDrawing drawing, int imageHeight);
/// Keeps the zoom and the weight for the next export of this kind.
void StoreExportOptions(ExportDrawing drawing, const ExportOptions& options);

/// The least pixel size in which a text drawn into a picture can be read.
inline constexpr int kLeastReadablePixels = 7;
/// A text size in pixels worked out from a picture's size, which gives nothing for a picture of few rows whatever
/// the zoom: then the least size that can be read.
int ReadablePixels(int pixels);

/// The font of measurement texts for these options: the result as its pixel size, and the weight.
QFont ExportFont(const ExportOptions& options);
/// The font weight of a weight index (0..2).
QFont::Weight ExportFontWeight(int weight);

}  // namespace skylarq
