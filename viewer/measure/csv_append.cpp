#include "viewer/measure/csv_append.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include "viewer/base/csv.h"
#include "viewer/base/paths.h"
#include "viewer/document/image_document.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/current_results.h"
#include "viewer/measure/measure_layers.h"
#include "viewer/measure/model/definition_store.h"
#include "viewer/measure/result_export_commands.h"
#include "viewer/measure/results/result_exports.h"
#include "viewer/view/document_window.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/file_dialogs.h"
#include "viewer/widgets/messages.h"

namespace skylarq {

CsvAppend::CsvAppend(Shell& shell) : shell_(shell) {
  QObject::connect(&shell, &Shell::WindowAdded, &shell, [this](DocumentWindow* window) {
    if (!window || !window->Document()) return;
    const ImageDocument* document = window->Document().get();
    QObject::connect(document, &ImageDocument::Closing, &shell_, [this, document] { Closing(*document); });
  });
}

void CsvAppend::Closing(const ImageDocument& document) const {
  if (!IsOn() || !document.AnnotationAs<LayerSet>(kMeasureLayers)) return;
  if (const auto set = ResultLayers(document, shell_)) AppendAll(*set);
}

bool CsvAppend::AppendAll(const LayerSet& set) const {
  std::vector<const Mobj*> objects;
  for (int layer = 0; layer < set.LayerCount(); ++layer) {
    for (int i = 0; i < set.LayerAt(layer).Count(); ++i) objects.push_back(&set.LayerAt(layer).At(i));
  }
  return Append(objects);
}

namespace {

/// Whether the next line may start at the file's end: its last byte ends a line, or it holds no more than the
/// byte-order mark, as an editor saves an empty file. A file that cannot be read is taken as ended.
bool EndsWithLineBreak(const QString& path, qint64 size) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return true;
  if (size == qsizetype{sizeof kUtf8Bom} - 1 && file.peek(size) == kUtf8Bom) return true;
  char last = 0;
  return !file.seek(size - 1) || !file.getChar(&last) || last == '\n' || last == '\r';
}

}  // namespace

bool CsvAppend::Append(const std::vector<const Mobj*>& objects) const {
  if (!IsOn() || objects.empty()) return false;
  // Only a new file is given the mark: lines added later go on in the encoding the file began with. A file whose last
  // line has no end, as an editor may leave it, gets one first, so that the first row is not run into that line.
  const qint64 size = QFileInfo(path_).size();
  QByteArray bytes;
  if (size == 0) {
    if (kCsvUtf8.Get()) bytes = kUtf8Bom;
  } else if (!EndsWithLineBreak(path_, size)) {
    bytes = "\r\n";
  }
  bytes += ObjectRowsCsv(objects, CurrentColumnLayout(shell_.Service<DefinitionStore>().Get()));
  if (const QString error = AppendWhole(path_, bytes); !error.isEmpty()) {
    ShowWarning(Tr("ids_csvappendfailed", path_) + '\n' + error);
    return false;
  }
  return true;
}

bool CsvAppend::AgreeToRemove(const std::vector<const Mobj*>& objects, bool ask) const {
  if (!IsOn()) return !ask || Confirm(Tr("ids_removeitem"));
  // Rows that could not be recorded would go with the objects: the user decides, as without the record.
  return Append(objects) || objects.empty() || Confirm(Tr("ids_removeitem"));
}

void RegisterCsvAppend(Shell& shell) {
  CsvAppend& append = shell.Service<CsvAppend>();
  shell.AddCommand({.id = "measure.csvappend",
                    .text = "ids_csvplus",
                    .group = "measure.export",
                    .modes = Modes::Microscopy,
                    .run =
                        [&shell, &append] {
                          if (append.IsOn()) return append.Stop();
                          // The file is added to, never replaced, so there is nothing to confirm.
                          QString path = QFileDialog::getSaveFileName(
                              shell.MainWindow(), PlainText(Tr("ids_csvplus")), LastUsedFolder(),
                              NameFilters({{Tr("ids_csvfiles"), {"*.csv"}}, AllFilesFilter()}).join(";;"), nullptr,
                              QFileDialog::DontConfirmOverwrite);
                          if (path.isEmpty()) return;
                          if (QFileInfo(path).suffix().isEmpty()) path += ".csv";
                          RememberFolderOf(path);
                          append.Start(path);
                        },
                    .checked = [&append] { return append.IsOn(); }});
}

}  // namespace skylarq
