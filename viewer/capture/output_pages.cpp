/*
 * Builds the preference pages that say where recordings and stills go, what they are called and
 * how often they are taken. At the centre is OutputLocation, a form that reaches its settings
 * through a Binding of pointers and functions, which StillBinding and RecordBinding fill in. On a
 * sheet with pending changes its edits are held until OK or Apply; elsewhere they are stored as
 * they are made, a folder once the field is left. CheckOutputDirectory creates a folder and tries
 * to write there before it is accepted, and the sample path is worked out from what the fields
 * show.
 */
#include "viewer/capture/output_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryFile>
#include <QTimer>
#include <filesystem>
#include <limits>
#include <system_error>

#include "viewer/base/app_settings.h"
#include "viewer/base/paths.h"
#include "viewer/capture/capture.h"
#include "viewer/capture/output_paths.h"
#include "viewer/capture/record_options.h"
#include "viewer/formats/file_formats.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/live_video.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/bound_controls.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/path_edit.h"
#include "viewer/widgets/pending_changes.h"
#include "viewer/widgets/range_spin_box.h"

namespace skylarq {
namespace {

/// Wide enough for the largest value, whatever the style adds around the digits.
QSpinBox* WideEnough(QSpinBox* box) {
  // A maximum of 99999 has five digits, so the box gets at least the width of eight zeros.
  box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QString(QString::number(box->maximum()).size() + 3, '0')));
  return box;
}

// The capture pages come before all others.
constexpr int kRecordPageOrder = 1;
constexpr int kBatchRecordPageOrder = 2;
constexpr int kCapturePageOrder = 3;
// Counted from 1 again, since these two pages are registered for Microscopy and the three above
// for Astronomy.
constexpr int kQuickSavePageOrder = 1;
constexpr int kQuickRecordPageOrder = 2;
constexpr int kMp4 = static_cast<int>(capture::Container::Mp4);
constexpr int kPathCharacters = 80;

// The position of an entry is the style number that is read and stored, so the order must stay.
// OutputLocation appends the running number after these six, as style 6.
constexpr std::array kDateStyleTexts = {"yymmddHHMMSS",        "yyyymmddHHMMSS",    "yy-mm-dd-HH-MM-SS",
                                        "yyyy-mm-dd-HH-MM-SS", "yyyymmddHHMMSSsss", "yyyy-mm-dd-HH-MM-SS-sss"};

// The position is the subfolder kind, 0 to 7, that is stored and handed to BuildDatedOutputPath,
// so the order carries meaning and new entries belong at the end.
QStringList TargetFolderTexts() {
  const QString target = Tr("ids_target");
  const QString date = Tr("ids_date") + "(YYYYMMDD)";
  const QString nested = QString("%1(YYYY)/%2(MM)/%3(DD)").arg(Tr("ids_year"), Tr("ids_month"), Tr("ids_day"));
  return {Tr("ids_none"),       target, date, nested, target + '/' + date, target + '/' + nested, date + '/' + target,
          nested + '/' + target};
}

// Picks none, day and nested date out of the longer list, which renumbers them: the nested date is
// 2 here but 3 there. A stored kind therefore has to be read with the list it was chosen from.
QStringList DateFolderTexts() {
  const QStringList all = TargetFolderTexts();
  return {all[0], all[2], all[3]};
}

QLabel* Tip(const char* key) {
  auto* tip = new QLabel(Tr(key));
  tip->setWordWrap(true);
  return tip;
}

