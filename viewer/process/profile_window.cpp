/*
 * Graphs the samples under a line drawn on the active picture, can string successive profiles into
 * one record, and writes what is shown as CSV. Open chooses the profile tool, whose overlays come
 * from MakeLine and report to LineChanged. A moved line, a changed picture and a newly active
 * window lead to Resample, which reads the line from the window's canvas and hands the samples to
 * Show. Closing gives the former tool back, in an order that matters, since making the overlays
 * depends on what Find returns.
 */
#include "viewer/process/profile_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "common/file_io.h"
#include "viewer/base/paths.h"
#include "viewer/document/image_document.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/process/profile_line.h"
#include "viewer/view/image_canvas.h"
#include "viewer/view/image_window.h"
#include "viewer/view/live_window.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/file_dialogs.h"
#include "viewer/widgets/icons.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/profile_graph.h"

namespace skylarq {
namespace {

/// A live picture gives a new profile at most this often, so that a record stays readable and the graph calm.
constexpr qint64 kLiveInterval = 100;  // milliseconds

std::vector<ProfileSample> GraphSamples(const pixwerk::Profile& profile) {
  std::vector<ProfileSample> samples;
  samples.reserve(profile.samples.size());
  for (const pixwerk::ProfileSample& s : profile.samples) {
    samples.push_back({static_cast<uint16_t>(s.red), static_cast<uint16_t>(s.green), static_cast<uint16_t>(s.blue)});
  }
  return samples;
}

// Null without a window, and also when its canvas holds another tool; Resample takes both as
// having no line.
ProfileLine* LineOf(const ImageWindow* window) {
  return window ? dynamic_cast<ProfileLine*>(window->Canvas().Tool().get()) : nullptr;
}

/// The picture whose samples lie under the line: a camera's deep frame where it sends one with the frame on show,
/// since the window shows only its top eight bits.
const ImageDib& SampledPicture(const ImageWindow& window, const ImageDib& shown) {
  const auto* live = dynamic_cast<const LiveWindow*>(&window);
  const LiveSession* session = live ? live->Session() : nullptr;
  if (!session) return shown;
  const kavrel::Frame& frame = session->CurrentFrame();
  // The deep frame counts only if it came with the very picture on show, compared by address, and
  // has the same size. Otherwise the line's pixel positions could read another moment or fall
  // outside.
  const bool deepOfShown = frame.image.get() == &shown && frame.deep && frame.deep->Size() == shown.Size();
  return deepOfShown ? *frame.deep : shown;
}

}  // namespace

ProfileWindow* ProfileWindow::Find(Shell& shell) {
  // A closed window stays a child of the main window until its deletion is carried out. It no
  // longer counts once it has given back its tool and is hidden, so Open then makes a new one.
  for (ProfileWindow* window : shell.MainWindow()->findChildren<ProfileWindow*>()) {
    if (!window->previousTool_.isNull() || window->isVisible()) return window;
  }
  return nullptr;
}

ProfileWindow& ProfileWindow::Open(Shell& shell) {
  ProfileWindow* window = Find(shell);
  if (!window) {
    window = new ProfileWindow(shell);
    window->show();
    // Chosen once the window can be found, since the tool's instances ask it for their lines.
    window->previousTool_ = shell.ActiveTool().isNull() ? QString("") : shell.ActiveTool();
    shell.ChooseTool(kProfileTool);
    // ActiveWindowChanged tells of later changes only, so the window already active is handed over
    // here.
    window->Follow(shell.ActiveWindowAs<ImageWindow>());
  }
  window->raise();
  window->activateWindow();
  return *window;
}

ProfileWindow::ProfileWindow(Shell& shell) : QWidget(shell.MainWindow(), Qt::Tool), shell_(shell) {
  // Closing deletes the window, so the line, the record and the view start afresh with the next
  // Open.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName("profilewindow");
  setWindowTitle(PlainText(Tr("ids_cmdprofile")).remove(QStringLiteral("...")));
  graph_ = new ProfileGraph(kProfileStatistics.Get() != 0, this);
  auto* bar = new QToolBar(this);
  bar->setIconSize(kToolIconSize);
  const auto add = [this, bar](const char* icon, const char* text, auto run) {
    QAction* action = bar->addAction(Icon(icon), Tr(text));
    action->setToolTip(PlainText(Tr(text)));
    connect(action, &QAction::triggered, this, run);
    return action;
  };
  const struct {
    const char* label;
    GraphAxis axis;
  } axes[] = {{"ids_profileindex", GraphAxis::Index}, {"ids_profilevalue", GraphAxis::Value}};
  for (const auto& [label, axis] : axes) {
    bar->addWidget(new QLabel(Tr(label) + ' ', bar));
    zoomActions_.append(add("zoom-in", "ids_profilezoomin", [this, axis] { graph_->ZoomIn(axis); }));
    // The axis and the direction travel with the action, and UpdateActions reads them back to
    // decide whether it can be used.
    zoomActions_.back()->setData(QVariant::fromValue(std::pair(static_cast<int>(axis), true)));
    zoomActions_.append(add("zoom-out", "ids_profilezoomout", [this, axis] { graph_->ZoomOut(axis); }));
    zoomActions_.back()->setData(QVariant::fromValue(std::pair(static_cast<int>(axis), false)));
    bar->addSeparator();
  }
  reset_ = add("zoom-fit", "ids_profilereset", [this] { graph_->ResetView(); });
  statistics_ = add("info", "ids_profilestatistics", [this](bool on) {
    kProfileStatistics.Set(on ? 1 : 0);
    graph_->SetShowStats(on);
  });
  statistics_->setCheckable(true);
  statistics_->setChecked(graph_->ShowStats());
  bar->addSeparator();
  record_ = add("record", "ids_profilerecord", [this](bool on) { SetRecording(on); });
  record_->setCheckable(true);
  export_ = add("export", "ids_profileexport", [this] { Export(); });
  for (QAction* action : {reset_, statistics_, record_, export_}) action->setObjectName(action->text());

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar);
  layout->addWidget(graph_, 1);
  resize(640, 380);

