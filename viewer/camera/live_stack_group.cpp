// Live stacking of the camera's video, with the counts of frames in and out and what became of the latest.

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include "viewer/base/settings.h"
#include "viewer/camera/camera_group.h"
#include "viewer/camera/live_stacking.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/pending_changes.h"
#include "viewer/widgets/range_spin_box.h"

namespace skylarq::camera {
namespace {

using pixwerk::LiveStackMode;
using pixwerk::LiveStackStatus;
using pixwerk::LiveStackTarget;

// The limits repeat the 1..99 that LiveStacking::SetNumber accepts, and the spin box takes its
// range from them, so widening them here alone would offer numbers that are refused.
const Setting<int> kNumber{"LiveStack/Number", 10, 1, 99};
/// Any stored number but 0 chooses the second of the pair: average, deep sky.
const Setting<bool> kMode{"LiveStack/Mode", false};
const Setting<bool> kTarget{"LiveStack/Type", false};
const Setting<bool> kAlign{"LiveStack/Align", true};

// The counts have no signal of their own, so the labels may lag the stack by up to this long.
constexpr int kCountInterval = 1000;  ///< ms

const char* StatusKey(LiveStackStatus status, LiveStackTarget target) {
  switch (status) {
    case LiveStackStatus::Stacked: return "ids_livestacknormal";
    case LiveStackStatus::NewSize: return "ids_livestackvalfail";
    case LiveStackStatus::FewStars: return "ids_livestacknostars";
    // A planet is aligned by the whole of its picture, not by stars.
    case LiveStackStatus::NoMatch:
      return target == LiveStackTarget::Planet ? "ids_livestacknomatchplanet" : "ids_livestacknomatches";
    case LiveStackStatus::NewField: return "ids_livestacknewfield";
    case LiveStackStatus::Clipped: return "ids_livestackclipped";
  }
  return "";
}

// Whether a run is going is read from stacking_->On() and not kept a second time here; Refresh
// derives from it which rows are open, so it must follow each start and stop.
class LiveStackGroup final : public CameraGroup {
 public:
  explicit LiveStackGroup(const GroupContext& context)
      : session_(context.session),
        enable_(new QCheckBox(Tr("ids_enable"))),
        align_(new QCheckBox(Tr("ids_livestackalign"))),
        number_(new RangeSpinBox),
        input_(new QLabel),
        output_(new QLabel),
        status_(new QLabel),
        stacking_(new LiveStacking(this)) {
    // The widgets are created without a parent; adding them to a layout installed on this group
    // gives them one, and with it an owner.
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(enable_);
    form->addRow(align_);
    // Range and value are set before valueChanged is connected, so loading the stored number does
    // not write it back.
    number_->setRange(*kNumber.Minimum(), *kNumber.Maximum());
    number_->setValue(kNumber.Get());
    BringTypedNumberIntoRange(*number_);
    form->addRow(Tr("ids_livestacknumber"), number_);
    // The order of the captions gives the buttons the ids 0 and 1, which Start casts to the enum,
    // so it must follow the order of the enum's values.
    AddChoice(form, modes_, "ids_livestackmode", {"ids_livestackadditive", "ids_livestackaverage"}, kMode);
    AddChoice(form, targets_, "ids_livestacktype", {"ids_livestackplanet", "ids_livestackdeepsky"}, kTarget);
    align_->setChecked(kAlign.Get());
    form->addRow(Tr("ids_livestackinput"), input_);
    form->addRow(Tr("ids_livestackoutput"), output_);
    // The longer statuses take a second line in a narrow pane rather than being cut.
    status_->setWordWrap(true);
    form->addRow(Tr("ids_livestackstatus"), status_);

    // Switching off needs no Refresh here: Stop emits Stopped, and the handler below opens the
    // rows again.
    connect(enable_, &QCheckBox::toggled, this, [this](bool on) { on ? Start() : stacking_->Stop(); });
    connect(align_, &QCheckBox::toggled, this, [this](bool on) {
      kAlign.Set(on);
      // A running engine takes the change at once; without one this does nothing, and Start reads
      // the box.
      stacking_->SetAlign(on);
    });
    connect(number_, &QSpinBox::valueChanged, this, [this](int frames) {
      kNumber.Set(frames);
      stacking_->SetNumber(frames);
    });
    // The engine's thread does not call this directly: LiveStacking queues the signal to its own
    // thread, so the label may be set here.
    connect(stacking_, &LiveStacking::StatusChanged, this, [this](LiveStackStatus status) {
      // The target cannot change while the stack runs.
      status_->setText(Tr(StatusKey(status, static_cast<LiveStackTarget>(targets_.checkedId()))));
    });
    // This also comes when the session is about to stop, with the box still ticked. The blocker
    // keeps unticking it from calling Stop again.
    connect(stacking_, &LiveStacking::Stopped, this, [this] {
      const QSignalBlocker blocker(enable_);
      enable_->setChecked(false);
      Refresh();
    });
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] {
      // The counts outlive their run, so without this check the labels that Refresh cleared would
      // fill again at the next tick.
      if (!stacking_->On()) return;
      input_->setText(QString::number(stacking_->Input()));
      output_->setText(QString::number(stacking_->Output()));
    });
    timer->start(kCountInterval);
    Refresh();
  }

