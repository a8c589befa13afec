#include <QComboBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <array>
#include <atomic>
#include <optional>
#include <tuple>

#include "include/orvex/options.h"
#include "viewer/camera/camera_group.h"
#include "viewer/camera/capture_format.h"
#include "viewer/camera/entry_dialogs.h"
#include "viewer/camera/exposure_rows.h"
#include "viewer/camera/exposure_scale.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/camera/slider_row.h"
#include "viewer/camera/snap_record_row.h"
#include "viewer/camera/trigger_run.h"
#include "viewer/camera/trigger_sheet.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/live_video.h"
#include "viewer/view/live_window.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/pending_changes.h"
#include "viewer/widgets/range_spin_box.h"

namespace skylarq::camera {
namespace {

/// The camera reports a trigger that brought no frame with this event.
constexpr unsigned kEventTriggerLost = 0x0007;
constexpr int kTriggerPollMs = 500;
const Setting<int> kIoSource{"CameraTrigger/IoSource", 0};
const Setting<int> kPlainSource{"CameraTrigger/Source", 0};
const Setting<bool> kPreferRgb48{"Settings/CaptureRGB48", true};
const Setting<int> kFrameCount{"CameraTrigger/SeqNum", 1, 1, TriggerRun::kMaxCount};

// Capture resolution and trigger.

class CaptureGroup final : public CameraGroup {
 public:
  explicit CaptureGroup(const GroupContext& context)
      : shell_(context.shell),
        session_(context.session),
        camera_(*context.sdk),
        triggerRun_(context.triggerRun),
        triggerMode_(context.triggerMode),
        captureChoice_(CaptureChoice(context.traits.trigger)),
        resolution_(ResolutionList(context.session, [this] { Refresh(); })) {
    QVBoxLayout* layout = Column(this);
    preview_ = new SnapRecordRow(shell_, session_, [this] { return NeedsStillCapture(); });
    layout->addWidget(preview_);
    auto* form = new QFormLayout;
    form->addRow(Tr("ids_resolution"), resolution_);
    stillImage_ = orvex::Query<orvex::IStillImage>(camera_);
    // Of the trigger cameras, only those with a gain of their own list stills apart from the video.
    const bool stillList = !context.traits.trigger || camera_.query_Capability("issupportgain") > 0;
    if (const int stills = stillImage_ && stillList ? stillImage_->get_StillResolutionNumber() : 0; stills > 0) {
      singleStill_ = IsSingleStill(stills, camera_.get_ResolutionNumber(), context.traits.trigger);
      duplicateSizes_ = HasDuplicateSizes(session_.Source().Resolutions());
      hasStills_ = true;
      still_ = Combo();
      connect(still_, &QComboBox::activated, this, &CaptureGroup::ChooseStill);
    } else if (!context.traits.trigger) {
      // Without stills of its own, a snap has the size of the video, which the list shows as it follows it.
      still_ = Combo();
    }
    if (still_) form->addRow(Tr("ids_stillresolution"), still_);
    format_ = Combo();
    form->addRow(Tr("ids_captureformat"), format_);
    connect(format_, &QComboBox::activated, this, [this] {
      const auto chosen = static_cast<kavrel::CaptureFormat>(format_->currentData().toInt());
      session_.SetCaptureFormat(chosen);
      captureChoice_.Set(static_cast<int>(chosen));
    });
    layout->addLayout(form);
    if (context.traits.trigger) AddTrigger(*layout, *form, context);
    connect(&session_, &LiveSession::GeometryChanged, this, &CaptureGroup::Refresh);
    connect(&session_, &LiveSession::ActivityChanged, this, &CaptureGroup::EnableLists);
    // The factory settings put a trigger camera back to video, and forget which video size stood in for the still.
    connect(&session_, &LiveSession::CameraEvent, this, [this](unsigned code) {
      if (code != ORVEX_EVENT_FACTORY) return;
      // The group follows the camera, or its runs would trigger a camera that takes no triggers. The news may come
      // after the user chose a mode again, so what the camera says decides.
      int cameraMode = ORVEX_TRIGGERMODE_VIDEO;
      camera_.get_Option(ORVEX_OPTION_TRIGGER, &cameraMode);
      if (run_ && run_->Mode() != TriggerMode::Video && cameraMode == ORVEX_TRIGGERMODE_VIDEO) {
        mode_->setCurrentIndex(0);
        ApplyMode();
      }
      if (!singleStill_) return;
      rememberedStill_.reset();
      FillStills();
      UpdatePreviewButtons();
    });
    Refresh();
    EnableLists();
  }

