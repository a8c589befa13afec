#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <array>
#include <map>
#include <mutex>

#include "include/orvex/options.h"
#include "viewer/base/app_settings.h"
#include "viewer/base/sdk_library.h"
#include "viewer/camera/ae_options.h"
#include "viewer/camera/camera_group.h"
#include "viewer/camera/capture_format.h"
#include "viewer/camera/entry_dialogs.h"
#include "viewer/camera/exposure_scale.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/latest_value.h"
#include "viewer/camera/preset_manager.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/camera/slider_row.h"
#include "viewer/camera/trigger_run.h"
#include "viewer/capture/capture.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/histogram_graph.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/name_dialog.h"

namespace skylarq::camera {
namespace {

/// The camera reports a trigger that brought no frame with this event.
constexpr unsigned kEventTriggerLost = 0x0007;
constexpr int kTriggerPollMs = 500;
constexpr int kAutoFollowMs = 500;
constexpr int kRotations[] = {0, 90, 180, 270};
constexpr int kTenths = 10;

const Setting<int> kIoSource{"CameraTrigger/IoSource", 0};
const Setting<int> kPlainSource{"CameraTrigger/Source", 0};
const Setting<int> kCaptureChoice{"CameraTrigger/eCapture", 0};
const Setting<bool> kPreferRgb48{"Settings/CaptureRGB48", true};
/// Whether external mode takes software triggers as well, on a camera that can mix them.
const Setting<bool> kTriggerMix{"Settings/TriggerMix", false};
const Setting<int> kFrameCount{"CameraTrigger/SeqNum", 1, 1, TriggerRun::kMaxCount};

// Exposure and gain.

class ExposureGroup final : public CameraGroup {
 public:
  explicit ExposureGroup(const GroupContext& context)
      : camera_(*context.sdk), auto_(new QCheckBox(Tr("ids_autoexposure"))), timeEdit_(new QLineEdit) {
    orvex::ICam& camera = *context.sdk;
    autoControl_ = std::make_unique<Control>(SdkControl(camera, SdkSetting::AutoExposure));
    target_ = new SliderRow(Tr("ids_aetarget"), SdkControl(camera, SdkSetting::AutoExposureTarget));
    time_ = new SliderRow(Tr("ids_exposuretime"), SdkControl(camera, SdkSetting::ExposureTime));
    gain_ = new SliderRow(Tr("ids_gain"), SdkControl(camera, SdkSetting::Gain));

    if (time_->GetControl().Exists()) {
      const Range& range = time_->GetControl().GetRange();
      const ExposureScale scale(static_cast<uint32_t>(range.minimum), static_cast<uint32_t>(range.maximum));
      time_->SetScale({[scale](int64_t t) { return scale.ToPosition(static_cast<uint32_t>(t)); },
                       [scale](int position) { return int64_t{scale.ToTime(position)}; }},
                      scale.Bottom(), scale.Top());
      time_->SetFormatter([](int64_t t) { return FormatExposureTime(static_cast<uint32_t>(t)); });
    }
    const int64_t leastGain = gain_->GetControl().Exists() ? gain_->GetControl().GetRange().minimum : 0;
    gain_->SetFormatter([leastGain](int64_t gain) { return FormatGain(gain, leastGain, ChosenGainDisplay()); });
    if (time_->GetControl().Exists()) {
      const Range range = time_->GetControl().GetRange();
      time_->SetValueEditor([this, range](int64_t current) -> std::optional<int64_t> {
        return AskExposureTime(this, static_cast<uint32_t>(range.minimum), static_cast<uint32_t>(range.maximum),
                               static_cast<uint32_t>(current));
      });
    }
    if (gain_->GetControl().Exists()) {
      const Range range = gain_->GetControl().GetRange();
      gain_->SetValueEditor(
          [this, range](int64_t current) { return AskGain(this, range.minimum, range.maximum, current); });
    }

    QVBoxLayout* layout = Column(this);
    layout->addWidget(auto_);
    layout->addWidget(target_);
    layout->addWidget(time_);
    auto* entry = new QFormLayout;
    entry->addRow(Tr("ids_exposurems"), timeEdit_);
    layout->addLayout(entry);
    layout->addWidget(gain_);
    defaults_ = Button("ids_default", this);
    options_ = Button("ids_aeoptions", this);
    layout->addLayout(ButtonRow({defaults_, options_}));
    connect(options_, &QPushButton::clicked, this, [this, &camera] {
      if (RunAeOptions(this, camera, Sdk().DefaultAeMaxGain(), true)) Refresh();
    });

    connect(auto_, &QCheckBox::toggled, this, [this](bool on) {
      autoControl_->Set(on ? 1 : 0);
      Refresh();
    });
    connect(timeEdit_, &QLineEdit::editingFinished, this, &ExposureGroup::ApplyTypedTime);
    connect(defaults_, &QPushButton::clicked, this, [this] {
      autoControl_->Set(0);
      for (SliderRow* row : {target_, time_, gain_}) row->Reset();
      Refresh();
    });
    connect(time_, &SliderRow::Changed, this, [this](int64_t t) { ShowTime(t); });
    // Automatic exposure tells of its changes; this catches cameras that do not.
    connect(&follow_, &QTimer::timeout, this, [this] {
      time_->Refresh();
      gain_->Refresh();
    });
    Refresh();
  }

