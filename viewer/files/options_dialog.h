#pragma once

#include <QComboBox>
#include <QDialog>
#include <functional>
#include <vector>

#include "viewer/base/settings.h"
#include "viewer/widgets/pending_changes.h"

class QCheckBox;
class QFormLayout;

namespace skylarq {

enum class OptionScope {
  OneSave,   ///< the user may also make the choices the defaults
  Defaults,  ///< they always become the defaults
};

/// The options of one file format. Each row edits a variable of the caller's, which changes only on OK, and has the
/// setting that holds its default. A disabled row changes neither. Opened from a page of the preferences, the
/// defaults wait, as the page's other changes do, for the sheet to apply them.
class OptionsDialog : public QDialog {
 public:
  /// What a row does on "Defaults" and on OK.
  struct Binding {
    QWidget* control = nullptr;
    std::function<void()> reset{};
    std::function<void(bool asDefault)> apply{};
    /// Why what the row holds cannot be kept, such as a number typed beyond its range; empty when it can.
    std::function<QString()> objection{};
  };

  OptionsDialog(QWidget* parent, const QString& formatName, OptionScope scope);

  /// The texts stand in the order of the enumeration. Without a setting the first is the default.
  template <typename Enum>
  QComboBox* AddChoice(const QString& label, const QStringList& texts, Enum& value, const Setting<Enum>* setting);
  QWidget* AddNumber(const QString& label, int& value, const Setting<int>& setting);
  void AddCheck(const QString& text, bool& value, const Setting<bool>& setting);
  /// An empty label gives the control the whole row.
  void AddRow(const QString& label, Binding binding);
  /// Makes `value` the default that `setting` holds, at once or when the sheet of the dialog's parent applies.
  template <typename T>
  void StoreDefault(const Setting<T>& setting, const std::type_identity_t<T>& value) const;

  void accept() override;

 private:
  QFormLayout* form_;
  QCheckBox* asDefaults_;
  std::vector<Binding> bindings_;
};

template <typename Enum>
QComboBox* OptionsDialog::AddChoice(const QString& label, const QStringList& texts, Enum& value,
                                    const Setting<Enum>* setting) {
  auto* combo = new QComboBox;
  combo->addItems(texts);
  combo->setCurrentIndex(static_cast<int>(value));
  const auto reset = [combo, setting] { combo->setCurrentIndex(setting ? static_cast<int>(setting->Default()) : 0); };
  const auto apply = [this, combo, setting, &value](bool asDefault) {
    value = static_cast<Enum>(combo->currentIndex());
    if (asDefault && setting) StoreDefault(*setting, value);
  };
  AddRow(label, {combo, reset, apply});
  return combo;
}

template <typename T>
void OptionsDialog::StoreDefault(const Setting<T>& setting, const std::type_identity_t<T>& value) const {
  const QWidget* parent = parentWidget();
  WriteSetting(parent ? *parent : static_cast<const QWidget&>(*this), setting, value);
}

}  // namespace skylarq