  ~CaptureGroup() override {
    outputHook_.reset();
    // The camera goes back to video, as the next user of it expects.
    if (run_ && run_->Mode() != TriggerMode::Video) {
      run_->SetMode(TriggerMode::Video);
      camera_.put_Option(ORVEX_OPTION_TRIGGER, ORVEX_TRIGGERMODE_VIDEO);
    }
  }

  void Refresh() override {
    const QSignalBlocker a(resolution_), b(still_);
    resolution_->setCurrentIndex(session_.Geometry().resolutionIndex);
    FillStills();
    FillCaptureFormats();
    UpdateTrigger();
    UpdatePreviewButtons();
    if (exposure_) exposure_->Refresh();
  }

  void OnCameraEvent(unsigned code) override {
    if (code == kEventTriggerLost && run_ && run_->OnLostTrigger()) CountResentExposure();
    if (exposure_) exposure_->OnCameraEvent(code);
  }

  void OnExposureNews(ExposureNews news) override {
    if (exposure_) exposure_->OnExposureNews(news);
  }

 private:
  /// Whether a snap must be a still of the camera rather than a copy of the frame on the screen. A raw capture that
  /// the capture engine would process itself needs no still here, as the camera's own pipeline serves both.
  bool NeedsStillCapture() const override {
    if (!hasStills_) return false;
    // Triggered frames are captured by the trigger section.
    if (run_) return run_->Mode() == TriggerMode::Video && StillDiffersFromVideo(StillSize(), VideoSize());
    return SnapNeedsCameraStill({.singleStill = singleStill_,
                                 .duplicateSizes = duplicateSizes_,
                                 .stillIndex = still_->currentIndex(),
                                 .videoIndex = resolution_->currentIndex(),
                                 .still = StillSize(),
                                 .video = VideoSize()});
  }

  /// The camera's still size, empty when it cannot say.
  QSize StillSize() const {
    int width = 0, height = 0;
    if (stillImage_->get_StillSize(&width, &height) < 0) return {};
    return {width, height};
  }

  /// The size of the video as the live view shows it, empty when its index lies outside the list.
  QSize VideoSize() const {
    const QList<QSize> sizes = session_.Source().Resolutions();
    const int video = session_.Geometry().resolutionIndex;
    return video >= 0 && video < sizes.size() ? sizes[video] : QSize();
  }

  /// Fills the still list and selects its entry as `FillStillList` says, and remembers that entry.
  void FillStills() {
    if (!still_) return;
    const QSignalBlocker blocker(still_);
    still_->clear();
    if (!hasStills_) {
      for (int index = 0; index < resolution_->count(); ++index) still_->addItem(resolution_->itemText(index));
      still_->setCurrentIndex(resolution_->currentIndex());
      return;
    }
    int width = 0, height = 0;
    camera_.get_Size(&width, &height);
    const QList<QSize> videoSizes = session_.Source().Resolutions();
    const QList<QSize> stillSizes = session_.Source().StillResolutions();
    const StillList list =
        FillStillList(singleStill_, StillSize(), {width, height}, static_cast<int>(videoSizes.size()),
                      static_cast<int>(stillSizes.size()), rememberedStill_, session_.Source().StillResolution());
    for (const QSize size : list.videoSizes ? videoSizes : stillSizes) still_->addItem(SizeText(size));
    still_->setCurrentIndex(list.index);
    rememberedStill_ = list.index;
  }

  void ChooseStill(int index) {
    switch (PickStill(singleStill_, index, session_.Source().StillResolution())) {
      case StillPick::Keep: break;
      case StillPick::Remember: rememberedStill_ = index; break;
      case StillPick::Send:
        if (const HRESULT result = session_.Source().SetStillResolution(index); result < 0) {
          ShowSystemErrorMessage(result);
          FillStills();
        }
        break;
    }
    if (preview_) preview_->Update();
  }

  /// Snap and Record serve a camera that runs as video; in trigger mode the trigger section's own buttons take
  /// their place, so that the group never shows two Record buttons.
  void UpdatePreviewButtons() {
    if (!preview_) return;
    preview_->setVisible(!run_ || run_->Mode() == TriggerMode::Video);
    preview_->Update();
  }

