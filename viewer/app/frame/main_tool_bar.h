#pragma once

#include <QToolBar>

#include "viewer/view/command_registry.h"

namespace skylarq {

/// The tool bar that the user can customise but not close. It is remembered only while it differs from the built-in
/// one, so that the new buttons of a later version reach everybody else.
class MainToolBar : public QToolBar {
  Q_OBJECT

 public:
  explicit MainToolBar(CommandRegistry& commands);

  /// Command ids and `kSeparator`s.
  const QStringList& Buttons() const { return buttons_; }
  void SetButtons(const QStringList& ids);
  /// Asks, then goes back to the built-in buttons.
  void AskToReset();
  /// One checkable line for each built-in or added button, and the reset.
  void FillAddOrRemoveMenu(QMenu& menu);

 signals:
  void ButtonsChanged();

 private:
  QStringList BuiltInButtons() const;
  QStringList Known(const QStringList& ids) const;
  void ToggleButton(const QString& id);
  void Show(const QStringList& ids);

  CommandRegistry& commands_;
  QStringList buttons_;
};

}  // namespace skylarq
