/*
 * Feeds one histogram view from two sources: a camera that counts its own frames, and a background
 * count of the document's picture. `FollowActiveWindow` is where changes of window, visibility and
 * pause come together: it attaches or drops the camera and then lets `CountImage` fill in. Camera
 * results come through a callback, wait in `arrived_` under a mutex and are shown by a timer,
 * while image counts go to `Show` when they end. `asked_` tells whether the camera currently holds
 * the callback.
 */
#include "viewer/panes/histogram_pane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QPointer>
#include <QToolButton>

#include "common/file_io.h"
#include "viewer/base/jobs.h"
#include "viewer/base/paths.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/icons.h"
#include "viewer/widgets/messages.h"

namespace skylarq {
namespace {

constexpr int kButtonColumns = 2;
constexpr int kMargin = 4;

struct ZoomButton {
  const char* icon;
  Qt::Orientation axis;
  bool in;
};

// Each pair for one axis is kept together, and two buttons precede them, so with two columns a
// pair shares a row.
constexpr ZoomButton kZoomButtons[] = {{"stretch-x", Qt::Horizontal, true},
                                       {"shrink-x", Qt::Horizontal, false},
                                       {"stretch-y", Qt::Vertical, true},
                                       {"shrink-y", Qt::Vertical, false}};

}  // namespace

HistogramPane::HistogramPane(Shell& shell, QWidget* parent)
    : DocumentPane(shell, parent),
      shell_(shell),
      control_(new HistogramCtrl),
      toolBar_(new QGridLayout),
      pacing_(kLiveHistogramInterval) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(kMargin, kMargin, kMargin, 0);
  layout->setSpacing(kMargin);
  layout->addLayout(toolBar_);
  layout->addWidget(control_, 1);
  BuildToolBar();

  connect(&cameraTimer_, &QTimer::timeout, this, &HistogramPane::ShowCameraHistogram);
  connect(&shell, &Shell::ActiveWindowChanged, this, &HistogramPane::FollowActiveWindow);
  connect(&shell.Service<LiveVideo>(), &LiveVideo::Started, this, [this](LiveSession* session) {
    // Lets go of the plain pointer in `camera_` when the session announces its end, so that it is
    // not used afterwards.
    connect(session, &LiveSession::AboutToStop, this, [this] { AttachCamera(nullptr); });
    FollowActiveWindow();
  });
}

// The camera holds `this` as the callback's context, so the callback has to be withdrawn before
// the members go.
HistogramPane::~HistogramPane() { AttachCamera(nullptr); }

void HistogramPane::BuildToolBar() {
  const auto hasData = [this] { return !control_->Data().IsEmpty(); };
  toolBar_->setSpacing(0);
  // Stays enabled while checked even without data, or a pause could not be lifted from an empty
  // pane. The condition reads `pause_` only when `UpdateButtons` runs, by which time it has been
  // assigned.
  pause_ = AddButton(
      "pause", Tr("ids_pause"), [this] { FollowActiveWindow(); },
      [this, hasData] { return hasData() || pause_->isChecked(); });
  pause_->setCheckable(true);
  AddButton(
      "sliders", Tr("ids_histogramoptions"), [this] { ShowOptions(); }, [] { return true; });
  for (const ZoomButton& zoom : kZoomButtons) {
    AddButton(
        zoom.icon,
        (zoom.axis == Qt::Horizontal ? "X " : "Y ") + PlainText(Tr(zoom.in ? "ids_cmdzoomin" : "ids_cmdzoomout")),
        [this, zoom] { control_->Zoom(zoom.axis, zoom.in); },
        [this, zoom] { return control_->CanZoom(zoom.axis, zoom.in); });
  }
  AddButton(
      "zoom-actual", Tr("ids_pb11"), [this] { control_->ResetZoom(); }, hasData);
  AddButton(
      "export", Tr("ids_histogramexport"), [this] { Export(); }, hasData);
  // The empty row after the last one takes the spare height and keeps the buttons together at the
  // top.
  toolBar_->setRowStretch(toolBar_->rowCount(), 1);
  UpdateButtons();
}

