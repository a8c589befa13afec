// The groups of motorised lenses: the focus motor of an SDK camera, the focus and zoom lenses of network cameras and
// his devices, and electronic lenses with their own focus and aperture.

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <tuple>
#include <utility>

#include "include/orvex/options.h"
#include "viewer/base/settings.h"
#include "viewer/camera/camera_group.h"
#include "viewer/camera/entry_dialogs.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/lens_drives.h"
#include "viewer/camera/lens_values.h"
#include "viewer/camera/lens_widgets.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/live_video.h"
#include "viewer/view/live_window.h"
#include "viewer/view/shell.h"

namespace skylarq::camera {
namespace {

constexpr int kHisPollMs = 1000;
constexpr int kLensPollMs = 500;
// Counted from the last step or release. Until it has passed, a lens focused by hand does not
// overwrite the position that the user chose.
constexpr int kFocusSettleMs = 2000;
constexpr int kApertureSettleMs = 500;
constexpr int kFocusTickSteps = 200;
/// How long the live picture says that the lens started to focus by itself.
constexpr std::chrono::seconds kAutoFocusNoteTime{3};

/// Manual, automatic and once: the modes that both focus groups offer.
struct ModeButtons {
  QRadioButton* automatic;
  QRadioButton* manual;
  QPushButton* once;
};

// The radio buttons get their parent from the layout. They must end up with the same parent,
// because Qt makes radio buttons exclude each other only among siblings.
ModeButtons AddModeButtons(QVBoxLayout* layout, QWidget* parent) {
  ModeButtons buttons{new QRadioButton(Tr("ids_auto")), new QRadioButton(Tr("ids_lensmanual")),
                      Button("ids_once", parent)};
  auto* row = new QHBoxLayout;
  row->addWidget(buttons.automatic);
  row->addWidget(buttons.manual);
  row->addWidget(buttons.once);
  layout->addLayout(row);
  return buttons;
}

/// The focus, perhaps with a zoom, of a network camera or a his device. Automatic focus runs in the camera; while it
/// runs, a his device is asked for the position every second, since it reports nothing.
class FocusGroup final : public CameraGroup {
 public:
  // Members are initialised in the order of their declaration, so `zoomed_` is ready for `zoom_`
  // and `distance_`. Exactly one of these two exists: the zoom axis for a zoom lens, the distance
  // button for one without zoom. The rest of the class tests the pointers to tell them apart.
  FocusGroup(const GroupContext& context, std::unique_ptr<FocusDrive> drive)
      : shell_(context.shell),
        drive_(std::move(drive)),
        zoomed_(context.traits.lens == CameraTraits::Lens::ZoomAndFocus),
        focus_(new LensAxis(Tr("ids_lensfocus"), kSlowFirstRepeatMs)),
        zoom_(zoomed_ ? new LensAxis(Tr("ids_zoom"), kSlowFirstRepeatMs) : nullptr),
        distance_(zoomed_ ? nullptr : new QPushButton) {
    QVBoxLayout* layout = Column(this);
    layout->addWidget(focus_);
    if (distance_) {
      distance_->setFlat(true);
      auto* row = new QFormLayout;
      row->addRow(Tr("ids_lensdistance"), distance_);
      // The distances count from the mount's flange.
      row->addRow(new QLabel(Tr("ids_cmount")));
      layout->addLayout(row);
    }
    modes_ = AddModeButtons(layout, this);
    // A lens without zoom calibrates against its mount; one with zoom goes home.
    special_ = Button(zoomed_ ? "ids_lensreset" : "ids_conjugate", this);
    layout->addLayout(ButtonRow({special_}));
    if (zoom_) layout->addWidget(zoom_);

    connect(modes_.automatic, &QRadioButton::clicked, this, [this] { ModeClicked(FocusMode::Automatic); });
    connect(modes_.manual, &QRadioButton::clicked, this, [this] { ModeClicked(FocusMode::Manual); });
    connect(modes_.once, &QPushButton::clicked, this, [this] { ModeClicked(FocusMode::Once); });
    connect(special_, &QPushButton::clicked, this, [this] { ModeClicked(FocusMode::ResetOrCalibrate); });
    connect(focus_, &LensAxis::Stepped, this, [this](int direction) {
      // A step past either end is dropped, not shortened, so nothing is sent to a lens that
      // already stands at its end.
      const int target = focus_->Position() + direction;
      if (target < focus_->Slider().minimum() || target > focus_->Slider().maximum()) return;
      WritePosition(target);
    });
    connect(focus_, &LensAxis::Settled, this, &FocusGroup::WritePosition);
    connect(&focus_->Value(), &QPushButton::clicked, this, &FocusGroup::TypePosition);
    if (distance_) connect(distance_, &QPushButton::clicked, this, &FocusGroup::TypeDistance);
    if (zoom_) {
      connect(zoom_, &LensAxis::Stepped, this, [this](int direction) {
        const int target = zoom_->Position() + direction;
        if (target >= zoom_->Slider().minimum() && target <= zoom_->Slider().maximum()) WriteZoom(target);
      });
      connect(zoom_, &LensAxis::Settled, this, &FocusGroup::WriteZoom);
      connect(&zoom_->Value(), &QPushButton::clicked, this, [this] {
        if (const std::optional<int> tenths =
                AskZoomFactor(this, zoom_->Slider().minimum(), zoom_->Slider().maximum(), zoom_->Position())) {
          if (*tenths != zoom_->Position()) WriteZoom(*tenths);
        }
      });
    }
    poll_.setInterval(kHisPollMs);
    connect(&poll_, &QTimer::timeout, this, &FocusGroup::Poll);
    // A camera that reports its moves calls OnCameraEvent instead, so its timer never runs.
    if (!drive_->Reports()) poll_.start();
    Refresh();
  }

