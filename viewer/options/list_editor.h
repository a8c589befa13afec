#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;
class QTreeWidget;

namespace skylarq {

/// What the buttons of a `NamedListEditor` do to the list behind it. Each answers the row to select afterwards, or
/// nothing to select none; an action that is not given has no button.
struct NamedListActions {
  std::function<QStringList()> names;
  std::function<std::optional<int>()> add{};
  std::function<std::optional<int>(int row)> rename{};
  std::function<std::optional<int>(int row)> remove{};
  std::function<std::optional<int>(int from, int to)> swap{};
  std::function<void()> importFile{};
  std::function<void()> exportFile{};
};

/// A numbered list of names with buttons to add, rename, remove, move, import and export. Rename and Remove need one
/// selected row; Up and Down also need two names or more.
class NamedListEditor : public QWidget {
 public:
  NamedListEditor(QWidget* parent, NamedListActions actions);

  /// Shows the names afresh, selecting `select` when it is a row.
  void Fill(std::optional<int> select = {});
  /// The one selected row, or -1.
  int Selected() const;
  QTreeWidget* List() const { return list_; }

 private:
  void UpdateButtons();
  QPushButton* AddButton(const char* text, bool present, std::function<void()> run);

  NamedListActions actions_;
  QTreeWidget* list_;
  QList<QPushButton*> needSelection_;
  QList<QPushButton*> needTwo_;
};

}  // namespace skylarq
