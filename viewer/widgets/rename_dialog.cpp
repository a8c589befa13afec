/*
 * Asks for a capture's new name with the extension taken off, then puts folder and extension back
 * around the answer, so that typing changes neither.
 */
#include "viewer/widgets/rename_dialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFormLayout>

#include "viewer/base/paths.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {

QString FileNameObjection(const QString& name) {
  return StripRefusedCharacters(name) == name ? QString() : Tr("ids_filenr");
}

std::optional<QString> AskCaptureName(QWidget* parent, const QString& proposedPath, const Setting<bool>& askAgain) {
  const QFileInfo proposed(proposedPath);
  NameDialog dialog(parent, {.title = Tr("ids_rename"),
                             .name = proposed.completeBaseName(),
                             .objection = FileNameObjection,
                             .objectionIsNotice = true});
  auto* stopAsking = new QCheckBox(Tr("ids_renamenomore"));
  static_cast<QFormLayout*>(dialog.layout())->insertRow(1, stopAsking);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // Reached only once the dialog is accepted, so a cancel leaves the setting alone even with the
  // box ticked.
  if (stopAsking->isChecked()) askAgain.Set(false);

  QString name = dialog.Name();
  // For a proposal ending in .png, "shot" and "shot." both become shot.png, "shot.PNG" stays as
  // typed, and "shot.jpg" becomes shot.jpg.png.
  if (!name.endsWith('.' + proposed.suffix(), Qt::CaseInsensitive)) {
    name += name.endsWith('.') ? proposed.suffix() : '.' + proposed.suffix();
  }
  return proposed.dir().filePath(name);
}

}  // namespace skylarq