QWidget* RecordPage(QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* layout = new QVBoxLayout(page);
  auto* options = new QPushButton(Tr("ids_recordoptions"));
  // The stored container decides only at first. From then on the button follows the list through
  // TypeChanged, even while the new choice still waits for OK or Apply.
  options->setEnabled(settings::kRecordContainer.Get() == kMp4);
  QObject::connect(options, &QPushButton::clicked, page, [page] { ShowRecordOptions(page); });
  auto* location =
      new OutputLocation(RecordBinding(settings::kRecordFolder, settings::kRecordSubfolder, settings::kRecordTitle,
                                       settings::kRecordNameStyle, settings::kRecordContainer, true));
  QObject::connect(location, &OutputLocation::TypeChanged, options,
                   [options](int container) { options->setEnabled(container == kMp4); });
  layout->addWidget(location);

  auto* rename = new BoundCheck(settings::kRecordRename, Tr("ids_showrename"));
  auto* limits = new QFormLayout;
  AddLimitRow(*limits, "ids_timelimit", settings::kRecordTimeLimitOn, settings::kRecordTimeLimit);
  AddLimitRow(*limits, "ids_framelimit", settings::kRecordFrameLimitOn, settings::kRecordFrameLimit);
  limits->addRow(options);
  layout->addWidget(rename);
  layout->addLayout(limits);
  layout->addStretch();
  return page;
}

QWidget* BatchRecordPage(QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* form = new QFormLayout(page);
  // Both are read as the unsigned numbers they are stored as.
  auto* number = NumberBox(kMinBatchNumber, kMaxBatchNumber, BatchNumber());
  auto* interval = NumberBox(0, kMaxBatchInterval, BatchIntervalSeconds());
  // Both boxes get the same treatment: the typed text is checked, and a new value is written to
  // the setting paired with the box. The lambda copies the two pointers, as the loop's pair is
  // gone by the time the signal comes.
  for (const auto& [box, setting] :
       {std::pair{number, &settings::kBatchNumber}, {interval, &settings::kBatchInterval}}) {
    CheckTypedNumber(*box);
    QObject::connect(box, &QSpinBox::valueChanged, box,
                     [box, setting](int value) { WriteSetting(*box, *setting, value); });
  }
  form->addRow(Tr("ids_numvideos"), number);
  form->addRow(Tr("ids_videointerval"), interval);
  return page;
}

QWidget* CapturePage(QWidget* parent, kavrel::CaptureFormat format) {
  auto* page = new QWidget(parent);
  auto* layout = new QVBoxLayout(page);
  // Raw frames and deep colour are kept in FITS, whatever is chosen for ordinary stills.
  const bool raw = format == kavrel::CaptureFormat::Raw;
  // In raw mode the list has the single entry fit; the two functions that would look up and store
  // a type are then replaced below, so the type chosen for ordinary stills stays stored.
  OutputLocation::Binding binding = StillBinding(settings::kAstroFolder, settings::kAstroSubfolder, true,
                                                 settings::kCaptureFormat, raw ? QStringList{"fit"} : ImageTypes());
  if (raw) {
    // The one entry is the only choice, which changes no stored type.
    binding.type = [] { return 0; };
    binding.setType = [](int) {};
  }
  // With Rgb48 the list still offers and stores the ordinary types, and just the sample path ends
  // in fit.
  if (raw || format == kavrel::CaptureFormat::Rgb48) binding.extension = [](int) { return QString("fit"); };
  layout->addWidget(new OutputLocation(std::move(binding)));
  auto* every = new QRadioButton(Tr("ids_everyframe"));
  auto* slot = new QRadioButton(Tr("ids_timeslot"));
  auto* interval = NumberBox(settings::kAstroInterval);
  auto* total = new BoundCheck(settings::kAstroTotalOn, Tr("ids_totalimages"));
  auto* count = NumberBox(settings::kAstroTotal);
  (settings::kAstroEveryFrame.Get() ? every : slot)->setChecked(true);
  // Set by hand because the signals are connected further down, after the buttons have taken their
  // first state.
  interval->setEnabled(slot->isChecked());
  count->setEnabled(total->isChecked());
  // One connection is enough for the pair: radio buttons under the same parent exclude each other,
  // so choosing the time slot switches this one off, which stores false and enables the interval.
  QObject::connect(every, &QRadioButton::toggled, interval, [every, interval](bool on) {
    WriteSetting(*every, settings::kAstroEveryFrame, on);
    interval->setEnabled(!on);
  });
  QObject::connect(total, &QCheckBox::toggled, count, &QWidget::setEnabled);
  auto* rhythm = new QFormLayout;
  rhythm->addRow(every);
  rhythm->addRow(slot, interval);
  rhythm->addRow(total, count);
  layout->addLayout(rhythm);
  layout->addStretch();
  return page;
}

