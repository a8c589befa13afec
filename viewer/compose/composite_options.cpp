#include "viewer/compose/composite_options.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq {

CompositeOptionsDialog::CompositeOptionsDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(Tr("ids_options"));
  auto* const layout = new QVBoxLayout(this);
  std::vector<std::pair<const CompositeSwitch*, QCheckBox*>> boxes;
  for (const CompositeSwitch* option : {&kSkipDisabled, &kExportAdded, &kCloseAfterQuickSave, &kKeepLiveActive}) {
    auto* const box = new QCheckBox(Tr(option->text), this);
    box->setChecked(option->Get());
    layout->addWidget(box);
    boxes.emplace_back(option, box);
  }
  QDialogButtonBox* const buttons = MakeDialogButtons(*this);
  layout->addWidget(buttons);
  // The options are kept before the dialog closes, so that its caller reads them new.
  disconnect(buttons, &QDialogButtonBox::accepted, this, nullptr);
  connect(buttons, &QDialogButtonBox::accepted, this, [this, boxes] {
    for (const auto& [option, box] : boxes) option->setting.Set(box->isChecked());
    accept();
  });
}

}  // namespace skylarq
