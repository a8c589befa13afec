#pragma once

#include <QDialog>
#include <QString>
#include <vector>

#include "viewer/widgets/edit_watcher.h"

class QListWidget;
class QPushButton;
class QStackedWidget;

namespace skylarq {

class Shell;

/// A page of the measurement options. The dialog asks every page first and applies only when none objects.
class MeasureOptionsPage : public QWidget {
 public:
  using QWidget::QWidget;

  /// Why the page's values cannot be kept, as a text for the user; empty when they can.
  virtual QString Objection() const { return {}; }
  /// Puts the focus on the field of the last objection, once the user has been told it.
  virtual void FocusObjection() {}
  /// Keeps the page's values.
  virtual void Apply() = 0;
  /// The user's definitions changed while the dialog was open, by another page.
  virtual void Rebuild() {}
  /// What the page applied to `store` was refused and read again, as another copy of the program had changed it: a
  /// page that keeps its values there shows what was read. The other pages keep what they show.
  virtual void Reread(const QObject& /*store*/) {}

  /// Says when a field of the page changed, which marks the page modified. A page that makes fields anew watches them
  /// again; one that changes what no field shows touches it.
  EditWatcher& Edits() const { return *edits_; }

 private:
  EditWatcher* edits_ = new EditWatcher(*this);
};

/// How measurements are computed, labelled and listed, on five pages: general, length unit, angle unit, the results
/// list and the defaults of new objects. Apply keeps every page's values and leaves the dialog open; it is enabled
/// while a page is modified, from a change of one of its fields until the values are kept.
class MeasureOptionsDialog final : public QDialog {
 public:
  enum class Page { General, LengthUnit, AngleUnit, Results, Defaults };

  MeasureOptionsDialog(Shell& shell, QWidget* parent, Page start = Page::General);

  MeasureOptionsPage& PageAt(Page page) const { return *pages_[static_cast<size_t>(page)]; }
  void ShowPage(Page page);
  /// False, with the objecting page shown and its objection told, when a page refuses; then nothing is kept. False
  /// as well when the definitions or the units (the length and angle units together) were refused because another
  /// copy of the program had changed them: the rest is kept, and the pages of what was refused show what was read
  /// again. False too when a file of the definitions could not be written: the rest is kept, and the pages keep the
  /// user's entries for another try.
  bool Apply();

 private:
  void accept() override;
  void SetModified(bool modified);

  Shell& shell_;
  QListWidget* list_;
  QStackedWidget* stack_;
  std::vector<MeasureOptionsPage*> pages_;
  QPushButton* apply_ = nullptr;  ///< enabled while a page is modified
  bool applying_ = false;         ///< the pages' own changes rebuild none of them
  /// The stores that refused what the pages applied, as another copy of the program had changed it.
  std::vector<const QObject*> refusedBy_;
};

/// Opens the measurement options at a page.
void ShowMeasureOptions(Shell& shell, MeasureOptionsDialog::Page start);

/// The command that opens them, "measure.options".
void RegisterMeasureOptions(Shell& shell);

}  // namespace skylarq
