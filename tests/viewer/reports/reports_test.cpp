#include "viewer/report/reports.h"
#include "viewer/report/report_writer.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <map>

#include "tests/viewer/support/shell/shell_test.h"
#include "viewer/base/paths.h"
#include "viewer/base/settings_store.h"
#include "viewer/calibration/options_store.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/current_results.h"
#include "viewer/measure/layer_overlay.h"
#include "viewer/measure/measure_layers.h"
#include "viewer/measure/model/definition_store.h"
#include "viewer/measure/model/rect.h"
#include "viewer/measure/model/tool_defaults.h"
#include "viewer/report/model/template_store.h"
#include "viewer/view/image_commands.h"
#include "viewer/view/shell.h"

namespace skylarq {
namespace {

// A picture of one colour, in blue, green, red order.
SharedImage Solid(int width, int height, uint8_t blue, uint8_t green, uint8_t red) {
  ImageDib image = ImageDib::Create(width, height, {24});
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint8_t*>(image.Row(y));
    for (int x = 0; x < width; ++x) {
      row[3 * x] = blue;
      row[3 * x + 1] = green;
      row[3 * x + 2] = red;
    }
  }
  return Share(std::move(image));
}

// Says, for each inline picture, its title, its size in pixels and the colour of its first pixel.
constexpr const char* kReadWord = R"py(
import sys, zlib, struct, docx
d = docx.Document(sys.argv[1])
for p in d.paragraphs:
    if ":" in p.text: print(p.text)
for s in d.inline_shapes:
    blob = d.part.related_parts[s._inline.graphic.graphicData.pic.blipFill.blip.embed].blob
    width, height = struct.unpack(">II", blob[16:24])
    at, data = 8, b""
    while at < len(blob):
        size = struct.unpack(">I", blob[at:at + 4])[0]
        if blob[at + 4:at + 8] == b"IDAT": data += blob[at + 8:at + 8 + size]
        at += 12 + size
    pixels = zlib.decompress(data)
    print(s._inline.docPr.get("title"), width, height, tuple(pixels[1:4]))
)py";

// Says the texts of each table's rows, a "|" between cells, and writes the first inline picture to the second path.
constexpr const char* kReadTables = R"py(
import sys, docx
d = docx.Document(sys.argv[1])
for t in d.tables:
    for row in t.rows: print("|".join(c.text for c in row.cells))
s = d.inline_shapes[0]
open(sys.argv[2], "wb").write(d.part.related_parts[s._inline.graphic.graphicData.pic.blipFill.blip.embed].blob)
)py";

class ReportsTest : public ShellTest {
 protected:
  QString Reopen(const QString& path, const char* reader = kReadWord, const QStringList& more = {}) {
    QTemporaryDir folder;
    QFile script(folder.filePath("reopen.py"));
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(reader);
    script.close();
    QProcess python;
    // The system's interpreter, which has the readers that the test packages install.
    python.start("/usr/bin/python3", QStringList{script.fileName(), path} + more);
    python.waitForFinished();
    QFile::remove(path);
    return QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError());
  }

  /// The report page of the preferences, made afresh.
  std::unique_ptr<QWidget> MakeReportPage() {
    const auto& pages = shell->PreferencePages();
    const auto page = std::ranges::find(pages, QString("report"), &PreferencePage::id);
    if (page == pages.end()) throw std::runtime_error("There is no report page.");
    return std::unique_ptr<QWidget>(page->create(nullptr));
  }

  // A dark picture of 200 x 100 in an image window, with two horizontal lines 50 pixels long at y 20 and 70: a fifth
  // and seven tenths of the way down a picture of another height.
  void TwoLines(int height = 100) {
    StartShell({RegisterImageView, RegisterMeasureLayers, RegisterReports});
    shell->OpenImageWindow({.image = Solid(200, height, 40, 40, 40)});
    ImageDocument& document = *shell->ActiveDocument();
    auto set = EditableLayers(document);
    set->AddLayer();
    for (const int y : {height / 5, height * 7 / 10}) {
      std::unique_ptr<Mobj> line = std::make_unique<RectMobj>(RectSubtype::Line, QPoint(10, y));
      line->box = {10, y, 60, y};
      line->finished = true;
      set->AddToCurrentLayer(line);
    }
    document.SetAnnotation(kMeasureLayers, std::move(set), "add");
  }

  const OptionsStore& Options() const { return shell->Service<OptionsStore>(); }

  const QDateTime now{QDate(2026, 3, 7), QTime(9, 5, 1)};
};

