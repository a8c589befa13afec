#include "viewer/measure/result_export_commands.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <algorithm>

#include "common/file_io.h"
#include "viewer/base/paths.h"
#include "viewer/calibration/options_store.h"
#include "viewer/calibration/units.h"
#include "viewer/document/image_document.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/current_results.h"
#include "viewer/measure/layer_overlay.h"
#include "viewer/measure/layer_pane.h"
#include "viewer/measure/measure_layers.h"
#include "viewer/measure/model/definition_store.h"
#include "viewer/measure/model/tool_defaults.h"
#include "viewer/measure/model/values.h"
#include "viewer/measure/results/result_exports.h"
#include "viewer/view/misc_options.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/file_dialogs.h"
#include "viewer/widgets/messages.h"

namespace skylarq {

namespace {

struct Exported {
  std::shared_ptr<LayerSet> set;  ///< the cells read the objects of the set, so it lives as long as the table
  ResultTable table;
  std::vector<ExportColumn> columns;
};

/// Which layers of the active picture an export takes.
enum class ExportedLayers { All, Current };

/// The results of the active picture, of every layer or of the current one; none when they have no rows, or for the
/// current layer when there is none or it has no objects.
std::optional<Exported> ActiveResults(Shell& shell, ExportedLayers layers = ExportedLayers::All) {
  const DocumentPtr document = shell.ActiveDocument();
  if (!document) return std::nullopt;
  Exported results{.set = ResultLayers(*document, shell)};
  if (!results.set) return std::nullopt;
  const Definitions definitions = shell.Service<DefinitionStore>().Get();
  const ColumnLayout layout = CurrentColumnLayout(definitions);
  const ResultOptions options = CurrentResultOptions(shell.Service<ToolDefaults>(), definitions);
  if (layers == ExportedLayers::All) {
    results.table = BuildResultTable(*results.set, layout, options);
  } else {
    const Layer* current = results.set->CurrentLayer();
    if (!current || current->Count() == 0) return std::nullopt;
    AppendLayerRows(*results.set, results.set->CurrentIndex(), layout, options, results.table);
    results.table.calibrated = results.set->IsCalibrated();
  }
  if (results.table.rows.empty()) return std::nullopt;
  results.columns = BuildExportColumns(layout, definitions, {&results.table});
  return results;
}

/// Whether a layer has rows in the results: texts, scale bars and arrows have none.
bool HasRows(const Layer& layer) { return !RowEntries(layer, true).empty(); }

/// Whether the active picture has results to export, in any layer or in the current one.
bool HasResults(Shell& shell, ExportedLayers layers = ExportedLayers::All) {
  const auto set = ActiveLayers(shell);
  if (!set) return false;
  if (layers == ExportedLayers::Current) return set->CurrentLayer() && HasRows(*set->CurrentLayer());
  for (int layer = 0; layer < set->LayerCount(); ++layer) {
    if (HasRows(set->LayerAt(layer))) return true;
  }
  return false;
}

/// Writes a file that the user chose; says so when it could not be written.
bool WriteChosenFile(const QString& path, const QByteArray& bytes) {
  if (const std::error_code error = orvex::WriteFileAtomically(
          ToStdPath(path), orvex::AsBytes(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))))) {
    ShowWarning(Tr("ids_savefailed", QDir::toNativeSeparators(path)) + "\n" + QString::fromStdString(error.message()));
    return false;
  }
  return true;
}

FileFilter CsvFilter() { return {Tr("ids_csvfiles"), {"*.csv"}}; }
FileFilter WorkbookFilter() { return {Tr("ids_workbookfiles"), {"*.xlsx"}}; }

void ExportCsv(Shell& shell) {
  const auto results = ActiveResults(shell);
  if (!results) return;
  const QString path = ChooseFileToSave(shell.MainWindow(), Tr("ids_exportcsv"), CsvFilter());
  if (path.isEmpty()) return;
  WriteChosenFile(path, ResultsCsv(results->columns, results->table, kCsvUtf8.Get()));
}

/// The table's angle unit, the nearest one known for a unit out of range.
size_t KnownAngleUnit(const UnitTable& units) {
  return static_cast<size_t>(std::clamp(units.angleUnit, 0, static_cast<int>(std::size(kAngleUnitKeys)) - 1));
}

QString LengthUnitName(const LayerSet& set, const UnitTable& units) {
  return set.IsCalibrated() ? units.Current().name : units.rows[kPixelUnit].name;
}

void ExportHtml(Shell& shell) {
  const auto results = ActiveResults(shell);
  if (!results) return;
  const UnitTable& units = shell.Service<OptionsStore>().Units();
  QStringList layerNames;
  for (int i = 0; i < results->set->LayerCount(); ++i) layerNames.push_back(LayerDisplayName(*results->set, i));
  const QByteArray html = ResultsHtml(
      results->columns, results->table, layerNames,
      {.lengthUnit = LengthUnitName(*results->set, units), .angleUnit = Tr(kAngleUnitKeys[KnownAngleUnit(units)])});
  const QString path = MakeTempFilePath() + ".html";
  if (!WriteChosenFile(path, html) || OpenWithDesktop(path)) return;
  // The temporary page goes when the viewer exits: with nothing to show it in, the user may keep it elsewhere.
  const QString kept = ChooseFileToSave(shell.MainWindow(), Tr("ids_savehtml"), {Tr("ids_htmlfiles"), {"*.html"}});
  if (!kept.isEmpty()) WriteChosenFile(kept, html);
}

