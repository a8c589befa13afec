/*
 * Works out the size and weight of what an export draws, from the picture's height and two stored
 * settings per kind of drawing. The base is computed anew for each picture; only zoom and weight
 * are kept.
 */
#include "viewer/base/export_options.h"

#include <algorithm>

namespace skylarq {
namespace {

struct StoredOptions {
  Setting<int> zoom;
  Setting<int> weight;
  int basePer1024Rows;
};

const StoredOptions& Stored(ExportDrawing drawing) {
  static const StoredOptions kTexts{{"ExportOptions/fontzoom", 100, kExportZoomMin, kExportZoomMax},
                                    {"ExportOptions/fontweight", 1, 0, kExportWeightHeavy},
                                    16};
  static const StoredOptions kMarks{{"ManualCountExport/zoom", 100, kExportZoomMin, kExportZoomMax},
                                    {"ManualCountExport/weight", 1, 0, kExportWeightHeavy},
                                    100};
  return drawing == ExportDrawing::MeasureTexts ? kTexts : kMarks;
}

}  // namespace

// Whole-number division: 1536 rows give 24 for texts and 150 for marks, while 60 rows give 0 for
// texts.
int ExportBase(ExportDrawing drawing, int imageHeight) { return imageHeight * Stored(drawing).basePer1024Rows / 1024; }

ExportOptions StoredExportOptions(ExportDrawing drawing, int imageHeight) {
  const StoredOptions& stored = Stored(drawing);
  return {.base = ExportBase(drawing, imageHeight), .zoom = stored.zoom.Get(), .weight = stored.weight.Get()};
}

void StoreExportOptions(ExportDrawing drawing, const ExportOptions& options) {
  const StoredOptions& stored = Stored(drawing);
  stored.zoom.Set(options.zoom);
  stored.weight.Set(options.weight);
}

QFont::Weight ExportFontWeight(int weight) {
  static constexpr QFont::Weight kWeights[] = {QFont::Normal, QFont::Bold, QFont::Black};
  // The clamp keeps an index outside the table from reading past it: 5 gives Black, -1 Normal.
  return kWeights[std::clamp(weight, 0, kExportWeightHeavy)];
}

int ReadablePixels(int pixels) { return pixels > 0 ? pixels : kLeastReadablePixels; }

QFont ExportFont(const ExportOptions& options) {
  QFont font;
  // Qt accepts only pixel sizes above 0. With base 24 and zoom 150 the size is 36; with base 0 it
  // is 7.
  font.setPixelSize(ReadablePixels(options.Result()));
  font.setWeight(ExportFontWeight(options.weight));
  return font;
}

}  // namespace skylarq
