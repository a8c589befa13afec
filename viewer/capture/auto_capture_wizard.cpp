/*
 * Asks the user for the choices of an automatic capture and returns them as one plan. The first
 * page stores the rhythm and branches to the images page or the AVI page, either of which ends the
 * wizard. A page checks its input when the user leaves it forwards, and writes its settings once
 * the checks have passed. After acceptance the result is put together from those settings, while
 * the folder, first number and video path come from the page objects.
 */
#include "viewer/capture/auto_capture_wizard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWizard>
#include <algorithm>

#include "viewer/capture/capture.h"
#include "viewer/capture/output_pages.h"
#include "viewer/document/capture_naming.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/path_edit.h"

namespace skylarq {
namespace {

// QWizard starts at the lowest id unless told otherwise, so the rhythm page must stay first.
enum PageId { kRhythmPage, kImagesPage, kAviPage };

// Stops at the first box that is refused, so the boxes after it are not checked in that attempt.
bool TakesTypedNumbers(std::initializer_list<QSpinBox*> boxes, bool withRange) {
  return std::ranges::all_of(boxes, [withRange](QSpinBox* box) {
    // The rhythm's ranges are told as warnings, the video's as information.
    return TakesTypedNumber(
        *box, withRange ? Tr("ids_intminmax", box->minimum(), box->maximum()) : Tr("ids_outofrange"), withRange);
  });
}

class RhythmPage : public QWizardPage {
 public:
  RhythmPage() {
    setTitle(Tr("ids_tl"));
    image_ = new QRadioButton(Tr("ids_image"));
    avi_ = new QRadioButton("AVI");
    every_ = new QRadioButton(Tr("ids_everyframe"));
    auto* slot = new QRadioButton(Tr("ids_timeslot"));
    // The limits repeat those declared with the setting in the header; the two have to change
    // together.
    interval_ = NumberBox(1, 86400, settings::kAutoInterval.Get());
    total_ = new QCheckBox(Tr("ids_totalimages"));
    count_ = NumberBox(1, 99999, settings::kAutoTotal.Get());
    (settings::kAutoAvi.Get() ? avi_ : image_)->setChecked(true);
    (settings::kAutoEveryFrame.Get() ? every_ : slot)->setChecked(true);
    total_->setChecked(settings::kAutoTotalOn.Get());
    // The signals are connected after the buttons get their first state, so the initial enabling
    // has to be done by hand.
    interval_->setEnabled(!every_->isChecked());
    count_->setEnabled(total_->isChecked());
    connect(every_, &QRadioButton::toggled, interval_, [this](bool on) { interval_->setEnabled(!on); });
    connect(total_, &QCheckBox::toggled, count_, &QSpinBox::setEnabled);
    // Both pairs sit on one page, where the buttons would otherwise all exclude one another.
    for (const auto& [first, second] : {std::pair{image_, avi_}, std::pair{every_, slot}}) {
      auto* pair = new QButtonGroup(this);
      pair->addButton(first);
      pair->addButton(second);
    }
    auto* kind = new QHBoxLayout;
    kind->addWidget(image_);
    kind->addWidget(avi_);
    // The widgets were made without a parent; the page takes ownership of them through this
    // layout.
    auto* form = new QFormLayout(this);
    form->addRow(Tr("ids_filetype"), kind);
    form->addRow(every_);
    form->addRow(slot, interval_);
    form->addRow(total_, count_);
  }

  // Both numbers are checked before the first setting is written, so a refusal leaves the stored
  // rhythm as it was. Cancelling on a later page does not undo what is stored here.
  bool validatePage() override {
    if (!TakesTypedNumbers({interval_, count_}, true)) return false;
    settings::kAutoAvi.Set(avi_->isChecked());
    settings::kAutoEveryFrame.Set(every_->isChecked());
    settings::kAutoTotalOn.Set(total_->isChecked());
    settings::kAutoInterval.Set(interval_->value());
    settings::kAutoTotal.Set(count_->value());
    return true;
  }
  // Read from the button, not the setting: QWizard may ask for the next page before validatePage
  // has stored the choice.
  int nextId() const override { return avi_->isChecked() ? kAviPage : kImagesPage; }

 private:
  QRadioButton* image_;
  QRadioButton* avi_;
  QRadioButton* every_;
  QSpinBox* interval_;
  QCheckBox* total_;
  QSpinBox* count_;
};

class ImagesPage : public QWizardPage {
 public:
  explicit ImagesPage(bool raw) {
    setTitle(Tr("ids_tl"));
    // The date folder setting and the fixed false suit the microscope edition, the one that runs
    // this wizard; `raw` picks both the format setting and the list of types, which must match.
    OutputLocation::Binding binding =
        StillBinding(settings::kAutoFolder, settings::kDateSubfolder, false,
                     raw ? settings::kCaptureRawFormat : settings::kCaptureFormat, raw ? RawTypes() : ImageTypes());
    auto* layout = new QVBoxLayout(this);
    location_ = sequence_.AddLocation(std::move(binding), *layout);
  }

