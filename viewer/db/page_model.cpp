#include "viewer/db/page_model.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "viewer/base/fixed_number.h"
#include "viewer/db/model/values.h"
#include "viewer/db/options_dialog.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq::db {
namespace {

/// Beyond the range of a double, which is all that writes a number with an exponent here.
constexpr int kLargestExponent = 400;

/// A number written with an exponent, in plain digits: the same digits with the point moved, so that nothing is made
/// up. Null when `stored` is not such a number.
QString WithoutExponent(const QString& stored) {
  static const QRegularExpression kExponent(QStringLiteral("^(-?)([0-9]+)(?:\\.([0-9]*))?[eE]([-+]?[0-9]+)$"));
  const QRegularExpressionMatch match = kExponent.match(stored);
  bool known = false;
  const int exponent = match.hasMatch() ? match.captured(4).toInt(&known) : 0;
  if (!known || std::abs(exponent) > kLargestExponent) return {};
  QString digits = match.captured(2) + match.captured(3);
  qsizetype point = match.captured(2).size() + exponent;
  if (point < 1) {
    digits.prepend(QString(1 - point, '0'));
    point = 1;
  }
  if (point > digits.size()) digits.append(QString(point - digits.size(), '0'));
  QString whole = digits.left(point);
  while (whole.size() > 1 && whole.front() == '0') whole.remove(0, 1);
  // The zeros that end the digits say nothing of the scale; the list pads to it.
  QString fraction = digits.mid(point);
  while (fraction.endsWith('0')) fraction.chop(1);
  return match.captured(1) + whole + (fraction.isEmpty() ? QString() : '.' + fraction);
}

// A stored field as the list shows it: dates in the chosen format, floating-point numbers with the chosen places,
// the number of a record's images, yes and no in words.
QString ShownText(const DbColumn& column, const QString& stored) {
  if (column.type == ColumnType::Timestamp) {
    const QDateTime time = StoredTime(stored);
    return time.isValid() ? time.toString(DateFormat(true)) : stored;
  }
  if (column.type == ColumnType::Date) {
    const QDate day = QDate::fromString(stored.left(10), Qt::ISODate);
    return day.isValid() ? day.toString(DateFormat(false)) : stored;
  }
  // A file cell holds its blob's id and its file's name; the name is what the user knows it by.
  if (column.type == ColumnType::File) {
    const std::optional<FileCell> file = ParseFileCell(stored.toStdString());
    return file ? QString::fromStdString(file->fileName) : QString();
  }
  // The images of a record are counted; the window opens them.
  if (column.name == "CIMAGE") {
    return QString::number(stored.split(';', Qt::SkipEmptyParts).size());
  }
  // Drivers deliver a yes/no as "1" and "0", or as a word.
  if (column.type == ColumnType::Bool && !stored.isEmpty()) {
    const bool yes = stored == "1" || stored.compare("t", Qt::CaseInsensitive) == 0 ||
                     stored.compare("true", Qt::CaseInsensitive) == 0;
    return Tr(yes ? "ids_true" : "ids_false");
  }
  // A decimal shows every place of its scale, as a server gives it; SQLite drops the zeros at its end, and writes
  // very small and very large values with an exponent.
  if (column.type == ColumnType::Decimal) {
    static const QRegularExpression kPlain(QStringLiteral("^-?[0-9]+(\\.[0-9]*)?$"));
    QString plain = kPlain.match(stored).hasMatch() ? stored : WithoutExponent(stored);
    if (plain.isNull()) return stored;
    const qsizetype point = plain.indexOf('.');
    const qsizetype places = point < 0 ? 0 : plain.size() - point - 1;
    if (places >= column.scale) return plain;
    return plain + (point < 0 ? "." : "") + QString(column.scale - places, '0');
  }
  if (column.type == ColumnType::Double) {
    bool number = false;
    const double value = stored.toDouble(&number);
    return number ? FixedNumber(value, kDecimals.Get()) : stored;
  }
  return stored;
}

/// What a write of a field leaves: why it failed, or the field as the database now holds it.
struct Stored {
  std::optional<QString> failure;
  std::optional<std::string> now;
};

/// Writes a field and reads it back. The session is taken whole: the window that wrote it may go while the statements
/// run, as when the program is told to end, and the database be disconnected.
Stored StoreField(const std::shared_ptr<Session>& session, std::int64_t record, const DbColumn& column,
                  const Param& value) {
  bool updated = false;
  Stored stored;
  stored.failure = TryStatements(nullptr, "ids_dbwriting", [&] {
    updated = session->repository->UpdateField(record, column, value);
    if (updated) {
      Statement read = session->repository->QueryField(record, column);
      if (read.Fetch()) {
        stored.now = read.Text(0);
      }
    }
  });
  if (!stored.failure && !updated) {
    stored.failure = Tr("ids_dbrecordgone");
  }
  return stored;
}

}  // namespace

