#include <array>

#include "viewer/camera/group_widgets.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/camera/slider_row.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq::camera {
namespace {

using Offsets = std::array<unsigned short, 3>;
constexpr int kGreen = 1;

/// The largest offset: that of the output's depth, which deep output takes from the sensor.
int64_t LargestOffset(orvex::ICam& camera) {
  constexpr int64_t kEightBits = 255;
  int deep = 0;
  if (camera.get_BitDepth(&deep) < 0 || !deep) return kEightBits;
  switch (camera.get_MaxBitDepth()) {
    case 10:
    case 12:
    case 14:
    case 16: return (int64_t{1} << camera.get_MaxBitDepth()) - 1;
    default: return kEightBits;
  }
}

/// One offset of a colour camera, or the single one of a monochrome camera, which the camera takes as three equal
/// values.
Control OffsetControl(orvex::ICam& camera, int channel, bool mono, int64_t largest) {
  Offsets probe{};
  const bool exists = camera.get_BlackBalance(probe.data()) >= 0;
  return Control(
      exists ? std::optional(Range{0, largest, 0}) : std::nullopt,
      [&camera, channel]() -> std::optional<int64_t> {
        Offsets offsets{};
        if (camera.get_BlackBalance(offsets.data()) < 0) return std::nullopt;
        return offsets[channel];
      },
      [&camera, channel, mono](int64_t value) {
        Offsets offsets{};
        if (mono) {
          offsets.fill(static_cast<unsigned short>(value));
        } else if (const HRESULT result = camera.get_BlackBalance(offsets.data()); result < 0) {
          return result;
        } else {
          offsets[channel] = static_cast<unsigned short>(value);
        }
        return camera.put_BlackBalance(offsets.data());
      });
}

/// The offsets that the camera subtracts from its raw data, per channel or one for all, set by hand or measured
/// once inside the black-balance rectangle.
class BlackBalanceGroup final : public CameraGroup {
 public:
  explicit BlackBalanceGroup(const GroupContext& context)
      : camera_(*context.sdk), mono_(!context.traits.colour), layout_(Column(this)) {
    auto* once = Button("ids_blackbalanceonce", this);
    auto* defaults = Button("ids_default", this);
    layout_->addLayout(ButtonRow({once, defaults}));
    // Every camera has the group; one without offsets shows it grey.
    Offsets probe{};
    setEnabled(camera_.get_BlackBalance(probe.data()) >= 0);
    // The result comes back as a camera event.
    connect(once, &QPushButton::clicked, this, [this] {
      if (const HRESULT result = camera_.AbbOnce(nullptr, nullptr); result < 0) ShowSystemErrorMessage(result);
    });
    connect(defaults, &QPushButton::clicked, this, [this] {
      const Offsets zero{};
      camera_.put_BlackBalance(zero.data());
      Refresh();
    });
    // The bit-depth and pixel-format groups change the output's depth through the session, not by a camera event.
    connect(&context.session, &LiveSession::GeometryChanged, this, &BlackBalanceGroup::Refresh);
    Refresh();
  }

  void Refresh() override {
    // The range follows the output's depth, which the bit-depth choice can change at any time.
    const int64_t largest = LargestOffset(camera_);
    if (rows_.empty() || largest != largest_) MakeRows(largest);
    for (SliderRow* row : rows_) row->Refresh();
  }

  void OnCameraEvent(unsigned code) override {
    if (code == ORVEX_EVENT_BLACK_BALANCE) Refresh();
  }

 private:
  void MakeRows(int64_t largest) {
    for (SliderRow* row : rows_) delete row;
    rows_.clear();
    largest_ = largest;
    struct Row {
      const char* caption;
      int channel;
    };
    constexpr std::array<Row, 3> kColour{{{"ids_redgain", 0}, {"ids_greengain", 1}, {"ids_bluegain", 2}}};
    constexpr std::array<Row, 1> kMono{{{"ids_blackvalue", kGreen}}};
    const std::span<const Row> rows = mono_ ? std::span<const Row>(kMono) : std::span<const Row>(kColour);
    int position = 0;
    for (const Row& row : rows) {
      rows_.push_back(new SliderRow(Tr(row.caption), OffsetControl(camera_, row.channel, mono_, largest)));
      layout_->insertWidget(position++, rows_.back());
    }
  }

  orvex::ICam& camera_;
  bool mono_;
  QVBoxLayout* layout_;
  int64_t largest_ = 0;
  std::vector<SliderRow*> rows_;
};

}  // namespace

CameraGroup* MakeBlackBalanceGroup(const GroupContext& context) { return new BlackBalanceGroup(context); }

}  // namespace skylarq::camera