  void EnableLists() {
    const CaptureLists usable = UsableCaptureLists(session_.IsDoing(Activity::StillPending), BusyWithVideo(session_),
                                                   resolution_->count() > 0, hasStills_);
    // A new size restarts the camera, which would lose the triggers of a run.
    const bool running = run_ && run_->State() != RunState::Idle;
    resolution_->setEnabled(usable.video && !running);
    // A trigger camera's still size waits, besides, for the video and for a run of triggers.
    const bool triggerHeld = run_ && (BusyWithVideo(session_) || running);
    if (still_) still_->setEnabled(usable.still && !triggerHeld);
    format_->setEnabled(usable.format);
  }

  /// The forms that captures can take follow the raw format, which the pixel format and the bit depth change.
  void FillCaptureFormats() {
    unsigned fourCc = 0, bits = 0;
    const CaptureOffer offer =
        camera_.get_RawFormat(&fourCc, &bits) >= 0 ? OfferedCaptures(fourCc, bits) : CaptureOffer{};
    const kavrel::CaptureFormat chosen = ChooseCaptureFormat(captureChoice_.Get(), offer, kPreferRgb48.Get());
    const QSignalBlocker blocker(format_);
    format_->clear();
    format_->addItem(QStringLiteral("RGB24"), static_cast<int>(kavrel::CaptureFormat::Rgb24));
    if (offer.raw) format_->addItem(QStringLiteral("RAW"), static_cast<int>(kavrel::CaptureFormat::Raw));
    if (offer.rgb48) format_->addItem(QStringLiteral("RGB48"), static_cast<int>(kavrel::CaptureFormat::Rgb48));
    format_->setCurrentIndex(format_->findData(static_cast<int>(chosen)));
    if (session_.GetCaptureFormat() != chosen) session_.SetCaptureFormat(chosen);
  }

