#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "viewer/measure/results/result_table.h"

namespace skylarq {

/// The results of the current layer of a set as the results list shows them: a row for each object and custom
/// measurement, then the statistic rows, in the shown columns of a layout. Rows hold no texts: a cell is formatted
/// when the view asks for it. The values that the statistics take are kept by column, so that a change of one object
/// takes again only its own values and the statistics of the columns where they differ.
class ResultListModel final : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  /// The shown positions of the layout become the columns, in order.
  /// The shown columns of the layout, with their titles (`titles` by column id, as `ColumnTitle` gives them).
  void SetColumns(const ColumnLayout& layout, const std::function<QString(const ColumnKey&)>& titles);
  const std::vector<ColumnKey>& Columns() const { return columns_; }
  void SetOptions(ResultOptions options);
  const ResultOptions& Options() const { return options_; }

  /// Shows the current layer of a set; null shows nothing. When the set has the rows already shown, only the rows
  /// whose objects changed since are told of, and the statistic rows when a value under them changed.
  void SetLayers(std::shared_ptr<const LayerSet> set);
  const std::shared_ptr<const LayerSet>& Layers() const { return set_; }
  /// Takes every cell again without changing the rows, as after a change of the units or the decimals.
  void Invalidate();

  /// The object or custom measurement of a row; none for a statistic row.
  std::optional<RowEntry> EntryAt(int row) const;
  /// The row that shows an object itself; -1 for none.
  int RowOf(ObjectHandle object) const;
  bool IsStatisticRow(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  /// What the cells of a column depend on besides the objects.
  struct Basis {
    int layer = -1;
    double resolution = 0;
    int decimals = 0;
    bool allAngleUnits = false;
    const void* units = nullptr;
    const void* image = nullptr;

    bool operator==(const Basis&) const = default;
  };
  /// The values of one shown column in row order and its statistic texts, taken when first asked for.
  struct ColumnValues {
    std::optional<std::vector<std::optional<double>>> values;
    std::optional<std::vector<QString>> statistics;
  };

  static Basis BasisOf(const LayerSet* set);
  QString CellText(int row, int column) const;
  const std::vector<std::optional<double>>& ValuesOf(int column) const;
  QString StatisticText(int column, int statistic) const;
  /// Tells the view of a change of the rows in [first, last] in every column.
  void TellRows(int first, int last);

  std::shared_ptr<const LayerSet> set_;
  const Layer* layer_ = nullptr;
  Basis basis_;
  std::vector<RowEntry> entries_;
  std::vector<const Mobj*> objects_;  ///< of the entries; null for a custom measurement
  std::vector<uint64_t> revisions_;   ///< of the objects as last shown
  /// The names of the custom measurements as last shown, in row order, which change with none of their members.
  std::vector<QString> groupNames_;
  ResultOptions options_;
  std::vector<ColumnKey> columns_{kIndexColumn, kNameColumn};
  std::vector<QString> titles_{QString(), QString()};
  mutable std::vector<ColumnValues> cache_;
  /// The texts of custom measurements' cells by row and column, which their scripts give: taken once between changes.
  mutable std::unordered_map<int64_t, QString> groupCells_;
};

}  // namespace skylarq