TitleUnits WorkbookUnits(const OptionsStore& store) {
  if (!kUnitInLabel.Get()) return {};
  const UnitTable& units = store.Units();
  const QString length = UnitAbbreviation(units.Current());
  return {
      .length = length, .area = length + Tr("ids_square"), .angle = Tr(kAngleUnitSymbolKeys[KnownAngleUnit(units)])};
}

void ExportWorkbook(Shell& shell) {
  // The workbook takes the layer being measured in; the CSV file and the page take every layer.
  const auto results = ActiveResults(shell, ExportedLayers::Current);
  if (!results) return;
  // A file of the user's: one in the temporary folder would go at exit with the edits made to it.
  const QString path = ChooseFileToSave(shell.MainWindow(), Tr("ids_exportexcel"), WorkbookFilter());
  if (path.isEmpty()) return;
  const QString problem =
      WriteResultsWorkbook(path, results->columns, {&results->table}, WorkbookUnits(shell.Service<OptionsStore>()));
  if (!problem.isEmpty()) {
    ShowWarning(Tr("ids_savefailed", QDir::toNativeSeparators(path)) + "\n" + problem);
    return;
  }
  OpenWithDesktop(path);
}

/// The selected object of the active picture that has segment values, or null.
const Mobj* SelectedSegments(const LayerSet& set) {
  if (set.Selection().empty()) return nullptr;
  const Mobj* object = set.Find(set.Selection().front());
  return object && object->SegmentCount() > 0 ? object : nullptr;
}

/// The segment values of the active picture's selected object; empty when there are none.
QStringList SelectedSegmentValues(Shell& shell) {
  const DocumentPtr document = shell.ActiveDocument();
  const auto set = document ? ResultLayers(*document, shell) : nullptr;
  const Mobj* object = set ? SelectedSegments(*set) : nullptr;
  return object ? SegmentValues(*object, false) : QStringList();
}

}  // namespace

void ExportSegmentValues(Shell& shell, const QStringList& values, PointsTo destination) {
  if (values.isEmpty()) return;
  if (destination == PointsTo::Clipboard) {
    QGuiApplication::clipboard()->setText(values.join(u','));
    return;
  }
  const bool workbook = destination == PointsTo::Workbook;
  const QString path =
      ChooseFileToSave(shell.MainWindow(), Tr("ids_exportpoints"), workbook ? WorkbookFilter() : CsvFilter());
  if (path.isEmpty()) return;
  if (!workbook) {
    WriteChosenFile(path, SegmentValuesCsv(values));
  } else if (const QString problem = WriteSegmentValuesWorkbook(path, values); !problem.isEmpty()) {
    ShowWarning(Tr("ids_savefailed", QDir::toNativeSeparators(path)) + "\n" + problem);
  }
}

void RegisterResultExports(Shell& shell) {
  MiscOption utf8 = CheckOption("ids_miscvkf", "ids_csvutf8", kCsvUtf8);
  utf8.modes = Modes::Microscopy;
  shell.Service<MiscOptions>().Add(std::move(utf8));
  struct Row {
    const char* id;
    const char* text;
    void (*run)(Shell&);
    ExportedLayers layers;
  };
  static constexpr Row kRows[] = {
      {"measure.exportcsv", "ids_exportcsv", ExportCsv, ExportedLayers::All},
      {"measure.exporthtml", "ids_toolbarhtml", ExportHtml, ExportedLayers::All},
      {"measure.exportxlsx", "ids_exportexcel", ExportWorkbook, ExportedLayers::Current},
  };
  for (const Row& row : kRows) {
    // An export that would write nothing is not offered.
    shell.AddCommand({.id = row.id,
                      .text = row.text,
                      .group = "measure.export",
                      .run = [&shell, run = row.run] { run(shell); },
                      .enabled = [&shell, layers = row.layers] { return HasResults(shell, layers); }});
  }
  shell.AddCommand({.id = "measure.exportpoints",
                    .text = "ids_exportpoints",
                    .group = "measure.export",
                    .enabled =
                        [&shell] {
                          const auto set = ActiveLayers(shell);
                          return set && SelectedSegments(*set);
                        },
                    .populate =
                        [&shell](QMenu& menu) {
                          for (const auto& [text, destination] : kPointsDestinations) {
                            menu.addAction(Tr(text), [&shell, to = destination] {
                              ExportSegmentValues(shell, SelectedSegmentValues(shell), to);
                            });
                          }
                        }});
}

}  // namespace skylarq
