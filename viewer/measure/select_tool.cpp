#include "viewer/measure/select_tool.h"

#include <array>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/layer_overlay.h"
#include "viewer/measure/model/geometry.h"
#include "viewer/view/image_canvas.h"
#include "viewer/view/image_window.h"
#include "viewer/view/shell.h"
#include "viewer/view/tool.h"

namespace skylarq {
namespace {

std::shared_ptr<LayerSetOverlay> LayersOf(const ImageCanvas& canvas) { return canvas.FindOverlay<LayerSetOverlay>(); }

/// The first selected object, in the order of selecting, with a handle under a point, and that handle.
std::pair<ObjectHandle, int> HandleUnder(const LayerSet& set, QPointF imagePoint) {
  for (const ObjectHandle selected : set.Selection()) {
    if (const Mobj* object = set.Find(selected)) {
      if (const int handle = object->HitTestHandle(imagePoint)) return {selected, handle};
    }
  }
  return {kNoObject, 0};
}

struct OrderCommand {
  const char* id;
  const char* text;
  const char* icon;
  void (LayerSet::*apply)();
};

constexpr std::array kOrderCommands{
    OrderCommand{"measure.bringtotop", "ids_cmdbringtotop", "measure-top", &LayerSet::BringToTop},
    OrderCommand{"measure.sendtobottom", "ids_cmdsendtobottom", "measure-bottom", &LayerSet::SendToBottom},
    OrderCommand{"measure.moveup", "ids_cmdmoveup", "measure-up", &LayerSet::MoveUp},
    OrderCommand{"measure.movedown", "ids_cmdmovedown", "measure-down", &LayerSet::MoveDown},
};

bool IsMeasureTool(const Shell& shell, const QString& id) {
  const auto tool = std::ranges::find(shell.Tools(), id, &Tool::id);
  return tool != shell.Tools().end() && tool->group && qstrcmp(tool->group, kMeasureToolGroup) == 0;
}

/// The right button's switch between the select tool and the measurement tool used last. It lies under the tools, so
/// it has the press only when the tool in use leaves it, as every measurement tool does when nothing is half made.
class MeasureToolSwitch final : public Overlay {
 public:
  MeasureToolSwitch(Shell& shell, std::shared_ptr<QString> lastMaking)
      : shell_(shell), lastMaking_(std::move(lastMaking)) {}

  void Paint(QPainter& /*painter*/, const PaintContext& /*context*/) override {}

  bool Press(const PointerEvent& event) override {
    if (event.button != Qt::RightButton) return false;
    const QString active = shell_.ActiveTool();
    if (!IsMeasureTool(shell_, active)) return false;
    if (active != kSelectToolId) {
      *lastMaking_ = active;
      Choose(kSelectToolId);
    } else if (IsMeasureTool(shell_, *lastMaking_)) {
      Choose(*lastMaking_);
    } else {
      // Nothing to go back to yet: the canvas's menu offers the tools.
      return false;
    }
    return true;
  }

 private:
  void Choose(const QString& id) {
    shell_.ChooseTool(id);
    emit shell_.ToolChosen(id);
    shell_.Commands().Update();
  }

  Shell& shell_;
  std::shared_ptr<QString> lastMaking_;
};

void AttachToolSwitch(Shell& shell, DocumentWindow* window, const std::shared_ptr<QString>& lastMaking) {
  if (auto* image = qobject_cast<ImageWindow*>(window)) {
    image->Canvas().AddOverlay(std::make_shared<MeasureToolSwitch>(shell, lastMaking), OverlayLevel::Objects);
  }
}

}  // namespace

void ObjectSelectTool::Paint(QPainter& painter, const PaintContext& context) {
  if (drag_ != Gesture::Band || context.burning) return;
  const QPoint origin = canvas_.View().ImageRect().topLeft();
  painter.save();
  painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRect(bandStart_ - origin, bandEnd_ - origin).normalized());
  painter.restore();
}

