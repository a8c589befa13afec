#pragma once

#include <QDateTime>
#include <QFileInfo>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

namespace skylarq {

/// One file of the folder. A symbolic link stands for its target: the tile shows the link's name, the thumbnail and
/// the size come from the target.
struct BrowseItem {
  QString path;
  QString target;      ///< canonical; empty for a plain file
  QDateTime fileTime;  ///< `FileStamp` of the source when it was last loaded; invalid until then
  QSize imageSize{0, 0};
  int bitCount = 0;
  bool grey8 = false;
  bool loaded = false;

  const QString& Source() const { return target.isEmpty() ? path : target; }
  QString FileName() const;
};

/// What the folder holds that the browser shows, in the order of the file system: files whose extension the user
/// shows, and symbolic links to such files. Dangling links, links to folders, pipes, sockets and devices are left out.
/// Nothing when the folder cannot be read, as without permission; a folder that is gone holds nothing. Safe on any
/// thread.
std::optional<std::vector<BrowseItem>> ListFolder(const QString& folder);
/// Lists a folder as `ListFolder` does; tests give one that fails in the way they need.
using FolderLister = std::optional<std::vector<BrowseItem>> (*)(const QString& folder);

enum class SortKey { Name, Type, Size, Width, Height };
inline constexpr int kSortKeys = 5;

/// Whether `a` comes before `b`. Names compare by their UTF-16 units, so upper case comes first.
bool SortsBefore(const BrowseItem& a, const BrowseItem& b, SortKey key, bool descending);
/// The order of the items after a sort: a permutation of their indices.
std::vector<int> SortOrder(const std::vector<BrowseItem>& items, SortKey key, bool descending);

/// "3, 120", or "7/120" when one item is selected (its position counting from 1).
QString SelectionText(const std::vector<int>& selected, int count);
/// The one selected item's name, with " --> " and where its link points: the target's name in the same folder, else
/// its whole path. Empty unless one item is selected.
QString SelectedFileText(const std::vector<BrowseItem>& items, const std::vector<int>& selected);
/// "Waiting..." while a selected item loads, the common size of the selected images, or nothing.
QString LoadProgressText(const std::vector<BrowseItem>& items, const std::vector<int>& selected);

/// When the file was last written or put in place: the later of its modification and its status change. A file moved
/// or copied onto a name with its own times kept may bear the very modification time of the one it replaced; the move
/// still changes its status time.
QDateTime FileStamp(const QFileInfo& info);

/// What the change check found for one item.
enum class DiskState { Unchanged, Gone, Changed };
/// Compares the item with its file; a changed item is reset to load again, and a link that points elsewhere now
/// gets its new target. Safe on any thread for a copy of the item.
DiskState CheckOnDisk(BrowseItem& item);

/// The period of the change check: two seconds, one more for each thousand items, at most four.
int CheckPeriodMs(int count);

}  // namespace skylarq