  void Refresh() override {
    // This also gives up waiting for a reset to reach home; the controls that the reset disabled
    // are enabled again below.
    running_ = resetting_ = false;
    span_ = drive_->Focus();
    const bool present = span_.has_value();
    // Must come before EnterMode, which disables some of the same widgets again when the focus is
    // automatic.
    for (QWidget* widget : Controls()) widget->setEnabled(present);
    if (!present) {
      focus_->SetRange(0, 0, QStringLiteral("0"), QStringLiteral("0"));
      focus_->Show(0, QString());
      if (distance_) distance_->setText(QStringLiteral("mm"));
      return;
    }
    // Two zeros stand in when the device tells no distances.
    const std::pair<int, int> distances = drive_->Distances().value_or(std::pair{0, 0});
    travel_ = {span_->lowest, span_->highest, distances.first, distances.second};
    // A lens without zoom also says how far its ends reach.
    const auto end = [this](int position) {
      const QString text = QString::number(position);
      return distance_ && travel_.HasDistances()
                 ? text + QStringLiteral(" (%1)").arg(FormatMillimetres(travel_.DistanceAt(position)))
                 : text;
    };
    focus_->SetRange(span_->lowest, span_->highest, end(span_->lowest), end(span_->highest));
    // A mode that cannot be read compares unequal and so counts as manual.
    const bool automatic = drive_->Mode() == static_cast<int>(FocusMode::Automatic);
    if (automatic && !drive_->Reports()) running_ = true;
    EnterMode(automatic);
    // Without a readable position a zoom lens shows its home. A lens without zoom keeps what the
    // axis showed before.
    if (const std::optional<int> position = drive_->Position()) {
      ShowPosition(*position);
    } else if (zoomed_) {
      ShowPosition(span_->home);
    }
    if (zoom_) {
      zoomSpan_ = drive_->Zoom();
      zoom_->setEnabled(zoomSpan_.has_value());
      if (zoomSpan_) {
        zoom_->SetRange(zoomSpan_->lowest, zoomSpan_->highest, FormatZoomFactor(zoomSpan_->lowest),
                        FormatZoomFactor(zoomSpan_->highest));
        const int tenths = drive_->ZoomValue().value_or(zoomSpan_->home);
        zoom_->Show(tenths, FormatZoomFactor(tenths));
      }
    }
  }

  void OnCameraEvent(unsigned code) override {
    if (!span_) return;
    // An empty event number equals no code, so a his device passes through both branches without
    // effect.
    if (code == drive_->PositionEvent()) {
      if (const std::optional<int> position = drive_->Position()) Arrived(*position);
    } else if (zoom_ && code == drive_->ZoomEvent()) {
      if (const std::optional<int> tenths = drive_->ZoomValue()) zoom_->Show(*tenths, FormatZoomFactor(*tenths));
    }
  }

 private:
  std::vector<QWidget*> Controls() const {
    std::vector<QWidget*> controls{focus_, modes_.automatic, modes_.manual, modes_.once, special_};
    if (distance_) controls.push_back(distance_);
    if (zoom_) controls.push_back(zoom_);
    return controls;
  }

  /// Automatic focus keeps the user's hands off the position.
  void EnterMode(bool automatic) {
    // The two radio buttons stay enabled, since they are the way out of automatic focus. Setting
    // them from code emits no `clicked`, so no mode is written from here.
    focus_->SetControlsEnabled(!automatic);
    if (distance_) distance_->setEnabled(!automatic);
    modes_.once->setEnabled(!automatic);
    modes_.automatic->setChecked(automatic);
    modes_.manual->setChecked(!automatic);
  }