  /// A trigger camera's exposure is here: that of video in video mode, that of triggered frames in trigger mode,
  /// and the gain, which serves both, where the camera has one.
  void AddTrigger(QVBoxLayout& layout, QFormLayout& form, const GroupContext& context) {
    const CameraTraits& traits = context.traits;
    TriggerCamera camera{.canTrigger = true, .singleTrigger = (traits.modelFlags & ORVEX_FLAG_TRIGGER_SINGLE) != 0};
    singleTrigger_ = camera.singleTrigger;
    camera.hasMix = camera_.query_Capability("triggermix") > 0;
    camera.repeatsItself = camera_.query_Capability("islooptriggersupport") > 0;
    std::array<int, 3> timeout{};
    if (camera_.query_Name("triggertimeout", timeout.data(), sizeof(timeout)) >= 0 && timeout[0] > 0) {
      camera.timeout = {timeout[0], timeout[1], timeout[2]};
    }
    clock_.start();
    run_ = std::make_unique<TriggerRun>(
        camera, [this](uint16_t frames) { camera_.Trigger(frames); },
        [this] { return std::chrono::milliseconds(clock_.elapsed()); });
    ioLines_ = static_cast<int>(traits.ioLines);
    int probe = 0;
    probes_ = {.mix = camera.hasMix && traits.ioLines > 0,
               .sequencer = camera_.get_Option(ORVEX_OPTION_SEQUENCER, &probe) >= 0,
               .exposureActive = camera_.IoControl(0, ORVEX_IO_GET_EXPO_ACTIVE_MODE, 0, &probe) != ORVEX_E_NOTIMPL,
               .uart = camera_.IoControl(0, ORVEX_IO_GET_UART_ENABLE, 0, &probe) != ORVEX_E_NOTIMPL};
    if (const OrvexModelDescriptor* model = camera_.query_Model()) {
      model_ = QString::fromUtf8(reinterpret_cast<const char*>(model->name));
    }
    unsigned short minGain = 0, maxGain = 0, defGain = 0;
    if (camera_.query_Capability("issupportgain") > 0 &&
        camera_.get_ExpoAGainRange(&minGain, &maxGain, &defGain) >= 0) {
      limits_.minGain = minGain;
      limits_.maxGain = maxGain;
    }
    camera_.get_ExpTimeRange(&limits_.minExposureUs, &limits_.maxExposureUs, &sequenceDefaultExposure_);
    // The sequence of the model's last session is there again, but runs only when the user turns it on.
    sequenceSteps_ = LoadCurrentSequence(model_);
    delay_.setSingleShot(true);
    connect(&delay_, &QTimer::timeout, this, [this] {
      Countdown({});
      run_->OnDelayEnded();
      UpdateTrigger();
    });
    InstallSequence();

    mode_ = Combo();
    mode_->addItem(Tr("ids_videomode"), false);
    mode_->addItem(Tr("ids_triggermode"), true);
    form.addRow(Tr("ids_trigger"), mode_);
    // The source decides between software and external triggers, where the camera has both.
    external_ = (traits.modelFlags & ORVEX_FLAG_TRIGGER_EXTERNAL) != 0;
    sources_ = {.ioLines = traits.ioLines > 0};
    source_ = Combo();
    constexpr std::array kIoKeys{"ids_ioctrlii", "ids_ioctrlg0", "ids_ioctrlg1",
                                 "ids_ioctrlco", "ids_ioctrlpw", "ids_sw"};
    constexpr std::array kPlainKeys{"ids_sw", "ids_extrigger"};
    for (int index = 0; index < sources_.Count(); ++index) {
      source_->addItem(
          Tr(sources_.ioLines ? kIoKeys[static_cast<size_t>(index)] : kPlainKeys[static_cast<size_t>(index)]));
    }
    source_->setCurrentIndex(external_ ? sources_.Clamp(StoredSource().Get()) : 0);
    form.addRow(Tr("ids_triggersource"), source_);
    count_ = new RangeSpinBox;
    count_->setRange(1, TriggerRun::kMaxCount);
    count_->setValue(kFrameCount.Get());
    BringTypedNumberIntoRange(*count_);
    status_ = new QLabel;
    countCaption_ = new QLabel(Tr("ids_framecount"));
    countCaption_->setBuddy(count_);
    form.addRow(countCaption_, count_);
    form_ = &form;
    // Video is exposed for five seconds at most; triggered frames may take the camera's longest.
    constexpr int64_t kLongestVideoUs = 5'000'000;
    exposure_ = new ExposureRows(context, *this, {.longestUs = kLongestVideoUs, .gain = traits.layout != Layout::Gh});
    layout.addWidget(&exposure_->Automatic());
    layout.addWidget(&exposure_->Target());
    layout.addWidget(&exposure_->Time());
    AddTriggerExposure(layout);
    layout.addWidget(&exposure_->Gain());
    layout.addLayout(exposure_->Buttons());
    single_ = Button("ids_single", this);
    loop_ = Button("ids_loop", this);
    multiple_ = Button("ids_multiple", this);
    triggerRecord_ = Button("ids_record", this);
    options_ = Button("ids_triggeroptionsbutton", this);
    layout.addLayout(ButtonRow({single_, loop_}));
    layout.addLayout(ButtonRow({multiple_, triggerRecord_}));
    layout.addLayout(ButtonRow({options_}));
    layout.addWidget(status_);
    connect(options_, &QPushButton::clicked, this, &CaptureGroup::ShowOptions);

    connect(mode_, &QComboBox::activated, this, &CaptureGroup::ApplyMode);
    connect(source_, &QComboBox::activated, this, [this](int index) {
      StoredSource().Set(index);
      ApplyMode();
    });
    connect(count_, &QSpinBox::valueChanged, this, [this](int frames) {
      kFrameCount.Set(frames);
      SendBurstCount();
      UpdateTrigger();
    });
    const auto toggle = [this](RunState state, const std::function<bool()>& start) {
      if (run_->State() == state) {
        run_->Stop();
      } else {
        TakeTriggerExposure();
        if (const ShellHooks& hooks = shell_.Hooks(); hooks.beginTriggerRun) hooks.beginTriggerRun();
        // A camera that steps its own sequence has no single exposure to count down.
        if (start() && sequenceMode_ != SequenceMode::Hardware) CountExposure(stepExposureUs_);
      }
      UpdateTrigger();
    };
    connect(single_, &QPushButton::clicked, this,
            [this, toggle] { toggle(RunState::Single, [this] { return run_->StartSingle(); }); });
    connect(loop_, &QPushButton::clicked, this,
            [this, toggle] { toggle(RunState::Loop, [this] { return run_->StartLoop(); }); });
    connect(multiple_, &QPushButton::clicked, this, [this, toggle] {
      toggle(RunState::Multiple, [this] {
        FinishTypedNumber(*count_);
        unsigned exposure = 0;
        unsigned short gain = 0;
        if (!internal_ || internal_->get_ModeExpoTime(1, &exposure) < 0) camera_.get_ExpoTime(&exposure);
        if (limits_.maxGain) camera_.get_ExpoAGain(&gain);
        return run_->StartMultiple(static_cast<uint16_t>(count_->value()), {.exposureUs = exposure, .gain = gain});
      });
    });
    connect(triggerRecord_, &QPushButton::clicked, this, &CaptureGroup::ToggleTriggeredRecording);
    connect(&session_, &LiveSession::FrameDelivered, this, [this] {
      if (run_->Mode() == TriggerMode::Video) return;
      run_->OnFrame();
      UpdateTrigger();
    });
    // Triggered frames go where the trigger options say. The hook only hands them over; the rest is done here.
    nextNumber_ = TriggerFirstNumberOf();
    outputHook_ = session_.AddFrameHook(HookStage::Capture, [this](kavrel::Frame& frame) {
      if (!triggered_.load()) return;
      QMetaObject::invokeMethod(
          this, [this, frame] { KeepTriggeredFrame(frame); }, Qt::QueuedConnection);
    });
    // Whatever else changes the size of the frames restarts the camera too, which forgets the triggers of a run:
    // the run ends rather than wait for frames that never come.
    connect(&session_, &LiveSession::GeometryAboutToChange, this, [this] {
      if (run_->State() == RunState::Idle) return;
      run_->Stop();
      UpdateTrigger();
    });
    connect(&poll_, &QTimer::timeout, this, [this] {
      if (run_->Poll()) CountResentExposure();
    });
    poll_.start(kTriggerPollMs);
  }

