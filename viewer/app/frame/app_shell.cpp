#include "viewer/app/frame/app_shell.h"

#include <QScopedValueRollback>

#include "viewer/app/frame/file_opening.h"
#include "viewer/app/frame/recent_files.h"
#include "viewer/app/frame/setup_commands.h"
#include "viewer/app/frame/window_closer.h"
#include "viewer/app/frame/window_commands.h"
#include "viewer/app/frame/zoom_commands.h"
#include "viewer/base/app_settings.h"
#include "viewer/base/job_threads.h"
#include "viewer/base/sdk_library.h"
#include "viewer/widgets/ui_style.h"

namespace skylarq {

AppShell::AppShell() {
  ApplyUIStyle(settings::UiStyle());
  frame_ = std::make_unique<MainFrame>(*this);
  FollowSettings();

  DocumentArea* area = &frame_->Area();
  connect(area, &DocumentArea::CloseRequested, this, [this](DocumentWindow* window) { CloseWindow(*window); });
  connect(area, &DocumentArea::ActiveChanged, this, [this](DocumentWindow* window) {
    if (window && window->Document()) emit window->Document()->Activated();
    emit ActiveWindowChanged(window);
    // The commands follow at once: a key of the window left that stays enabled until the next poll would match the
    // same key of the one taking over, and Qt runs neither of two. A window being added is polled for once the
    // features have equipped it.
    if (!isAdding_) Commands().Update();
  });
}

AppShell::~AppShell() {
  Commands().StopPolling();
  for (DocumentWindow* window : Windows()) Discard(*window);
  qDeleteAll(frame_->Area().findChildren<DocumentWindow*>(Qt::FindDirectChildrenOnly));
  frame_->Dismantle();
  DestroyServices();
  Jobs().CancelAll();
  // No thread of them is left to end while the program's statics go.
  BackgroundThreads().End();
  if (settings::kClearRecentFiles.Get()) recent_files::Clear();
}

void AppShell::Start() {
  AddOpenCommands(*this);
  AddZoomCommands(*this);
  AddWindowCommands(*this, frame_->Area());
  AddSetupCommands(*this);
  frame_->Build();
  frame_->show();
  if (settings::kStartupCameraPane.Get()) ShowPane("camera");
  emit Started();
}

void AppShell::FollowSettings() {
  settings::kUiStyle.OnChange(this, [] { ApplyUIStyle(settings::UiStyle()); });
  settings::kMaxRecentFiles.OnChange(this, recent_files::Trim);
  settings::kSaveCurrentDirectory.OnChange(this, [] { settings::kCurrentDirectory.Reset(); });

  const auto tellSdk = [] { Sdk().ApplySettings(); };
  settings::kMaxGamma.OnChange(this, tellSdk);
  settings::kFanFollowsCooler.OnChange(this, tellSdk);
  settings::kLimitCoolerTarget.OnChange(this, tellSdk);
  settings::kMinCoolerTarget.OnChange(this, tellSdk);
  tellSdk();
}

void AppShell::ShowPane(const QString& id) {
  if (IsFullScreen()) return;
  frame_->Panes().Show(id);
  FocusActiveWindow();
}

DocumentWindow& AppShell::AddWindow(std::unique_ptr<DocumentWindow> window, Activation activation) {
  CancelTools();
  DocumentWindow* added = window.release();  // the area owns it from here on
  if (added->Document()) TrackFile(*added->Document());
  {
    const QScopedValueRollback adding(isAdding_, true);
    frame_->Area().Add(added, activation == Activation::Activate);
  }
  emit WindowAdded(added);
  Commands().Update();
  return *added;
}

bool AppShell::CloseWindow(DocumentWindow& window, SavePrompt prompt) {
  // The questions run an event loop, in which the window may close for another reason.
  const QPointer<DocumentWindow> guard(&window);
  const auto isOpen = [&] { return guard && Windows().contains(guard); };
  if (isOpen() && !window.QueryClose(prompt)) return false;
  if (isOpen() && prompt == SavePrompt::Ask && !AskSaveModified(*this, window)) return false;
  if (isOpen()) Discard(window);
  return true;
}

void AppShell::Discard(DocumentWindow& window) {
  frame_->Area().Remove(&window);
  emit WindowClosing(&window);
  if (window.Document()) emit window.Document()->Closing();
  window.deleteLater();
}

void AppShell::OpenPath(const QString& path) { OpenPathInWindow(*this, path); }

void AppShell::AddRecentFile(const QString& path) { recent_files::Add(path); }

void AppShell::TrackFile(ImageDocument& document) {
  auto addWhenNew = [&document, known = QString()]() mutable {
    if (document.HasFile() && std::exchange(known, document.Path()) != document.Path()) recent_files::Add(known);
  };
  addWhenNew();
  connect(&document, &ImageDocument::StateChanged, this, addWhenNew);
}

}  // namespace skylarq
