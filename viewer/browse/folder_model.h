#pragma once

#include <QAbstractItemModel>
#include <QFileSystemWatcher>
#include <QIcon>
#include <QSet>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

namespace skylarq {

/// The names of a folder's subfolders, read from its entries' types; none when the folder cannot be listed.
std::optional<QStringList> ListSubfolders(const QString& folder);
/// Lists subfolders as `ListSubfolders` does; tests give one that fails in the way they need.
using SubfolderLister = std::optional<QStringList> (*)(const QString& folder);

/// The folders of the disk as a tree of one column, read as they are expanded. A folder is listed from its entries'
/// types alone, with no look at each file; only the folders shown open are watched, and a burst of changes to one is
/// read once. A folder that can be entered but not listed holds the folders on the ways to it that were asked for.
class FolderModel final : public QAbstractItemModel {
 public:
  explicit FolderModel(QObject* parent = nullptr, SubfolderLister list = ListSubfolders);
  ~FolderModel() override;

  /// The row of a folder, listing the folders on the way to it; invalid when it is not to be had.
  QModelIndex index(const QString& path);
  QString filePath(const QModelIndex& index) const;
  /// Watches a folder while it is shown open, and reads it again as it opens.
  void SetOpen(const QModelIndex& index, bool open);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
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
  };

  Node* NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOf(const Node& node) const;
  static QString PathOf(const Node& node);
  static Node* Child(const Node& node, const QString& name);
  Node* Find(const QString& path) const;
  /// Reads the folder's subfolders and brings its rows to them, keeping the rows of those that stay.
  void List(Node& node);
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
};

}  // namespace skylarq