  /// A frame that came in trigger mode: shown only, opened as a picture of its own, or saved with the next number.
  /// A triggered recording keeps its frames itself.
  void KeepTriggeredFrame(const kavrel::Frame& frame) {
    if (run_->Mode() == TriggerMode::Video || run_->State() == RunState::Record) return;
    const ShellHooks& hooks = shell_.Hooks();
    switch (StoredTriggerOutput(session_.GetCaptureFormat() == kavrel::CaptureFormat::Raw)) {
      case TriggerOutput::Video: break;
      case TriggerOutput::NewWindow:
        if (hooks.openTriggeredFrame) hooks.openTriggeredFrame(frame);
        break;
      case TriggerOutput::Disk:
        if (hooks.saveTriggeredFrame && hooks.saveTriggeredFrame(frame, nextNumber_)) ++nextNumber_;
        break;
    }
  }

  /// Hands the sequence to the run, with what steps it and what waits for a step's delay.
  void InstallSequence() {
    run_->SetSequence(
        sequenceMode_, sequenceSteps_,
        [this](const SequenceStep& step) {
          if (step.exposureUs && internal_) internal_->put_ModeExpoTime(1, step.exposureUs);
          if (step.gain && limits_.maxGain) camera_.put_ExpoAGain(static_cast<unsigned short>(step.gain));
          if (step.exposureUs) stepExposureUs_ = step.exposureUs;
          CountExposure(stepExposureUs_);
        },
        [this](std::chrono::milliseconds delay) {
          delay_.start(delay);
          Countdown(delay);
        });
  }

  /// The options of triggered capture wait while software triggers run, as they would change the run.
  void ShowOptions() {
    if (run_->Mode() == TriggerMode::Video) return;
    if (run_->State() != RunState::Idle && run_->SoftwareSide()) return;
    const TriggerSheetSetup setup{
        .camera = camera_,
        .session = session_,
        .model = model_,
        .probes = probes_,
        .ioLines = ioLines_,
        .videoHeight = VideoSize().height(),
        .raw = session_.GetCaptureFormat() == kavrel::CaptureFormat::Raw,
        .limits = limits_,
        .mode = sequenceMode_,
        .steps = sequenceSteps_,
        .setSequence = [this](SequenceMode mode,
                              const std::vector<SequenceStep>& steps) { return SetSequence(mode, steps); },
        .mixChanged =
            [this] {
              ApplyMode();
              // A change of trigger mode may change what the camera sends.
              session_.RefreshGeometry();
            },
        .outputChanged = [this] { nextNumber_ = TriggerFirstNumberOf(); }};
    RunTriggerSheet(this, setup);
  }

  /// A new sequence for the run and, where the camera steps it, for the camera.
  HRESULT SetSequence(SequenceMode mode, const std::vector<SequenceStep>& steps) {
    const SequenceMode before = sequenceMode_;
    const std::vector<SequenceStep> stepsBefore = sequenceSteps_;
    sequenceMode_ = mode;
    sequenceSteps_ = steps;
    if (const HRESULT result = SendTriggerOption(); result < 0) {
      sequenceMode_ = before;
      sequenceSteps_ = stepsBefore;
      SendTriggerOption();
      return result;
    }
    InstallSequence();
    // A sequence runs through its steps once per counted run.
    if (sequenceMode_ != SequenceMode::Off) count_->setValue(static_cast<int>(sequenceSteps_.size()));
    UpdateTrigger();
    return ORVEX_S_OK;
  }