  void ModeClicked(FocusMode mode) {
    // A zoom lens keeps only its manual mode and its reset to itself; automatic focus it always takes.
    const bool lockable = !zoomed_ || mode == FocusMode::Manual || mode == FocusMode::ResetOrCalibrate;
    // The click has already moved the radio button. Refresh reads the mode from the camera again
    // and so puts the button back.
    if (!span_ || (lockable && drive_->ModeLocked())) return Refresh();
    switch (mode) {
      case FocusMode::Automatic:
        drive_->SetMode(mode);
        running_ = true;
        EnterMode(true);
        NoteAutoFocus();
        break;
      case FocusMode::Manual:
        drive_->SetMode(mode);
        running_ = false;
        EnterMode(false);
        break;
      case FocusMode::Once:
        // The flag matters to Poll alone, so a camera that reports its moves does not need it
        // here.
        if (!drive_->Reports()) running_ = true;
        drive_->SetMode(mode);
        NoteAutoFocus();
        break;
      case FocusMode::ResetOrCalibrate:
        drive_->SetMode(mode);
        // A his device has to be polled until the lens arrives. For a zoom lens the reset ends in
        // Arrived, once the position equals the home of the span.
        running_ = true;
        if (zoomed_) {
          // Everything waits until the focus is home again.
          resetting_ = true;
          if (zoomSpan_) zoom_->Show(zoomSpan_->home, FormatZoomFactor(zoomSpan_->home));
          for (QWidget* widget : Controls()) widget->setEnabled(false);
        } else {
          EnterMode(false);
        }
        break;
    }
  }

  void WritePosition(int position) {
    // Ends the polling, so that places the motor passes on its way do not replace the position
    // that the user set.
    running_ = false;
    // The slider already stands where the user left it, so a locked position needs a Refresh to
    // bring back the real one.
    if (!span_ || drive_->PositionLocked()) return Refresh();
    drive_->SetPosition(position);
    ShowPosition(position);
  }

  void ShowPosition(int position) {
    focus_->Show(position, QString::number(position));
    // A zoom lens has no distance button.
    if (!distance_) return;
    distance_->setText(travel_.HasDistances() ? FormatMillimetres(travel_.DistanceAt(position)) : QString());
  }

  void TypePosition() {
    running_ = false;
    if (!span_ || drive_->PositionLocked()) return;
    const std::optional<int> position = AskMotorSteps(this, span_->lowest, span_->highest, focus_->Position());
    if (position && *position != focus_->Position()) WritePosition(*position);
  }

  void TypeDistance() {
    running_ = false;
    if (!span_ || !travel_.HasDistances() || drive_->PositionLocked()) return;
    // The distance at the lowest position may be the larger one, so the two are put in order
    // first: clamp needs its lower bound before its upper.
    const auto [low, high] = std::minmax(travel_.distanceAtLowest, travel_.distanceAtHighest);
    const int now = std::clamp(travel_.DistanceOf(focus_->Position()), low, high);
    const std::optional<int> distance = AskLensDistance(this, low, high, now);
    if (!distance) return;
    // WritePosition also sets the button's text, to the distance of the position it writes. The
    // typed distance therefore has to be set after it.
    if (*distance != now) WritePosition(travel_.PositionOf(*distance));
    // The distance stays as typed; the position is the nearest that the motor has.
    distance_->setText(FormatMillimetres(*distance));
  }

  // Does nothing when the device gave no zoom range. Otherwise the group enters automatic focus,
  // unless it is there already, without writing a mode.
  void WriteZoom(int tenths) {
    if (!zoomSpan_) return;
    drive_->SetZoom(tenths);
    zoom_->Show(tenths, FormatZoomFactor(tenths));
    // The lens refocuses itself after a zoom, without being told.
    if (!modes_.automatic->isChecked()) {
      running_ = true;
      EnterMode(true);
      NoteAutoFocus();
    }
  }

  /// The picture blurs while the lens searches: the live window says why.
  void NoteAutoFocus() {
    if (LiveWindow* window = shell_.Service<LiveVideo>().Window()) {
      window->FlashNote(Tr("ids_afstarted"), kAutoFocusNoteTime);
    }
  }

  void Poll() {
    // After a manual move or a change to manual mode there is nothing to follow, and the device is
    // left alone.
    if (!running_ || !span_) return;
    if (const std::optional<int> position = drive_->Position()) Arrived(*position);
  }

