#pragma once

#include <QAbstractTableModel>
#include <QTimer>
#include <memory>
#include <set>

#include "viewer/db/model/query.h"
#include "viewer/db/session.h"

namespace skylarq::db {

// One page of records, read whole when the page changes, with the search and the order that select them.
class PageModel : public QAbstractTableModel {
 public:
  explicit PageModel(std::shared_ptr<Session> session);

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(rows_.size()); }
  int columnCount(const QModelIndex& parent) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // The fixed columns and file cells are not edited in place.
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  const DbColumn& Column(int column) const { return session_->columns[column]; }

  // Writes a field typed in its cell; a text that means the stored value writes nothing, one that the column
  // cannot take is refused with a warning and leaves the cell as it was. One entered while other statements run is
  // written once they are over, with a warning that says so. The warnings, of a failed write too, are shown once the
  // list has done with the edit.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  // Counts the records and reads the page; a page past the end shows the last one. A search the user typed wrong
  // is refused with a warning and leaves the page as it was.
  bool Show(long long page, long long rowsPerPage, const Search& search, const db::Order& order, QWidget* parent);

  // Whether a warning about an edit is being shown, which takes the focus from the editor open meanwhile.
  bool Warning() const { return warning_; }

  // The columns changed: nothing of the page read before stands.
  void Clear();
  long long Page() const { return page_; }
  long long Pages() const { return PageCount(matches_, rowsPerPage_); }
  long long RowsPerPage() const { return rowsPerPage_; }
  long long Matches() const { return matches_; }
  long long Total() const { return total_; }

 private:
  // A field entered while other statements ran, to be written once they are over.
  struct HeldField {
    std::int64_t record = 0;
    DbColumn column;
    Param value;
  };

  // Writes a field and shows it as now stored where the page shows it; false, with a warning, when it is not written.
  bool WriteField(std::int64_t record, const DbColumn& column, const Param& value);
  // Writes the fields held, once no statements run.
  void WriteHeld();
  // Shows a warning about an edit after it.
  void Warn(const QString& text);

  std::shared_ptr<Session> session_;
  std::vector<std::vector<QString>> rows_;
  std::set<std::pair<int, int>> nulls_;  // row and column of the fields read as null
  long long page_ = 0;
  long long rowsPerPage_ = 0;  // none until a page is shown
  long long matches_ = 0;
  long long total_ = 0;
  bool warning_ = false;
  std::vector<HeldField> held_;
  QTimer writeHeld_;
};

}  // namespace skylarq::db
