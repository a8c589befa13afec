#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

#include "viewer/camera/camera_group.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/nosepiece_service.h"
#include "viewer/view/shell.h"

namespace skylarq::camera {
namespace {

/// One button for each objective; the one that the nosepiece last reported is marked. A click turns the nosepiece,
/// and the mark moves only when it says that it got there.
class NosepieceButtons final : public CameraGroup {
 public:
  explicit NosepieceButtons(const GroupContext& context)
      : shell_(context.shell),
        nosepiece_(context.shell.Service<Nosepiece>()),
        calibrate_(Button("ids_cmdcalibrate", this)) {
    QVBoxLayout* column = Column(this);
    auto* layout = new QHBoxLayout;
    column->addLayout(layout);
    QPushButton* options = Button("ids_noseoptions", this);
    column->addLayout(ButtonRow({options, calibrate_}));
    connect(options, &QPushButton::clicked, this, [this] { shell_.Commands().Run("setup.nosepiece"); });
    // The objective in use is calibrated by a line drawn on the live video.
    connect(calibrate_, &QPushButton::clicked, this, [this] {
      if (DocumentWindow* live = shell_.LiveWindow(); live && IsCalibratable()) {
        shell_.ActivateWindow(*live);
        shell_.Commands().Run("setup.calibrate");
      }
    });
    for (const NosepiecePosition& objective : nosepiece_.Definition().positions) {
      auto* button = new QPushButton(objective.name);
      button->setCheckable(true);
      button->setAutoDefault(false);
      button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
      buttons_.addButton(button, buttons_.buttons().size());
      layout->addWidget(button);
    }
    connect(&buttons_, &QButtonGroup::idClicked, this, [this](int index) {
      nosepiece_.MoveTo(index);
      ShowMark();
    });
    connect(&nosepiece_, &Nosepiece::CurrentChanged, this, &NosepieceButtons::Refresh);
    connect(&nosepiece_, &Nosepiece::LinkChanged, this, &NosepieceButtons::Refresh);
    connect(&nosepiece_, &Nosepiece::EditingChanged, this, &NosepieceButtons::Refresh);
    Refresh();
  }

  void Refresh() override {
    for (QAbstractButton* button : buttons_.buttons()) button->setEnabled(nosepiece_.IsLinked());
    calibrate_->setEnabled(IsCalibratable() && shell_.LiveWindow());
    ShowMark();
  }

 private:
  bool IsCalibratable() const {
    const int current = nosepiece_.Current();
    return nosepiece_.IsLinked() && !nosepiece_.IsEditing() && current >= 0 &&
           current < static_cast<int>(nosepiece_.Definition().positions.size());
  }

  void ShowMark() {
    // Exclusive buttons cannot all be unmarked, which they are before the nosepiece first reports.
    buttons_.setExclusive(false);
    for (QAbstractButton* button : buttons_.buttons()) button->setChecked(buttons_.id(button) == nosepiece_.Current());
    buttons_.setExclusive(true);
  }

  Shell& shell_;
  Nosepiece& nosepiece_;
  QPushButton* calibrate_;
  QButtonGroup buttons_;
};

}  // namespace

CameraGroup* MakeNosepieceGroup(const GroupContext& context) { return new NosepieceButtons(context); }

}  // namespace skylarq::camera
