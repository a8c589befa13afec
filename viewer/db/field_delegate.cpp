#include "viewer/db/field_delegate.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <string>
#include <vector>

#include "viewer/db/model/values.h"
#include "viewer/db/page_model.h"
#include "viewer/db/session.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq::db {
namespace {

// The properties of a date editor: the time it opened with, whether the field was empty then, and whether Enter took
// what it shows.
constexpr const char* kOpenedAt = "openedAt";
constexpr const char* kOpenedEmpty = "openedEmpty";
constexpr const char* kEntered = "entered";

}  // namespace

FieldDelegate::FieldDelegate(const PageModel& model, QObject* parent) : QStyledItemDelegate(parent), model_(&model) {}

QWidget* FieldDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
  edited_ = index;
  const DbColumn& column = model_->Column(index.column());
  if (IsTime(column.type)) {
    auto* time = new QDateTimeEdit(parent);
    time->setDisplayFormat(SqlTimeFormat(column.type));
    // The stored clock is edited as it is, in no time zone (see StoredTime).
    time->setTimeSpec(Qt::UTC);
    // The earliest that the editor can hold: by default it starts in 1752, and would move an older date there.
    time->setMinimumDate(QDate(100, 1, 1));
    return time;
  }
  const std::vector<std::string> items =
      HasValueList(column.type) ? SplitValueList(column.valueList) : std::vector<std::string>{};
  if (column.type == ColumnType::Bool || !items.empty()) {
    auto* combo = new QComboBox(parent);
    if (column.type == ColumnType::Bool) {
      combo->addItem(Tr("ids_true"), "1");
      combo->addItem(Tr("ids_false"), "0");
    } else {
      for (const std::string& item : items) {
        combo->addItem(QString::fromStdString(item), QString::fromStdString(item));
      }
      combo->setEditable(!column.enumerationOnly);
      TakeAnyLength(combo->lineEdit());
      if (combo->lineEdit()) {
        // A value typed is written as typed, though a listed one begins with it; Return does not add it to the list
        // as an item without a value, which would write an empty field.
        combo->setCompleter(nullptr);
        combo->setInsertPolicy(QComboBox::NoInsert);
      }
    }
    return combo;
  }
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  TakeAnyLength(qobject_cast<QLineEdit*>(editor));
  return editor;
}

void FieldDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  const QString stored = index.data(Qt::EditRole).toString();
  if (auto* time = qobject_cast<QDateTimeEdit*>(editor)) {
    const QDateTime value = StoredTime(stored);
    const QDate day = QDate::fromString(stored.left(10), Qt::ISODate);
    const QDateTime now = QDateTime::currentDateTime();
    time->setDateTime(value.isValid() ? value
                      : day.isValid() ? QDateTime(day, QTime(0, 0), Qt::UTC)
                                      : QDateTime(now.date(), now.time(), Qt::UTC));
    // What the editor shows of a stored time, which may be without the fraction of its second or, before the year
    // 100, not the stored date at all: left as it opened, the field keeps what it holds. An empty field opens at the
    // present moment, which it takes only when Enter says so, not when a click merely passes through it.
    time->setProperty(kOpenedAt, time->dateTime());
    time->setProperty(kOpenedEmpty, !value.isValid() && !day.isValid());
    time->setProperty(kEntered, false);
  } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    const int found = combo->findData(stored);
    if (found >= 0 || !combo->isEditable()) {
      combo->setCurrentIndex(found);
    } else {
      combo->setCurrentText(stored);
    }
  } else {
    QStyledItemDelegate::setEditorData(editor, index);
    // The view selects the whole text once it has set it; typing goes on from its end instead.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      QTimer::singleShot(0, line, [line] { line->end(false); });
    }
  }
}

void FieldDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  {
    const QScopedValueRollback writing(writing_, true);
    Write(editor, model, index);
  }
  if (deleteAfterWrite_) {
    DeleteHeldBack(*deleteAfterWrite_);
  }
}

void FieldDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
  QStyledItemDelegate::updateEditorGeometry(editor, option, index);
  if (qobject_cast<QDateTimeEdit*>(editor)) {
    editor->resize(std::max(editor->width(), editor->sizeHint().width()), editor->height());
  }
}

bool FieldDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                              const QModelIndex& index) {
  if (event->type() != QEvent::ToolTip || !index.isValid()) {
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  }
  QStyleOptionViewItem item = option;
  initStyleOption(&item, index);
  const QStyle* style = item.widget ? item.widget->style() : QApplication::style();
  // The list lays a cell's text out inside these margins, wrapped where it wraps.
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, item.widget) + 1;
  const QRect room =
      style->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget).adjusted(margin, 0, -margin, 0);
  const bool wraps = item.features.testFlag(QStyleOptionViewItem::WrapText);
  const QRect needed =
      item.fontMetrics.boundingRect(room, int(item.displayAlignment) | (wraps ? Qt::TextWordWrap : 0), item.text);
  if (!item.text.isEmpty() && (needed.width() > room.width() || needed.height() > room.height())) {
    QToolTip::showText(event->globalPos(), item.text, view->viewport(), option.rect);
  } else {
    QToolTip::hideText();
  }
  return true;
}

bool FieldDelegate::eventFilter(QObject* object, QEvent* event) {
  // The editor may lose the focus as the window goes, after the model.
  if (event->type() == QEvent::FocusOut && model_ && model_->Warning()) {
    return false;
  }
  if (auto* time = qobject_cast<QDateTimeEdit*>(object); time && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      time->setProperty(kEntered, true);
    }
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

void FieldDelegate::Write(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  if (auto* time = qobject_cast<QDateTimeEdit*>(editor)) {
    const bool untouched = time->property(kOpenedAt).toDateTime() == time->dateTime();
    if (untouched && !(time->property(kOpenedEmpty).toBool() && time->property(kEntered).toBool())) {
      return;
    }
    model->setData(index, time->dateTime().toString(SqlTimeFormat(model_->Column(index.column()).type)));
  } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    const bool typed = combo->isEditable() && combo->currentText() != combo->itemText(combo->currentIndex());
    // Nothing chosen from a closed list leaves the field as it was.
    if (combo->currentIndex() >= 0 || typed) {
      model->setData(index, typed ? combo->currentText() : combo->currentData().toString());
    }
  } else {
    QStyledItemDelegate::setModelData(editor, model, index);
  }
}

}  // namespace skylarq::db
