#pragma once

#include <QString>

namespace skylarq {

class ImageDocument;
class Shell;

/// Writes the picture's measurement layers alone as a measurement file, whole or not at all; says so when it cannot.
bool ExportMeasureFile(const ImageDocument& document, const QString& path);
/// Replaces the picture's layers with those of a measurement file, as one step that undo takes back. The picture
/// keeps its own calibration, whatever the file remembers. Says why when the file cannot be read.
bool ImportMeasureFile(ImageDocument& document, const QString& path);

/// The commands "measure.exportfile" and "measure.importfile" of the active picture.
void RegisterMeasureFiles(Shell& shell);

}  // namespace skylarq
