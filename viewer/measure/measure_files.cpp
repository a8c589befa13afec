#include "viewer/measure/measure_files.h"

#include "viewer/calibration/digest_file.h"
#include "viewer/document/image_document.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/layer_overlay.h"
#include "viewer/measure/measure_layers.h"
#include "viewer/measure/model/layer_block.h"
#include "viewer/measure/model/measure_block.h"
#include "viewer/view/image_canvas.h"
#include "viewer/view/image_window.h"
#include "viewer/view/misc_options.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/export_options_dialog.h"
#include "viewer/widgets/file_dialogs.h"
#include "viewer/widgets/messages.h"

namespace skylarq {
namespace {

FileFilter MeasureFileFilter() { return {Tr("ids_measurefiles"), {"*.msm"}}; }

/// Layers without objects have nothing to export or to draw into a picture.
bool HasObjects(const Shell& shell) {
  const auto set = ActiveLayers(shell);
  return set && set->CountObjects() > 0;
}

}  // namespace

bool ExportMeasureFile(const ImageDocument& document, const QString& path) {
  const auto set = document.AnnotationAs<LayerSet>(kMeasureLayers);
  const QByteArray block = set ? PictureLayersBlock(*set, document.PictureContext()) : QByteArray();
  // The file is replaced only by a whole block, so a failure leaves what was there.
  if (!block.isEmpty() && WriteFileAtomically(path, block)) return true;
  ShowWarning(Tr("ids_measurefilenotsaved", path));
  return false;
}

bool ImportMeasureFile(ImageDocument& document, const QString& path) {
  const std::optional<QByteArray> file = ReadWholeFile(path);
  if (!file) {
    ShowWarning(Tr("ids_measurefilenotread", path));
    return false;
  }
  std::shared_ptr<LayerSet> set = EditableLayers(document);
  bool droppedGroups = false;
  const BlockError error = ReadBlockInto(*set, *file, &droppedGroups);
  if (error != BlockError::None) {
    // Said of the file, not of the picture, whose own measurements stay as they are.
    ShowWarning(Tr(error == BlockError::UnknownVersion ? "ids_measurefileversion" : "ids_measurefiledamaged", path));
    return false;
  }
  // The picture's calibration, not the one that the file was measured in.
  set->SetResolution(document.Resolution());
  set->SetMagnificationName(document.MagnificationName());
  document.SetAnnotation(kMeasureLayers, std::move(set), PlainText(Tr("ids_importmeasurefile")));
  // The objects are read; the groups that named none of them are not, which the user is told.
  if (droppedGroups) ShowWarning(Tr("ids_measurefilegroups", path));
  return true;
}

DocumentWindow* MergeToImage(Shell& shell, ImageWindow& window) {
  const DocumentPtr& document = window.Document();
  if (!document || !document->HasImage()) return nullptr;
  const auto layers = document->AnnotationAs<LayerSet>(kMeasureLayers);
  if (!layers) return nullptr;
  const std::optional<ExportOptions> options =
      MeasureExportOptions(document->Image()->Height(), layers->CountObjects() > 0, shell.MainWindow());
  if (!options) return nullptr;
  // The picture as the window composes it, and the objects over it; not the grid, whose spacing follows the zoom on
  // screen and which View > Grids merges on its own. Either copy of a large picture may not fit.
  const ImageDib picture = window.Canvas().Burn(*document->Image(), OverlayLevel::Picture, OverlayLevel::Picture);
  ImageDib merged = picture.IsNull() ? ImageDib()
                                     : window.Canvas().Burn(picture, OverlayLevel::Objects, OverlayLevel::Objects,
                                                            ExportFont(*options));
  if (merged.IsNull()) {
    ShowError(Tr("ids_memory"));
    return nullptr;
  }
  return shell.OpenImageWindow({.image = Share(std::move(merged)),
                                .resolution = document->Resolution(),
                                .magnificationName = document->MagnificationName(),
                                .captured = true});
}

void RegisterMeasureFiles(Shell& shell) {
  MiscOption askOptions = CheckOption("ids_exportmea", "ids_exportshowdlg", kShowExportOptions);
  askOptions.modes = Modes::Microscopy;
  shell.Service<MiscOptions>().Add(std::move(askOptions));
  shell.AddCommand({.id = "measure.mergetoimage",
                    .text = "ids_cmdmergetoimage",
                    .group = "measure.export",
                    .modes = Modes::Microscopy,
                    .run =
                        [&shell] {
                          if (auto* window = shell.ActiveWindowAs<ImageWindow>()) MergeToImage(shell, *window);
                        },
                    .enabled = [&shell] { return shell.ActiveWindowAs<ImageWindow>() && HasObjects(shell); }});
  shell.AddCommand({.id = "measure.exportfile",
                    .text = "ids_exportmeasurefile",
                    .group = "measure.export",
                    .modes = Modes::Microscopy,
                    .run =
                        [&shell] {
                          const DocumentPtr document = shell.ActiveDocument();
                          if (!document) return;
                          const QString path =
                              ChooseFileToSave(shell.MainWindow(), Tr("ids_exportmeasurefile"), MeasureFileFilter());
                          if (!path.isEmpty()) ExportMeasureFile(*document, path);
                        },
                    .enabled = [&shell] { return HasObjects(shell); }});
  shell.AddCommand({.id = "measure.importfile",
                    .text = "ids_importmeasurefile",
                    .group = "measure.export",
                    .modes = Modes::Microscopy,
                    .run =
                        [&shell] {
                          const DocumentPtr document = shell.ActiveDocument();
                          if (!document || !document->HasImage()) return;
                          const QString path = ChooseFileToOpen(shell.MainWindow(), Tr("ids_importmeasurefile"),
                                                                {MeasureFileFilter(), AllFilesFilter()});
                          if (!path.isEmpty()) ImportMeasureFile(*document, path);
                        },
                    .enabled = [&shell] { return shell.ActiveDocument() && shell.ActiveDocument()->HasImage(); }});
}

}  // namespace skylarq
