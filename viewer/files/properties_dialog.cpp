/*
 * Shows a modal form of label and value lines for one file. Both public functions go through
 * ShowPropertiesOf, which puts the lines about the file first, then calls back for those about the
 * picture, and ends with the header cards of a FITS file. Every text line passes through AddLine,
 * so callers may hand over empty values unchecked.
 */
#include "viewer/files/properties_dialog.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>

#include "viewer/formats/fits.h"
#include "viewer/formats/image_file.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq {
namespace {

constexpr int kMinWidth = 420;
constexpr int kCardColumns = 84;  // a card, the frame and the scroll bar

/// What is not known gets no line.
void AddLine(QFormLayout& form, const char* labelKey, const QString& value) {
  if (value.isEmpty()) return;
  auto* label = new QLabel(value);
  // Left to guess, QLabel would render a file name or comment that looks like HTML as markup.
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setWordWrap(true);
  form.addRow(Tr("ids_proplabel", Tr(labelKey)), label);
}

void AddFileLines(QFormLayout& form, const QFileInfo& file, FileFormat format) {
  AddLine(form, "ids_name", file.fileName());
  AddLine(form, "ids_propfolder", file.absolutePath());
  AddLine(form, "ids_format", InfoOf(format).name);
  // Name, folder and format come from the path and its detected format, but size and date need a
  // file on disk.
  if (!file.exists()) return;
  AddLine(form, "ids_propfilesize", QLocale().formattedDataSize(file.size()));
  AddLine(form, "ids_propmodified", QLocale().toString(file.lastModified(), QLocale::ShortFormat));
}

void AddInfoLines(QFormLayout& form, const ImageInfo& info) {
  AddLine(form, "ids_model", info.model);
  AddLine(form, "ids_cameraid", info.serialNumber);
  // An ISO time such as 2024-05-01T12:30:00 is shown as 2024-05-01 12:30:00. The copy is needed
  // because replace() works in place and `info` is const.
  AddLine(form, "ids_proptaken", QString(info.dateTimeOriginal).replace('T', ' '));
  if (info.HasExposure()) AddLine(form, "ids_expti", Tr("ids_propseconds", QLocale().toString(info.ExposureSeconds())));
  if (info.gain != 0) AddLine(form, "ids_gain", QString::number(info.gain));
  // Only both at zero count as unknown, so a place on the equator still gets its two lines. The
  // values are millionths of a degree: 48137000 is shown as 48.137.
  if (info.latitude != 0 || info.longitude != 0) {
    AddLine(form, "ids_latitude", Tr("ids_propdegrees", info.latitude / 1e6));
    AddLine(form, "ids_longitude", Tr("ids_propdegrees", info.longitude / 1e6));
  }
  AddLine(form, "ids_observer", info.observer);
  AddLine(form, "ids_copyright", info.copyright);
  AddLine(form, "ids_desc", info.description);
  AddLine(form, "ids_comment", info.comment);
}

QWidget* MakeCardList(const QStringList& cards) {
  auto* list = new QPlainTextEdit(cards.join('\n'));
  list->setReadOnly(true);
  list->setLineWrapMode(QPlainTextEdit::NoWrap);
  list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Measured after setFont(), since the width of a digit depends on the font. In a fixed-width
  // font it stands for any character: a FITS card has 80, which leaves four columns for the rest.
  list->setMinimumWidth(kCardColumns * list->fontMetrics().horizontalAdvance('0'));
  return list;
}

}  // namespace

namespace {

// The dialog around the lines of one file; `addPicture` adds what is known of the picture in it.
void ShowPropertiesOf(Shell& shell, const QString& path, const std::function<void(QFormLayout&)>& addPicture) {
  QDialog dialog(shell.MainWindow());
  dialog.setWindowTitle(PlainText(Tr("ids_cmdfileproperties")));
  dialog.setMinimumWidth(kMinWidth);
  auto* form = new QFormLayout(&dialog);

  const FileFormat format = DetectFileFormat(path);
  AddFileLines(*form, QFileInfo(path), format);
  // The callback runs before exec(), so what it captures by reference is used only during this
  // call.
  addPicture(*form);
  if (format == FileFormat::Fits) form->addRow(MakeCardList(ReadFitsHeader(path)));
  form->addRow(MakeDialogButtons(dialog, QDialogButtonBox::Close));
  dialog.exec();
}

}  // namespace

void ShowFileProperties(Shell& shell, const ImageDocument& document) {
  ShowPropertiesOf(shell, document.Path(), [&document](QFormLayout& form) {
    // A document without an image loses just this line; the lines from its metadata follow in any
    // case.
    if (const SharedImage& image = document.Image()) {
      AddLine(form, "ids_proppicture", Tr("ids_statussize", image->Width(), image->Height(), image->BitCount()));
    }
    AddInfoLines(form, document.Info());
  });
}

void ShowFileProperties(Shell& shell, const QString& path, QSize imageSize, int bitCount) {
  ShowPropertiesOf(shell, path, [imageSize, bitCount](QFormLayout& form) {
    // The default QSize is invalid and counts as empty, so a caller that does not know the size
    // gets no picture line.
    if (!imageSize.isEmpty()) {
      AddLine(form, "ids_proppicture", Tr("ids_statussize", imageSize.width(), imageSize.height(), bitCount));
    }
  });
}

}  // namespace skylarq
