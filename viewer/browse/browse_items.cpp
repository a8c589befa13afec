/*
 * Lists the pictures of a folder as browse items, sorts them through an index, words the status
 * texts for a selection, and checks whether a listed file still matches what was loaded. Sorting
 * and the texts only read the items, while the disk check updates the item it is given. That check
 * relies on the `loaded`, `imageSize` and `fileTime` fields, which nothing here fills in: a listed
 * item starts with just its path and, for a link, its target.
 */
#include "viewer/browse/browse_items.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <numeric>
#include <tuple>

#include "viewer/base/paths.h"
#include "viewer/formats/file_formats.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {
namespace {

// Ranks a suffix by its position in the format table, counted on across all formats: with two
// extensions in the first format, the second format's first one gets 2. A missing or unlisted
// suffix gets -1 and so sorts ahead in ascending order.
int TypeIndex(const BrowseItem& item) {
  const QString suffix = QFileInfo(item.Source()).suffix().toLower();
  if (suffix.isEmpty()) return -1;
  const QList<FormatInfo> table = FileFormatTable();
  int index = 0;
  for (const FormatInfo& format : table) {
    for (const QString& extension : format.extensions) {
      if (extension == suffix) return index;
      ++index;
    }
  }
  return -1;
}

// The keys compare as tuples; the path, by its UTF-16 units, settles every tie.
auto KeyOf(const BrowseItem& item, SortKey key) {
  const int64_t width = item.imageSize.width();
  const int64_t height = item.imageSize.height();
  switch (key) {
    case SortKey::Name: return std::tuple<int64_t, int64_t, int64_t>(0, 0, 0);
    case SortKey::Type: return std::tuple<int64_t, int64_t, int64_t>(TypeIndex(item), 0, 0);
    // Size means pixel area, not bytes, worked out in 64 bits so that large pictures do not
    // overflow. 200x300 and 300x200 both give 60000, and the width then puts the first one ahead.
    case SortKey::Size: return std::tuple<int64_t, int64_t, int64_t>(width * height, width, 0);
    case SortKey::Width: return std::tuple<int64_t, int64_t, int64_t>(width, height, 0);
    case SortKey::Height: return std::tuple<int64_t, int64_t, int64_t>(height, width, 0);
  }
  return std::tuple<int64_t, int64_t, int64_t>(0, 0, 0);
}

}  // namespace

QString BrowseItem::FileName() const { return QFileInfo(path).fileName(); }

std::optional<std::vector<BrowseItem>> ListFolder(const QString& folder) {
  // The listing below names no error, and a folder that it cannot read would show as empty.
  std::error_code unreadable;
  // Opened only for its error code. A folder that is missing or is no directory goes on to give an
  // empty list; any other failure, such as denied access, returns nullopt.
  const std::filesystem::directory_iterator opened(ToStdPath(folder), unreadable);
  if (unreadable && unreadable != std::errc::no_such_file_or_directory && unreadable != std::errc::not_a_directory) {
    return std::nullopt;
  }
  std::vector<BrowseItem> items;
  QDir dir(folder);
  // Only files that hold data: a pipe, a socket or a device under a picture's name is none, and reading one for its
  // thumbnail or a copy would wait for ever.
  const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort);
  for (const QFileInfo& entry : entries) {
    BrowseItem item{.path = entry.absoluteFilePath()};
    if (entry.isSymLink()) {
      const QString target = entry.canonicalFilePath();
      if (target.isEmpty() || !QFileInfo(target).isFile()) continue;
      // The target's suffix decides, not the link's own: a link "a.txt" to "b.png" is listed when
      // png is enabled.
      if (!IsExtensionEnabled(QFileInfo(target).suffix())) continue;
      item.target = target;
    } else if (!IsExtensionEnabled(entry.suffix())) {
      continue;
    }
    items.push_back(std::move(item));
  }
  return items;
}

