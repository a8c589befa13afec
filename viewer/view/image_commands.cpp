#include "viewer/view/image_commands.h"

#include <QClipboard>
#include <QGuiApplication>

#include "viewer/base/image_convert.h"
#include "viewer/view/image_window.h"

namespace skylarq {
namespace {

std::unique_ptr<DocumentWindow> CreateImageWindow(Shell& shell, DocumentPtr document, std::optional<Zoom> zoom) {
  const QSize size = document->HasImage() ? document->Image()->Size() : QSize(1, 1);
  auto window = std::make_unique<ImageWindow>(shell, std::move(document));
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
  command.enabled = [zoom, larger] { return zoom() && NextZoomStep(*zoom(), larger) != zoom(); };
  shell.AddCommand(std::move(command));
}

void AddToolCommand(Shell& shell, Command command, bool selecting) {
  command.run = [&shell, selecting] {
    ImageWindow& window = *PictureWindow(shell);
    window.Canvas().SetTool(nullptr);
    window.SetSelecting(selecting);
    window.SetSelection({});
  };
  command.enabled = [&shell] { return PictureWindow(shell) != nullptr; };
  command.checked = [&shell, selecting] {
    const ImageWindow* window = PictureWindow(shell);
    return window && !window->Canvas().Tool() && window->IsSelecting() == selecting;
  };
  shell.AddCommand(std::move(command));
}

void CopyToClipboard(const ImageWindow& window) {
  const SharedImage& image = window.Canvas().Image();
  const QRect area = window.Selection().isEmpty() ? QRect({}, image->Size()) : window.Selection();
  QGuiApplication::clipboard()->setImage(ToQImage(image).copy(area));
}

}  // namespace

void RegisterImageView(Shell& shell) {
  shell.Hooks().createImageWindow = std::bind_front(CreateImageWindow, std::ref(shell));

  AddZoomStepCommand(
      shell, {.id = "view.zoomin", .text = "ids_cmdzoomin", .icon = "zoom-in", .shortcut = "Ctrl++; Ctrl+="}, true);
  AddZoomStepCommand(shell, {.id = "view.zoomout", .text = "ids_cmdzoomout", .icon = "zoom-out", .shortcut = "Ctrl+-"},
                     false);
  AddToolCommand(shell, {.id = "tool.pan", .text = "ids_cmdpan", .icon = "pan"}, false);
  AddToolCommand(shell, {.id = "tool.select", .text = "ids_cmdselect", .icon = "select"}, true);

  shell.AddCommand({.id = "edit.selectall",
                    .text = "ids_cmdselectall",
                    .shortcut = "Ctrl+A",
                    .run =
                        [&shell] {
                          ImageWindow& window = *PictureWindow(shell);
                          window.SetSelection({{}, window.Canvas().View().ImageSize()});
                        },
                    .enabled = [&shell] { return PictureWindow(shell) != nullptr; }});
  shell.AddCommand(
      {.id = "edit.selectnone",
       .text = "ids_cmdselectnone",
       .shortcut = "Ctrl+Shift+A",
       .run = [&shell] { PictureWindow(shell)->SetSelection({}); },
       .enabled = [&shell] { return PictureWindow(shell) && !PictureWindow(shell)->Selection().isEmpty(); }});
  shell.AddCommand({.id = "edit.copy",
                    .text = "ids_cmdcopy",
                    .icon = "copy",
                    .shortcut = "Ctrl+C",
                    .run = [&shell] { CopyToClipboard(*PictureWindow(shell)); },
                    .enabled = [&shell] { return PictureWindow(shell) && PictureWindow(shell)->Canvas().Image(); }});
}

}  // namespace skylarq