  void Refresh() override {
    const bool automatic = autoControl_->Get().value_or(0) != 0;
    {
      const QSignalBlocker blocker(auto_);
      auto_->setChecked(automatic);
    }
    // Policies 0 and 2 leave the gain, or the time, to the user while automatic exposure runs.
    int policy = 1;
    camera_.get_Option(ORVEX_OPTION_AUTOEXP_POLICY, &policy);
    // Triggered frames take their exposure from the trigger group; the gain holds for them as for video.
    auto_->setEnabled(!triggered_ && autoControl_->Exists());
    options_->setEnabled(!triggered_ && autoControl_->Exists());
    defaults_->setEnabled(!triggered_);
    target_->setEnabled(!triggered_ && automatic && target_->GetControl().Exists());
    time_->setEnabled(!triggered_ && (!automatic || policy == 2) && time_->GetControl().Exists());
    gain_->setEnabled((!automatic || policy == 0) && gain_->GetControl().Exists());
    timeEdit_->setEnabled(time_->isEnabled());
    automatic ? follow_.start(kAutoFollowMs) : follow_.stop();
    for (SliderRow* row : {target_, time_, gain_}) row->Refresh();
    if (const auto t = time_->GetControl().Get()) ShowTime(*t);
  }

  void OnCameraEvent(unsigned code) override {
    if (code == ORVEX_EVENT_EXPOSURE) {
      time_->Refresh();
      gain_->Refresh();
      if (const auto t = time_->GetControl().Get()) ShowTime(*t);
    }
  }

  void OnTriggerMode(bool triggered) override {
    triggered_ = triggered;
    Refresh();
  }

  SliderRow& Time() { return *time_; }

 private:
  void ShowTime(int64_t t) {
    if (!timeEdit_->hasFocus()) timeEdit_->setText(QString::number(static_cast<double>(t) / 1000, 'g', 10));
  }

  void ApplyTypedTime() {
    if (!time_->GetControl().Exists() || !timeEdit_->isModified()) return;
    timeEdit_->setModified(false);
    const Range& range = time_->GetControl().GetRange();
    const Entry entry =
        ReadMilliseconds(timeEdit_->text(), static_cast<uint32_t>(range.minimum), static_cast<uint32_t>(range.maximum));
    if (!entry) {
      if (entry.error == EntryError::OutOfRange) {
        timeEdit_->setFocus();
        ShowInformation(Tr("ids_outofrangevalues", FormatExposureTime(static_cast<uint32_t>(range.minimum)),
                           FormatExposureTime(static_cast<uint32_t>(range.maximum))));
      } else {
        ShowRefusal(timeEdit_, entry.error);
      }
      return;
    }
    time_->GetControl().Set(entry.value);
    time_->Refresh();
  }

  orvex::ICam& camera_;
  QCheckBox* auto_;
  QLineEdit* timeEdit_;
  QPushButton* defaults_ = nullptr;
  QPushButton* options_ = nullptr;
  bool triggered_ = false;
  std::unique_ptr<Control> autoControl_;
  SliderRow* target_;
  SliderRow* time_;
  SliderRow* gain_;
  QTimer follow_;
};

// A group of plain sliders with a default button.

class SliderGroup : public CameraGroup {
 public:
  struct Row {
    SdkSetting setting;
    const char* caption;
  };

  SliderGroup(const GroupContext& context, std::initializer_list<Row> rows) : layout_(Column(this)) {
    for (const Row& row : rows) {
      Control control = SdkControl(*context.sdk, row.setting);
      if (!control.Exists()) continue;  // monochrome cameras have no hue, for one
      rows_.push_back(new SliderRow(Tr(row.caption), std::move(control)));
      layout_->addWidget(rows_.back());
    }
  }

  void Refresh() override {
    for (SliderRow* row : rows_) row->Refresh();
  }

 protected:
  QPushButton* AddDefaultButton(QWidget* before = nullptr) {
    auto* defaults = Button("ids_default", this);
    connect(defaults, &QPushButton::clicked, this, [this] {
      for (SliderRow* row : rows_) row->Reset();
    });
    layout_->addLayout(before ? ButtonRow({static_cast<QPushButton*>(before), defaults}) : ButtonRow({defaults}));
    return defaults;
  }

  QVBoxLayout* layout_;
  std::vector<SliderRow*> rows_;
};

class WhiteBalanceGroup final : public SliderGroup {
 public:
  explicit WhiteBalanceGroup(const GroupContext& context)
      : SliderGroup(context, context.traits.rgbGain
                                 ? std::initializer_list<Row>{{SdkSetting::RedGain, "ids_redgain"},
                                                              {SdkSetting::GreenGain, "ids_greengain"},
                                                              {SdkSetting::BlueGain, "ids_bluegain"}}
                                 : std::initializer_list<Row>{{SdkSetting::Temperature, "ids_temperature"},
                                                              {SdkSetting::Tint, "ids_tint"}}) {
    auto* once = Button("ids_whitebalanceonce", this);
    orvex::ICam& camera = *context.sdk;
    const bool gains = context.traits.rgbGain;
    // The result comes back as a camera event, which refreshes the sliders.
    connect(once, &QPushButton::clicked, this, [&camera, gains] {
      const HRESULT result = gains ? camera.AwbInit(nullptr, nullptr) : camera.AwbOnce(nullptr, nullptr);
      if (result < 0) ShowSystemErrorMessage(result);
    });
    AddDefaultButton(once);
  }

