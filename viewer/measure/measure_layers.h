#pragma once

#include "viewer/document/annotations.h"
#include "viewer/measure/model/layer_set.h"

namespace skylarq {

class DefinitionStore;
class Shell;

/// The measurement layers as a document keeps them: a `LayerSet` under `kMeasureLayers`, written as the measurement
/// block when the document is saved, copied or captured, and read when an image opens: for the picture's rectangle
/// first, then with the picture's own calibration. A block that cannot be read gives no layers and says why. Groups
/// name their custom measurement types as `definitions` have them.
AnnotationCodec MeasureLayersCodec(const DefinitionStore* definitions = nullptr);

/// The measurement block of a picture's layers. It carries the picture's calibration as it stands, which the layers
/// take only on their next edit: a picture calibrated since is read elsewhere as it is shown here.
QByteArray PictureLayersBlock(const LayerSet& set, const AnnotationContext& picture,
                              const Definitions* definitions = nullptr);

/// The active picture's layers; none without a picture, or when it has none.
std::shared_ptr<const LayerSet> ActiveLayers(const Shell& shell);

/// Makes images keep their measurement layers.
void RegisterMeasureLayers(Shell& shell);

}  // namespace skylarq
