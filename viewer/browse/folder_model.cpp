#include "viewer/browse/folder_model.h"

#include <QAbstractFileIconProvider>
#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <iterator>
#include <utility>

#include "viewer/base/jobs.h"

namespace skylarq {
namespace {

constexpr int kChangeDelayMs = 300;

/// The order in which people count, whatever the language: "Session 9" before "Session 10", and "b" before "C". A run
/// of digits goes by its value, and then by its length ("07" after "7"); the rest by its letters' case-folded forms,
/// and a tie by the names' own characters.
bool CountingOrder(const QString& a, const QString& b) {
  const auto digits = [](const QString& text, qsizetype from) {
    qsizetype end = from;
    while (end < text.size() && text[end].isDigit()) ++end;
    return end;
  };
  qsizetype i = 0;
  qsizetype j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].isDigit() && b[j].isDigit()) {
      const qsizetype endA = digits(a, i);
      const qsizetype endB = digits(b, j);
      qsizetype startA = i;
      qsizetype startB = j;
      while (startA + 1 < endA && a[startA] == u'0') ++startA;
      while (startB + 1 < endB && b[startB] == u'0') ++startB;
      const QStringView valueA = QStringView(a).sliced(startA, endA - startA);
      const QStringView valueB = QStringView(b).sliced(startB, endB - startB);
      if (valueA.size() != valueB.size()) return valueA.size() < valueB.size();
      if (const int order = valueA.compare(valueB); order != 0) return order < 0;
      if (endA - i != endB - j) return endA - i < endB - j;
      i = endA;
      j = endB;
      continue;
    }
    const char16_t left = a[i].toCaseFolded().unicode();
    const char16_t right = b[j].toCaseFolded().unicode();
    if (left != right) return left < right;
    ++i;
    ++j;
  }
  if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
  return a < b;
}

/// The order of the tree's rows. In the user's language, its own order of letters, "Été" beside "Eau" and not after
/// "Zoo"; the C locale has no order of its own beyond the characters' codes, and there the counting order alone holds.
class NameOrder {
 public:
  NameOrder() {
    collator_.setNumericMode(true);
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
    own_ = collator_.locale().language() != QLocale::C;
  }

  bool operator()(const QString& a, const QString& b) const {
    if (const int order = own_ ? collator_.compare(a, b) : 0; order != 0) return order < 0;
    return CountingOrder(a, b);
  }

 private:
  QCollator collator_;
  bool own_ = false;
};

/// The busy row's text, which is no name of a folder that a listing gives.
constexpr char16_t kBusy[] = u"\u2026";

QString Below(const QString& folder, const QString& name) {
  return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

}  // namespace

std::optional<QStringList> ListSubfolders(const QString& folder) {
  const QDir dir(folder);
  // The entries' types come with the listing: a file costs no look of its own.
  QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
  // An empty folder is told from one that could not be listed by whether it can be read at all.
  if (names.isEmpty() && !dir.isReadable()) return std::nullopt;
  return names;
}

FolderModel::FolderModel(QObject* parent, SubfolderLister list) : QAbstractItemModel(parent), list_(list) {
  const QAbstractFileIconProvider icons;
  drive_ = icons.icon(QAbstractFileIconProvider::Drive);
  folder_ = icons.icon(QAbstractFileIconProvider::Folder);
  auto root = std::make_unique<Node>();
  root->name = QDir::rootPath();
  root->parent = &top_;
  top_.children.push_back(std::move(root));
  top_.listed = true;
  changed_.setSingleShot(true);
  changed_.setInterval(kChangeDelayMs);
  // Not restarted by each change: a folder written into all the time is still read again now and then.
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this](const QString& path) {
    pending_.insert(path);
    if (!changed_.isActive()) changed_.start();
  });
  connect(&changed_, &QTimer::timeout, this, &FolderModel::ReadChanged);
}

FolderModel::~FolderModel() = default;

