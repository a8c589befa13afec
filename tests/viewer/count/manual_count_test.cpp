// Counting by hand, on live video, and the picture with the marks drawn in at the export options' size.

#include <QDialog>
#include <QIcon>
#include <QPushButton>
#include <QTableWidget>

#include "tests/viewer/support/address_space.h"
#include "tests/viewer/support/live/live_test.h"
#include "viewer/base/export_options.h"
#include "viewer/count/count.h"
#include "viewer/count/manual_count.h"
#include "viewer/document/image_document.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/image_window.h"
#include "viewer/widgets/color_button.h"

namespace skylarq {
namespace {

class ManualCountTest : public LiveTest {};

TEST_F(ManualCountTest, AnExportShortOfMemoryOpensNothingAndSaysSo) {
  if (!kCanLimitAddressSpace) GTEST_SKIP() << "the address space is limited on Linux, and not beside a sanitiser's";
  StartLiveShell({RegisterCount});
  // A picture whose marked copy does not fit in the room left.
  auto* window =
      dynamic_cast<ImageWindow*>(shell->OpenImageWindow({.image = Share(ImageDib::Create(6000, 5000, {24}))}));
  ASSERT_TRUE(window);
  RunCommand("count.manual");
  ManualCountDialog* dialog = ManualCountDialog::Of(*window);
  ASSERT_TRUE(dialog);
  ManualMarks::Of(*window).Add(QPointF(20, 20));
  const size_t windows = shell->Windows().size();
  dialogs.Press("OK");  // the export options
  dialogs.Press("OK");
  {
    const AddressSpaceLimit limit(window->Document()->Image()->Bytes().size() / 2);
    dialog->ExportImage();
  }
  EXPECT_EQ(dialogs.Messages(), QStringList{Tr("ids_memory")});
  EXPECT_EQ(shell->Windows().size(), windows);
}

TEST_F(ManualCountTest, MarksOnLiveVideoCountByClassAndAreDrawnIntoAnExportedStill) {
  StartLiveShell({RegisterCount});
  OpenCamera();
  NextFrame();
  auto* live = dynamic_cast<ImageWindow*>(shell->LiveWindow());
  ASSERT_TRUE(live);
  RunCommand("count.manual");
  ManualCountDialog* dialog = ManualCountDialog::Of(*live);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(shell->ActiveTool(), kManualCountTool);
  ManualMarks& marks = ManualMarks::Of(*live);
  for (int i = 0; i < 5; ++i) marks.Add(QPointF(20 + 30 * i, 20));
  marks.SetCurrentClass(1);
  for (int i = 0; i < 3; ++i) marks.Add(QPointF(20 + 30 * i, 80));
  marks.Add(QPointF(200, 200));
  marks.RemoveNearest(QPointF(195, 190));  // a right click takes the nearest away
  const QTableWidget& counts = dialog->Counts();
  // The total is in sight as the dialog opens.
  EXPECT_TRUE(counts.viewport()->rect().contains(counts.visualItemRect(counts.item(kManualClasses, 1))));
  EXPECT_EQ(counts.item(0, 1)->text(), "5");
  EXPECT_EQ(counts.item(1, 1)->text(), "3");
  EXPECT_EQ(counts.item(kManualClasses, 1)->text(), "8");
  EXPECT_EQ(dialog->CopyText(), "1\t5\r\n2\t3\r\n" + Tr("ids_total") + "\t8");
  // The user names the first class in its cell and gives the second a colour of its own.
  dialog->Counts().item(0, 0)->setText(" Grains ");
  marks.SetCurrentClass(1);
  emit dialog->findChild<ColorButton*>()->ColorChosen(QColor(qRgb(0, 0, 255)));
  QCoreApplication::processEvents();
  EXPECT_EQ(marks.Count().classes[0].name, "Grains");
  EXPECT_EQ(marks.Count().classes[1].colour, qRgb(0, 0, 255));
  EXPECT_EQ(dialog->CopyText(), "Grains\t5\r\n2\t3\r\n" + Tr("ids_total") + "\t8");
  EXPECT_FALSE(counts.item(0, 1)->flags() & Qt::ItemIsEditable) << "counts are not typed in";
  // Each class shows its colour in a frame, which sets even the white of the last apart from the table.
  for (const int cls : {1, kManualClasses - 1}) {
    const QImage swatch = counts.item(cls, 0)->data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage();
    ASSERT_FALSE(swatch.isNull()) << cls;
    EXPECT_EQ(swatch.pixel(8, 8), marks.Count().classes[cls].colour) << cls;
    EXPECT_NE(qGray(swatch.pixel(0, 8)), 255) << cls;
  }

  const int windows = static_cast<int>(shell->Windows().size());
  dialogs.Press("OK");
  dialog->ExportImage();
  ASSERT_EQ(static_cast<int>(shell->Windows().size()), windows + 1);
  const SharedImage still = shell->Windows().back()->Document()->Image();
  ASSERT_TRUE(still);
  EXPECT_TRUE(IsStillKind(shell->Windows().back()->Document()->Kind()));
  // Each mark is drawn in its class's colour about its place.
  const auto colourNear = [&](QPointF at, QRgb colour) {
    for (int y = static_cast<int>(at.y()) - 12; y <= at.y() + 12; ++y)
      for (int x = static_cast<int>(at.x()) - 12; x <= at.x() + 12; ++x) {
        const uint8_t* pixel = still->Row(y) + 3 * x;
        if (qRgb(pixel[2], pixel[1], pixel[0]) == colour) return true;
      }
    return false;
  };
  int drawn = 0;
  for (const ManualMark& mark : marks.Count().marks)
    drawn += colourNear(mark.at, marks.Count().classes[mark.cls].colour) ? 1 : 0;
  EXPECT_EQ(drawn, 8);

  // Clear asks first: the marks cannot be had back.
  QPushButton* clear = nullptr;
  for (QPushButton* button : dialog->findChildren<QPushButton*>())
    if (button->text() == Tr("ids_countclear")) clear = button;
  ASSERT_TRUE(clear);
  dialogs.Press("No");
  clear->click();
  EXPECT_EQ(marks.Count().marks.size(), 8U);
  dialogs.Press("Yes");
  clear->click();
  EXPECT_TRUE(marks.Count().marks.empty());
  EXPECT_EQ(counts.item(kManualClasses, 1)->text(), "0");
  EXPECT_EQ(dialogs.Messages(), QStringList(2, Tr("ids_countclearask", "8")));
  clear->click();  // nothing to ask about
  EXPECT_TRUE(dialogs.IsDone());
}

TEST_F(ManualCountTest, TheScaleSetsTheMarksRadiusAndTheWeightItsLines) {
  struct Case {
    int scale;
    int weight;
    int radius;
    int width;
  };
  const Case cases[] = {{100, 0, 8, 1}, {200, 1, 16, 2}, {300, 2, 24, 3}, {50, 0, 4, 1}};
  const SharedImage black = Share(ImageDib::Create(120, 120, {8}));
  ManualCount count;
  count.marks = {{QPointF(60, 60), 2}};
  const QRgb colour = count.classes[2].colour;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    const ImageDib burnt = BurnManualMarks(black, count, c.scale, c.weight);
    ASSERT_EQ(burnt.BitCount(), 24);
    // Along the row of the centre, right of it, lies nothing but the circle's line.
    const uint8_t* row = burnt.Row(60);
    int first = -1;
    int run = 0;
    for (int x = 61; x < burnt.Width(); ++x) {
      const uint8_t* pixel = row + 3 * x;
      if (qRgb(pixel[2], pixel[1], pixel[0]) != colour) continue;
      if (first < 0) first = x;
      ++run;
    }
    EXPECT_GE(first, 60 + c.radius - c.width);
    EXPECT_LE(first, 60 + c.radius + 1);
    EXPECT_GE(run, c.width);
    EXPECT_LE(run, c.width + 1);
  }
}

TEST_F(ManualCountTest, OnAPictureOfFewRowsAMarksNumberIsDrawnInTheLeastSizeThatCanBeRead) {
  // Ten rows give the marks a scale of nothing.
  const SharedImage black = Share(ImageDib::Create(40, 10, {8}));
  ASSERT_EQ(ExportBase(ExportDrawing::CountMarks, black->Height()), 0);
  ManualCount count;
  count.marks = {{QPointF(4, 9), 0}};
  const ImageDib burnt = BurnManualMarks(black, count, 0, 1);
  // Right of the mark's dot lies nothing but its number.
  QRect number;
  for (int y = 0; y < burnt.Height(); ++y) {
    for (int x = 7; x < burnt.Width(); ++x) {
      const uint8_t* pixel = burnt.Row(y) + 3 * x;
      if (pixel[0] != 0 || pixel[1] != 0 || pixel[2] != 0) number |= QRect(x, y, 1, 1);
    }
  }
  EXPECT_GE(number.height(), kLeastReadablePixels / 2) << "a number that can be read";
}

}  // namespace
}  // namespace skylarq
