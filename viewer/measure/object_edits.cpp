/*
 * Carries out the user's edits on the measurement objects of a canvas: clipboard, deletion,
 * selection, moves by arrow key and the dialogs of single objects. CanEdit decides whether a
 * command applies, and RunEdit and EditKey consult it before they act. A change is made on the set
 * that the overlay's Edit() returns and is then finished with Commit, or with Abort when nothing
 * came of it. The overlay is looked up on the canvas anew for each command, not stored.
 */
#include "viewer/measure/object_edits.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <array>

#include "viewer/calibration/options_store.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/csv_append.h"
#include "viewer/measure/layer_overlay.h"
#include "viewer/measure/model/layer_block.h"
#include "viewer/measure/model/scale_bar.h"
#include "viewer/measure/model/text.h"
#include "viewer/measure/model/tool_defaults.h"
#include "viewer/measure/property_pane.h"
#include "viewer/options/scale_bar_dialogs.h"
#include "viewer/view/image_canvas.h"
#include "viewer/view/shell.h"

namespace skylarq {

namespace {

/// The picture's far edges count as inside, as they do for the objects.
bool InsideImage(const ImageCanvas& canvas, QPointF imagePoint) {
  const QSize size = canvas.View().ImageSize();
  // The position is reduced to a whole pixel first, so the bounds are compared in integers. On a
  // picture 100 wide, x may run from 0 to 100.
  const QPoint at = WholePixel(imagePoint);
  return at.x() >= 0 && at.y() >= 0 && at.x() <= size.width() && at.y() <= size.height();
}

}  // namespace

// True means the point was refused and the caller should stop; the beep sounds only then.
bool RefusedOutsideImage(const ImageCanvas& canvas, QPointF imagePoint) {
  if (InsideImage(canvas, imagePoint)) return false;
  QApplication::beep();
  return true;
}

QCursor DrawingCursor(const ImageCanvas& canvas, QPointF imagePoint) {
  if (!InsideImage(canvas, imagePoint)) return QCursor(Qt::ArrowCursor);
  // These enumerators are the stored values 0 to 3 of kCreationCursor, so their order must not
  // change. Cross is handled by the default branch.
  enum Style { Cross, OpenCross, Dot, Blank };
  constexpr int kSize = 31;
  constexpr int kMiddle = kSize / 2;
  const auto drawn = [](const std::function<void(QPainter&)>& draw) {
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    draw(painter);
    // The size is odd, so pixel 15 has 15 pixels on either side and is both the middle and the hot
    // spot.
    return QCursor(pixmap, kMiddle, kMiddle);
  };
  switch (kCreationCursor.Get()) {
    case OpenCross:
      // Dark lines edged in white, so that the cross shows on any picture; the middle stays free.
      return drawn([](QPainter& painter) {
        constexpr int kFree = 3;                   // pixels left clear on each side of the middle one
        constexpr double kCentre = kMiddle + 0.5;  // through the middle of the middle pixel
        // White goes first at 3 pixels and black at 1 on top, which leaves a white edge of one
        // pixel on each side. The reverse order would cover the black.
        for (const auto& [colour, width] : {std::pair{Qt::white, 3}, std::pair{Qt::black, 1}}) {
          painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
          // The arms end at 12 and start again at 19, so pixels 12 to 18 stay clear. The flat cap
          // keeps the wide pen from reaching into that gap.
          painter.drawLine(QPointF(0, kCentre), QPointF(kMiddle - kFree, kCentre));
          painter.drawLine(QPointF(kMiddle + kFree + 1, kCentre), QPointF(kSize, kCentre));
          painter.drawLine(QPointF(kCentre, 0), QPointF(kCentre, kMiddle - kFree));
          painter.drawLine(QPointF(kCentre, kMiddle + kFree + 1), QPointF(kCentre, kSize));
        }
      });
    case Dot: return drawn([](QPainter& painter) { painter.fillRect(kMiddle, kMiddle, 1, 1, Qt::black); });
    case Blank: return QCursor(Qt::BlankCursor);
    default: return QCursor(Qt::CrossCursor);
  }
}

bool CopyObjectsToClipboard(const LayerSet& set) {
  const QByteArray block = WriteClipboardBlock(set);
  // With nothing to write, the clipboard keeps its former content.
  if (block.isEmpty()) return false;
  auto* data = new QMimeData;
  data->setData(kMeasureObjectsMimeType, block);
  // The clipboard takes ownership of the data, so it is not deleted here.
  QApplication::clipboard()->setMimeData(data);
  return true;
}

bool HasOwnDialog(const Mobj& object) {
  return dynamic_cast<const TextMobj*>(&object) || dynamic_cast<const ScaleBarMobj*>(&object);
}

// Shows the dialog but leaves the object alone: the result is a function that makes the change
// later. It is empty when the dialog was cancelled, when nothing was altered or when the object
// has no dialog. The function casts without a check, so it must be given an object of the same
// type.
std::function<void(Mobj&)> AskProperties(QWidget* parent, const Mobj& object, const OptionsStore& store) {
  if (const auto* text = dynamic_cast<const TextMobj*>(&object)) {
    TextDialog dialog(parent, text->Text(), kMaxTextLength);
    if (dialog.exec() != QDialog::Accepted || dialog.Text() == text->Text()) return {};
    return [edited = dialog.Text()](Mobj& changed) { static_cast<TextMobj&>(changed).SetText(edited); };
  }
  const auto* bar = dynamic_cast<const ScaleBarMobj*>(&object);
  if (!bar) return {};
  double metres = bar->length;
  int pixels = bar->pixelLength;
  // A pixel length below 1 means that the bar is measured in metres; otherwise its pixel length is
  // what the user edits.
  if (pixels < 1) {
    ScaleBarLengthDialog dialog(parent, store.Units(), metres);
    if (dialog.exec() != QDialog::Accepted || dialog.Length() == metres) return {};
    metres = dialog.Length();
  } else {
    ScaleBarPixelDialog dialog(parent, pixels);
    if (dialog.exec() != QDialog::Accepted || dialog.Pixels() == pixels) return {};
    pixels = dialog.Pixels();
  }
  // The values are captured as copies because the dialogs are gone by the time this runs. The one
  // that was not asked for is written back as it was.
  return [metres, pixels](Mobj& changed) {
    auto& edited = static_cast<ScaleBarMobj&>(changed);
    edited.length = metres;
    edited.pixelLength = pixels;
    edited.NotifyChanged(false, true);
  };
}

ObjectEdits::ObjectEdits(ImageCanvas& canvas, Shell& shell)
    : canvas_(canvas), shell_(shell), store_(shell.Service<OptionsStore>()) {}

std::shared_ptr<LayerSetOverlay> ObjectEdits::Layers() const { return canvas_.FindOverlay<LayerSetOverlay>(); }

bool ObjectEdits::CanEdit(Edit edit) const {
  const auto layers = Layers();
  // Nothing is allowed without an overlay or while busy, which also covers Paste.
  if (!layers || Busy()) return false;
  const auto shown = layers->Layers();
  const bool selected = shown && !shown->Selection().empty();
  switch (edit) {
    case Edit::Cut:
    case Edit::Copy:
    case Edit::Delete:
    case Edit::SelectNone: return selected;
    case Edit::SelectAll: return shown != nullptr;
    case Edit::Paste: {
      const QMimeData* data = QApplication::clipboard()->mimeData();
      // The clipboard may offer no data at all, hence the test before the format is asked for.
      return data && data->hasFormat(kMeasureObjectsMimeType);
    }
  }
  return false;
}

void ObjectEdits::RunEdit(Edit edit) {
  if (!CanEdit(edit)) return;
  const auto layers = Layers();
  switch (edit) {
    case Edit::Delete: DeleteSelected(true); return;
    case Edit::SelectAll:
      layers->Edit().SelectAll();
      // Selecting goes through Edit and Commit too, but without the undo text that the other edits
      // pass.
      layers->Commit({});
      return;
    case Edit::SelectNone:
      layers->Edit().ClearSelection(true);
      layers->Commit({});
      return;
    case Edit::Copy: CopyObjectsToClipboard(*layers->Layers()); return;
    case Edit::Cut:
      // The copy is handed in as a function whose result tells whether anything reached the
      // clipboard.
      if (layers->Edit().CutSelection(CopyObjectsToClipboard)) {
        layers->Commit(Tr("ids_undocutobjects"));
      } else {
        layers->Abort();
      }
      return;
    case Edit::Paste: {
      // Pasted objects go to the current layer, which a picture without layers gets first.
      LayerSet& set = layers->Edit();
      set.EnsureCurrentLayer();
      if (PasteClipboardBlock(set, QApplication::clipboard()->mimeData()->data(kMeasureObjectsMimeType)) > 0) {
        layers->Commit(Tr("ids_undopasteobjects"));
      } else {
        // Aborting also drops the layer that EnsureCurrentLayer may have added, so a failed paste
        // commits nothing.
        layers->Abort();
      }
      return;
    }
  }
}

// Callers must have passed CanEdit(Edit::Delete) first, because the overlay and its layers are
// used here unchecked.
void ObjectEdits::DeleteSelected(bool ask) {
  const auto layers = Layers();
  const LayerSet& shown = *layers->Layers();
  std::vector<const Mobj*> removed;
  for (const ObjectHandle object : shown.Selection()) {
    if (const Mobj* found = shown.Find(object)) removed.push_back(found);
  }
  // The question comes before Edit(), so a refusal leaves no open edit to abort.
  if (!shell_.Service<CsvAppend>().AgreeToRemove(removed, ask)) return;
  layers->Edit().DeleteSelected();
  layers->Commit(Tr("ids_undodeleteobjects"));
}

bool ObjectEdits::EditKey(const QKeyEvent& event) {
  // This goes before the plain Delete below, which excludes only Ctrl and would otherwise take the
  // key and ask first.
  if (event.key() == Qt::Key_Delete && event.modifiers() & Qt::ShiftModifier) {
    if (!CanEdit(Edit::Delete)) return false;
    DeleteSelected(false);
    return true;
  }
  const bool ctrl = event.modifiers() & Qt::ControlModifier;
  static constexpr std::array<std::pair<int, Edit>, 4> kKeys{
      {{Qt::Key_A, Edit::SelectAll}, {Qt::Key_C, Edit::Copy}, {Qt::Key_X, Edit::Cut}, {Qt::Key_V, Edit::Paste}}};
  std::optional<Edit> edit;
  if (event.key() == Qt::Key_Delete && !ctrl) edit = Edit::Delete;
  for (const auto& [key, meaning] : kKeys) {
    if (ctrl && event.key() == key) edit = meaning;
  }
  if (edit) {
    // A command that does not apply reports the key as not handled.
    if (!CanEdit(*edit)) return false;
    RunEdit(*edit);
    return true;
  }
  static constexpr std::array<std::pair<int, QPoint>, 4> kArrows{{
      {Qt::Key_Left, {-1, 0}},
      {Qt::Key_Up, {0, -1}},
      {Qt::Key_Right, {1, 0}},
      {Qt::Key_Down, {0, 1}},
  }};
  const auto arrow = std::ranges::find(kArrows, event.key(), &std::pair<int, QPoint>::first);
  const auto layers = Layers();
  const auto shown = layers ? layers->Layers() : nullptr;
  // Modifiers are not checked here, so an arrow with Ctrl moves the objects as well.
  if (arrow == kArrows.end() || Busy() || !shown || shown->Selection().empty()) return false;
  // Each object stops at the picture's edge on its own.
  if (!layers->Edit().MoveSelected(arrow->second, kKeyArrowMove)) {
    layers->Abort();
    // The key counts as handled even if no object could move.
    return true;
  }
  layers->Commit(Tr("ids_undomoveobjects"));
  return true;
}

bool ObjectEdits::EditObjectAt(const PointerEvent& event) {
  const auto layers = Layers();
  const auto shown = layers ? layers->Layers() : nullptr;
  if (event.button != Qt::LeftButton || Busy() || !shown) return false;
  const ObjectHandle hit = shown->HitTestObjects(event.image);
  if (!hit) return false;
  // The hit comes from this same set, so it can be looked up without a check. Objects without a
  // dialog show their properties at once.
  if (!HasOwnDialog(*shown->Find(hit))) {
    ShowProperties(shell_);
    return true;
  }
  // A dialog opened inside the pointer's handling would leave the canvas thinking the button is still down. The
  // dialog cancels the tools, so the object is changed only once it is closed.
  QTimer::singleShot(0, &canvas_, [canvas = QPointer<ImageCanvas>(&canvas_), hit, &store = store_] {
    const auto shownNow = [&canvas] {
      const auto overlay = canvas ? canvas->FindOverlay<LayerSetOverlay>() : nullptr;
      return overlay ? overlay->Layers() : nullptr;
    };
    const auto before = shownNow();
    // The handle is looked up again because the object may have been removed since the click.
    const Mobj* object = before ? before->Find(hit) : nullptr;
    const std::function<void(Mobj&)> change = object ? AskProperties(canvas->window(), *object, store) : nullptr;
    // The window or its objects may have gone while the dialog was open.
    const auto overlay = canvas ? canvas->FindOverlay<LayerSetOverlay>() : nullptr;
    // The change is dropped if another edit is open or the layers shown are no longer those the
    // dialog started from.
    if (!change || !overlay || overlay->IsEditing() || shownNow() != before) return;
    // The object read earlier is only for viewing, so the handle is resolved once more in the
    // editable set.
    Mobj* edited = overlay->Edit().Find(hit);
    if (!edited) return overlay->Abort();
    change(*edited);
    overlay->Commit(Tr("ids_undoeditobject"));
  });
  return true;
}

}  // namespace skylarq
