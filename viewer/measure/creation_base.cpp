/*
 * Carries a half-made object from `Begin` to either `Finish`, which commits the edit, or `Cancel`,
 * which aborts it. The handle `object_` is the state they share, and `kNoObject` means that
 * nothing is being made.
 */
#include "viewer/measure/creation_base.h"

#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/layer_overlay.h"
#include "viewer/view/image_canvas.h"

namespace skylarq {

std::optional<QCursor> CreationToolBase::Hover(const PointerEvent& event) {
  return DrawingCursor(Canvas(), event.image);
}

bool CreationToolBase::KeyPress(const QKeyEvent& event) {
  const bool drops = event.key() == Qt::Key_Escape || event.key() == Qt::Key_Delete;
  if (!drops || object_ == kNoObject) return EditKey(event);
  Cancel();
  return true;
}

void CreationToolBase::Cancel() {
  hold_.reset();
  // The handle is cleared before `Abort`, so a repeated `Cancel`, even from within that call, ends
  // here.
  if (std::exchange(object_, kNoObject) == kNoObject) return;
  if (const auto layers = Layers()) layers->Abort();
}

Mobj* CreationToolBase::Begin(LayerSet& set, std::unique_ptr<Mobj> object) {
  Mobj* made = object.get();
  set.EnsureCurrentLayer();
  object_ = set.AddToCurrentLayer(object);
  set.SetEditing(object_);
  set.Select(object_, false);
  hold_ = std::make_unique<CreationHold>(Canvas());
  return made;
}

Mobj* CreationToolBase::Object() const {
  if (object_ == kNoObject) return nullptr;
  const auto layers = Layers();
  return layers && layers->IsEditing() ? layers->Edit().Find(object_) : nullptr;
}

void CreationToolBase::Finish() {
  const auto layers = Layers();
  // Must come before the exchange below, because `Object` looks the object up by `object_`.
  if (Mobj* object = Object()) object->finished = true;
  hold_.reset();
  const ObjectHandle done = std::exchange(object_, kNoObject);
  // If the edit has already ended, the tool is still reset, but nothing is committed.
  if (!layers || !layers->IsEditing()) return;
  LayerSet& set = layers->Edit();
  set.SetEditing(kNoObject);
  set.Select(done, false);
  layers->Commit(Tr(text_));
}

}  // namespace skylarq
