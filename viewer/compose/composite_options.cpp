#include "viewer/compose/composite_options.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QVBoxLayout>
#include <tuple>
#include <vector>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq {

CompositeOptionsDialog::CompositeOptionsDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(Tr("ids_options"));
  auto* const layout = new QVBoxLayout(this);
  // Each switch with its box and what the box showed.
  std::vector<std::tuple<const CompositeSwitch*, QCheckBox*, bool>> boxes;
  for (const CompositeSwitch* option : {&kSkipDisabled, &kExportAdded, &kCloseAfterQuickSave, &kKeepLiveActive}) {
    auto* const box = new QCheckBox(Tr(option->text), this);
    box->setChecked(option->Get());
    layout->addWidget(box);
    boxes.emplace_back(option, box, box->isChecked());
  }
  QDialogButtonBox* const buttons = MakeDialogButtons(*this);
  layout->addWidget(buttons);
  // The options are kept before the dialog closes, so that its caller reads them new. Only the switches the user
  // changed are kept: one left as the box showed it may have been saved meanwhile by another copy of the program, or
  // follow the built-in choice.
  disconnect(buttons, &QDialogButtonBox::accepted, this, nullptr);
  connect(buttons, &QDialogButtonBox::accepted, this, [this, boxes] {
    for (const auto& [option, box, shown] : boxes) KeepChanged(option->setting, shown, box->isChecked());
    accept();
  });
}

}  // namespace skylarq