QToolButton* HistogramPane::AddButton(const char* icon, const QString& tip, std::function<void()> run,
                                      std::function<bool()> enabled) {
  auto* button = new QToolButton;
  button->setIcon(Icon(icon));
  button->setIconSize(kToolIconSize);
  button->setText(tip);
  button->setToolTip(tip);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::TabFocus);
  connect(button, &QToolButton::clicked, this, [this, run = std::move(run)] {
    run();
    // One action can change what others may do, as zooming to the limit does, so all buttons are
    // checked again.
    UpdateButtons();
  });
  const auto index = static_cast<int>(buttons_.size());
  // Filled row by row: the sixth button has index 5 and lands in row 2, column 1, both counted
  // from 0.
  toolBar_->addWidget(button, index / kButtonColumns, index % kButtonColumns);
  buttons_.push_back({button, std::move(enabled)});
  return button;
}

void HistogramPane::UpdateButtons() {
  for (const auto& [button, enabled] : buttons_) button->setEnabled(enabled());
}

void HistogramPane::ShowOptions() {
  QDialog dialog(this);
  dialog.setWindowTitle(Tr("ids_histogramoptions"));
  auto* axis = new QComboBox;
  axis->addItems({Tr("ids_histogramlinear"), Tr("ids_histogramlog")});
  axis->setCurrentIndex(settings::kHistogramLinear.Get() ? 0 : 1);
  auto* statistics = new QCheckBox(Tr("ids_histogramstatistics"));
  statistics->setChecked(settings::kHistogramStatistics.Get());

  auto* form = new QFormLayout(&dialog);
  form->addRow(Tr("ids_histogramaxis"), axis);
  form->addRow(statistics);
  form->addRow(MakeDialogButtons(dialog));
  if (dialog.exec() != QDialog::Accepted) return;
  // Nothing is passed to the control, which listens for changes of both settings itself.
  settings::kHistogramLinear.Set(axis->currentIndex() == 0);
  settings::kHistogramStatistics.Set(statistics->isChecked());
}

void HistogramPane::Export() {
  // What the user saw on asking, not what live video has made of it by the time the name is typed.
  const QByteArray text = HistogramText(control_->Data());
  const QString path =
      ChooseFileToSaveAmong(this, Tr("ids_histogramexport"), {{"TXT Files", {"*.txt"}}, AllFilesFilter()});
  // An empty path means that the user cancelled.
  if (path.isEmpty()) return;
  // Only a view of `text`, which has to stay alive until the file is written.
  const orvex::ByteSpan bytes(reinterpret_cast<const uint8_t*>(text.constData()), text.size());
  if (const std::error_code error = orvex::WriteFileAtomically(ToStdPath(path), bytes)) {
    ShowErrorMessageWithText(error.value(), Tr("ids_histogramexportfail", path));
  }
}

void HistogramPane::showEvent(QShowEvent*) {
  // Set before the call, because both the choice of camera and `CountImage` depend on it.
  shown_ = true;
  FollowActiveWindow();
}

void HistogramPane::hideEvent(QHideEvent*) {
  shown_ = false;
  AttachCamera(nullptr);
}

/// Pausing holds the histogram of video; a still has only the one.
bool HistogramPane::IsFrozen() const { return pause_->isChecked() && Document() && !IsStillKind(Document()->Kind()); }

void HistogramPane::Follow(ImageDocument* document) {
  if (document) Connect(&ImageDocument::ImageChanged, [this] { CountImage(); });
  // Forgetting the counted image and emptying the view lets `CountImage` start afresh, even for a
  // picture that was counted before.
  counted_.reset();
  Show({});
  FollowActiveWindow();
}

void HistogramPane::FollowActiveWindow() {
  const LiveVideo& live = shell_.Service<LiveVideo>();
  if (!Document()) {
    counted_.reset();
    Show({});
  }
  const bool showsLive = live.Session() && live.Window() == shell_.ActiveWindow();
  // While paused, hidden or showing another window, the camera is dropped, but the histogram on
  // view is left as it is.
  AttachCamera(showsLive && shown_ && !IsFrozen() ? live.Session()->Camera() : nullptr);
  CountImage();
}

void HistogramPane::AttachCamera(orvex::ICam* camera) {
  // Repeated calls for the same camera must not restart the timer or forget its pace.
  if (camera == camera_) return;
  // Has to come before the assignment, as `AskCamera` speaks to whatever `camera_` holds.
  AskCamera(false);
  camera_ = camera;
  AskCamera(true);
  // A camera that refuses is not kept, so `CountImage` works from the pictures instead, and the
  // next `FollowActiveWindow` tries the camera again.
  if (!asked_) camera_ = nullptr;
  camera_ ? cameraTimer_.start(kLiveHistogramInterval) : cameraTimer_.stop();
  // The new camera may already be calling back, hence the lock. What the former one left behind is
  // thrown away, and the pace is judged anew.
  const std::lock_guard lock(arrivedMutex_);
  arrived_.reset();
  pacing_ = HistogramPacing(kLiveHistogramInterval);
}