  void OnCameraEvent(unsigned code) override {
    if (code == ORVEX_EVENT_TEMPTINT || code == ORVEX_EVENT_WB_GAIN) Refresh();
  }
};

class ColourGroup final : public SliderGroup {
 public:
  explicit ColourGroup(const GroupContext& context)
      : SliderGroup(context, {{SdkSetting::Hue, "ids_hue"},
                              {SdkSetting::Saturation, "ids_saturation"},
                              {SdkSetting::Brightness, "ids_brightness"},
                              {SdkSetting::Contrast, "ids_contrast"},
                              {SdkSetting::Gamma, "ids_gamma"}}) {
    AddDefaultButton();
  }
};

// Levels.

/// The two ends of one channel, or of all of them at once.
Control LevelControl(orvex::ICam& camera, int channel, bool high, bool colour) {
  constexpr int kAll = -1;
  constexpr std::array kLow{SdkSetting::LevelLowRed, SdkSetting::LevelLowGreen, SdkSetting::LevelLowBlue,
                            SdkSetting::LevelLowGrey};
  constexpr std::array kHigh{SdkSetting::LevelHighRed, SdkSetting::LevelHighGreen, SdkSetting::LevelHighBlue,
                             SdkSetting::LevelHighGrey};
  const auto& ends = high ? kHigh : kLow;
  if (channel != kAll) return SdkControl(camera, ends[channel]);
  auto first = std::make_shared<Control>(SdkControl(camera, ends[colour ? 0 : 3]));
  if (!first->Exists()) return Control(std::nullopt, {}, {});
  return Control(
      first->GetRange(), [first] { return first->Get(); },
      [&camera, high](int64_t value) {
        std::array<unsigned short, 4> low{}, highs{};
        if (const HRESULT result = camera.get_LevelRange(low.data(), highs.data()); result < 0) return result;
        (high ? highs : low).fill(static_cast<unsigned short>(value));
        return camera.put_LevelRange(low.data(), highs.data());
      });
}

class LevelsGroup final : public CameraGroup {
 public:
  explicit LevelsGroup(const GroupContext& context)
      : camera_(*context.sdk),
        colour_(context.traits.colour),
        channel_(Combo()),
        layout_(Column(this)),
        graph_(new HistogramGraph(8)) {
    graph_->setMinimumHeight(graph_->fontMetrics().height() * kGraphLines);
    graph_->SetOptions({.channel = colour_ ? HistogramGraph::kAllColours : HistogramGraph::kGrey,
                        .greyOnly = !colour_,
                        .curvesShown = true,
                        .allColourCurves = true});
    layout_->addWidget(graph_);
    // The camera's processing thread delivers the histograms; the newest one waits here for the window thread.
    internal_ = orvex::Query<orvex::IInternal>(camera_);
    if (internal_) {
      key_ = Hooks().Add(this);
      // The camera takes the hook only while it streams, and a restart forgets what it was asked for.
      connect(&context.session, &LiveSession::FrameDelivered, this, [this] {
        if (!hooked_ && isVisible()) {
          hooked_ = internal_->SetHistogramHook(&OnHistogram, reinterpret_cast<void*>(key_), kExtendedHistogram) >= 0;
        }
      });
      connect(&context.session, &LiveSession::GeometryChanged, this, [this] { hooked_ = false; });
    }
    auto* form = new QFormLayout;
    form->addRow(Tr("ids_channel"), channel_);
    layout_->addLayout(form);
    if (colour_) {
      channel_->addItem(Tr("ids_channelall"), -1);
      channel_->addItem(Tr("ids_channelred"), 0);
      channel_->addItem(Tr("ids_channelgreen"), 1);
      channel_->addItem(Tr("ids_channelblue"), 2);
    } else {
      channel_->addItem(Tr("ids_channelgrey"), 3);
    }
    channel_->setEnabled(colour_);
    auto* automatic = Button("ids_levelauto", this);
    auto* defaults = Button("ids_default", this);
    buttons_ = ButtonRow({automatic, defaults});
    connect(channel_, &QComboBox::currentIndexChanged, this, [this] {
      MakeRows();
      HistogramGraph::Options options = graph_->GetOptions();
      const int channel = channel_->currentData().toInt();
      options.channel = channel < 0 ? HistogramGraph::kAllColours : static_cast<HistogramGraph::Selection>(channel);
      graph_->SetOptions(options);
    });
    connect(automatic, &QPushButton::clicked, this, [this] {
      if (const HRESULT result = camera_.LevelRangeAuto(); result < 0) ShowSystemErrorMessage(result);
      Refresh();
    });
    connect(defaults, &QPushButton::clicked, this, [this] {
      const std::array<unsigned short, 4> low{0, 0, 0, 0}, high{255, 255, 255, 255};
      camera_.put_LevelRange(low.data(), high.data());
      Refresh();
    });
    MakeRows();
    layout_->addLayout(buttons_);
  }

  ~LevelsGroup() override {
    // A frame already on its way keeps the hook that it started with, so the group also leaves the list that the
    // hook looks in.
    if (internal_) internal_->SetHistogramHook(nullptr, nullptr, 0);
    Hooks().Remove(key_);
  }

  void Refresh() override {
    for (SliderRow* row : {low_, high_}) {
      if (row) row->Refresh();
    }
    LevelRange range;
    if (camera_.get_LevelRange(range.low.data(), range.high.data()) >= 0) graph_->SetRange(range);
  }

