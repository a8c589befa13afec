#pragma once

#include <QStringList>
#include <QWidget>

class QFileDialog;

/// File dialogs that start where the user last was. Each gives nothing when the user cancels.
namespace skylarq {

/// A line of a file dialog's filter list.
struct FileFilter {
  QString description{};
  QStringList patterns{};  ///< "*.fit", "*.fits"
};

FileFilter AllFilesFilter();
/// The filters as `QFileDialog::setNameFilters` takes them.
QStringList NameFilters(const QList<FileFilter>& filters);

/// Makes Qt's own file dialog, which unlike the desktop's can take further controls, with columns that fit their texts.
void UseBuiltInDialog(QFileDialog& dialog);

/// The folder last used in a file dialog, while the user has it remembered; else the folder of `nearFile` when it is
/// given and is there; else the user's pictures folder, or the home folder.
QString LastUsedFolder(const QString& nearFile = {});
void RememberFolderOf(const QString& path);

// The titles may be menu texts: their mnemonics and trailing dots are left out of the window's title.
QString ChooseFileToOpen(QWidget* parent, const QString& title, const QList<FileFilter>& filters);
QStringList ChooseFilesToOpen(QWidget* parent, const QString& title, const QList<FileFilter>& filters,
                              int selected = 0);
/// A name typed without an extension gets the filter's first, and replacing a file is confirmed.
QString ChooseFileToSave(QWidget* parent, const QString& title, const FileFilter& filter,
                         const QString& proposedName = {});
/// Likewise with a choice of filters, the first of which gives the extension.
QString ChooseFileToSaveAmong(QWidget* parent, const QString& title, const QList<FileFilter>& filters,
                              const QString& proposedName = {});
QString ChooseFolder(QWidget* parent, const QString& title, const QString& start = {});

/// Shows a folder in the desktop's file manager, or a file in the program for its type. Says so when it cannot, and
/// returns false then.
bool OpenWithDesktop(const QString& path);

}  // namespace skylarq
