/*
 * Checks how pictures are laid out on white mosaic pages and how the dialog that asks for the
 * layout behaves. The MosaicLayout tests call the layout and drawing functions directly and
 * compare cells and page pixels with sums worked out by hand. The MosaicTest ones start a shell,
 * and most of them queue a handler with dialogs.Then before running image.mosaic, because the
 * handler has to act while the command's dialog is open. Widgets are found by type and position,
 * so the order of the dialog's spin boxes, check boxes and radio buttons matters here.
 */
#include "viewer/compose/mosaic.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPageLayout>
#include <QPageSize>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <tuple>

#include "tests/viewer/support/live/live_test.h"
#include "viewer/compose/compose.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/image_commands.h"

namespace skylarq {
namespace {

using MosaicTest = LiveTest;

// The pixels are set to zero explicitly, so that a dark pixel on a white page can be told to come
// from a picture or from text.
SharedImage Black(int width, int height) {
  ImageDib image = ImageDib::Create(width, height, {24});
  std::ranges::fill(image.Bytes(), uint8_t{0});
  return Share(std::move(image));
}

TEST(MosaicLayout, GridsAndCells) {
  // In these rows the columns are one more than the whole part of the count's square root, and the
  // rows are as many as the count then needs: 9 gives 3 + 1 = 4 columns and 9 / 4 rounded up = 3
  // rows; 5 gives 2 + 1 = 3 columns and 2 rows.
  const std::pair<int, MosaicGrid> grids[] = {{9, {4, 3}}, {4, {3, 2}}, {1, {2, 1}}, {5, {3, 2}}};
  for (const auto& [count, grid] : grids) EXPECT_EQ(AutoGrid(count), grid) << count;

  // Four cells to a page split five pictures into 4 + 1. The second page lists just the one cell
  // it uses, not four.
  const MosaicLayout twoByTwo{.automatic = false, .columns = 2, .rows = 2};
  const auto pages = LayoutMosaic(twoByTwo, 5, 16);
  ASSERT_TRUE(pages);
  ASSERT_EQ(pages->size(), 2U);
  EXPECT_EQ((*pages)[0].size(), 4U);
  ASSERT_EQ((*pages)[1].size(), 1U);
  EXPECT_EQ((*pages)[1][0], (*pages)[0][0]) << "the last picture starts the next page at the top left";

  // The spacing of 10 lies at both page edges as well as between cells, so three columns have four
  // gaps: (1024 - 40) / 3 = 328 wide, and the second cell starts at 10 + 328 + 10 = 348.
  const auto threeColumns = LayoutMosaic({.automatic = false, .columns = 3, .rows = 1}, 3, 16);
  ASSERT_TRUE(threeColumns);
  EXPECT_EQ((*threeColumns)[0][1].width(), (1024 - 4 * 10) / 3);
  EXPECT_EQ((*threeColumns)[0][1].left(), 328 + 2 * 10);

  // The smaller of the two scales wins and the rest is shared evenly: 200 x 100 grows by 1.5 to
  // 300 x 150, which leaves (300 - 150) / 2 = 75 above it. In the next case the area's own left
  // edge is added: 10 + 75 = 85.
  EXPECT_EQ(FitInto({200, 100}, {0, 0, 300, 300}), QRect(0, 75, 300, 150));
  EXPECT_EQ(FitInto({100, 200}, {10, 0, 300, 300}), QRect(85, 0, 150, 300));
  // Scaled by 300 / 20000, ten rows would be 0.15 high and vanish, so a side is kept at one pixel
  // or more; (300 - 1) / 2 = 149 then centres it.
  EXPECT_EQ(FitInto({20000, 10}, {0, 0, 300, 300}), QRect(0, 149, 300, 1)) << "a line, not nothing";
  EXPECT_EQ(FitInto({10, 20000}, {0, 0, 300, 300}), QRect(149, 0, 1, 300));
}

TEST(MosaicLayout, PicturesAreScaledWithoutBlending) {
  // Black on the left, white on the right: enlarged, each page pixel is one or the other, never grey.
  ImageDib halves = ImageDib::Create(2, 1, {24});
  // Two pixels of three equal bytes each, so reading one byte of a page pixel is enough to know
  // its grey level.
  std::ranges::copy(std::initializer_list<uint8_t>{0, 0, 0, 255, 255, 255}, halves.Row(0));
  const MosaicLayout layout{.title = {}};
  const MosaicPages pages = RenderMosaic(layout, {OpenPicture{.name = {}, .image = Share(std::move(halves))}});
  ASSERT_EQ(pages.pages.size(), 1U);
  const ImageDib& page = pages.pages[0];
  // A single picture still gets a grid of two columns, as AutoGrid(1) gives, hence two cells and
  // three gaps: (1024 - 30) / 2 = 497.
  const int cellWidth = (1024 - 3 * 10) / 2;
  // The picture takes the cell's width and is centred on its height; its middle row is well inside it.
  const int y = page.Size().height() / 2;
  int dark = 0;
  for (int x = 10; x < 10 + cellWidth; ++x) {
    const uint8_t value = page.Row(y)[3 * x];
    EXPECT_TRUE(value == 0 || value == 255) << x << ": " << int{value};
    dark += value == 0 ? 1 : 0;
  }
  // Half of 497 is 248.5, so only 248 or 249 dark pixels pass: the border between black and white
  // must stay in the middle of the enlarged picture.
  EXPECT_NEAR(dark, cellWidth / 2.0, 1);
}

TEST(MosaicLayout, TheSystemFontsLinesAre16PixelsHighAndThePictureSitsInItsArea) {
  const MosaicPages pages = RenderMosaic({}, {OpenPicture{.name = "p", .image = Black(400, 300)}});
  ASSERT_EQ(pages.pages.size(), 1U);
  const ImageDib& page = pages.pages[0];
  ASSERT_EQ(page.Size(), QSize(1024, 1280));
  // Two columns of (1024 - 3 x 10) / 2 = 497; the cell is 1280 - 2 x 16 - 20 - 2 x 10 = 1208 high from 16 + 10 + 10 =
  // 36, its picture area 1208 - 16 = 1192. The picture is 497 wide and 300 / (400 / 497) = 372 high, (1192 - 372) / 2
  // = 410 below the area's top: rows 446 to 817, columns 10 to 506.
  const auto pixel = [&page](int x, int y) { return int{page.Row(y)[3 * x]}; };
  // The first two points are opposite corners of the picture and must be black. The other four lie
  // one pixel outside it, to the left, right, above and below, so a shift or a wrong size by a
  // single pixel fails.
  const std::tuple<int, int, int> expected[] = {{10, 446, 0},    {506, 817, 0},  {9, 446, 255},
                                                {507, 446, 255}, {10, 445, 255}, {10, 818, 255}};
  for (const auto& [x, y, value] : expected) EXPECT_EQ(pixel(x, y), value) << x << ", " << y;
}

TEST(MosaicLayout, AChosenFontLeavesTheHeightOfItsLettersBelowEachPicture) {
  // The title band is a line of the font; the picture area is the cell less the font's size, not its line spacing.
  QFont font("DejaVu Sans");
  font.setPixelSize(20);
  const int line = QFontMetrics(font).height();
  // The test tells the font's size from its line spacing only when the two differ, so a font whose
  // lines are no higher than 20 pixels must stop it here.
  ASSERT_GT(line, 20);
  // At 4000 rows to 10 columns the height is the limit, so the picture fills its area from top to
  // bottom and its ends mark where that area starts and stops.
  const MosaicPages pages =
      RenderMosaic({.title = {}, .font = font}, {OpenPicture{.name = {}, .image = Black(10, 4000)}});
  ASSERT_EQ(pages.pages.size(), 1U);
  const ImageDib& page = pages.pages[0];
  // One picture: two columns of 497 on one row, from 10 + 10 below the title band, 1280 - 2 x line - 20 - 20 high.
  const int top = line + 20;
  const int bottom = top + (1280 - 2 * line - 40) - 20;
  // Scaled to the area's height the picture is only about 3 pixels wide, so it has to be sampled
  // in the cell's middle column, 10 + 248 = 258.
  const int x = 10 + 497 / 2;
  const auto pixel = [&page, x](int y) { return int{page.Row(y)[3 * x]}; };
  EXPECT_EQ(pixel(top - 1), 255);
  EXPECT_EQ(pixel(top), 0);
  EXPECT_EQ(pixel(bottom - 1), 0) << "the picture reaches 20 pixels above the cell's bottom";
  EXPECT_EQ(pixel(bottom), 255);
}

TEST(MosaicLayout, ANameWiderThanItsCellIsDrawnWholeAboutTheCellsMiddle) {
  // Eight columns of (1024 - 9 x 10) / 8 = 116: the second cell spans 136 to 251, its middle at 194, and its bottom at
  // 16 + 10 + 10 + (1280 - 2 x 16 - 20 - 2 x 10) = 1244.
  const MosaicPages pages =
      RenderMosaic({.automatic = false, .columns = 8, .rows = 1, .title = {}},
                   {OpenPicture{.name = {}, .image = Black(10, 10)},
                    OpenPicture{.name = "a_rather_long_file_name_for_one_cell.bmp", .image = Black(10, 10)}});
  ASSERT_EQ(pages.pages.size(), 1U);
  const ImageDib& page = pages.pages[0];
  // Both start beyond the opposite edge, so that if no dark pixel is found, left stays 1024 and
  // right -1 and the checks below fail instead of passing by chance.
  int left = page.Width();
  int right = -1;
  // The name is looked for in the cell's last 16 rows. The pictures grow to 116 x 116 about the
  // middle of cells over 1200 high, so they do not reach down into this strip.
  for (int y = 1244 - 16; y < 1244; ++y) {
    for (int x = 0; x < page.Width(); ++x) {
      if (page.Row(y)[3 * x] < 128) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  EXPECT_LT(left, 136) << "not cut off at the cell's edge";
  EXPECT_GT(right, 251);
  EXPECT_NEAR((left + right) / 2.0, 194, 2);
}

TEST(MosaicLayout, RefusesGridsThatLeaveNoCells) {
  // Each grid uses up the page before a cell gets a pixel: 200 columns need 201 x 10 = 2010 of
  // 1024 pixels in gaps, and two row gaps of 900 already exceed 1280. The count of the second
  // grid, 100000 x 100000, is also too large for a 32-bit int.
  for (const MosaicLayout& layout : {MosaicLayout{.automatic = false, .columns = 200, .rows = 1},
                                     MosaicLayout{.automatic = false, .columns = 100000, .rows = 100000},
                                     MosaicLayout{.automatic = false, .columns = 2, .rows = 2, .rowSpacing = 900}}) {
    EXPECT_FALSE(LayoutMosaic(layout, 5, 16)) << layout.columns << " x " << layout.rows;
  }
}

TEST_F(MosaicTest, FivePicturesMakeTwoPagesOfTwoByTwo) {
  StartShell({RegisterImageView, RegisterCompose});
  // The widths run from 200 to 240, so choosing all five shows that the mosaic's list does not ask
  // for equal sizes.
  for (int i = 0; i < 5; ++i)
    shell->OpenImageWindow({.image = Black(200 + 10 * i, 100), .name = QString("p%1").arg(i)});
  dialogs.Then([](QDialog& dialog) {
    auto* list = dialog.findChild<PictureChoiceList*>();
    ASSERT_EQ(list->Available()->count(), 5);
    list->AddAll();
    EXPECT_EQ(dynamic_cast<MosaicDialog&>(dialog).Chosen().size(), 5) << "pictures of any size take part";
    const QList<QSpinBox*> spins = dialog.findChildren<QSpinBox*>();
    EXPECT_EQ(spins[0]->value(), 3) << "Auto shows the grid it takes: columns";
    EXPECT_EQ(spins[1]->value(), 2) << "and rows";
    // Auto has to go off first, since with it on the grid comes from the number of pictures and
    // not from the two boxes.
    dialog.findChild<QCheckBox*>()->setChecked(false);
    spins[0]->setValue(2);
    spins[1]->setValue(2);
    dialog.accept();
  });
  RunCommand("image.mosaic");
  // Five pictures and two pages. The page opened last is the active one, so the active document is
  // the page with the fifth picture.
  ASSERT_EQ(shell->Windows().size(), 7);
  const ImageDib& second = *shell->ActiveDocument()->Image();
  EXPECT_EQ(second.BitCount(), 24);
  EXPECT_EQ(second.Size(), QSize(1024, 1280));
  const auto pixel = [&second](int x, int y) { return second.Row(y)[3 * x]; };
  // The fifth picture, 240 x 100, becomes 497 x 207 in the cell from 10 to 506, and row 400 still
  // crosses its lower part. Column 760 lies in the second cell, which has no picture on this page.
  EXPECT_EQ(pixel(250, 400), 0) << "the fifth picture fills the top-left cell";
  EXPECT_EQ(pixel(760, 400), 255) << "the rest of the page is white";
  EXPECT_TRUE(dialogs.Messages().isEmpty());
}

TEST_F(MosaicTest, TheGridFieldsFollowAddAddAllRemoveAndClear) {
  StartShell({RegisterImageView, RegisterCompose});
  for (int i = 0; i < 4; ++i) shell->OpenImageWindow({.image = Black(200, 100), .name = QString("p%1").arg(i)});
  dialogs.Then([](QDialog& dialog) {
    auto* list = dialog.findChild<PictureChoiceList*>();
    const QList<QSpinBox*> spins = dialog.findChildren<QSpinBox*>();
    const auto grid = [&spins] { return MosaicGrid{spins[0]->value(), spins[1]->value()}; };
    dialog.findChild<QCheckBox*>()->setChecked(false);
    // Five by five is a grid that Auto would not choose for four or five pictures, so a box that
    // was filled in again shows at once.
    spins[0]->setValue(5);
    spins[1]->setValue(5);
    list->AddAll();
    EXPECT_EQ(grid(), (MosaicGrid{5, 5})) << "Add all>> leaves a grid typed in without Auto";
    // Adding a picture that is already chosen makes five entries, so the grid becomes 3 by 2.
    list->Add({0});
    EXPECT_EQ(grid(), AutoGrid(5)) << "Add>> always fills in the grid of the chosen pictures";
    // Only the columns are typed over. The 2 rows expected after the removal are those that Add
    // filled in, which shows that Remove touched neither box.
    spins[0]->setValue(7);
    list->Selected()->item(0)->setSelected(true);
    list->RemoveHighlighted();
    EXPECT_EQ(grid(), (MosaicGrid{7, 2})) << "Remove leaves it without Auto";
    dialog.findChild<QCheckBox*>()->setChecked(true);
    EXPECT_EQ(grid(), AutoGrid(4)) << "turning Auto on shows the grid it will use";
    // Auto is still on here, yet the result is 1 by 1 and not AutoGrid of some count; AutoGrid(1)
    // would be 2 by 1.
    list->Clear();
    EXPECT_EQ(grid(), (MosaicGrid{1, 1})) << "Clear puts back one cell";
    dialog.reject();
  });
  RunCommand("image.mosaic");
}

TEST_F(MosaicTest, ApplyMakesThePagesAfterAChangeAndKeepsTheDialogOpen) {
  StartShell({RegisterImageView, RegisterCompose});
  shell->OpenImageWindow({.image = Black(200, 100), .name = "p"});
  dialogs.Then([this](QDialog& dialog) {
    auto* sheet = dialog.findChild<QTabWidget*>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->count(), 2);
    EXPECT_EQ(sheet->tabText(0), Tr("ids_mosaicimage"));
    EXPECT_EQ(sheet->tabText(1), Tr("ids_mosaicpar"));
    EXPECT_TRUE(sheet->widget(0)->isAncestorOf(dialog.findChild<PictureChoiceList*>())) << "the pictures first";
    EXPECT_TRUE(sheet->widget(1)->isAncestorOf(dialog.findChild<QLineEdit*>())) << "then the layout";
    QPushButton* apply = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply);
    ASSERT_NE(apply, nullptr);
    EXPECT_FALSE(apply->isEnabled()) << "nothing changed yet";
    auto* list = dialog.findChild<PictureChoiceList*>();
    list->AddAll();
    // The second call adds the same picture again, and both copies go on one page, so Apply opens
    // a single window: 1 + 1 = 2.
    list->AddAll();
    EXPECT_EQ(dynamic_cast<MosaicDialog&>(dialog).Chosen().size(), 2) << "one picture may come twice";
    ASSERT_TRUE(apply->isEnabled());
    apply->click();
    EXPECT_EQ(shell->Windows().size(), 2);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(apply->isEnabled());
    // The handler closes the dialog itself, as Apply has left it open. Apply being disabled stands
    // for no change since the last pages, and OK then makes none.
    dialog.accept();
    EXPECT_EQ(shell->Windows().size(), 2) << "OK makes no pages when nothing changed since Apply";
  });
  RunCommand("image.mosaic");
  EXPECT_EQ(shell->Windows().size(), 2);

  dialogs.Then([](QDialog& dialog) {
    QPushButton* apply = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply);
    auto* list = dialog.findChild<PictureChoiceList*>();
    // Adding and clearing changes the list twice but leaves it empty. Apply therefore depends on
    // there being pictures, not just on something having changed.
    list->AddAll();
    list->Clear();
    EXPECT_FALSE(apply->isEnabled()) << "no pictures, nothing to apply";
    dialog.findChild<QLineEdit*>()->setText("Other");
    EXPECT_FALSE(apply->isEnabled()) << "a layout without pictures makes nothing either";
    dialog.accept();
  });
  RunCommand("image.mosaic");
  EXPECT_EQ(shell->Windows().size(), 2) << "after Clear, OK makes nothing";