  void OnCameraEvent(unsigned code) override {
    if (code == ORVEX_EVENT_LEVEL_RANGE) Refresh();
  }

 protected:
  /// Histograms are asked for only while the group is open.
  void hideEvent(QHideEvent* event) override {
    if (internal_ && hooked_) internal_->SetHistogramHook(nullptr, nullptr, 0);
    hooked_ = false;
    CameraGroup::hideEvent(event);
  }

 private:
  static constexpr int kBins = 256;
  static constexpr int kExtendedHistogram = 3;
  static constexpr int kGraphLines = 7;
  using Histogram = std::array<float, 4 * kBins>;

  /// The groups that a camera's histogram hook may reach, by a key that never comes again; the camera holds the key
  /// and not the group, which may be gone by the time a histogram comes.
  class HookList {
   public:
    uintptr_t Add(LevelsGroup* group) {
      const std::scoped_lock hold(lock_);
      groups_[next_] = group;
      return next_++;
    }
    void Remove(uintptr_t key) {
      const std::scoped_lock hold(lock_);
      groups_.erase(key);
    }
    template <typename Visit>
    void With(uintptr_t key, Visit visit) {
      const std::scoped_lock hold(lock_);
      if (const auto found = groups_.find(key); found != groups_.end()) visit(*found->second);
    }

   private:
    std::mutex lock_;
    std::map<uintptr_t, LevelsGroup*> groups_;
    uintptr_t next_ = 1;
  };

  static HookList& Hooks() {
    static HookList hooks;
    return hooks;
  }

  static void OnHistogram(const float luma[256], const float red[256], const float green[256], const float blue[256],
                          void* context) {
    if (!luma || !red || !green || !blue) return;
    Histogram histogram{};
    float* at = histogram.data();
    for (const float* channel : {luma, red, green, blue}) at = std::copy_n(channel, kBins, at);
    Hooks().With(reinterpret_cast<uintptr_t>(context), [&histogram](LevelsGroup& self) {
      if (!self.latest_.Put(histogram)) return;
      QMetaObject::invokeMethod(
          &self,
          [group = &self] {
            if (const std::optional<Histogram> taken = group->latest_.Take()) group->graph_->SetData(*taken);
          },
          Qt::QueuedConnection);
    });
  }

  void MakeRows() {
    delete low_;
    delete high_;
    const int channel = channel_->currentData().toInt();
    low_ = new SliderRow(Tr("ids_levellow"), LevelControl(camera_, channel, false, colour_));
    high_ = new SliderRow(Tr("ids_levelhigh"), LevelControl(camera_, channel, true, colour_));
    layout_->insertWidget(2, low_);
    layout_->insertWidget(3, high_);
  }

  orvex::ICam& camera_;
  bool colour_;
  QComboBox* channel_;
  QVBoxLayout* layout_;
  QHBoxLayout* buttons_ = nullptr;
  SliderRow* low_ = nullptr;
  SliderRow* high_ = nullptr;
  HistogramGraph* graph_;
  orvex::IInternal* internal_ = nullptr;
  uintptr_t key_ = 0;
  bool hooked_ = false;
  LatestValue<Histogram> latest_;
};

// Geometry.

class FlipGroup final : public CameraGroup {
 public:
  explicit FlipGroup(const GroupContext& context)
      : session_(context.session),
        horizontal_(new QCheckBox(Tr("ids_fliphorizontal"))),
        vertical_(new QCheckBox(Tr("ids_flipvertical"))),
        rotation_(Combo()) {
    QVBoxLayout* layout = Column(this);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(horizontal_);
    boxes->addWidget(vertical_);
    layout->addLayout(boxes);
    auto* form = new QFormLayout;
    for (const int degrees : kRotations) rotation_->addItem(QString::number(degrees) + u'°', degrees);
    form->addRow(Tr("ids_rotate"), rotation_);
    layout->addLayout(form);
    for (QCheckBox* box : {horizontal_, vertical_}) {
      connect(box, &QCheckBox::toggled, this, [this] {
        if (const HRESULT result = session_.SetFlip(horizontal_->isChecked(), vertical_->isChecked()); result < 0) {
          ShowSystemErrorMessage(result);
        }
        Refresh();
      });
    }
    connect(rotation_, &QComboBox::activated, this, [this] {
      if (const HRESULT result = session_.SetRotation(rotation_->currentData().toInt()); result < 0) {
        ShowSystemErrorMessage(result);
      }
      Refresh();
    });
    connect(&session_, &LiveSession::GeometryChanged, this, &FlipGroup::Refresh);
    Refresh();
  }

  void Refresh() override {
    const kavrel::VideoGeometry& geometry = session_.Geometry();
    const QSignalBlocker a(horizontal_), b(vertical_), c(rotation_);
    horizontal_->setChecked(geometry.flipHorizontal);
    vertical_->setChecked(geometry.flipVertical);
    rotation_->setCurrentIndex(std::max(rotation_->findData(geometry.rotation), 0));
  }

