/*
 * Opens SER sequences and lets the user play them, step through them and delete frames. Buttons,
 * commands and the play timer all ask GoTo, which notes the wanted frame and starts a read in the
 * background if none is running. When the frame arrives, OnRead shows it and calls GoTo again for
 * whatever was wanted meanwhile. So there is at most one read at a time, and the shown frame
 * trails the wanted one until the reads catch up.
 */
#include "viewer/live/ser_window.h"

#include <QDialog>
#include <QFormLayout>
#include <QPointer>
#include <QSpinBox>
#include <functional>
#include <optional>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/live/transport_bar.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/pending_changes.h"
#include "viewer/widgets/progress_dialog.h"
#include "viewer/widgets/range_spin_box.h"

namespace skylarq {
namespace {

// A file plays at the rate of its time stamps, as far as that can be watched.
constexpr qint64 kUsualIntervalMs = 40;
constexpr qint64 kShortestIntervalMs = 10;
constexpr qint64 kLongestIntervalMs = 500;

void ShowReadFailure(const QString& path, const FileStatus& status) {
  ShowWarning(Tr("ids_serreadfail", path, status.Text()));
}

// The first frame is read before there is a window, so an unreadable file ends in a warning alone.
// The data come from request.file, while messages and the document name request.origin.
void OpenSerFile(Shell& shell, const OpenRequest& request) {
  const auto sequence = std::make_shared<SerSequence>();
  if (const FileStatus status = sequence->Open(request.file); !status) return ShowReadFailure(request.origin, status);
  LoadedImage first = sequence->ReadFrame(0);
  if (!first) return ShowReadFailure(request.origin, first.status);

  // Has to come before the document is made, which moves the image away.
  const Zoom zoom = ComputeFitZoom(first.image.Size(), shell.WorkArea());
  const DocumentPtr document = MakeDocument({.image = Share(std::move(first.image)),
                                             .path = request.origin,
                                             .info = first.metadata.info,
                                             .kind = FrameKind::SerFile});
  auto window = std::make_unique<SerWindow>(shell, document, sequence);
  window->SetZoom(zoom);
  shell.AddWindow(std::move(window));
}

/// Asks for a frame's number; one typed beyond the frames is told with their range, and the box keeps it.
class FrameDialog : public QDialog {
 public:
  // Users count frames from 1, the window from 0: frame 0 is offered as 1, and Frame() subtracts
  // it again.
  FrameDialog(QWidget* parent, int frames, int shown) : QDialog(parent), number_(new RangeSpinBox) {
    setWindowTitle(PlainText(Tr("ids_cmdgotoframe")));
    number_->setRange(1, frames);
    number_->setValue(shown + 1);
    number_->selectAll();
    objection_ = TypedNumberObjection(*number_);
    auto* form = new QFormLayout(this);
    form->addRow(Tr("ids_framenumber", frames), number_);
    form->addRow(MakeDialogButtons(*this));
  }

  int Frame() const { return number_->value() - 1; }

  // With an objection QDialog::accept is not reached, so the dialog stays open for another try.
  void accept() override {
    if (const QString why = objection_(); !why.isEmpty()) {
      number_->setFocus();
      return ShowWarning(why);
    }
    QDialog::accept();
  }

