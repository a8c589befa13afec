#include <QFormLayout>
#include <QMenu>
#include <QSpinBox>
#include <array>

#include "common/file_io.h"
#include "viewer/base/paths.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/preset_manager.h"
#include "viewer/camera/presets.h"
#include "viewer/camera/roi_presets.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/name_dialog.h"

namespace skylarq::camera {
namespace {

/// Names of regions are short, as the menu shows them.
constexpr int kMaxRoiNameLength = 63;

std::optional<QString> AskRoiName(QWidget* parent, const RoiPresets& presets, const QString& previous) {
  return AskName(parent, {.label = Tr("ids_presetname"),
                          .name = previous,
                          .maxLength = kMaxRoiNameLength,
                          .required = false,
                          .objection = [&presets, previous](const QString& typed) {
                            const QString name = typed.trimmed().left(kMaxRoiNameLength);
                            if (!previous.isEmpty() && name == previous) return QString();
                            const bool taken = std::ranges::any_of(
                                presets, [&name](const RoiPreset& preset) { return preset.name == name; });
                            return taken ? Tr("ids_errsamename") : QString();
                          }});
}

/// Reads a ".roi" file into `presets`; they change only when the whole file is good.
int ImportRoiPresets(const QString& path, const RoiKey& key, RoiPresets& presets) {
  orvex::Bytes bytes;
  if (orvex::ReadWholeFile(ToStdPath(path), bytes) || bytes.empty()) {
    return static_cast<int>(orvex::PresetStatus::CannotOpen);
  }
  const QByteArray block(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  return ParseRoiPresetBlock(block, key, presets);
}

int ExportRoiPresets(const QString& path, const RoiKey& key, const RoiPresets& presets) {
  const QByteArray block = BuildRoiPresetBlock(presets, key.model, key.resolution);
  const orvex::ByteSpan bytes(reinterpret_cast<const uint8_t*>(block.constData()), static_cast<size_t>(block.size()));
  return orvex::WriteFileAtomically(ToStdPath(path), bytes) ? static_cast<int>(orvex::PresetStatus::CannotOpen)
                                                            : static_cast<int>(orvex::PresetStatus::Ok);
}

/// The region typed, applied to the camera, or the whole frame again; and the regions the user keeps for the
/// resolution in force.
class RoiGroup final : public CameraGroup {
 public:
  explicit RoiGroup(const GroupContext& context) : session_(context.session), camera_(*context.sdk) {
    QVBoxLayout* layout = Column(this);
    auto* form = new QFormLayout;
    const std::array keys{"ids_roix", "ids_roiy", "ids_roiwidth", "ids_roiheight"};
    for (size_t index = 0; index < fields_.size(); ++index) {
      fields_[index] = new QSpinBox;
      form->addRow(Tr(keys[index]), fields_[index]);
    }
    layout->addLayout(form);
    apply_ = Button("ids_apply", this);
    clear_ = Button("ids_clear", this);
    auto* apply = apply_;
    auto* clear = clear_;
    presetButton_ = Button("ids_roipresets", this);
    auto* menu = new QMenu(presetButton_);
    presetButton_->setMenu(menu);
    layout->addLayout(ButtonRow({apply, clear, presetButton_}));
    connect(apply, &QPushButton::clicked, this, [this] {
      const std::array<int64_t, 4> typed{fields_[0]->value(), fields_[1]->value(), fields_[2]->value(),
                                         fields_[3]->value()};
      if (const std::optional<RoiRefusal> refusal = CheckTypedRoi(typed, session_.Geometry().sensor)) {
        if (refusal->field >= 0) fields_[static_cast<size_t>(refusal->field)]->setFocus();
        return ShowInformation(refusal->text);
      }
      Set(QRect(fields_[0]->value(), fields_[1]->value(), fields_[2]->value(), fields_[3]->value()));
    });
    connect(clear, &QPushButton::clicked, this, [this] { Set({}); });
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillMenu(*menu); });
    connect(&session_, &LiveSession::GeometryChanged, this, &RoiGroup::Refresh);
    Refresh();
  }

  void Refresh() override {
    const kavrel::VideoGeometry& geometry = session_.Geometry();
    const QRect roi = geometry.roi.isNull() ? QRect(QPoint(), geometry.sensor) : geometry.roi;
    const std::array values{roi.x(), roi.y(), roi.width(), roi.height()};
    const std::array limits{geometry.sensor.width(), geometry.sensor.height(), geometry.sensor.width(),
                            geometry.sensor.height()};
    for (size_t index = 0; index < fields_.size(); ++index) {
      fields_[index]->setRange(0, limits[index]);
      fields_[index]->setValue(values[index]);
    }
    key_ = CurrentRoiKey(camera_);
    presets_ = key_ ? LoadRoiPresets(*key_) : RoiPresets{};
    presetButton_->setEnabled(key_.has_value() && !running_);
  }

