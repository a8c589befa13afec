#pragma once

#include <QWidget>
#include <functional>

#include "viewer/camera/capture_format.h"

class QPushButton;

namespace skylarq {
class Shell;
class LiveSession;
}  // namespace skylarq

namespace skylarq::camera {

/// The snap and record buttons of a camera that runs as video, one of which may save quickly instead, as the shell
/// chooses. They follow what the live view is doing by themselves.
class SnapRecordRow final : public QWidget {
 public:
  /// `takesTrueStill` says whether a snap waits for a still of the camera's own size; none means it never does.
  SnapRecordRow(Shell& shell, LiveSession& session, std::function<bool()> takesTrueStill = {});

  void Update();

 private:
  Shell& shell_;
  LiveSession& session_;
  std::function<bool()> takesTrueStill_;
  const QuickSaveButton quickSave_;
  QPushButton* snap_;
  QPushButton* record_;
  bool recordLatch_ = false;
};

}  // namespace skylarq::camera
