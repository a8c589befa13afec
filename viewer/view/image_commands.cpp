/*
 * Registers with the shell what a picture window needs: the hook that creates one, the zoom steps,
 * the pan and select tools, and the Edit commands. Each command looks up the active window when it
 * is run or queried, so one registration serves whichever tab is in front. Edit commands go first
 * to an edit target that takes them and otherwise to the picture. The `run` callbacks for a
 * picture dereference the active window unchecked, so they may be called only while `enabled`
 * holds.
 */
#include "viewer/view/image_commands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "viewer/base/image_convert.h"
#include "viewer/document/annotations.h"
#include "viewer/view/edit_target.h"
#include "viewer/view/image_window.h"
#include "viewer/view/rectangle_overlay.h"

namespace skylarq {
namespace {

std::unique_ptr<DocumentWindow> CreateImageWindow(Shell& shell, DocumentPtr document, std::optional<Zoom> zoom) {
  // Read before the document is moved into the window below; a document without an image yet
  // counts as 1 by 1, so that a fit can still be computed.
  const QSize size = document->Image() ? document->Image()->Size() : QSize(1, 1);
  auto window = std::make_unique<ImageWindow>(shell, std::move(document));
  // The fit is worked out once and set as a plain zoom, so the picture does not go on refitting
  // when the window is resized, as it would after `Fit`.
  window->Canvas().SetZoom(zoom.value_or(ComputeFitZoom(size, shell.WorkArea(), true)), QPointF());
  return window;
}

/// The active window if it shows a picture.
ImageWindow* PictureWindow(const Shell& shell) {
  auto* window = shell.ActiveWindowAs<ImageWindow>();
  return window && window->CurrentZoom() ? window : nullptr;
}

void AddZoomStepCommand(Shell& shell, Command command, bool larger) {
  const auto zoom = [&shell] { return shell.ActiveWindow() ? shell.ActiveWindow()->CurrentZoom() : std::nullopt; };
  command.run = [&shell, zoom, larger] { shell.ActiveWindow()->SetZoom(NextZoomStep(*zoom(), larger)); };
  // At the last step `NextZoomStep` gives back the zoom it was given, which disables the command;
  // so does a window that has no zoom.
  command.enabled = [zoom, larger] { return zoom() && NextZoomStep(*zoom(), larger) != zoom(); };
  shell.AddCommand(std::move(command));
}

/// Draws the window's selection anew wherever a drag starts; the selection itself paints it.
class SelectTool : public Overlay {
 public:
  // Keeps a reference into the window, so the selection overlay must outlive this tool.
  explicit SelectTool(ImageWindow& window) : selection_(window.SelectionOverlay()) {}

  void Paint(QPainter&, const PaintContext&) override {}
  bool Press(const PointerEvent& event) override { return selection_.PressAnywhere(event); }
  void Drag(const PointerEvent& event) override { selection_.Drag(event); }
  void Release(const PointerEvent& event) override { selection_.Release(event); }
  std::optional<QCursor> Hover(const PointerEvent& event) override { return selection_.HoverAnywhere(event); }
  // The canvas calls this when another tool replaces this one, so a drag in progress is given up
  // in the selection too.
  void Cancel() override { selection_.Cancel(); }