  void Refresh() override {
    const bool idle = !stacking_->On();
    // A run keeps the mode, the target and the number of frames it began with.
    for (QButtonGroup* group : {&modes_, &targets_}) {
      for (QAbstractButton* button : group->buttons()) button->setEnabled(idle);
    }
    // The alignment box is left out, as it may change during a run.
    number_->setEnabled(idle);
    if (idle) {
      for (QLabel* label : {input_, output_, status_}) label->clear();
    }
  }

 private:
  // The connection keeps a reference to the setting, so pass one that outlives the group, as the
  // constants above do.
  void AddChoice(QFormLayout* form, QButtonGroup& group, const char* caption, std::initializer_list<const char*> keys,
                 const Setting<bool>& setting) {
    auto* row = new QHBoxLayout;
    int id = 0;
    for (const char* key : keys) {
      auto* button = new QRadioButton(Tr(key));
      group.addButton(button, id++);
      row->addWidget(button);
    }
    row->addStretch(1);
    // One button must be checked from the start, as checkedId would otherwise be -1 and Start
    // would cast that. A stored true checks id 1. Checking by code emits no idClicked, so nothing
    // is stored.
    if (QAbstractButton* chosen = group.button(setting.Get() ? 1 : 0)) chosen->setChecked(true);
    connect(&group, &QButtonGroup::idClicked, this, [&setting](int chosen) { setting.Set(chosen != 0); });
    form->addRow(Tr(caption), row);
  }

  void Start() {
    // This goes before number_->value() is read, so that any change it makes to the box counts for
    // this run.
    FinishTypedNumber(*number_);
    stacking_->Start(session_, {.mode = static_cast<LiveStackMode>(modes_.checkedId()),
                                .target = static_cast<LiveStackTarget>(targets_.checkedId()),
                                .number = number_->value(),
                                .align = align_->isChecked()});
    Refresh();
  }

  LiveSession& session_;
  QCheckBox* enable_;
  QCheckBox* align_;
  QSpinBox* number_;
  QButtonGroup modes_;
  QButtonGroup targets_;
  QLabel* input_;
  QLabel* output_;
  QLabel* status_;
  // A Qt child, deleted after modes_ and targets_ are gone. Its destructor ends a run without
  // emitting Stopped, so Refresh is not called on a half-destroyed group.
  LiveStacking* stacking_;
};

}  // namespace

CameraGroup* MakeLiveStackGroup(const GroupContext& context) { return new LiveStackGroup(context); }

}  // namespace skylarq::camera
