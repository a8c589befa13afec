/*
 * Asks in a table which layers are shown and carries the answer over to a set.
 * `AskLayerVisibility` runs the dialog and reads the boxes only after OK, as one flag per layer in
 * layer order; `ApplyLayerVisibility` then flips the layers that differ. Both the dialog and that
 * last step leave the current layer alone.
 */
#include "viewer/measure/layer_visibility_dialog.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/layer_pane.h"
#include "viewer/widgets/messages.h"

namespace skylarq {

// Table rows are layer indexes here, without the extra row for the picture that the pane has. With
// no current layer `current_` is -1, which matches no row, so every box can be changed.
LayerVisibilityDialog::LayerVisibilityDialog(QWidget* parent, const LayerSet& set)
    : QDialog(parent), table_(new QTableWidget(set.LayerCount(), 3, this)), current_(set.CurrentIndex()) {
  setWindowTitle(PlainText(Tr("ids_layermanage")));
  table_->setObjectName("layerVisibility");
  table_->setHorizontalHeaderLabels({Tr("ids_index"), Tr("ids_layer0"), Tr("ids_name")});
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int row = 0; row < set.LayerCount(); ++row) {
    const auto text = [](const QString& shown) {
      auto* item = new QTableWidgetItem(shown);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      return item;
    };
    table_->setItem(row, 0, text(QString::number(row + 1)));
    table_->setItem(row, 2, text(LayerDisplayName(set, row)));
    auto* shown = new QTableWidgetItem;
    // The current layer's box is shown but cannot be cleared.
    shown->setFlags(row == current_ ? Qt::ItemIsSelectable : Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    shown->setCheckState(set.LayerAt(row).IsVisible() || row == current_ ? Qt::Checked : Qt::Unchecked);
    table_->setItem(row, kShownColumn, shown);
  }
  table_->resizeColumnsToContents();
  // A double click anywhere on a row changes its box, as a click on the box does.
  connect(table_, &QTableWidget::itemDoubleClicked, this, [this](QTableWidgetItem* item) {
    // A double click in the box's own column is left to the box, or this would change it once
    // more.
    if (item->column() != kShownColumn) Toggle(table_->item(item->row(), kShownColumn));
  });
  // Room for a layer's name at its longest without a scroll bar.
  constexpr int kNameRoom = 48;
  setMinimumWidth(fontMetrics().averageCharWidth() * kNameRoom);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_);
  layout->addWidget(MakeDialogButtons(*this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
}

void LayerVisibilityDialog::Toggle(QTableWidgetItem* item) {
  // The flags stop the user but not `setCheckState`, so the current layer has to be kept out here
  // too.
  if (!item || item->row() == current_) return;
  item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

std::vector<bool> LayerVisibilityDialog::Shown() const {
  std::vector<bool> shown;
  shown.reserve(table_->rowCount());
  for (int row = 0; row < table_->rowCount(); ++row) {
    // The constructor fills this column in every row, so the item is always there.
    shown.push_back(table_->item(row, kShownColumn)->checkState() == Qt::Checked);
  }
  return shown;
}

std::optional<std::vector<bool>> AskLayerVisibility(QWidget* parent, const LayerSet& set) {
  LayerVisibilityDialog dialog(parent, set);
  // Cancelling gives no value, which differs from a list that changes nothing.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Shown();
}

bool ApplyLayerVisibility(LayerSet& set, const std::vector<bool>& shown) {
  bool changed = false;
  // The shorter length counts, so flags that don't match the set's layers in number never reach
  // past either end.
  for (int layer = 0; layer < std::min<int>(set.LayerCount(), std::ssize(shown)); ++layer) {
    // Only a flip is used, so each layer is compared first. With layers shown, hidden, shown, the
    // first one current, and flags true, true, false, the second and third are flipped.
    if (layer != set.CurrentIndex() && set.LayerAt(layer).IsVisible() != shown[layer]) {
      changed |= set.ToggleLayerVisible(layer);
    }
  }
  // True once at least one flip succeeded; the pane makes an undo step only then.
  return changed;
}

}  // namespace skylarq
