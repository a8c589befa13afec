/*
 * Two check boxes that flip the live picture horizontally and vertically. A toggle sends the state
 * of both boxes to the session, and Refresh copies the session's geometry back into them, after a
 * toggle and whenever GeometryChanged arrives.
 */
#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "viewer/camera/camera_group.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq::camera {
namespace {

class FlipGroup final : public CameraGroup {
 public:
  explicit FlipGroup(const GroupContext& context)
      : session_(context.session),
        horizontal_(new QCheckBox(Tr("ids_fliphorizontal"))),
        vertical_(new QCheckBox(Tr("ids_flipvertical"))) {
    QVBoxLayout* layout = Column(this);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(horizontal_);
    boxes->addWidget(vertical_);
    layout->addLayout(boxes);
    for (QCheckBox* box : {horizontal_, vertical_}) {
      connect(box, &QCheckBox::toggled, this, [this] {
        if (const HRESULT result = session_.SetFlip(horizontal_->isChecked(), vertical_->isChecked()); result < 0) {
          ShowSystemErrorMessage(result);
        }
        // Runs after a failure too, so the boxes show what the session holds and not what was
        // clicked.
        Refresh();
      });
    }
    connect(&session_, &LiveSession::GeometryChanged, this, &FlipGroup::Refresh);
    Refresh();
  }

  void Refresh() override {
    const kavrel::VideoGeometry& geometry = session_.Geometry();
    // Without the blockers, setChecked would emit toggled and send a flip while the second box may
    // still be out of date.
    const QSignalBlocker a(horizontal_), b(vertical_);
    horizontal_->setChecked(geometry.flipHorizontal);
    vertical_->setChecked(geometry.flipVertical);
  }

 private:
  LiveSession& session_;
  QCheckBox* horizontal_;
  QCheckBox* vertical_;
};

}  // namespace

CameraGroup* MakeFlipGroup(const GroupContext& context) { return new FlipGroup(context); }

}  // namespace skylarq::camera