// Shows the documents of its own choosing, as the thumbnails do.
class ChoosingWindow : public DocumentWindow {
 public:
  explicit ChoosingWindow(QList<DocumentPtr> chosen)
      : DocumentWindow(WindowKind::Thumbnail), chosen_(std::move(chosen)) {}
  QList<DocumentPtr> SelectedDocuments(Order /*order*/, Video /*video*/) const override { return chosen_; }

 private:
  QList<DocumentPtr> chosen_;
};

TEST_F(ReportsTest, TheCurrentReportFillsTheShippedTemplateFromTheImageWindow) {
  StartShell({RegisterImageView, RegisterReports});
  shell->OpenImageWindow({.image = Solid(40, 30, 0, 0, 255)});
  EXPECT_TRUE(shell->Commands().IsEnabled("report.current"));
  const UnitTable& units = Options().Units();
  const QString path =
      WriteReport(shell->ActiveWindow()->SelectedDocuments(DocumentWindow::Order::Picked), {}, Options(), now);
  ASSERT_FALSE(path.isEmpty());
  EXPECT_TRUE(QFileInfo(path).fileName().startsWith("TMP"));
  EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(QDir::tempPath()).absolutePath());
  const QString pixel = units.rows[kPixelUnit].name, symbol = units.rows[kPixelUnit].symbol;
  EXPECT_EQ(Reopen(path),
            "Date: 2026-03-07   Time: 09:05:01\n"
            "Length unit: " +
                pixel + " (" + symbol + ")   Area unit: " + symbol +
                "²   Angle unit: Degree (°)\n"
                "{{IP1}} 40 30 (255, 0, 0)\n");
}

TEST_F(ReportsTest, ARunningLiveFocusStackingHasNoPictureToReportUntilItStops) {
  StartShell({RegisterImageView, RegisterReports});
  shell->OpenImageWindow({.image = Solid(40, 30, 0, 0, 255), .kind = FrameKind::LiveEdf});
  shell->Commands().Update();
  EXPECT_FALSE(shell->Commands().IsEnabled("report.current"));
  shell->ActiveDocument()->SetKind(FrameKind::Image);
  shell->Commands().Update();
  EXPECT_TRUE(shell->Commands().IsEnabled("report.current"));
}

