#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <map>
#include <mutex>

#include "viewer/base/settings.h"
#include "viewer/camera/camera_group.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/latest_value.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/histogram_graph.h"

namespace skylarq::camera {
namespace {

/// The count axis of the graph, as the user last chose it: 0 linear, 1 logarithmic.
const Setting<int> kScale{"CameraHistogram/Type", 0, 0, 1};

constexpr uint16_t kTopLevel = 255;
/// The three colours of a `LevelRange`; grey follows them.
constexpr size_t kColours = HistogramGraph::kGrey;

/// The entries of the mode list, in their order. Continuous is offered only where the camera works out the range.
enum class LevelMode { Disabled, Manual, Once, Continuous };

/// An end of the level range as typed. More than the top is taken as the top, as the box holds three digits only.
class LevelBox final : public QSpinBox {
 public:
  LevelBox() {
    setRange(0, kTopLevel);
    setKeyboardTracking(false);
    setAccelerated(true);
  }

 protected:
  QValidator::State validate(QString& text, int&) const override {
    static const QRegularExpression kDigits(QStringLiteral("^\\d{0,3}$"));
    if (!kDigits.match(text).hasMatch()) return QValidator::Invalid;
    return text.isEmpty() ? QValidator::Intermediate : QValidator::Acceptable;
  }
  int valueFromText(const QString& text) const override { return std::min(text.toInt(), int{kTopLevel}); }
};

class LevelsGroup final : public CameraGroup {
 public:
  explicit LevelsGroup(const GroupContext& context)
      : camera_(context.sdk),
        sam_(context.sdk ? nullptr : context.family),
        colour_(context.traits.colour),
        hardware_(camera_ && (context.traits.modelFlags & ORVEX_FLAG_HARDWARE_LEVEL_RANGE) != 0),
        graph_(new HistogramGraph(kBinBits)),
        mode_(Combo()),
        channel_(Combo()),
        scale_(Combo()),
        left_(new LevelBox),
        right_(new LevelBox) {
    QVBoxLayout* layout = Column(this);
    graph_->setMinimumHeight(graph_->fontMetrics().height() * kGraphLines);
    layout->addWidget(graph_);
    auto* form = new QFormLayout;
    form->addRow(Tr("ids_levelmode"), mode_);
    form->addRow(Tr("ids_channel"), channel_);
    form->addRow(Tr("ids_histscale"), scale_);
    layout->addLayout(form);
    auto* ends = new QHBoxLayout;
    for (const auto& [key, box] : {std::pair("ids_levelleft", left_), std::pair("ids_levelright", right_)}) {
      auto* label = new QLabel(Tr(key));
      label->setBuddy(box);
      ends->addWidget(label);
      ends->addWidget(box, 1);
    }
    layout->addLayout(ends);

    mode_->addItem(Tr("ids_dis"));
    mode_->addItem(Tr("ids_mau"));
    mode_->addItem(Tr("ids_once"));
    if (hardware_) mode_->addItem(Tr("ids_cont"));
    scale_->addItem(Tr("ids_linear"));
    scale_->addItem(Tr("ids_log"));
    scale_->setCurrentIndex(kScale.Get());
    UpdateGraph([](HistogramGraph::Options& options) { options.linear = kScale.Get() == 0; });

    // The camera's processing thread delivers the histograms; the newest one waits here for the window thread.
    internal_ = camera_ ? orvex::Query<orvex::IInternal>(*camera_) : nullptr;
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

    // "Once" acts whenever it is picked, also when it was picked already.
    connect(mode_, &QComboBox::activated, this, [this](int index) { OnMode(static_cast<LevelMode>(index)); });
    connect(channel_, &QComboBox::currentIndexChanged, this, [this] {
      const QVariant chosen = channel_->currentData();
      if (!chosen.isValid()) return;
      UpdateGraph([&chosen](HistogramGraph::Options& options) {
        options.channel = static_cast<HistogramGraph::Selection>(chosen.toInt());
      });
    });
    connect(scale_, &QComboBox::currentIndexChanged, this, [this](int index) {
      kScale.Set(index);
      UpdateGraph([index](HistogramGraph::Options& options) { options.linear = index == 0; });
    });
    connect(left_, &QSpinBox::valueChanged, this, [this](int level) { ApplyEnd(false, level); });
    connect(right_, &QSpinBox::valueChanged, this, [this](int level) { ApplyEnd(true, level); });
    connect(graph_, &HistogramGraph::RangeDragged, this, [this](const LevelRange& range) {
      range_ = range;
      Write(range_, false);
      ShowRange();
    });
    Refresh();
  }