  /// The mode, and with a camera that steps sequences itself, whether it does and through which steps. The first
  /// refusal of the camera, or 0.
  HRESULT SendTriggerOption() {
    const TriggerMode mode = run_->Mode();
    const bool mixed = mode == TriggerMode::External && run_->SoftwareSide();
    HRESULT result = camera_.put_Option(ORVEX_OPTION_TRIGGER, mixed ? ORVEX_TRIGGERMODE_MIXED : static_cast<int>(mode));
    if (result < 0 || !probes_.sequencer || mode == TriggerMode::Video) return result;
    const bool hardware = sequenceMode_ == SequenceMode::Hardware;
    result = camera_.put_Option(ORVEX_OPTION_SEQUENCER, hardware ? 1 : 0);
    if (result < 0 || !hardware) return result;
    for (const auto& [option, value] : SequencerOptions(sequenceSteps_, limits_.maxGain != 0)) {
      if (result = camera_.put_Option(option, static_cast<int>(value)); result < 0) return result;
    }
    return ORVEX_S_OK;
  }

  const Setting<int>& StoredSource() const { return sources_.ioLines ? kIoSource : kPlainSource; }

  /// The time-out of a run follows the exposure of triggered frames. A run starts with the gain last chosen.
  void TakeTriggerExposure() {
    if (exposure_) exposure_->SendHeldGain();
    unsigned exposure = 0;
    if (!internal_ || internal_->get_ModeExpoTime(1, &exposure) < 0) camera_.get_ExpoTime(&exposure);
    run_->SetExposure(exposure);
    stepExposureUs_ = exposure;
  }

  /// The status bar shows how far a long exposure or the delay before a step has come; zero ends that.
  void Countdown(std::chrono::milliseconds total, bool everyFrame = false) {
    if (LiveWindow* window = shell_.Service<LiveVideo>().Window(); window && window->Session() == &session_) {
      window->StartCountdown(total, everyFrame);
    }
  }
  /// Each triggered frame of a run is exposed as long, so the count starts again with every frame.
  void CountExposure(uint32_t microseconds) {
    Countdown(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::microseconds(microseconds)), true);
  }

  /// A trigger sent again starts its exposure afresh, unless the camera steps a sequence of its own.
  void CountResentExposure() {
    if (sequenceMode_ != SequenceMode::Hardware) CountExposure(stepExposureUs_);
  }

  /// A recording whose frames are triggered as a loop triggers them. It starts first, so that no triggered frame
  /// is lost before it, and when it does not start, neither do the triggers.
  void ToggleTriggeredRecording() {
    const auto recording = [this] { return session_.IsDoing(Activity::Recording); };
    const auto toggle = [this] { shell_.Commands().Run("capture.record"); };
    if (!recordingWatched_) {
      recordingWatched_ = true;
      // A recording that ends by its own limits, or from elsewhere, ends the triggers that feed it.
      connect(&session_, &LiveSession::ActivityChanged, this, [this, recording] {
        if (run_->State() != RunState::Record || recording()) return;
        run_->Stop();
        UpdateTrigger();
      });
    }
    if (run_->State() == RunState::Record) {
      run_->Stop();
      if (recording()) toggle();
    } else if (run_->State() == RunState::Idle && run_->SoftwareSide()) {
      if (!recording()) toggle();
      if (recording()) {
        TakeTriggerExposure();
        run_->StartRecord();
      }
    }
    UpdateTrigger();
  }

