/*
 * Edits its own copy of a RAW header through a list with one row for each item and a last row for
 * the sum of the sizes. Row i always shows header_[i], and the size boxes write straight into that
 * slot. Whatever reorders or replaces the items must therefore call FillList() to build the rows
 * anew.
 */
#include "viewer/files/raw_header_editor.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include "viewer/formats/raw_presets.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {
namespace {

// In the order of RawItemKind.
constexpr const char* kKindTexts[] = {"ids_width", "ids_height", "ids_bayer", "ids_bitdepth", "ids_expti", "ids_gain"};
constexpr int kItemCount = std::tuple_size_v<RawHeader>;
constexpr int kSizeColumn = 1;

}  // namespace

RawHeaderEditor::RawHeaderEditor(const RawHeader& header)
    : QGroupBox(Tr("ids_rawheader")), header_(header), list_(new QTreeWidget) {
  list_->setHeaderLabels({Tr("ids_type"), Tr("ids_bnum")});
  list_->setRootIsDecorated(false);
  list_->header()->setSectionResizeMode(QHeaderView::Stretch);

  auto* buttons = new QVBoxLayout;
  const auto addButton = [this, buttons](const QString& text, auto act) {
    auto* button = new QPushButton(text);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, act);
    buttons->addWidget(button);
    return button;
  };
  QPushButton* up = addButton(Tr("ids_rawup"), [this] { MoveCurrent(-1); });
  QPushButton* down = addButton(Tr("ids_rawdown"), [this] { MoveCurrent(1); });
  addButton(Tr("ids_rawreset"), [this] {
    header_ = kDefaultRawHeader;
    FillList();
  });
  buttons->addStretch();
  const auto enableMoves = [this, up, down] {
    // The current row is -1 when there is none and kItemCount on the total, and neither may move.
    // The first item cannot go up, nor the last one down.
    up->setEnabled(CurrentRow() > 0 && CurrentRow() < kItemCount);
    down->setEnabled(CurrentRow() >= 0 && CurrentRow() < kItemCount - 1);
  };
  connect(list_, &QTreeWidget::currentItemChanged, this, enableMoves);
  enableMoves();

  auto* layout = new QHBoxLayout(this);
  layout->addWidget(list_);
  layout->addLayout(buttons);
  FillList();
  // The two extra rows are the column titles and the total. It must follow FillList(), as an empty
  // list has no row 0 to measure.
  list_->setMinimumHeight((kItemCount + 2) * list_->sizeHintForRow(0));
}

void RawHeaderEditor::FillList() {
  list_->clear();
  // By reference, because the box made for the row keeps pointing at this item.
  for (RawHeaderItem& item : header_) {
    auto* row = new QTreeWidgetItem(list_, {Tr(kKindTexts[static_cast<size_t>(item.kind)])});
    QWidget* choice = MakeSizeChoice(item);
    row->setSizeHint(kSizeColumn, choice->sizeHint());
    list_->setItemWidget(row, kSizeColumn, choice);
  }
  list_->addTopLevelItem(new QTreeWidgetItem({Tr("ids_total")}));
  ShowTotal();
}

QWidget* RawHeaderEditor::MakeSizeChoice(RawHeaderItem& item) {
  auto* choice = new QComboBox;
  for (const int size : {0, 1, 2, 4}) {
    if (IsAllowedRawItemSize(item.kind, size)) choice->addItem(size == 0 ? Tr("ids_dis") : QString::number(size), size);
  }
  // Done before connecting: the handler calls ShowTotal(), which needs the total row, and
  // FillList() adds that one last.
  choice->setCurrentIndex(choice->findData(int{item.size}));
  connect(choice, &QComboBox::currentIndexChanged, this, [this, choice, &item] {
    item.size = static_cast<uint8_t>(choice->currentData().toInt());
    ShowTotal();
  });
  return choice;
}

void RawHeaderEditor::ShowTotal() {
  int total = 0;
  for (const RawHeaderItem& item : header_) total += item.size;
  list_->topLevelItem(kItemCount)->setText(kSizeColumn, QString::number(total));
}

int RawHeaderEditor::CurrentRow() const { return list_->indexOfTopLevelItem(list_->currentItem()); }

void RawHeaderEditor::MoveCurrent(int steps) {
  // The buttons are enabled only where both rows are items. The target is worked out first, since
  // FillList() clears the list and with it the current row.
  const int target = CurrentRow() + steps;
  std::swap(header_.at(static_cast<size_t>(CurrentRow())), header_.at(static_cast<size_t>(target)));
  FillList();
  // Selecting the moved item again lets repeated clicks carry it on, and brings the buttons up to
  // date.
  list_->setCurrentItem(list_->topLevelItem(target));
}

}  // namespace skylarq
