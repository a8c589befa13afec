#pragma once

#include <unzip.h>

#include <QByteArray>
#include <QString>

namespace skylarq {

/// One part of a zip package, such as a workbook, or nothing. The test links dep::minizip.
inline QByteArray ReadZipPart(const QString& path, const char* part) {
  unzFile zip = unzOpen64(path.toUtf8().constData());
  if (!zip) return {};
  QByteArray content;
  if (unzLocateFile(zip, part, 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
    char buffer[4096];
    int read = 0;
    while ((read = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) content.append(buffer, read);
    unzCloseCurrentFile(zip);
  }
  unzClose(zip);
  return content;
}

}  // namespace skylarq
