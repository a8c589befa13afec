#pragma once

#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

class QAbstractItemModel;
class QAbstractItemView;
class QHelpEvent;
class QEvent;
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

  // A date or a time is edited whole: its editor is as wide as it needs, over the next cells where its own is narrow.
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;

  // A field cut short in its cell shows whole in a tip; one that fits shows none.
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

  // The window may close while a field is written, as when the program is told to end. The list goes on with its
  // editor after the write, so the window waits to go until the write is over.
  bool Writing() const { return writing_; }
  // The cell whose editor was made last, which may have closed since.
  QModelIndex Edited() const { return edited_; }
  void DeleteAfterWrite(QObject& window) { deleteAfterWrite_ = &window; }

 protected:
  // The warning about an edit comes once the list is done with it, as when Tab has opened the next cell's editor:
  // that editor stays open over the warning, for the user to go on with.
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  void Write(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const;

  QPointer<const PageModel> model_;
  mutable bool writing_ = false;
  mutable QPersistentModelIndex edited_;
  QPointer<QObject> deleteAfterWrite_;
};

}  // namespace skylarq::db