 private:
  LiveSession& session_;
  QCheckBox* horizontal_;
  QCheckBox* vertical_;
  QComboBox* rotation_;
};

// Capture resolution, bit depth and trigger.

class CaptureGroup final : public CameraGroup {
 public:
  explicit CaptureGroup(const GroupContext& context)
      : shell_(context.shell),
        session_(context.session),
        camera_(*context.sdk),
        triggerRun_(context.triggerRun),
        triggerMode_(context.triggerMode),
        resolution_(Combo()) {
    QVBoxLayout* layout = Column(this);
    auto* form = new QFormLayout;
    form->addRow(Tr("ids_resolution"), resolution_);
    for (const QSize size : session_.Source().Resolutions()) {
      resolution_->addItem(QStringLiteral("%1 × %2").arg(size.width()).arg(size.height()));
    }
    connect(resolution_, &QComboBox::activated, this, [this](int index) {
      if (const HRESULT result = session_.SetResolution(index); result < 0) ShowSystemErrorMessage(result);
      Refresh();
    });
    const QList<QSize> stills = session_.Source().StillResolutions();
    if (!stills.isEmpty()) {
      still_ = Combo();
      for (const QSize size : stills) still_->addItem(QStringLiteral("%1 × %2").arg(size.width()).arg(size.height()));
      form->addRow(Tr("ids_stillresolution"), still_);
      connect(still_, &QComboBox::activated, this, [this](int index) {
        if (const HRESULT result = session_.Source().SetStillResolution(index); result < 0) {
          ShowSystemErrorMessage(result);
        }
      });
    }
    if (context.traits.maxBitDepth > 8) {
      depth_ = Combo();
      depth_->addItem(Tr("ids_bits", 8));
      depth_->addItem(Tr("ids_bits", context.traits.maxBitDepth));
      form->addRow(Tr("ids_bitdepthlabel"), depth_);
      connect(depth_, &QComboBox::activated, this, [this](int index) {
        const HRESULT result = session_.ChangeGeometry(
            [index](kavrel::Source& source) { return source.Camera()->put_Option(ORVEX_OPTION_BITDEPTH, index); });
        if (result < 0) ShowSystemErrorMessage(result);
        Refresh();
      });
    }
    format_ = Combo();
    form->addRow(Tr("ids_captureformat"), format_);
    connect(format_, &QComboBox::activated, this, [this] {
      const auto chosen = static_cast<kavrel::CaptureFormat>(format_->currentData().toInt());
      session_.SetCaptureFormat(chosen);
      kCaptureChoice.Set(static_cast<int>(chosen));
    });
    layout->addLayout(form);
    if (context.traits.trigger) AddTrigger(*layout, *form, context.traits);
    connect(&session_, &LiveSession::GeometryChanged, this, &CaptureGroup::Refresh);
    Refresh();
  }

  ~CaptureGroup() override {
    // The camera goes back to video, as the next user of it expects.
    if (run_ && run_->Mode() != TriggerMode::Video) {
      run_->SetMode(TriggerMode::Video);
      camera_.put_Option(ORVEX_OPTION_TRIGGER, ORVEX_TRIGGERMODE_VIDEO);
    }
  }

  void Refresh() override {
    const QSignalBlocker a(resolution_), b(still_);
    resolution_->setCurrentIndex(session_.Geometry().resolutionIndex);
    // The still keeps its own selection, whatever the video size.
    if (still_) still_->setCurrentIndex(session_.Source().StillResolution());
    if (depth_) {
      int deep = 0;
      camera_.get_Option(ORVEX_OPTION_BITDEPTH, &deep);
      const QSignalBlocker c(depth_);
      depth_->setCurrentIndex(deep ? 1 : 0);
    }
    FillCaptureFormats();
    UpdateTrigger();
  }

  void OnCameraEvent(unsigned code) override {
    if (code == kEventTriggerLost && run_) run_->OnLostTrigger();
  }

 private:
  /// The forms that captures can take follow the raw format, which the pixel format and the bit depth change.
  void FillCaptureFormats() {
    unsigned fourCc = 0, bits = 0;
    const CaptureOffer offer =
        camera_.get_RawFormat(&fourCc, &bits) >= 0 ? OfferedCaptures(fourCc, bits) : CaptureOffer{};
    const kavrel::CaptureFormat chosen = ChooseCaptureFormat(kCaptureChoice.Get(), offer, kPreferRgb48.Get());
    const QSignalBlocker blocker(format_);
    format_->clear();
    format_->addItem(QStringLiteral("RGB24"), static_cast<int>(kavrel::CaptureFormat::Rgb24));
    if (offer.raw) format_->addItem(QStringLiteral("RAW"), static_cast<int>(kavrel::CaptureFormat::Raw));
    if (offer.rgb48) format_->addItem(QStringLiteral("RGB48"), static_cast<int>(kavrel::CaptureFormat::Rgb48));
    format_->setCurrentIndex(format_->findData(static_cast<int>(chosen)));
    if (session_.GetCaptureFormat() != chosen) session_.SetCaptureFormat(chosen);
  }

