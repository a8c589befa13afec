#pragma once

#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <vector>

#include "viewer/camera/camera_group.h"
#include "viewer/camera/pane_menu.h"
#include "viewer/view/live_video.h"

namespace skylarq {

namespace camera {

/// One collapsible group of the pane: a caption that folds it, and its body.
class GroupSection : public QWidget {
 public:
  /// `folded` hears of every fold and unfold.
  GroupSection(const GroupSpec& spec, CameraGroup* body, std::function<void()> folded, QWidget* parent = nullptr);

  GroupId Id() const { return id_; }
  CameraGroup& Body() const { return *body_; }
  QToolButton& Caption() const { return *caption_; }
  bool IsCollapsed() const { return body_->isHidden(); }
  void SetCollapsed(bool collapsed);
  /// Scrolls the pane so that as much of the group shows as fits, from its caption down.
  void ScrollIntoView();

 private:
  GroupId id_;
  QToolButton* caption_;
  CameraGroup* body_;
  std::function<void()> folded_;
};

/// The docked pane that controls the camera of the live window, one group per feature that the camera has. The
/// groups are made from the table when a camera starts, before anything else hears of it, and go when it stops.
// Its own meta-object lets the pane be told from the other scroll areas of the window.
class CameraPane : public QScrollArea {
  Q_OBJECT

 public:
  CameraPane(Shell& shell, QWidget* parent = nullptr);

  /// The groups of the camera that the pane controls.
  const std::vector<GroupSection*>& Sections() const { return sections_; }
  /// Without a camera, the captions of the last camera's groups, disabled.
  const std::vector<GroupSection*>& LastLayout() const { return lastLayout_; }
  GroupSection* Section(GroupId id) const;
  template <typename T>
  T* Group() const {
    for (GroupSection* section : sections_) {
      if (auto* group = dynamic_cast<T*>(&section->Body())) return group;
    }
    return nullptr;
  }

  /// Every group reads the camera again.
  void ReloadAll();
  /// Folds or opens every group, and remembers it.
  void SetAllCollapsed(bool collapsed);
  /// The SDK camera that the pane controls, if it does.
  orvex::ICam* SdkCamera() const;
  /// The id by which the camera was opened; empty without one.
  QString DeviceId() const;
  const std::vector<TemperatureSample>& Temperatures() const { return temperatures_; }
  /// Never narrower than its groups need, so that no text in them is cut.
  QSize minimumSizeHint() const override;

 signals:
  /// A camera was given a new name, so the list of cameras is out of date.
  void CamerasRenamed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void Attach(LiveSession* session);
  void Detach();
  /// Shows over the live picture the rectangles of the open groups that work in one.
  void UpdateAreas();
  bool UsesAutomaticExposure() const;
  /// The snap and record buttons of a UVC family device.
  void OnDeviceButtons(unsigned pressed);
  bool BalancesByItself() const;
  void ClearGroups();
  void ShowLastLayout();
  void ClearLastLayout();
  void Build();
  void OnFailed();
  bool NeedsStillCapture() const;

  Shell& shell_;
  QWidget* content_;
  QLabel* message_;
  LiveSession* session_ = nullptr;
  CameraTraits traits_;
  std::vector<GroupSection*> sections_;
  std::vector<GroupSection*> lastLayout_;
  std::vector<TemperatureSample> temperatures_;
  bool triggered_ = false;
  int deviceType_ = -1;       ///< of the layout shown
  bool recordAsked_ = false;  ///< until the recording starts or stops
};

}  // namespace camera

void RegisterCameraPane(Shell& shell);

}  // namespace skylarq