void HistogramPane::AskCamera(bool asked) {
  // Makes repeated requests harmless, which lets the timer ask on every tick.
  if (!camera_ || asked == asked_) return;
  if (asked) {
    // A negative result is a failure and leaves `asked_` false.
    asked_ = camera_->GetHistogramV2(&OnCameraHistogram, this) >= 0;
  } else {
    camera_->GetHistogramV2(nullptr, nullptr);
    asked_ = false;
  }
}

void HistogramPane::OnCameraHistogram(const unsigned* counts, unsigned format, void* context) {
  auto* pane = static_cast<HistogramPane*>(context);
  // Converted before the lock is taken, so that the pane's thread is not kept waiting for it.
  Histogram histogram = CameraHistogram(counts, format);
  bool oneAtATime = false;
  {
    const std::lock_guard lock(pane->arrivedMutex_);
    // Replaces one that has not been shown yet: only the newest matters.
    pane->arrived_ = std::move(histogram);
    // With an interval of 166 ms, a histogram 40 ms after the one before turns this true, and it
    // stays true until another camera is attached. Guarded by the same lock because `AttachCamera`
    // replaces `pacing_`.
    oneAtATime = pane->pacing_.Arrived(HistogramPacing::Clock::now());
  }
  // Told at once, the camera counts no more frames until the pane has shown this one.
  if (oneAtATime)
    QMetaObject::invokeMethod(
        pane, [pane] { pane->AskCamera(false); }, Qt::QueuedConnection);
}

void HistogramPane::ShowCameraHistogram() {
  std::optional<Histogram> histogram;
  {
    const std::lock_guard lock(arrivedMutex_);
    // Takes the histogram out and leaves `arrived_` empty, so none is shown twice, and the drawing
    // happens outside the lock.
    histogram.swap(arrived_);
  }
  if (!camera_) return;
  if (histogram) Show(std::move(*histogram));
  // Asks for the next one if the callback was withdrawn after the last; for a camera with a slow
  // pace of its own it does nothing.
  AskCamera(true);
}

/// One count runs at a time; when it ends, the newest image is next.
void HistogramPane::CountImage() {
  // A running live composition has no picture of its own until it stops: its next result replaces what it shows.
  const SharedImage image = Document() && !Document()->IsComposing() ? Document()->Image() : nullptr;
  if (!shown_ || counting_ || !image || image == counted_.lock() || IsFrozen()) return;
  // A camera counts for itself, but one that is paused or waits for a trigger leaves the pane empty.
  if (camera_ && !control_->Data().IsEmpty()) return;
  counting_ = true;
  // Noted at the start, so that another signal for the same picture does not count it again.
  counted_ = image;
  // The job holds its own reference to the picture, which stays alive even if the document moves
  // on.
  RunInBackground(
      this, [image] { return ComputeHistogram(*image); },
      [this, document = QPointer(Document())](Histogram histogram) {
        counting_ = false;
        // The camera may have delivered during the count, and its live histogram is not to be
        // replaced by an older picture's.
        const bool overtaken = camera_ && !control_->Data().IsEmpty();
        // The document may have been closed or exchanged, or the pane paused, since the count
        // began; the result is then dropped.
        if (document && document == Document() && !overtaken && !IsFrozen()) Show(std::move(histogram));
        // Picks up a picture that came in the meantime. Without one, the image equals `counted_`
        // and the chain ends.
        CountImage();
      });
}

void HistogramPane::Show(Histogram histogram) {
  control_->SetData(std::move(histogram));
  // Most buttons depend on whether there is data and how far it is zoomed, and both may have just
  // changed.
  UpdateButtons();
}

void RegisterHistogramPane(Shell& shell) {
  // The shell is captured by reference for use whenever a pane is created, so it must outlive this
  // entry.
  shell.AddPane({.id = "histogram",
                 .title = "ids_panehistogram",
                 .icon = "histogram",
                 .area = Qt::BottomDockWidgetArea,
                 .create = [&shell](QWidget* parent) { return new HistogramPane(shell, parent); }});
}

}  // namespace skylarq
