#pragma once

#include <QDialog>
#include <deque>
#include <functional>

namespace skylarq {

/// Plays the user for modal dialogs, which would otherwise block a test. Say what to do before the dialog opens.
///
/// A message box that no step expects fails the test, and so does a step that no dialog came for. Progress dialogs,
/// which appear only on a slow machine, are left alone unless `OnProgress` asks for them.
class DialogScript : public QObject {
 public:
  DialogScript();
  ~DialogScript() override;

  /// Presses the button with this text ("Yes to All") in the next dialog.
  void Press(const QString& button);
  /// Chooses this path in the next dialog, a file dialog.
  void ChooseFile(const QString& path);
  /// Hands the next dialog to `step`, which must close it.
  void Then(std::function<void(QDialog&)> step);
  void OnProgress(std::function<void(QDialog&)> step) { onProgress_ = std::move(step); }

  /// The texts of the message boxes so far.
  const QStringList& Messages() const { return messages_; }
  bool IsDone() const { return steps_.empty(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Answer(QDialog& dialog);

  std::deque<std::function<void(QDialog&)>> steps_;
  std::function<void(QDialog&)> onProgress_;
  QStringList messages_;
};

/// Clicks the visible button with this text below `parent`. False, and a failure of the test, when there is none.
bool ClickButton(QWidget& parent, const QString& text);

}  // namespace skylarq
