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

class Shell;

/// The page that shows every `MiscOption` as one tree.
class MiscPage : public QWidget {
 public:
  MiscPage(QWidget* parent, const std::vector<MiscOption>& options);

 private:
  void OnItemChanged(QTreeWidgetItem* item);

  const std::vector<MiscOption>& options_;
  QTreeWidget* tree_;
  bool filling_ = true;
};

/// The pages that features registered, with a list of their titles.
class PreferencesDialog : public QDialog {
 public:
  PreferencesDialog(Shell& shell, const QString& startPage);

 private:
  QListWidget* list_;
  QStackedWidget* pages_;
};

/// The settings of the viewer's own that the tree shows.
void AddShellOptions(MiscOptions& options);

}  // namespace skylarq
