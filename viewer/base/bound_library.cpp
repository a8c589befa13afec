/*
 * Finds a library by trying paths in order and keeps the path and prefix of the first that exports
 * `DllPrefix`. Later lookups go by that path, so Load has to succeed first.
 */
#include "viewer/base/bound_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include "viewer/base/paths.h"

namespace skylarq {

bool BoundLibrary::Load(const QString& fileName) {
  const QStringList candidates = {QDir(QCoreApplication::applicationDirPath()).filePath(fileName),
                                  QDir(ShippedFolder("lib")).filePath(fileName), fileName};
  for (const QString& path : candidates) {
    // A file without this export is passed over like a missing one.
    if (const auto prefix = reinterpret_cast<const char* (*)()>(QLibrary::resolve(path, "DllPrefix"))) {
      path_ = path;
      prefix_ = prefix();
      return true;
    }
  }
  return false;
}

QFunctionPointer BoundLibrary::Resolve(const QByteArray& name) const {
  return IsLoaded() ? QLibrary::resolve(path_, name.constData()) : nullptr;
}

BoundLibrary& NetCameraLibrary() {
  static BoundLibrary library;
  return library;
}

}  // namespace skylarq
