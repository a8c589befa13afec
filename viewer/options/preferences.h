#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>
#include <vector>

#include "viewer/view/misc_options.h"

class QListWidget;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace skylarq {

class PendingChanges;
class Shell;

/// The page that shows every `MiscOption` as one tree.
class MiscPage : public QWidget {
 public:
  MiscPage(QWidget* parent, const std::vector<MiscOption>& options);

 private:
  void OnItemChanged(QTreeWidgetItem* item);
  void Write(size_t index, int value);

  const std::vector<MiscOption>& options_;
  std::vector<int> shown_;  ///< each option's value as the page shows it, which may not be kept yet
  QTreeWidget* tree_;
  bool filling_ = true;
};

/// The pages that features registered, with a list of their titles. What the pages change is kept by OK and Apply,
/// once every page that was changed agrees, and forgotten by Cancel.
class PreferencesDialog : public QDialog {
 public:
  PreferencesDialog(Shell& shell, const QString& startPage);

  void accept() override;

 private:
  QListWidget* list_;
  QStackedWidget* pages_;
  PendingChanges* pending_ = nullptr;
};

/// The settings of the viewer's own that the tree shows.
void AddShellOptions(MiscOptions& options);

}  // namespace skylarq
