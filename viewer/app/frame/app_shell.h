#pragma once

#include "viewer/app/frame/main_frame.h"
#include "viewer/view/shell.h"

namespace skylarq {

/// The shell behind the features' interface. Make one, let the features register with it, then `Start` it.
class AppShell : public Shell {
 public:
  AppShell();
  ~AppShell() override;

  /// Builds the main window from what has been registered, and shows it.
  void Start();
  MainFrame& Frame() { return *frame_; }

  QWidget* MainWindow() override { return frame_.get(); }
  void ShowPane(const QString& id) override;
  bool IsFullScreen() const override { return frame_->IsFullScreenOn(); }
  QSize WorkArea() const override { return frame_->Area().size(); }

  DocumentWindow& AddWindow(std::unique_ptr<DocumentWindow> window,
                            Activation activation = Activation::Activate) override;
  QList<DocumentWindow*> Windows() const override { return frame_->Area().Windows(); }
  DocumentWindow* ActiveWindow() const override { return frame_->Area().Active(); }
  void ActivateWindow(DocumentWindow& window) override { frame_->Area().Activate(&window); }
  bool CloseWindow(DocumentWindow& window, SavePrompt prompt = SavePrompt::Ask) override;

  void OpenPath(const QString& path) override;
  void AddRecentFile(const QString& path) override;

 private:
  void FollowSettings();
  void TrackFile(ImageDocument& document);
  void Discard(DocumentWindow& window);

  std::unique_ptr<MainFrame> frame_;
  bool isAdding_ = false;  ///< a window is being placed, before the features have seen it
};

}  // namespace skylarq
