/*
 * Stacks the exposure controls in one column and passes refreshes, camera events and exposure news
 * on to the ExposureRows object that does the work.
 */
#include "viewer/camera/camera_group.h"
#include "viewer/camera/exposure_rows.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/sdk_groups.h"

namespace skylarq::camera {
namespace {

/// The exposure of a camera without triggers; a trigger camera's is in its capture group.
class ExposureGroup final : public CameraGroup {
 public:
  explicit ExposureGroup(const GroupContext& context) : rows_(new ExposureRows(context, *this, {})) {
    QVBoxLayout* layout = Column(this);
    layout->addWidget(&rows_->Automatic());
    layout->addWidget(&rows_->Target());
    layout->addWidget(&rows_->Time());
    layout->addWidget(&rows_->Gain());
    layout->addLayout(rows_->Buttons());
    // The constructor of ExposureRows does not refresh, so this first call sets the check box and
    // which rows are enabled.
    rows_->Refresh();
  }

  void Refresh() override { rows_->Refresh(); }
  void OnCameraEvent(unsigned code) override { rows_->OnCameraEvent(code); }
  void OnExposureNews(ExposureNews news) override { rows_->OnExposureNews(news); }

 private:
  // Owned through Qt: ExposureRows makes itself a child of this group.
  ExposureRows* rows_;
};

}  // namespace

CameraGroup* MakeExposureGroup(const GroupContext& context) { return new ExposureGroup(context); }

}  // namespace skylarq::camera