QModelIndex FolderModel::index(const QString& path) {
  const QString cleaned = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  Node* node = top_.children.front().get();
  for (const QString& name : cleaned.split('/', Qt::SkipEmptyParts)) {
    // A folder that cannot be listed cannot be watched either: the way through it is when it is checked again.
    if (!node->listed || node->unlisted) Read(*node);
    Node* child = Child(*node, name);
    // A folder that can be entered but not listed, as on a shared server, still leads to the folders named in it;
    // so does one still being read, whose listing keeps the row.
    if (!child && (node->unlisted || !node->listed)) child = Known(*node, name);
    node = child;
    if (!node) return {};
  }
  return IndexOf(*node);
}

QString FolderModel::filePath(const QModelIndex& index) const {
  const Node* node = NodeOf(index);
  return node && !node->busy ? PathOf(*node) : QString();
}

void FolderModel::SetOpen(const QModelIndex& index, bool open) {
  Node* node = NodeOf(index);
  if (!node || node->busy) return;
  node->open = open;
  const QString path = PathOf(*node);
  if (!open) {
    watcher_.removePath(path);
    pending_.remove(path);
    if (node->reading) {
      node->reading = 0;
      node->again = false;
      HideBusy(*node);
    }
    return;
  }
  if (!watcher_.directories().contains(path)) watcher_.addPath(path);
  // What changed while it was closed shows as it opens.
  Read(*node);
}

void FolderModel::CheckUnlisted() { CheckUnlisted(*top_.children.front()); }

void FolderModel::CheckUnlisted(Node& node) {
  if (node.unlisted) Read(node);
  for (const std::unique_ptr<Node>& child : node.children) {
    if (child->open) CheckUnlisted(*child);
  }
}

bool FolderModel::IsReading(const QModelIndex& index) const {
  const Node* node = NodeOf(index);
  return node && node->reading != 0;
}

QModelIndex FolderModel::index(int row, int column, const QModelIndex& parent) const {
  const Node* node = parent.isValid() ? NodeOf(parent) : &top_;
  if (!node || column != 0 || row < 0 || row >= static_cast<int>(node->children.size())) return {};
  return createIndex(row, column, node->children[row].get());
}

QModelIndex FolderModel::parent(const QModelIndex& child) const {
  const Node* node = NodeOf(child);
  return node && node->parent != &top_ ? IndexOf(*node->parent) : QModelIndex();
}

int FolderModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  const Node* node = parent.isValid() ? NodeOf(parent) : &top_;
  return node ? static_cast<int>(node->children.size()) : 0;
}

int FolderModel::columnCount(const QModelIndex&) const { return 1; }

QVariant FolderModel::data(const QModelIndex& index, int role) const {
  const Node* node = NodeOf(index);
  if (!node) return {};
  const bool root = node->parent == &top_;
  if (node->busy) return role == Qt::DisplayRole ? QVariant(node->name) : QVariant();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return node->name;
    case Qt::DecorationRole: return root ? drive_ : folder_;
    case Qt::ToolTipRole: return QDir::toNativeSeparators(PathOf(*node));
    default: return {};
  }
}

bool FolderModel::hasChildren(const QModelIndex& parent) const {
  const Node* node = parent.isValid() ? NodeOf(parent) : &top_;
  return node && (!node->listed || !node->children.empty());
}

Qt::ItemFlags FolderModel::flags(const QModelIndex& index) const {
  const Node* node = NodeOf(index);
  return node && node->busy ? Qt::NoItemFlags : QAbstractItemModel::flags(index);
}

bool FolderModel::canFetchMore(const QModelIndex& parent) const {
  const Node* node = NodeOf(parent);
  return node && !node->listed && !node->reading;
}

void FolderModel::fetchMore(const QModelIndex& parent) {
  if (Node* node = NodeOf(parent); node && !node->listed) Read(*node);
}