  ~LevelsGroup() override {
    // A frame already on its way keeps the hook that it started with, so the group also leaves the list that the
    // hook looks in.
    if (internal_) internal_->SetHistogramHook(nullptr, nullptr, 0);
    Hooks().Remove(key_);
    if (sam_) sam_->SetHistogramListener({});
    mailbox_->Leave();
  }

  /// Reads the camera again: the mode, colour or grey, and the range.
  void Refresh() override {
    if (sam_) {
      // These devices keep their levels to themselves; the group starts from the full range.
      mode_->setCurrentIndex(static_cast<int>(LevelMode::Manual));
      Editable(true);
      FillChannels();
      range_ = kFullRange;
      ShowRange();
      return;
    }
    bool editable = true;
    LevelMode mode = LevelMode::Manual;
    if (hardware_) {
      unsigned short code = ORVEX_LEVELRANGE_MANUAL;
      LevelRange range;
      if (camera_->get_LevelRangeV2(&code, nullptr, range.low.data(), range.high.data()) >= 0) {
        mode = code == ORVEX_LEVELRANGE_CONTINUOUS ? LevelMode::Continuous
               : code == ORVEX_LEVELRANGE_SOFTWARE ? LevelMode::Disabled
                                                   : LevelMode::Manual;
        editable = code == ORVEX_LEVELRANGE_MANUAL;
      }
    }
    mode_->setCurrentIndex(static_cast<int>(mode));
    oncePending_ = false;
    Editable(editable);
    FillChannels();
    if (const std::optional<LevelRange> range = Read()) {
      range_ = *range;
      ShowRange();
    }
  }

  /// A sam device's histogram counts the frames as the viewer turned them, grey or in colour.
  void OnColourMode(bool grey) override {
    if (!sam_ || grey == samGrey_) return;
    samGrey_ = grey;
    FillChannels();
    ShowRange();
  }

  void OnCameraEvent(unsigned code) override {
    // A sam device reports its levels found once among its other reports, a bit each.
    if (sam_) {
      if (code & kavrel::kLevelsDone) ShowFound();
      return;
    }
    if (code == ORVEX_EVENT_CHROME) {
      FillChannels();
      ShowRange();
    }
    if (code == ORVEX_EVENT_LEVEL_RANGE) ShowFound();
  }

 protected:
  /// Histograms are asked for only while the group is open.
  void hideEvent(QHideEvent* event) override {
    if (internal_ && hooked_) internal_->SetHistogramHook(nullptr, nullptr, 0);
    hooked_ = false;
    if (sam_) sam_->SetHistogramListener({});
    CameraGroup::hideEvent(event);
  }

  void showEvent(QShowEvent* event) override {
    if (sam_) {
      sam_->SetHistogramListener([mailbox = mailbox_](const kavrel::Histograms& counts) {
        // Luminance first, as the graph takes them; the device gives grey last.
        Histogram histogram{};
        float* at = histogram.data();
        for (const size_t channel : {size_t{3}, size_t{0}, size_t{1}, size_t{2}}) {
          at = std::copy(counts[channel].begin(), counts[channel].end(), at);
        }
        mailbox->Deliver(histogram);
      });
    }
    CameraGroup::showEvent(event);
  }

 private:
  /// The histogram callback gives 256 bins a channel.
  static constexpr int kBinBits = 8;
  static constexpr int kBins = 1 << kBinBits;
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

  /// Where a device's thread leaves its histograms; the group leaves it when it goes, so that no late one finds it.
  class Mailbox {
   public:
    explicit Mailbox(LevelsGroup* group) : group_(group) {}
    void Leave() {
      const std::scoped_lock hold(lock_);
      group_ = nullptr;
    }
    void Deliver(const Histogram& histogram) {
      const std::scoped_lock hold(lock_);
      if (!group_ || !group_->latest_.Put(histogram)) return;
      QMetaObject::invokeMethod(
          group_,
          [group = group_] {
            if (const std::optional<Histogram> taken = group->latest_.Take()) group->graph_->SetData(*taken);
          },
          Qt::QueuedConnection);
    }

