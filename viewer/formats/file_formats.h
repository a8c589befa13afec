#pragma once

#include <QList>
#include <QStringList>

#include "viewer/base/image.h"
#include "viewer/base/oem_config.h"

namespace skylarq {

/// The numbers are kept in settings.
enum class FileFormat {
  Unknown = 0,
  Bmp = 1,
  Jpeg = 2,
  Png = 3,
  Tiff = 4,
  Dng = 17,
  Fits = 65,
  Raw = 66,
  Container = 67,
  Ser = 68,
};

struct FormatInfo {
  FileFormat format = FileFormat::Unknown;
  const char* name = "";
  const char* description = "";  ///< text key
  QStringList extensions{};      ///< lower case, without the dot; the first is the usual one
  Modes modes = Modes::Both;     ///< the editions that offer it; either can read it
  bool canOpen = false;
  bool canSave = false;  ///< as a single image
  bool holdsMeasurements = false;
  bool holdsExif = false;

  /// "*.jpg", "*.jpeg"
  QStringList Patterns() const;
};

/// The formats that the running edition offers.
QList<FormatInfo> FileFormatTable();
/// A row for `FileFormat::Unknown` when there is none.
const FormatInfo& InfoOf(FileFormat format);
/// By the extension of a path, or by an extension alone, in any case.
FileFormat FormatOfName(const QString& name);

/// Whether the format can take the image. It may keep less of it, as JPEG does of deep samples.
bool CanSaveAs(FileFormat format, const ImageDib& image);
/// Whether a file of this name can carry a calibration and a measurement block of `size` bytes.
bool CanEmbedMeasureBlock(const QString& name, qsizetype size);

/// The user's choice of the file types that folders show. False for an extension that the edition does not know.
bool IsExtensionEnabled(const QString& extension);
void EnableExtension(const QString& extension, bool enabled);

}  // namespace skylarq
