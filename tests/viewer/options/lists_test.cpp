/*
 * Checks two helpers that the option lists share: rows copied to the clipboard as tabbed text, and
 * grid presets imported from a file. The copy takes the selected rows, while Ctrl+C does nothing
 * until something is selected. An import replaces the presets once the file has been read in full,
 * and otherwise leaves them alone.
 */
#include <QApplication>
#include <QClipboard>
#include <QTreeWidget>

#include "tests/viewer/support/viewer_test.h"
#include "viewer/options/grid_preset_manager.h"
#include "viewer/widgets/row_copy.h"

namespace skylarq {
namespace {

class OptionListsTest : public ViewerTest {};

// Makes three rows whose second column is the name with an r added, so that a swapped column or
// row shows in the text. The parent owns the list.
QTreeWidget* MakeRows(QWidget& parent) {
  auto* list = new QTreeWidget(&parent);
  list->setHeaderLabels({"Name", "Resolution"});
  for (const char* name : {"4X", "10X", "40X"}) new QTreeWidgetItem(list, {name, QString(name) + "r"});
  return list;
}

TEST_F(OptionListsTest, RowsAreCopiedAsTabbedLines) {
  QWidget parent;
  QTreeWidget* list = MakeRows(parent);
  EXPECT_EQ(RowsAsText(*list), "4X\t4Xr\r\n10X\t10Xr\r\n40X\t40Xr");  // none selected: all of them
  list->setSelectionMode(QAbstractItemView::MultiSelection);
  list->topLevelItem(2)->setSelected(true);
  list->topLevelItem(0)->setSelected(true);
  EXPECT_EQ(RowsAsText(*list), "4X\t4Xr\r\n40X\t40Xr");  // in list order, not in the order of selecting
  ASSERT_TRUE(CopyRowsToClipboard(*list));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "4X\t4Xr\r\n40X\t40Xr");

  // A list without rows and columns has nothing to copy, and the function says so by returning
  // false.
  QTreeWidget empty(&parent);
  empty.setColumnCount(0);
  EXPECT_FALSE(CopyRowsToClipboard(empty));
}

TEST_F(OptionListsTest, CtrlCCopiesOnlyWithASelection) {
  QWidget parent;
  QTreeWidget* list = MakeRows(parent);
  EnableRowCopy(*list);
  parent.show();
  // A known text makes it visible that the first Ctrl+C left the clipboard alone.
  QGuiApplication::clipboard()->setText("before");
  QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
  list->topLevelItem(1)->setSelected(true);
  QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "10X\t10Xr");
}

TEST_F(OptionListsTest, AFailedImportKeepsTheWorkingPresets) {
  const QList<GridPreset> presets{{"Cross", {{GuideLine::kVertical, 100, 0}}}};
  GridPresetManager manager(nullptr, presets);
  QByteArray damaged = WriteGridFile({{"Other", {}}});
  // One flipped bit is enough for the file to be refused.
  damaged[20] = damaged[20] ^ 1;
  dialogs.Press("OK");
  manager.Import(WriteTempFile("damaged.grid", damaged));
  dialogs.Press("OK");
  manager.Import(TempPath("missing.grid"));
  EXPECT_EQ(dialogs.Messages().size(), 2);
  EXPECT_EQ(manager.Presets(), presets);

  // The imported preset takes the place of Cross and is not added to it, and the list's name
  // column follows.
  manager.Import(WriteTempFile("good.grid", WriteGridFile({{"Other", {}}})));
  ASSERT_EQ(manager.Presets().size(), 1);
  EXPECT_EQ(manager.Presets()[0].name, "Other");
  EXPECT_EQ(manager.findChild<QTreeWidget*>()->topLevelItem(0)->text(1), "Other");
}

}  // namespace
}  // namespace skylarq