TEST_F(ReportsTest, EveryDateTimeAndUnitFieldIsFilledAsItsPlaceholderSays) {
  StartShell({RegisterImageView, RegisterReports});
  OptionsStore& options = shell->Service<OptionsStore>();
  UnitTable units = options.Units();
  const int micrometre = 4;
  ASSERT_GT(units.rows[micrometre].ratio, 0);
  units.currentUnit = micrometre;
  const QString square = Tr("ids_square");
  const auto document = [](double resolution) {
    return std::make_shared<ImageDocument>(DocumentContent{.image = Solid(4, 4, 0, 0, 0), .resolution = resolution});
  };
  const struct {
    double resolution;  // of the first picture
    int angleUnit;
    QDateTime now;
    std::map<std::string, QString> fields;
  } cases[] = {
      // A calibrated first picture takes the current unit; the numbers without leading zeros lose them.
      {1e6,
       1,
       {QDate(2005, 3, 9), QTime(14, 7, 8)},
       {{"{{YYYY}}", "2005"},
        {"{{YY}}", "5"},
        {"{{mm}}", "03"},
        {"{{m}}", "3"},
        {"{{DD}}", "09"},
        {"{{D}}", "9"},
        {"{{HH}}", "14"},
        {"{{MM}}", "07"},
        {"{{SS}}", "08"},
        {"{{LU}}", units.rows[micrometre].name},
        {"{{lu}}", units.rows[micrometre].symbol},
        {"{{SU}}", units.rows[micrometre].name + square},
        {"{{su}}", units.rows[micrometre].symbol + square},
        {"{{AU}}", Tr("ids_angle1")},
        {"{{au}}", Tr("ids_anglesym1")},
        {"{{SD}}", QLocale().toString(QDate(2005, 3, 9), QLocale::ShortFormat)},
        {"{{LD}}", QLocale().toString(QDate(2005, 3, 9), QLocale::LongFormat)}}},
      // An uncalibrated one the pixel, whatever unit is current; two-digit numbers stay as they are.
      {0,
       0,
       {QDate(2026, 12, 31), QTime(0, 0, 59)},
       {{"{{YYYY}}", "2026"},
        {"{{YY}}", "26"},
        {"{{mm}}", "12"},
        {"{{m}}", "12"},
        {"{{DD}}", "31"},
        {"{{D}}", "31"},
        {"{{HH}}", "00"},
        {"{{MM}}", "00"},
        {"{{SS}}", "59"},
        {"{{LU}}", units.rows[kPixelUnit].name},
        {"{{su}}", units.rows[kPixelUnit].symbol + square},
        {"{{AU}}", Tr("ids_angle0")},
        {"{{au}}", Tr("ids_anglesym0")}}},
  };
  for (const auto& c : cases) {
    units.angleUnit = c.angleUnit;
    options.SetUnits(units);
    const report::ReportData data = MakeReportData({document(c.resolution)}, options, c.now);
    std::map<std::string, QString> filled;
    for (const auto& [name, value] : data.fields) filled[name] = QString::fromStdString(value);
    EXPECT_EQ(filled.size(), 17u);
    for (const auto& [name, value] : c.fields) EXPECT_EQ(filled[name], value) << name << " " << c.resolution;
  }
}

TEST_F(ReportsTest, ImagesGoInTheOrderTheyWereChosen) {
  StartShell({RegisterImageView, RegisterReports});
  const auto a = std::make_shared<ImageDocument>(DocumentContent{.image = Solid(20, 20, 0, 0, 255)});
  const auto b = std::make_shared<ImageDocument>(DocumentContent{.image = Solid(20, 20, 255, 0, 0)});
  shell->AddWindow(std::make_unique<ChoosingWindow>(QList<DocumentPtr>{b, a}));
  const QString path = WriteReport(shell->ActiveWindow()->SelectedDocuments(DocumentWindow::Order::Picked),
                                   "Side by side.docx", Options(), now);
  ASSERT_FALSE(path.isEmpty());
  EXPECT_TRUE(Reopen(path).endsWith("{{IP1}} 20 20 (0, 0, 255)\n{{IP2}} 20 20 (255, 0, 0)\n"));
}

TEST_F(ReportsTest, AReportHoldsTheMeasuredLinesInItsTableAndItsPicture) {
  TwoLines();

  const QString path = WriteReport(shell->ActiveWindow()->SelectedDocuments(DocumentWindow::Order::Picked),
                                   "Report.docx", Options(), now);
  ASSERT_FALSE(path.isEmpty());
  QTemporaryDir folder;
  const QString picture = folder.filePath("picture.png");
  const QStringList rows = Reopen(path, kReadTables, {picture}).split('\n', Qt::SkipEmptyParts);
  // The titles over a row for each line, in every shown column of the results.
  const int shown = int(ShownColumns(CurrentColumnLayout(Definitions{}), Definitions{}).size());
  ASSERT_EQ(rows.size(), 3) << rows.join('\n').toStdString();
  EXPECT_TRUE(rows[0].startsWith("No.|Name|")) << rows[0].toStdString();
  for (int row = 1; row <= 2; ++row) {
    const QStringList cells = rows[row].split('|');
    EXPECT_EQ(cells.size(), shown);
    EXPECT_EQ(cells.front(), QString::number(row));
    EXPECT_TRUE(cells.contains("50.00")) << rows[row].toStdString();  // the length
  }

  // The lines are drawn into the picture; the rest of it keeps its colour.
  const QImage image(picture);
  ASSERT_EQ(image.size(), QSize(200, 100));
  for (const int y : {20, 70}) EXPECT_NE(image.pixelColor(35, y), QColor(40, 40, 40)) << y;
  EXPECT_EQ(image.pixelColor(150, 45), QColor(40, 40, 40));
}

