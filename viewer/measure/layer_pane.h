#pragma once

#include <QAbstractListModel>
#include <functional>
#include <memory>
#include <optional>

#include "viewer/measure/model/layer_set.h"
#include "viewer/view/document_pane.h"

class QListView;
class QMenu;
class QPushButton;

namespace skylarq {

/// The layers of one set as rows after one for the picture itself, which stands for no current layer: the name (the
/// numbered default when the layer has none), a check mark for shown layers, and the current layer in bold.
class LayerListModel final : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  void SetLayers(std::shared_ptr<const LayerSet> layers);
  const std::shared_ptr<const LayerSet>& Layers() const { return layers_; }
  /// Called with the row whose check mark the user changed; the current layer's and the picture's cannot be.
  void SetToggle(std::function<void(int row)> toggle) { toggle_ = std::move(toggle); }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  std::shared_ptr<const LayerSet> layers_;
  std::function<void(int row)> toggle_;
};

/// The name a layer shows: its own, or "Layer 2".
QString LayerDisplayName(const LayerSet& set, int index);

/// Lists the active picture's measurement layers, and adds, removes, renames, shows and hides them and chooses the
/// one that new objects go into. Each change is a step that undo takes back.
class LayerPane final : public DocumentPane {
  Q_OBJECT

 public:
  LayerPane(Shell& shell, QWidget* parent);

  QListView& List() const { return *list_; }
  enum class Asking { No, Yes };

  void AddLayer();
  void RemoveLayer(Asking asking = Asking::Yes);
  void RemoveLayerAsked() { RemoveLayer(Asking::Yes); }
  /// Makes a row the chosen one, which the layer commands act on.
  void ChooseRow(int row);
  void RenameLayer();
  void ToggleLayer();
  void MakeCurrent();
  /// Shows and hides every layer at once in a dialog.
  void ManageVisibility();
  /// The list's menu for a row, or for no row (-1): the layer commands that can act on it are enabled.
  std::unique_ptr<QMenu> RowMenu(int row);
  enum class What { Objects, Layers };
  /// Empties every layer, or removes every layer, after asking.
  void Clear(What what);

 protected:
  void Follow(ImageDocument* document) override;
  /// Delete on the list removes the chosen layer.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Fill();
  void ShowMenu(QPoint at);
  void UpdateButtons();
  int SelectedRow() const;
  /// True when another layer than `except` has this name and the user would rather not take it twice.
  static bool NameTaken(const LayerSet& set, const QString& name, int except);
  /// A copy of the document's layers to change, or a new set for its picture.
  std::shared_ptr<LayerSet> Editable() const;
  void Apply(std::shared_ptr<LayerSet> set, const char* undoKey, int selectRow);

  LayerListModel model_;
  QListView* list_;
  QPushButton* add_;
  QPushButton* remove_;
  QPushButton* rename_;
  QPushButton* toggle_;
  QPushButton* current_;
  QPushButton* clearObjects_;
  QPushButton* clearLayers_;
};

/// What a layer is chosen for: to remove it, from the first layer on, or to make it current, which the picture itself
/// (-1, no current layer) is offered for too, from the current one on.
enum class LayerChoice { Remove, Current };

/// Asks which layer, by name; none when the user cancels.
std::optional<int> AskLayerChoice(QWidget* parent, const LayerSet& set, const QString& title, LayerChoice choice);

void RegisterLayerPane(Shell& shell);

}  // namespace skylarq
