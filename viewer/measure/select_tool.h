#pragma once

#include "viewer/measure/object_edits.h"

namespace skylarq {

class ImageCanvas;
class Shell;

/// The select tool's id, and the tool-bar group that it and every tool making measurement objects are in.
inline constexpr const char* kSelectToolId = "objects";
inline constexpr const char* kMeasureToolGroup = "measure.tools";

/// The measurement objects' own pointer: a click selects the object under it (Shift adds to the selection; Ctrl takes
/// it, a group's member or an object's part alone) or the object of the label under it alone, a drag moves the
/// selected objects, one object's handle, its label or a group's label within the picture
/// (a group's label selects its members), and a drag over nothing selects what lies wholly inside its rectangle. Delete
/// asks before removing the selection, Shift+Delete does not; Ctrl+A selects every object of the current layer, Ctrl+C,
/// Ctrl+X and Ctrl+V copy, cut and paste objects, as they do with every measurement tool.
class ObjectSelectTool final : public Overlay, public ObjectEdits {
 public:
  ObjectSelectTool(ImageCanvas& canvas, Shell& shell) : ObjectEdits(canvas, shell), canvas_(canvas) {}

  void Paint(QPainter& painter, const PaintContext& context) override;
  bool Press(const PointerEvent& event) override;
  void Drag(const PointerEvent& event) override;
  void Release(const PointerEvent& event) override;
  bool DoubleClick(const PointerEvent& event) override { return EditObjectAt(event); }
  std::optional<QCursor> Hover(const PointerEvent& event) override;
  bool KeyPress(const QKeyEvent& event) override;
  void Cancel() override;

 protected:
  bool Busy() const override { return drag_ != Gesture::None; }

 private:
  enum class Gesture { None, Objects, Handle, Part, Label, GroupLabel, Band };

  ImageCanvas& canvas_;
  Gesture drag_ = Gesture::None;
  ObjectHandle handleOwner_ = kNoObject;  ///< the object whose handle or label is dragged
  int handle_ = 0;
  int part_ = 0;  ///< of the one selected object, for a part drag
  int pressFlags_ = 0;
  int label_ = 0;      ///< of the object; for a group's, the selection's place of its first member
  QPoint last_;        ///< image pixels, for objects and handles
  QPointF labelFrom_;  ///< view pixels: where the pointer stood when the label was last where it is
  QPoint bandStart_;   ///< view pixels
  QPoint bandEnd_;
  bool moved_ = false;
  std::vector<ObjectHandle> selectionBefore_;
};

/// The select tool, the drawing-order commands and the object clipboard.
void RegisterObjectSelection(Shell& shell);

}  // namespace skylarq