bool ObjectSelectTool::Press(const PointerEvent& event) {
  if (event.button != Qt::LeftButton) return false;
  const auto layers = LayersOf(canvas_);
  if (!layers) return false;
  LayerSet& set = layers->Edit();
  const QPoint at = WholePixel(event.image);
  moved_ = false;
  selectionBefore_ = set.Selection();
  // The keys held at the press rule the whole drag.
  pressFlags_ = MeasureKeyFlags(event.modifiers);
  if (const auto [owner, handle] = HandleUnder(set, event.image); owner != kNoObject) {
    drag_ = Gesture::Handle;
    handleOwner_ = owner;
    handle_ = handle;
    last_ = at;
    set.SetEditing(owner);
    set.SetMovingSelection(true);
    set.Find(owner)->BeginHandleDrag(handle, pressFlags_);
    return true;
  }
  if (const ObjectHandle hit = set.HitTestObjects(event.image)) {
    const Layer* layer = set.LayerOf(hit);
    const bool ctrl = (event.modifiers & Qt::ControlModifier) && layer;
    if (ctrl) {
      // Ctrl on a member of a group takes that member alone, without the rest of its group, to move it.
      const bool member = layer->FindGroup(hit) != nullptr;
      // Ctrl on a part of an object, such as one pair of a four-point angle, takes the object alone to move that part.
      if (member || set.Find(hit)->HitTestPart(event.image) >= 0) {
        part_ = set.SelectForDrag(hit, event.image);
        drag_ = member ? Gesture::Objects : Gesture::Part;
        last_ = at;
        Repaint();
        return true;
      }
    }
    // Ctrl takes any other object alone, to move it whole. Without it a press on a selected object keeps the
    // selection, so that the selected objects move together.
    if (ctrl) {
      set.Select(hit, true, false, true);
    } else if (!set.IsSelected(hit)) {
      set.Select(hit, true, event.modifiers.testFlag(Qt::ShiftModifier), true);
    }
    drag_ = Gesture::Objects;
    last_ = at;
    Repaint();
    return true;
  }
  int part = 0;
  if (const ObjectHandle labelled = set.HitTestLabels(event.view, &part)) {
    // A label's object, when not selected yet, becomes the only one selected, whatever keys are held.
    if (!set.IsSelected(labelled)) set.Select(labelled, true, false);
    drag_ = Gesture::Label;
    handleOwner_ = labelled;
    label_ = part;
    labelFrom_ = event.view;
    return true;
  }
  if (const int group = set.HitTestGroupLabels(event.view); group >= 0) {
    const Layer& layer = *set.CurrentLayer();
    const ObjectGroup& hit = layer.Groups()[group];
    const auto selected = [&set](ObjectHandle member) { return set.IsSelected(member); };
    if (hit.members.empty() || !std::ranges::all_of(hit.members, selected)) set.SelectGroup(layer, group);
    // The selection's place of the group's first member names the group to the drag.
    const auto first = std::ranges::find(set.Selection(), hit.members.empty() ? kNoObject : hit.members.front());
    label_ = first == set.Selection().end() ? -1 : static_cast<int>(first - set.Selection().begin());
    drag_ = Gesture::GroupLabel;
    labelFrom_ = event.view;
    Repaint();
    return true;
  }
  // Only Shift keeps the selection, for the band to add to.
  if (!event.modifiers.testFlag(Qt::ShiftModifier)) set.ClearSelection(true);
  drag_ = Gesture::Band;
  bandStart_ = bandEnd_ = event.view;
  Repaint();
  return true;
}

void ObjectSelectTool::Drag(const PointerEvent& event) {
  const auto layers = LayersOf(canvas_);
  if (drag_ == Gesture::None || !layers || !layers->IsEditing()) return;
  LayerSet& set = layers->Edit();
  const QPoint at = WholePixel(event.image);
  switch (drag_) {
    case Gesture::Objects:
      if (at == last_) return;
      set.SetEditing(set.Selection().size() == 1 ? set.Selection().front() : kNoObject);
      set.SetMovingSelection(true);
      // Each object stops at the picture's edge on its own; the pointer may go on.
      set.MoveSelected(at - last_, pressFlags_);
      last_ = at;
      moved_ = true;
      break;
    case Gesture::Handle:
      if (!set.IsSelected(handleOwner_)) return;
      if (Mobj* object = set.Find(handleOwner_)) {
        object->MoveHandle(handle_, ClampToBox(at, set.ImageRect()), pressFlags_);
        moved_ = true;
      }
      break;
    case Gesture::Part:
      if (at == last_ || set.Selection().size() != 1) return;
      if (Mobj* object = set.Find(set.Selection().front())) {
        set.SetEditing(set.Selection().front());
        set.SetMovingSelection(true);
        object->MovePart(part_, at - last_, pressFlags_);
        last_ = at;
        moved_ = true;
      }
      break;
    case Gesture::Label:
      // The label under the press, which need not be the first selected object's.
      if (!set.IsSelected(handleOwner_)) return;
      if (Mobj* object = set.Find(handleOwner_)) {
        // The label moves by whole image pixels: what it did not follow, a step shorter than a pixel at a high
        // zoom or one past the edge, is kept for the next move, so that a slow drag still carries it. Where it
        // stands is kept to the fraction of a view pixel, so that at a zoom such as 150 % it keeps up with the
        // pointer instead of falling behind by a rounding at every step.
        const QPoint ahead = (QPointF(event.view) - labelFrom_).toPoint();
        if (ahead.isNull()) return;
        const QPoint moved = object->MoveLabel(ahead, label_);
        if (moved.isNull()) return;
        labelFrom_ += QPointF(moved) * set.View().zoom.Factor();
        set.LayoutLabels(QFontMetricsF(set.Display().labelFont));
        moved_ = true;
      }
      break;
    case Gesture::GroupLabel: {
      // As an object's label: it stops at the picture's edge, and what it could not follow is kept for the way back.
      QPoint ahead = (QPointF(event.view) - labelFrom_).toPoint();
      if (ahead.isNull() || label_ < 0) return;
      const QPoint moved = set.MoveGroupLabel(ahead, label_);
      if (moved.isNull()) return;
      labelFrom_ += QPointF(moved) * set.View().zoom.Factor();
      set.LayoutLabels(QFontMetricsF(set.Display().labelFont));
      moved_ = true;
      break;
    }
    case Gesture::Band: bandEnd_ = event.view; break;
    case Gesture::None: break;
  }
  Repaint();
}

