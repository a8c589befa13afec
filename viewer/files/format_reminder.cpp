/*
 * Asks what to do when the chosen format cannot hold the measurements, and turns the pressed
 * button into an answer. The text names each format whose first extension can embed a block of the
 * given size, so the list can shrink as the block grows.
 */
#include "viewer/files/format_reminder.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

#include "viewer/formats/file_formats.h"
#include "viewer/formats/save_options.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {

ReminderAnswer RemindOfMeasurements(QWidget* parent, qsizetype blockSize) {
  QString text = Tr("ids_qsftext") + '\n';
  for (const FormatInfo& info : FileFormatTable()) {
    if (!CanEmbedMeasureBlock(info.extensions.front(), blockSize)) continue;
    text += QString("\n    %1 (%2)").arg(Tr(info.description), info.Patterns().join(';'));
  }

  QMessageBox box(QMessageBox::Warning, Tr("ids_qsftitle"), text, QMessageBox::NoButton, parent);
  const QPushButton* proceed = box.addButton(Tr("ids_qsfcontinue"), QMessageBox::DestructiveRole);
  QPushButton* reselect = box.addButton(Tr("ids_qsfreselect"), QMessageBox::AcceptRole);
  box.setDefaultButton(reselect);
  box.setEscapeButton(box.addButton(Tr("ids_cancel"), QMessageBox::RejectRole));
  box.setCheckBox(new QCheckBox(Tr("ids_qsfnomore")));
  // Stored as soon as the box is toggled, so it holds even if the user then cancels.
  QObject::connect(box.checkBox(), &QCheckBox::toggled,
                   [](bool checked) { settings::kRemindSaveNotQsf.Set(!checked); });
  box.exec();

  // Escape counts as the cancel button, which falls through to Cancel below.
  if (box.clickedButton() == proceed) return ReminderAnswer::Continue;
  return box.clickedButton() == reselect ? ReminderAnswer::Reselect : ReminderAnswer::Cancel;
}

}  // namespace skylarq