 private:
  RectangleOverlay& selection_;
};

/// The whole image takes what is drawn on it along, so that pasting it as new keeps that; a part does not, since the
/// annotations lie where the whole image puts them.
void CopyToClipboard(Shell& shell, const ImageWindow& window) {
  // Must not be null: the size is read from it below, and `edit.copy` is enabled only when there
  // is an image.
  const SharedImage& image = window.Canvas().Image();
  const bool whole = window.Selection().isEmpty();
  auto data = std::make_unique<QMimeData>();
  // An empty selection stands for the whole image. `copy` makes pixels of its own, so the
  // clipboard does not depend on the document's image afterwards.
  data->setImageData(ToQImage(image).copy(whole ? QRect({}, image->Size()) : window.Selection()));
  if (const DocumentPtr& document = window.Document(); whole && document) {
    const QByteArray annotations =
        shell.Service<AnnotationCodecs>().EncodeAll(document->AllAnnotations(), document->PictureContext());
    // With nothing to encode the format is left off, so its presence means that there are
    // annotations.
    if (!annotations.isEmpty()) data->setData(kAnnotationsMimeType, annotations);
  }
  // The clipboard takes ownership of the data, hence `release`.
  QGuiApplication::clipboard()->setMimeData(data.release());
}

}  // namespace

// The callbacks keep `shell` by reference, so it must outlive them.
void RegisterImageView(Shell& shell) {
  shell.Hooks().createImageWindow = std::bind_front(CreateImageWindow, std::ref(shell));

  AddZoomStepCommand(
      shell, {.id = "view.zoomin", .text = "ids_cmdzoomin", .icon = "zoom-in", .shortcut = "Ctrl++; Ctrl+="}, true);
  AddZoomStepCommand(shell, {.id = "view.zoomout", .text = "ids_cmdzoomout", .icon = "zoom-out", .shortcut = "Ctrl+-"},
                     false);
  // Has no `make`, since the canvas itself pans on a press that no overlay takes.
  shell.AddTool({.id = "pan", .text = "ids_cmdpan", .icon = "pan", .group = "view.tools"});
  shell.AddTool({.id = "select",
                 .text = "ids_cmdselect",
                 .icon = "select",
                 .group = "view.tools",
                 .make = [](ToolContext& context) { return std::make_unique<SelectTool>(context.window); }});
  // Choosing either starts afresh, as it always has.
  QObject::connect(&shell, &Shell::ToolChosen, &shell, [&shell](const QString& id) {
    // Other tools leave the selection as it is.
    if (ImageWindow* window = PictureWindow(shell); window && (id == "pan" || id == "select")) window->SetSelection({});
  });

  using Edit = EditTarget::Edit;
  // An edit target in front takes the command; a picture has it otherwise.
  const auto run = [&shell](Edit edit, auto onPicture) {
    // `edit` and `onPicture` are captured by value because the command outlives this call. The
    // target is looked up on each run, as the active window and its tool change.
    return [&shell, edit, onPicture] {
      if (EditTarget* target = ActiveEditTarget(shell, edit)) {
        target->RunEdit(edit);
      } else {
        onPicture();
      }
    };
  };
  // Uses the same lookup as `run`, so the one that answers whether the command is possible is the
  // one that would carry it out. A target that takes the edit but cannot do it now disables the
  // command; the picture is not asked instead.
  const auto enabled = [&shell](Edit edit, auto onPicture) {
    return [&shell, edit, onPicture] {
      const EditTarget* target = ActiveEditTarget(shell, edit);
      return target ? target->CanEdit(edit) : onPicture();
    };
  };
  shell.AddCommand({.id = "edit.selectall",
                    .text = "ids_cmdselectall",
                    .shortcut = "Ctrl+A",
                    .run = run(Edit::SelectAll,
                               [&shell] {
                                 ImageWindow& window = *PictureWindow(shell);
                                 // In image pixels from the top left corner: a 640 by 480 picture
                                 // gets a selection at 0, 0 of 640 by 480, whatever the zoom.
                                 window.SetSelection({{}, window.Canvas().View().ImageSize()});
                               }),
                    .enabled = enabled(Edit::SelectAll, [&shell] { return PictureWindow(shell) != nullptr; })});
  shell.AddCommand({.id = "edit.selectnone",
                    .text = "ids_cmdselectnone",
                    .shortcut = "Ctrl+D",
                    .run = run(Edit::SelectNone, [&shell] { PictureWindow(shell)->SetSelection({}); }),
                    .enabled = enabled(Edit::SelectNone, [&shell] {
                      return PictureWindow(shell) && !PictureWindow(shell)->Selection().isEmpty();
                    })});
  shell.AddCommand({.id = "edit.copy",
                    .text = "ids_cmdcopy",
                    .icon = "copy",
                    .shortcut = "Ctrl+C",
                    .run = run(Edit::Copy, [&shell] { CopyToClipboard(shell, *PictureWindow(shell)); }),
                    .enabled = enabled(Edit::Copy, [&shell] {
                      return PictureWindow(shell) && PictureWindow(shell)->Canvas().Image();
                    })});
  // A picture has no cut or delete of its own, so these two commands are enabled only by an edit
  // target, and `none` merely fills the place of the picture's action.
  const auto none = [] {};
  const auto never = [] { return false; };
  shell.AddCommand({.id = "edit.cut",
                    .text = "ids_cmdcut",
                    .shortcut = "Ctrl+X",
                    .run = run(Edit::Cut, none),
                    .enabled = enabled(Edit::Cut, never)});
  shell.AddCommand({.id = "edit.delete",
                    .text = "ids_cmddelete",
                    .icon = "delete",
                    .run = run(Edit::Delete, none),
                    .enabled = enabled(Edit::Delete, never)});
}

}  // namespace skylarq