 private:
  QSpinBox* number_;
  std::function<QString()> objection_;
};

std::optional<int> AskFrame(SerWindow& window) {
  FrameDialog dialog(window.window(), window.FrameCount(), window.ShownFrame());
  return dialog.exec() == QDialog::Accepted ? std::optional(dialog.Frame()) : std::nullopt;
}

// The target may lie outside the file, such as -1 before the first frame; whoever uses it clamps
// it.
struct StepCommand {
  const char* id;
  const char* text;
  const char* icon;
  int (*target)(const SerWindow&);
};

// Previous and next count from the wanted frame, not the shown one, so quick presses add up. Three
// times next on frame 4 makes 5, 6 and 7 wanted; if 5 is still being read then, 7 follows it and 6
// is skipped.
constexpr StepCommand kStepCommands[] = {
    {"ser.first", "ids_cmdfirstframe", "first", [](const SerWindow&) { return 0; }},
    {"ser.previous", "ids_cmdpreviousframe", "previous", [](const SerWindow& ser) { return ser.WantedFrame() - 1; }},
    {"ser.next", "ids_cmdnextframe", "next", [](const SerWindow& ser) { return ser.WantedFrame() + 1; }},
    {"ser.last", "ids_cmdlastframe", "last", [](const SerWindow& ser) { return ser.FrameCount() - 1; }},
};

}  // namespace

LoadedImage ReadSerFrame(const SerSequence& sequence, int index) { return sequence.ReadFrame(index); }

// count_ is read through sequence_, which works because the class declares sequence_ first. The
// document already shows frame 0, so only the position is left to display.
SerWindow::SerWindow(Shell& shell, DocumentPtr document, std::shared_ptr<SerSequence> sequence, SerFrameReader read)
    : ImageWindow(shell, std::move(document)),
      sequence_(std::move(sequence)),
      read_(read),
      bar_(new TransportBar(*this)),
      count_(sequence_->FrameCount()) {
  AddBottomBar(bar_);
  connect(bar_, &TransportBar::PlayToggled, this, [this] { SetPlaying(!playTimer_.isActive()); });
  connect(bar_, &TransportBar::SeekRequested, this, [this](qint64 index) { GoTo(static_cast<int>(index)); });
  connect(&playTimer_, &QTimer::timeout, this, [this] {
    // A tick that comes during a read is dropped, so slow files play more slowly instead of piling
    // up requests.
    if (IsBusy()) return;
    shown_ + 1 < count_ ? GoTo(shown_ + 1) : SetPlaying(false);
  });
  playTimer_.setTimerType(Qt::PreciseTimer);
  ShowPosition();
}

// While a read or a deletion is under way only the wish is stored, and a later wish replaces it.
// OnRead picks up the last one.
void SerWindow::GoTo(int index) {
  wanted_ = std::clamp(index, 0, count_ - 1);
  if (!IsBusy() && wanted_ != shown_) Read();
}

// Must not be called while another read runs; GoTo and DeleteFrame test that first. The background
// part holds its own share of the sequence and copies of the reader and the index, so it touches
// no member of the window.
void SerWindow::Read() {
  reading_ = true;
  // A read that throws stops playback as one that fails does, and is told as it is: the message for work in the
  // background comes once a run, and playback would stop without a word from the second time on.
  RunInBackground(
      this,
      [sequence = sequence_, read = read_, index = wanted_]() -> std::optional<LoadedImage> {
        try {
          return read(*sequence, index);
        } catch (...) {
          return FileStatus::FromCurrentException();
        }
      },
      [this, index = wanted_](std::optional<LoadedImage> frame) {
        // Empty only when the frame could not be handed over.
        OnRead(index, frame ? std::move(*frame) : LoadedImage(FileError::Unexpected));
      });
}

void SerWindow::OnRead(int index, LoadedImage frame) {
  reading_ = false;
  if (!frame) {
    // Gives up the wanted frame, so that the next step counts from the one on the screen.
    wanted_ = shown_;
    SetPlaying(false);
    ShowReadFailure(Document()->Path(), frame.status);
    return;
  }
  shown_ = index;
  Document()->SetInfo(frame.metadata.info);
  Document()->ShowImage(Share(std::move(frame.image)));
  ShowPosition();
  // Reads on if another frame was asked for meanwhile, and does nothing otherwise.
  GoTo(wanted_);
}

// The mean distance of the time stamps: 101 frames over 5 seconds have 100 gaps, so 50 ms. One
// frame, or missing or backward times, give no positive total and so the usual interval, which
// also avoids a division by zero. Frames 1 ms apart are held to 10 ms, those 2 seconds apart to
// 500.
int SerWindow::FrameIntervalMs() const {
  const qint64 total = sequence_->FrameTime(0).msecsTo(sequence_->FrameTime(count_ - 1));
  const qint64 interval = total > 0 ? total / (count_ - 1) : kUsualIntervalMs;
  return static_cast<int>(std::clamp(interval, kShortestIntervalMs, kLongestIntervalMs));
}

void SerWindow::SetPlaying(bool playing) {
  if (playing) {
    // Play on the last frame starts over; otherwise the first tick would stop it at once.
    if (shown_ == count_ - 1) GoTo(0);
    playTimer_.start(FrameIntervalMs());
  } else {
    playTimer_.stop();
  }
  ShowPosition();
}

void SerWindow::DeleteFrame() {
  SetPlaying(false);
  if (IsBusy()) return;
  // Set before the question, because dialogs keep handling events: until it is cleared, IsBusy
  // holds back new reads and QueryClose refuses to close the window.
  deleting_ = true;
  FileStatus status;
  const bool confirmed = Confirm(Tr("ids_serdeleteask", shown_ + 1, Document()->Title()));
  if (confirmed) {
    RunWithProgress(
        window(), Tr("ids_serdeleting"),
        [&](JobControl& progress) { status = sequence_->DeleteFrame(shown_, &progress); }, Cancellable::No);
  }
  deleting_ = false;
  if (!confirmed) return;

  // At least 1, so that count_ - 1 stays a valid upper limit for clamping.
  count_ = std::max(sequence_->FrameCount(), 1);
  // After frame 9 of 0 to 9 is deleted, 8 is shown. Elsewhere the index stays and now means the
  // frame that followed.
  shown_ = wanted_ = std::min(shown_, count_ - 1);
  // Called directly, since GoTo would see an unchanged index and leave the deleted frame on the
  // screen.
  Read();
  if (!status) ShowWarning(Tr("ids_serdeletefail", status.Text()));
}

void SerWindow::ShowPosition() {
  const QDateTime time = sequence_->FrameTime(shown_);
  bar_->Show(shown_, count_, playTimer_.isActive(), time.toUTC().toString("yyyy-MM-dd HH:mm:ss.zzz 'UTC'"));
  SetStatus(StatusField::SerFrame, QString("%1/%2").arg(shown_ + 1).arg(count_));
}

FileFilter SerFileFilter() { return {"SER", {"*.ser"}}; }

void RegisterSerFiles(Shell& shell) {
  shell.AddOpener({.filters = {SerFileFilter()},
                   .dialog = AstronomyMode() ? Opener::Dialog::Both : Opener::Dialog::Video,
                   .open = std::bind_front(OpenSerFile, std::ref(shell))});

  // Looked up at each call, as the active window changes; null when it is no SER window.
  const auto active = [&shell] { return shell.ActiveWindowAs<SerWindow>(); };
  for (const StepCommand& step : kStepCommands) {
    const auto run = [active, step] {
      active()->SetPlaying(false);
      active()->GoTo(step.target(*active()));
    };
    // Off where the clamped target is the frame already wanted, such as next on the last frame.
    const auto leadsElsewhere = [active, step] {
      const SerWindow* ser = active();
      return ser && std::clamp(step.target(*ser), 0, ser->FrameCount() - 1) != ser->WantedFrame();
    };
    shell.AddCommand({.id = step.id, .text = step.text, .icon = step.icon, .run = run, .enabled = leadsElsewhere});
  }

  const auto hasSeveral = [active] { return active() && active()->FrameCount() > 1; };
  const auto goTo = [active] {
    // The window may be gone by the time the dialog returns; the pointer is null then, and the
    // answer is dropped.
    const QPointer<SerWindow> ser = active();
    if (const std::optional<int> index = AskFrame(*ser); index && ser) ser->GoTo(*index);
  };
  shell.AddCommand({.id = "ser.goto", .text = "ids_cmdgotoframe", .run = goTo, .enabled = hasSeveral});
  shell.AddCommand({.id = "ser.delete",
                    .text = "ids_cmddeleteframe",
                    .icon = "delete",
                    .run = [active] { active()->DeleteFrame(); },
                    .enabled = [=] { return hasSeveral() && !active()->IsBusy() && active()->Document()->HasFile(); }});
}

}  // namespace skylarq