QWidget* QuickSavePage(QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* layout = new QVBoxLayout(page);
  auto* location = new OutputLocation(StillBinding(settings::kQuickSaveFolder, settings::kDateSubfolder, false,
                                                   settings::kCaptureFormat, ImageTypes()));
  layout->addWidget(location);
  auto* raw = new QComboBox;
  for (const QString& type : RawTypes()) raw->addItem(FormatListText(type));
  // The positions are those of RawTypes(), dng before raw. A format other than "raw" shows as dng.
  raw->setCurrentIndex(CaptureNameSettings::Load().rawFormat == "raw" ? 1 : 0);
  QObject::connect(raw, &QComboBox::currentIndexChanged, raw, [raw](int index) {
    WriteSetting(*raw, settings::kCaptureRawFormat, QString(index == 1 ? "raw" : "dng"));
  });
  auto* rename = new BoundCheck(settings::kQuickSaveRename, Tr("ids_showrename"));
  // Added to the location's own form, so that the label lines up with the others there; the row
  // lands below the sample.
  location->AddRow(Tr("ids_rawtype"), raw);
  layout->addWidget(rename);
  layout->addWidget(Tip("ids_quicksavetip"));
  layout->addStretch();
  return page;
}

QWidget* QuickRecordPage(QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* enable = new BoundCheck(settings::kQuickRecord, Tr("ids_enable"));
  // The same setting as on the record page. Here it can be changed only while quick recording is
  // on.
  auto* rename = new BoundCheck(settings::kRecordRename, Tr("ids_showrename"));
  auto* names = new QPushButton(Tr("ids_recordfileoptions"));
  auto* folders = new QPushButton(Tr("ids_recorddiroptions"));
  rename->setEnabled(enable->isChecked());
  QObject::connect(enable, &QCheckBox::toggled, rename, &QWidget::setEnabled);
  QObject::connect(names, &QPushButton::clicked, page, [page] { ShowRecordFileOptions(page); });
  QObject::connect(folders, &QPushButton::clicked, page, [page] { ShowRecordDirOptions(page); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(names);
  buttons->addWidget(folders);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(enable);
  layout->addWidget(rename);
  layout->addLayout(buttons);
  layout->addWidget(Tip("ids_quickrecordtip"));
  layout->addStretch();
  return page;
}

// Without a live session it answers Rgb24, which gives the capture page its ordinary list of still
// types.
kavrel::CaptureFormat CaptureFormatOf(Shell& shell) {
  const LiveSession* session = shell.Service<LiveVideo>().Session();
  return session ? session->GetCaptureFormat() : kavrel::CaptureFormat::Rgb24;
}

}  // namespace

// The first table entry that lists the extension supplies the name. An extension that the table
// does not know is shown bare.
QString FormatListText(const QString& extension) {
  for (const FormatInfo& info : FileFormatTable()) {
    if (info.extensions.contains(extension)) return QString("%1 (%2)").arg(extension, info.name);
  }
  return extension;
}

// The first entry matters, since it is the fallback for a stored type that is not offered. In
// astronomy mode fit is added and the setting for bmp is not looked at.
QStringList ImageTypes() {
  QStringList types = {"png", "tif", "jpg"};
  if (AstronomyMode()) {
    types += "fit";
  } else if (settings::kAllowBmp.Get()) {
    types += "bmp";
  }
  return types;
}

// QuickSavePage relies on this order when it turns a list position into the stored text.
QStringList RawTypes() { return {"dng", "raw"}; }

// Keeps the addresses of the folder, subfolder and format settings, so these must live longer than
// the form that gets the binding. The extensions are copied into the functions; the list must not
// be empty, as its first entry is the fallback for a position out of range.
OutputLocation::Binding StillBinding(const Setting<QString>& folder, const Setting<int>& subfolder, bool targets,
                                     const Setting<QString>& format, const QStringList& extensions) {
  QStringList texts;
  for (const QString& extension : extensions) texts += FormatListText(extension);
  return {.folder = &folder,
          .subfolder = &subfolder,
          .targetFolders = targets,
          .nameStyle = [] { return CaptureNameSettings::Load().nameStyle; },
          .setNameStyle = [](int style) { settings::kCaptureNameStyle.Set(style); },
          .prefix = [] { return CaptureNameSettings::Load().prefix; },
          .setPrefix = [](const QString& prefix) { settings::kCapturePrefix.Set(prefix); },
          .types = texts,
          .type =
              [extensions, &format] {
                // The stored names are read with the edition's defaults.
                const CaptureNameSettings names = CaptureNameSettings::Load();
                // The setting is recognised by its address, not by its value. Any setting other
                // than these two is read directly and put in lower case, to match the extensions
                // in the list.
                const QString current = &format == &settings::kCaptureFormat      ? names.imageFormat
                                        : &format == &settings::kCaptureRawFormat ? names.rawFormat
                                                                                  : format.Get().toLower();
                // Gives -1 when the stored type is not offered, for instance bmp after it was
                // disallowed. The form answers that by showing and storing its first entry.
                return static_cast<int>(extensions.indexOf(current));
              },
          .setType = [extensions, &format](int index) { format.Set(extensions.value(index, extensions.front())); },
          .extension = [extensions](int index) { return extensions.value(index, extensions.front()); }};
}

// The position in the type list is stored as the container number itself, so the order of the
// three names has to agree with capture::Container. As in StillBinding, the settings are held by
// address and must outlive the form.
OutputLocation::Binding RecordBinding(const Setting<QString>& folder, const Setting<int>& subfolder,
                                      const Setting<QString>& title, const Setting<int>& nameStyle,
                                      const Setting<int>& container, bool targetFolders) {
  return {.folder = &folder,
          .subfolder = &subfolder,
          .targetFolders = targetFolders,
          .nameStyle = [&nameStyle] { return nameStyle.Get(); },
          .setNameStyle = [&nameStyle](int style) { nameStyle.Set(style); },
          .prefix = [&title] { return title.Get(); },
          .setPrefix = [&title](const QString& text) { title.Set(text); },
          .types = {"SER", "AVI", "MP4"},
          .type = [&container] { return container.Get(); },
          .setType = [&container](int kind) { container.Set(kind); },
          .extension = [](int kind) { return capture::ContainerExtension(kind); },
          .dashedNumber = true};
}

// The two fields have no parent yet. AddLocation puts them into a layout, which hands them over to
// the page.
SequenceStart::SequenceStart()
    : numbered_(new QCheckBox(Tr("ids_sequencestart"))),
      start_(NumberBox(0, std::numeric_limits<int>::max(), settings::kSequenceStart.Get())) {
  numbered_->setChecked(settings::kSequenceEnable.Get());
}

OutputLocation* SequenceStart::AddLocation(OutputLocation::Binding binding, QBoxLayout& layout) {
  // Ticked with 20 in the box, the sample begins at 20; unticked, it begins at 1. The function and
  // the connections below hold this object, which must therefore live as long as the location
  // does.
  binding.firstNumber = [this] { return numbered_->isChecked() ? static_cast<unsigned>(start_->value()) : 1U; };
  auto* location = new OutputLocation(std::move(binding));
  QObject::connect(location, &OutputLocation::NameStyleChanged, location, [this] { Update(); });
  QObject::connect(numbered_, &QCheckBox::toggled, location, &OutputLocation::UpdateSample);
  QObject::connect(start_, &QSpinBox::valueChanged, location, &OutputLocation::UpdateSample);
  auto* form = new QFormLayout;
  form->addRow(numbered_, start_);
  layout.addWidget(location);
  layout.addLayout(form);
  // Gives both fields the right state for the stored style before the first signal arrives.
  Update();
  return location;
}

// With another name style nothing is written. When the box is unticked the start number keeps its
// stored value: with 50 stored and 7 in the field, the tick is stored as off and 50 stays.
void SequenceStart::Store() const {
  if (CaptureNameSettings::Load().nameStyle != kRunningNumberStyle) return;
  settings::kSequenceEnable.Set(numbered_->isChecked());
  if (numbered_->isChecked()) settings::kSequenceStart.Set(start_->value());
}

// Nothing means that the caller gets no typed start, either because the style has no running
// number or because the box is not ticked. A start of 0 is a number like any other and is
// returned.
std::optional<unsigned> SequenceStart::FirstNumber() const {
  const bool numbers = CaptureNameSettings::Load().nameStyle == kRunningNumberStyle && numbered_->isChecked();
  return numbers ? std::optional(static_cast<unsigned>(start_->value())) : std::nullopt;
}

// A number that is not going to be used is let through unread, so that a leftover text in a
// disabled or unticked field cannot hold up the dialog.
bool SequenceStart::TakesTypedStart() const {
  return !start_->isEnabled() || !numbered_->isChecked() || TakesTypedNumber(*start_, Tr("ids_outofrange"));
}

void SequenceStart::Update() {
  const bool numbers = CaptureNameSettings::Load().nameStyle == kRunningNumberStyle;
  numbered_->setEnabled(numbers);
  start_->setEnabled(numbers);
}

// Reads the text of the inner line edit rather than value(), because the value may still be an
// earlier number while the text is unfinished. A refused text gives one message and the focus goes
// back to the box; a disabled box passes.
bool TakesTypedNumber(QSpinBox& box, const QString& range, bool warning) {
  auto* edit = box.findChild<QLineEdit*>();
  if (!box.isEnabled() || !edit) return true;
  QString text = edit->text();
  int position = 0;
  // The cast is needed because validate is public in QAbstractSpinBox but protected in QSpinBox.
  // The call is virtual, so the box's own rules still apply.
  if (static_cast<const QAbstractSpinBox&>(box).validate(text, position) == QValidator::Acceptable) return true;
  // Without its prefix and suffix, such as " %", whose text is a number out of range and not something else.
  bool isNumber = false;
  (void)box.locale().toLongLong(box.cleanText().trimmed(), &isNumber);
  // In a box for 2 to 10000, "20000" gets the range message, while "abc" or an empty field gets
  // the one about integers. So does a number too long for 64 bits, since it cannot be parsed.
  const QString message = isNumber ? range : Tr("ids_integerinvalid");
  if (warning) {
    ShowWarning(message);
  } else {
    ShowInformation(message);
  }
  box.setFocus();
  return false;
}

QSpinBox* NumberBox(int minimum, int maximum, int value) {
  // A number typed beyond the top is held for the page's check to refuse, not cut short of its last digit.
  auto* box = new RangeSpinBox;
  // The range comes before the value: a new spin box ends at 99 and would cut a larger value down
  // to that. A value outside the given range is moved to its nearest end.
  box->setRange(minimum, maximum);
  box->setValue(value);
  return WideEnough(box);
}

QSpinBox* NumberBox(const Setting<int>& setting) { return WideEnough(new BoundSpin(setting)); }

// The tick and the number are separate settings. Unticking disables the field without changing the
// number in it, so the limit is back as it was when ticked again.
void AddLimitRow(QFormLayout& form, const char* text, const Setting<bool>& on, const Setting<int>& value) {
  auto* box = new BoundCheck(on, Tr(text));
  auto* number = NumberBox(value);
  number->setEnabled(box->isChecked());
  QObject::connect(box, &QCheckBox::toggled, number, &QWidget::setEnabled);
  form.addRow(box, number);
}

// A stored text of nothing but blanks counts as not set.
QString CaptureFolder(const Setting<QString>& folder) {
  const QString stored = folder.Get().trimmed();
  return stored.isEmpty() ? DefaultCaptureFolder() : stored;
}

// Returns the clean absolute folder, which then exists, or an empty string once the user has been
// told why not. A relative text is taken from the stored capture folder: with "/data/sky" stored,
// "m31/../m42" becomes "/data/sky/m42".
QString CheckOutputDirectory(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty() || trimmed.size() > capture::kMaxPathLength) {
    ShowWarning(Tr("ids_invaliddir"));
    return {};
  }
  const QString stored = CaptureFolder(AstronomyMode() ? settings::kAstroFolder : settings::kAutoFolder);
  // A stored folder that is itself relative cannot serve as a base, so the default one takes its
  // place.
  const QString base = QDir::isAbsolutePath(stored) ? stored : DefaultCaptureFolder();
  QString folder = QDir::cleanPath(QDir::isAbsolutePath(trimmed) ? trimmed : QDir(base).filePath(trimmed));
  // Rights that the user lacks are a matter of choosing another folder; any other reason is the system's to tell,
  // such as a file in the way of a folder or a name too long.
  std::error_code error;
  // The return value says merely whether something was created and is false for a folder that
  // already exists, so the error code is what counts.
  std::filesystem::create_directories(ToStdPath(folder), error);
  if (error) {
    if (error == std::errc::permission_denied || error == std::errc::read_only_file_system) {
      ShowWarning(Tr("ids_writabledir"));
    } else {
      ShowSystemErrorMessage(error.value());
    }
    return {};
  }
  // That a folder exists does not mean that files can be written there, so one is really created.
  // Qt fills in the six X with a unique name and removes the file when probe goes out of scope.
  QTemporaryFile probe(QDir(folder).filePath("XXXXXX.probe"));
  if (!probe.open()) {
    ShowWarning(Tr("ids_writabledir"));
    return {};
  }
  return folder;
}

