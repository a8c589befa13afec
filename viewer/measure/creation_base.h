#pragma once

#include <memory>

#include "viewer/measure/creation_hold.h"
#include "viewer/measure/object_edits.h"
#include "viewer/view/overlay.h"

namespace skylarq {

class LayerSet;
class Mobj;

/// What the tools that make an object press by press share: the object half made lives in the layers being edited,
/// selected and drawn as any other, and while it does other windows are held; Escape or Delete drops it, and the
/// right button of most kinds too. Once it is whole it goes to the document as one undo step. With nothing half made,
/// the Edit keys, the arrow keys and a double click act on the objects.
class CreationToolBase : public Overlay, public ObjectEdits {
 public:
  CreationToolBase(ImageCanvas& canvas, Shell& shell, const char* text) : ObjectEdits(canvas, shell), text_(text) {}

  void Paint(QPainter& /*painter*/, const PaintContext& /*context*/) override {}
  std::optional<QCursor> Hover(const PointerEvent& event) override;
  bool KeyPress(const QKeyEvent& event) override;
  bool DoubleClick(const PointerEvent& event) override { return EditObjectAt(event); }
  void Cancel() override;

 protected:
  using ObjectEdits::Canvas;

  bool Busy() const override { return object_ != kNoObject; }

  /// Adds the object to the current layer of the layers being edited, as the one selected and the one being made.
  Mobj* Begin(LayerSet& set, std::unique_ptr<Mobj> object);
  /// The object being made, in the layers being edited; none when nothing is, or the edit has ended.
  Mobj* Object() const;
  /// Marks the object being made finished and hands it to the document, selected.
  void Finish();
  /// The name of the undo step that the tool's objects make.
  const char* Text() const { return text_; }

 private:
  const char* text_;
  ObjectHandle object_ = kNoObject;
  std::unique_ptr<CreationHold> hold_;  ///< while an object is half made
};

}  // namespace skylarq
