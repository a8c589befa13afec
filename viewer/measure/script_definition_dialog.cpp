/*
 * Gathers one new script definition from a form. The constructor fills the boxes from the
 * definitions, and each change of the column or the path runs UpdateOk, which switches the OK
 * button. On OK, accept has CompleteScriptForm turn the entries into a definition or a refusal,
 * offers a definition to the callback if one is set, and stores it for Result.
 * AskNewScriptDefinition wraps this in one modal call without a callback.
 */
#include "viewer/measure/script_definition_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/file_dialogs.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/path_edit.h"

namespace skylarq {

// The definitions are held by reference and read again on OK, so they must outlive the dialog.
ScriptDefinitionDialog::ScriptDefinitionDialog(QWidget* parent, const Definitions& definitions)
    : QDialog(parent),
      definitions_(definitions),
      columns_(ScriptColumnChoices(definitions)),
      column_(new QComboBox(this)),
      target_(new QComboBox(this)),
      kind_(new QComboBox(this)),
      path_(new PathEdit(PathEdit::Mode::OpenFile,
                         {{.description = "Lua Files", .patterns = {"*.lua"}}, AllFilesFilter()}, this)) {
  setWindowTitle(Tr("ids_luadefinition"));
  for (const ScriptColumnChoice& choice : columns_) column_->addItem(choice.text);
  // The first item added to an empty box becomes current; -1 undoes that, so OK stays off until a
  // column is picked.
  column_->setCurrentIndex(-1);
  for (const ScriptTargetChoice& choice : ScriptTargetChoices(definitions)) target_->addItem(choice.text);
  target_->setCurrentIndex(kDefaultScriptTarget);
  // accept casts the row to a ValueKind, so the names must follow the enum's values from 0.
  for (const QString& name : ValueKindNames()) kind_->addItem(name);

  auto* form = new QFormLayout(this);
  form->addRow(Tr("ids_luacolumn"), column_);
  form->addRow(Tr("ids_luaobject"), target_);
  form->addRow(Tr("ids_luatype"), kind_);
  form->addRow(Tr("ids_luacode"), path_);
  QDialogButtonBox* buttons = MakeDialogButtons(*this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  form->addRow(buttons);
  connect(column_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // The row also indexes columns_, which -1, no choice, must not reach.
    if (index >= 0) kind_->setCurrentIndex(static_cast<int>(PresetKindOfColumn(columns_[index])));
    UpdateOk();
  });
  connect(path_, &QLineEdit::textChanged, this, &ScriptDefinitionDialog::UpdateOk);
  UpdateOk();
}

void ScriptDefinitionDialog::UpdateOk() {
  ok_->setEnabled(column_->currentIndex() >= 0 && !path_->text().trimmed().isEmpty());
}

void ScriptDefinitionDialog::accept() {
  const ScriptForm form{.column = column_->currentIndex(),
                        .target = target_->currentIndex(),
                        .kind = static_cast<ValueKind>(kind_->currentIndex()),
                        .path = path_->text()};
  auto outcome = CompleteScriptForm(form, definitions_);
  if (auto* refusal = std::get_if<ScriptFormRefusal>(&outcome)) {
    if (refusal->field == ScriptFormRefusal::Field::Column) column_->setFocus();
    if (refusal->field == ScriptFormRefusal::Field::Path) path_->setFocus();
    ShowInformation(refusal->message);
    return;
  }
  ScriptDefinition script = std::get<ScriptDefinition>(std::move(outcome));
  // When the callback returns false, result_ stays unset and the dialog open.
  if (keep_ && !keep_(script)) return;
  result_ = std::move(script);
  QDialog::accept();
}

std::optional<ScriptDefinition> AskNewScriptDefinition(QWidget* parent, const Definitions& definitions) {
  ScriptDefinitionDialog dialog(parent, definitions);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Result();
}

}  // namespace skylarq
