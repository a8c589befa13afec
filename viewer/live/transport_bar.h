#pragma once

#include <QToolBar>
#include <functional>

class QLabel;
class QSlider;

namespace skylarq {

/// Plays, steps and seeks through the frames of a file. It only asks; its owner says what came of it with `Show`.
class TransportBar : public QToolBar {
  Q_OBJECT

 public:
  /// While `window` has the keyboard, the space bar plays and pauses, and the comma and the full stop step.
  explicit TransportBar(QWidget& window);

  /// `note` follows the frame's number, as its time does.
  void Show(int64_t position, int64_t count, bool playing, const QString& note);

 signals:
  void PlayToggled();
  void SeekRequested(qint64 index);

 private:
  QAction* AddStep(const char* icon, const char* text, const std::function<int64_t()>& target);
  void Seek(int64_t index);

  QAction* play_ = nullptr;
  QList<QAction*> backward_;
  QList<QAction*> forward_;
  QSlider* slider_;
  QLabel* label_;
  int64_t position_ = 0;
  int64_t count_ = 0;
  bool playing_ = false;
};

}  // namespace skylarq