  /// Triggered frames have an exposure time of their own, which the camera keeps beside that of video.
  void AddTriggerExposure(QVBoxLayout& layout) {
    internal_ = orvex::Query<orvex::IInternal>(camera_);
    unsigned minimum = 0, maximum = 0, initial = 0;
    if (!internal_ || camera_.get_ExpTimeRange(&minimum, &maximum, &initial) < 0 || minimum > maximum) return;
    orvex::IInternal& internal = *internal_;
    triggerTime_ = new SliderRow(
        Tr("ids_triggerexposure"),
        Control(
            Range{minimum, maximum, initial},
            [&internal]() -> std::optional<int64_t> {
              unsigned time = 0;
              if (internal.get_ModeExpoTime(1, &time) < 0) return std::nullopt;
              return time;
            },
            [&internal](int64_t time) { return internal.put_ModeExpoTime(1, static_cast<unsigned>(time)); }));
    const ExposureScale scale(minimum, maximum);
    triggerTime_->SetScale({[scale](int64_t t) { return scale.ToPosition(static_cast<uint32_t>(t)); },
                            [scale](int position) { return int64_t{scale.ToTime(position)}; }},
                           scale.Bottom(), scale.Top());
    triggerTime_->SetFormatter([](int64_t t) { return FormatExposureTime(static_cast<uint32_t>(t)); });
    triggerTime_->SetValueEditor([this, minimum, maximum](int64_t current) -> std::optional<int64_t> {
      return AskExposureTime(this, minimum, maximum, static_cast<uint32_t>(current));
    });
    layout.addWidget(triggerTime_);
  }

  /// Sends the mode that the two combos give, with the source and the count of external triggers.
  void ApplyMode() {
    TriggerMode mode = TriggerMode::Video;
    if (mode_->currentData().toBool()) {
      mode = external_ ? sources_.ModeOf(source_->currentIndex()) : TriggerMode::Software;
    }
    const bool wasTriggered = run_->Mode() != TriggerMode::Video;
    run_->SetMode(mode, kTriggerMix.Get());
    triggered_ = mode != TriggerMode::Video;
    SendTriggerOption();
    if (wasTriggered != (mode != TriggerMode::Video)) SendModeExposure(mode != TriggerMode::Video);
    if (mode != TriggerMode::Video && sources_.ioLines) {
      int unused = 0;
      camera_.IoControl(0, ORVEX_IO_SET_TRIGGER_SOURCE, source_->currentIndex(), &unused);
    }
    if (mode == TriggerMode::External && singleTrigger_) count_->setValue(1);
    SendBurstCount();
    UpdateTrigger();
    if (triggerMode_) triggerMode_(mode != TriggerMode::Video);
    // Frames of video that were on their way when the mode changed arrive after this; the count starts after them.
    if (mode == TriggerMode::External) {
      QMetaObject::invokeMethod(
          this,
          [this] {
            SendBurstCount();
            UpdateTrigger();
          },
          Qt::QueuedConnection);
    }
  }

  /// The camera keeps an exposure time for each mode, but takes it up on a change of mode only where its
  /// configuration asks for that. Sent again once the camera is in the new mode, the time applies at once.
  void SendModeExposure(bool triggered) {
    unsigned time = 0;
    if (internal_ && internal_->get_ModeExpoTime(triggered, &time) >= 0) internal_->put_ModeExpoTime(triggered, time);
  }

  /// In external mode a camera with IO lines gives this many frames for each trigger; with or without them, the
  /// frames that come are counted against it.
  void SendBurstCount() {
    if (!run_ || run_->Mode() != TriggerMode::External) return;
    run_->SetExternalTarget(static_cast<uint16_t>(count_->value()));
    if (!sources_.ioLines) return;
    int unused = 0;
    camera_.IoControl(0, ORVEX_IO_SET_BURST_COUNTER, count_->value(), &unused);
  }

