/*
 * Wires object counting into the shell: its commands, two tools and the result pane. Commands look
 * up the active window and its count each time they run or are asked whether they are enabled, so
 * nothing here remembers which picture is being counted. The pane is the one shared piece of
 * state, kept in a service so that the export commands can reach it once it exists. Signal
 * connections at the end keep the split tool and the count region in step with the active window,
 * the document's layers and the selection.
 */
#include "viewer/count/count.h"

#include <QPointer>

#include "viewer/count/count_dialogs.h"
#include "viewer/count/count_engine.h"
#include "viewer/count/count_pane.h"
#include "viewer/count/manual_count.h"
#include "viewer/document/image_document.h"
#include "viewer/view/image_window.h"
#include "viewer/view/shell.h"
#include "viewer/view/tool.h"

namespace skylarq {
namespace {

constexpr const char* kGroup = "process.count";

/// Draws the line that splits objects, and splits them when the button is let go.
class SplitTool : public Overlay {
 public:
  SplitTool(CountEngine& engine, ImageDocument& document) : engine_(engine), document_(document) {}

  void Paint(QPainter& painter, const PaintContext& context) override {
    // `from_` holds a value only between a press and its release or cancel, so without a drag
    // there is nothing to draw.
    if (!from_ || context.burning) return;
    QPen pen(Qt::yellow, 1);
    // A cosmetic pen stays one pixel wide whatever scale the painter has.
    pen.setCosmetic(true);
    painter.setPen(pen);
    // Half a pixel is added so that the line runs between pixel centres: pixel (10, 20) is drawn
    // from (10.5, 20.5), scaled to the view.
    painter.drawLine(context.Scaled(QPointF(*from_) + QPointF(0.5, 0.5)),
                     context.Scaled(QPointF(to_) + QPointF(0.5, 0.5)));
  }
  bool Press(const PointerEvent& event) override {
    // Without a count there is nothing to split, so the press is not taken and no drag begins.
    if (event.button != Qt::LeftButton || !CountEngine::StateOf(&document_)) return false;
    from_ = to_ = WholePixel(event.image);
    Repaint();
    return true;
  }
  void Drag(const PointerEvent& event) override {
    to_ = WholePixel(event.image);
    Repaint();
  }
  void Release(const PointerEvent& event) override {
    if (!from_) return;
    // The exchange empties `from_` before the repaint, so the line is gone from view by the time
    // the objects are split. The end point comes from the release itself, not from the last drag.
    const QPoint from = *std::exchange(from_, std::nullopt);
    Repaint();
    engine_.Split(document_, from, WholePixel(event.image));
  }
  void Cancel() override {
    from_.reset();
    Repaint();
  }

 private:
  CountEngine& engine_;
  ImageDocument& document_;
  std::optional<QPoint> from_;
  QPoint to_;
};

/// Gives a click's colour to the colour cube of the window's automatic count.
class PickTool : public Overlay {
 public:
  explicit PickTool(ImageWindow& window) : window_(&window) {}

  void Paint(QPainter&, const PaintContext&) override {}
  bool Press(const PointerEvent& event) override {
    // The dialog is looked up at each press rather than kept, because it deletes itself when
    // closed while the tool may still be chosen.
    CountAutoDialog* dialog = window_ ? CountAutoDialog::Of(*window_) : nullptr;
    if (event.button != Qt::LeftButton || !dialog) return false;
    dialog->PickColour(WholePixel(event.image));
    return true;
  }
  std::optional<QCursor> Hover(const PointerEvent&) override { return QCursor(Qt::CrossCursor); }

