/*
 * Keeps what the features register and answers questions about the open windows, while a derived
 * class supplies the windows themselves. Panes, tools and preference pages for another mode are
 * dropped on registration, so the later lookups never meet them. The id of the active tool is the
 * one state that the windows share: choosing a tool or adding a window leads to `RemakeTool`,
 * which builds a separate instance for each image window. Services go last, through
 * `DestroyServices`.
 */
#include "viewer/view/shell.h"

#include <algorithm>

#include "viewer/base/app_settings.h"
#include "viewer/view/image_window.h"

namespace skylarq {
namespace {

QString ToolCommand(const QString& toolId) { return "tool." + toolId; }

}  // namespace

Shell::Shell() {
  // A job that starts or ends changes what may run, which the commands show at once, as after the user's input.
  connect(&jobs_, &JobList::Changed, &commands_, &CommandRegistry::PollSoon);
  connect(this, &Shell::WindowAdded, this, [this](DocumentWindow* window) {
    if (auto* imageWindow = dynamic_cast<ImageWindow*>(window)) RemakeTool(*imageWindow);
  });
  connect(this, &Shell::WindowClosing, this, [](DocumentWindow* window) {
    if (auto* imageWindow = dynamic_cast<ImageWindow*>(window)) imageWindow->Canvas().CancelTools();
  });
}

void Shell::AddPane(Pane pane) {
  if (IsCurrentMode(pane.modes)) panes_.push_back(std::move(pane));
}

void Shell::AddTool(Tool tool) {
  if (!IsCurrentMode(tool.modes)) return;
  // Copied, because the command's lambdas need the id long after `tool` has been moved into the
  // list.
  const QString id = tool.id;
  // A tool chosen before any image is open is the one that the first image opens with.
  if (tool.offered) {
    AddCommand({.id = ToolCommand(id),
                .text = tool.text,
                .icon = tool.icon,
                .group = tool.group,
                .shortcut = tool.shortcut,
                .run =
                    [this, id] {
                      ChooseTool(id);
                      emit ToolChosen(id);
                    },
                .checked = [this, id] { return activeTool_ == id; }});
  }
  // Only an offered tool can become the first active one; the others join the list too, and
  // `ChooseTool` takes them by id.
  if (activeTool_.isEmpty() && tool.offered) activeTool_ = id;
  tools_.push_back(std::move(tool));
}

void Shell::ChooseTool(const QString& id) {
  if (std::ranges::none_of(tools_, [&](const Tool& tool) { return tool.id == id; })) return;
  // The new id is stored before the loop, since `RemakeTool` reads it from there.
  if (std::exchange(activeTool_, id) != id) {
    for (DocumentWindow* window : Windows()) {
      if (auto* imageWindow = dynamic_cast<ImageWindow*>(window)) RemakeTool(*imageWindow);
    }
  }
}

void Shell::RemakeTool(ImageWindow& window) {
  const auto tool = std::ranges::find(tools_, activeTool_, &Tool::id);
  if (tool == tools_.end() || !window.Document()) return;
  ToolContext context{*this, window, window.Canvas(), *window.Document()};
  // A tool without `make` still replaces the previous one, by leaving the canvas with none.
  window.Canvas().SetTool(tool->make ? tool->make(context) : nullptr);
}

void Shell::AddPreferencePage(PreferencePage page) {
  if (!IsCurrentMode(page.modes)) return;
  // The upper bound puts a page behind those of equal order: with orders 10, 20, 20, 30 a new 20
  // goes to index 3, so equals keep their order of registration.
  const auto place = std::ranges::upper_bound(pages_, page.order, {}, &PreferencePage::order);
  pages_.insert(place, std::move(page));
}

StatusValue Shell::StatusOf(DocumentWindow& window, StatusField field) const {
  StatusValue value = window.Status(field);
  const auto source = statusSources_.find(field);
  // The window's own text wins, and the source is called only when that text is empty.
  return value.text.isEmpty() && source != statusSources_.end() ? source->second(window) : value;
}

bool Shell::MayExit() const {
  // Stops at the first guard that refuses, so the later ones are not asked; without guards the
  // answer is yes.
  return std::ranges::all_of(closeGuards_, [](const auto& mayExit) { return mayExit(); });
}

DocumentPtr Shell::ActiveDocument() const {
  const DocumentWindow* window = ActiveWindow();
  return window ? window->Document() : nullptr;
}

DocumentWindow* Shell::LiveWindow() const {
  for (DocumentWindow* window : Windows()) {
    if (window->Kind() == WindowKind::Video) return window;
  }
  return nullptr;
}

DocumentWindow* Shell::WindowOf(const ImageDocument& document) const {
  for (DocumentWindow* window : Windows()) {
    // Compares identity, not content: an equal copy of the document finds no window.
    if (window->Document().get() == &document) return window;
  }
  return nullptr;
}

QList<DocumentPtr> Shell::StillDocuments() const {
  QList<DocumentPtr> documents;
  for (const DocumentWindow* window : Windows()) {
    if (window->Document() && IsStillKind(window->Document()->Kind())) documents << window->Document();
  }
  return documents;
}

void Shell::FocusActiveWindow() const {
  if (DocumentWindow* window = ActiveWindow()) window->setFocus();
}

DocumentWindow* Shell::OpenImageWindow(DocumentContent content, Activation activation, std::optional<Zoom> zoom) {
  // Checked before `content` is moved from; on null no window has been added.
  if (!hooks_.createImageWindow || !content.image) return nullptr;
  return &AddWindow(hooks_.createImageWindow(MakeDocument(std::move(content)), zoom), activation);
}

DocumentWindow* Shell::OpenCapturedImage(DocumentContent content, std::optional<Zoom> zoom) {
  content.captured = true;
  const Activation activation = settings::kFocusNewCapture.Get() ? Activation::Activate : Activation::Background;
  return OpenImageWindow(std::move(content), activation, zoom);
}

void Shell::DestroyServices() {
  // `Service` lists an object only once its constructor has returned, so the services it asked for
  // there stand before it and outlive it. The list is looked at afresh each round, which also
  // catches a service first made by a destructor.
  while (!services_.empty()) {
    // Taken off the list first, so that its destructor can still reach the services it was built on.
    const std::shared_ptr<void> last = std::move(services_.back().object);
    services_.pop_back();
  }
}

}  // namespace skylarq
