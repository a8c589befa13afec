#pragma once

#include <QAbstractTableModel>
#include <optional>
#include <vector>

#include "viewer/count/model/count_table.h"
#include "viewer/view/document_pane.h"

class QTableView;
class QToolBar;

namespace skylarq {

class CountEngine;

/// The rows of a count's result.
class CountTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;

  void SetTable(CountTable table);
  const CountTable& Table() const { return table_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  CountTable table_;
};

/// The result of the active picture's count: its objects, categories or phases, with the counting commands beside
/// them. Selecting objects shows their labels alone; Delete drops them.
class CountPane : public DocumentPane {
  Q_OBJECT

 public:
  CountPane(Shell& shell, QWidget* parent);

  QTableView& View() const { return *view_; }
  const CountTable& Table() const { return model_->Table(); }
  CountLayout Layout() const;
  /// Sorts by a column as a click on its header does: ascending first, then the other way.
  void SortBy(int column);
  /// Writes the rows as a CSV file; false, after telling the user, when it could not be written.
  bool ExportCsv(const QString& path) const;
  /// Asks for a file and writes the rows into it.
  void Export();
  /// Writes the rows and the picture into a new workbook; false, after telling the user, when it could not be written.
  bool ExportWorkbook(const QString& path) const;
  /// Asks for a workbook, writes it and opens it.
  void ExportAndOpenWorkbook();
  /// Stores the column widths of the layout shown, as the user leaves them.
  void SaveColumnWidths() const;

 protected:
  void Follow(ImageDocument* document) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  /// Shows the count's rows, unless they are the ones shown: a large count's rows take long to make and lay out.
  void Fill();
  /// Whether the selected rows pick out their objects in the picture: while the objects' layout is the one chosen, the
  /// phases' rows too.
  bool SelectsObjects() const;
  void SelectHighlighted(const std::vector<int>& highlighted);
  void ShowSelection();
  std::vector<int> SelectedIds() const;
  /// Sizes the columns by the stored widths of the layout; without `force` only when the list's width changed.
  void ApplyColumnWidths(bool force);
  /// The list's width less the margin kept free of columns.
  int AvailableWidth() const;
  std::vector<int> ColumnWidths() const;

  Shell& shell_;
  CountEngine& engine_;
  QToolBar* tools_;
  QTableView* view_;
  CountTableModel* model_;
  /// What the rows shown were made of.
  struct Filled {
    bool counted = false;
    std::vector<pixwerk::CountObject> objects;
    QStringList categoryNames;
    double regionArea = 0;
    CountLayout layout = CountLayout::Object;
    double scale = 1;
    int decimals = 2;
    CountSort sort;
    bool operator==(const Filled&) const = default;
  };
  std::optional<Filled> filled_;
  CountSort objectSort_;
  CountSort categorySort_;
  bool filling_ = false;
  int appliedWidth_ = -1;
  /// The widths that the stored ones gave the columns: a column whose width differs now was resized by the user.
  std::vector<int> applied_;
};

}  // namespace skylarq
