/*
 * Turns a picture's layer set into a measurement block and back, and registers that conversion
 * with the shell. Writing goes through one function that puts the picture's calibration over the
 * set's; reading puts it on the set again. Both directions look the definitions up in the store at
 * the time of the call, so later changes to them count.
 */
#include "viewer/measure/measure_layers.h"

#include <QTimer>

#include "viewer/document/image_document.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/definition_store.h"
#include "viewer/measure/model/layer_block.h"
#include "viewer/measure/model/measure_block.h"
#include "viewer/measure/model/tool_defaults.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/messages.h"

namespace skylarq {

QByteArray PictureLayersBlock(const LayerSet& set, const AnnotationContext& picture, const Definitions* definitions) {
  MeasureBlock block = BlockOfLayerSet(set, true, definitions);
  block.resolution = picture.resolution;
  // Cuts only the block's copy of the name; the set is const and keeps its own.
  block.magnificationName = picture.magnificationName.left(kMaxBlockMagnificationName);
  return WriteMeasureBlock(block);
}

// Both lambdas hold the bare pointer, so a store passed here must outlive the codec. With null,
// blocks are written and read without definitions.
AnnotationCodec MeasureLayersCodec(const DefinitionStore* definitions) {
  AnnotationCodec codec = CodecOf<LayerSet>(
      kMeasureLayers,
      [definitions](const LayerSet& set, const AnnotationContext& picture) {
        return PictureLayersBlock(set, picture, definitions ? &definitions->Get() : nullptr);
      },
      [definitions](const QByteArray& block, const AnnotationContext& context,
                    QString& problem) -> std::shared_ptr<const LayerSet> {
        const QSize size = context.imageSize;
        // Objects from before labels kept a colour take the user's.
        LayerSetReadResult read =
            ReadLayerSetBlock(block, {0, 0, size.width(), size.height()}, static_cast<uint32_t>(kLabelColour.Get()),
                              definitions ? definitions->Shared() : nullptr);
        // A null result means failure. A problem text alone does not, since dropped groups set one
        // beside a usable set.
        if (!read.set) {
          problem = BlockErrorText(read.error);
          return nullptr;
        }
        // A picture whose groups could not all be read opens with the rest, and says so.
        if (read.droppedGroups) problem = "ids_errorfile";
        // The picture's calibration is the one in force, whatever the block remembered.
        read.set->SetResolution(context.resolution);
        read.set->SetMagnificationName(context.magnificationName);
        return read.set;
      });
  codec.remap = [](const void* value, const PointMap& map) -> std::shared_ptr<const void> {
    // The cast is unchecked, so the value must be a `LayerSet`. It comes in const, so the points
    // are mapped in a new set.
    auto set = std::make_shared<LayerSet>(*static_cast<const LayerSet*>(value));
    set->MapPoints(map);
    return set;
  };
  return codec;
}

std::shared_ptr<const LayerSet> ActiveLayers(const Shell& shell) {
  const DocumentPtr document = shell.ActiveDocument();
  return document ? document->AnnotationAs<LayerSet>(kMeasureLayers) : nullptr;
}

void RegisterMeasureLayers(Shell& shell) {
  DefinitionStore& definitions = shell.Service<DefinitionStore>();
  shell.Service<AnnotationCodecs>().Add(MeasureLayersCodec(&definitions));
  // Loading comes before the connections below, so what it finds wrong reaches none of them; the
  // `Started` handler shows it from `Problems()`.
  definitions.Load();
  // Every dialog and page that changes the definitions is refused as a whole when a file cannot be written.
  QObject::connect(&definitions, &DefinitionStore::NotSaved, &definitions,
                   [](const QString& path) { ShowError(Tr("ids_optionsfilenotsaved", path)); });
  QObject::connect(&definitions, &DefinitionStore::ChangedElsewhere, &definitions,
                   [](const QStringList& paths) { ShowWarning(Tr("ids_definitionsunreadable", paths.join("\n"))); });
  QObject::connect(&definitions, &DefinitionStore::FileDamaged, &definitions,
                   [](const QString& message) { ShowWarning(message); });
  QObject::connect(&shell, &Shell::Started, &definitions, [&definitions] {
    if (definitions.Problems().isEmpty()) return;
    // The zero timer shows the message from the event loop, after the `Started` handlers have
    // returned, and is dropped if the store goes first.
    QTimer::singleShot(0, &definitions, [&definitions] { ShowWarning(definitions.Problems().join("\n")); });
  });
}

}  // namespace skylarq