// The fields entered while other statements ran, written in the order entered once those are over. They are what
// the user typed: they are kept apart from the model, whose window may close before they are written, and are written
// all the same then, a failure told by a warning of its own. The program's loop may end before that, as when the
// program is told to end while the other statements run: they are written as it ends, and a failure told then.
class HeldFields : public QObject {
 public:
  HeldFields(PageModel& model, std::shared_ptr<Session> session) : model_(&model), session_(std::move(session)) {
    timer_.setSingleShot(true);
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, [this] { WriteAll(); });
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
      ending_ = true;
      WriteAll();
    });
  }

  void Add(std::int64_t record, const DbColumn& column, const Param& value) {
    fields_.push_back({record, column, value});
    timer_.start();
  }

  // The model goes; this goes with it, or once it has written what it holds. It keeps the database open until then.
  void Release() {
    released_ = true;
    if (!writing_ && fields_.empty()) {
      delete this;
    }
  }

 private:
  struct Field {
    std::int64_t record = 0;
    DbColumn column;
    Param value;
  };

  void WriteAll() {
    {
      const QScopedValueRollback writing(writing_, true);
      while (!fields_.empty()) {
        if (StatementsRunning()) {
          timer_.start();
          return;
        }
        Field field = std::move(fields_.front());
        fields_.erase(fields_.begin());
        const Stored stored = StoreField(session_, field.record, field.column, field.value);
        if (ending_ && stored.failure) {
          // Nothing the loop would show later is shown once it has ended.
          ShowWarning(*stored.failure);
        } else if (model_ && stored.failure) {
          model_->Warn(*stored.failure);
        } else if (model_) {
          model_->ShowStored(field.record, field.column, stored.now);
        } else if (stored.failure) {
          // The window has gone with its list, before or while the field was written: the warning stands on its own.
          QMetaObject::invokeMethod(
              QCoreApplication::instance(), [text = *stored.failure] { ShowWarning(text); }, Qt::QueuedConnection);
        }
      }
    }
    // Not while an outer write of these fields is on the stack, in whose progress this one ran.
    if (released_ && !writing_ && fields_.empty()) {
      deleteLater();
    }
  }

  QPointer<PageModel> model_;
  std::shared_ptr<Session> session_;
  std::vector<Field> fields_;
  QTimer timer_;
  bool writing_ = false;
  bool released_ = false;
  bool ending_ = false;  // the program's loop has ended
};

PageModel::PageModel(std::shared_ptr<Session> session)
    : session_(std::move(session)), held_(new HeldFields(*this, session_)) {}

PageModel::~PageModel() { held_->Release(); }

int PageModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(session_->columns.size());
}

QVariant PageModel::data(const QModelIndex& index, int role) const {
  const QString& stored = rows_[index.row()][index.column()];
  // An editor starts from the stored value, whole.
  if (role == Qt::EditRole) {
    return stored;
  }
  return role == Qt::DisplayRole ? QVariant(ShownText(session_->columns[index.column()], stored)) : QVariant();
}

QVariant PageModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
    return {};
  }
  return QString::fromStdString(session_->columns[section].displayName);
}

Qt::ItemFlags PageModel::flags(const QModelIndex& index) const {
  const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  const bool editable = index.column() >= kFixedColumns && session_->columns[index.column()].type != ColumnType::File;
  return editable ? flags | Qt::ItemIsEditable : flags;
}

bool PageModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) {
    return false;
  }
  const DbColumn& column = session_->columns[index.column()];
  const QString& cell = rows_[index.row()][index.column()];
  // An editor left as it opened changes nothing: a text stored with blanks at an end, or with a line break, keeps
  // them. Only what the user typed is trimmed.
  if (value.toString() == cell) {
    return false;
  }
  const std::string typed = value.toString().trimmed().toStdString();
  const std::vector<std::string> allowed =
      column.enumerationOnly ? SplitValueList(column.valueList) : std::vector<std::string>{};
  // A cell read as null shows as empty; stored is then nothing.
  const std::optional<std::string> stored =
      nulls_.contains({index.row(), index.column()}) ? std::nullopt : std::optional<std::string>(cell.toStdString());
  const Edit edit = EditField(column.type, stored, typed, allowed);
  if (edit.outcome == EditOutcome::Unchanged) {
    return false;
  }
  if (edit.outcome == EditOutcome::Invalid) {
    const QString problem =
        IsInteger(column.type) || IsReal(column.type) ? NumberProblem(column.type, typed) : QString();
    Warn(problem.isEmpty() ? Tr("ids_inputv") : problem);
    return false;
  }
  const std::int64_t record = rows_[index.row()][0].toLongLong();
  // The connection takes one piece of work at a time: a field entered while other statements run, as when their
  // progress takes the focus from its editor, is not written beside them but once they are over.
  if (StatementsRunning()) {
    held_->Add(record, column, edit.value);
    Warn(Tr("ids_dbfieldbusy"));
    return false;
  }
  return WriteField(record, column, edit.value);
}

