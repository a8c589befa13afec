#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <memory>

#include "viewer/measure/model/layer_set.h"
#include "viewer/measure/model/measure_block.h"

namespace skylarq {

/// The MIME type under which selected objects travel between views and running copies of the viewer.
inline constexpr char kMeasureObjectsMimeType[] = "application/x-skylarq-measure-objects";

/// The block of a set, in the newest version. An object that a tool is still creating is left out; without layers
/// only the calibration is written. A group's custom measurement type is written by its name in the definitions that
/// the set is shown with (here and on the clipboard), or in `definitions` when given.
MeasureBlock BlockOfLayerSet(const LayerSet& set, bool withLayers = true, const Definitions* definitions = nullptr);
QByteArray WriteLayerSetBlock(const LayerSet& set, bool withLayers = true);

struct LayerSetReadResult {
  std::shared_ptr<LayerSet> set;  ///< null when the block was refused
  BlockError error = BlockError::None;
  bool droppedGroups = false;
};

/// Reads a block into a new set of an image of `imageRect`, which objects of older versions need to read their sizes;
/// records from before labels kept their colour take `labelColour`, the one of the display they are read for. A block
/// with an object record that cannot be read is refused whole as damaged. Blocks name the custom measurement types of
/// groups by their names: the set is shown with `definitions`, whose types the groups then hold by id.
LayerSetReadResult ReadLayerSetBlock(QByteArrayView block, const Box& imageRect,
                                     uint32_t labelColour = MeasureDisplay{}.labelColour,
                                     std::shared_ptr<const Definitions> definitions = nullptr);
/// Replaces the layers of `set` with those of the block, keeping its image, view and listener; on failure `set` is
/// left as it was. `droppedGroups`, when given, tells whether groups that could not be read were left out.
BlockError ReadBlockInto(LayerSet& set, QByteArrayView block, bool* droppedGroups = nullptr);

/// The selected objects and the groups whose first member is among them; empty when nothing is selected.
QByteArray WriteClipboardBlock(const LayerSet& set);
/// Adds the objects of a clipboard block to the current layer (made first when there is none), at their stored
/// positions, as the new selection; the number pasted. A block that is not one, or is cut short, pastes nothing.
int PasteClipboardBlock(LayerSet& set, QByteArrayView block);

}  // namespace skylarq
