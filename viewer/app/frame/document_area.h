#pragma once

#include <QStackedWidget>

#include "viewer/view/document_window.h"

class QSplitter;
class QTabWidget;

namespace skylarq {

/// The middle of the main window: the open windows as tabs, in one or more groups side by side or above each other.
class DocumentArea : public QStackedWidget {
  Q_OBJECT

 public:
  DocumentArea();
  ~DocumentArea() override;

  /// The page that is shown while no window is open.
  void SetStartPage(QWidget* page);

  void Add(DocumentWindow* window, bool activate);
  /// Takes the window off its tab without deleting it.
  void Remove(DocumentWindow* window);

  /// In the order of opening.
  const QList<DocumentWindow*>& Windows() const { return windows_; }
  DocumentWindow* Active() const { return history_.value(0); }
  void Activate(DocumentWindow* window);
  /// Activates the tab `steps` further on, round all groups.
  void ActivateNeighbour(int steps);

  int GroupCount() const;
  /// Groups all run one way, and a group's last tab cannot leave it.
  bool CanSplit(Qt::Orientation orientation) const;
  /// Moves the active window into a new group.
  void Split(Qt::Orientation orientation);
  bool CanMoveToGroup(int steps) const;
  void MoveToGroup(int steps);
  /// Gives each of the windows a group of its own.
  void Tile(const QList<DocumentWindow*>& windows, Qt::Orientation orientation);

  void SetTabsVisible(bool visible);

 signals:
  void ActiveChanged(skylarq::DocumentWindow* window);
  void CloseRequested(skylarq::DocumentWindow* window);
  /// For the active window's tab.
  void MenuRequested(QPoint globalPosition);

 private:
  QTabWidget* Group(int index) const;
  QTabWidget* GroupOf(const DocumentWindow* window) const;
  QTabWidget* InsertGroup(int index);
  void Place(DocumentWindow* window, QTabWidget* group);
  void DropEmptyGroups();
  void UpdateTab(DocumentWindow* window);
  void FollowFocus(QWidget* focused);

  QSplitter* groups_;
  QList<DocumentWindow*> windows_;
  QList<DocumentWindow*> history_;  // most recently active first
  bool tabsVisible_ = true;
  bool rearranging_ = false;  // tabs and focus move by themselves meanwhile, which is no choice of the user's
};

}  // namespace skylarq
