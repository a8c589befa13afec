#include <QComboBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

#include "viewer/camera/ae_options.h"
#include "viewer/camera/camera_group.h"
#include "viewer/camera/capture_format.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/preset_manager.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq::camera {
namespace {

class PresetGroup final : public CameraGroup {
 public:
  explicit PresetGroup(const GroupContext& context)
      : session_(context.session),
        camera_(*context.sdk),
        reloadAll_(context.reloadAll),
        captureChoice_(CaptureChoice(context.traits.trigger)),
        list_(Combo()) {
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
      // The list may have been reordered or emptied, so the selection starts again from the factory settings.
      if (RunPresetManager(this, presets)) Refresh(0);
    });
    // Every camera has the group; one that keeps no presets shows it grey.
    setEnabled(orvex::Query<orvex::IPreset>(camera_) != nullptr);
    Refresh();
  }

  void OnTriggerRun(bool running) override {
    triggerRunning_ = running;
    UpdateLoad(kActivityBusy);
  }

  /// Item 0 stands for the camera's factory settings; the presets follow.
  void Refresh() override { Refresh(list_->currentIndex()); }

 private:
  /// An index outside the list selects the factory settings.
  void Refresh(int current) {
    const QSignalBlocker blocker(list_);
    list_->clear();
    list_->addItem(Tr("ids_fset"));
    list_->addItems(PresetList(camera_).Names());
    list_->setCurrentIndex(current >= 0 && current < list_->count() ? current : 0);
    overwrite_->setEnabled(list_->currentIndex() >= 1);
    UpdateLoad(kSelectionBusy);
  }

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
        AskPresetName(this, {.taken = taken, .maxLength = static_cast<int>(orvex::IPreset::kMaxNameLength)});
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
    if (list_->currentIndex() < 1) captureChoice_.Set(static_cast<int>(kavrel::CaptureFormat::Rgb24));
    // A preset may bring damping or an over-exposure policy that the basic options box cannot show.
    if (list_->currentIndex() >= 1) HoldBasicAeOptions(camera_);
    // Every group shows what the preset has set; this one among them, later, since it is rebuilt.
    QMetaObject::invokeMethod(this, reloadAll_, Qt::QueuedConnection);
  }

  LiveSession& session_;
  orvex::ICam& camera_;
  std::function<void()> reloadAll_;
  const Setting<int>& captureChoice_;
  QComboBox* list_;
  QPushButton* load_;
  QPushButton* overwrite_;
  bool triggerRunning_ = false;
};

}  // namespace

CameraGroup* MakePresetGroup(const GroupContext& context) { return new PresetGroup(context); }

}  // namespace skylarq::camera
