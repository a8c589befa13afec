// The options of an export's drawn-in texts and marks, and the dialog that sets them.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <limits>

#include "tests/viewer/support/viewer_test.h"
#include "viewer/base/settings_store.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/export_options_dialog.h"
#include "viewer/widgets/ui_style.h"

namespace skylarq {
namespace {

using ExportOptionsTest = ViewerTest;

// Searches labels at any depth and compares the whole text, so "16" is not found in a label that
// reads "160".
bool ShowsLabel(const QWidget& parent, const QString& text) {
  for (const QLabel* label : parent.findChildren<QLabel*>())
    if (label->text() == text) return true;
  return false;
}

TEST_F(ExportOptionsTest, TheBaseFollowsThePicturesHeightAndTheZoomScalesIt) {
  struct Case {
    ExportDrawing drawing;
    int height;
    int zoom;
    int base;
    int result;
    QString shown;
  };
  // Texts take a base of height / 64 and marks one of height * 100 / 1024, both rounded down: 100
  // rows give 1, and 1000 rows give 97. The result is base * zoom / 100, so 16 at 150 becomes 24.
  const Case cases[] = {
      {ExportDrawing::MeasureTexts, 1024, 150, 16, 24, "24"},
      {ExportDrawing::MeasureTexts, 100, 400, 1, 4, "4"},
      {ExportDrawing::CountMarks, 1000, 100, 97, 97, "97%"},
      {ExportDrawing::CountMarks, 2048, 25, 200, 50, "50%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    // No base is passed: it is worked out from the picture's height when the options are read, so
    // one stored zoom serves pictures of any size.
    StoreExportOptions(c.drawing, {.zoom = c.zoom, .weight = 1});
    const ExportOptions stored = StoredExportOptions(c.drawing, c.height);
    EXPECT_EQ(stored.base, c.base);
    EXPECT_EQ(stored.Result(), c.result);
    ExportOptionsDialog dialog(c.drawing, c.height, nullptr);
    EXPECT_EQ(dialog.Options(), stored);
    EXPECT_TRUE(ShowsLabel(dialog, c.shown));
    if (c.drawing == ExportDrawing::MeasureTexts) {
      EXPECT_TRUE(ShowsLabel(dialog, QString::number(c.base)));
    }
  }
}

TEST_F(ExportOptionsTest, StoredValuesAreLimitedAndOnlyOkKeepsWhatWasChanged) {
  // Written straight to the store to get values outside the limits: zoom 10 is raised to 25, and
  // weight 5 comes down to 2, the last item of the list.
  SettingsStore::Current().SetValue("ExportOptions/fontzoom", "10");
  SettingsStore::Current().SetValue("ExportOptions/fontweight", "5");
  {
    ExportOptionsDialog dialog(ExportDrawing::MeasureTexts, 1024, nullptr);
    EXPECT_EQ(dialog.findChild<QSlider*>()->value(), 25);
    EXPECT_EQ(dialog.findChild<QComboBox*>()->currentIndex(), 2) << "heavy";
    dialog.findChild<QSlider*>()->setValue(200);
    // The label follows the slider before anything is accepted: 16 * 200 / 100 = 32.
    EXPECT_TRUE(ShowsLabel(dialog, "32"));
    dialog.reject();
  }
  // Still the raw "10", so limiting a value for display does not write the limited one back
  // either.
  EXPECT_EQ(SettingsStore::Current().Value("ExportOptions/fontzoom").toString(), "10") << "Cancel keeps nothing";

  ExportOptionsDialog dialog(ExportDrawing::MeasureTexts, 1024, nullptr);
  dialog.findChild<QSlider*>()->setValue(300);
  dialog.findChild<QComboBox*>()->setCurrentIndex(0);
  // The button is found by its translated text. It must undo both changes made above, returning to
  // zoom 100 and weight 1.
  for (QPushButton* button : dialog.findChildren<QPushButton*>())
    if (button->text() == Tr("ids_defaults")) button->click();
  EXPECT_EQ(dialog.Options(), (ExportOptions{.base = 16, .zoom = 100, .weight = 1}));
  EXPECT_TRUE(ShowsLabel(dialog, "16"));
  // Changed again after the defaults, so that accept has something other than the defaults to
  // store.
  dialog.findChild<QSlider*>()->setValue(50);
  dialog.accept();
  EXPECT_EQ(StoredExportOptions(ExportDrawing::MeasureTexts, 1024),
            (ExportOptions{.base = 16, .zoom = 50, .weight = 1}));
  EXPECT_EQ(StoredExportOptions(ExportDrawing::CountMarks, 1024).zoom, 100) << "the marks keep their own";
}

TEST_F(ExportOptionsTest, MeasurementExportsAskOnlyWhenObjectsAreDrawnAndTheUserWantsIt) {
  StoreExportOptions(ExportDrawing::MeasureTexts, {.zoom = 200, .weight = 0});
  // The base is 512 / 64 = 8.
  const ExportOptions stored{.base = 8, .zoom = 200, .weight = 0};
  EXPECT_EQ(MeasureExportOptions(512, false, nullptr), stored) << "nothing to draw, nothing to ask";
  // Queued only now, because the call above must not open a dialog. The IsDone check at the end
  // shows that this answer was used.
  dialogs.Press("Cancel");
  EXPECT_EQ(MeasureExportOptions(512, true, nullptr), std::nullopt) << "a cancelled dialog ends the export";
  // With the setting off, the stored options come back without a dialog even though there are
  // objects to draw.
  kShowExportOptions.Set(false);
  EXPECT_EQ(MeasureExportOptions(512, true, nullptr), stored);
  EXPECT_TRUE(dialogs.IsDone());
}

// The zoom's track bar shows a mark at every 25 %, below its track, in every style.
TEST_F(ExportOptionsTest, TheZoomIsMarkedEveryQuarter) {
  for (int style = 0; style < kUiStyleCount; ++style) {
    ApplyUIStyle(style);
    ExportOptionsDialog dialog(ExportDrawing::MeasureTexts, 1024, nullptr);
    QSlider& zoom = *dialog.findChild<QSlider*>();
    // The width is fixed so that the marks stay far enough apart to be counted as separate runs.
    zoom.setFixedSize(420, zoom.sizeHint().height());
    const QImage image = zoom.grab().toImage();
    // The runs of columns that hold anything but the ground in the lowest rows, below the knob.
    const QRgb ground = image.pixel(0, image.height() - 1);
    int marks = 0;
    bool inMark = false;
    for (int x = 0; x < image.width(); ++x) {
      bool marked = false;
      for (int y = image.height() - 3; y < image.height(); ++y) marked = marked || image.pixel(x, y) != ground;
      // Adds one only where a run begins, so a mark two pixels wide counts once. From 25 to 400 in
      // steps of 25 there are 375 / 25 + 1 = 16.
      marks += marked && !inMark;
      inMark = marked;
    }
    EXPECT_EQ(marks, 16) << "style " << style << ": 25 % to 400 %";
  }
  // A range far longer than the track keeps its marks apart, and is painted at once.
  QSlider wide(Qt::Horizontal);
  // One mark per step would mean over two billion on a track of 420 pixels, so painting each of
  // them would stall the test.
  wide.setRange(0, std::numeric_limits<int>::max());
  wide.setTickInterval(1);
  wide.setTickPosition(QSlider::TicksBelow);
  wide.setFixedSize(420, wide.sizeHint().height());
  const QImage image = wide.grab().toImage();
  const QRgb ground = image.pixel(0, image.height() - 1);
  // Counts marked columns here, not runs. Some must be marked, yet fewer than half of the 420, or
  // the marks would merge into a solid bar.
  int marked = 0;
  for (int x = 0; x < image.width(); ++x)
    for (int y = image.height() - 3; y < image.height(); ++y)
      if (image.pixel(x, y) != ground) {
        ++marked;
        break;
      }
  EXPECT_GT(marked, 0);
  EXPECT_LT(marked, image.width() / 2);
}

TEST_F(ExportOptionsTest, TheFontTakesTheResultAsItsPixelSizeAndTheWeight) {
  // The pixel size is 16 * 150 / 100 = 24, and weight 2, the heaviest choice, becomes
  // QFont::Black.
  const QFont font = ExportFont({.base = 16, .zoom = 150, .weight = 2});
  EXPECT_EQ(font.pixelSize(), 24);
  EXPECT_EQ(font.weight(), QFont::Black);
  // Below 64 rows the height gives no size at any zoom; a size it gives, however small, is the user's to zoom.
  EXPECT_EQ(ExportFont({.base = 0, .zoom = 400, .weight = 0}).pixelSize(), kLeastReadablePixels);
  EXPECT_EQ(ExportFont({.base = 1, .zoom = 100, .weight = 0}).pixelSize(), 1);
}

}  // namespace
}  // namespace skylarq