// The fields are filled from the binding before any signal is connected, so that showing the
// stored values does not write them back. The form layout becomes the parent's owner of the rows,
// and a last call works out the first sample.
OutputLocation::OutputLocation(Binding binding, QWidget* parent)
    : QWidget(parent),
      binding_(std::move(binding)),
      folder_(new PathEdit(PathEdit::Mode::Folder)),
      subfolder_(new QComboBox),
      nameStyle_(new QComboBox),
      prefix_(new QLineEdit),
      type_(new QComboBox),
      sample_(new QLineEdit) {
  folder_->setText(CaptureFolder(*binding_.folder));
  subfolder_->addItems(binding_.targetFolders ? TargetFolderTexts() : DateFolderTexts());
  const int kind = binding_.subfolder->Get();
  // The short list ends at 2, so a larger kind, stored from the long list, shows as its last
  // entry.
  subfolder_->setCurrentIndex(binding_.targetFolders ? kind : std::min(kind, 2));
  for (const char* text : kDateStyleTexts) nameStyle_->addItem(text);
  nameStyle_->addItem(Tr("ids_nameformatnnnn"));
  nameStyle_->setCurrentIndex(binding_.nameStyle());
  prefix_->setText(binding_.prefix());
  type_->addItems(binding_.types);
  const int type = binding_.type();
  type_->setCurrentIndex(std::max(type, 0));
  // What the list shows is what is used. On a sheet, which is known only once the page is on it, that waits for OK
  // or Apply like any other change, so that Cancel keeps the stored type.
  if (type < 0) {
    // Runs once control is back in the event loop, and not at all if this widget has been
    // destroyed by then.
    QTimer::singleShot(0, this,
                       [this] { WriteChange(*this, &binding_.setType, false, [this] { binding_.setType(0); }); });
  }
  sample_->setReadOnly(true);
  // Wide enough that a whole path can be read.
  const int pathWidth = fontMetrics().averageCharWidth() * kPathCharacters;
  folder_->setMinimumWidth(pathWidth);
  sample_->setMinimumWidth(pathWidth);

  form_ = new QFormLayout(this);
  QFormLayout* form = form_;
  form->setContentsMargins({});
  form->addRow(Tr("ids_base"), folder_);
  form->addRow(Tr("ids_sub"), subfolder_);
  form->addRow(Tr("ids_nameformat"), nameStyle_);
  form->addRow(Tr("ids_fileprefix"), prefix_);
  form->addRow(Tr("ids_filetype"), type_);
  form->addRow(Tr("ids_sample"), sample_);
  // Hidden fields keep their values, so the sample still shows a whole path when just the names or
  // just the folders can be edited.
  if (binding_.rows == Rows::Names) {
    form->setRowVisible(folder_, false);
    form->setRowVisible(subfolder_, false);
  } else if (binding_.rows == Rows::Folders) {
    form->setRowVisible(nameStyle_, false);
    form->setRowVisible(prefix_, false);
    form->setRowVisible(type_, false);
  }

  connect(folder_, &QLineEdit::editingFinished, this, &OutputLocation::CommitFolder);
  // On a sheet, what is typed is held at once, so that Apply can take it before the field is left; elsewhere a folder
  // is checked only when the field is left.
  connect(folder_, &QLineEdit::textEdited, this, [this] {
    if (PendingChanges::Of(*this)) CommitFolder();
  });
  // Unlike textEdited, this signal also comes from setText, so the sample follows when a check
  // replaces the typed folder by its full path.
  connect(folder_, &QLineEdit::textChanged, this, &OutputLocation::UpdateSample);
  connect(prefix_, &QLineEdit::textEdited, this, &OutputLocation::CommitPrefix);
  connect(subfolder_, &QComboBox::currentIndexChanged, this, [this](int index) {
    WriteSetting(*this, *binding_.subfolder, index);
    UpdateSample();
  });
  connect(nameStyle_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // The write is handed over as a function because it may have to wait for OK or Apply; the
    // index is copied into it for that reason. The comparison tells whether the list is back at
    // the stored style.
    WriteChange(*this, &binding_.setNameStyle, index == binding_.nameStyle(),
                [this, index] { binding_.setNameStyle(index); });
    UpdateSample();
    // Sent last, when the write has been handed over and the sample is up to date.
    emit NameStyleChanged(index);
  });
  connect(type_, &QComboBox::currentIndexChanged, this, [this](int index) {
    WriteChange(*this, &binding_.setType, index == binding_.type(), [this, index] { binding_.setType(index); });
    UpdateSample();
    emit TypeChanged(index);
  });
  UpdateSample();
}