TEST_F(ReportsTest, TheCurrentReportClosesTheTableWithTheStatisticRowsOfTheResults) {
  TwoLines();
  const int mean = 1;
  ASSERT_EQ(kStatisticSwitches[mean].row, StatisticRow::Mean);
  StatisticsSwitch(mean).Set(true);
  shell->Service<ToolDefaults>().Load();
  // With no program on the path, the desktop has nothing to open the report with.
  const QByteArray programs = qgetenv("PATH");
  qputenv("PATH", QByteArray());
  const QStringList before = QDir::temp().entryList({"TMP*.docx"});
  dialogs.Press("OK");  // the size of the texts in the picture
  dialogs.Press("OK");  // the warning that names the report
  RunCommand("report.current");
  qputenv("PATH", programs);
  EXPECT_TRUE(dialogs.IsDone());
  QStringList made = QDir::temp().entryList({"TMP*.docx"});
  for (const QString& old : before) made.removeOne(old);
  ASSERT_EQ(made.size(), 1);

  QTemporaryDir folder;
  const QStringList rows = Reopen(QDir::temp().filePath(made.front()), kReadTables, {folder.filePath("picture.png")})
                               .split('\n', Qt::SkipEmptyParts);
  // The titles, the two lines, and their mean as the results pane shows it.
  ASSERT_EQ(rows.size(), 4) << rows.join('\n').toStdString();
  EXPECT_TRUE(rows[3].startsWith("3|" + Tr("ids_mean") + "|")) << rows[3].toStdString();
  EXPECT_TRUE(rows[3].split('|').contains("50.00")) << rows[3].toStdString();
}

TEST_F(ReportsTest, AUserColumnIsTitledByTheNameOfItsType) {
  TwoLines();
  DefinitionStore& store = shell->Service<DefinitionStore>();
  Definitions definitions = store.Get();
  definitions.columns = {{.id = "c1", .name = "Twice"}};
  definitions.scripts = {{.id = "s1",
                          .script = "function main(o,u) return o[1].length * 2 end",
                          .objectType = MeaType::Line,
                          .columnId = "c1"}};
  ASSERT_TRUE(store.Replace(definitions));
  const report::ReportData data =
      MakeReportData(shell->ActiveWindow()->SelectedDocuments(DocumentWindow::Order::Picked), Options(), now, &store);
  // As the results pane titles it, over the values of its script.
  std::string titles;
  for (const std::string& title : data.columnTitles) titles += title + "|";
  const auto column = std::ranges::find(data.columnTitles, "Twice");
  ASSERT_NE(column, data.columnTitles.end()) << titles;
  ASSERT_EQ(data.tables.size(), 1u);
  ASSERT_EQ(data.tables[0].rows.size(), 2u);
  for (const auto& row : data.tables[0].rows) EXPECT_EQ(row.at(column - data.columnTitles.begin()), "100.00");
}

TEST_F(ReportsTest, TheWindowsKeepWorkingWhileAReportIsWritten) {
  StartShell({RegisterImageView, RegisterReports});
  shell->OpenImageWindow({.image = Solid(400, 300, 0, 0, 255)});
  // Encoding and packing a large picture takes seconds; the program's events go on meanwhile.
  bool served = false;
  QTimer::singleShot(0, [&served] { served = true; });
  const QString path =
      WriteReport(shell->ActiveWindow()->SelectedDocuments(DocumentWindow::Order::Picked), {}, Options(), now);
  ASSERT_FALSE(path.isEmpty());
  EXPECT_TRUE(served);
  EXPECT_TRUE(Reopen(path).endsWith("{{IP1}} 400 300 (255, 0, 0)\n"));
}

// The pixels of a report's picture that differ from the dark ground.
int Drawn(const report::ReportPicture& picture) {
  const QImage image = QImage::fromData(QByteArray::fromStdString(picture.png)).convertToFormat(QImage::Format_RGB32);
  int drawn = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) drawn += image.pixel(x, y) != qRgb(40, 40, 40);
  return drawn;
}

