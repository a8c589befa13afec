#include "viewer/capture/record_options.h"
#include "viewer/document/capture_naming.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>

#include "viewer/capture/output_pages.h"
#include "viewer/capture/output_paths.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/path_edit.h"

namespace skylarq {
namespace {

constexpr int kMp4 = static_cast<int>(capture::Container::Mp4);
constexpr int kPathCharacters = 60;

QSpinBox* BitrateBox() {
  auto* box = NumberBox(*settings::kRecordBitrate.Minimum(), *settings::kRecordBitrate.Maximum(),
                        settings::kRecordBitrate.Get());
  box->setSuffix(" %");
  return box;
}

OutputLocation::Binding MicroBinding(OutputLocation::Rows rows) {
  OutputLocation::Binding binding =
      RecordBinding(settings::kMicroRecordFolder, settings::kMicroRecordSubfolder, settings::kMicroRecordTitle,
                    settings::kMicroRecordNameStyle, settings::kMicroRecordContainer, false);
  binding.rows = rows;
  return binding;
}

/// The place or the name of recordings, stored as they are changed.
void ShowLocationDialog(QWidget* parent, const char* title, OutputLocation::Rows rows) {
  QDialog dialog(parent);
  dialog.setWindowTitle(PlainText(Tr(title)));
  QDialogButtonBox* buttons = MakeDialogButtons(dialog, QDialogButtonBox::Close);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new OutputLocation(MicroBinding(rows)));
  layout->addWidget(buttons);
  dialog.exec();
}

class RecordWizard : public QDialog {
 public:
  RecordWizard(QWidget* parent, const QString& proposedPath) : QDialog(parent) {
    setWindowTitle(PlainText(Tr("ids_caprecordname")));
    file_ = new PathEdit(PathEdit::Mode::SaveFile, {{"SER, AVI, MP4", {"*.ser", "*.avi", "*.mp4"}}});
    file_->setText(QDir::toNativeSeparators(proposedPath));
    file_->setMinimumWidth(fontMetrics().averageCharWidth() * kPathCharacters);
    type_ = new QComboBox;
    type_->addItems({"SER", "AVI", "MP4"});
    type_->setCurrentIndex(settings::kMicroRecordContainer.Get());
    bitrate_ = BitrateBox();
    bitrate_->setEnabled(type_->currentIndex() == kMp4);
    connect(type_, &QComboBox::currentIndexChanged, this, [this](int container) {
      bitrate_->setEnabled(container == kMp4);
      // The extension follows the type, so that what is shown is what will be written.
      const QFileInfo file(file_->text().trimmed());
      if (!file.fileName().isEmpty()) {
        file_->setText(QDir::toNativeSeparators(
            QDir(file.path()).filePath(file.completeBaseName() + '.' + capture::ContainerExtension(container))));
      }
    });
    auto* form = new QFormLayout;
    form->addRow(Tr("ids_avifile"), file_);
    form->addRow(Tr("ids_filetype"), type_);
    form->addRow(Tr("ids_bitrate"), bitrate_);
    AddLimitRow(*form, "ids_timelimit", settings::kMicroRecordTimeLimitOn, settings::kMicroRecordTimeLimit);
    AddLimitRow(*form, "ids_framelimit", settings::kMicroRecordFrameLimitOn, settings::kMicroRecordFrameLimit);
    QDialogButtonBox* buttons = MakeDialogButtons(*this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
  }

  void accept() override {
    // The limits and the bitrate, as typed.
    for (QSpinBox* box : findChildren<QSpinBox*>()) {
      if (!TakesTypedNumber(*box, Tr("ids_outofrange"))) return;
    }
    QString path = QDir::fromNativeSeparators(file_->text().trimmed());
    if (path.isEmpty() || path.endsWith('/')) {
      file_->setFocus();
      return ShowWarning(Tr("ids_stepdir"));
    }
    const int container = type_->currentIndex();
    const QString extension = capture::ContainerExtension(container);
    if (!QDir::isAbsolutePath(path)) path = QDir(CaptureFolder(settings::kMicroRecordFolder)).filePath(path);
    path = QDir::cleanPath(path);
    if (QFileInfo(path).suffix().compare(extension, Qt::CaseInsensitive) != 0) {
      path += path.endsWith('.') ? extension : '.' + extension;
    }
    if (IsNameTaken(path)) {
      file_->setFocus();
      return ShowWarning(Tr("ids_capexists", QDir::toNativeSeparators(path)));
    }
    if (CheckOutputDirectory(QFileInfo(path).absolutePath()).isEmpty()) {
      file_->setFocus();
      return;
    }
    settings::kMicroRecordContainer.Set(container);
    settings::kRecordBitrate.Set(bitrate_->value());
    request_ = {.path = path, .container = container, .limits = MicroRecordLimits()};
    QDialog::accept();
  }

  const RecordRequest& Request() const { return request_; }

 private:
  PathEdit* file_;
  QComboBox* type_;
  QSpinBox* bitrate_;
  RecordRequest request_;
};

}  // namespace

void ShowRecordOptions(QWidget* parent) {
  QDialog dialog(parent);
  dialog.setWindowTitle(PlainText(Tr("ids_recordoptions")));
  auto* bitrate = BitrateBox();
  QDialogButtonBox* buttons = MakeDialogButtons(dialog);
  auto* form = new QFormLayout(&dialog);
  form->addRow(Tr("ids_bitrate"), bitrate);
  form->addRow(buttons);
  if (dialog.exec() == QDialog::Accepted) settings::kRecordBitrate.Set(bitrate->value());
}

void ShowRecordFileOptions(QWidget* parent) {
  ShowLocationDialog(parent, "ids_recordfileoptions", OutputLocation::Rows::Names);
}

void ShowRecordDirOptions(QWidget* parent) {
  ShowLocationDialog(parent, "ids_recorddiroptions", OutputLocation::Rows::Folders);
}

capture::RecordLimits MicroRecordLimits() {
  return {.seconds = settings::kMicroRecordTimeLimitOn.Get() ? settings::kMicroRecordTimeLimit.Get() : 0,
          .frames = settings::kMicroRecordFrameLimitOn.Get() ? settings::kMicroRecordFrameLimit.Get() : 0};
}

std::optional<RecordRequest> RunRecordWizard(QWidget* parent, const QString& proposedPath) {
  RecordWizard wizard(parent, proposedPath);
  if (wizard.exec() != QDialog::Accepted) return std::nullopt;
  return wizard.Request();
}

}  // namespace skylarq
