#pragma once

#include <mutex>

#include "viewer/panes/histogram_ctrl.h"
#include "viewer/panes/histogram_pacing.h"
#include "viewer/view/document_pane.h"
#include "viewer/view/live_video.h"

class QGridLayout;
class QToolButton;

namespace skylarq {

/// Shows the histogram of the active window. An SDK camera counts its own frames, at their full depth; every other
/// picture is counted in the background. Nothing is counted while the pane is hidden.
class HistogramPane : public DocumentPane {
  Q_OBJECT

 public:
  HistogramPane(Shell& shell, QWidget* parent);
  ~HistogramPane() override;

  HistogramCtrl& Control() const { return *control_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  struct Button {
    QToolButton* button;
    std::function<bool()> enabled;
  };

  void BuildToolBar();
  QToolButton* AddButton(const char* icon, const QString& tip, std::function<void()> run,
                         std::function<bool()> enabled);
  void UpdateButtons();
  void ShowOptions();
  void Export();

  void Follow(ImageDocument* document) override;
  /// Takes the camera's own counts while its window is the active one and the pane is shown, or counts the picture.
  void FollowActiveWindow();
  void AttachCamera(orvex::ICam* camera);
  /// Asks the attached camera for its histograms, or tells it to stop counting them.
  void AskCamera(bool asked);
  static void OnCameraHistogram(const unsigned* counts, unsigned format, void* context);
  /// Shows what came since the last time, and asks for the next histogram if the camera has stopped.
  void ShowCameraHistogram();
  void CountImage();
  void Show(Histogram histogram);
  bool IsFrozen() const;

  Shell& shell_;
  HistogramCtrl* control_;
  QGridLayout* toolBar_;
  std::vector<Button> buttons_;
  QToolButton* pause_ = nullptr;
  bool shown_ = false;

  std::weak_ptr<const ImageDib> counted_;
  bool counting_ = false;

  orvex::ICam* camera_ = nullptr;
  bool asked_ = false;
  QTimer cameraTimer_;
  std::mutex arrivedMutex_;
  std::optional<Histogram> arrived_;
  HistogramPacing pacing_;
};

void RegisterHistogramPane(Shell& shell);

}  // namespace skylarq
