#pragma once

#include <QKeyEvent>

#include "viewer/measure/model/layer_set.h"
#include "viewer/view/edit_target.h"
#include "viewer/view/overlay.h"

namespace skylarq {

class ImageCanvas;
class Shell;

/// The measurement objects' own pointer: a click selects the object or label under it (Ctrl or Shift add to the
/// selection), a drag moves the selected objects, one object's handle or a label within the picture, and a drag over
/// nothing selects what lies wholly inside its rectangle. Delete asks before removing the selection, Shift+Delete does
/// not; Ctrl+A selects every object of the current layer, Ctrl+C, Ctrl+X and Ctrl+V copy, cut and paste objects.
/// While it is in use, the Edit menu and its keys act on the objects rather than on the picture.
class ObjectSelectTool final : public Overlay, public EditTarget {
 public:
  explicit ObjectSelectTool(ImageCanvas& canvas) : canvas_(canvas) {}

  bool CanEdit(Edit edit) const override;
  void RunEdit(Edit edit) override;

  void Paint(QPainter& painter, const PaintContext& context) override;
  bool Press(const PointerEvent& event) override;
  void Drag(const PointerEvent& event) override;
  void Release(const PointerEvent& event) override;
  std::optional<QCursor> Hover(const PointerEvent& event) override;
  bool KeyPress(const QKeyEvent& event) override;
  void Cancel() override;

 private:
  enum class Gesture { None, Objects, Handle, Label, Band };

  ImageCanvas& canvas_;
  Gesture drag_ = Gesture::None;
  int handle_ = 0;
  int label_ = 0;
  QPoint last_;       ///< image pixels for objects and handles, view pixels for labels
  QPoint bandStart_;  ///< view pixels
  QPoint bandEnd_;
  bool moved_ = false;
  std::vector<ObjectHandle> selectionBefore_;
};

/// The select tool, the drawing-order commands and the object clipboard.
void RegisterObjectSelection(Shell& shell);

/// Puts the selected objects of the set on the clipboard; false when none is selected.
bool CopyObjectsToClipboard(const LayerSet& set);

}  // namespace skylarq
