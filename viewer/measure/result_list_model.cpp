/*
 * Presents the current layer's results as a table: a row for each object or custom measurement,
 * then the statistics, then the user's rows. Columns, options and layers are set separately, and
 * SetLayers compares the new rows with those shown to choose between a reset, a full refresh and a
 * notice for the changed rows only. Cell text is worked out when a view asks for it. Column
 * values, statistics and the cells of custom measurements are cached, so whatever changes their
 * source must also clear or patch these caches.
 */
#include "viewer/measure/result_list_model.h"

#include <algorithm>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/custom_measurements.h"

namespace skylarq {

// Columns are taken in layout order up to the index column's next occurrence after position 0,
// which ends the list even when hidden. With order index, name, length, index, the first three are
// candidates and the rest is ignored.
void ResultListModel::SetColumns(const ColumnLayout& layout, const std::function<QString(const ColumnKey&)>& titles) {
  std::vector<ColumnKey> columns;
  for (int position = 0; position < kColumnPositions; ++position) {
    const ColumnKey& column = layout.order[position];
    if (position > 0 && column == kIndexColumn) break;
    if (layout.visible[position]) columns.push_back(column);
  }
  std::vector<QString> named;
  named.reserve(columns.size());
  for (const ColumnKey& column : columns) named.push_back(titles(column));
  // New titles over the same columns touch the header alone, so cached values stay. Without
  // columns both title lists are empty, so the return below keeps the range from ending at -1.
  if (columns == columns_) {
    if (named == titles_) return;
    titles_ = std::move(named);
    emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(columns_.size()) - 1);
    return;
  }
  beginResetModel();
  groupCells_.clear();
  columns_ = std::move(columns);
  titles_ = std::move(named);
  cache_.assign(columns_.size(), {});
  endResetModel();
}

void ResultListModel::SetOptions(ResultOptions options) {
  if (options.showMembers == options_.showMembers && options.statistics == options_.statistics &&
      options.userRows == options_.userRows) {
    return;
  }
  beginResetModel();
  groupCells_.clear();
  options_ = std::move(options);
  // The entries depend on showMembers, so they are dropped here and the rows stay away until
  // SetLayers builds them with the new options.
  set_.reset();
  layer_ = nullptr;
  entries_.clear();
  objects_.clear();
  revisions_.clear();
  groupNames_.clear();
  cache_.assign(columns_.size(), {});
  endResetModel();
}

// What cell values depend on besides the objects' own revisions. The picture is compared by
// address.
ResultListModel::Basis ResultListModel::BasisOf(const LayerSet* set) {
  if (!set) return {};
  return {.layer = set->CurrentIndex(),
          .resolution = set->Resolution(),
          .decimals = set->Display().decimals,
          .allAngleUnits = set->Display().allAngleUnits,
          .units = set->Display().units,
          .image = set->Image().get()};
}

void ResultListModel::SetLayers(std::shared_ptr<const LayerSet> set) {
  // A custom measurement's values follow its members, whichever changed.
  groupCells_.clear();
  const Layer* layer = set ? set->CurrentLayer() : nullptr;
  std::vector<RowEntry> entries = layer ? RowEntries(*layer, options_.showMembers) : std::vector<RowEntry>{};
  // The entries follow the layer's order, so one walk finds every object.
  std::vector<const Mobj*> objects(entries.size(), nullptr);
  std::vector<uint64_t> revisions(entries.size(), 0);
  std::vector<QString> groupNames;
  for (size_t row = 0, position = 0; row < entries.size(); ++row) {
    if (entries[row].object == kNoObject) {
      groupNames.push_back(layer->Groups()[entries[row].group].name);
      // A custom measurement's scripts read its members: it changed when one of them did.
      for (const ObjectHandle member : layer->Groups()[entries[row].group].members) {
        // The highest revision among the members found stands for the row: 7 for members at 3 and
        // 7. Members not in the layer are skipped, and the revision stays 0 when none is found.
        if (const Mobj* object = layer->Find(member)) revisions[row] = std::max(revisions[row], object->Revision());
      }
      continue;
    }
    while (layer->HandleAt(static_cast<int>(position)) != entries[row].object) ++position;
    // The position is not advanced past a match, so a following entry of the same object would
    // match again. The walk has no end check: each entry's object must be in the layer, in layer
    // order.
    objects[row] = &layer->At(static_cast<int>(position));
    revisions[row] = objects[row]->Revision();
  }
  const Basis basis = BasisOf(set.get());
  // A picture without objects has no set; live video brings one such picture after another, with nothing to show.
  const bool sameRows = (set_ != nullptr) == (set != nullptr) && entries == entries_ && basis.layer == basis_.layer;
  if (!sameRows) {
    beginResetModel();
    cache_.assign(columns_.size(), {});
  }
  // layer_ and objects_ point into the set that set_ holds, so they are replaced together. The
  // former set stays alive in the parameter until the return.
  std::swap(set_, set);
  layer_ = layer;
  entries_ = std::move(entries);
  objects_ = std::move(objects);
  std::swap(revisions_, revisions);
  std::swap(groupNames_, groupNames);
  if (!sameRows) {
    basis_ = basis;
    return endResetModel();
  }
  if (basis != basis_) {
    basis_ = basis;
    return Invalidate();
  }
  // `revisions` and `groupNames` now hold what was shown: the rows whose objects changed since are the ones to tell of.
  bool statisticsChanged = false;
  bool anyChanged = false;
  int first = -1;
  // Runs one step past the last entry, to close a run of changes that reaches the end. With five
  // rows of which 1, 2 and 4 changed, row 3 reports 1 to 2 and step 5 reports 4 to 4.
  for (int row = 0, group = 0; row <= std::ssize(entries_); ++row) {
    const bool ofGroup = row < std::ssize(entries_) && !objects_[row];
    const bool renamed = ofGroup && groupNames_[group] != groupNames[group];
    // Names are stored for custom measurements only, so their index advances only on such rows.
    group += ofGroup ? 1 : 0;
    const bool changed = row < std::ssize(entries_) && (revisions_[row] != revisions[row] || renamed);
    if (changed) {
      for (ColumnValues& column : cache_) {
        if (!column.values) continue;
        const auto value = RowValue(*layer_, entries_[row], columns_[&column - cache_.data()]);
        if (value == (*column.values)[row]) continue;
        (*column.values)[row] = value;
        // Statistics are dropped only for columns whose value really changed; a column not read
        // yet has nothing to patch.
        column.statistics.reset();
        statisticsChanged = true;
      }
      if (first < 0) first = row;
      anyChanged = true;
    } else if (first >= 0) {
      TellRows(first, row - 1);
      first = -1;
    }
  }
  // The user's rows run their scripts over every object of the layer.
  if ((statisticsChanged && !options_.statistics.empty()) || (anyChanged && !options_.userRows.empty())) {
    TellRows(static_cast<int>(entries_.size()), rowCount() - 1);
  }
}

