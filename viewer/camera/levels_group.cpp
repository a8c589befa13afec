#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>
#include <map>
#include <mutex>

#include "include/orvex/options.h"
#include "viewer/camera/camera_group.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/latest_value.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/camera/slider_row.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/histogram_graph.h"
#include "viewer/widgets/messages.h"

namespace skylarq::camera {
namespace {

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

}  // namespace

CameraGroup* MakeLevelsGroup(const GroupContext& context) { return new LevelsGroup(context); }

}  // namespace skylarq::camera
