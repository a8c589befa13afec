#pragma once

#include <QAbstractItemModel>
#include <QFileSystemWatcher>
#include <QIcon>
#include <QSet>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace skylarq {

/// The names of a folder's subfolders, read from its entries' types; none when the folder cannot be listed.
std::optional<QStringList> ListSubfolders(const QString& folder);
/// Lists subfolders as `ListSubfolders` does; tests give one that fails in the way they need.
using SubfolderLister = std::optional<QStringList> (*)(const QString& folder);

/// The folders of the disk as a tree of one column, read as they are expanded. A folder is listed from its entries'
/// types alone, with no look at each file, on a background thread, so that a slow folder of a network share holds
/// nothing up; while it is read for the first time it holds a row "…" alone, and one folder is read once at a time.
/// Only the folders shown open are watched, and a burst of changes to one is read once. A folder that can be entered
/// but not listed holds the folders on the ways to it that were asked for, and checks them again whenever one of
/// them is gone to.
class FolderModel final : public QAbstractItemModel {
 public:
  explicit FolderModel(QObject* parent = nullptr, SubfolderLister list = ListSubfolders);
  ~FolderModel() override;

  /// The row of a folder, listing the folders on the way to it; invalid when it is not to be had.
  QModelIndex index(const QString& path);
  QString filePath(const QModelIndex& index) const;
  /// Watches a folder while it is shown open, and reads it again as it opens. Closed, a reading of it that has not
  /// come back yet is dropped.
  void SetOpen(const QModelIndex& index, bool open);
  /// Checks again the folders shown open that cannot be listed, and so cannot be watched, for those known in them.
  void CheckUnlisted();
  /// Whether a reading of the folder is under way.
  bool IsReading(const QModelIndex& index) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

 private:
  struct Node {
    QString name;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    bool listed = false;
    bool unlisted = false;  ///< its last listing failed: its rows are those of the folders known to be in it
    bool open = false;
    bool busy = false;     ///< the row "…" of a folder read for the first time, which is no folder
    bool again = false;    ///< changed while it was read: it is read once more when the reading comes back
    uint64_t reading = 0;  ///< the number of its reading under way; 0 when none is
    uint64_t made = 0;     ///< when its row was made, counted as the readings are
  };
  /// What a background thread found in a folder: its subfolders in the tree's order, or, when it cannot be listed,
  /// those of the folders known in it that are gone.
  struct Reading {
    std::optional<QStringList> names;
    QStringList gone;
  };

  Node* NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOf(const Node& node) const;
  static QString PathOf(const Node& node);
  static Node* Child(const Node& node, const QString& name);
  Node* Find(const QString& path) const;
  /// Has the folder's subfolders read on a background thread, unless they are being read already.
  void Read(Node& node);
  /// Takes in a reading that came back, unless its folder went or its reading was dropped meanwhile.
  void Arrive(const QString& path, uint64_t ticket, Reading reading);
  /// Brings the folder's rows to what was read, keeping the rows of those that stay.
  void Apply(Node& node, uint64_t ticket, Reading reading);
  void ShowBusy(Node& node);
  void HideBusy(Node& node);
  void CheckUnlisted(Node& node);
  /// Gives a folder that cannot be listed the row of its subfolder `name`, when that is a folder; null when not.
  Node* Known(Node& node, const QString& name);
  void Insert(Node& node, size_t row, std::vector<std::unique_ptr<Node>> run);
  void ReadChanged();

  const SubfolderLister list_;
  Node top_;  ///< above the root of the disk, which is its only row
  QIcon drive_;
  QIcon folder_;
  QFileSystemWatcher watcher_;
  QTimer changed_;  ///< gathers a folder's bursts of changes into one reading
  QSet<QString> pending_;
  uint64_t count_ = 0;  ///< of the readings started and the rows made
};

}  // namespace skylarq
