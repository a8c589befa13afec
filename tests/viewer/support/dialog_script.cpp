/*
 * Answers modal dialogs from a queue of steps that a test fills beforehand. An event filter on the
 * application sees a dialog being shown and schedules Answer, which takes the first step and runs
 * it on that dialog. The destructor fails the test if steps are left over.
 */
#include "tests/viewer/support/dialog_script.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include "viewer/libs/langpak/langpak.h"

namespace skylarq {

DialogScript::DialogScript() { qApp->installEventFilter(this); }

DialogScript::~DialogScript() { EXPECT_TRUE(IsDone()) << "An expected dialog did not open"; }

void DialogScript::Press(const QString& button) {
  Then([button](QDialog& dialog) {
    if (!ClickButton(dialog, button)) dialog.done(QDialog::Rejected);
  });
}

void DialogScript::ChooseFile(const QString& path) {
  Then([path](QDialog& dialog) {
    auto* files = qobject_cast<QFileDialog*>(&dialog);
    if (!files) return ADD_FAILURE() << "The dialog that came is no file dialog.", dialog.done(QDialog::Rejected);
    files->selectFile(path);
    // accept is protected in QFileDialog, so it is invoked by name, as a slot.
    QMetaObject::invokeMethod(files, "accept");
  });
}

void DialogScript::Then(std::function<void(QDialog&)> step) { steps_.push_back(std::move(step)); }

bool DialogScript::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Show || event->spontaneous()) return false;
  if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isModal()) {
    // The filter runs before the dialog has handled its show event, so the answer waits for the
    // event loop. With the dialog as context, the call lapses if the dialog is destroyed first.
    QTimer::singleShot(0, dialog, [this, dialog] { Answer(*dialog); });
  }
  return false;
}

void DialogScript::Answer(QDialog& dialog) {
  if (dialog.windowTitle() == Tr("ids_progress")) {
    if (onProgress_) onProgress_(dialog);
    return;
  }
  const auto* box = qobject_cast<QMessageBox*>(&dialog);
  if (box) messages_ << box->text();
  if (steps_.empty()) {
    ADD_FAILURE() << "Unexpected dialog: " << (box ? box->text() : dialog.windowTitle()).toStdString();
    return dialog.done(QDialog::Rejected);
  }
  // The step leaves the queue before it runs, because it may open another dialog, whose nested
  // answer must find the next step in front.
  const auto step = std::move(steps_.front());
  steps_.pop_front();
  step(dialog);
}

bool ClickButton(QWidget& parent, const QString& text) {
  for (QAbstractButton* button : parent.findChildren<QAbstractButton*>()) {
    if (PlainText(button->text()) == text && button->isVisibleTo(&parent) && button->isEnabled()) {
      button->click();
      return true;
    }
  }
  ADD_FAILURE() << "No enabled button reads " << text.toStdString();
  return false;
}

}  // namespace skylarq
