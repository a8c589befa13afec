#pragma once

#include <QFileSystemWatcher>
#include <QTimer>
#include <memory>
#include <optional>

#include "viewer/base/settings.h"
#include "viewer/browse/browse_items.h"
#include "viewer/browse/file_operations.h"
#include "viewer/browse/thumbnail_loader.h"
#include "viewer/browse/tile_view.h"
#include "viewer/view/document_window.h"
#include "viewer/view/edit_target.h"

namespace skylarq {

class Shell;

inline const Setting<int> kBrowseSortBy{"browse/sortby", 0, 0, kSortKeys - 1};
inline const Setting<bool> kBrowseDescending{"browse/sortmode", false};
inline const Setting<bool> kBrowseLarge{"browse/bLargemode", true};

/// The image files of one folder as tiles. It follows the disk by itself: a watch on the folder for files that come
/// and go, and a periodic look at the times of the files for those rewritten in place. A folder that could not be
/// listed says so in the status bar, and is listed again at each look until it can be.
class BrowserWindow : public DocumentWindow, public EditTarget {
  Q_OBJECT

 public:
  BrowserWindow(Shell& shell, std::shared_ptr<const ThumbnailCache> cache, FolderLister list = ListFolder);

  const QString& Folder() const { return folder_; }
  /// Shows another folder; an empty one shows nothing.
  void SetFolder(const QString& folder);
  /// Lists the folder again and loads every thumbnail that is not current. When the listing fails, what the folder
  /// showed stays; what another folder showed goes.
  void Refresh();

  TileView& View() { return *view_; }
  ThumbnailLoader& Loader() { return loader_; }
  const std::vector<BrowseItem>& Items() const { return items_; }
  /// The paths of the selected files, in tile order.
  QStringList SelectedPaths() const;
  /// Whether a listing, a check or a thumbnail is still under way.
  bool IsBusy() const { return listing_ || checking_ || !loader_.IsIdle(); }
  /// Whether every item has had its load.
  bool AllLoaded() const;

  SortKey Sort() const { return static_cast<SortKey>(kBrowseSortBy.Get()); }
  void SetSort(SortKey key);
  bool Descending() const { return kBrowseDescending.Get(); }
  void SetDescending(bool descending);
  void SetMode(TileMode mode);
  /// Looks for files that came, went or changed.
  void CheckDisk();

  bool CanEdit(Edit edit) const override;
  void RunEdit(Edit edit) override;
  /// Links to the files on the clipboard, named after them.
  void PasteShortcuts();
  /// Links can be made to files that were copied, not to files that were cut.
  bool CanPasteShortcuts() const;
  bool CanPaste() const;
  /// To the trash after a question; for good when `forGood`, or when the volume has no trash, after another.
  void DeleteSelected(bool forGood);
  /// Copies, moves or links files into the folder, asking about names that it holds already.
  /// Whether every file went as asked; a cancel or a failure says no.
  bool TransferHere(const QStringList& paths, Transfer kind);

 signals:
  void FolderChanged(const QString& folder);

 private:
  struct Checked;
  void ApplyListing(std::vector<BrowseItem> listing);
  void ApplyCheck(const Checked& checked);
  void RebuildTiles();
  void ApplySort();
  /// Puts the items into this order; false when it is the one they have.
  bool Reorder(const std::vector<int>& order);
  void QueueLoads();
  void Loaded(const ThumbnailResult& result);
  void UpdateStatus();
  void StartDrag();
  /// What a drop would do here by the keys held and the actions that its source offers.
  std::optional<Transfer> DropKind(const QDropEvent& event) const;
  void Drop(QDropEvent* event);
  QImage Picture(const Thumbnail& thumbnail) const;

  Shell& shell_;
  std::shared_ptr<const ThumbnailCache> cache_;
  const FolderLister list_;
  TileView* view_;
  ThumbnailLoader loader_;
  std::vector<BrowseItem> items_;
  QHash<QString, int> index_;
  QString folder_;
  QString listed_;  ///< the folder that the items are of
  QFileSystemWatcher watcher_;
  QTimer changed_;  ///< gathers the watch's bursts into one look
  QTimer check_;
  uint64_t listingGeneration_ = 0;
  bool listing_ = false;
  bool listFailed_ = false;  ///< the last listing of the folder threw, or could not read it
  bool checking_ = false;
  bool resortWanted_ = false;
  bool dragging_ = false;  ///< a drag that this window started is under way
};

}  // namespace skylarq