  /// A position that the lens reached on its own.
  void Arrived(int position) {
    // An unchanged position is not drawn again, but the test for home still runs: a lens that
    // already stood at home ends its reset with the first report.
    if (position != focus_->Position()) ShowPosition(position);
    if (resetting_ && position == span_->home) {
      running_ = resetting_ = false;
      // Everything is enabled first, then EnterMode sets what manual focus needs. The other way
      // round, this loop would undo its choices.
      for (QWidget* widget : Controls()) widget->setEnabled(true);
      EnterMode(false);
    }
  }

  Shell& shell_;
  std::unique_ptr<FocusDrive> drive_;
  bool zoomed_;
  LensAxis* focus_;
  LensAxis* zoom_;
  QPushButton* distance_;
  ModeButtons modes_{};
  QPushButton* special_ = nullptr;
  // Empty when the lens gave no focus range; moves and modes then do nothing or refresh.
  std::optional<LensSpan> span_;
  std::optional<LensSpan> zoomSpan_;
  FocusTravel travel_;
  bool running_ = false;    ///< automatic focus moves the lens
  bool resetting_ = false;  ///< the zoom lens goes home
  QTimer poll_;
};

/// The focus motor of an SDK camera, moved in three sizes of step. Its lowest position stands at the right.
class FocusMotorGroup final : public CameraGroup {
 public:
  explicit FocusMotorGroup(const GroupContext& context) : camera_(*context.sdk), slider_(new QSlider(Qt::Horizontal)) {
    QVBoxLayout* layout = Column(this);
    // The appearance and the controls are both inverted, so that keys and wheel agree with the
    // mirrored slider.
    slider_->setInvertedAppearance(true);
    slider_->setInvertedControls(true);
    slider_->setAccessibleName(Tr("ids_focus"));
    layout->addWidget(slider_);
    struct StepRow {
      const char* caption;
      int step;
    };
    constexpr StepRow kRows[] = {{"ids_coarse", 10}, {"ids_medium", 3}, {"ids_fine", 1}};
    auto* grid = new QFormLayout;
    for (const StepRow& row : kRows) {
      QPushButton* minus = RepeatButton(QStringLiteral("-"), kSlowFirstRepeatMs);
      QPushButton* plus = RepeatButton(QStringLiteral("+"), kSlowFirstRepeatMs);
      // Minus raises the position, because high positions stand at the left: from 500 the coarse
      // minus goes to 510, and the handle moves left.
      connect(minus, &QPushButton::clicked, this, [this, step = row.step] { Step(step); });
      connect(plus, &QPushButton::clicked, this, [this, step = row.step] { Step(-step); });
      auto* buttons = new QHBoxLayout;
      buttons->addWidget(minus);
      buttons->addWidget(plus);
      grid->addRow(Tr(row.caption), buttons);
      buttons_.push_back(minus);
      buttons_.push_back(plus);
    }
    layout->addLayout(grid);
    // A drag moves the motor once, on release. Other changes, such as by key or wheel, come
    // through `valueChanged`, which ignores a slider that is held down and values set by the group
    // itself.
    connect(slider_, &QSlider::sliderReleased, this, [this] { Move(slider_->value()); });
    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
      if (!quiet_ && !slider_->isSliderDown()) Move(position);
    });
    Refresh();
  }

  // The position is asked only after the motor was found. If either read fails, everything is
  // disabled and the slider keeps its old range and value.
  void Refresh() override {
    OrvexFocusMotor motor{};
    int position = -1;
    // A motor whose position cannot be read cannot be moved either.
    const bool present =
        camera_.get_FocusMotor(&motor) >= 0 && camera_.get_Option(ORVEX_OPTION_FOCUS_POS, &position) >= 0;
    slider_->setEnabled(present);
    for (QPushButton* button : buttons_) button->setEnabled(present);
    if (!present) return;
    // Setting a range can change the value by itself, and both calls can emit `valueChanged`.
    // Without this flag a mere refresh would send the motor off.
    quiet_ = true;
    // The ends are sorted, so a motor that gives its minimum above its maximum still gets a usable
    // range.
    slider_->setRange(std::min(motor.minPosition, motor.maxPosition), std::max(motor.minPosition, motor.maxPosition));
    slider_->setValue(position);
    quiet_ = false;
  }

  /// The motor may also be moved from outside, such as by the camera's own buttons.
  void OnCameraEvent(unsigned code) override {
    // A refresh during a drag would pull the handle from under the pointer.
    if (code == ORVEX_EVENT_FOCUS_POS && !slider_->isSliderDown()) Refresh();
  }