  bool validatePage() override {
    // The folder is kept as it is checked, so it comes last: a refused prefix or number then stores nothing.
    const std::optional<QString> prefix = location_->CheckedPrefix();
    if (!prefix || !sequence_.TakesTypedStart()) return false;
    // An empty folder means that it was refused, and the page stays open.
    folder_ = location_->CheckedFolder();
    if (folder_.isEmpty()) return false;
    settings::kCapturePrefix.Set(*prefix);
    sequence_.Store();
    return true;
  }
  // Ends the wizard here. QWizardPage's own version would go on to the next higher id, the AVI
  // page.
  int nextId() const override { return -1; }

  const QString& Folder() const { return folder_; }
  std::optional<unsigned> FirstNumber() const { return sequence_.FirstNumber(); }

 private:
  SequenceStart sequence_;
  OutputLocation* location_;
  QString folder_;
};

class AviPage : public QWizardPage {
 public:
  AviPage() {
    setTitle(Tr("ids_tl"));
    file_ = new PathEdit(PathEdit::Mode::SaveFile, {{"AVI", {"*.avi"}}});
    auto* none = new QRadioButton(Tr("ids_none"));
    mjpg_ = new QRadioButton("MJPG");
    quality_ = NumberBox(25, 100, settings::kAutoQuality.Get());
    rate_ = NumberBox(1, 30, settings::kAutoFrameRate.Get());
    (settings::kAutoMjpg.Get() ? mjpg_ : none)->setChecked(true);
    quality_->setEnabled(mjpg_->isChecked());
    connect(mjpg_, &QRadioButton::toggled, quality_, &QSpinBox::setEnabled);
    auto* compression = new QHBoxLayout;
    compression->addWidget(none);
    compression->addWidget(mjpg_);
    auto* form = new QFormLayout(this);
    form->addRow(Tr("ids_avifile"), file_);
    form->addRow(Tr("ids_compression"), compression);
    form->addRow(Tr("ids_quality"), quality_);
    form->addRow(Tr("ids_framerate"), rate_);
  }

  // The path is completed first, so that the question about replacing and the folder check concern
  // the file that will really be written.
  bool validatePage() override {
    QString path = file_->text().trimmed();
    if (path.isEmpty()) {
      ShowWarning(Tr("ids_stepdir"));
      return false;
    }
    // A bare name lands in the automatic capture folder rather than the process's working
    // directory.
    if (!QDir::isAbsolutePath(path)) path = QDir(CaptureFolder(settings::kAutoFolder)).filePath(path);
    // Cleaning also drops a trailing slash, so "clips/" becomes "clips" and then "clips.avi".
    path = QDir::cleanPath(path);
    // "run" and "run." both become "run.avi", "run.AVI" stays, and "run.mp4" becomes
    // "run.mp4.avi".
    if (!path.endsWith(".avi", Qt::CaseInsensitive)) path += path.endsWith('.') ? "avi" : ".avi";
    // The recording takes the file's place only once it has ended well.
    if (QFileInfo::exists(path) && !Confirm(Tr("ids_savedlgreplace", path))) return false;
    if (CheckOutputDirectory(QFileInfo(path).absolutePath()).isEmpty()) return false;
    if (!TakesTypedNumbers({quality_, rate_}, false)) return false;
    // Reached once every check has passed, so a refused path is never handed out by Path().
    path_ = path;
    settings::kAutoMjpg.Set(mjpg_->isChecked());
    settings::kAutoQuality.Set(quality_->value());
    settings::kAutoFrameRate.Set(rate_->value());
    return true;
  }
  int nextId() const override { return -1; }

  const QString& Path() const { return path_; }

 private:
  PathEdit* file_;
  QRadioButton* mjpg_;
  QSpinBox* quality_;
  QSpinBox* rate_;
  QString path_;
};

}  // namespace

// Runs its own event loop until the wizard closes, so the caller must fetch the live session again
// afterwards.
std::optional<AutoCapture> RunAutoCaptureWizard(QWidget* parent, bool raw) {
  QWizard wizard(parent);
  wizard.setWindowTitle(Tr("ids_tl"));
  auto* rhythm = new RhythmPage;
  auto* images = new ImagesPage(raw);
  auto* avi = new AviPage;
  // The wizard takes ownership of the pages and lives on the stack, so what they hold must be
  // copied into the result before returning.
  wizard.setPage(kRhythmPage, rhythm);
  wizard.setPage(kImagesPage, images);
  wizard.setPage(kAviPage, avi);
  if (wizard.exec() != QDialog::Accepted) return std::nullopt;

  // The casts cannot wrap: the stored numbers come from boxes whose minimum is 1.
  AutoCapture result{.plan = {.everyFrame = settings::kAutoEveryFrame.Get(),
                              .totalLimit = settings::kAutoTotalOn.Get(),
                              .total = static_cast<unsigned>(settings::kAutoTotal.Get()),
                              .interval = static_cast<unsigned>(settings::kAutoInterval.Get())}};
  // The images page may hold a folder from before the user went back and chose AVI, so the setting
  // decides which page counts.
  if (settings::kAutoAvi.Get()) {
    result.aviPath = avi->Path();
    // The quality box starts at 25, which leaves 0 free to mean uncompressed.
    result.quality = settings::kAutoMjpg.Get() ? settings::kAutoQuality.Get() : 0;
    result.frameRate = settings::kAutoFrameRate.Get();
  } else {
    result.folder = images->Folder();
    result.dateFolder = settings::kDateSubfolder.Get();
    result.firstNumber = images->FirstNumber();
  }
  return result;
}

}  // namespace skylarq