  // Apply is not used this time, so OK alone has to make the page. The two open windows fit on one
  // page, which gives 2 + 1 = 3, and a title of 300 letters must not raise a message.
  dialogs.Then([](QDialog& dialog) {
    dialog.findChild<PictureChoiceList*>()->AddAll();
    dialog.findChild<QLineEdit*>()->setText(QString(300, 'x'));
    dialog.accept();
  });
  RunCommand("image.mosaic");
  EXPECT_EQ(shell->Windows().size(), 3) << "OK makes the pages that Apply would";
  EXPECT_TRUE(dialogs.Messages().isEmpty());
}

// A plain box would keep 500 of 5000 typed for a spacing of at most 1000, and make the pages with it.
TEST_F(MosaicTest, ANumberTypedBeyondItsRangeIsRefusedWithTheRangeAndMakesNoPages) {
  StartShell({RegisterImageView, RegisterCompose});
  shell->OpenImageWindow({.image = Black(200, 100), .name = "p"});
  dialogs.Then([this](QDialog& dialog) {
    dialog.findChild<PictureChoiceList*>()->AddAll();
    const QList<QSpinBox*> boxes = dialog.findChildren<QSpinBox*>();
    // The box is found by its maximum instead of its position; the range in the message below, 0
    // to 1000, is that of this box.
    const auto spacing = std::ranges::find_if(boxes, [](const QSpinBox* box) { return box->maximum() == 1000; });
    ASSERT_NE(spacing, boxes.end());
    (*spacing)->setFocus();
    (*spacing)->selectAll();
    // The keys go in one by one, as from a keyboard, because setValue would cut the number to the
    // range and never show the refusal. The selection made before lets them replace the old value.
    QTest::keyClicks(*spacing, "5000");
    // The answer is queued before accept, since the message opens inside that call.
    dialogs.Press("OK");
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
    EXPECT_EQ(dialogs.Messages().value(0), Tr("ids_intminmax", 0, 1000));
    EXPECT_EQ((*spacing)->text(), "5000 " + Tr("ids_px")) << "with the number typed";
    // The refused OK has left the dialog open, so the handler must close it or the command would
    // not return.
    dialog.reject();
  });
  RunCommand("image.mosaic");
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_EQ(shell->Windows().size(), 1) << "no pages were made";
}

TEST_F(MosaicTest, EachUseStartsWithAutoAndKeepsTheTextsSpacingAndPageAlsoOnCancel) {
  StartShell({RegisterImageView, RegisterCompose});
  shell->OpenImageWindow({.image = Black(200, 100), .name = "p"});
  dialogs.Then([](QDialog& dialog) {
    dialog.findChild<QCheckBox*>()->setChecked(false);
    const QList<QSpinBox*> spins = dialog.findChildren<QSpinBox*>();
    spins[0]->setValue(3);
    spins[1]->setValue(4);
    spins[2]->setValue(25);
    spins[3]->setValue(30);
    // The first radio button is the size typed in. It is chosen before width and height are set,
    // because otherwise the page follows the printer's size.
    dialog.findChildren<QRadioButton*>()[0]->setChecked(true);
    spins[4]->setValue(800);
    spins[5]->setValue(600);
    // A spin box holds a line edit of its own, which findChildren returns too. The title and the
    // footer must come before those in the child order for 0 and 1 to find them.
    dialog.findChildren<QLineEdit*>()[0]->setText("Slides");
    dialog.findChildren<QLineEdit*>()[1]->setText("Lab 2");
    dialog.reject();
  });
  RunCommand("image.mosaic");
  dialogs.Then([](QDialog& dialog) {
    const MosaicLayout layout = dynamic_cast<MosaicDialog&>(dialog).Layout();
    EXPECT_TRUE(layout.automatic) << "Auto is on at each use";
    // The 3 by 4 grid typed in before is not kept, unlike the values below; the boxes start at one
    // cell although Auto is on, as nothing is chosen yet.
    EXPECT_EQ((MosaicGrid{layout.columns, layout.rows}), (MosaicGrid{1, 1}));
    EXPECT_FALSE(dialog.findChildren<QSpinBox*>()[0]->isEnabled());
    EXPECT_EQ(layout.columnSpacing, 25);
    EXPECT_EQ(layout.rowSpacing, 30);
    EXPECT_EQ(layout.page, QSize(800, 600));
    EXPECT_EQ(layout.title, "Slides");
    EXPECT_EQ(layout.footer, "Lab 2");
    dialog.reject();
  });
  RunCommand("image.mosaic");
  EXPECT_EQ(shell->Windows().size(), 1);
}

TEST(MosaicLayout, PagesFromPaper) {
  const QSize a4{8267, 11692};
  // Paper is in thousandths of an inch: 8267 x 1200 / 1000 = 9920, a quarter of it 2480; 11692
  // gives 14030 and then 3507, with the fractions dropped. The last argument asks for the quarter,
  // which is why 300 dots per inch without it give the same page.
  EXPECT_EQ(PaperPage(a4, {1200, 1200}, true), QSize(2480, 3507));
  EXPECT_EQ(PaperPage(a4, {300, 300}, false), QSize(2480, 3507));
  // Each direction uses its own resolution: 8500 x 0.6 / 4 = 1275 across and 11000 x 0.3 / 4 = 825
  // down.
  EXPECT_EQ(PaperPage({8500, 11000}, {600, 300}, true), QSize(1275, 825));
  EXPECT_EQ(PaperPage(a4, {100000, 100000}, false), QSize(20000, 20000)) << "no page beyond the largest";
  // A quarter and back is the same page only for sides that are multiples of four.
  EXPECT_EQ(QuarterToggled(QuarterToggled({1024, 1280}, false), true), QSize(1024, 1280));
  // 1025 / 4 = 256 and 1282 / 4 = 320 with the rest dropped, so multiplying by four gives 1024 x
  // 1280.
  EXPECT_EQ(QuarterToggled(QuarterToggled({1025, 1282}, false), true), QSize(1024, 1280));

  // The paper that a page set-up gives, in whole thousandths of an inch: metric papers as they are defined, cut down,
  // and inch papers exactly, either way up.
  const auto paper = [](const QPageSize& size, QPageLayout::Orientation orientation) {
    return PaperThousandths(QPageLayout(size, orientation, QMarginsF()));
  };
  // A4 is 297 mm long, 11692.9 thousandths, and must give 11692: rounding to the nearest would
  // give 11693. In the same way 150 mm, 5905.5 thousandths, gives 5905.
  const std::tuple<QPageSize, QPageLayout::Orientation, QSize> papers[] = {
      {QPageSize(QPageSize::A4), QPageLayout::Portrait, kMosaicPaper},
      {QPageSize(QPageSize::A4), QPageLayout::Landscape, QSize(11692, 8267)},
      {QPageSize(QPageSize::Letter), QPageLayout::Portrait, QSize(8500, 11000)},
      {QPageSize(QSizeF(100, 150), QPageSize::Millimeter), QPageLayout::Portrait, QSize(3937, 5905)}};
  for (const auto& [size, orientation, expected] : papers) {
    EXPECT_EQ(paper(size, orientation), expected) << size.name().toStdString();
  }
  EXPECT_EQ(PaperPage(paper(QPageSize(QPageSize::A4), QPageLayout::Portrait), {1200, 1200}, true), QSize(2480, 3507));
}

TEST_F(MosaicTest, PageSizeFromThePrinterOrTypedInAndAChosenFont) {
  StartShell({RegisterImageView, RegisterCompose});
  // The dialog is built directly and not shown, so its methods can be called step by step. The
  // font handed in is there to be ignored, unlike the page.
  MosaicDialog dialog({}, MosaicLayout{.page = {700, 900}, .font = QFont("DejaVu Serif")}, {}, shell->MainWindow());
  QSpinBox* width = dialog.findChildren<QSpinBox*>()[4];
  QSpinBox* height = dialog.findChildren<QSpinBox*>()[5];
  auto* quarter = dialog.findChildren<QCheckBox*>()[1];
  const QList<QRadioButton*> sizes = dialog.findChildren<QRadioButton*>();
  ASSERT_EQ(sizes.size(), 2);
  EXPECT_TRUE(sizes[1]->isChecked()) << "the printer's size at first";
  EXPECT_FALSE(width->isEnabled());
  EXPECT_TRUE(quarter->isEnabled());
  EXPECT_EQ(dialog.Layout().page, QSize(700, 900)) << "the page kept from the last use";
  EXPECT_EQ(width->text(), "700 " + Tr("ids_px")) << "the page is in pixels";
  EXPECT_EQ(height->text(), "900 " + Tr("ids_px"));
  EXPECT_FALSE(dialog.Layout().font) << "each use starts with the system's font";

  dialog.TakePaper({8267, 11692}, {1200, 1200});
  EXPECT_EQ(dialog.Layout().page, QSize(2480, 3507));
  quarter->setChecked(false);
  // Turning the quarter off multiplies the page held, 3507 x 4 = 14028. Computing it again from
  // the paper would give 14030.
  EXPECT_EQ(dialog.Layout().page, QSize(9920, 14028));
  quarter->setChecked(true);
  EXPECT_EQ(dialog.Layout().page, QSize(2480, 3507));

  sizes[0]->setChecked(true);
  // The size typed in has its own value, which is neither the printer's page nor the 700 x 900
  // handed in.
  EXPECT_EQ(dialog.Layout().page, QSize(1024, 1280));
  EXPECT_TRUE(width->isEnabled());
  EXPECT_FALSE(quarter->isEnabled());
  width->setValue(500);
  height->setValue(600);
  EXPECT_EQ(dialog.Layout().page, QSize(500, 600));
  sizes[1]->setChecked(true);
  EXPECT_EQ(dialog.Layout().page, QSize(2480, 3507)) << "back to what the paper gave";

  QFont font("DejaVu Sans");
  font.setPointSizeF(11.5);
  dialog.TakeFont(font);
  const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
  // The label shows the size rounded to a whole number, 11.5 as 12, while the layout below must
  // keep the exact 11.5.
  EXPECT_TRUE(std::ranges::any_of(labels, [](const QLabel* label) { return label->text().endsWith("  12"); }));
  ASSERT_TRUE(dialog.Layout().font);
  EXPECT_EQ(dialog.Layout().font->pointSizeF(), 11.5);
}

}  // namespace
}  // namespace skylarq
