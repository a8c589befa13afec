#pragma once

#include <QDateTime>
#include <QString>
#include <mutex>
#include <optional>

#include "viewer/base/settings.h"

/// The names of stills that are saved without asking: quick save, time-lapse and batch save.
namespace skylarq {

/// File-name styles 0 to 5 are the date-time forms of `FormatDateTimeName`; this one is a running number.
inline constexpr int kRunningNumberStyle = 6;

namespace settings {
// Read through CaptureNameSettings::Load(), which knows each edition's defaults.
inline const Setting<QString> kCapturePrefix{"titleext/title"};
inline const Setting<QString> kCaptureFormat{"titleext/ext"};
inline const Setting<QString> kCaptureRawFormat{"titleext/raw", "dng"};
inline const Setting<int> kCaptureNameStyle{"Auto/filenameFormat", 4, 0, kRunningNumberStyle};
inline const Setting<bool> kAllowBmp{"Auto/BMP", false};
}  // namespace settings

struct CaptureNameSettings {
  QString prefix{};
  QString imageFormat = "tif";  ///< an extension without its dot
  QString rawFormat = "dng";
  int nameStyle = 4;
  bool allowBmp = false;  ///< BMP stays even for images with measurements, which it cannot hold

  static CaptureNameSettings Load();
  void Save() const;
};

/// Replaces BMP as the stored capture format by TIFF, unless the user allowed it.
void FixAutoCaptureFormat();

QString FormatDateTimeName(int style, const QDateTime& time);
/// Whether anything has the name: a file, a folder, or a link, even one whose file is gone.
bool IsNameTaken(const QString& path);

/// "a.png" and 3 give "a(3).png".
QString MakeNumberedFileName(const QString& path, int number);

/// The counter that numbered captures and untitled windows share. Safe on any thread.
unsigned NextRunningNumber();
QString FormatRunningNumber(unsigned number);

struct CaptureNameRequest {
  QString folder{};  ///< with its date and target sub-folders; it is created when missing
  QString stem{};    ///< empty: made by the name style
  QDateTime time = QDateTime::currentDateTime();
  qsizetype measurementSize = 0;
  bool raw = false;
  bool deep = false;    ///< colour of more than eight bits a sample
  unsigned number = 0;  ///< for the running-number style; 0 takes the next
};

/// Hands out capture paths. No two calls in a row get the same path, even while the earlier file still waits in the
/// save queue, and none gets the path of an existing file. Safe on any thread.
class CaptureNamer {
 public:
  /// Nothing when the folder cannot be created.
  std::optional<QString> MakeAutoCaptureFileName(const CaptureNameSettings& names, const CaptureNameRequest& request);

 private:
  std::mutex mutex_;
  QString lastPath_;
  int nextNumber_ = 1;
};

}  // namespace skylarq
