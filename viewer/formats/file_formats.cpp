/*
 * Answers what each file format is called, which editions offer it and what it can hold, from the
 * one table below. FormatOfName and InfoOf search every row, whatever the edition; FileFormatTable
 * and IsExtensionEnabled also ask for the running mode. CanSaveAs goes by the image as well as by
 * the table.
 */
#include "viewer/formats/file_formats.h"

#include "viewer/base/settings.h"
#include "viewer/libs/pixora/options.h"
#include "viewer/libs/pixora/samples.h"

namespace skylarq {
namespace {

// clang-format off
const FormatInfo kFormats[] = {
    //                                                                             open   save   measure EXIF
    {FileFormat::Ser,       "SER",  "ids_formatser",  {"ser"},         Modes::Astronomy,  true,  false, false, false},
    {FileFormat::Fits,      "FITS", "ids_formatfits", {"fit", "fits"}, Modes::Astronomy,  true,  true,  false, false},
    {FileFormat::Raw,       "RAW",  "ids_formatraw",  {"raw"},         Modes::Microscopy, false, true,  false, false},
    {FileFormat::Tiff,      "TIFF", "ids_formattiff", {"tif", "tiff"}, Modes::Both,       true,  true,  true,  true},
    {FileFormat::Png,       "PNG",  "ids_formatpng",  {"png"},         Modes::Both,       true,  true,  true,  true},
    {FileFormat::Jpeg,      "JPEG", "ids_formatjpeg", {"jpg", "jpeg"}, Modes::Both,       true,  true,  true,  true},
    {FileFormat::Bmp,       "BMP",  "ids_formatbmp",  {"bmp"},         Modes::Both,       true,  true,  false, false},
    {FileFormat::Dng,       "DNG",  "ids_formatdng",  {"dng"},         Modes::Both,       false, true,  true,  true},
    {FileFormat::Container, "VKF",  "ids_formatvkf",  {"vkf"},         Modes::Microscopy, true,  true,  true,  true},
};
// clang-format on

Setting<bool> ShownSetting(const QString& extension) { return Setting<bool>("filefmt/" + extension.toLower(), true); }

}  // namespace

QStringList FormatInfo::Patterns() const {
  QStringList patterns;
  for (const QString& extension : extensions) patterns << "*." + extension;
  return patterns;
}

QList<FormatInfo> FileFormatTable() {
  QList<FormatInfo> table;
  for (const FormatInfo& info : kFormats) {
    if (IsCurrentMode(info.modes)) table << info;
  }
  return table;
}

const FormatInfo& InfoOf(FileFormat format) {
  // Static, so that the reference returned stays valid. Its flags are all false, so callers need
  // no test of their own for an unknown format.
  static const FormatInfo unknown;
  const auto found = std::ranges::find(kFormats, format, &FormatInfo::format);
  return found == std::end(kFormats) ? unknown : *found;
}

FileFormat FormatOfName(const QString& name) {
  // Without a dot lastIndexOf gives -1 and mid starts at 0, so "JPG" alone works as "photo.JPG"
  // does. A name that ends in a dot leaves an empty extension, which no row has.
  const QString extension = name.mid(name.lastIndexOf('.') + 1).toLower();
  for (const FormatInfo& info : kFormats) {
    if (info.extensions.contains(extension)) return info.format;
  }
  return FileFormat::Unknown;
}

bool CanSaveAs(FileFormat format, const ImageDib& image) {
  if (!image) return false;
  // The cases named here decide by the image alone and do not look at canSave; a change of that
  // flag in the table reaches only the default.
  switch (format) {
    case FileFormat::Dng:
    case FileFormat::Raw: return image.Form() == ImageForm::Raw;
    case FileFormat::Fits:
      return pixora::IsSinglePlane(image) || image.Form() == ImageForm::Colour || IsDeepColourDib(image);
    // The container is chosen to keep everything, so it does not take what it would have to reduce.
    case FileFormat::Container: return image.SampleBits() == 8 && image.Form() != ImageForm::Raw;
    default: return InfoOf(format).canSave;
  }
}

bool CanEmbedMeasureBlock(const QString& name, qsizetype size) {
  const FileFormat format = FormatOfName(name);
  return InfoOf(format).holdsMeasurements && (format != FileFormat::Jpeg || size <= kMaxJpegMeasureBlock);
}

bool IsExtensionEnabled(const QString& extension) {
  const FormatInfo& info = InfoOf(FormatOfName(extension));
  // The unknown row has Modes::Both and would pass the mode test, so the format is tested first.
  // The stored choice is read last, and counts as shown until the user sets it.
  return info.format != FileFormat::Unknown && IsCurrentMode(info.modes) && ShownSetting(extension).Get();
}

// The choice is kept per extension, not per format: "jpg" and "jpeg" are switched separately. The
// text becomes part of the settings key, so it has to come without a dot or path.
void EnableExtension(const QString& extension, bool enabled) { ShownSetting(extension).Set(enabled); }

}  // namespace skylarq
