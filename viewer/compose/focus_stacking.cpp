#include "viewer/compose/focus_stacking.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "viewer/base/image_convert.h"
#include "viewer/base/settings.h"
#include "viewer/compose/live_composition.h"
#include "viewer/compose/live_settings.h"
#include "viewer/compose/wizard_page.h"
#include "viewer/document/live_session.h"
#include "viewer/formats/image_file.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/libs/pixwerk/live_focus.h"
#include "viewer/libs/pixwerk/views.h"
#include "viewer/view/document_window.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/progress_dialog.h"

namespace skylarq {
namespace {

constexpr int kSourceBits = 24;
constexpr int kGainMinimum = 10;
constexpr int kGainMaximum = 240;
constexpr int kSliderPositions = 201;
constexpr int kDefaultTurnTenths = 10;
constexpr int kMostTurnTenths = 100;
// How often the wait for a job looks whether Cancel was pressed.
constexpr std::chrono::milliseconds kCancelPoll{20};

// The live stack reads "Method" too and knows only the first three methods, so the depth map is kept apart.
inline const Setting<int> kDepthMap{"Edf/DepthMap", 0, 0, 1};
inline const Setting<int> kAutoReference{"Edf/AutoRef", 1};
inline const Setting<int> kAlignment{"EdfAlign/AutoAlign", 0, 0, 2};
inline const Setting<int> kMaxTurnPosition{"EdfAlign/MaxAngleP", 101};

/// The pyramid gains are kept apart for the maximum rule and for the weighted one.
struct GainSettings {
  Setting<int> brightness;
  Setting<int> foreground;
  Setting<int> background;
};
inline const GainSettings kMaximumGains{{"EdfPyd/Brightness0", 107, kGainMinimum, kGainMaximum},
                                        {"EdfPyd/Foreground0", 125, kGainMinimum, kGainMaximum},
                                        {"EdfPyd/Background0", 93, kGainMinimum, kGainMaximum}};
inline const GainSettings kWeightedGains{{"EdfPyd/Brightness1", 107, kGainMinimum, kGainMaximum},
                                         {"EdfPyd/Foreground1", 125, kGainMinimum, kGainMaximum},
                                         {"EdfPyd/Background1", 93, kGainMinimum, kGainMaximum}};

struct DepthSettings {
  Setting<int> steps;
  Setting<int> islandSize;
  Setting<int> lowPass;
  Setting<int> highPass;
  Setting<int> contrast;
};
inline const DepthSettings kDepth{{"EdfPydStack/Depthmap", 3, 1, 5},
                                  {"EdfPydStack/Islands", 5, 1, 9},
                                  {"EdfPydStack/Lowpass", 250, 100, 400},
                                  {"EdfPydStack/Highpass", 750, 600, 900},
                                  {"EdfPydStack/Contrast", 5, 1, 9}};

/// The depth map's settings in the order of its page.
std::array<int edf::DepthParams::*, 5> DepthFields() {
  return {&edf::DepthParams::steps, &edf::DepthParams::islandSize, &edf::DepthParams::lowPass,
          &edf::DepthParams::highPass, &edf::DepthParams::contrast};
}
std::array<const Setting<int>*, 5> DepthKeys() {
  return {&kDepth.steps, &kDepth.islandSize, &kDepth.lowPass, &kDepth.highPass, &kDepth.contrast};
}

const GainSettings& GainsOf(edf::Method method) {
  return method == edf::Method::PyramidMaximum ? kMaximumGains : kWeightedGains;
}

bool IsPyramid(edf::Method method) {
  return method == edf::Method::PyramidMaximum || method == edf::Method::PyramidWeighted;
}

/// The page that follows the method page for each method.
FocusStackingDialog::Page OptionsPageOf(edf::Method method) {
  switch (method) {
    case edf::Method::PyramidMaximum:
    case edf::Method::PyramidWeighted: return FocusStackingDialog::Pyramid;
    case edf::Method::Spectral: return FocusStackingDialog::FocusMeasure;
    case edf::Method::DepthMap: return FocusStackingDialog::DepthMap;
  }
  return FocusStackingDialog::Pyramid;
}

// The degree sign is a text of its own, as the measurements write it.
QString AngleText(int tenths) { return QString::number(tenths / 10.0, 'f', 1) + Tr("ids_anglesym1"); }

bool IsSource(const ImageDib& image) { return image.BitCount() == kSourceBits; }

QString FailureText(edf::Failure failure, edf::Method method, const QString& fileName) {
  switch (failure) {
    case edf::Failure::Memory: return Tr("ids_memory");
    case edf::Failure::Cancelled: return Tr("ids_actioncanceld");
    case edf::Failure::CannotOpen: return Tr("ids_erropenfile") + QStringLiteral(": ") + fileName;
    case edf::Failure::SizeDiffers: return Tr("ids_imagesizenotsame", fileName);
    case edf::Failure::Not24Bit: return Tr("ids_watermarkdlg24bit");
    case edf::Failure::TooMany: return Tr("ids_maxedf", static_cast<int>(edf::MaxSources(method)));
    // Nothing aligned and what the job threw have no text of their own: they take the general error.
    case edf::Failure::NothingAligned:
    case edf::Failure::Unexpected: break;
  }
  return Tr("ids_errgeneric");
}

/// The picture of the wrong kind and the file that cannot be read are told as information, a failure that has no
/// cause to name as a warning, the others plainly.
QMessageBox::Icon FailureIcon(edf::Failure failure) {
  switch (failure) {
    case edf::Failure::Not24Bit:
    case edf::Failure::CannotOpen: return QMessageBox::Information;
    case edf::Failure::Memory:
    case edf::Failure::Cancelled:
    case edf::Failure::SizeDiffers:
    case edf::Failure::TooMany: return QMessageBox::NoIcon;
    case edf::Failure::NothingAligned:
    case edf::Failure::Unexpected: break;
  }
  return QMessageBox::Warning;
}

void ShowFailure(edf::Failure failure, edf::Method method, const QString& fileName = {}) {
  Ask(FailureText(failure, method, fileName), QMessageBox::Ok, FailureIcon(failure));
}

edf::Job MakeJob(const FocusStackingChoice& choice) {
  return {.method = choice.method, .alignment = choice.alignment, .params = choice.params};
}

}  // namespace

int SliderToAngleTenths(int position) {
  return position <= 101 ? (9 * position + 91) / 100 : (9 * position - 809) / 10;
}

int AngleTenthsToSlider(int tenths) {
  // The smallest position that gives at least `tenths`: the slider's steps are finer than a tenth on its left half
  // and coarser on its right.
  if (tenths <= 10) return std::max(1, (100 * tenths - 91 + 8) / 9);
  return std::min(kSliderPositions, (10 * tenths + 809 + 8) / 9);
}

edf::Params DefaultGains(edf::Method method) {
  if (method == edf::Method::PyramidMaximum) return {.brightness = 107, .foreground = 125, .background = 93};
  return {.brightness = 110, .foreground = 150, .background = 90};
}

FocusStackingChoice FocusStackingChoice::Load() {
  FocusStackingChoice choice;
  choice.method = kDepthMap.Get() != 0 ? edf::Method::DepthMap : static_cast<edf::Method>(kFocusMethod.Get());
  choice.alignment = static_cast<edf::Alignment>(kAlignment.Get());
  const GainSettings& gains = GainsOf(choice.method);
  choice.params.brightness = gains.brightness.Get();
  choice.params.foreground = gains.foreground.Get();
  choice.params.background = gains.background.Get();
  choice.params.autoReference = kAutoReference.Get() != 0;
  for (size_t i = 0; i < DepthFields().size(); ++i) choice.params.depth.*DepthFields()[i] = DepthKeys()[i]->Get();
  const int position = kMaxTurnPosition.Get();
  const int tenths = position >= 1 && position <= kSliderPositions ? SliderToAngleTenths(position) : 0;
  choice.params.maxTurnTenths = tenths >= 1 && tenths <= kMostTurnTenths ? tenths : kDefaultTurnTenths;
  choice.maxTurnPosition = position;
  return choice;
}

namespace {

// What each page of the options keeps, written as the page is left, so that a cancel keeps the pages left before it.

void SaveMethod(edf::Method method) {
  const bool depthMap = method == edf::Method::DepthMap;
  kDepthMap.Set(depthMap ? 1 : 0);
  if (!depthMap) kFocusMethod.Set(static_cast<int>(method));
}

void SaveGains(edf::Method method, const edf::Params& params) {
  const GainSettings& gains = GainsOf(method);
  gains.brightness.Set(params.brightness);
  gains.foreground.Set(params.foreground);
  gains.background.Set(params.background);
}

void SaveDepth(const edf::Params& params) {
  for (size_t i = 0; i < DepthFields().size(); ++i) DepthKeys()[i]->Set(params.depth.*DepthFields()[i]);
}

}  // namespace

void FocusStackingChoice::Save() const {
  SaveMethod(method);
  if (IsPyramid(method)) {
    SaveGains(method, params);
  } else if (method == edf::Method::DepthMap) {
    SaveDepth(params);
  } else {
    kAutoReference.Set(params.autoReference ? 1 : 0);
    // The spectral method finishes on its own page and aligns its own way: the alignment's keys stay as they were.
    return;
  }
  kAlignment.Set(static_cast<int>(alignment));
  // Only the alignment that turns has a largest rotation to keep.
  if (alignment != edf::Alignment::ShiftAndTurn) return;
  const bool shown = maxTurnPosition >= 1 && maxTurnPosition <= kSliderPositions &&
                     SliderToAngleTenths(maxTurnPosition) == params.maxTurnTenths;
  kMaxTurnPosition.Set(shown ? maxTurnPosition : AngleTenthsToSlider(params.maxTurnTenths));
}

FocusStackingDialog::FocusStackingDialog(QList<OpenPicture> sources, QWidget* parent) : QWizard(parent) {
  setWindowTitle(Tr("ids_edf"));
  setWizardStyle(QWizard::ClassicStyle);
  setOption(QWizard::NoBackButtonOnStartPage);
  const FocusStackingChoice stored = FocusStackingChoice::Load();

  if (!sources.isEmpty()) {
    list_ = new PictureChoiceList(std::move(sources));
    auto* page = new WizardPage("ids_edfself",
                                {.next = [] { return Method; }, .complete = [this] { return Chosen().size() >= 2; }});
    (new QVBoxLayout(page))->addWidget(list_);
    connect(list_, &PictureChoiceList::ChoiceChanged, page, &WizardPage::Recheck);
    setPage(Selection, page);
  }

  auto* methodPage = new WizardPage("ids_edfmethod", {.next = [this] { return OptionsPageOf(CurrentMethod()); },
                                                      .left = [this] { SaveMethod(CurrentMethod()); },
                                                      .description = "ids_edfmdesc"});
  auto* methodForm = new QFormLayout(methodPage);
  method_ = new QComboBox;
  method_->addItems({Tr("ids_edfc"), Tr("ids_edfw"), Tr("ids_edff"), Tr("ids_edfd")});
  method_->setCurrentIndex(static_cast<int>(stored.method));
  methodForm->addRow(Tr("ids_edfmethod"), method_);
  setPage(Method, methodPage);

  // The weighted and the maximum rule keep gains of their own; arriving with the other one shows its gains.
  auto* pyramid = new WizardPage("ids_options", {.next = [] { return Alignment; },
                                                 .entered =
                                                     [this] {
                                                       if (gainsOf_ != CurrentMethod()) LoadGains(CurrentMethod());
                                                     },
                                                 .left = [this] { SaveGains(CurrentMethod(), Choice().params); },
                                                 .description = "ids_edfpdesc"});
  auto* pyramidForm = new QFormLayout(pyramid);
  // Each caption names what its slider drives: the overall brightness, the fine detail, the coarse detail.
  const std::array<const char*, 3> captions = {"ids_edftotalbrightness", "ids_edfdetailclarity",
                                               "ids_edfbackgroundbrightness"};
  for (size_t i = 0; i < gains_.size(); ++i) {
    gains_[i] = AddNumberedSlider(*pyramidForm, Tr(captions[i]), kGainMinimum, kGainMaximum);
  }
  auto* defaults = new QPushButton(Tr("ids_edfdefaults"));
  connect(defaults, &QPushButton::clicked, this, [this] {
    const edf::Params gains = DefaultGains(CurrentMethod());
    gains_[0]->setValue(gains.brightness);
    gains_[1]->setValue(gains.foreground);
    gains_[2]->setValue(gains.background);
  });
  pyramidForm->addRow(QString(), defaults);
  LoadGains(CurrentMethod());
  setPage(Pyramid, pyramid);

  // The spectral method always aligns, so it finishes here.
  auto* spectral = new WizardPage("ids_edffm", {});
  auto* spectralLayout = new QVBoxLayout(spectral);
  autoReference_ = new QCheckBox(Tr("ids_edfautoref"));
  autoReference_->setChecked(stored.params.autoReference);
  spectralLayout->addWidget(autoReference_);
  spectralLayout->addStretch();
  setPage(FocusMeasure, spectral);

  auto* depth =
      new WizardPage("ids_options", {.next = [] { return Alignment; }, .left = [this] { SaveDepth(Choice().params); }});
  auto* depthForm = new QFormLayout(depth);
  const std::array<const char*, 5> depthCaptions = {"ids_edfdepthsteps", "ids_edfislands", "ids_edflowpass",
                                                    "ids_edfhighpass", "ids_edfcontrast"};
  for (size_t i = 0; i < depth_.size(); ++i) {
    const Setting<int>& key = *DepthKeys()[i];
    depth_[i] =
        AddNumberedSlider(*depthForm, Tr(depthCaptions[i]), key.Minimum().value_or(0), key.Maximum().value_or(0));
    depth_[i]->setValue(stored.params.depth.*DepthFields()[i]);
  }
  auto* depthDefaults = new QPushButton(Tr("ids_edfdefaults"));
  connect(depthDefaults, &QPushButton::clicked, this, [this] {
    const edf::DepthParams initial;
    for (size_t i = 0; i < depth_.size(); ++i) depth_[i]->setValue(initial.*DepthFields()[i]);
  });
  depthForm->addRow(QString(), depthDefaults);
  setPage(DepthMap, depth);

  auto* alignmentPage = new WizardPage("ids_edfaa", {.description = "ids_edfadesc"});
  auto* alignmentForm = new QFormLayout(alignmentPage);
  alignment_ = new QComboBox;
  alignment_->addItems({Tr("ids_edfalignnone"), Tr("ids_edfalignshift"), Tr("ids_edfalignturn")});
  alignment_->setCurrentIndex(static_cast<int>(stored.alignment));
  alignmentForm->addRow(Tr("ids_edfaa"), alignment_);
  maxTurn_ = new QSlider(Qt::Horizontal);
  maxTurn_->setRange(1, kSliderPositions);
  maxTurn_->setValue(AngleTenthsToSlider(stored.params.maxTurnTenths));
  maxTurnText_ = new QLabel(AngleText(stored.params.maxTurnTenths));
  connect(maxTurn_, &QSlider::valueChanged, this,
          [this](int position) { maxTurnText_->setText(AngleText(SliderToAngleTenths(position))); });
  // Only the alignment that turns has a largest rotation: the whole row, caption and value too, is off for the others.
  auto* turnCaption = new QLabel(Tr("ids_edfmaxturn"));
  auto* turnRow = new QWidget;
  auto* turnLayout = new QHBoxLayout(turnRow);
  turnLayout->setContentsMargins({});
  turnLayout->addWidget(maxTurn_);
  turnLayout->addWidget(maxTurnText_);
  alignmentForm->addRow(turnCaption, turnRow);
  const auto enableTurn = [turnCaption, turnRow](int index) {
    const bool turns = index == static_cast<int>(edf::Alignment::ShiftAndTurn);
    turnCaption->setEnabled(turns);
    turnRow->setEnabled(turns);
  };
  connect(alignment_, &QComboBox::currentIndexChanged, this, enableTurn);
  enableTurn(alignment_->currentIndex());
  setPage(Alignment, alignmentPage);

  setStartId(list_ ? Selection : Method);
}

edf::Method FocusStackingDialog::CurrentMethod() const { return static_cast<edf::Method>(method_->currentIndex()); }

void FocusStackingDialog::LoadGains(edf::Method method) {
  gainsOf_ = method;
  const GainSettings& gains = GainsOf(method);
  gains_[0]->setValue(gains.brightness.Get());
  gains_[1]->setValue(gains.foreground.Get());
  gains_[2]->setValue(gains.background.Get());
}

FocusStackingChoice FocusStackingDialog::Choice() const {
  FocusStackingChoice choice;
  choice.method = CurrentMethod();
  choice.alignment = static_cast<edf::Alignment>(alignment_->currentIndex());
  choice.params.brightness = gains_[0]->value();
  choice.params.foreground = gains_[1]->value();
  choice.params.background = gains_[2]->value();
  choice.params.autoReference = autoReference_->isChecked();
  choice.params.maxTurnTenths = SliderToAngleTenths(maxTurn_->value());
  choice.maxTurnPosition = maxTurn_->value();
  for (size_t i = 0; i < depth_.size(); ++i) choice.params.depth.*DepthFields()[i] = depth_[i]->value();
  return choice;
}

QList<OpenPicture> FocusStackingDialog::Chosen() const { return list_ ? list_->Chosen() : QList<OpenPicture>(); }

void FocusStackingDialog::NoteLeftOut(const QStringList& names) {
  if (list_) list_->NoteLeftOut(names, "ids_edfnotcolour");
}

void FocusStackingDialog::accept() {
  if (list_ && Chosen().size() < 2) return;
  Choice().Save();
  QWizard::accept();
}

std::optional<ImageDib> RunFocusStacking(QWidget* parent, edf::Engine& engine, edf::Job job) {
  struct Outcome {
    std::mutex mutex;
    std::condition_variable ended;
    bool over = false;
    bool fused = false;
    std::optional<edf::Failure> failure;
    int fileIndex = -1;
    ImageDib output;
  };
  auto outcome = std::make_shared<Outcome>();
  const bool files = !job.files.empty();
  const edf::Method method = job.method;
  if (!files && !job.sources.empty()) {
    outcome->output = ImageDib::Create(job.sources[0].cols, job.sources[0].rows, {kSourceBits});
    if (outcome->output.IsNull()) {
      ShowFailure(edf::Failure::Memory, method);
      return std::nullopt;
    }
    job.output = pixwerk::MatView(outcome->output);
  }
  const auto finish = [outcome](auto change) {
    const std::lock_guard lock(outcome->mutex);
    change(*outcome);
    outcome->over = true;
    outcome->ended.notify_all();
  };
  job.reports.failed = [finish](edf::Failure failure, int index) {
    finish([&](Outcome& o) {
      o.failure = failure;
      o.fileIndex = index;
    });
  };
  job.reports.done = [finish](const cv::Mat&) { finish([](Outcome& o) { o.fused = true; }); };
  job.reports.output = [outcome](int width, int height) {
    outcome->output = ImageDib::Create(width, height, {kSourceBits});
    return outcome->output.IsNull() ? cv::Mat() : pixwerk::MatView(outcome->output);
  };
  QStringList names;
  for (const std::filesystem::path& file : job.files) names.push_back(QString::fromStdString(file.string()));

  RunWithProgress(parent, Tr("ids_edf"), [&](JobControl& control) {
    job.reports.progress = [&control](int percent) { control.Report(percent, 100); };
    if (const std::optional<edf::Failure> refused = engine.Post(std::move(job))) {
      return finish([&](Outcome& o) { o.failure = refused; });
    }
    std::unique_lock lock(outcome->mutex);
    while (!outcome->over) {
      outcome->ended.wait_for(lock, kCancelPoll);
      if (outcome->over || !control.IsCancelled()) continue;
      lock.unlock();
      // The job reports its cancel, or its result when it had just finished, before the engine is idle.
      engine.Cancel();
      lock.lock();
      break;
    }
  });

  const std::lock_guard lock(outcome->mutex);
  if (outcome->fused) return std::move(outcome->output);
  if (outcome->failure) {
    const QString name = outcome->fileIndex >= 0 && outcome->fileIndex < names.size() ? names[outcome->fileIndex] : "";
    // A job over open pictures that the user stopped ends without a word.
    if (*outcome->failure != edf::Failure::Cancelled || files) ShowFailure(*outcome->failure, method, name);
  }
  return std::nullopt;
}

void StackOpenImages(Shell& shell) {
  const QList<OpenPicture> open = OpenPictures(shell, IsSource);
  if (open.size() < 2) return;
  FocusStackingDialog dialog(open, shell.MainWindow());
  // Only colour pictures of 24 bits are offered; without a word the others would seem lost.
  dialog.NoteLeftOut(OpenPictureNames(shell, [](const ImageDib& image) { return !IsSource(image); }));
  if (dialog.exec() != QDialog::Accepted) return;
  const QList<OpenPicture> chosen = dialog.Chosen();
  edf::Job job = MakeJob(dialog.Choice());
  for (const OpenPicture& source : chosen) job.sources.push_back(pixwerk::MatView(*source.image));
  // The sources stay alive in `chosen` until the job has ended, and open windows keep their images unchanged.
  std::optional<ImageDib> fused = RunFocusStacking(shell.MainWindow(), shell.Service<edf::Engine>(), std::move(job));
  if (!fused) return;
  // The result takes the first picture's print density, as it takes its size.
  fused->SetDensity(chosen.front().image->Density());
  // Calibration and the temporary mark follow every picture that could have taken part, not only the chosen ones.
  OpenJoinedPicture(shell, std::move(*fused), open);
}

void StackImages(Shell& shell, const QList<OpenPicture>& pictures, const FocusStackingChoice& choice) {
  if (pictures.size() < 2) return;
  // Moving an image keeps its pixels where they are, so the views stay valid as the list grows.
  std::vector<ImageDib> converted;
  edf::Job job = MakeJob(choice);
  QSize density;
  // What names each source when its size differs: its name, or its place among the pictures.
  QStringList names;
  for (const OpenPicture& picture : pictures) {
    const SharedImage& image = picture.image;
    if (!image) continue;
    if (job.sources.empty()) density = image->Density();
    names.push_back(picture.name.isEmpty() ? QString::number(names.size() + 1) : picture.name);
    if (image->BitCount() == kSourceBits) {
      job.sources.push_back(pixwerk::MatView(*image));
      continue;
    }
    converted.push_back(DibToDib24(*image));
    if (converted.back().IsNull()) return ShowFailure(edf::Failure::Not24Bit, job.method);
    job.sources.push_back(pixwerk::MatView(converted.back()));
  }
  for (size_t i = 1; i < job.sources.size(); ++i) {
    if (job.sources[i].size() != job.sources[0].size()) {
      return ShowFailure(edf::Failure::SizeDiffers, job.method, names[static_cast<qsizetype>(i)]);
    }
  }
  std::optional<ImageDib> fused = RunFocusStacking(shell.MainWindow(), shell.Service<edf::Engine>(), std::move(job));
  if (!fused) return;
  fused->SetDensity(density);
  OpenJoinedPicture(shell, std::move(*fused), pictures);
}

void StackFiles(Shell& shell, const QStringList& paths, const FocusStackingChoice& choice) {
  if (paths.size() < 2) return;
  edf::Job job = MakeJob(choice);
  for (const QString& path : paths) job.files.emplace_back(path.toStdString());
  // Read on the engine's thread, in order; taken once the job has ended.
  auto firstDensity = std::make_shared<std::optional<QSize>>();
  job.read = [firstDensity](const std::filesystem::path& path) -> std::optional<edf::FileImage> {
    LoadedImage loaded = LoadImageFile(QString::fromStdString(path.string()));
    if (!loaded || loaded.image.IsNull()) return std::nullopt;
    auto image = std::make_shared<ImageDib>(std::move(loaded.image));
    if (!*firstDensity) *firstDensity = image->Density();
    const int bits = image->BitCount();
    // A picture of another depth is refused by the job; it only needs to be seen as a picture.
    cv::Mat pixels = bits == kSourceBits ? pixwerk::MatView(*image) : cv::Mat(1, 1, CV_8UC1);
    return edf::FileImage{.pixels = std::move(pixels), .bitCount = bits, .owner = std::move(image)};
  };
  std::optional<ImageDib> fused = RunFocusStacking(shell.MainWindow(), shell.Service<edf::Engine>(), std::move(job));
  if (!fused) return;
  fused->SetDensity(firstDensity->value_or(QSize()));
  // Made of files, it is not one of the temporary pictures, but it is held only in memory until it is saved.
  shell.OpenImageWindow({.image = Share(std::move(*fused)), .unsaved = true});
}

namespace {

/// Freeze belongs to the windows of the live compositions, whether their run goes on or has stopped, and to no other:
/// the composition whose window is in front, if any.
LiveComposition* FreezableInFront(Shell& shell) {
  LiveComposition* kinds[] = {&shell.Service<LiveFocusStacking>(), &shell.Service<LiveStitching>()};
  for (LiveComposition* live : kinds) {
    if (live->IsOwnWindow(shell.ActiveWindow())) return live;
  }
  return nullptr;
}

/// Whether Freeze holds the composition in front: it does while the composition runs in that window.
bool CanFreezeInFront(Shell& shell) {
  const LiveComposition* live = FreezableInFront(shell);
  return live && live->RunsIn(shell.ActiveWindow());
}

/// A running live stitching window takes no part in focus stacking.
bool InLiveStitching(const Shell& shell) {
  const DocumentWindow* window = shell.ActiveWindow();
  return window && window->Kind() == WindowKind::Stitch;
}

/// The camera in front when live focus stacking may start on it: the stack opens on a frame grabbed from the camera,
/// so not before the first has come.
LiveSession* CameraToStack(Shell& shell) {
  LiveSession* session = LiveCameraInFront(shell, Activity::Stitching);
  return session && session->CurrentFrame().image ? session : nullptr;
}

void FocusStackingCommand(Shell& shell) {
  LiveFocusStacking& live = shell.Service<LiveFocusStacking>();
  if (live.On()) return live.Stop();
  if (InLiveStitching(shell)) return;
  // On the camera's window the command is live focus stacking's alone: while live stitching runs there, it does
  // nothing.
  if (LiveWindowInFront(shell)) {
    LiveSession* session = CameraToStack(shell);
    if (!session) return;
    // The live methods are the still ones' counterparts, and share their setting.
    const auto method = static_cast<pixwerk::LiveFocusMethod>(kFocusMethod.Get());
    return live.Start(*session, [&live, method](LiveComposition::Sink sink) {
      // A failure stops the stacking, and the picture so far stays.
      auto failed = [owner = QPointer<LiveComposition>(&live)](pixwerk::FrameFailure failure) {
        StopAfterFailure(owner, failure == pixwerk::FrameFailure::Memory ? "ids_memory" : "ids_errgeneric");
      };
      auto stack = std::make_shared<pixwerk::LiveFocusStack>(
          method, [sink = std::move(sink)](SharedImage fused) { sink(std::move(fused), {}); }, std::move(failed));
      return LiveComposition::Engine{.owner = stack,
                                     .offer = [stack](SharedImage frame) { return stack->Offer(std::move(frame)); }};
    });
  }
  StackOpenImages(shell);
}

}  // namespace

void RegisterFocusStacking(Shell& shell) {
  shell.AddCommand({.id = "image.edf",
                    .text = "ids_cmdedf",
                    .run = [&shell] { FocusStackingCommand(shell); },
                    .enabled =
                        [&shell] {
                          if (shell.Service<LiveFocusStacking>().On()) return true;
                          if (InLiveStitching(shell)) return false;
                          if (LiveWindowInFront(shell)) return CameraToStack(shell) != nullptr;
                          return OpenPictures(shell, IsSource).size() >= 2;
                        },
                    .checked = [&shell] { return shell.Service<LiveFocusStacking>().On(); }});
  shell.AddCommand({.id = "image.edffreeze",
                    .text = "ids_cmdedffreeze",
                    .run =
                        [&shell] {
                          if (!CanFreezeInFront(shell)) return;
                          LiveComposition* live = FreezableInFront(shell);
                          live->SetFrozen(!live->Frozen());
                        },
                    .enabled = [&shell] { return CanFreezeInFront(shell); },
                    // A composition's window shows it frozen once its run has stopped; any other has nothing to hold.
                    .checked =
                        [&shell] {
                          const LiveComposition* live = FreezableInFront(shell);
                          return live && (!live->RunsIn(shell.ActiveWindow()) || live->Frozen());
                        }});
}

}  // namespace skylarq
