#pragma once

#include <QPushButton>
#include <QVBoxLayout>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "viewer/camera/camera_group.h"
#include "viewer/camera/control.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/slider_row.h"
#include "viewer/libs/kavrel/family_device.h"
#include "viewer/libs/langpak/langpak.h"

// What the sources of the family devices' groups share.
namespace skylarq::camera::family_detail {

using kavrel::FamilyDevice;
using kavrel::UvcFamily;

inline constexpr int64_t kUsPerMs = 1000;

/// Whether a his device tells its gain through the standard video-amplifier control.
bool HasStandardGain(FamilyDevice& device);

/// How the gain of a his device is written: by hand, as the sliders do, or under the device's automatic exposure
/// where that is on, as presets do, which set the automatic exposure first.
enum class HisGainFlags { Manual, AsExposure };

/// The gain of a his device: the standard video-amplifier control, which the device may also offer over Video4Linux.
Control HisGainControl(FamilyDevice& device, kavrel::V4l2Device* v4l2, HisGainFlags flags = HisGainFlags::Manual);

/// The properties of one family that the groups use; 0 where the family has none.
struct FamilyTable {
  unsigned autoExposure, exposure, gain, target, balanceMode, red, green, blue, flipHorizontal, flipVertical;
  int64_t exposureScale;                                             ///< microseconds per unit of the exposure property
  Range exposureRange, gainRange, targetRange, redRange, blueRange;  ///< for devices that tell no ranges
};

inline constexpr Range kNoRange{};

bool IsOlderHis(FamilyDevice& device);

const FamilyTable& TableOf(UvcFamily family);

/// Rows over properties of a family device.
class FamilyGroup : public CameraGroup {
 public:
  explicit FamilyGroup(const GroupContext& context)
      : device_(*context.family), table_(TableOf(device_.Family())), layout_(Column(this)) {}

  void Refresh() override {
    for (SliderRow* row : rows_) row->Refresh();
    for (CheckRow* box : boxes_) box->Refresh();
  }

 protected:
  SliderRow* AddRow(const char* caption, Control control) {
    if (!control.Exists()) return nullptr;
    rows_.push_back(new SliderRow(Tr(caption), std::move(control)));
    layout_->addWidget(rows_.back());
    return rows_.back();
  }
  SliderRow* AddRow(const char* caption, unsigned id, Range fallback = kNoRange) {
    if (!id) return nullptr;
    return AddRow(caption, FamilyControl(device_, id,
                                         fallback.maximum > fallback.minimum ? std::optional(fallback) : std::nullopt));
  }
  CheckRow* AddBox(const char* caption, unsigned id, std::function<void()> changed = {}) {
    if (!id || !device_.Get(id)) return nullptr;
    boxes_.push_back(new CheckRow(Tr(caption), FamilyControl(device_, id, kSwitchRange), 0, 1, std::move(changed)));
    layout_->addWidget(boxes_.back());
    return boxes_.back();
  }
  void AddDefaultButton(QPushButton* before = nullptr) {
    auto* defaults = Button("ids_default", this);
    defaults->setEnabled(!rows_.empty());
    connect(defaults, &QPushButton::clicked, this, [this] {
      for (SliderRow* row : rows_) row->Reset();
      Refresh();
    });
    layout_->addLayout(before ? ButtonRow({before, defaults}) : ButtonRow({defaults}));
  }

  FamilyDevice& device_;
  const FamilyTable& table_;
  QVBoxLayout* layout_;
  std::vector<SliderRow*> rows_;
  std::vector<CheckRow*> boxes_;
};

CameraGroup* MakeFamilyExposureGroup(const GroupContext& context);
CameraGroup* MakeFamilyWhiteBalanceGroup(const GroupContext& context);
CameraGroup* MakeHisPresetGroup(const GroupContext& context);

}  // namespace skylarq::camera::family_detail