QString OutputLocation::Sample() const { return sample_->text(); }

void OutputLocation::AddRow(const QString& label, QWidget* field) { form_->addRow(label, field); }

// Works from the fields and not from the stored settings, so changes still waiting for OK show
// too; the target name is the exception. The time is read once, so that the dated folder and the
// file name cannot fall on different days around midnight.
void OutputLocation::UpdateSample() {
  const QDateTime now = QDateTime::currentDateTime();
  const int kind = subfolder_->currentIndex();
  const QString folder = folder_->text().trimmed();
  const QString dated = binding_.targetFolders
                            ? capture::BuildDatedOutputPath(folder, kind, settings::kTarget.Get(), now.date())
                            : capture::AppendDateFolder(folder, kind, now.date());
  // A form without SequenceStart has no such function and counts from 1.
  const unsigned first = binding_.firstNumber ? binding_.firstNumber() : 1;
  const std::optional<QString> sample =
      capture::SamplePath(dated, prefix_->text(), nameStyle_->currentIndex(), first,
                          binding_.extension(type_->currentIndex()), now, binding_.dashedNumber);
  // When no path can be formed, the previous sample stays.
  if (!sample) return;
  sample_->setText(QDir::toNativeSeparators(*sample));
  // A path longer than the field can still be read whole.
  sample_->setToolTip(sample_->text());
}