bool SortsBefore(const BrowseItem& a, const BrowseItem& b, SortKey key, bool descending) {
  const auto left = std::tuple_cat(KeyOf(a, key), std::tuple<const QString&>(a.path));
  const auto right = std::tuple_cat(KeyOf(b, key), std::tuple<const QString&>(b.path));
  // Swapping the sides reverses the path tie-break too, so for distinct paths descending is the
  // exact mirror of ascending.
  return descending ? right < left : left < right;
}

// Returns indices into `items`, which stays unmoved; they hold only while its order does.
std::vector<int> SortOrder(const std::vector<BrowseItem>& items, SortKey key, bool descending) {
  std::vector<int> order(items.size());
  std::iota(order.begin(), order.end(), 0);
  std::ranges::sort(order, [&](int a, int b) {
    return SortsBefore(items[static_cast<size_t>(a)], items[static_cast<size_t>(b)], key, descending);
  });
  return order;
}

QString SelectionText(const std::vector<int>& selected, int count) {
  if (selected.size() == 1) return QString("%1/%2").arg(selected.front() + 1).arg(count);
  // Two bare numbers side by side read as a size.
  return Tr("ids_selectedof", static_cast<int>(selected.size()), count);
}

QString SelectedFileText(const std::vector<BrowseItem>& items, const std::vector<int>& selected) {
  if (selected.size() != 1) return {};
  const BrowseItem& item = items[static_cast<size_t>(selected.front())];
  if (item.target.isEmpty()) return item.FileName();
  const QFileInfo target(item.target);
  const bool sameFolder = QFileInfo(item.path).absolutePath() == target.absolutePath();
  return item.FileName() + " --> " + (sameFolder ? target.fileName() : item.target);
}

// Gives a size only when every selected item is loaded and all share it. The first item in
// selection order that fails either test decides between the waiting text and none.
QString LoadProgressText(const std::vector<BrowseItem>& items, const std::vector<int>& selected) {
  if (selected.empty()) return {};
  const QSize first = items[static_cast<size_t>(selected.front())].imageSize;
  for (const int index : selected) {
    const BrowseItem& item = items[static_cast<size_t>(index)];
    if (!item.loaded) return Tr("ids_waiting");
    if (item.imageSize != first) return {};
  }
  return QString("%1 %2 %3").arg(first.width()).arg(Tr("ids_mul")).arg(first.height());
}

// The later of the two times, so that a file replaced by one with an older modification time can
// still show as changed.
QDateTime FileStamp(const QFileInfo& info) { return std::max(info.lastModified(), info.metadataChangeTime()); }

DiskState CheckOnDisk(BrowseItem& item) {
  if (!item.target.isEmpty()) {
    const QFileInfo link(item.path);
    if (!link.isSymLink()) return DiskState::Gone;
    const QString target = link.canonicalFilePath();
    if (target.isEmpty() || !QFileInfo(target).isFile()) return DiskState::Gone;
    if (target != item.target) {
      item.target = target;
      item.loaded = false;
      // With the time cleared, later checks of this target answer Unchanged until a new stamp is
      // stored.
      item.fileTime = {};
      return DiskState::Changed;
    }
  }
  const QFileInfo source(item.Source());
  if (!source.exists()) return DiskState::Gone;
  // Not loaded yet: the loader reads the file as it is when it comes to it.
  if (!item.fileTime.isValid()) return DiskState::Unchanged;
  if (FileStamp(source) != item.fileTime) {
    // `fileTime` keeps the old stamp, so further checks answer Changed until it is replaced.
    item.loaded = false;
    return DiskState::Changed;
  }
  return DiskState::Unchanged;
}

int CheckPeriodMs(int count) {
  constexpr int kLeastPeriodMs = 2000;
  constexpr int kItemsPerStep = 1000;
  constexpr int kStepMs = 1000;
  constexpr int kMostPeriodMs = 4000;
  // The division drops the remainder: 999 items give 2000 ms, 1500 give 3000, and from 2000 items
  // on it stays at 4000.
  return std::min(kLeastPeriodMs + kStepMs * (count / kItemsPerStep), kMostPeriodMs);
}

}  // namespace skylarq
