/*
 * Runs the result exports as menu commands and reads back the files they write. Each test opens a
 * grey picture, draws rectangles with the real tool and queues answers for the coming dialogs
 * before it runs a command, since the dialogs open while the command runs. The CSV export covers
 * the rows of all layers and the workbook those of the current layer, and the commands are enabled
 * accordingly.
 */
#include "viewer/measure/result_export_commands.h"

#include <QFileDialog>
#include <QMenuBar>

#include "tests/viewer/measure/tool_gestures.h"
#include "tests/viewer/support/shell/shell_test.h"
#include "tests/viewer/support/zip_part.h"
#include "viewer/files/files.h"
#include "viewer/measure/creation_tools.h"
#include "viewer/measure/current_results.h"
#include "viewer/measure/layer_overlay.h"
#include "viewer/measure/measure_layers.h"
#include "viewer/measure/model/definition_store.h"
#include "viewer/measure/model/tool_defaults.h"
#include "viewer/view/image_commands.h"
#include "viewer/view/image_window.h"

namespace skylarq {
namespace {

class ResultExportCommandsTest : public ShellTest {
 protected:
  ResultExportCommandsTest() {
    StartShell({RegisterImageView, RegisterFiles, RegisterMeasureLayers, RegisterMeasureCanvas, RegisterResultExports});
  }

  /// An 800 x 600 grey still of level 200.
  ImageWindow& Grey() {
    ImageDib image = ImageDib::Create(800, 600, {8});
    // At 8 bits a pixel is one byte, so Width() bytes fill a row; going row by row leaves any
    // padding between rows alone.
    for (int y = 0; y < image.Height(); ++y) std::fill_n(image.Row(y), image.Width(), uint8_t{200});
    auto* window = dynamic_cast<ImageWindow*>(shell->OpenImageWindow({.image = Share(std::move(image))}));
    EXPECT_TRUE(window);
    window->Canvas().SetZoom({1, 1});
    return *window;
  }

  // Uses the canvas's current tool without a check, so a tool must have been chosen first.
  void Draw(ImageWindow& window, QPoint from, QPoint to) { DragTool(*window.Canvas().Tool(), from, to); }

  /// The lines of the results exported as CSV; none when no file was written.
  QList<QByteArray> ExportCsvLines() {
    const QString path = TempPath("results.csv");
    // Queued before the command, which opens the file dialog while it runs.
    SaveAs(path);
    RunCommand("measure.exportcsv");
    QFile file(path);
    // Splitting at '\n' leaves a '\r' at the end of each line and an empty last entry, so a header
    // and one row give three entries.
    return file.open(QIODevice::ReadOnly) ? file.readAll().split('\n') : QList<QByteArray>{};
  }

  /// Answers the next file dialog with a path.
  void SaveAs(const QString& path) {
    // The path is captured by value, because the lambda runs after this function has returned.
    dialogs.Then([path](QDialog& dialog) {
      auto& files = dynamic_cast<QFileDialog&>(dialog);
      files.selectFile(path);
      // accept() is protected in QFileDialog, so it is called by name through the meta-object.
      QMetaObject::invokeMethod(&files, "accept");
    });
  }
};

TEST_F(ResultExportCommandsTest, ARectangleOnGreyExportsItsMeanIntensity) {
  ColumnLayout columns = BuiltInColumnLayout();
  // The column is switched on in the saved layout before the export, as the checks below expect it
  // at the end of the line.
  columns.visible[kMeanIntensityColumn] = true;
  SaveColumnLayout(columns);
  ImageWindow& window = Grey();
  // A picture with nothing measured has no rows to export.
  EXPECT_FALSE(shell->Commands().IsEnabled("measure.exportcsv"));
  shell->ChooseTool("rect");
  Draw(window, {100, 100}, {300, 200});

  const QList<QByteArray> lines = ExportCsvLines();
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[0].startsWith("No.,Name,"));
  EXPECT_TRUE(lines[0].endsWith(",Mean intensity\r"));
  EXPECT_TRUE(lines[1].startsWith("1,"));
  EXPECT_TRUE(lines[1].endsWith(",198.00\r"));

  // The picture's statistics also reach the label that is drawn.
  const auto set = ResultLayers(*window.Document(), *shell);
  Mobj& rect = set->LayerAt(0).At(0);
  // With a single bit set, the label consists of that value alone and can be compared whole.
  rect.labelMix = LabelBit(LabelValueId::MeanIntensity);
  EXPECT_EQ(rect.ComposeLabel(), "198.00");
}

TEST_F(ResultExportCommandsTest, AUserColumnIsExportedUnderTheNameOfItsType) {
  DefinitionStore& store = shell->Service<DefinitionStore>();
  Definitions definitions = store.Get();
  definitions.columns = {{.id = "c1", .name = "Seven"}};
  definitions.scripts = {
      {.id = "s1", .script = "function main(o,u) return 7 end", .objectType = MeaType::Rect2, .columnId = "c1"}};
  ASSERT_TRUE(store.Replace(definitions));
  ImageWindow& window = Grey();
  shell->ChooseTool("rect");
  Draw(window, {100, 100}, {300, 200});

  const QList<QByteArray> lines = ExportCsvLines();
  ASSERT_EQ(lines.size(), 3);
  // The last of the shown columns.
  EXPECT_TRUE(lines[0].endsWith(",Seven\r")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].endsWith(",7.00\r")) << lines[1].toStdString();
}