QString OutputLocation::CheckedFolder() {
  QString folder = CheckOutputDirectory(folder_->text());
  if (folder.isEmpty()) {
    // Remembered so that the loss of focus that follows does not make CommitFolder give the same
    // message again.
    refused_ = folder_->text().trimmed();
    folder_->setFocus();
    return {};
  }
  WriteSetting(*this, *binding_.folder, folder);
  // The field now shows the absolute path that was accepted, which also refreshes the sample
  // through textChanged.
  folder_->setText(folder);
  return folder;
}

// On a sheet the text is held as typed and checked at OK or Apply, where CheckedFolder puts the
// cleaned path in its place. Elsewhere it is checked here and stored at once, and a refused text
// leaves the stored folder as it was.
void OutputLocation::CommitFolder() {
  const QString text = folder_->text().trimmed();
  if (CheckOnApply()) {
    WriteChange(*this, binding_.folder, text == binding_.folder->Get(),
                [folder = binding_.folder, text] { folder->Set(text); });
    return;
  }
  // Leaving the field again, or closing the dialog, does not repeat what the user was told about this text.
  if (text == binding_.folder->Get() || text == refused_) return;
  const QString folder = CheckOutputDirectory(text);
  if (folder.isEmpty()) {
    refused_ = text;
    folder_->setFocus();
    return;
  }
  binding_.folder->Set(folder);
  folder_->setText(folder);
}