  // Zooming can reach or leave a limit, so the buttons are brought up to date with each change of
  // view.
  connect(graph_, &ProfileGraph::ViewChanged, this, &ProfileWindow::UpdateActions);
  // A window of another kind casts to null; Follow then lets go of the last picture, and the graph
  // empties unless a record is running.
  connect(&shell, &Shell::ActiveWindowChanged, this,
          [this](DocumentWindow* window) { Follow(dynamic_cast<ImageWindow*>(window)); });
  UpdateActions();
}

// The members go before the QObject base drops its connections, so the frames are cut off first,
// or one could reach FrameChanged in between.
ProfileWindow::~ProfileWindow() { disconnect(frames_); }

// The factory registered for the profile tool. It finds the profile window through the shell, so
// it gives no overlay while that window is closed or closing.
std::unique_ptr<Overlay> MakeProfileLine(ToolContext& context) {
  ProfileWindow* window = ProfileWindow::Find(context.shell);
  return window ? window->MakeLine(context.window) : nullptr;
}

std::unique_ptr<ProfileLine> ProfileWindow::MakeLine(ImageWindow& window) {
  auto line = std::make_unique<ProfileLine>();
  // The overlay, the profile window and the picture's window can end in any order. The guarded
  // pointers drop a report when either window is gone.
  line->changed = [self = QPointer(this), view = QPointer(&window)](QPoint from, QPoint to, bool finished) {
    if (self && view) self->LineChanged(*view, from, to, finished);
  };
  return line;
}

void ProfileWindow::Follow(ImageWindow* window) {
  // Null goes on even if window_ is null already: the guarded pointer clears itself when the
  // picture's window is deleted, and the graph still has to be emptied.
  if (window == window_ && window) return;
  disconnect(frames_);
  window_ = window;
  if (window && window->Document()) {
    frames_ = connect(window->Document().get(), &ImageDocument::ImageChanged, this, &ProfileWindow::FrameChanged);
  }
  Resample(false);
}

void ProfileWindow::LineChanged(ImageWindow& window, QPoint /*from*/, QPoint /*to*/, bool finished) {
  // Drawing on a picture makes it the active one, which may not have been told yet.
  if (&window != window_) Follow(&window);
  // While recording, the record stays in view until the line is let go.
  if (!finished && IsRecording()) return;
  // A line let go adds its profile to a running record; without a record, `keep` makes no
  // difference.
  Resample(finished);
}

void ProfileWindow::FrameChanged() {
  if (window_ && window_->Document() && !IsStillKind(window_->Document()->Kind())) {
    // The first frame passes because the timer has not started. After that a frame 60 ms after the
    // last one taken is skipped, and one after 100 ms is sampled.
    if (lastFrame_.isValid() && lastFrame_.elapsed() < kLiveInterval) return;
    lastFrame_.start();
    Resample(true);
    return;
  }
  Resample(false);  // an edit or an undo of a still
}

void ProfileWindow::Resample(bool keep) {
  const ProfileLine* line = LineOf(window_);
  const auto ends = line ? line->Line() : std::nullopt;
  const ImageDocument* document = window_ ? window_->Document().get() : nullptr;
  if (!ends || !document || !document->Image()) {
    // A running record outlives the loss of its line or picture; without one the graph is emptied.
    if (!IsRecording()) Show({}, false);
    return;
  }
  Show(pixwerk::SampleLine(SampledPicture(*window_, *document->Image()), ends->first, ends->second), keep);
}