TEST_F(ResultExportCommandsTest, AnHtmlPageThatNothingCanShowMayBeKeptElsewhere) {
  ImageWindow& window = Grey();
  shell->ChooseTool("rect");
  Draw(window, {100, 100}, {300, 200});
  // With no program on the path, the desktop has nothing to show the page in.
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QByteArray());
  const QString kept = TempPath("results.html");
  // Answers are used in the order they are queued: first the message that the page cannot be
  // shown, then the dialog that asks where to keep it.
  dialogs.Press("OK");
  SaveAs(kept);
  RunCommand("measure.exporthtml");
  // Restored before the first ASSERT, which could otherwise leave the test with the path still
  // empty.
  qputenv("PATH", path);
  EXPECT_TRUE(dialogs.IsDone());
  QFile file(kept);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the page outlives the temporary folder";
  EXPECT_TRUE(file.readAll().contains("<table"));
}

TEST_F(ResultExportCommandsTest, TheWorkbookTakesTheCurrentLayerAndTheCsvFileEveryLayer) {
  ImageWindow& window = Grey();
  shell->ChooseTool("rect");
  Draw(window, {100, 100}, {300, 200});
  Draw(window, {400, 100}, {500, 300});
  const DocumentPtr document = window.Document();
  std::shared_ptr<LayerSet> set = EditableLayers(*document);
  // The added layer becomes the current one, so the next rectangle goes into it; the index is
  // asserted below.
  set->AddLayer("Second");
  document->SetAnnotation(kMeasureLayers, set, "layer");
  shell->ChooseTool("rect");
  Draw(window, {10, 10}, {50, 30});
  ASSERT_EQ(ResultLayers(*document, *shell)->CurrentIndex(), 1);

  EXPECT_EQ(ExportCsvLines().size(), 5) << "a header, three rows and the end of the last";
  // Nothing can show the workbook here, which the desktop says.
  const QByteArray pathVariable = qgetenv("PATH");
  qputenv("PATH", QByteArray());
  const QString path = TempPath("results.xlsx");
  // The other way round from the HTML page: the workbook's path is asked for first, and the
  // message comes after it is written.
  SaveAs(path);
  dialogs.Press("OK");
  RunCommand("measure.exportxlsx");
  qputenv("PATH", pathVariable);
  EXPECT_TRUE(dialogs.IsDone());
  const QByteArray sheet = ReadZipPart(path, "xl/worksheets/sheet1.xml");
  ASSERT_FALSE(sheet.isEmpty());
  // Counting "<row " gives the opening tags. The two rectangles of the first layer would make it
  // 4.
  EXPECT_EQ(sheet.count("<row "), 2) << "the titles and the rectangle of the current layer";

  // A current layer without objects writes nothing, and is not offered for the workbook.
  set = EditableLayers(*document);
  set->AddLayer("Empty");
  document->SetAnnotation(kMeasureLayers, set, "layer");
  // Removes the workbook written above, so that a file found afterwards could only come from the
  // refused command.
  QFile::remove(path);
  EXPECT_FALSE(shell->Commands().Run("measure.exportxlsx"));
  EXPECT_TRUE(dialogs.IsDone()) << "no file is asked for";
  EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ResultExportCommandsTest, APictureWithoutMeasurementsOffersNoExport) {
  ImageWindow& window = Grey();
  const DocumentPtr document = window.Document();
  std::shared_ptr<LayerSet> set = EditableLayers(*document);
  // A scale bar has no row in the results, in the current layer or in another.
  ASSERT_NE(InsertScaleBar(*set, {400, 300}, 0, 100, ToolDefaults()), kNoObject);
  document->SetAnnotation(kMeasureLayers, set, "bar");
  const char* const exports[] = {"measure.exportcsv", "measure.exporthtml", "measure.exportxlsx"};
  for (const char* id : exports) EXPECT_FALSE(shell->Commands().IsEnabled(id)) << id;

  shell->ChooseTool("rect");
  Draw(window, {100, 100}, {300, 200});
  for (const char* id : exports) EXPECT_TRUE(shell->Commands().IsEnabled(id)) << id;
  set = EditableLayers(*document);
  // The rectangle stays behind in the first layer while the new current one gets nothing but a
  // bar, which separates the two rules.
  set->AddLayer("Bars");
  ASSERT_NE(InsertScaleBar(*set, {400, 300}, 0, 100, ToolDefaults()), kNoObject);
  document->SetAnnotation(kMeasureLayers, set, "bar");
  EXPECT_TRUE(shell->Commands().IsEnabled("measure.exportcsv")) << "the rectangle is in another layer";
  EXPECT_FALSE(shell->Commands().IsEnabled("measure.exportxlsx")) << "the current layer holds only the bar";
}

TEST_F(ResultExportCommandsTest, TheExportsStandInTheMeasurementsMenu) {
  QStringList texts;
  for (QAction* menu : shell->MainWindow()->findChild<QMenuBar*>()->actions()) {
    // text() returns a copy, so removing the mnemonic marks for the comparison leaves the menu
    // itself unchanged.
    if (!menu->menu() || menu->text().remove('&') != "Measure") continue;
    for (QAction* action : menu->menu()->actions()) texts.push_back(action->text().remove('&'));
  }
  EXPECT_TRUE(texts.contains("Export to CSV...")) << texts.join(" | ").toStdString();
  EXPECT_TRUE(texts.contains("Export to HTML"));
  EXPECT_TRUE(texts.contains("Export to Workbook..."));
  EXPECT_TRUE(texts.contains("Export Segment Values"));
}

}  // namespace
}  // namespace skylarq