TEST_F(ReportsTest, ThePicturesTextsTakeTheExportOptionsAndTheReportAsksForThemFirst) {
  TwoLines();
  const QList<DocumentPtr> documents = shell->ActiveWindow()->SelectedDocuments(DocumentWindow::Order::Picked);
  const auto drawn = [&](std::optional<ExportOptions> options) {
    return Drawn(MakeReportData(documents, Options(), now, nullptr, options).pictures.at(0));
  };
  const int small = drawn(ExportOptions{.base = 16, .zoom = 25, .weight = 0});
  const int large = drawn(ExportOptions{.base = 16, .zoom = 100, .weight = 0});
  EXPECT_GT(large, small + 100);
  EXPECT_GT(drawn(ExportOptions{.base = 16, .zoom = 100, .weight = 2}), large);
  // Without a choice, the stored zoom of the picture's own base: 100 rows give a sixteenth of 1024's.
  StoreExportOptions(ExportDrawing::MeasureTexts, {.zoom = 400, .weight = 0});
  EXPECT_EQ(drawn(std::nullopt), drawn(ExportOptions{.base = 1, .zoom = 400, .weight = 0}));

  // The command asks before it makes anything; a cancel makes nothing.
  const QStringList before = QDir::temp().entryList({"TMP*.docx"});
  dialogs.Press("Cancel");
  RunCommand("report.current");
  EXPECT_TRUE(dialogs.IsDone()) << "the export options were asked for";
  EXPECT_EQ(QDir::temp().entryList({"TMP*.docx"}), before);
}

TEST_F(ReportsTest, APictureOfFewerRowsThanGiveATextSizeHasItsTextsInTheLeastSizeThatCanBeRead) {
  TwoLines(40);
  const QList<DocumentPtr> documents = shell->ActiveWindow()->SelectedDocuments(DocumentWindow::Order::Picked);
  const auto drawn = [&](std::optional<ExportOptions> options) {
    return Drawn(MakeReportData(documents, Options(), now, nullptr, options).pictures.at(0));
  };
  const int least = drawn(ExportOptions{.base = kLeastReadablePixels, .zoom = 100, .weight = 1});
  EXPECT_GT(least, drawn(ExportOptions{.base = 1, .zoom = 100, .weight = 1}) + 20);
  // Forty rows give a base of nothing, which no zoom makes more.
  for (const int zoom : {25, 100, 400}) {
    StoreExportOptions(ExportDrawing::MeasureTexts, {.zoom = zoom, .weight = 1});
    EXPECT_EQ(drawn(std::nullopt), least) << zoom;
  }
  // Where the base gives a size, the zoom still sets it.
  EXPECT_NE(drawn(ExportOptions{.base = 16, .zoom = 100, .weight = 1}), least);
}

// Says the active sheet's rows that hold anything, a "|" between cells and "#" before a number.
constexpr const char* kReadSheet = R"py(
import sys, openpyxl
for row in openpyxl.load_workbook(sys.argv[1]).active.iter_rows(values_only=True):
    if any(v is not None for v in row):
        print("|".join("" if v is None else ("#%g" % v if isinstance(v, (int, float)) else str(v)) for v in row).rstrip("|"))
)py";

TEST_F(ReportsTest, AWorkbookReportHoldsTheMeasuredLinesAsNumbers) {
  TwoLines();
  const QString path = WriteReport(shell->ActiveWindow()->SelectedDocuments(DocumentWindow::Order::Picked),
                                   "Report.xlsx", Options(), now);
  ASSERT_FALSE(path.isEmpty());
  const QStringList rows = Reopen(path, kReadSheet).split('\n', Qt::SkipEmptyParts);
  ASSERT_GE(rows.size(), 3);
  EXPECT_TRUE(rows[rows.size() - 3].startsWith("No.|Name|")) << rows.join('\n').toStdString();
  EXPECT_TRUE(rows[rows.size() - 2].startsWith("#1|L1|(35.00, 20.00)|")) << rows.join('\n').toStdString();
  EXPECT_TRUE(rows[rows.size() - 2].contains("|#50|"));
  EXPECT_TRUE(rows.back().startsWith("#2|L2|(35.00, 70.00)|")) << rows.join('\n').toStdString();
}