  void AddTrigger(QVBoxLayout& layout, QFormLayout& form, const CameraTraits& traits) {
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
    count_ = new QSpinBox;
    count_->setRange(1, TriggerRun::kMaxCount);
    count_->setValue(kFrameCount.Get());
    status_ = new QLabel;
    form.addRow(Tr("ids_framecount"), count_);
    AddTriggerExposure(layout);
    single_ = Button("ids_single", this);
    loop_ = Button("ids_loop", this);
    multiple_ = Button("ids_multiple", this);
    record_ = Button("ids_record", this);
    layout.addLayout(ButtonRow({single_, loop_}));
    layout.addLayout(ButtonRow({multiple_, record_}));
    layout.addWidget(status_);

    connect(mode_, &QComboBox::activated, this, &CaptureGroup::ApplyMode);
    connect(source_, &QComboBox::activated, this, [this](int index) {
      StoredSource().Set(index);
      ApplyMode();
    });
    connect(count_, &QSpinBox::valueChanged, this, [this](int frames) {
      kFrameCount.Set(frames);
      SendBurstCount();
    });
    const auto toggle = [this](RunState state, const std::function<bool()>& start) {
      if (run_->State() == state) {
        run_->Stop();
      } else {
        TakeTriggerExposure();
        start();
      }
      UpdateTrigger();
    };
    connect(single_, &QPushButton::clicked, this,
            [this, toggle] { toggle(RunState::Single, [this] { return run_->StartSingle(); }); });
    connect(loop_, &QPushButton::clicked, this,
            [this, toggle] { toggle(RunState::Loop, [this] { return run_->StartLoop(); }); });
    connect(multiple_, &QPushButton::clicked, this, [this, toggle] {
      toggle(RunState::Multiple, [this] { return run_->StartMultiple(static_cast<uint16_t>(count_->value())); });
    });
    connect(record_, &QPushButton::clicked, this, &CaptureGroup::ToggleTriggeredRecording);
    connect(&session_, &LiveSession::FrameDelivered, this, [this] {
      if (run_->Mode() == TriggerMode::Video) return;
      run_->OnFrame();
      UpdateTrigger();
    });
    connect(&poll_, &QTimer::timeout, this, [this] { run_->Poll(); });
    poll_.start(kTriggerPollMs);
  }

  const Setting<int>& StoredSource() const { return sources_.ioLines ? kIoSource : kPlainSource; }

  /// The time-out of a run follows the exposure of triggered frames.
  void TakeTriggerExposure() {
    unsigned exposure = 0;
    if (!internal_ || internal_->get_ModeExpoTime(1, &exposure) < 0) camera_.get_ExpoTime(&exposure);
    run_->SetExposure(exposure);
  }

  /// A recording whose frames are triggered as a loop triggers them. It starts first, so that no triggered frame
  /// is lost before it, and when it does not start, neither do the triggers.
  void ToggleTriggeredRecording() {
    Capture& capture = shell_.Service<Capture>();
    if (!recordingWatched_) {
      recordingWatched_ = true;
      // A recording that ends by its own limits, or from elsewhere, ends the triggers that feed it.
      connect(&capture, &Capture::RecordingFinished, this, [this] {
        if (run_->State() != RunState::Record) return;
        run_->Stop();
        UpdateTrigger();
      });
    }
    if (run_->State() == RunState::Record) {
      run_->Stop();
      if (capture.IsRecording()) capture.ToggleRecord();
    } else if (run_->State() == RunState::Idle && run_->SoftwareSide()) {
      if (!capture.IsRecording()) capture.ToggleRecord();
      if (capture.IsRecording()) {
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
    run_->SetMode(mode, kTriggerMix.Get());
    const bool mixed = mode == TriggerMode::External && run_->SoftwareSide();
    camera_.put_Option(ORVEX_OPTION_TRIGGER, mixed ? ORVEX_TRIGGERMODE_MIXED : static_cast<int>(mode));
    if (mode != TriggerMode::Video && sources_.ioLines) {
      int unused = 0;
      camera_.IoControl(0, ORVEX_IO_SET_TRIGGER_SOURCE, source_->currentIndex(), &unused);
    }
    if (mode == TriggerMode::External && singleTrigger_) count_->setValue(1);
    SendBurstCount();
    UpdateTrigger();
    if (triggerMode_) triggerMode_(mode != TriggerMode::Video);
  }

  /// In external mode a camera with IO lines gives this many frames for each trigger.
  void SendBurstCount() {
    if (!run_ || run_->Mode() != TriggerMode::External || !sources_.ioLines) return;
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
                                                                    {record_, RunState::Record}}};
    const std::array keys{"ids_single", "ids_loop", "ids_multiple", "ids_record"};
    for (size_t index = 0; index < buttons.size(); ++index) {
      auto [button, own] = buttons[index];
      button->setEnabled(software && (state == RunState::Idle || state == own));
      button->setText(Tr(state == own ? "ids_stop" : keys[index]));
    }
    if (const bool running = state != RunState::Idle; running != running_) {
      running_ = running;
      if (triggerRun_) triggerRun_(running);
    }
    const bool singleExternal = run_->Mode() == TriggerMode::External && singleTrigger_;
    count_->setEnabled(run_->Mode() != TriggerMode::Video && state == RunState::Idle && !singleExternal);
    status_->setText(run_->Target() ? Tr("ids_triggercount", run_->Count(), run_->Target()) : QString());
    status_->setHidden(status_->text().isEmpty());
    mode_->setEnabled(state == RunState::Idle);
    source_->setEnabled(external_ && run_->Mode() != TriggerMode::Video && state == RunState::Idle);
    if (triggerTime_) {
      triggerTime_->setVisible(run_->Mode() != TriggerMode::Video);
      triggerTime_->setEnabled(state == RunState::Idle);
      triggerTime_->Refresh();
    }
  }

