/*
 * Turns several open exposures into one merged picture in a new window. The command collects the
 * open pictures of one depth, the dialog narrows them to the chosen ones, and the merge runs
 * behind a progress dialog before its result is opened. The choosing step hands on plain image
 * pointers, so its list of chosen pictures has to live until the merge returns.
 */
#include "viewer/compose/hdr.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/libs/pixwerk/hdr.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/progress_dialog.h"

namespace skylarq {

HdrDialog::HdrDialog(QList<OpenPicture> pictures, QWidget* parent)
    : QDialog(parent), list_(new PictureChoiceList(std::move(pictures))) {
  setWindowTitle(Tr("ids_hdrtitle"));
  auto* layout = new QVBoxLayout(this);
  // The list was made without a parent; adding it to the dialog's layout makes the dialog its
  // owner.
  layout->addWidget(list_);
  QDialogButtonBox* buttons = MakeDialogButtons(*this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  layout->addWidget(buttons);
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  // The handler below runs only on a change, so the button has to start disabled; unticking back
  // to one picture disables it again.
  ok->setEnabled(false);
  connect(list_, &PictureChoiceList::ChoiceChanged, ok, [this, ok] { ok->setEnabled(Chosen().size() >= 2); });
}

void MergeOpenExposures(Shell& shell) {
  const QList<OpenPicture> open = OpenPicturesOfOneDepth(shell);
  if (open.size() < 2) return;
  HdrDialog dialog(open, shell.MainWindow());
  dialog.Choices()->NoteLeftOut(OpenPicturesOfOtherDepths(shell));
  if (dialog.exec() != QDialog::Accepted) return;
  const QList<OpenPicture> chosen = dialog.Chosen();
  if (chosen.size() < 2) return;
  // `chosen` keeps the pictures alive while they merge.
  MergeExposuresAndOpen(shell, ImagesOf(chosen), chosen.front().resolution, chosen.front().magnification);
}

void MergeExposuresAndOpen(Shell& shell, const std::vector<const ImageDib*>& images, double resolution,
                           const QString& magnification) {
  // The job fills this by reference, so it is read only once the run has reported that it
  // finished.
  ImageDib merged;
  // The merge cannot stop half-way, so the wait offers no Cancel.
  const bool finished = RunWithProgress(
      shell.MainWindow(), Tr("ids_hdrtitle"), [&](JobControl&) { merged = pixwerk::FuseExposures(images); },
      Cancellable::No);
  if (!finished) return;
  // A null image after a finished run means that the fusion failed.
  if (merged.IsNull()) return ShowError(Tr("ids_hdrfail"));
  shell.OpenImageWindow({.image = Share(std::move(merged)),
                         .resolution = resolution,
                         .magnificationName = resolution > 0 ? magnification : QString(),
                         .unsaved = true});
}

void RegisterHdr(Shell& shell) {
  shell.AddCommand({.id = "image.hdr",
                    .text = "ids_cmdhdr",
                    .run = [&shell] { MergeOpenExposures(shell); },
                    .enabled = [&shell] { return OpenPicturesOfOneDepth(shell).size() >= 2; }});
}

}  // namespace skylarq