void ObjectSelectTool::Release(const PointerEvent& event) {
  const auto layers = LayersOf(canvas_);
  const Gesture ended = std::exchange(drag_, Gesture::None);
  if (!layers || !layers->IsEditing()) return;
  LayerSet& set = layers->Edit();
  set.SetEditing(kNoObject);
  set.SetMovingSelection(false);
  if (ended == Gesture::Band) {
    bandEnd_ = event.view;
    const QRect band = QRect(bandStart_, bandEnd_).normalized();
    // Ctrl at the release takes the objects inside alone, without the rest of their groups.
    if (band.width() > 1 || band.height() > 1) set.SelectInRect(band, !(event.modifiers & Qt::ControlModifier));
  }
  if (!moved_ && set.Selection() == selectionBefore_) return layers->Abort();
  // A change of the selection alone is no step to undo.
  layers->Commit(moved_ ? Tr("ids_undomoveobjects") : QString());
}

std::optional<QCursor> ObjectSelectTool::Hover(const PointerEvent& event) {
  const auto layers = LayersOf(canvas_);
  const auto set = layers ? layers->Layers() : nullptr;
  if (!set) return std::nullopt;
  if (const auto [owner, handle] = HandleUnder(*set, event.image); owner != kNoObject) {
    return QCursor(set->Find(owner)->HandleCursor(handle));
  }
  if (set->HitTestObjects(event.image) || set->HitTestLabels(event.view) || set->HitTestGroupLabels(event.view) >= 0) {
    return QCursor(Qt::SizeAllCursor);
  }
  return QCursor(Qt::ArrowCursor);
}

bool ObjectSelectTool::KeyPress(const QKeyEvent& event) { return EditKey(event); }

void ObjectSelectTool::Cancel() {
  drag_ = Gesture::None;
  if (const auto layers = LayersOf(canvas_)) layers->Abort();
}

void RegisterObjectSelection(Shell& shell) {
  shell.AddTool({.id = kSelectToolId,
                 .text = "ids_cmdselectobjects",
                 .icon = "measure-select",
                 .group = kMeasureToolGroup,
                 .make = [](ToolContext& context) -> std::unique_ptr<Overlay> {
                   return std::make_unique<ObjectSelectTool>(context.canvas, context.shell);
                 }});
  // The measurement tool chosen last, for every window alike, as the tool in use is.
  auto lastMaking = std::make_shared<QString>();
  QObject::connect(&shell, &Shell::ToolChosen, &shell, [&shell, lastMaking](const QString& id) {
    if (id != kSelectToolId && IsMeasureTool(shell, id)) *lastMaking = id;
  });
  QObject::connect(&shell, &Shell::WindowAdded, &shell,
                   [&shell, lastMaking](DocumentWindow* window) { AttachToolSwitch(shell, window, lastMaking); });
  const auto layersOfActive = [&shell]() -> std::shared_ptr<LayerSetOverlay> {
    auto* window = shell.ActiveWindowAs<ImageWindow>();
    return window ? LayersOf(window->Canvas()) : nullptr;
  };
  for (const OrderCommand& order : kOrderCommands) {
    shell.AddCommand({.id = order.id,
                      .text = order.text,
                      .icon = order.icon,
                      .group = "measure.order",
                      .run =
                          [layersOfActive, apply = order.apply, text = order.text] {
                            const auto layers = layersOfActive();
                            if (!layers) return;
                            (layers->Edit().*apply)();
                            layers->Commit(PlainText(Tr(text)));
                          },
                      .enabled =
                          [layersOfActive] {
                            const auto layers = layersOfActive();
                            const auto set = layers ? layers->Layers() : nullptr;
                            return set && set->CanReorderSelection();
                          }});
  }
}

}  // namespace skylarq