 private:
  QPointer<ImageWindow> window_;
};

/// What the commands share: the pane, once it is made.
struct CountFeature {
  // Becomes null by itself when the pane is destroyed, and is null until the pane is first
  // created; its users test it each time.
  QPointer<CountPane> pane;
};

// The window that an automatic count may work on, or null. It decides both whether the command is
// enabled and whether it runs, so the two cannot disagree.
ImageWindow* CountWindow(Shell& shell) {
  auto* window = shell.ActiveWindowAs<ImageWindow>();
  if (!window || !CountEngine::CanCount(window->Document().get())) return nullptr;
  // A manual count in progress keeps a picture without a count from starting one.
  const bool counted = CountEngine::StateOf(window->Document().get()) != nullptr;
  return counted || !ManualCountDialog::Of(*window) ? window : nullptr;
}

std::shared_ptr<const CountState> ActiveCount(Shell& shell) {
  return CountEngine::StateOf(shell.ActiveDocument().get());
}

/// The split tool gives way to panning once the active picture has no count to split: its count was undone, or
/// another picture came to the front. Its command is off then, so it could not be switched off where it is shown.
void LeaveSplitWithoutCount(Shell& shell) {
  if (shell.ActiveTool() == kCountSplitTool && !ActiveCount(shell)) shell.ChooseTool(QStringLiteral("pan"));
}

void OpenAutoCount(Shell& shell) {
  ImageWindow* window = CountWindow(shell);
  if (!window) return;
  // A window has at most one of these dialogs; a second call brings the open one to the front and
  // keeps its settings.
  if (CountAutoDialog* open = CountAutoDialog::Of(*window)) {
    open->raise();
    return;
  }
  shell.CancelTools();
  CloseCountDialogs(shell);
  // The objects and their total are in the pane, which starts hidden: without it a count shows no number.
  shell.ShowPane(QStringLiteral("count"));
  // The dialog's constructor already runs a first count, so the pane is asked for before it.
  // Nobody has to delete the dialog: it does so itself on closing.
  auto* dialog = new CountAutoDialog(shell, *window);
  dialog->show();
}

}  // namespace

void RegisterCount(Shell& shell) {
  // The callbacks below outlive this function. They may hold these references because they refer
  // to the shell's services, not to local variables.
  CountEngine& engine = shell.Service<CountEngine>();
  CountFeature& feature = shell.Service<CountFeature>();
  const auto counted = [&shell] { return ActiveCount(shell) != nullptr; };
  const auto hasRows = [&feature] { return feature.pane && !feature.pane->Table().rows.empty(); };
  const auto notPhases = [&shell] {
    const auto state = ActiveCount(shell);
    // An existing count answers with the scenario it was made with; the stored setting speaks only
    // when the active picture has none.
    const auto scenario =
        state ? state->segmentation.Globals().scenario : static_cast<pixwerk::CountScenario>(kCountScenario.Get());
    return scenario != pixwerk::CountScenario::Phases;
  };

  shell.AddCommand({.id = "count.auto",
                    .text = "ids_cmdcountauto",
                    .icon = "target",
                    .group = kGroup,
                    .modes = Modes::Microscopy,
                    .run = [&shell] { OpenAutoCount(shell); },
                    .enabled = [&shell] { return CountWindow(shell) != nullptr; }});
  RegisterManualCount(shell);
  // The count.split command below switches this tool on and off; the pick tool after it is chosen
  // by the automatic count's dialog.
  shell.AddTool(
      {.id = kCountSplitTool,
       .text = "ids_objsplit",
       .modes = Modes::Microscopy,
       .make = [&engine](ToolContext& context) { return std::make_unique<SplitTool>(engine, context.document); },
       .offered = false});
  shell.AddTool({.id = kCountPickTool,
                 .text = "ids_countpick",
                 .modes = Modes::Microscopy,
                 .make = [](ToolContext& context) -> std::unique_ptr<Overlay> {
                   return std::make_unique<PickTool>(context.window);
                 },
                 .offered = false});
  shell.AddCommand({.id = "count.split",
                    .text = "ids_objsplit",
                    .icon = "edit",
                    .group = kGroup,
                    .modes = Modes::Microscopy,
                    .run =
                        [&shell] {
                          // A second use of the command goes back to panning, so the command works
                          // as a switch.
                          shell.ChooseTool(shell.ActiveTool() == kCountSplitTool ? QStringLiteral("pan")
                                                                                 : QString(kCountSplitTool));
                        },
                    .enabled = [counted, notPhases] { return counted() && notPhases(); },
                    .checked = [&shell] { return shell.ActiveTool() == kCountSplitTool; }});
  shell.AddCommand({.id = "count.region",
                    .text = "ids_countroi",
                    .icon = "crop",
                    .group = kGroup,
                    .modes = Modes::Microscopy,
                    .run =
                        [&shell, &engine] {
                          auto* window = shell.ActiveWindowAs<ImageWindow>();
                          const auto state = ActiveCount(shell);
                          if (!window || !state) return;
                          // The region is toggled from the state of the count itself. Switched on
                          // with nothing selected, it also brings up the selection tool; the
                          // selection then drawn reaches the engine through the SelectionChanged
                          // connection below.
                          const bool on = !state->regionOn;
                          engine.SetRegion(*window->Document(), on, window->Selection());
                          if (on && window->Selection().isEmpty() && shell.ActiveTool() != "select")
                            shell.ChooseTool(QStringLiteral("select"));
                        },
                    .enabled = counted,
                    .checked =
                        [&shell] {
                          const auto state = ActiveCount(shell);
                          return state && state->regionOn;
                        }});
  // This command and count.categories are the two sides of one setting: each sets its own value,
  // and exactly one of them is checked.
  shell.AddCommand({.id = "count.objects",
                    .text = "ids_object",
                    .icon = "list",
                    .group = kGroup,
                    .modes = Modes::Microscopy,
                    .run = [] { kCountObjectLayout.Set(true); },
                    .enabled = notPhases,
                    .checked = [] { return kCountObjectLayout.Get(); }});
  shell.AddCommand({.id = "count.categories",
                    .text = "ids_cate",
                    .icon = "layers",
                    .group = kGroup,
                    .modes = Modes::Microscopy,
                    .run = [] { kCountObjectLayout.Set(false); },
                    .enabled = notPhases,
                    .checked = [] { return !kCountObjectLayout.Get(); }});
  // Both exports need rows in the pane's table, so they stay disabled until the pane has been
  // created and filled.
  shell.AddCommand({.id = "count.exportworkbook",
                    .text = "ids_exportexcel",
                    .icon = "export",
                    .group = kGroup,
                    .modes = Modes::Microscopy,
                    .run =
                        [&feature] {
                          if (feature.pane) feature.pane->ExportAndOpenWorkbook();
                        },
                    .enabled = hasRows});
  shell.AddCommand({.id = "count.exportcsv",
                    .text = "ids_exportcsv",
                    .icon = "export",
                    .group = kGroup,
                    .modes = Modes::Microscopy,
                    .run =
                        [&feature] {
                          if (feature.pane) feature.pane->Export();
                        },
                    .enabled = hasRows});
  shell.AddCommand({.id = "count.settings",
                    .text = "ids_cmdcountsettings",
                    .icon = "preferences",
                    .group = kGroup,
                    .modes = Modes::Microscopy,
                    .run = [&shell, &engine] {
                      CountSettingsDialog dialog(shell.MainWindow());
                      if (dialog.exec() != QDialog::Accepted) return;
                      // The dialog has stored the settings by now. Only the active picture's
                      // count, if it has one, is brought up to date with them here.
                      if (const DocumentPtr document = shell.ActiveDocument(); CountEngine::StateOf(document.get()))
                        engine.ApplyGlobals(*document);
                    }});
  shell.AddPane({.id = "count",
                 .title = "ids_panecount",
                 .icon = "target",
                 .area = Qt::BottomDockWidgetArea,
                 .modes = Modes::Microscopy,
                 .shownAtFirst = false,
                 .create = [&shell, &feature](QWidget* parent) {
                   feature.pane = new CountPane(shell, parent);
                   return feature.pane.data();
                 }});
  // The engine is the context object, so the connection ends with it as well as with the shell.
  QObject::connect(&shell, &Shell::ActiveWindowChanged, &engine, [&shell] { LeaveSplitWithoutCount(shell); });
  // A count region follows the selection while it is on.
  QObject::connect(&shell, &Shell::WindowAdded, &engine, [&shell, &engine](DocumentWindow* window) {
    auto* image = qobject_cast<ImageWindow*>(window);
    if (!image || !image->Document()) return;
    // A change of layers can take the count away, as an undo does, without any change of window;
    // hence this second trigger.
    QObject::connect(image->Document().get(), &ImageDocument::LayersChanged, &engine,
                     [&shell] { LeaveSplitWithoutCount(shell); });
    // Holding the bare `image` pointer is sound because it is also the sender: when it is
    // destroyed, the connection goes too.
    QObject::connect(image, &ImageWindow::SelectionChanged, &engine, [&engine, image] {
      const auto state = CountEngine::StateOf(image->Document().get());
      // The region is only moved here, never switched on: with it off, a new selection leaves the
      // count alone.
      if (state && state->regionOn) engine.SetRegion(*image->Document(), true, image->Selection());
    });
  });
}

}  // namespace skylarq
