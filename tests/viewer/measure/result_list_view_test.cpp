#include "viewer/measure/result_list_view.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include <gtest/gtest.h>

namespace skylarq {
namespace {

/// The results list over a few texts, one too wide for its column and one of two lines, with a selected row.
class ResultListViewTest : public testing::Test {
 protected:
  ResultListViewTest() : model(4, 3) {
    const char* texts[4][3] = {{"1", "L1", "(20.00, 10.00)"},
                               {"2", "L2", "a name far wider than its column"},
                               {"3", "", "12.50"},
                               {"Mean", "two\nlines", "3"}};
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < 3; ++column) model.setItem(row, column, new QStandardItem(texts[row][column]));
    }
    view.setModel(&model);
    SetUpResultList(view);
    view.setColumnWidth(2, 90);
    view.resize(400, 150);
    view.selectRow(1);
    view.show();
  }
  QImage Painted() {
    QImage picture(view.viewport()->size(), QImage::Format_RGB32);
    view.viewport()->render(&picture);
    return picture;
  }
  /// The list as the style paints every cell itself.
  QImage PaintedByTheStyle() {
    QAbstractItemDelegate* ours = view.itemDelegate();
    QStyledItemDelegate style;
    view.setItemDelegate(&style);
    QImage picture = Painted();
    view.setItemDelegate(ours);
    return picture;
  }

  QStandardItemModel model;
  QTableView view;
};

TEST_F(ResultListViewTest, PaintsAsTheStyleDoesAfterEveryChange) {
  ASSERT_NE(dynamic_cast<ResultCellDelegate*>(view.itemDelegate()), nullptr);
  EXPECT_EQ(Painted(), PaintedByTheStyle()) << "colours, selection and the cut wide text";
  // The texts kept from the last paint must never stand in for new ones, nor outlive the font they were laid out in.
  model.setData(model.index(0, 2), "(21.00, 11.00)");
  model.setData(model.index(2, 1), "L3");
  EXPECT_EQ(Painted(), PaintedByTheStyle()) << "new texts";
  QFont larger = view.font();
  larger.setPointSize(larger.pointSize() + 4);
  view.setFont(larger);
  EXPECT_EQ(Painted(), PaintedByTheStyle()) << "a new font";
  // The current cell of a focused list has the focus frame.
  const QImage unfocused = Painted();
  QApplication::setActiveWindow(&view);
  view.setFocus();
  view.selectionModel()->setCurrentIndex(model.index(2, 2), QItemSelectionModel::NoUpdate);
  ASSERT_NE(Painted(), unfocused);
  EXPECT_EQ(Painted(), PaintedByTheStyle()) << "focus";
}

}  // namespace
}  // namespace skylarq
