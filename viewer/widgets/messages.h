#pragma once

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QString>
#include <cstdint>

#include "viewer/base/video_results.h"

class QListWidget;

/// Message boxes, titled with the application's name, above whichever window is active. Texts are shown as they are,
/// never as markup, so file and camera names are safe in them.
namespace skylarq {

void ShowInformation(const QString& text);
void ShowWarning(const QString& text);
void ShowError(const QString& text);
/// Yes or No.
bool Confirm(const QString& question);
/// Yes or No for what cannot be had back, with No under Enter.
bool ConfirmIrreversible(const QString& question);
/// The button that the user chose. Escape counts as Cancel, or else as No. Enter gives `defaultButton`, or else the
/// first button that accepts. None when the window in front went while the question was shown, and took it along.
QMessageBox::StandardButton Ask(const QString& question, QMessageBox::StandardButtons buttons,
                                QMessageBox::Icon icon = QMessageBox::Question,
                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

/// What a camera's result code (negative) or an `errno` value (positive) means; empty when there is no text for it.
QString FormatSystemMessage(int32_t code);
/// The meaning of the code, and the code.
void ShowSystemErrorMessage(int32_t code);
/// The same for `errno`.
void ShowLastErrorMessage();
/// The same below a line that says what failed.
void ShowErrorMessageWithText(int32_t code, const QString& text);

/// Why a camera, a stream or a video file did not start.
struct VideoFailure {
  QString name;  ///< the path, the URL or the camera's name
  bool isFile = false;
  int32_t code = 0;

  QString Text() const;
};

/// A button box with translated buttons that accepts and rejects `dialog`.
QDialogButtonBox* MakeDialogButtons(QDialog& dialog,
                                    QDialogButtonBox::StandardButtons buttons = QDialogButtonBox::Ok |
                                                                                QDialogButtonBox::Cancel);

/// Makes the list of a dialog's pages as wide as its longest title and no wider, so that the pages take the rest.
void FitPageListToTitles(QListWidget& list);

}  // namespace skylarq