void ResultListModel::Invalidate() {
  groupCells_.clear();
  cache_.assign(columns_.size(), {});
  if (rowCount() > 0) TellRows(0, rowCount() - 1);
}

// Both ends are inclusive. An empty range is normal: with five entries and no rows below them, the
// caller passes 5 and 4.
void ResultListModel::TellRows(int first, int last) {
  if (columns_.empty() || first > last) return;
  emit dataChanged(index(first, 0), index(last, static_cast<int>(columns_.size()) - 1), {Qt::DisplayRole});
}

std::optional<RowEntry> ResultListModel::EntryAt(int row) const {
  if (row < 0 || row >= std::ssize(entries_)) return std::nullopt;
  return entries_[row];
}

int ResultListModel::RowOf(ObjectHandle object) const {
  // Custom measurements carry kNoObject in their entries, so a search for it would find the first
  // of them.
  if (object == kNoObject) return -1;
  const auto found = std::ranges::find(entries_, object, &RowEntry::object);
  return found == entries_.end() ? -1 : static_cast<int>(found - entries_.begin());
}

// True for the user's rows too, as they also follow the entries.
bool ResultListModel::IsStatisticRow(int row) const { return row >= std::ssize(entries_) && row < rowCount(); }

int ResultListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ResultRowCount(entries_, options_);
}

int ResultListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// Fills the whole column on first use. Without a layer there are no entries, so the null layer_ is
// not read. The reference holds only until the cache is next reassigned.
const std::vector<std::optional<double>>& ResultListModel::ValuesOf(int column) const {
  ColumnValues& cached = cache_[column];
  if (!cached.values) {
    cached.values.emplace(entries_.size());
    for (size_t row = 0; row < entries_.size(); ++row)
      (*cached.values)[row] = RowValue(*layer_, entries_[row], columns_[column]);
  }
  return *cached.values;
}

QString ResultListModel::StatisticText(int column, int statistic) const {
  ColumnValues& cached = cache_[column];
  // All statistics of a column are formatted in one go and then picked by index. Rows without a
  // value are left out rather than counted as zero.
  if (!cached.statistics) {
    std::vector<double> values;
    values.reserve(entries_.size());
    if (ColumnHasValues(columns_[column])) {
      for (const auto& value : ValuesOf(column)) {
        if (value) values.push_back(*value);
      }
    }
    cached.statistics = FormatStatistics(values, options_.statistics, basis_.decimals);
  }
  return (*cached.statistics)[statistic];
}

QString ResultListModel::CellText(int row, int column) const {
  const ColumnKey& id = columns_[column];
  // Comes before the row kinds are told apart, so statistics and user rows are numbered on as
  // well.
  if (id == kIndexColumn) return QString::number(row + 1);
  if (IsStatisticRow(row)) {
    // With five entries and two statistics, rows 5 and 6 give statistics 0 and 1, and row 7 gives
    // 2, which is user row 0.
    const int statistic = row - static_cast<int>(entries_.size());
    if (statistic >= std::ssize(options_.statistics)) {
      return UserRowCell(*layer_, options_.userRows[statistic - options_.statistics.size()], id);
    }
    if (id == kNameColumn) return Tr(kStatisticRows[static_cast<size_t>(options_.statistics[statistic])].name);
    return StatisticText(column, statistic);
  }
  if (const Mobj* object = objects_[row]) return ObjectCellText(*object, id);
  // A custom measurement shows its name; its values come from the scripts of its type, as in the exports.
  constexpr int kColumnBits = 32;  // the column in the low half of the key, the row above it
  // Row 2, column 3 gives 2 * 2^32 + 3 = 8589934595, so no two cells share a key.
  const int64_t key = int64_t{row} << kColumnBits | column;
  if (const auto found = groupCells_.find(key); found != groupCells_.end()) return found->second;
  return groupCells_[key] = GroupCellText(*layer_, layer_->Groups()[entries_[row].group], id);
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  switch (role) {
    case Qt::DisplayRole: return CellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(index.column() == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    default: return {};
  }
}

QVariant ResultListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount()) return {};
  return titles_[section];
}

}  // namespace skylarq