// Nothing means refused and already reported. An optional keeps that apart from an empty prefix,
// which is a string like any other to the validity test.
std::optional<QString> OutputLocation::CheckedPrefix() {
  const QString prefix = prefix_->text().trimmed();
  if (!capture::IsValidFileName(prefix)) {
    ShowInformation(Tr("ids_filenr"));
    prefix_->setFocus();
    return std::nullopt;
  }
  return prefix;
}

// Returns false when the form is not on a sheet, and the caller then has to check and store by
// itself. On a sheet it registers a check that returns the field at fault, or null to let OK go
// on; the folder comes first, so a bad prefix is not reported on top of a bad folder.
bool OutputLocation::CheckOnApply() {
  PendingChanges* pending = PendingChanges::Of(*this);
  if (!pending) return false;
  // The checks of OK, which store the folder as it is checked.
  pending->Check(this, [this]() -> QWidget* {
    if (CheckedFolder().isEmpty()) return folder_;
    if (!CheckedPrefix()) return prefix_;
    return nullptr;
  });
  return true;
}

// Runs at each keystroke in the field. The prefix needs no folder and no disk, so it is checked at
// once on a sheet and elsewhere alike; a refused text is not stored and leaves the sample alone.
void OutputLocation::CommitPrefix() {
  CheckOnApply();
  const std::optional<QString> prefix = CheckedPrefix();
  if (!prefix) return;
  WriteChange(*this, &binding_.setPrefix, *prefix == binding_.prefix(),
              [this, kept = *prefix] { binding_.setPrefix(kept); });
  UpdateSample();
}

