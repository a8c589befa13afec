#pragma once

#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "viewer/base/settings.h"
#include "viewer/libs/pixwerk/profile.h"

class QAction;

namespace skylarq {

class ImageWindow;
class Overlay;
class ProfileGraph;
class ProfileLine;
class Shell;
struct ToolContext;

/// Whether the profile graph shows its line of statistics.
inline const Setting<int> kProfileStatistics{"zizav/Profile/Stat", 1};

/// The tool that draws the profile's line; the profile window chooses it while it is open.
inline constexpr char kProfileTool[] = "profile";
std::unique_ptr<Overlay> MakeProfileLine(ToolContext& context);

/// The line profile of the active still or live picture: a graph of the samples under the line drawn on it, one for
/// each pixel step, at the picture's own depth (a camera's at the depth of the frames it sends). There is one such
/// window, and it follows the active picture.
class ProfileWindow : public QWidget {
  Q_OBJECT

 public:
  /// Shows the open one, or opens it.
  static ProfileWindow& Open(Shell& shell);
  /// Null while it is closed.
  static ProfileWindow* Find(Shell& shell);
  ~ProfileWindow() override;

  std::unique_ptr<ProfileLine> MakeLine(ImageWindow& window);
  /// The samples on show: the last profile, or every one kept while recording.
  const pixwerk::Profile& Shown() const { return shown_; }
  ProfileGraph& Graph() const { return *graph_; }
  bool IsRecording() const;
  void SetRecording(bool on);
  /// Writes what is shown as CSV. False, having said so, when it cannot be written.
  bool ExportTo(const QString& path);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  explicit ProfileWindow(Shell& shell);
  void Follow(ImageWindow* window);
  void LineChanged(ImageWindow& window, QPoint from, QPoint to, bool finished);
  void FrameChanged();
  /// Samples the line of the followed picture again. `keep` adds the profile to the record.
  void Resample(bool keep);
  void Show(pixwerk::Profile profile, bool keep);
  void UpdateActions();
  void Export();
  void GiveBackTool();

  Shell& shell_;
  ProfileGraph* graph_;
  QAction* record_;
  QAction* statistics_;
  QAction* export_;
  QList<QAction*> zoomActions_;
  QAction* reset_;
  QPointer<ImageWindow> window_;
  QMetaObject::Connection frames_;
  pixwerk::Profile shown_;
  QElapsedTimer lastFrame_;
  QString previousTool_;
};

}  // namespace skylarq
