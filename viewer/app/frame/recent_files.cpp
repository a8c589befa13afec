/*
 * Keeps the list in numbered settings entries without gaps, since reading stops at the first entry
 * that is not stored. Each change rewrites the entries through Store.
 */
#include "viewer/app/frame/recent_files.h"

#include "viewer/base/app_settings.h"

namespace skylarq::recent_files {
namespace {

Setting<QString> Entry(int index) { return Setting<QString>("Recent File List/File" + QString::number(index + 1)); }

void Store(const QStringList& paths) {
  const int kept = std::min(static_cast<int>(paths.size()), settings::kMaxRecentFiles.Get());
  // Runs to the largest number the setting allows, not the current one, so that lowering the limit
  // also clears the entries above it.
  for (int i = 0; i < *settings::kMaxRecentFiles.Maximum(); ++i) {
    i < kept ? Entry(i).Set(paths[i]) : Entry(i).Reset();
  }
}

}  // namespace

QStringList List() {
  QStringList paths;
  // Two viewers that save into one settings file may leave a name in two entries; the first counts.
  for (int i = 0; i < settings::kMaxRecentFiles.Get() && Entry(i).IsStored(); ++i) {
    if (const QString path = Entry(i).Get(); !paths.contains(path)) paths << path;
  }
  return paths;
}

void Add(const QString& path) {
  QStringList paths = List();
  // A path that is already listed moves to the front.
  paths.removeAll(path);
  paths.prepend(path);
  Store(paths);
}

void Remove(const QString& path) {
  QStringList paths = List();
  paths.removeAll(path);
  Store(paths);
}

void Trim() { Store(List()); }

void Clear() { Store({}); }

}  // namespace skylarq::recent_files