  Shell& shell_;
  LiveSession& session_;
  orvex::ICam& camera_;
  std::function<void(bool)> triggerRun_;
  std::function<void(bool)> triggerMode_;
  bool running_ = false;
  QComboBox* resolution_;
  QComboBox* still_ = nullptr;
  QComboBox* depth_ = nullptr;
  QComboBox* format_ = nullptr;
  std::unique_ptr<TriggerRun> run_;
  QElapsedTimer clock_;
  QTimer poll_;
  QComboBox* mode_ = nullptr;
  QComboBox* source_ = nullptr;
  orvex::IInternal* internal_ = nullptr;
  SliderRow* triggerTime_ = nullptr;
  TriggerSources sources_;
  bool external_ = false;
  bool singleTrigger_ = false;
  QSpinBox* count_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* single_ = nullptr;
  QPushButton* loop_ = nullptr;
  QPushButton* multiple_ = nullptr;
  QPushButton* record_ = nullptr;
  bool recordingWatched_ = false;
};

// Cooling.

class CoolGroup final : public CameraGroup {
 public:
  explicit CoolGroup(const GroupContext& context)
      : session_(context.session),
        cooler_(std::make_unique<Control>(SdkControl(*context.sdk, SdkSetting::Cooler))),
        on_(new QCheckBox(Tr("ids_cooler"))),
        temperature_(new QLabel) {
    QVBoxLayout* layout = Column(this);
    layout->addWidget(temperature_);
    if (cooler_->Exists()) layout->addWidget(on_);
    on_->setVisible(cooler_->Exists());
    target_ = new SliderRow(Tr("ids_coolertarget"), SdkControl(*context.sdk, SdkSetting::CoolerTarget));
    target_->SetFormatter(
        [](int64_t tenths) { return Tr("ids_degreescelsius", static_cast<double>(tenths) / kTenths); });
    target_->setVisible(target_->GetControl().Exists());
    layout->addWidget(target_);
    fan_ = new SliderRow(Tr("ids_fan"), SdkControl(*context.sdk, SdkSetting::Fan));
    fan_->setVisible(fan_->GetControl().Exists());
    layout->addWidget(fan_);
    connect(on_, &QCheckBox::toggled, this, [this](bool on) {
      cooler_->Set(on ? 1 : 0);
      Refresh();
    });
    connect(&session_, &LiveSession::TemperatureRead, this, &CoolGroup::ShowTemperature);
    if (const auto tenths = session_.Temperature()) ShowTemperature(*tenths);
    Refresh();
  }

  void Refresh() override {
    {
      const QSignalBlocker blocker(on_);
      on_->setChecked(cooler_->Get().value_or(0) != 0);
    }
    target_->Refresh();
    fan_->Refresh();
  }

 private:
  void ShowTemperature(int tenths) {
    temperature_->setText(Tr("ids_sensortemperature", Tr("ids_degreescelsius", static_cast<double>(tenths) / kTenths)));
  }

  LiveSession& session_;
  std::unique_ptr<Control> cooler_;
  QCheckBox* on_;
  QLabel* temperature_;
  SliderRow* target_;
  SliderRow* fan_;
};

// Presets.

class PresetGroup final : public CameraGroup {
 public:
  explicit PresetGroup(const GroupContext& context)
      : session_(context.session), camera_(*context.sdk), reloadAll_(context.reloadAll), list_(Combo()) {
    QVBoxLayout* layout = Column(this);
    layout->addWidget(list_);
    load_ = Button("ids_presetload", this);
    overwrite_ = Button("ids_presetoverwrite", this);
    auto* save = Button("ids_presetsave", this);
    auto* manage = Button("ids_presetmanage", this);
    layout->addLayout(ButtonRow({load_, overwrite_}));
    layout->addLayout(ButtonRow({save, manage}));
    connect(load_, &QPushButton::clicked, this, &PresetGroup::Load);
    connect(overwrite_, &QPushButton::clicked, this, [this] {
      PresetList presets(camera_);
      if (list_->currentIndex() >= 1) Report(presets.Overwrite(list_->currentIndex() - 1));
    });
    connect(list_, &QComboBox::currentIndexChanged, this, [this](int index) {
      overwrite_->setEnabled(index >= 1);
      UpdateLoad(kSelectionBusy);
    });
    connect(&session_, &LiveSession::ActivityChanged, this, [this] { UpdateLoad(kActivityBusy); });
    connect(save, &QPushButton::clicked, this, &PresetGroup::Save);
    connect(manage, &QPushButton::clicked, this, [this] {
      PresetList presets(camera_);
      RunPresetManager(this, presets);
      Refresh();
    });
    Refresh();
  }

  void OnTriggerRun(bool running) override {
    triggerRunning_ = running;
    UpdateLoad(kActivityBusy);
  }

  /// Item 0 stands for the camera's factory settings; the presets follow.
  void Refresh() override {
    const int current = list_->currentIndex();
    const QSignalBlocker blocker(list_);
    list_->clear();
    list_->addItem(Tr("ids_fset"));
    list_->addItems(PresetList(camera_).Names());
    list_->setCurrentIndex(current >= 0 && current < list_->count() ? current : 0);
    overwrite_->setEnabled(list_->currentIndex() >= 1);
    UpdateLoad(kSelectionBusy);
  }

