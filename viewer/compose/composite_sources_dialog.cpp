/*
 * Reorders and removes the images of a composite on the dialog's own copy of the channels. Row n
 * of the list stands for channels_[n]: Shift and Remove read the selected rows, change the vector
 * and let Fill rebuild the list from it. The caller reads the outcome through Channels().
 */
#include "viewer/compose/composite_sources_dialog.h"

#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <utility>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq {

SourceImagesDialog::SourceImagesDialog(std::vector<CompositeChannel> channels, QWidget* parent)
    : QDialog(parent), channels_(std::move(channels)) {
  setWindowTitle(Tr("ids_compositesources"));
  auto* const layout = new QGridLayout(this);
  list_ = new QListWidget(this);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  layout->addWidget(list_, 0, 0, 4, 1);
  remove_ = new QPushButton(Tr("ids_remove"), this);
  up_ = new QPushButton(Tr("ids_up"), this);
  down_ = new QPushButton(Tr("ids_down"), this);
  layout->addWidget(remove_, 0, 1);
  layout->addWidget(up_, 1, 1);
  layout->addWidget(down_, 2, 1);
  layout->addWidget(MakeDialogButtons(*this), 4, 0, 1, 2);
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] { Refresh(); });
  connect(up_, &QPushButton::clicked, this, [this] { Shift(-1); });
  connect(down_, &QPushButton::clicked, this, [this] { Shift(1); });
  connect(remove_, &QPushButton::clicked, this, [this] { Remove(); });
  Fill({});
}

// The rows come in ascending order, which Shift and Remove rely on.
std::vector<int> SourceImagesDialog::SelectedRows() const {
  std::vector<int> rows;
  for (int row = 0; row < list_->count(); ++row)
    if (list_->item(row)->isSelected()) rows.push_back(row);
  return rows;
}

// The selection is lost with the old items and set again from the given rows, which must be valid
// for the current channels_.
void SourceImagesDialog::Fill(const std::vector<int>& selected) {
  list_->clear();
  for (const CompositeChannel& channel : channels_) list_->addItem(channel.name);
  for (const int row : selected) list_->item(row)->setSelected(true);
  Refresh();
}

void SourceImagesDialog::Refresh() {
  // A single image can be neither moved nor removed.
  const bool can = !SelectedRows().empty() && channels_.size() >= 2;
  for (QPushButton* button : {remove_, up_, down_}) button->setEnabled(can);
}

void SourceImagesDialog::Shift(int direction) {
  std::vector<int> rows = SelectedRows();
  if (channels_.size() < 2 || rows.empty()) return;
  const int end = direction < 0 ? 0 : static_cast<int>(channels_.size()) - 1;
  if (std::ranges::find(rows, end) != rows.end()) return;
  // Downwards, the lowest row has to move first. With A and B of A, B, C selected, this gives A C
  // B and then C A B; starting at the top would carry A past both others, to B C A.
  if (direction > 0) std::ranges::reverse(rows);
  for (int& row : rows) {
    std::swap(channels_[row], channels_[row + direction]);
    // The rows now hold the new places, so the selection follows the images and the button can be
    // pressed again.
    row += direction;
  }
  Fill(rows);
}

void SourceImagesDialog::Remove() {
  const std::vector<int> rows = SelectedRows();
  if (channels_.size() < 2 || rows.empty()) return;
  // Erasing from the last row up leaves the smaller indices still to be erased valid.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) channels_.erase(channels_.begin() + *row);
  Fill({});
}

}  // namespace skylarq
