#pragma once

#include <QString>

namespace skylarq {

class DocumentWindow;
class ImageDocument;
class ImageWindow;
class Shell;

/// Writes the picture's measurement layers alone as a measurement file, whole or not at all; says so when it cannot.
bool ExportMeasureFile(const ImageDocument& document, const QString& path);
/// Replaces the picture's layers with those of a measurement file, as one step that undo takes back. The picture
/// keeps its own calibration, whatever the file remembers. Says why when the file cannot be read.
bool ImportMeasureFile(ImageDocument& document, const QString& path);

/// Opens a new picture with the window's measurements drawn into a copy of its picture, in its calibration, with
/// the texts as large as the export options say (asked first when the user wants that); null when it has no
/// measurements, the user cancelled, or the copy cannot be made, which the user is told.
DocumentWindow* MergeToImage(Shell& shell, ImageWindow& window);

/// The commands "measure.mergetoimage", "measure.exportfile" and "measure.importfile" of the active picture.
void RegisterMeasureFiles(Shell& shell);

}  // namespace skylarq