 private:
  /// The factory settings change the format and the size of the frames, which a capture under way must keep. A new
  /// selection looks at fewer activities than a change of activity does.
  static constexpr std::array kSelectionBusy{Activity::Recording, Activity::StillPending, Activity::TimeLapse,
                                             Activity::Broadcasting};
  static constexpr std::array kActivityBusy{Activity::Recording,    Activity::StillPending, Activity::TimeLapse,
                                            Activity::Broadcasting, Activity::Stacking,     Activity::Stitching,
                                            Activity::Edf};

  template <size_t N>
  void UpdateLoad(const std::array<Activity, N>& busy) {
    if (list_->currentIndex() >= 1) return load_->setEnabled(true);
    load_->setEnabled(!triggerRunning_ &&
                      std::ranges::none_of(busy, [this](Activity activity) { return session_.IsDoing(activity); }));
  }

  void Report(int status) {
    if (status < 0) ShowWarning(PresetList::ErrorText(status));
    Refresh();
  }

  void Save() {
    PresetList presets(camera_);
    const QStringList taken = presets.Names() << Tr("ids_fset");
    const std::optional<QString> name =
        AskName(this, {.label = Tr("ids_presetname"),
                       .maxLength = static_cast<int>(orvex::IPreset::kMaxNameLength),
                       .objection = [taken](const QString& typed) {
                         return taken.contains(typed.trimmed()) ? Tr("ids_errsamename") : QString();
                       }});
    if (name) Report(presets.Save(*name));
  }

  void Load() {
    int status = 0;
    // A preset may change the format or the size of the frames, so it goes through the session.
    const HRESULT result = session_.ChangeGeometry([this, &status](kavrel::Source&) {
      const int index = list_->currentIndex();
      status = PresetList(camera_).Load(index >= 1 ? index - 1 : orvex::IPreset::kDefaults);
      return status < 0 ? ORVEX_E_FAIL : ORVEX_S_OK;
    });
    if (status < 0) return Report(status);
    if (result < 0) ShowSystemErrorMessage(result);
    // Every group shows what the preset has set; this one among them, later, since it is rebuilt.
    QMetaObject::invokeMethod(this, reloadAll_, Qt::QueuedConnection);
  }

  LiveSession& session_;
  orvex::ICam& camera_;
  std::function<void()> reloadAll_;
  QComboBox* list_;
  QPushButton* load_;
  QPushButton* overwrite_;
  bool triggerRunning_ = false;
};

template <typename T>
CameraGroup* Make(const GroupContext& context) {
  return new T(context);
}

constexpr bool Always(const CameraTraits&) { return true; }
constexpr bool Colour(const CameraTraits& traits) { return traits.colour; }
constexpr bool Cooled(const CameraTraits& traits) { return traits.cooler || traits.fan; }
constexpr bool HasPresets(const CameraTraits& traits) { return traits.presets; }
constexpr bool HasBlackBalance(const CameraTraits& traits) { return traits.blackBalance; }

constexpr GroupSpec kSdkGroups[] = {
    {GroupId::Capture, "", "ids_capres", Always, Make<CaptureGroup>},
    {GroupId::Exposure, "", "ids_expandgain", Always, Make<ExposureGroup>},
    {GroupId::WhiteBalance, "whitebalance", "ids_whitebalance", Colour, Make<WhiteBalanceGroup>},
    {GroupId::BlackBalance, "blackbalance", "ids_blackbalance", HasBlackBalance, MakeBlackBalanceGroup},
    {GroupId::ColourAdjust, "coloradjust", "ids_coloradjust", Always, Make<ColourGroup>},
    {GroupId::Flip, "flip", "ids_flip", Always, Make<FlipGroup>},
    {GroupId::Roi, "roi", "ids_roi", Always, MakeRoiGroup},
    {GroupId::Histogram, "histogram", "ids_histogram", Always, Make<LevelsGroup>},
    {GroupId::Cool, "cool", "ids_cool", Cooled, Make<CoolGroup>},
    {GroupId::Preset, "preset", "ids_preset", HasPresets, Make<PresetGroup>},
};

}  // namespace

CameraTraits CameraTraits::Probe(orvex::ICam& camera, const kavrel::DeviceInfo& device) {
  CameraTraits traits;
  traits.modelFlags = device.model ? device.model->flags : 0;
  traits.colour = !(traits.modelFlags & ORVEX_FLAG_MONO);
  int temperature = 0, tint = 0;
  traits.rgbGain = traits.colour && camera.get_TempTint(&temperature, &tint) == ORVEX_E_NOTIMPL;
  traits.cooler = (traits.modelFlags & (ORVEX_FLAG_TEC | ORVEX_FLAG_TEC_SWITCHABLE)) != 0;
  traits.fan = (traits.modelFlags & ORVEX_FLAG_FAN) != 0 && camera.get_FanMaxSpeed() > 0;
  traits.trigger = (traits.modelFlags & ORVEX_FLAGS_TRIGGER) != 0;
  traits.ioLines = device.model ? device.model->ioLineCount : 0;
  traits.presets = orvex::Query<orvex::IPreset>(camera) != nullptr;
  std::array<unsigned short, 3> offsets{};
  traits.blackBalance = camera.get_BlackBalance(offsets.data()) >= 0;
  traits.maxBitDepth = std::max<int>(camera.get_MaxBitDepth(), 8);
  return traits;
}

std::span<const GroupSpec> SdkGroups() { return kSdkGroups; }

}  // namespace skylarq::camera
