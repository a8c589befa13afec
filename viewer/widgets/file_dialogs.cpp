#include "viewer/widgets/file_dialogs.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHeaderView>
#include <QLayout>
#include <QListView>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardPaths>
#include <QTreeView>
#include <QUrl>

#include <algorithm>

#include "viewer/base/app_settings.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq {
namespace {

QStringList Run(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  RememberFolderOf(dialog.selectedFiles().front());
  return dialog.selectedFiles();
}

/// Qt's own dialog sizes its list of places by the first, "Computer", and cuts a longer name, such as that of a home
/// folder: the list is widened to its longest name, and the dialog with it as far as the screen allows, so that the
/// files keep their width; a list the user made wider stays so.
void FitPlaces(QFileDialog& dialog) {
  auto* places = dialog.findChild<QListView*>("sidebar");
  auto* splitter = dialog.findChild<QSplitter*>("splitter");
  if (!places || !splitter || splitter->count() < 2) return;
  const int wanted =
      places->sizeHintForColumn(0) + 2 * places->frameWidth() + places->verticalScrollBar()->sizeHint().width();
  QList<int> sizes = splitter->sizes();
  if (sizes[0] >= wanted) return;
  const int growth = wanted - sizes[0];
  sizes[0] = wanted;
  // Before the dialog is first laid out the splitter may have no sizes yet, and a width of 0 would hide the files.
  sizes[1] = std::max(sizes[1], splitter->widget(1)->sizeHint().width());
  splitter->setSizes(sizes);
  dialog.resize(QSize(dialog.width() + growth, dialog.height()).boundedTo(dialog.screen()->availableSize()));
}

/// Widens Qt's own dialog, as far as the screen allows, to show the longest filter whole: it was sized before the
/// filters were known, and its list would only measure them once shown. The desktop's dialog sizes itself.
void FitFilterList(QFileDialog& dialog) {
  auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
  if (!types || !dialog.layout()) return;
  types->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  dialog.layout()->invalidate();
  const QSize wanted(dialog.sizeHint().width(), dialog.height());
  dialog.resize(wanted.expandedTo(dialog.size()).boundedTo(dialog.screen()->availableSize()));
}

QStringList RunOpenDialog(QWidget* parent, const QString& title, const QList<FileFilter>& filters, int selected,
                          QFileDialog::FileMode mode) {
  QFileDialog dialog(parent, PlainText(title), LastUsedFolder());
  dialog.setFileMode(mode);
  // The long pattern list of "all supported" would otherwise stretch the dialog across the screen.
  dialog.setOption(QFileDialog::HideNameFilterDetails, filters.size() > 2);
  dialog.setNameFilters(NameFilters(filters));
  dialog.selectNameFilter(dialog.nameFilters().value(selected));
  FitFilterList(dialog);
  FitPlaces(dialog);
  return Run(dialog);
}

}  // namespace

FileFilter AllFilesFilter() { return {Tr("ids_allfiles"), {"*"}}; }

QStringList NameFilters(const QList<FileFilter>& filters) {
  QStringList lines;
  for (const FileFilter& filter : filters) lines << filter.description + " (" + filter.patterns.join(' ') + ')';
  return lines;
}

void UseBuiltInDialog(QFileDialog& dialog) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  QHeaderView* columns = dialog.findChild<QTreeView*>()->header();
  columns->setStretchLastSection(false);
  columns->setSectionResizeMode(QHeaderView::ResizeToContents);
  columns->setSectionResizeMode(0, QHeaderView::Stretch);
  columns->setResizeContentsPrecision(0);  // a folder of captures has thousands of rows; the visible ones will do
  FitPlaces(dialog);
}

QString LastUsedFolder(const QString& nearFile) {
  QString folder = settings::kSaveCurrentDirectory.Get() ? settings::kCurrentDirectory.Get() : QString();
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
  if (const QFileInfo near(nearFile); !nearFile.isEmpty() && near.absoluteDir().exists()) return near.absolutePath();
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  return QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

void RememberFolderOf(const QString& path) {
  if (settings::kSaveCurrentDirectory.Get()) settings::kCurrentDirectory.Set(QFileInfo(path).absolutePath());
}

QString ChooseFileToOpen(QWidget* parent, const QString& title, const QList<FileFilter>& filters) {
  return RunOpenDialog(parent, title, filters, 0, QFileDialog::ExistingFile).value(0);
}

QStringList ChooseFilesToOpen(QWidget* parent, const QString& title, const QList<FileFilter>& filters, int selected) {
  return RunOpenDialog(parent, title, filters, selected, QFileDialog::ExistingFiles);
}

QString ChooseFileToSave(QWidget* parent, const QString& title, const FileFilter& filter, const QString& proposedName) {
  return ChooseFileToSaveAmong(parent, title, {filter}, proposedName);
}

QString ChooseFileToSaveAmong(QWidget* parent, const QString& title, const QList<FileFilter>& filters,
                              const QString& proposedName) {
  QFileDialog dialog(parent, PlainText(title), LastUsedFolder());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters(NameFilters(filters));
  dialog.setDefaultSuffix(QFileInfo(filters.value(0).patterns.value(0)).suffix());
  dialog.selectFile(proposedName);
  FitFilterList(dialog);
  FitPlaces(dialog);
  return Run(dialog).value(0);
}

QString ChooseFolder(QWidget* parent, const QString& title, const QString& start) {
  QFileDialog dialog(parent, PlainText(title), start.isEmpty() ? LastUsedFolder() : start);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  FitPlaces(dialog);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles().value(0);
}

bool OpenWithDesktop(const QString& path) {
  if (QDesktopServices::openUrl(QUrl::fromLocalFile(path))) return true;
  ShowWarning(Tr("ids_errdesktop", path));
  return false;
}

}  // namespace skylarq
