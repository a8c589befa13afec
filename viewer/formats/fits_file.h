#pragma once

#include <fitsio.h>

#include <QString>
#include <filesystem>
#include <optional>

#include "viewer/libs/pixora/file_status.h"

namespace skylarq {

/// An open CFITSIO file with its running status: after the first failure every call does nothing. Files are opened
/// by the library's disk-file calls, which never take a name for a filter expression.
class FitsFile {
 public:
  FitsFile() = default;
  FitsFile(const FitsFile&) = delete;
  ~FitsFile() { Close(); }

  /// Goes to the first image that has data; a compressed image stands behind an empty one.
  void OpenImage(const QString& path);
  void Create(const std::filesystem::path& path);
  void Close();

  bool Ok() const { return status <= 0; }
  /// The library's words for the failure.
  QString Message() const;

  /// A missing or malformed keyword is no failure.
  QString Text(const char* keyword) const;
  std::optional<double> Number(const char* keyword) const;

  void WriteText(const char* keyword, const QString& value, const char* comment = "");
  void WriteReal(const char* keyword, double value, const char* comment = "");
  void WriteFloat(const char* keyword, float value, const char* comment);
  void WriteInteger(const char* keyword, int64_t value, const char* comment = "");

  fitsfile* handle = nullptr;
  int status = 0;
};

/// Whether the card's keyword is one that the reader takes for a part of the data's layout (sizes, depths, blank
/// values, the columns of a compressed image), also under HIERARCH or without its number.
bool NamesLayout(const QString& card);

}  // namespace skylarq