bool PageModel::WriteField(std::int64_t record, const DbColumn& column, const Param& value) {
  // The window of this model may close while the statements run.
  const QPointer<PageModel> self(this);
  const Stored stored = StoreField(session_, record, column, value);
  if (!self) {
    return false;
  }
  if (stored.failure) {
    Warn(*stored.failure);
    return false;
  }
  ShowStored(record, column, stored.now);
  return true;
}

void PageModel::ShowStored(std::int64_t record, const DbColumn& column, const std::optional<std::string>& now) {
  // A field held until other statements were over may be of a page or of columns that are no longer shown.
  const auto row = std::ranges::find_if(
      rows_, [record](const std::vector<QString>& cells) { return cells[0].toLongLong() == record; });
  const auto shown = std::ranges::find(session_->columns, column.name, &DbColumn::name);
  if (row == rows_.end() || shown == session_->columns.end()) {
    return;
  }
  const std::pair cell{int(row - rows_.begin()), int(shown - session_->columns.begin())};
  (*row)[cell.second] = QString::fromStdString(now.value_or(""));
  if (now) {
    nulls_.erase(cell);
  } else {
    nulls_.insert(cell);
  }
  emit dataChanged(index(cell.first, cell.second), index(cell.first, cell.second));
}

void PageModel::Warn(const QString& text) {
  // The list writes a field typed in its cell from within its editor, which it goes on using after the write: a
  // warning waits until that is over, since the window may close while it is shown and take the list along.
  QMetaObject::invokeMethod(
      this,
      [this, text] {
        const QPointer<PageModel> self(this);
        warning_ = true;
        ShowWarning(text);
        if (self) {
          warning_ = false;
        }
      },
      Qt::QueuedConnection);
}

bool PageModel::Show(long long page, long long rowsPerPage, const Search& search, const db::Order& order,
                     QWidget* parent) {
  const SearchResult built = BuildSearch(session_->repository->GetDialect(), session_->columns, search);
  if (!built.clause) {
    const auto column = std::ranges::find(session_->columns, search.field, &DbColumn::name);
    ShowWarning(built.error == "ids_intminmax" && column != session_->columns.end() ? RangeProblem(column->type)
                                                                                    : Tr(built.error.c_str()));
    return false;
  }
  const WhereClause& where = *built.clause;
  std::vector<std::vector<QString>> rows;
  std::set<std::pair<int, int>> nulls;
  long long matches = 0;
  long long total = 0;
  // The window of this model may close while the statements run, as when the program is told to end, and the
  // database be disconnected: the session is kept until they are over.
  const QPointer<PageModel> self(this);
  const std::shared_ptr<Session> session = session_;
  const bool read = RunStatements(parent, "ids_dbreading", [&] {
    total = session->repository->Count(CountSql({}), {});
    matches = session->repository->Count(CountSql(where), where.params);
    page = ClampPage(page, matches, rowsPerPage);
    Statement result = session->connection->Query(
        PageSql(session->repository->GetDialect(), where, order, page * rowsPerPage, rowsPerPage), where.params);
    const int count = result.ColumnCount();
    while (result.Fetch()) {
      std::vector<QString>& row = rows.emplace_back();
      for (int c = 0; c < count; ++c) {
        const std::optional<std::string> text = result.Text(c);
        if (!text) {
          nulls.insert({int(rows.size()) - 1, c});
        }
        row.push_back(QString::fromStdString(text.value_or("")));
      }
    }
  });
  if (!read || !self) {
    return false;
  }
  beginResetModel();
  rows_ = std::move(rows);
  nulls_ = std::move(nulls);
  for (auto& row : rows_) {
    row.resize(session_->columns.size());
  }
  page_ = page;
  rowsPerPage_ = rowsPerPage;
  matches_ = matches;
  total_ = total;
  endResetModel();
  return true;
}

void PageModel::Clear() {
  beginResetModel();
  rows_.clear();
  nulls_.clear();
  endResetModel();
}

}  // namespace skylarq::db