 private:
  void Step(int step) {
    // Steps are shortened at the ends: with a range from 0, a step of -10 from 4 goes to 0, and
    // the next one returns below without a write.
    const int target = std::clamp(slider_->value() + step, slider_->minimum(), slider_->maximum());
    if (target == slider_->value()) return;
    // The slider is set quietly and Move called once, so each step gives a single write.
    quiet_ = true;
    slider_->setValue(target);
    quiet_ = false;
    Move(target);
  }

  void Move(int position) { camera_.put_Option(ORVEX_OPTION_FOCUS_POS, position); }

  orvex::ICam& camera_;
  QSlider* slider_;
  std::vector<QPushButton*> buttons_;
  bool quiet_ = false;
};

const Setting<QString> kNear{"CameraAf/Near"};
const Setting<QString> kFar{"CameraAf/Far"};
const Setting<bool> kWorkingDistance{"CameraAf/WD", false};

/// A stored limit shows only when it is a whole number.
QString WholeOrNothing(const QString& text) {
  bool ok = false;
  text.toInt(&ok);
  // `toInt` accepts a leading plus, so "+50" would count as a whole number; it shows nothing,
  // since the field itself takes only digits.
  return ok && !text.contains(QLatin1Char('+')) ? text : QString();
}

/// An electronic lens: its name and focal length, the switch on it, its focus and aperture, and the modes of its
/// automatic focus. It is asked every half second; what the user changes shows at once and gives way to what the
/// lens reports shortly after.
class LensGroup final : public CameraGroup {
 public:
  // Builds the widgets and ends with Refresh, which disables them. What the lens reports is filled
  // in by Poll once the lens answers.
  LensGroup(const GroupContext& context, std::unique_ptr<LensDrive> drive)
      : drive_(std::move(drive)),
        name_(new QLineEdit),
        focal_(new QLineEdit),
        switch_(new QLineEdit),
        calibrate_(Button("ids_calibrate", this)),
        aperture_(new LensAxis(Tr("ids_aperture"), kSlowFirstRepeatMs)),
        focus_(new LensAxis(Tr("ids_lensfocus"), kQuickFirstRepeatMs)),
        distanceOn_(new QCheckBox(Tr("ids_wdcm"))),
        near_(new QLineEdit(WholeOrNothing(kNear.Get()))),
        far_(new QLineEdit(WholeOrNothing(kFar.Get()))) {
    QVBoxLayout* layout = Column(this);
    auto* form = new QFormLayout;
    for (QLineEdit* field : {name_, focal_, switch_}) field->setReadOnly(true);
    form->addRow(Tr("ids_lens"), name_);
    form->addRow(Tr("ids_efllabel"), focal_);
    focal_->setToolTip(Tr("ids_efl"));
    form->labelForField(focal_)->setToolTip(Tr("ids_efl"));
    form->addRow(Tr("ids_mfaf"), switch_);
    layout->addLayout(form);
    layout->addLayout(ButtonRow({calibrate_}));
    layout->addWidget(aperture_);
    layout->addWidget(focus_);
    modes_ = AddModeButtons(layout, this);
    // ShowState replaces the caption while a single search runs, and needs this one to put back.
    onceCaption_ = modes_.once->text();
    distanceOn_->setChecked(kWorkingDistance.Get());
    distanceOn_->setToolTip(Tr("ids_workd"));
    auto* distances = new QFormLayout;
    distances->addRow(distanceOn_);
    for (QLineEdit* limit : {near_, far_}) {
      limit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), limit));
    }
    distances->addRow(Tr("ids_near"), near_);
    distances->addRow(Tr("ids_far"), far_);
    layout->addLayout(distances);

    connect(calibrate_, &QPushButton::clicked, this, [this] {
      // Makes the first poll after the calibration set up the whole group again, ranges and names
      // included.
      known_ = false;
      WriteMode(LensState::Calibrate);
    });
    connect(modes_.manual, &QRadioButton::clicked, this, [this] { IfKnown([this] { WriteMode(LensState::Manual); }); });
    connect(modes_.automatic, &QRadioButton::clicked, this,
            [this] { IfKnown([this] { WriteMode(LensState::Automatic); }); });
    connect(modes_.once, &QPushButton::clicked, this, [this] { IfKnown([this] { Once(); }); });
    connect(focus_, &LensAxis::Stepped, this,
            [this](int direction) { IfKnown([this, direction] { StepFocus(direction * drive_->FocusStep()); }); });
    // During a drag each position goes to the lens at once, but the settle timer starts only on
    // release. The pending flag keeps a manually focused lens's reports away from the slider
    // meanwhile.
    connect(focus_, &LensAxis::Moved, this, [this](int position) {
      IfKnown([this, position] {
        focusPending_ = true;
        focus_->ShowText(QString::number(position));
        drive_->SetFocus(position);
      });
    });
    connect(focus_, &LensAxis::Settled, this, [this](int position) {
      IfKnown([this, position] {
        focusPending_ = true;
        focus_->ShowText(QString::number(position));
        drive_->SetFocus(position);
        focusSettle_.start();
      });
    });
    connect(aperture_, &LensAxis::Stepped, this,
            [this](int direction) { IfKnown([=, this] { StepAperture(direction); }); });
    connect(aperture_, &LensAxis::Moved, this, [this](int step) { IfKnown([=, this] { SetAperture(step, false); }); });
    connect(aperture_, &LensAxis::Settled, this, [this](int step) { IfKnown([=, this] { SetAperture(step, true); }); });

    focusSettle_.setSingleShot(true);
    focusSettle_.setInterval(kFocusSettleMs);
    // Polls go on storing reports in `shown_` while the focus is pending, without drawing them. A
    // later poll would see no change and skip them too, so the last report has to be shown here.
    connect(&focusSettle_, &QTimer::timeout, this, [this] {
      focusPending_ = false;
      if (shown_) focus_->Show(shown_->focus, QString::number(shown_->focus));
    });
    apertureSettle_.setSingleShot(true);
    apertureSettle_.setInterval(kApertureSettleMs);
    connect(&apertureSettle_, &QTimer::timeout, this, [this] {
      aperturePending_ = false;
      if (shown_) ShowAperture(shown_->aperture);
    });
    if (context.sdk) {
      // A new resolution or binning in the sensor ends automatic focus in the SDK: the lens goes over to manual.
      // Mirroring, turning or cutting the picture leaves it as it is.
      const auto sizeOf = [](const kavrel::VideoGeometry& geometry) {
        return std::tuple{geometry.resolutionIndex, geometry.sensor, geometry.sampling};
      };
      // The lambda keeps the last size between calls, hence `mutable`. The size is updated even
      // while the lens is not known, so an old change is not acted on later. The session is held
      // by reference and must outlive the connection.
      connect(&context.session, &LiveSession::GeometryChanged, this,
              [this, &session = context.session, sizeOf, size = sizeOf(context.session.Geometry())]() mutable {
                const auto before = std::exchange(size, sizeOf(session.Geometry()));
                if (before == size || !known_) return;
                Check(LensState::Manual);
                WriteMode(LensState::Manual);
              });
    }
    poll_.setInterval(kLensPollMs);
    connect(&poll_, &QTimer::timeout, this, &LensGroup::Poll);
    poll_.start();
    Refresh();
  }

  /// What the user typed is kept for the next camera. The pane lets its groups go when the live window closes.
  ~LensGroup() override {
    kWorkingDistance.Set(distanceOn_->isChecked());
    kNear.Set(near_->text());
    kFar.Set(far_->text());
  }

  void Refresh() override {
    // Drops the user's pending changes, so the next readings are shown without waiting.
    focusPending_ = aperturePending_ = false;
    shown_.reset();
    ClearModes();
    known_ = false;
    for (QWidget* widget : std::initializer_list<QWidget*>{calibrate_, modes_.automatic, modes_.manual, modes_.once,
                                                           distanceOn_, near_, far_}) {
      widget->setEnabled(false);
    }
    EnableMoves(false);
    // An SDK lens now calibrates, and Poll waits for it to finish. The other drives do nothing
    // here, so their lens is read at the next poll.
    drive_->Restart();
  }

 private:
  void IfKnown(const std::function<void()>& action) {
    // Before the first record there are no ranges and no f-numbers to act on, so moves and modes
    // are dropped until then.
    if (known_) action();
  }

  void ClearModes() {
    for (QRadioButton* radio : {modes_.automatic, modes_.manual}) {
      // Qt refuses to uncheck the checked button of an exclusive group. With exclusion switched
      // off for a moment, both can be empty, as they are while calibrating or during a single
      // search.
      radio->setAutoExclusive(false);
      radio->setChecked(false);
      radio->setAutoExclusive(true);
    }
  }

  void Check(LensState state) {
    ClearModes();
    if (state == LensState::Manual) modes_.manual->setChecked(true);
    if (state == LensState::Automatic) modes_.automatic->setChecked(true);
  }

  WorkingDistance Distance() const {
    return {.on = distanceOn_->isChecked(), .nearCm = near_->text().toInt(), .farCm = far_->text().toInt()};
  }

  void WriteMode(LensState mode) {
    drive_->SetMode(mode, Distance());
    // The widgets follow at once, without waiting up to half a second for the poll to read the new
    // state.
    ShowState(mode);
    if (mode == LensState::Calibrate) ClearModes();
  }

  void Once() {
    // The lens itself is asked, because a search may have ended since the last poll. While one
    // runs the button stops it by going to manual; otherwise it starts one.
    if (drive_->State() == LensState::Once) {
      WriteMode(LensState::Manual);
      Check(LensState::Manual);
    } else {
      WriteMode(LensState::Once);
    }
  }

  void EnableMoves(bool enabled) {
    focus_->SetControlsEnabled(enabled);
    aperture_->SetControlsEnabled(enabled);
  }

  void ShowState(LensState state) {
    using enum LensState;
    // Focus and aperture can be moved in manual mode only.
    EnableMoves(state == Manual);
    modes_.once->setText(state == Once ? Tr("ids_stop") : onceCaption_);
    switch (state) {
      case Calibrate:
        ClearModes();
        for (QWidget* widget : std::initializer_list<QWidget*>{calibrate_, modes_.automatic, modes_.manual, modes_.once,
                                                               distanceOn_, near_, far_}) {
          widget->setEnabled(false);
        }
        break;
      case Manual:
        for (QWidget* widget : std::initializer_list<QWidget*>{modes_.automatic, modes_.manual, modes_.once}) {
          widget->setEnabled(true);
        }
        break;
      // The once button is left enabled, since it is now the stop button.
      case Once:
        ClearModes();
        modes_.automatic->setEnabled(false);
        modes_.manual->setEnabled(false);
        break;
      case Automatic:
        modes_.manual->setEnabled(true);
        modes_.once->setEnabled(false);
        break;
    }
  }

  /// A step never sends the lens beyond the ends of its travel.
  void StepFocus(int step) {
    if (!latest_) return;
    // Counts from the position shown, not the one last reported, so quick clicks add up. With a
    // highest focus of 100, a step of 5 from 98 goes to 100.
    const int target = std::clamp(focus_->Position() + step, latest_->lowestFocus, latest_->highestFocus);
    focus_->Show(target, QString::number(target));
    focusPending_ = true;
    focusSettle_.start();
    drive_->SetFocus(target);
  }

  void StepAperture(int direction) {
    // Without a record there are 0 steps and every target is refused. With eight f-numbers the
    // targets 0 to 7 pass.
    const int steps = latest_ ? static_cast<int>(latest_->fNumbers.size()) : 0;
    const int target = aperture_->Position() + direction;
    if (target < 0 || target >= steps) return;
    SetAperture(target, true);
  }

  // `settle` is false during a drag, which holds the lens's reports back without starting the
  // timer that lets them in again.
  void SetAperture(int step, bool settle) {
    if (!latest_ || step < 0 || step >= static_cast<int>(latest_->fNumbers.size())) return;
    aperturePending_ = true;
    ShowAperture(step);
    if (settle) apertureSettle_.start();
    drive_->SetAperture(step);
  }

  void ShowAperture(int step) {
    if (!latest_ || step < 0 || step >= static_cast<int>(latest_->fNumbers.size())) return;
    aperture_->Show(step, latest_->fNumbers[static_cast<size_t>(step)]);
  }

  void SetUpFocus(const LensRecord& lens) {
    focus_->SetRange(lens.lowestFocus, lens.highestFocus, QString::number(lens.lowestFocus),
                     QString::number(lens.highestFocus));
    focus_->Slider().setTickInterval(kFocusTickSteps);
    focus_->Slider().setTickPosition(QSlider::TicksBelow);
    // New ends of the travel do not move a position that the user has just set.
    if (!focusPending_) focus_->Show(lens.focus, QString::number(lens.focus));
  }

  void SetUpApertures(const LensRecord& lens) {
    const int steps = static_cast<int>(lens.fNumbers.size());
    // Needs at least one f-number, as a record from LensDrive::Lens promises. ShowAperture takes
    // its text from `latest_`, which Poll must have set before this call.
    aperture_->SetRange(0, steps - 1, lens.fNumbers.front(), lens.fNumbers.back());
    ShowAperture(lens.aperture);
  }

  void ShowSwitch(const LensRecord& lens, LensState state) {
    switch_->setText(lens.manualSwitch ? QStringLiteral("MF") : QStringLiteral("AF"));
    if (lens.manualSwitch) {
      // Turned by hand: nothing here may move it.
      EnableMoves(false);
      for (QWidget* widget : std::initializer_list<QWidget*>{modes_.automatic, modes_.manual, modes_.once}) {
        widget->setEnabled(false);
      }
    } else {
      // All three are enabled first, and ShowState then takes back what the state forbids: in
      // automatic mode, the once button.
      for (QWidget* widget : std::initializer_list<QWidget*>{modes_.automatic, modes_.manual, modes_.once}) {
        widget->setEnabled(true);
      }
      ShowState(state);
    }
  }

  void Poll() {
    const std::optional<LensState> state = drive_->State();
    // While the lens calibrates nothing is read, and the group stays as it was left.
    if (!state || *state == LensState::Calibrate) return;
    std::optional<LensRecord> lens = drive_->Lens();
    if (!lens) return;
    // Stored before the set-up below, which reads the f-numbers from it.
    latest_ = lens;
    if (!known_) {
      known_ = true;
      name_->setText(lens->name);
      SetUpFocus(*lens);
      SetUpApertures(*lens);
      focal_->setText(QStringLiteral("%1mm").arg(lens->focalLength));
      Check(*state);
      for (QWidget* widget : std::initializer_list<QWidget*>{calibrate_, modes_.automatic, modes_.manual, modes_.once,
                                                             distanceOn_, near_, far_}) {
        widget->setEnabled(true);
      }
      ShowState(*state);
      switch_->setText(lens->manualSwitch ? QStringLiteral("MF") : QStringLiteral("AF"));
      shown_.reset();  // the next poll takes every part as new
      return;
    }
    // A lens that searches by itself is followed at once, even while a change by the user is still
    // pending.
    const bool moving = *state == LensState::Once || *state == LensState::Automatic;
    // Reached when a single search ends by itself, for instance: the lens reports manual while
    // neither radio button is checked.
    if (*state == LensState::Manual && !modes_.manual->isChecked()) {
      Check(LensState::Manual);
      ShowState(LensState::Manual);
    }
    // With nothing shown yet, impossible values stand in: a focal length of -1, a lowest focus
    // above the highest and no f-numbers. Each part then differs and is drawn.
    const LensRecord before = shown_.value_or(LensRecord{.focalLength = -1, .lowestFocus = 1, .highestFocus = 0});
    if (lens->focalLength != before.focalLength) focal_->setText(QStringLiteral("%1mm").arg(lens->focalLength));
    if (lens->fNumbers != before.fNumbers) {
      // A new list of f-numbers sets up the whole axis, even while an aperture is pending, since
      // the old steps no longer mean the same.
      SetUpApertures(*lens);
    } else if (lens->aperture != before.aperture && (!aperturePending_ || moving)) {
      ShowAperture(lens->aperture);
    }
    if (lens->lowestFocus != before.lowestFocus || lens->highestFocus != before.highestFocus) {
      SetUpFocus(*lens);
    } else if (lens->focus != before.focus && (!focusPending_ || moving)) {
      focus_->Show(lens->focus, QString::number(lens->focus));
    }
    // Done on a change only, or for the first comparison, so the buttons are not set anew at each
    // poll.
    if (!shown_ || lens->manualSwitch != before.manualSwitch) ShowSwitch(*lens, *state);
    // Comes last, since the comparisons above need the old record. It also takes in values that a
    // pending change kept off the screen; the settle timers show those.
    shown_ = std::move(lens);
  }

  std::unique_ptr<LensDrive> drive_;
  QLineEdit* name_;
  QLineEdit* focal_;
  QLineEdit* switch_;
  QPushButton* calibrate_;
  LensAxis* aperture_;
  LensAxis* focus_;
  ModeButtons modes_{};
  QString onceCaption_;
  QCheckBox* distanceOn_;
  QLineEdit* near_;
  QLineEdit* far_;
  std::optional<LensRecord> latest_;  ///< of the last poll
  std::optional<LensRecord> shown_;   ///< what the group shows of it
  // Set by the first poll that reads a record, cleared by a refresh and by a calibration.
  bool known_ = false;
  bool focusPending_ = false;
  bool aperturePending_ = false;
  QTimer focusSettle_;
  QTimer apertureSettle_;
  QTimer poll_;
};

}  // namespace

// The groups use their drive or SDK camera without testing for null, so the lens kind in the
// traits must match the device in the context. Null is returned for a camera without motorised
// lenses.
CameraGroup* MakeLensGroup(const GroupContext& context) {
  using enum CameraTraits::Lens;
  switch (context.traits.lens) {
    case FocusMotor: return new FocusMotorGroup(context);
    case Electronic: return new LensGroup(context, MakeLensDrive(context));
    case Focus:
    case ZoomAndFocus: return new FocusGroup(context, MakeFocusDrive(context));
    case None: break;
  }
  return nullptr;
}

}  // namespace skylarq::camera