   private:
    std::mutex lock_;
    LevelsGroup* group_;
  };

  static HookList& Hooks() {
    static HookList hooks;
    return hooks;
  }

  static void OnHistogram(const float luma[kBins], const float red[kBins], const float green[kBins],
                          const float blue[kBins], void* context) {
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

  template <typename Change>
  void UpdateGraph(Change change) {
    HistogramGraph::Options options = graph_->GetOptions();
    options.curvesShown = true;
    change(options);
    graph_->SetOptions(options);
  }

  bool Grey() {
    if (sam_) return samGrey_ || sam_->IsGrey();
    int grey = 0;
    return !colour_ || (camera_->get_Chrome(&grey) >= 0 && grey != 0);
  }

  /// The camera has worked out a range, once or as it goes.
  void ShowFound() {
    if (const std::optional<LevelRange> range = Read(); range && *range != range_) {
      range_ = *range;
      ShowRange();
    }
    if (std::exchange(oncePending_, false)) Editable(true);
  }

  /// A sam device keeps the ends of the four channels in one word, blue in the lowest byte, then green, red and grey.
  static constexpr std::array kSamBytes{HistogramGraph::kBlue, HistogramGraph::kGreen, HistogramGraph::kRed,
                                        HistogramGraph::kGrey};
  static std::array<uint16_t, 4> Unpack(int word) {
    std::array<uint16_t, 4> ends{};
    for (size_t byte = 0; byte < kSamBytes.size(); ++byte) {
      ends[kSamBytes[byte]] = static_cast<uint16_t>((static_cast<uint32_t>(word) >> (8 * byte)) & 0xFF);
    }
    return ends;
  }
  static int Pack(const std::array<uint16_t, 4>& ends) {
    uint32_t word = 0;
    for (size_t byte = 0; byte < kSamBytes.size(); ++byte) {
      word |= static_cast<uint32_t>(std::min<uint16_t>(ends[kSamBytes[byte]], kTopLevel)) << (8 * byte);
    }
    return static_cast<int>(word);
  }

  HistogramGraph::Selection Selected() const { return graph_->GetOptions().channel; }

  /// A grey picture has one channel; a colour one has its three and all of them together, which it starts with.
  void FillChannels() {
    const bool grey = Grey();
    {
      const QSignalBlocker blocker(channel_);
      channel_->clear();
      if (grey) {
        channel_->addItem(Tr("ids_channelgrey"), HistogramGraph::kGrey);
      } else {
        channel_->addItem(Tr("ids_channelblue"), HistogramGraph::kBlue);
        channel_->addItem(Tr("ids_channelgreen"), HistogramGraph::kGreen);
        channel_->addItem(Tr("ids_channelred"), HistogramGraph::kRed);
        channel_->addItem(Tr("ids_channelall"), HistogramGraph::kAllColours);
      }
      channel_->setCurrentIndex(channel_->count() - 1);
    }
    graph_->SetData({});
    UpdateGraph([grey](HistogramGraph::Options& options) {
      options.greyOnly = grey;
      options.allColourCurves = !grey;
      options.channel = grey ? HistogramGraph::kGrey : HistogramGraph::kAllColours;
    });
  }

  void Editable(bool on) {
    for (QWidget* box : {static_cast<QWidget*>(left_), static_cast<QWidget*>(right_)}) box->setEnabled(on);
    UpdateGraph([on](HistogramGraph::Options& options) { options.editable = on; });
  }

  std::optional<LevelRange> Read() {
    if (sam_) {
      const std::optional<int> low = sam_->Get(kavrel::sam::kLevelsLow);
      const std::optional<int> high = sam_->Get(kavrel::sam::kLevelsHigh);
      if (!low || !high) return std::nullopt;
      return LevelRange{.low = Unpack(*low), .high = Unpack(*high)};
    }
    LevelRange range;
    unsigned short mode = 0;
    const HRESULT result = hardware_ ? camera_->get_LevelRangeV2(&mode, nullptr, range.low.data(), range.high.data())
                                     : camera_->get_LevelRange(range.low.data(), range.high.data());
    return result >= 0 ? std::optional(range) : std::nullopt;
  }

  /// `disabled` leaves the picture as it is while the range is kept for later.
  void Write(const LevelRange& range, bool disabled) {
    if (sam_) {
      sam_->Put(kavrel::sam::kLevelsLow, Pack(range.low));
      sam_->Put(kavrel::sam::kLevelsHigh, Pack(range.high));
    } else if (hardware_) {
      camera_->put_LevelRangeV2(disabled ? ORVEX_LEVELRANGE_SOFTWARE : ORVEX_LEVELRANGE_MANUAL, nullptr,
                                range.low.data(), range.high.data());
    } else {
      camera_->put_LevelRange(range.low.data(), range.high.data());
    }
  }

  void OnMode(LevelMode mode) {
    switch (mode) {
      case LevelMode::Disabled:
        Editable(false);
        Write(kFullRange, true);
        break;
      case LevelMode::Manual:
        Editable(true);
        Write(range_, false);
        break;
      case LevelMode::Continuous:
        Editable(false);
        if (hardware_) camera_->put_LevelRangeV2(ORVEX_LEVELRANGE_CONTINUOUS, nullptr, nullptr, nullptr);
        break;
      case LevelMode::Once:
        if (hardware_) {
          // The camera tells when it has found the range.
          camera_->put_LevelRangeV2(ORVEX_LEVELRANGE_ONCE, nullptr, nullptr, nullptr);
          oncePending_ = true;
          Editable(false);
          return;
        }
        // A sam device reports when it has found them; what it holds now is shown meanwhile.
        if (sam_) {
          sam_->Put(kavrel::sam::kLevelsOnce, 0);
        } else {
          camera_->LevelRangeAuto();
        }
        if (const std::optional<LevelRange> range = Read()) {
          range_ = *range;
          ShowRange();
        }
        Editable(true);
        break;
    }
  }

  /// Puts a typed end into the range of the channel shown, keeping its low end below its high end.
  void ApplyEnd(bool high, int typed) {
    auto level = static_cast<uint16_t>(std::clamp(typed, 0, int{kTopLevel}));
    const HistogramGraph::Selection channel = Selected();
    auto& lows = range_.low;
    auto& highs = range_.high;
    if (channel == HistogramGraph::kAllColours) {
      const auto colours = [](auto& ends) { return std::span(ends).first(kColours); };
      uint16_t other = high ? std::ranges::min(colours(lows)) : std::ranges::max(colours(highs));
      if (high ? level < other : other < level) std::swap(level, other);
      std::ranges::fill(colours(lows), high ? other : level);
      std::ranges::fill(colours(highs), high ? level : other);
    } else {
      (high ? highs : lows)[channel] = level;
      if (highs[channel] < lows[channel]) std::swap(highs[channel], lows[channel]);
    }
    Write(range_, false);
    ShowRange();
  }

  /// The ends of the channel shown; for all colours the widest of them.
  void ShowRange() {
    const HistogramGraph::Selection channel = Selected();
    const bool all = channel == HistogramGraph::kAllColours;
    const int low = all ? std::ranges::min(std::span(range_.low).first(kColours)) : range_.low[channel];
    const int high = all ? std::ranges::max(std::span(range_.high).first(kColours)) : range_.high[channel];
    for (const auto& [box, level] : {std::pair(left_, low), std::pair(right_, high)}) {
      // Only a change is written, so that typing is not disturbed.
      if (box->value() == level) continue;
      const QSignalBlocker blocker(box);
      box->setValue(level);
    }
    graph_->SetRange(range_);
  }

  static constexpr LevelRange kFullRange{.low = {}, .high = {kTopLevel, kTopLevel, kTopLevel, kTopLevel}};

  orvex::ICam* camera_;
  kavrel::FamilyDevice* sam_;
  bool colour_;
  bool hardware_;
  HistogramGraph* graph_;
  QComboBox* mode_;
  QComboBox* channel_;
  QComboBox* scale_;
  LevelBox* left_;
  LevelBox* right_;
  LevelRange range_ = kFullRange;
  bool oncePending_ = false;
  bool samGrey_ = false;  ///< the viewer's grey video, which a sam device does not know of
  orvex::IInternal* internal_ = nullptr;
  uintptr_t key_ = 0;
  bool hooked_ = false;
  LatestValue<Histogram> latest_;
  std::shared_ptr<Mailbox> mailbox_ = std::make_shared<Mailbox>(this);
};

}  // namespace

CameraGroup* MakeLevelsGroup(const GroupContext& context) { return new LevelsGroup(context); }

}  // namespace skylarq::camera