FolderModel::Node* FolderModel::NodeOf(const QModelIndex& index) const {
  return index.isValid() && index.model() == this ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

QModelIndex FolderModel::IndexOf(const Node& node) const {
  if (&node == &top_) return {};
  const auto& siblings = node.parent->children;
  const auto row = std::find_if(siblings.begin(), siblings.end(),
                                [&](const std::unique_ptr<Node>& sibling) { return sibling.get() == &node; });
  return createIndex(static_cast<int>(row - siblings.begin()), 0, const_cast<Node*>(&node));
}

QString FolderModel::PathOf(const Node& node) {
  if (node.parent->parent == nullptr) return node.name;
  return Below(PathOf(*node.parent), node.name);
}

FolderModel::Node* FolderModel::Child(const Node& node, const QString& name) {
  const auto found = std::find_if(node.children.begin(), node.children.end(), [&](const std::unique_ptr<Node>& child) {
    return !child->busy && child->name == name;
  });
  return found == node.children.end() ? nullptr : found->get();
}

FolderModel::Node* FolderModel::Find(const QString& path) const {
  Node* node = top_.children.front().get();
  for (const QString& name : path.split('/', Qt::SkipEmptyParts)) {
    node = Child(*node, name);
    if (!node) return nullptr;
  }
  return node;
}

void FolderModel::Read(Node& node) {
  if (node.reading) return;
  node.reading = ++count_;
  if (!node.listed) ShowBusy(node);
  QStringList known;
  for (const std::unique_ptr<Node>& child : node.children) {
    if (!child->busy) known << child->name;
  }
  QString path = PathOf(node);
  RunInBackground(
      this,
      [list = list_, path, known = std::move(known)] {
        Reading reading;
        reading.names = list(path);
        if (reading.names) {
          std::ranges::sort(*reading.names, NameOrder());
        } else {
          // Its own entry is read by its path, which the folder above lets through without being listed.
          for (const QString& name : known) {
            if (!QFileInfo(Below(path, name)).isDir()) reading.gone << name;
          }
        }
        return reading;
      },
      [this, path, ticket = node.reading](Reading reading) { Arrive(path, ticket, std::move(reading)); });
}

void FolderModel::Arrive(const QString& path, uint64_t ticket, Reading reading) {
  // Taken away, renamed or closed meanwhile, or made again under its name, it has no reading of this number.
  Node* node = Find(path);
  if (!node || node->reading != ticket) return;
  node->reading = 0;
  Apply(*node, ticket, std::move(reading));
  if (std::exchange(node->again, false)) Read(*node);
}

void FolderModel::Apply(Node& node, uint64_t ticket, Reading reading) {
  HideBusy(node);
  node.unlisted = !reading.names;
  QStringList names;
  if (reading.names) {
    names = *std::move(reading.names);
    // A row made while it was read, of a folder gone to meanwhile, stays: what the listing missed, a change reads.
    const QSet<QString> listed(names.begin(), names.end());
    for (const std::unique_ptr<Node>& child : node.children) {
      if (child->made > ticket && !listed.contains(child->name)) {
        names.insert(std::ranges::upper_bound(names, child->name, NameOrder()) - names.begin(), child->name);
      }
    }
  } else {
    // What cannot be listed keeps the folders known to be in it, as long as they are there, in the order they had.
    const QSet<QString> gone(reading.gone.begin(), reading.gone.end());
    for (const std::unique_ptr<Node>& child : node.children) {
      if (!gone.contains(child->name)) names << child->name;
    }
  }
  node.listed = true;
  const QModelIndex parent = IndexOf(node);
  auto& children = node.children;
  const QSet<QString> present(names.begin(), names.end());
  for (int row = static_cast<int>(children.size()) - 1; row >= 0; --row) {
    if (present.contains(children[row]->name)) continue;
    const QString gone = PathOf(*children[row]);
    const QStringList watched = watcher_.directories();
    for (const QString& folder : watched) {
      if (folder == gone || folder.startsWith(gone + '/')) watcher_.removePath(folder);
    }
    beginRemoveRows(parent, row, row);
    children.erase(children.begin() + row);
    endRemoveRows();
  }
  // What stays keeps the order of the listing, so the new ones go in between, each run of them at once: a folder of
  // thousands, read for the first time, is one insertion and not thousands, each of which the tree lays out anew.
  size_t row = 0;
  for (qsizetype next = 0; next < names.size();) {
    if (row < children.size() && children[row]->name == names[next]) {
      ++row;
      ++next;
      continue;
    }
    qsizetype end = next;
    while (end < names.size() && !(row < children.size() && children[row]->name == names[end])) ++end;
    const auto count = static_cast<size_t>(end - next);
    std::vector<std::unique_ptr<Node>> run;
    run.reserve(count);
    for (; next < end; ++next) {
      auto child = std::make_unique<Node>();
      child->name = names[next];
      child->parent = &node;
      run.push_back(std::move(child));
    }
    Insert(node, row, std::move(run));
    row += count;
  }
  // Read and found empty, it loses its branch in the tree too, which asks again only when told of a change.
  if (children.empty() && parent.isValid()) emit dataChanged(parent, parent);
}

void FolderModel::ShowBusy(Node& node) {
  auto busy = std::make_unique<Node>();
  busy->name = QString::fromUtf16(kBusy);
  busy->parent = &node;
  busy->busy = true;
  busy->listed = true;
  std::vector<std::unique_ptr<Node>> run;
  run.push_back(std::move(busy));
  Insert(node, node.children.size(), std::move(run));
}

void FolderModel::HideBusy(Node& node) {
  if (node.children.empty() || !node.children.back()->busy) return;
  const int row = static_cast<int>(node.children.size()) - 1;
  beginRemoveRows(IndexOf(node), row, row);
  node.children.pop_back();
  endRemoveRows();
}

FolderModel::Node* FolderModel::Known(Node& node, const QString& name) {
  auto child = std::make_unique<Node>();
  child->name = name;
  child->parent = &node;
  child->made = ++count_;
  // Its own entry is read by its path, which the folder above lets through without being listed. A hidden one stays
  // out, as a listing leaves it out.
  if (const QFileInfo entry(PathOf(*child)); !entry.isDir() || entry.isHidden()) return nullptr;
  // Before the busy row, which stays last.
  const auto folders = node.children.end() - (node.children.empty() || !node.children.back()->busy ? 0 : 1);
  const auto place = std::upper_bound(
      node.children.begin(), folders, name,
      [order = NameOrder()](const QString& a, const std::unique_ptr<Node>& known) { return order(a, known->name); });
  Node* made = child.get();
  std::vector<std::unique_ptr<Node>> run;
  run.push_back(std::move(child));
  Insert(node, static_cast<size_t>(place - node.children.begin()), std::move(run));
  return made;
}

void FolderModel::Insert(Node& node, size_t row, std::vector<std::unique_ptr<Node>> run) {
  beginInsertRows(IndexOf(node), static_cast<int>(row), static_cast<int>(row + run.size() - 1));
  node.children.insert(node.children.begin() + static_cast<std::ptrdiff_t>(row), std::make_move_iterator(run.begin()),
                       std::make_move_iterator(run.end()));
  endInsertRows();
}

void FolderModel::ReadChanged() {
  const QSet<QString> paths = std::exchange(pending_, {});
  for (const QString& path : paths) {
    Node* node = Find(path);
    if (!node) continue;
    // What changed after a reading under way began, the first one too, is read once that one is back.
    if (node->reading) {
      node->again = true;
    } else if (node->listed) {
      Read(*node);
    }
    // Only a folder shown open tells of changes. One taken away is no longer watched; made again under the same name
    // before its parent was read, it stays a row, and is watched again.
    if (!watcher_.directories().contains(path) && QFileInfo(path).isDir()) watcher_.addPath(path);
  }
}

}  // namespace skylarq
