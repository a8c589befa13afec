#pragma once

#include <chrono>
#include <memory>

#include "viewer/measure/model/layer_set.h"
#include "viewer/view/overlay.h"

namespace skylarq {

class ImageDocument;
class OptionsStore;
class DefinitionStore;

/// A copy of the document's layers to change, or an empty set of its picture's rectangle and calibration.
std::shared_ptr<LayerSet> EditableLayers(const ImageDocument& document);

/// The key flags that the objects' editing takes, from the keys held.
int MeasureKeyFlags(Qt::KeyboardModifiers modifiers);

/// How labels are shown now: the user's unit, decimals, unit text and label font, and the user's scripts when given.
MeasureDisplay CurrentMeasureDisplay(const OptionsStore& store, const DefinitionStore* definitions = nullptr);

/// Paints the document's measurement layers over its picture at the canvas's zoom and scroll, and into a burnt copy at
/// zoom 1 with hidden layers and without handles. A tool that creates or edits objects does so on the copy that
/// `Edit` gives, which is shown in place of the document's until it is committed or abandoned.
class LayerSetOverlay final : public Overlay {
 public:
  LayerSetOverlay(ImageDocument& document, const OptionsStore& store, const DefinitionStore* definitions = nullptr);

  void Paint(QPainter& painter, const PaintContext& context) override;

  /// The document's layers, or none.
  std::shared_ptr<const LayerSet> Layers() const;
  /// A copy of the document's layers to change, the same one until `Commit` or `Abort`; a picture without layers gets
  /// an empty set with its rectangle and calibration.
  LayerSet& Edit();
  bool IsEditing() const { return editing_ != nullptr; }
  /// Hands the edited copy to the document as one undo step; without a label, as a change of the selection alone.
  void Commit(const QString& undoLabel);
  /// Drops the edited copy; the document keeps what it had.
  void Abort();

 private:
  /// Brings the set to the view it is painted in.
  void Prepare(LayerSet& set, const PaintContext& context) const;
  /// Gives the set the document's picture for its statistics; a live picture's newest frame at most twice a second.
  void FollowImage(LayerSet& set) const;

  static constexpr std::chrono::milliseconds kLiveImageInterval{500};

  ImageDocument& document_;
  const OptionsStore& store_;
  const DefinitionStore* definitions_;
  std::shared_ptr<LayerSet> editing_;
  /// A copy of the document's set that keeps the label layout between paints.
  mutable std::shared_ptr<const LayerSet> source_;
  mutable std::unique_ptr<LayerSet> shown_;
  mutable QString displayKey_;
  mutable std::chrono::steady_clock::time_point imageTaken_;
};

}  // namespace skylarq