  void UpdateTrigger() {
    if (!run_) return;
    const bool software = run_->SoftwareSide();
    const RunState state = run_->State();
    const std::array<std::pair<QPushButton*, RunState>, 4> buttons{{{single_, RunState::Single},
                                                                    {loop_, RunState::Loop},
                                                                    {multiple_, RunState::Multiple},
                                                                    {triggerRecord_, RunState::Record}}};
    const std::array keys{"ids_single", "ids_loop", "ids_multiple", "ids_record"};
    for (size_t index = 0; index < buttons.size(); ++index) {
      auto [button, own] = buttons[index];
      button->setEnabled(software && (state == RunState::Idle || state == own));
      button->setText(Tr(state == own ? "ids_stop" : keys[index]));
      // In video mode Snap and Record of the group serve instead.
      button->setVisible(run_->Mode() != TriggerMode::Video);
    }
    // With a sequence set, a counted run goes once through its steps, and the count says so.
    const bool sequenced = run_->Mode() != TriggerMode::Video && sequenceMode_ != SequenceMode::Off;
    if (state != RunState::Multiple && sequenced) multiple_->setText(Tr("ids_squ"));
    countCaption_->setText(Tr(sequenced ? "ids_squcount" : "ids_framecount"));
    options_->setEnabled(run_->Mode() != TriggerMode::Video && (state == RunState::Idle || !run_->SoftwareSide()));
    options_->setVisible(run_->Mode() != TriggerMode::Video);
    if (const bool running = state != RunState::Idle; running != running_) {
      running_ = running;
      if (!running) Countdown({});
      if (triggerRun_) triggerRun_(running);
    }
    const bool singleExternal = run_->Mode() == TriggerMode::External && singleTrigger_;
    count_->setEnabled(run_->Mode() != TriggerMode::Video && state == RunState::Idle && !singleExternal);
    status_->setText(run_->Target() ? Tr("ids_triggercount", run_->Count(), run_->Target()) : QString());
    status_->setHidden(status_->text().isEmpty());
    mode_->setEnabled(state == RunState::Idle);
    source_->setEnabled(external_ && run_->Mode() != TriggerMode::Video && state == RunState::Idle);
    EnableLists();
    UpdatePreviewButtons();
    if (triggerTime_) {
      triggerTime_->setVisible(run_->Mode() != TriggerMode::Video);
      triggerTime_->setEnabled(state == RunState::Idle);
      triggerTime_->Refresh();
    }
    // The controls of video and those of triggers take the same place; only those of the mode show.
    if (!exposure_) return;
    const bool triggered = run_->Mode() != TriggerMode::Video;
    form_->setRowVisible(source_, triggered);
    form_->setRowVisible(count_, triggered);
    exposure_->ShowVideoRows(!triggered);
    // External triggers come when the camera is told, so a gain chosen for them goes to the camera at once; that of
    // software triggers waits for the run that they start.
    const bool gainAtOnce = run_->Mode() == TriggerMode::External && sequenceMode_ != SequenceMode::Hardware;
    if (const std::tuple now{triggered, state != RunState::Idle, gainAtOnce}; now != exposureState_) {
      exposureState_ = now;
      exposure_->SetTriggered(triggered, state != RunState::Idle, gainAtOnce);
    }
  }

  Shell& shell_;
  LiveSession& session_;
  orvex::ICam& camera_;
  std::function<void(bool)> triggerRun_;
  std::function<void(bool)> triggerMode_;
  const Setting<int>& captureChoice_;
  SnapRecordRow* preview_ = nullptr;
  bool running_ = false;
  QComboBox* resolution_;
  QComboBox* still_ = nullptr;
  orvex::IStillImage* stillImage_ = nullptr;
  bool hasStills_ = false;       ///< the still list holds the camera's own still sizes
  bool singleStill_ = false;     ///< one still size and several video sizes
  bool duplicateSizes_ = false;  ///< two video sizes of equal dimensions
  std::optional<int> rememberedStill_;
  QComboBox* format_ = nullptr;
  std::unique_ptr<TriggerRun> run_;
  QElapsedTimer clock_;
  QTimer poll_;
  QComboBox* mode_ = nullptr;
  QComboBox* source_ = nullptr;
  orvex::IInternal* internal_ = nullptr;
  SliderRow* triggerTime_ = nullptr;
  QFormLayout* form_ = nullptr;
  ExposureRows* exposure_ = nullptr;
  /// Triggered, a run going, and the gain sent at once, as the exposure rows know.
  std::tuple<bool, bool, bool> exposureState_{false, false, false};
  TriggerSources sources_;
  bool external_ = false;
  bool singleTrigger_ = false;
  QSpinBox* count_ = nullptr;
  QLabel* countCaption_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* single_ = nullptr;
  QPushButton* loop_ = nullptr;
  QPushButton* multiple_ = nullptr;
  QPushButton* triggerRecord_ = nullptr;
  QPushButton* options_ = nullptr;
  bool recordingWatched_ = false;
  TriggerProbes probes_;
  std::atomic<bool> triggered_ = false;  ///< read by the frame hook on the source's thread
  unsigned nextNumber_ = 1;              ///< of the next triggered frame saved
  FrameHookHandle outputHook_;
  int ioLines_ = 0;
  QString model_;
  SequenceLimits limits_;
  unsigned sequenceDefaultExposure_ = 0;
  SequenceMode sequenceMode_ = SequenceMode::Off;
  std::vector<SequenceStep> sequenceSteps_;
  QTimer delay_;
  uint32_t stepExposureUs_ = 0;  ///< of the triggered frame being exposed
};

}  // namespace

CameraGroup* MakeCaptureGroup(const GroupContext& context) { return new CaptureGroup(context); }

}  // namespace skylarq::camera
