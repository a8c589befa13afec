/*
 * Runs a save dialog that settles format, name and options together. The constructor offers the
 * types that can take the image, and ChosenFormat() decides between the typed extension and the
 * selected type. accept() completes the name, asks before replacing a file and only then sets the
 * path the caller reads. The code finds Qt's own child widgets by object name, so it depends on
 * the built-in dialog rather than the platform's.
 */
#include "viewer/files/save_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

#include "viewer/files/format_options.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq {
namespace {

constexpr QSize kDialogSize(780, 500);

FileFormat FormatOfFileName(const QString& name) { return FormatOfName(QFileInfo(name).suffix()); }

}  // namespace

FileFilter FilterOf(const FormatInfo& info) { return {info.name, info.Patterns()}; }

QString FileNameForType(const QString& name, const QStringList& extensions) {
  const QString extension = QFileInfo(name).suffix();
  if (name.isEmpty() || extensions.isEmpty() || extensions.contains(extension, Qt::CaseInsensitive)) return name;
  const bool endsInType = FormatOfName(extension) != FileFormat::Unknown || name.endsWith('.');
  // For a type whose first extension is png, "a.tif" loses "tif" and becomes "a.png", "scan."
  // becomes "scan.png", and "slide 2.5x" becomes "slide 2.5x.png".
  return (endsInType ? name.chopped(extension.size()) : name + '.') + extensions.front();
}

SaveDialog::SaveDialog(QWidget* parent, SharedImage image, const QString& proposedPath)
    : QFileDialog(parent, PlainText(Tr("ids_cmdsaveas"))), image_(std::move(image)) {
  UseBuiltInDialog(*this);
  // accept() asks instead, because the name it completes can differ from the one typed.
  setOption(DontConfirmOverwrite);
  setAcceptMode(AcceptSave);
  resize(kDialogSize);
  name_ = findChild<QLineEdit*>("fileNameEdit");

  QList<FileFilter> filters;
  FileFilter all{Tr("ids_allsupported")};
  for (const FormatInfo& info : FileFormatTable()) {
    if (!CanSaveAs(info.format, *image_)) continue;
    // types_ and the filters grow in step, so that SelectedType() can use a filter's index for
    // both.
    types_ << info;
    filters << FilterOf(info);
    all.patterns << info.Patterns();
  }
  setNameFilters(NameFilters(filters << all << AllFilesFilter()));
  selectNameFilter(NameFilters({FilterOf(InfoOf(FormatOfFileName(proposedPath)))}).front());
  setDirectory(QFileInfo(proposedPath).absolutePath());
  selectFile(QFileInfo(proposedPath).fileName());
  // Connected after the first filter and name are set, so that setting them does not rewrite the
  // proposed name.
  FollowTypeChanges();

  QPushButton* button = findChild<QDialogButtonBox*>()->addButton(Tr("ids_saveoption"), QDialogButtonBox::ActionRole);
  button->setAutoDefault(false);
  connect(button, &QPushButton::clicked, this,
          [this] { EditSaveOptions(this, ChosenFormat(), image_->SampleBits(), options_); });
  const auto enableOptions = [this, button] { button->setEnabled(HasFormatOptions(ChosenFormat())); };
  connect(name_, &QLineEdit::textChanged, this, enableOptions);
  connect(this, &QFileDialog::filterSelected, this, enableOptions);
  enableOptions();
}

void SaveDialog::FollowTypeChanges() {
  // Between these two signals QFileDialog changes the name by a cruder rule of its own.
  connect(findChild<QComboBox*>("fileTypeCombo"), &QComboBox::currentIndexChanged, this,
          [this] { nameForNewType_ = FileNameForType(name_->text(), SelectedType().extensions); });
  // The exchange empties the stored name, so each is put back once and cannot return after a later
  // choice.
  connect(this, &QFileDialog::filterSelected, this, [this] {
    if (!nameForNewType_.isEmpty()) name_->setText(std::exchange(nameForNewType_, {}));
  });
}

// The two collective filters stand behind the last type, so their index lies outside types_ and
// value() gives a default FormatInfo.
FormatInfo SaveDialog::SelectedType() const { return types_.value(nameFilters().indexOf(selectedNameFilter())); }

FileFormat SaveDialog::ChosenFormat() const {
  const FileFormat typed = FormatOfFileName(name_->text().trimmed());
  return typed != FileFormat::Unknown ? typed : SelectedType().format;
}

void SaveDialog::accept() {
  const QString typed = selectedFiles().value(0).trimmed();
  if (typed.isEmpty() || QFileInfo(typed).isDir()) return QFileDialog::accept();  // which enters the folder

  const FormatInfo& type = InfoOf(ChosenFormat());
  if (type.format == FileFormat::Unknown) return ShowInformation(Tr("ids_savedlgnotype"));
  // A typed extension can name a format that was left out of the filters, so the image is checked
  // again.
  if (!CanSaveAs(type.format, *image_)) return ShowInformation(Tr("ids_savedlgbadtype", type.name));
  const QString path = FileNameForType(typed, type.extensions);
  const auto mayReplace = [&path] {
    const QString question = Tr("ids_savedlgreplace", path);
    return Ask(question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning) == QMessageBox::Yes;
  };
  // The completed path is what counts: "a" typed for a tif type asks about "a.tif".
  if (QFileInfo::exists(path) && !mayReplace()) return;
  path_ = path;
  QDialog::accept();  // NOLINT(bugprone-parent-virtual-call): the name is settled; the file dialog's would redo it
}

}  // namespace skylarq
