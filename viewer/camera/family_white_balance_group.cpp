#include "viewer/camera/family_group.h"

#include <QComboBox>
#include <QFormLayout>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <optional>

namespace skylarq::camera {

using family_detail::FamilyDevice;
using family_detail::FamilyGroup;
using family_detail::IsOlderHis;
using family_detail::kNoRange;
using family_detail::UvcFamily;

namespace {

/// One byte of a property that packs several values, `shift` bits up; the others are kept when it is written.
Control PackedByteControl(FamilyDevice& device, unsigned id, int shift) {
  const auto byte = [shift](int packed) { return int64_t{(packed >> shift) & 0xFF}; };
  std::optional<Range> range;
  if (const std::optional<kavrel::PropertyRange> told = device.Range(id)) {
    range = Range{byte(told->minimum), byte(told->maximum), byte(told->initial)};
  }
  return Control(
      range,
      [&device, id, byte]() -> std::optional<int64_t> {
        const std::optional<int> packed = device.Get(id);
        return packed ? std::optional(byte(*packed)) : std::nullopt;
      },
      [&device, id, shift](int64_t value) {
        const int packed = device.Get(id).value_or(0);
        device.Put(id, (packed & ~(0xFF << shift)) | (static_cast<int>(value) << shift));
        return ORVEX_S_OK;
      });
}

/// The gains and the balance mode of a family device. The device balances by itself over the whole picture or inside
/// its rectangle, or leaves the gains to the user.
class FamilyWhiteBalanceGroup final : public FamilyGroup {
 public:
  explicit FamilyWhiteBalanceGroup(const GroupContext& context)
      : FamilyGroup(context), older_(IsOlderHis(device_)), mode_(Combo()) {
    using kavrel::kBalanceGlobal, kavrel::kBalanceInArea, kavrel::kBalanceManual;
    mode_->addItem(Tr("ids_wbglobal"), kBalanceGlobal);
    mode_->addItem(Tr("ids_wbmanual"), kBalanceManual);
    mode_->addItem(Tr("ids_wbinroi"), kBalanceInArea);
    auto* form = new QFormLayout;
    form->addRow(Tr("ids_wbmode"), mode_);
    layout_->addLayout(form);
    connect(mode_, &QComboBox::activated, this, [this] { ChooseMode(mode_->currentData().toInt()); });
    const bool sam = device_.Family() == UvcFamily::Sam;
    if (older_) {
      red_ = AddRow("ids_redgain", PackedByteControl(device_, kavrel::his::kPackedGains, 0));
      blue_ = AddRow("ids_bluegain", PackedByteControl(device_, kavrel::his::kPackedGains, 8));
    } else {
      red_ = AddRow("ids_redgain", GainControl(table_.red, table_.redRange, kSamRed));
      green_ = AddRow("ids_greengain", GainControl(table_.green, kNoRange, kSamGreen));
      blue_ = AddRow("ids_bluegain", GainControl(table_.blue, table_.blueRange, kSamBlue));
    }
    // Newer his devices balance in their rectangle as soon as it is chosen; the others are asked to.
    if (device_.Family() != UvcFamily::His || older_) {
      once_ = Button("ids_whitebalanceonce", this);
      connect(once_, &QPushButton::clicked, this, [this, sam] {
        if (mode_->currentData().toInt() != kavrel::kBalanceInArea) return;
        StartPolling();
        device_.Put(table_.balanceMode, sam ? kavrel::kBalanceOnce : kavrel::kBalanceInArea);
      });
    }
    defaults_ = Button("ids_default", this);
    connect(defaults_, &QPushButton::clicked, this, &FamilyWhiteBalanceGroup::Defaults);
    layout_->addLayout(once_ ? ButtonRow({once_, defaults_}) : ButtonRow({defaults_}));
    connect(&context.session, &LiveSession::FrameDelivered, this, [this] { ++frames_; });
    connect(&poll_, &QTimer::timeout, this, &FamilyWhiteBalanceGroup::Poll);
    poll_.start(kPollMs);
    Refresh();
  }

