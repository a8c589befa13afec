#pragma once

#include <QAbstractTableModel>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "viewer/db/model/query.h"
#include "viewer/db/session.h"

namespace skylarq::db {

class HeldFields;

// One page of records, read whole when the page changes, with the search and the order that select them.
class PageModel : public QAbstractTableModel {
 public:
  explicit PageModel(std::shared_ptr<Session> session);
  // The fields still held are written all the same once the other statements are over.
  ~PageModel() override;
  PageModel(const PageModel&) = delete;
  PageModel& operator=(const PageModel&) = delete;

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(rows_.size()); }
  int columnCount(const QModelIndex& parent) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // The fixed columns and file cells are not edited in place.
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  const DbColumn& Column(int column) const { return session_->columns[column]; }

  // Writes a field typed in its cell; a text that means the stored value writes nothing, one that the column
  // cannot take is refused with a warning and leaves the cell as it was. One entered while other statements run is
  // written once they are over, with a warning that says so, though the window goes meanwhile. The warnings, of a
  // failed write too, are shown once the list has done with the edit.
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
  friend class HeldFields;

  // Writes a field and shows it as now stored where the page shows it; false, with a warning, when it is not written.
  bool WriteField(std::int64_t record, const DbColumn& column, const Param& value);
  // Shows a field written as now stored, where the page still shows its record and column.
  void ShowStored(std::int64_t record, const DbColumn& column, const std::optional<std::string>& now);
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
  HeldFields* held_;  // the fields entered while other statements ran; it outlives the model until they are written
};

}  // namespace skylarq::db