TEST_F(ReportsTest, ATemplateThatIsNoDocumentIsNamedInTheWarningAndLeavesNoReport) {
  StartShell({RegisterImageView, RegisterReports});
  for (const char* name : {"Notes.docx", "Notes.xlsx"}) {
    const QString path = QDir(UserDataFolder()).filePath(name);
    {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("plain text, not a package");
    }
    const QStringList before = QDir::temp().entryList({"TMP*"});
    dialogs.Press("OK");
    EXPECT_TRUE(WriteReport({}, name, Options(), now).isEmpty()) << name;
    EXPECT_TRUE(dialogs.IsDone()) << name;
    EXPECT_EQ(dialogs.Messages().last(), Tr("ids_reportdenied") + '\n' + path);
    EXPECT_EQ(QDir::temp().entryList({"TMP*"}), before) << name;
  }
}

TEST_F(ReportsTest, ThePageListsTheInstalledTemplatesAndResetsThem) {
  StartShell({RegisterImageView, RegisterReports});
  std::unique_ptr<QWidget> widget = MakeReportPage();
  auto* combo = widget->findChild<QComboBox*>();
  ASSERT_TRUE(combo);
  QStringList names;
  for (int i = 0; i < combo->count(); ++i) names << combo->itemText(i);
  // By name, as a sorted list shows them, the spreadsheet among the documents.
  EXPECT_EQ(names, (QStringList{"Report.docx", "Report.xlsx", "Side by side.docx"}));
  QStringList frames;
  for (const QGroupBox* box : widget->findChildren<QGroupBox*>()) frames << box->title();
  EXPECT_EQ(frames, (QStringList{Tr("ids_reporttemplate"), Tr("ids_reporttips")}));
  combo->setCurrentIndex(combo->findText("Report.xlsx"));
  // The chosen template is the one that the current report fills.
  const QString path = WriteReport({}, {}, Options(), now);
  EXPECT_TRUE(path.endsWith(".xlsx")) << path;
  QFile::remove(path);
  // A stored name without its extension is the Word template the report fills, and the page shows that one.
  SettingsStore::Current().SetValue("Settings/Report", "Side by side");
  widget = MakeReportPage();
  EXPECT_EQ(widget->findChild<QComboBox*>()->currentText(), "Side by side.docx");
  // Without a stored template the page shows the one a report fills: the first Word template, though a spreadsheet
  // comes before it by name.
  ASSERT_TRUE(QFile::remove(QDir(UserDataFolder()).filePath("Report.docx")));
  SettingsStore::Current().SetValue("Settings/Report", "");
  widget = MakeReportPage();
  EXPECT_EQ(widget->findChild<QComboBox*>()->currentText(), "Side by side.docx");
  const QString filled = WriteReport({}, {}, Options(), now);
  EXPECT_TRUE(filled.endsWith(".docx")) << filled;
  QFile::remove(filled);
}

TEST_F(ReportsTest, TemplatesWhoseNamesDifferOnlyInCaseAreEachTheirOwn) {
  StartShell({RegisterImageView, RegisterReports});
  // Beside the installed "Report.docx", a user's own one, which is no document.
  ReportTemplates().InstallMissing();
  const QString own = QDir(UserDataFolder()).filePath("report.docx");
  {
    QFile file(own);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("plain text, not a package");
  }
  SettingsStore::Current().SetValue("Settings/Report", "report.docx");
  EXPECT_EQ(MakeReportPage()->findChild<QComboBox*>()->currentText(), "report.docx");
  for (const QString& name : {QString(), QString("report.docx")}) {
    dialogs.Press("OK");
    EXPECT_TRUE(WriteReport({}, name, Options(), now).isEmpty()) << name.toStdString();
    EXPECT_TRUE(dialogs.IsDone());
    EXPECT_EQ(dialogs.Messages().last(), Tr("ids_reportdenied") + '\n' + own);
  }
}

