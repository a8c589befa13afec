#pragma once

#include <QModelIndex>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

class QAbstractItemModel;
class QObject;
class QWidget;

namespace skylarq::db {

class PageModel;

// The editor of a field, by its column's type; it starts from the stored value, whole.
class FieldDelegate : public QStyledItemDelegate {
 public:
  FieldDelegate(const PageModel& model, QObject* parent);

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 private:
  const PageModel& model_;
};

}  // namespace skylarq::db
