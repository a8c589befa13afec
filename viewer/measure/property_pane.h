#pragma once

#include <QStyledItemDelegate>
#include <array>

#include "viewer/measure/property_model.h"
#include "viewer/view/document_pane.h"

class QTreeView;

namespace skylarq {

/// The one editor of the property rows, chosen by the row's class: a number, a list of choices, a colour, a line of
/// text, ticks in a list, or a button that opens the object's own dialog. Check boxes are the view's own.
class PropertyDelegate final : public QStyledItemDelegate {
 public:
  PropertyDelegate(QObject* parent, std::function<void(const QPersistentModelIndex&)> openDialog)
      : QStyledItemDelegate(parent), openDialog_(std::move(openDialog)) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  /// Over the whole value cell, the sample or swatch included.
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
    editor->setGeometry(option.rect);
  }

 private:
  std::function<void(const QPersistentModelIndex&)> openDialog_;
};

/// What is selected on the active picture, as rows to read and change: the properties, values, intensities and
/// points of one object, or what is measured between two. A change is a step that undo takes back. Hidden, the pane
/// forgets what it showed, so that it never keeps an object that may be gone.
class PropertyPane final : public DocumentPane {
  Q_OBJECT

 public:
  PropertyPane(Shell& shell, QWidget* parent);

  QTreeView& Tree() const { return *tree_; }
  PropertyModel& Model() { return model_; }

 protected:
  void Follow(ImageDocument* document) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  /// Follows a change as its code asks.
  void Changed(LayerCode code);
  void Refresh();
  /// Sizes the caption column to the captions shown.
  void FitCaptions();
  void Apply(const std::function<bool(Mobj&)>& change);
  void ApplyGroup(int group, const ResultItem& item);
  /// Changes the name of the object or custom measurement shown in the name dialog, or the text of the text or the
  /// length of the scale bar shown in its own dialog.
  void OpenDialog(const QPersistentModelIndex& row);
  /// The custom measurement of the current layer whose members are exactly the selection; -1 for none.
  static int CustomMeasurementSelected(const LayerSet& set);

  Shell& shell_;
  PropertyModel model_;
  QTreeView* tree_;
  /// Whose rows are shown: one object, two, or the members of a custom measurement, of a picture.
  struct Showing {
    const ImageDocument* document = nullptr;
    bool group = false;
    std::vector<ObjectHandle> objects;
    bool operator==(const Showing&) const = default;
  };

  ObjectHandle shown_ = kNoObject;        ///< the one object whose rows are shown and may be changed
  std::vector<ObjectHandle> shownGroup_;  ///< the selection whose custom measurement's rows are shown
  Showing showing_;
  std::array<bool, kPropertyGroups> collapsed_{};  ///< the groups the user closed, kept closed when rows come again
};

/// Shows the property pane of the main window and brings it to the front.
void ShowProperties(Shell& shell);

void RegisterPropertyPane(Shell& shell);

}  // namespace skylarq