// Appends to the record, leaves it alone or replaces what is shown. While recording, only a kept
// profile with samples changes anything; otherwise each profile takes the place of the last.
void ProfileWindow::Show(pixwerk::Profile profile, bool keep) {
  if (IsRecording() && keep && !profile.samples.empty()) {
    // Samples of two depths cannot share one scale, so going from 8 to 12 bits, for example,
    // starts the record anew.
    if (shown_.sampleBits != profile.sampleBits) shown_ = {.sampleBits = profile.sampleBits, .samples = {}};
    // The inner minimum keeps the unsigned subtraction from wrapping. With room for 300 more
    // points, a profile of 500 gives its first 300, and a full record takes nothing.
    const size_t room =
        ProfileGraphModel::kMaxPoints - std::min<size_t>(shown_.samples.size(), ProfileGraphModel::kMaxPoints);
    const size_t taken = std::min(room, profile.samples.size());
    shown_.samples.insert(shown_.samples.end(), profile.samples.begin(),
                          profile.samples.begin() + static_cast<ptrdiff_t>(taken));
  } else if (IsRecording()) {
    return;
  } else {
    shown_ = std::move(profile);
  }
  // The second argument is the highest level of the depth: 255 for 8 bits, 4095 for 12.
  graph_->SetSamples(GraphSamples(shown_), (1 << shown_.sampleBits) - 1);
  UpdateActions();
}

bool ProfileWindow::IsRecording() const { return record_->isChecked(); }

void ProfileWindow::SetRecording(bool on) {
  // setChecked sends toggled but not triggered, so the action's own handler does not call back
  // into this method.
  record_->setChecked(on);
  // Turning it off leaves the record in view and open to export until the next profile replaces
  // it.
  if (!on) return;
  // The record starts with the profile in view.
  record_->setChecked(false);
  pixwerk::Profile current = std::move(shown_);
  // Emptied before Show appends the profile again, which would otherwise stand in the record
  // twice.
  shown_ = {.sampleBits = current.sampleBits, .samples = {}};
  record_->setChecked(true);
  Show(std::move(current), true);
}

void ProfileWindow::UpdateActions() {
  for (QAction* action : zoomActions_) {
    // The type must match the pair stored in the constructor exactly; a QVariant holding another
    // type would give a default pair instead.
    const auto [axis, in] = action->data().value<std::pair<int, bool>>();
    action->setEnabled(in ? graph_->CanZoomIn(static_cast<GraphAxis>(axis))
                          : graph_->CanZoomOut(static_cast<GraphAxis>(axis)));
  }
  const bool hasData = graph_->HasData();
  reset_->setEnabled(hasData);
  statistics_->setEnabled(hasData);
  export_->setEnabled(hasData);
}

bool ProfileWindow::ExportTo(const QString& path) {
  const QByteArray csv = pixwerk::ProfileCsv(shown_);
  const orvex::ByteSpan bytes(reinterpret_cast<const uint8_t*>(csv.constData()), static_cast<size_t>(csv.size()));
  // Said when it fails: a profile that seems saved and is not is lost for good.
  if (const std::error_code error = orvex::WriteFileAtomically(ToStdPath(path), bytes)) {
    ShowWarning(Tr("ids_profilesavefailed", QDir::toNativeSeparators(path)));
    return false;
  }
  return true;
}

void ProfileWindow::Export() {
  if (shown_.samples.empty()) return;
  const QString path = ChooseFileToSave(this, Tr("ids_profileexport"), {Tr("ids_profilecsvfiles"), {"*.csv"}});
  if (!path.isEmpty()) ExportTo(path);
}

void ProfileWindow::closeEvent(QCloseEvent* event) {
  // Comes before the base class takes the close, while the window is still whole and can be
  // hidden. Its deletion follows only after the event.
  GiveBackTool();
  QWidget::closeEvent(event);
}

void ProfileWindow::GiveBackTool() {
  // Null means that there is nothing to give back, so a second call does nothing.
  if (previousTool_.isNull()) return;
  // Cleared before the tool changes, because Find still returns a window whose previousTool_ is
  // set, even a hidden one.
  const QString previous = std::exchange(previousTool_, QString());
  disconnect(frames_);
  // If another tool was chosen in the meantime, that choice stands.
  if (shell_.ActiveTool() != kProfileTool) return;
  // Hidden first, so that the tool's instances are made without this window.
  hide();
  // Without a former tool, or if that was the profile tool itself, the first tool registered takes
  // over.
  shell_.ChooseTool(previous.isEmpty() || previous == kProfileTool ? shell_.Tools().front().id : previous);
}

}  // namespace skylarq
