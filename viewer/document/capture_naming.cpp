/*
 * Builds the path of a still from the stored settings and a request: folder, prefix, stem and
 * extension, then a number in brackets where the name is in use. The stem is the caller's own, a
 * date and time, or a running number; the extension may leave the chosen format to hold
 * measurements or deep colour. CaptureNamer remembers the last name, so captures that could
 * collide have to share one instance.
 */
#include "viewer/document/capture_naming.h"

#include <QDir>
#include <QFileInfo>
#include <array>
#include <atomic>

#include "viewer/base/oem_config.h"
#include "viewer/base/paths.h"
#include "viewer/formats/file_formats.h"

namespace skylarq {
namespace {

// The index is the stored style number, so the order must stay, and the count must match
// kRunningNumberStyle: six forms fill styles 0 to 5.
constexpr std::array kDateTimeStyles = {"yyMMddHHmmss",        "yyyyMMddHHmmss",    "yy-MM-dd-HH-mm-ss",
                                        "yyyy-MM-dd-HH-mm-ss", "yyyyMMddHHmmsszzz", "yyyy-MM-dd-HH-mm-ss-zzz"};

QString ChooseStem(const CaptureNameSettings& names, const CaptureNameRequest& request) {
  if (!request.stem.isEmpty()) return request.stem;
  if (names.nameStyle < kRunningNumberStyle) return FormatDateTimeName(names.nameStyle, request.time);
  return FormatRunningNumber(request.number != 0 ? request.number : NextRunningNumber());
}

QString ChooseExtension(const CaptureNameSettings& names, const CaptureNameRequest& request) {
  if (request.raw) return AstronomyMode() ? "fit" : names.rawFormat;
  QString extension = names.imageFormat;
  const bool keepsBmp = extension == "bmp" && names.allowBmp;
  if (request.measurementSize > 0 && !keepsBmp && !CanEmbedMeasureBlock(extension, request.measurementSize)) {
    // A block too large for JPEG would be dropped from it, so it goes to PNG as well.
    extension = !AstronomyMode() && CanEmbedMeasureBlock("jpg", request.measurementSize) ? "jpg" : "png";
  }
  // Tested last, so it has the final word: a deep image headed for jpg or bmp becomes tif, while
  // png stays.
  const bool holdsDeep = extension == "png" || (AstronomyMode() && (extension == "fit" || extension == "fits"));
  return request.deep && !holdsDeep ? "tif" : extension;
}

}  // namespace

CaptureNameSettings CaptureNameSettings::Load() {
  static const QStringList common = {"jpg", "jpeg", "png", "tif", "tiff", "bmp"};
  const QStringList savable = common + (AstronomyMode() ? QStringList{"fit", "fits"} : QStringList{"vkf"});
  const QString format = settings::kCaptureFormat.Get().toLower();
  return {
      .prefix = StripRefusedCharacters(settings::kCapturePrefix.Get()),
      .imageFormat = savable.contains(format) ? format : QString(AstronomyMode() ? "png" : "tif"),
      .rawFormat = settings::kCaptureRawFormat.Get().toLower() == "raw" ? "raw" : "dng",
      .nameStyle = AstronomyMode() ? settings::kCaptureNameStyle.GetOr(0) : settings::kCaptureNameStyle.Get(),
      .allowBmp = settings::kAllowBmp.Get(),
  };
}

void CaptureNameSettings::Save() const {
  settings::kCapturePrefix.Set(prefix);
  if (!imageFormat.isEmpty()) settings::kCaptureFormat.Set(imageFormat);
  if (!rawFormat.isEmpty()) settings::kCaptureRawFormat.Set(rawFormat);
  settings::kCaptureNameStyle.Set(nameStyle);
}

void FixAutoCaptureFormat() {
  // Captures take the stored format in any case, so "BMP" is BMP too.
  if (!settings::kAllowBmp.Get() && settings::kCaptureFormat.Get().compare("bmp", Qt::CaseInsensitive) == 0) {
    settings::kCaptureFormat.Set("tif");
  }
}

QString FormatDateTimeName(int style, const QDateTime& time) {
  // A negative style turns into a huge index here, so -1 gets the last form, as does a number past
  // the end.
  const auto index = static_cast<size_t>(style);
  return time.toString(index < kDateTimeStyles.size() ? kDateTimeStyles[index] : kDateTimeStyles.back());
}

bool IsNameTaken(const QString& path) {
  const QFileInfo info(path);
  // exists() follows a link, so one without a target needs the second test.
  return info.exists() || info.isSymLink();
}

QString MakeNumberedFileName(const QString& path, int number) {
  const qsizetype dot = path.lastIndexOf('.');
  // A dot counts only after the last slash: "/a.b/c" and 3 give "/a.b/c(3)", with the folder's
  // name left alone.
  return QString(path).insert(dot > path.lastIndexOf('/') ? dot : path.size(), '(' + QString::number(number) + ')');
}

unsigned NextRunningNumber() {
  static std::atomic<unsigned> last = 0;
  return ++last;
}

// Pads to four digits and cuts none: 7 gives "0007", 12345 stays "12345".
QString FormatRunningNumber(unsigned number) { return QString::asprintf("%04u", number); }

std::optional<QString> CaptureNamer::MakeAutoCaptureFileName(const CaptureNameSettings& names,
                                                             const CaptureNameRequest& request) {
  const QDir folder(request.folder.isEmpty() ? DefaultCaptureFolder() : request.folder);
  if (!folder.mkpath(".")) return std::nullopt;
  const QString plain =
      folder.filePath(names.prefix + ChooseStem(names, request) + '.' + ChooseExtension(names, request));

  const std::scoped_lock lock(mutex_);
  // The unnumbered names are compared, so the numbers run on: three calls for "a.png" in an empty
  // folder give "a.png", "a(1).png" and "a(2).png", though none is written yet. Another name
  // starts again at 1.
  const bool isRepeated = std::exchange(lastPath_, plain) == plain;
  if (!isRepeated) nextNumber_ = 1;
  QString path = isRepeated ? MakeNumberedFileName(plain, nextNumber_++) : plain;
  while (IsNameTaken(path)) path = MakeNumberedFileName(plain, nextNumber_++);
  return path;
}

}  // namespace skylarq
