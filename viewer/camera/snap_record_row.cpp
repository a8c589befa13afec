#include "viewer/camera/snap_record_row.h"

#include <QPushButton>

#include "viewer/base/oem_config.h"
#include "viewer/base/settings.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/document/live_session.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/shell.h"

namespace skylarq::camera {
namespace {

/// Which button saves quickly; the edition chooses it unless the profile does.
const Setting<int> kQuickSaveButton{"CameraSidebar/button", 0, 0, 2};

QuickSaveButton ChosenQuickSaveButton() {
  return static_cast<QuickSaveButton>(kQuickSaveButton.GetOr(Oem().quickSaveButton));
}

}  // namespace

SnapRecordRow::SnapRecordRow(Shell& shell, LiveSession& session, std::function<bool()> takesTrueStill)
    : shell_(shell),
      session_(session),
      takesTrueStill_(std::move(takesTrueStill)),
      quickSave_(ChosenQuickSaveButton()),
      snap_(Button(quickSave_ == QuickSaveButton::Snap ? "ids_quicksave" : "ids_snap", this)),
      record_(Button(quickSave_ == QuickSaveButton::Record ? "ids_quicksave" : "ids_record", this)) {
  QHBoxLayout* row = ButtonRow({snap_, record_});
  row->setContentsMargins(0, 0, 0, 0);
  setLayout(row);
  // The buttons run the capture feature's own commands.
  const auto run = [this](const char* command) { shell_.Commands().Run(command); };
  connect(snap_, &QPushButton::clicked, this,
          [this, run] { run(quickSave_ == QuickSaveButton::Snap ? "capture.quicksave" : "capture.snap"); });
  connect(record_, &QPushButton::clicked, this, [this, run] {
    if (quickSave_ == QuickSaveButton::Record) return run("capture.quicksave");
    // Starting may ask for settings first; a second press meanwhile must not stop what the first one starts.
    if (recordLatch_) return;
    recordLatch_ = true;
    run("capture.record");
    recordLatch_ = false;
    Update();
  });
  connect(&session_, &LiveSession::ActivityChanged, this, &SnapRecordRow::Update);
  // Whether a recording may start or stop is the record command's to say, as for the tool bar's button.
  connect(&shell_.Commands(), &CommandRegistry::Updated, this, &SnapRecordRow::Update);
  Update();
}

void SnapRecordRow::Update() {
  const bool recordHeld = !shell_.Commands().IsEnabled("capture.record");
  const PreviewButtons usable =
      UsablePreviewButtons(quickSave_, session_.IsDoing(Activity::StillPending), BusyWithVideo(session_),
                           takesTrueStill_ && takesTrueStill_(), recordHeld);
  snap_->setEnabled(usable.snap);
  record_->setEnabled(usable.record);
  if (quickSave_ != QuickSaveButton::Record) {
    record_->setText(Tr(session_.IsDoing(Activity::Recording) ? "ids_stop" : "ids_record"));
  }
}

}  // namespace skylarq::camera
