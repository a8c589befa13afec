#include "viewer/widgets/name_dialog.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq {
namespace {

constexpr int kEditWidth = 280;

}  // namespace

NameDialog::NameDialog(QWidget* parent, NameRequest request)
    : QDialog(parent), request_(std::move(request)), edit_(new QLineEdit(request_.name)) {
  setWindowTitle(request_.title.isEmpty() ? Tr("ids_name") : request_.title);
  edit_->setMaxLength(request_.maxLength);
  edit_->setMinimumWidth(kEditWidth);
  edit_->selectAll();

  QDialogButtonBox* buttons = MakeDialogButtons(*this);
  auto* layout = new QFormLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addRow(request_.label.isEmpty() ? Tr("ids_namecolon") : request_.label, edit_);
  layout->addRow(buttons);

  const auto enableOk = [this, ok = buttons->button(QDialogButtonBox::Ok)] { ok->setEnabled(IsAcceptable()); };
  connect(edit_, &QLineEdit::textChanged, this, enableOk);
  enableOk();
  // The buttons come first in the focus chain, and with OK disabled a typed space would press Cancel.
  edit_->setFocus();
}

QString NameDialog::Name() const { return edit_->text().trimmed(); }

bool NameDialog::IsAcceptable() const {
  return !(request_.required && Name().isEmpty()) && (!request_.validator || request_.validator(Name()));
}

void NameDialog::accept() {
  const QString objection = request_.objection ? request_.objection(Name()) : QString();
  if (objection.isEmpty()) {
    if (!request_.keep || request_.keep(Name())) QDialog::accept();
    return;
  }
  if (request_.objectionIsError) {
    ShowError(objection);
  } else if (request_.objectionIsNotice) {
    ShowInformation(objection);
  } else {
    ShowWarning(objection);
  }
  edit_->selectAll();
  edit_->setFocus();
}

std::optional<QString> AskName(QWidget* parent, NameRequest request) {
  NameDialog dialog(parent, std::move(request));
  return dialog.exec() == QDialog::Accepted ? std::optional(dialog.Name()) : std::nullopt;
}

}  // namespace skylarq