  /// A region would change the frames that a run counts, so it waits for the run's end.
  void OnTriggerRun(bool running) override {
    running_ = running;
    for (QPushButton* button : {apply_, clear_, presetButton_}) button->setEnabled(!running);
    if (!running) presetButton_->setEnabled(key_.has_value());
  }

  const RoiPresets& Presets() const { return presets_; }
  void ApplyPreset(const RoiPreset& preset) {
    Set(QRect(preset.left, preset.top, preset.right - preset.left, preset.bottom - preset.top));
  }
  void SaveCurrentAs(const QString& name) {
    const std::optional<QRect> roi = CurrentRoi();
    if (!key_ || !roi) return;
    presets_.push_back({roi->left(), roi->top(), roi->left() + roi->width(), roi->top() + roi->height(), 0, name});
    SaveRoiPresets(presets_, *key_);
  }

 private:
  void Set(const QRect& roi) {
    if (running_) return;
    if (const HRESULT result = session_.SetRoi(roi); result < 0) ShowSystemErrorMessage(result);
    Refresh();
  }

  /// The camera's region when it is smaller than the frame of its resolution.
  std::optional<QRect> CurrentRoi() {
    unsigned x = 0, y = 0, width = 0, height = 0;
    if (!key_ || camera_.get_Roi(&x, &y, &width, &height) < 0) return std::nullopt;
    if (width >= static_cast<unsigned>(key_->size.width()) && height >= static_cast<unsigned>(key_->size.height())) {
      return std::nullopt;
    }
    return QRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(width), static_cast<int>(height));
  }

  void FillMenu(QMenu& menu) {
    menu.clear();
    menu.addAction(Tr("ids_roidefaults"), this, [this] {
      if (const RoiPreset* preset = DefaultRoiPreset(presets_)) return ApplyPreset(*preset);
      Set({});
    });
    menu.addSeparator();
    QAction* save = menu.addAction(Tr("ids_presetsave"), this, [this] {
      if (const std::optional<QString> name = AskRoiName(this, presets_, {})) {
        SaveCurrentAs(name->trimmed().left(kMaxRoiNameLength));
      }
    });
    save->setEnabled(CurrentRoi().has_value());
    QMenu* load = menu.addMenu(Tr("ids_presetload"));
    if (presets_.empty()) load->addAction(Tr("ids_none"))->setEnabled(false);
    for (size_t index = 0; index < presets_.size(); ++index) {
      load->addAction(RoiPresetMenuText(presets_[index]), this, [this, index] {
        if (index < presets_.size()) ApplyPreset(presets_[index]);
      });
    }
    menu.addSeparator();
    menu.addAction(Tr("ids_presetmanage"), this, &RoiGroup::Manage);
  }

  void Manage() {
    if (!key_) return;
    RoiPresets copy = presets_;
    const RoiKey key = *key_;
    const ManagedList list{
        .names =
            [&copy] {
              QStringList names;
              for (const RoiPreset& preset : copy)
                names << RoiPresetMenuText(preset).replace(QStringLiteral("&&"), QStringLiteral("&"));
              return names;
            },
        .remove =
            [&copy](int index) {
              copy.erase(copy.begin() + index);
              return 0;
            },
        .rename =
            [this, &copy](int index) {
              if (const std::optional<QString> name = AskRoiName(this, copy, copy[index].name)) {
                copy[index].name = name->trimmed().left(kMaxRoiNameLength);
              }
              return 0;
            },
        .markDefault =
            [&copy](int index) {
              ToggleDefaultRoiPreset(copy, static_cast<size_t>(index));
              return 0;
            },
        .importFrom = [&copy, &key](const QString& path) { return ImportRoiPresets(path, key, copy); },
        .exportTo = [&copy, &key](const QString& path) { return ExportRoiPresets(path, key, copy); },
        .errorText = &PresetList::ErrorText,
        .files = {Tr("ids_roipresetfiles"), {"*.roi"}},
    };
    if (!RunListManager(this, Tr("ids_presetmanagement"), list)) return;
    presets_ = std::move(copy);
    SaveRoiPresets(presets_, key);
  }

  LiveSession& session_;
  orvex::ICam& camera_;
  std::array<QSpinBox*, 4> fields_{};
  QPushButton* apply_;
  QPushButton* clear_;
  QPushButton* presetButton_;
  bool running_ = false;
  std::optional<RoiKey> key_;
  RoiPresets presets_;
};

}  // namespace

CameraGroup* MakeRoiGroup(const GroupContext& context) { return new RoiGroup(context); }

}  // namespace skylarq::camera