// The pages are made later by the functions given here, so shell must still exist when one is
// opened.
void AddCapturePages(Shell& shell) {
  shell.AddPreferencePage({.id = "record",
                           .title = "ids_record",
                           .icon = "record",
                           .order = kRecordPageOrder,
                           .modes = Modes::Astronomy,
                           .create = RecordPage});
  shell.AddPreferencePage({.id = "batchrecord",
                           .title = "ids_batchrecord",
                           .icon = "batch-record",
                           .order = kBatchRecordPageOrder,
                           .modes = Modes::Astronomy,
                           .create = BatchRecordPage});
  // The one page made through a lambda: it needs the capture format, which is asked for when the
  // page is created and not when it is registered, as the live session may have changed in
  // between.
  shell.AddPreferencePage(
      {.id = "autocapture",
       .title = "ids_autocapture",
       .icon = "time-lapse",
       .order = kCapturePageOrder,
       .modes = Modes::Astronomy,
       .create = [&shell](QWidget* parent) { return CapturePage(parent, CaptureFormatOf(shell)); }});
  shell.AddPreferencePage({.id = "quicksave",
                           .title = "ids_quicksave",
                           .icon = "quick-save",
                           .order = kQuickSavePageOrder,
                           .modes = Modes::Microscopy,
                           .create = QuickSavePage});
  shell.AddPreferencePage({.id = "quickrecord",
                           .title = "ids_quickrecord",
                           .icon = "record",
                           .order = kQuickRecordPageOrder,
                           .modes = Modes::Microscopy,
                           .create = QuickRecordPage});
}

}  // namespace skylarq