TEST_F(ReportsTest, WithoutAProgramForItsKindAReportOrATemplateSaysWhichIsMissing) {
  StartShell({RegisterImageView, RegisterReports});
  shell->OpenImageWindow({.image = Solid(40, 30, 0, 0, 255)});
  SettingsStore::Current().SetValue("Settings/Report", "Report.xlsx");
  const QStringList before = QDir::temp().entryList({"TMP*.xlsx"});
  // With no program on the path, the desktop has nothing to open either with.
  const QByteArray programs = qgetenv("PATH");
  qputenv("PATH", QByteArray());
  dialogs.Press("OK");
  RunCommand("report.current");
  std::unique_ptr<QWidget> widget = MakeReportPage();
  widget->show();
  auto* combo = widget->findChild<QComboBox*>();
  combo->setCurrentIndex(combo->findText("Report.docx"));
  dialogs.Press("OK");
  ClickButton(*widget, PlainText(Tr("ids_reportedit")));
  qputenv("PATH", programs);
  EXPECT_TRUE(dialogs.IsDone());
  QStringList made = QDir::temp().entryList({"TMP*.xlsx"});
  for (const QString& old : before) made.removeOne(old);
  ASSERT_EQ(made.size(), 1);
  const QString report = QDir::temp().filePath(made.front());
  QFile::remove(report);
  EXPECT_EQ(dialogs.Messages(),
            (QStringList{Tr("ids_noexcel", report), Tr("ids_noword", combo->currentData().toString())}));
}

TEST_F(ReportsTest, ACopyListedFirstDoesNotTakeThePlaceOfTheTemplateReportsFill) {
  StartShell({RegisterImageView, RegisterReports});
  std::unique_ptr<QWidget> widget = MakeReportPage();
  widget->show();
  auto* combo = widget->findChild<QComboBox*>();
  ASSERT_EQ(combo->currentText(), "Report.docx");
  dialogs.Then([](QDialog& dialog) {
    dialog.findChild<QLineEdit*>()->setText("A lab");
    dialog.accept();
  });
  dialogs.Press("OK");  // nothing here opens the copy
  ClickButton(*widget, PlainText(Tr("ids_reportclone")));
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_EQ(combo->currentText(), "Report.docx");
  // The copy, which sorts first, is being edited and is not a document yet: the report still fills the shown one.
  QFile copy(QDir(UserDataFolder()).filePath("A lab.docx"));
  ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
  copy.write("being edited");
  copy.close();
  const QString path = WriteReport({}, {}, Options(), now);
  EXPECT_TRUE(path.endsWith(".docx")) << path;
  QFile::remove(path);
}

TEST_F(ReportsTest, ATemplateThatCannotBeDeletedSaysWhy) {
  StartShell({RegisterImageView, RegisterReports});
  std::unique_ptr<QWidget> widget = MakeReportPage();
  widget->show();
  auto* combo = widget->findChild<QComboBox*>();
  combo->setCurrentIndex(combo->findText("Side by side.docx"));
  const QString kept = QDir(UserDataFolder()).filePath("Side by side.docx");
  // A file that not even its owner may remove, as on a folder shared read-only.
  if (QProcess::execute("chattr", {"+i", kept}) != 0) GTEST_SKIP() << "the file system cannot lock a file";
  dialogs.Press("Yes");
  dialogs.Press("OK");
  ClickButton(*widget, PlainText(Tr("ids_reportdelete")));
  QProcess::execute("chattr", {"-i", kept});
  EXPECT_TRUE(dialogs.IsDone());
  ASSERT_EQ(dialogs.Messages().size(), 2);
  EXPECT_TRUE(dialogs.Messages()[1].contains(QString::fromLocal8Bit(std::strerror(EPERM)))) << dialogs.Messages()[1];
  EXPECT_GE(combo->findText("Side by side.docx"), 0);
}

#ifdef RENDER_REPORTS
// The page as the office suite prints it, at one pixel a point.
QImage RenderFirstPage(const QString& document) {
  QTemporaryDir folder;
  QProcess office;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("HOME", folder.path());  // a profile of its own, so that no running instance takes the job
  office.setProcessEnvironment(environment);
  office.start("soffice", {"--headless", "--convert-to", "pdf", "--outdir", folder.path(), document});
  office.waitForFinished(120000);
  const QString pdf = folder.filePath(QFileInfo(document).completeBaseName() + ".pdf");
  QProcess::execute("pdftoppm",
                    {"-r", "72", "-f", "1", "-l", "1", "-png", "-singlefile", pdf, folder.filePath("page")});
  return QImage(folder.filePath("page.png"));
}

