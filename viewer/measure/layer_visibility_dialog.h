#pragma once

#include <QDialog>
#include <optional>
#include <vector>

#include "viewer/measure/model/layer_set.h"

class QTableWidget;
class QTableWidgetItem;

namespace skylarq {

/// Shows and hides every layer of a set at once: a row for each layer with its number, a box for shown and its name.
/// The current layer's box cannot be cleared, since new objects go into that layer and must be seen.
class LayerVisibilityDialog final : public QDialog {
 public:
  LayerVisibilityDialog(QWidget* parent, const LayerSet& set);

  /// Whether each layer is to be shown, in the order of the set.
  std::vector<bool> Shown() const;
  QTableWidget& Table() const { return *table_; }

 private:
  static constexpr int kShownColumn = 1;

  void Toggle(QTableWidgetItem* item);

  QTableWidget* table_;
  int current_;
};

/// Nothing when the user cancels; otherwise the layers to show.
std::optional<std::vector<bool>> AskLayerVisibility(QWidget* parent, const LayerSet& set);

/// Shows and hides the set's layers as asked, leaving the current layer shown. False when nothing changed.
bool ApplyLayerVisibility(LayerSet& set, const std::vector<bool>& shown);

}  // namespace skylarq
