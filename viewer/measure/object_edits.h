#pragma once

#include <QCursor>
#include <QKeyEvent>
#include <functional>

#include "viewer/measure/model/layer_set.h"
#include "viewer/view/edit_target.h"
#include "viewer/view/overlay.h"

class QWidget;

namespace skylarq {

class ImageCanvas;
class LayerSetOverlay;
class OptionsStore;
class Shell;

/// What every measurement tool does besides its own gesture: while one is in use, the Edit menu and its keys act on
/// the picture's objects rather than on the picture. Cut, copy and Delete take the selected objects, Select All the
/// current layer's, and Paste adds the objects on the clipboard to the current layer. Delete asks first, Shift+Delete
/// does not; while the record of removed measurements is on, neither asks and the objects' rows go to the record. The
/// arrow keys move the selected objects by a pixel; a double click on an object opens its dialog, or the property pane
/// for one that has none.
class ObjectEdits : public EditTarget {
 public:
  ObjectEdits(ImageCanvas& canvas, Shell& shell);

  bool CanEdit(Edit edit) const override;
  void RunEdit(Edit edit) override;

 protected:
  ~ObjectEdits() = default;

  /// True while the tool is in the middle of a gesture or has an object half made; the edits wait for it.
  virtual bool Busy() const = 0;

  /// The Edit menu's keys, which come here only while its commands cannot take them, Shift+Delete and the arrow keys.
  /// False for any other.
  bool EditKey(const QKeyEvent& event);
  /// Opens the dialog of the object under a double click, once the click has been handled, or the property pane for
  /// an object without one. False when there is no object there.
  bool EditObjectAt(const PointerEvent& event);

  std::shared_ptr<LayerSetOverlay> Layers() const;
  ImageCanvas& Canvas() const { return canvas_; }

 private:
  /// Deletes the selected objects, which there must be, as one undo step.
  void DeleteSelected(bool ask);

  ImageCanvas& canvas_;
  Shell& shell_;
  const OptionsStore& store_;
};

/// True, after a beep, when a press at `imagePoint` lies outside the canvas's picture, whose far edges count as inside:
/// nothing is made there.
bool RefusedOutsideImage(const ImageCanvas& canvas, QPointF imagePoint);

/// The pointer that the creation tools show over the picture, as the user chose it: a cross-hair open in the middle,
/// a single dot, none at all, or the plain cross; the arrow outside the picture.
QCursor DrawingCursor(const ImageCanvas& canvas, QPointF imagePoint);

/// Puts the selected objects of the set on the clipboard; false when none is selected.
bool CopyObjectsToClipboard(const LayerSet& set);

/// True for the objects with a dialog of their own, text boxes and scale bars.
bool HasOwnDialog(const Mobj& object);

/// Asks for what an object's own dialog holds: a text box's text, a scale bar's length. Gives the change to make to
/// the object, or none when it has no dialog, or the dialog was cancelled or changed nothing.
std::function<void(Mobj&)> AskProperties(QWidget* parent, const Mobj& object, const OptionsStore& store);

}  // namespace skylarq
