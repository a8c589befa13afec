#include "viewer/compose/stitching.h"

#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "viewer/base/settings.h"
#include "viewer/compose/live_canvas.h"
#include "viewer/compose/live_composition.h"
#include "viewer/compose/live_settings.h"
#include "viewer/compose/wizard_page.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/libs/pixwerk/live_stitch.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/progress_dialog.h"

namespace skylarq {
namespace {

/// The choice of each stage list, in the order of the lists.
using StageValues = std::array<int, StitchDialog::kStageLists>;

/// A list of the dialog: its setting, caption and items, in the order of the option's values.
struct ListRow {
  Setting<int> setting;
  const char* caption;
  std::vector<const char*> items;
};

const std::array<ListRow, StitchDialog::kStageLists>& ListRows() {
  static const std::array<ListRow, StitchDialog::kStageLists> rows = {{
      {{"Stitch/Direction", 0, 0, 2}, "ids_stitchstraighten", {"ids_horz", "ids_vert", "ids_stitchnone"}},
      {{"Stitch/Wraptype", 1, 0, 6},
       "ids_stitchprojection",
       {"ids_stitchplane", "ids_stitchcylindrical", "ids_stitchspherical", "ids_stitchfisheye",
        "ids_stitchstereographic", "ids_stitchmercator", "ids_stitchtransversemercator"}},
      {{"Stitch/SeamFinder", 2, 0, 3},
       "ids_stitchseamfinder",
       {"ids_stitchnone", "ids_stitchseamfindervoronoi", "ids_stitchseamfindergraphcutcolor",
        "ids_stitchseamfindergraphcutcolorgrad"}},
      {{"Stitch/ExposureCompensation", 2, 0, 2},
       "ids_stitchexposure",
       {"ids_stitchnone", "ids_stitchecgain", "ids_stitchecbg"}},
      {{"Stitch/BundleAdjust", 0, 0, 1}, "ids_stitchbundle", {"ids_stitchbaray", "ids_stitchbareproj"}},
  }};
  return rows;
}

struct SliderRow {
  Setting<int> setting;
  const char* caption;
  int pixwerk::StitchOptions::*field;
};

const std::array<SliderRow, StitchDialog::kStrengthSliders>& SliderRows() {
  static const std::array<SliderRow, StitchDialog::kStrengthSliders> rows = {{
      {{"Stitch/matchconf", 65, 1, 100}, "ids_stitchmatchconf", &pixwerk::StitchOptions::matchConfidence},
      {{"Stitch/confthresh", 100, 1, 100}, "ids_stitchconfthresh", &pixwerk::StitchOptions::panoramaConfidence},
      {{"Stitch/matchstrength", 25, 0, 100}, "ids_stitchmatchstrength", &pixwerk::StitchOptions::matchStrength},
      {{"Stitch/blendstrength", 5, 0, 100}, "ids_stitchblendstrength", &pixwerk::StitchOptions::blendStrength},
  }};
  return rows;
}

StageValues ListValues(const pixwerk::StitchOptions& options) {
  return {static_cast<int>(options.straighten), static_cast<int>(options.projection), static_cast<int>(options.seams),
          static_cast<int>(options.exposure), static_cast<int>(options.adjustment)};
}

pixwerk::StitchOptions WithListValues(pixwerk::StitchOptions options, const StageValues& values) {
  options.straighten = static_cast<pixwerk::Straighten>(values[0]);
  options.projection = static_cast<pixwerk::Projection>(values[1]);
  options.seams = static_cast<pixwerk::SeamFinder>(values[2]);
  options.exposure = static_cast<pixwerk::ExposureCompensation>(values[3]);
  options.adjustment = static_cast<pixwerk::BundleAdjustment>(values[4]);
  return options;
}

/// Joins the pictures under a progress dialog; nothing after a cancel, and a message when they do not fit. A panorama
/// that leaves some of them out comes with a warning that names them.
std::optional<ImageDib> RunStitch(QWidget* parent, const QList<OpenPicture>& pictures,
                                  const pixwerk::StitchOptions& options) {
  std::vector<const ImageDib*> images;
  QStringList names;
  for (const OpenPicture& picture : pictures) {
    if (!picture.image) continue;
    images.push_back(picture.image.get());
    names.push_back(picture.name);
  }
  if (images.size() < 2) return std::nullopt;
  ImageDib panorama;
  std::vector<size_t> leftOut;
  const bool finished = RunWithProgress(parent, Tr("ids_stitch"), [&](JobControl& job) {
    panorama = pixwerk::Stitch(
        images, options,
        [&job](int percent) {
          job.Report(percent, 100);
          return !job.IsCancelled();
        },
        &leftOut);
  });
  if (!panorama.IsNull()) {
    if (!leftOut.empty()) {
      QStringList missing;
      for (const size_t index : leftOut) missing.push_back(names[static_cast<qsizetype>(index)]);
      ShowWarning(Tr("ids_stitchleftout", missing.join(", ")));
    }
    return panorama;
  }
  if (finished) ShowError(Tr("ids_stitchnofit"));
  return std::nullopt;
}

}  // namespace

pixwerk::StitchOptions LoadStitchOptions() {
  StageValues values{};
  for (size_t i = 0; i < values.size(); ++i) values[i] = ListRows()[i].setting.Get();
  pixwerk::StitchOptions options = WithListValues({}, values);
  for (const SliderRow& row : SliderRows()) options.*row.field = row.setting.Get();
  return options;
}

void SaveStitchOptions(const pixwerk::StitchOptions& options) {
  const StageValues values = ListValues(options);
  for (size_t i = 0; i < values.size(); ++i) ListRows()[i].setting.Set(values[i]);
  for (const SliderRow& row : SliderRows()) row.setting.Set(options.*row.field);
}

StitchDialog::StitchDialog(QList<OpenPicture> pictures, QWidget* parent) : QWizard(parent) {
  setWindowTitle(Tr("ids_stitch"));
  setWizardStyle(QWizard::ClassicStyle);
  setOptions(QWizard::NoBackButtonOnStartPage | QWizard::HaveFinishButtonOnEarlyPages);
  // Each page keeps the options as it is left; a cancel keeps those of the pages left before it.
  const auto save = [this] { SaveStitchOptions(Options()); };
  if (!pictures.isEmpty()) {
    // A panorama's tiles need not have one size.
    list_ = new PictureChoiceList(std::move(pictures), PictureSizes::Any);
    auto* page = new WizardPage("ids_stitch", {.next = [] { return Stages; },
                                               .complete = [this] { return Chosen().size() >= 2; },
                                               .description = "ids_stitchidesc"});
    (new QVBoxLayout(page))->addWidget(list_);
    connect(list_, &PictureChoiceList::ChoiceChanged, page, &WizardPage::Recheck);
    page->setFinalPage(true);
    setPage(Pictures, page);
  }
  const pixwerk::StitchOptions stored = LoadStitchOptions();
  auto* stages =
      new WizardPage("ids_stitch", {.next = [] { return Strengths; }, .left = save, .description = "ids_stitchsdesc"});
  auto* stagesForm = new QFormLayout(stages);
  const StageValues values = ListValues(stored);
  for (size_t i = 0; i < lists_.size(); ++i) {
    lists_[i] = new QComboBox;
    for (const char* item : ListRows()[i].items) lists_[i]->addItem(Tr(item));
    lists_[i]->setCurrentIndex(values[i]);
    stagesForm->addRow(Tr(ListRows()[i].caption), lists_[i]);
  }
  auto* stageDefaults = new QPushButton(Tr("ids_stitchdefaults"));
  connect(stageDefaults, &QPushButton::clicked, this, [this] {
    for (size_t i = 0; i < lists_.size(); ++i) lists_[i]->setCurrentIndex(ListRows()[i].setting.Default());
  });
  stagesForm->addRow(QString(), stageDefaults);
  // Finish may come early: the pages after keep what they had.
  stages->setFinalPage(true);
  setPage(Stages, stages);

  auto* strengths = new WizardPage("ids_stitch", {.left = save, .description = "ids_stitchodesc"});
  auto* strengthsForm = new QFormLayout(strengths);
  for (size_t i = 0; i < sliders_.size(); ++i) {
    const SliderRow& row = SliderRows()[i];
    sliders_[i] = AddNumberedSlider(*strengthsForm, Tr(row.caption), *row.setting.Minimum(), *row.setting.Maximum());
    sliders_[i]->setValue(stored.*row.field);
  }
  auto* strengthDefaults = new QPushButton(Tr("ids_stitchdefaults"));
  connect(strengthDefaults, &QPushButton::clicked, this, [this] {
    for (size_t i = 0; i < sliders_.size(); ++i) sliders_[i]->setValue(SliderRows()[i].setting.Default());
  });
  strengthsForm->addRow(QString(), strengthDefaults);
  setPage(Strengths, strengths);
  setStartId(list_ ? Pictures : Stages);
}

pixwerk::StitchOptions StitchDialog::Options() const {
  StageValues values{};
  for (size_t i = 0; i < values.size(); ++i) values[i] = lists_[i]->currentIndex();
  pixwerk::StitchOptions options = WithListValues({}, values);
  for (size_t i = 0; i < sliders_.size(); ++i) options.*SliderRows()[i].field = sliders_[i]->value();
  return options;
}

QList<OpenPicture> StitchDialog::Chosen() const { return list_ ? list_->Chosen() : QList<OpenPicture>(); }

void StitchDialog::accept() {
  if (list_ && Chosen().size() < 2) return;
  SaveStitchOptions(Options());
  QWizard::accept();
}

void StitchOpenImages(Shell& shell) {
  const QList<OpenPicture> open = OpenPicturesOfOneDepth(shell);
  if (open.size() < 2) return;
  StitchDialog dialog(open, shell.MainWindow());
  dialog.Choices()->NoteLeftOut(OpenPicturesOfOtherDepths(shell));
  if (dialog.exec() != QDialog::Accepted) return;
  const QList<OpenPicture> chosen = dialog.Chosen();
  std::optional<ImageDib> panorama = RunStitch(shell.MainWindow(), chosen, dialog.Options());
  // Calibration and the temporary mark follow every picture that could have taken part.
  if (panorama) OpenJoinedPicture(shell, std::move(*panorama), open);
}

void StitchImages(Shell& shell, const QList<OpenPicture>& pictures, const pixwerk::StitchOptions& options) {
  std::optional<ImageDib> panorama = RunStitch(shell.MainWindow(), pictures, options);
  if (panorama) OpenJoinedPicture(shell, std::move(*panorama), pictures);
}

namespace {

/// What the status bar shows of where the last frame went: its icon takes the colour of the frame's outline.
StatusValue StateValue(const pixwerk::LiveStitchStatus& status) {
  struct Shown {
    pixwerk::StitchState state;
    const char* text;
    const char* icon;
  };
  static constexpr Shown kShown[] = {
      {pixwerk::StitchState::Placed, "ids_stitchstateplaced", "stitch-placed"},
      {pixwerk::StitchState::Searching, "ids_stitchstatesearching", "stitch-searching"},
      {pixwerk::StitchState::Growing, "ids_stitchstategrowing", "stitch-growing"},
      {pixwerk::StitchState::Weak, "ids_stitchstateweak", "stitch-weak"},
  };
  const auto* shown = std::ranges::find(kShown, status.state, &Shown::state);
  if (shown == std::end(kShown)) return {};
  return {Tr(shown->text), static_cast<int>(std::lround(status.percent)), shown->icon};
}

/// The text key of what a failure tells the user.
const char* LiveFailureKey(pixwerk::StitchFailure failure) {
  switch (failure) {
    // The only failure the engine has besides these: frames of another size than the canvas was made for.
    case pixwerk::StitchFailure::Failure: return "ids_stitchlivesize";
    // The engine's code for the edge of the canvas is not a shortage of memory, which a stop there would report.
    case pixwerk::StitchFailure::Edge: return "ids_stitchliveedge";
    case pixwerk::StitchFailure::Memory: return "ids_memory";
    // What a frame's work threw has no name of its own: it takes the general error.
    case pixwerk::StitchFailure::Unexpected: break;
  }
  return "ids_errgeneric";
}

void StartLiveStitching(LiveStitching& live, LiveSession& session) {
  const pixwerk::LiveStitchOptions options{.background = static_cast<pixwerk::StitchBackground>(kLiveBackground.Get()),
                                           .precision = kLivePrecision.Get(),
                                           .threshold = kLiveThreshold.Get(),
                                           .pictures = false};
  live.Start(session, [&live, options](const LiveComposition::Sink& sink) {
    // A failure stops the stitching, and the picture so far stays.
    auto failed = [owner = QPointer<LiveComposition>(&live)](pixwerk::StitchFailure failure) {
      StopAfterFailure(owner, LiveFailureKey(failure));
    };
    // The window opens on the first picture when it could not open on a frame; after that the canvas reads what is
    // in view.
    const std::shared_ptr<LiveCanvas> canvas = live.NewCanvas();
    auto stitcher = std::make_shared<pixwerk::LiveStitcher>(
        options,
        [sink, canvas](const SharedImage&, const pixwerk::LiveStitchStatus& status) {
          canvas->Placed(status);
          sink(canvas->OpeningPicture(), StateValue(status));
        },
        std::move(failed));
    canvas->SetSource(stitcher);
    return LiveComposition::Engine{
        .owner = stitcher, .offer = [stitcher](SharedImage frame) { return stitcher->Offer(std::move(frame)); }};
  });
}

void StitchCommand(Shell& shell) {
  LiveStitching& live = shell.Service<LiveStitching>();
  if (live.On()) return live.Stop();
  // On the camera's window the command is live stitching's alone: when it cannot start there, it does nothing.
  if (LiveWindowInFront(shell)) {
    if (LiveSession* session = LiveCameraInFront(shell, Activity::Edf)) StartLiveStitching(live, *session);
    return;
  }
  StitchOpenImages(shell);
}

}  // namespace

void RegisterStitching(Shell& shell) {
  shell.AddCommand({.id = "image.stitch",
                    .text = "ids_cmdstitch",
                    .run = [&shell] { StitchCommand(shell); },
                    .enabled =
                        [&shell] {
                          if (shell.Service<LiveStitching>().On()) return true;
                          if (LiveWindowInFront(shell)) return LiveCameraInFront(shell, Activity::Edf) != nullptr;
                          return OpenPicturesOfOneDepth(shell).size() >= 2;
                        },
                    .checked = [&shell] { return shell.Service<LiveStitching>().On(); }});
}

}  // namespace skylarq