// Says the size of each picture that a Word document's body or a workbook's drawings show.
constexpr const char* kReadPictures = R"py(
import sys, zipfile, re, struct, posixpath
z = zipfile.ZipFile(sys.argv[1])
for part in z.namelist():
    if not re.fullmatch(r"(word/document|xl/drawings/drawing[0-9]+)[.]xml", part): continue
    folder, name = posixpath.split(part)
    targets = {}
    for rel in re.findall(r"<Relationship [^>]*>", z.read(posixpath.join(folder, "_rels", name + ".rels")).decode()):
        targets[re.search(r'Id="([^"]*)"', rel).group(1)] = re.search(r'Target="([^"]*)"', rel).group(1)
    for embed in re.findall(r'r:embed="([^"]*)"', z.read(part).decode()):
        target = targets[embed]
        blob = z.read(target[1:] if target.startswith("/") else posixpath.normpath(posixpath.join(folder, target)))
        print(*struct.unpack(">II", blob[16:24]))
)py";

// The shipped templates after the office suite has opened and saved them, as a user who edits them does.
TEST_F(ReportsTest, TemplatesSavedAgainByTheOfficeSuiteStillTakeThePicture) {
  StartShell({RegisterImageView, RegisterReports});
  shell->OpenImageWindow({.image = Solid(40, 30, 0, 0, 255)});
  const report::TemplateStore store{ShippedFolder("mso").toStdString(), UserDataFolder().toStdString()};
  store.InstallMissing();
  for (const auto& [name, filter] :
       {std::pair{"Report.docx", "docx:MS Word 2007 XML"}, std::pair{"Side by side.docx", "docx:MS Word 2007 XML"},
        std::pair{"Report.xlsx", "xlsx:Calc MS Excel 2007 XML"}}) {
    QTemporaryDir folder;
    QProcess office;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", folder.path());
    office.setProcessEnvironment(environment);
    office.start("soffice", {"--headless", "--convert-to", filter, "--outdir", folder.filePath("saved"),
                             UserDataFolder() + '/' + name});
    office.waitForFinished(120000);
    const QString saved = "Saved " + QString(name);
    ASSERT_TRUE(QFile::copy(folder.filePath("saved/") + name, UserDataFolder() + '/' + saved)) << name;
    const QString path =
        WriteReport(shell->ActiveWindow()->SelectedDocuments(DocumentWindow::Order::Picked), saved, Options(), now);
    ASSERT_FALSE(path.isEmpty());
    // The second picture of the comparison has no image to show.
    EXPECT_TRUE(Reopen(path, kReadPictures).startsWith("40 30\n")) << name;
  }
}

TEST_F(ReportsTest, ThePrintedPageShowsThePictureFittedIntoItsBox) {
  StartShell({RegisterImageView, RegisterReports});
  shell->OpenImageWindow({.image = Solid(40, 30, 0, 0, 255)});
  const QString path =
      WriteReport(shell->ActiveWindow()->SelectedDocuments(DocumentWindow::Order::Picked), {}, Options(), now);
  ASSERT_FALSE(path.isEmpty());
  const QImage page = RenderFirstPage(path);
  QFile::remove(path);
  ASSERT_FALSE(page.isNull());
  QRect red;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (const QColor c = page.pixelColor(x, y); c.red() > 200 && c.green() < 60 && c.blue() < 60)
        red |= QRect(x, y, 1, 1);
  // The box is 453.5 points wide and 340 high, which a picture of 4:3 fills, within the margins of 56.7 points.
  EXPECT_NEAR(red.width(), 454, 4);
  EXPECT_NEAR(red.height(), 340, 4);
  EXPECT_GE(red.left(), 55);
  EXPECT_LE(red.right(), page.width() - 55);
}
#endif

}  // namespace
}  // namespace skylarq
