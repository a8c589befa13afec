#pragma once

#include <QElapsedTimer>
#include <chrono>

#include "viewer/document/live_session.h"
#include "viewer/view/image_window.h"

namespace skylarq {

/// The window of the camera, the stream or the video file. Its document's image is the current frame, and its
/// document's resolution is the current magnification at the current geometry.
class NoteOverlay;

class LiveWindow : public ImageWindow {
  Q_OBJECT

 public:
  /// Says that it is connecting until it gets its session.
  LiveWindow(Shell& shell, const kavrel::DeviceInfo& device, FrameKind kind);

  /// Null while the source is being opened, and after it has stopped.
  LiveSession* Session() const { return session_; }
  void Attach(LiveSession& session);

  /// Asked before the window closes.
  std::function<bool()> mayClose;
  bool QueryClose(SavePrompt /*prompt*/) override { return !mayClose || mayClose(); }

  /// Shows or hides a rectangle that the user can drag, if the source has it. Dragging sends it to the source.
  void ShowArea(kavrel::Area area, bool shown);
  bool IsAreaShown(kavrel::Area area) const { return areas_.contains(area); }
  /// Reads the rectangles from the source again.
  void RefreshAreas();

  /// The rectangle `Area::Roi` in frame pixels. It is only a proposal until it is applied.
  QRect RoiSelection() const { return roiSelection_; }
  void SetRoiSelection(const QRect& frameRect);
  /// Makes the proposal the camera's region, or goes back to the whole sensor. It tells the user when it cannot.
  bool ApplyRoiFromSelection(bool on);

  /// Shows in the status bar how far a long exposure or a delay has come; times below three seconds show nothing.
  /// With `everyFrame` it starts again with each frame. Zero ends it.
  void StartCountdown(std::chrono::milliseconds total, bool everyFrame);
  /// What follows the camera's name in the status bar, such as "12/100". An empty text removes the owner's note.
  void SetStatusNote(const QString& owner, const QString& text);
  /// Shows a short text over the top of the picture for a while, such as that a lens started to focus by itself:
  /// the user looks at the picture then, not at the status bar. A new note takes the place of the one shown.
  void FlashNote(const QString& text, std::chrono::milliseconds shownFor);
  /// The note shown over the picture, or nothing.
  QString FlashedNote() const;

 signals:
  void RoiSelectionChanged();

 private:
  void Detach();
  void OnGeometryChanged();
  /// Keeps what features drew on the picture on the same place of the scene when the frames change their geometry.
  void KeepAnnotationsOnScene(const kavrel::VideoGeometry& before);
  void SendArea(kavrel::Area area);
  void StackAreaLabels();
  void ApplyMagnification();
  void UpdateStatus();
  QString SourceText() const;
  StatusValue CountdownStatus() const;
  void DragSnapshot();

  Shell& shell_;
  const QString sourceName_;
  LiveSession* session_ = nullptr;
  std::map<kavrel::Area, std::shared_ptr<RectangleOverlay>> areas_;
  QRect roiSelection_;
  kavrel::VideoGeometry geometry_;
  std::map<QString, QString> notes_;
  std::chrono::milliseconds countdown_{0};
  bool countsEveryFrame_ = false;
  bool showsCountdown_ = false;  // the field is shared with recordings
  QElapsedTimer sinceCountdown_;
  QTimer statusTimer_;
  std::shared_ptr<NoteOverlay> note_;
  /// What was drawn on the picture, at the geometry it was drawn at, and what it became at the geometry of now.
  struct DrawnOn {
    std::shared_ptr<const void> drawn;
    kavrel::VideoGeometry geometry;
    std::shared_ptr<const void> shown;
  };
  std::map<AnnotationKey, DrawnOn> drawn_;
  QTimer noteTimer_;
};

/// "21.5°C", or in Fahrenheit if the user prefers that.
QString TemperatureText(int tenthsOfCelsius);

}  // namespace skylarq