  void Refresh() override {
    FamilyGroup::Refresh();
    ShowMode(Mode());
    StartPolling();
  }

  void OnCameraEvent(unsigned code) override {
    if (code & kavrel::kWhiteBalanceDone) Refresh();
  }

 private:
  static constexpr int kPollMs = 1000;
  /// After a balance in the rectangle starts, the gains are read at least this often, and until this many frames
  /// have come, so that the device had time to settle.
  static constexpr int kLeastPolls = 4;
  static constexpr int kLeastFrames = 5;
  /// Sam devices take gains of 1 to 255 whatever they tell, and start from these.
  static constexpr Range kSamRed{1, 255, 128}, kSamGreen{1, 255, 64}, kSamBlue{1, 255, 128};

  Control GainControl(unsigned id, Range fallback, Range sam) {
    if (!id) return Control(std::nullopt, {}, {});
    if (device_.Family() != UvcFamily::Sam) {
      return FamilyControl(device_, id, fallback.maximum > fallback.minimum ? std::optional(fallback) : std::nullopt);
    }
    return Control(
        device_.Get(id) ? std::optional(sam) : std::nullopt,
        [this, id]() -> std::optional<int64_t> { return device_.Get(id); },
        [this, id](int64_t value) {
          device_.Put(id, static_cast<int>(value));
          return ORVEX_S_OK;
        });
  }

  /// A mode that cannot be read counts as the device's balance over the whole picture.
  int Mode() { return device_.Get(table_.balanceMode).value_or(kavrel::kBalanceGlobal); }

  void ChooseMode(int mode) {
    device_.Put(table_.balanceMode, mode);
    if (mode == kavrel::kBalanceInArea) StartPolling();
    ShowMode(mode);
  }

  void ShowMode(int mode) {
    const QSignalBlocker blocker(mode_);
    // A sam device balancing once is in its rectangle.
    const int shown = mode == kavrel::kBalanceOnce ? kavrel::kBalanceInArea : mode;
    mode_->setCurrentIndex(std::max(mode_->findData(shown), 0));
    const bool manual = mode == kavrel::kBalanceManual;
    for (SliderRow* row : rows_) row->setEnabled(manual);
    if (once_) once_->setEnabled(shown == kavrel::kBalanceInArea);
    // A sam device keeps its gains while it balances in its rectangle.
    defaults_->setEnabled(device_.Family() != UvcFamily::Sam || shown != kavrel::kBalanceInArea);
  }

  void StartPolling() { frames_ = polls_ = 0; }

  void Poll() {
    const int mode = Mode();
    if (mode == kavrel::kBalanceGlobal) {
      // His devices are read only while the user can see the gains.
      if (device_.Family() != UvcFamily::His || isVisible()) ReadGains();
    } else if (mode == kavrel::kBalanceInArea && device_.Family() != UvcFamily::Sam &&
               (frames_ < kLeastFrames || polls_ < kLeastPolls)) {
      ++polls_;
      ReadGains();
    }
  }

  void ReadGains() {
    for (SliderRow* row : {red_, blue_, green_}) {
      if (row) row->Refresh();
    }
  }

  void Defaults() {
    for (SliderRow* row : rows_) row->Reset();
    // Newer his devices also return to the mode they started in.
    if (device_.Family() == UvcFamily::His && !older_) {
      const std::optional<kavrel::PropertyRange> mode = device_.Range(table_.balanceMode);
      ChooseMode(mode ? mode->initial : kavrel::kBalanceGlobal);
    }
    Refresh();
  }

  bool older_;
  QComboBox* mode_;
  SliderRow* red_ = nullptr;
  SliderRow* green_ = nullptr;
  SliderRow* blue_ = nullptr;
  QPushButton* once_ = nullptr;
  QPushButton* defaults_ = nullptr;
  QTimer poll_;
  int frames_ = 0;
  int polls_ = 0;
};

}  // namespace

CameraGroup* family_detail::MakeFamilyWhiteBalanceGroup(const GroupContext& context) {
  return new FamilyWhiteBalanceGroup(context);
}

}  // namespace skylarq::camera
