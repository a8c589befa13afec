/*
 * Lists a device's presets, applies them, and captures the device's present settings into new or
 * existing ones. presets_ mirrors the file: Fill loads it anew, and Keep replaces it only after a
 * successful write. Entry 0 of the list stands for the defaults and is not in the file, so preset
 * i is entry i + 1 throughout. The manager works on a copy, which is taken over only when its
 * dialog reports success.
 */
#include "viewer/camera/family_group.h"

#include <QComboBox>
#include <QDir>
#include <QMetaObject>
#include <QSignalBlocker>
#include <QStringList>
#include <optional>

#include "viewer/base/paths.h"
#include "viewer/camera/his_presets.h"
#include "viewer/camera/presets.h"
#include "viewer/widgets/list_manager.h"
#include "viewer/widgets/messages.h"

namespace skylarq::camera {

using family_detail::FamilyDevice;
using family_detail::HisGainControl;
using family_detail::HisGainFlags;

namespace {

/// The presets of a his device, which the viewer keeps in a file of the device's own.
class HisPresetGroup final : public CameraGroup {
 public:
  explicit HisPresetGroup(const GroupContext& context)
      : device_(*context.family),
        gain_(HisGainControl(*context.family, context.v4l2, HisGainFlags::AsExposure)),
        reloadAll_(context.reloadAll),
        path_(QDir(UserDataFolder()).filePath(HpstFileName(context.session.Device().name))),
        list_(Combo()) {
    QVBoxLayout* layout = Column(this);
    layout->addWidget(list_);
    auto* load = Button("ids_presetload", this);
    overwrite_ = Button("ids_presetoverwrite", this);
    auto* save = Button("ids_presetsave", this);
    auto* manage = Button("ids_presetmanage", this);
    layout->addLayout(ButtonRow({load, overwrite_}));
    layout->addLayout(ButtonRow({save, manage}));
    connect(list_, &QComboBox::currentIndexChanged, this, [this](int index) { overwrite_->setEnabled(index >= 1); });
    connect(load, &QPushButton::clicked, this, &HisPresetGroup::Load);
    connect(save, &QPushButton::clicked, this, &HisPresetGroup::Save);
    connect(overwrite_, &QPushButton::clicked, this, [this] {
      // Entry 3 is presets_[2]; entry 0 gives -1 and is turned away, since the defaults cannot be
      // overwritten.
      const int index = list_->currentIndex() - 1;
      if (index < 0 || index >= static_cast<int>(presets_.size())) return;
      HisPresets next = presets_;
      // The name stays and only the settings are captured anew, so the list needs no refill
      // afterwards.
      next[static_cast<size_t>(index)] = CaptureHisPreset(device_, gain_, next[static_cast<size_t>(index)].name);
      Keep(std::move(next));
    });
    connect(manage, &QPushButton::clicked, this, &HisPresetGroup::Manage);
    // Must come last: Fill uses overwrite_, which has to exist by then.
    Fill(0);
  }

  void Refresh() override { Fill(list_->currentIndex()); }

 private:
  void Fill(int select) {
    if (const std::optional<QString> warning = LoadHpstFile(path_, presets_)) ShowWarning(*warning);
    const QSignalBlocker blocker(list_);
    list_->clear();
    list_->addItem(Tr("ids_fset"));
    for (const HisPreset& preset : presets_) list_->addItem(preset.name);
    // A position that the reloaded file no longer has falls back to the defaults: with two presets
    // there are three entries, and a former index of 4 becomes 0.
    list_->setCurrentIndex(select >= 0 && select < list_->count() ? select : 0);
    // Signals are still blocked here, so the handler for currentIndexChanged does not run and its
    // work is repeated.
    overwrite_->setEnabled(list_->currentIndex() >= 1);
  }

  /// Takes `next` as the list once its file holds it. A file that cannot be written is told, and the list stays as the
  /// file still has it, for the user to try again.
  bool Keep(HisPresets next) {
    if (const int status = Write(next); status < 0) {
      ShowWarning(PresetList::ErrorText(status));
      return false;
    }
    presets_ = std::move(next);
    return true;
  }

  /// Writes the file, after what the user is told of a damaged one there.
  int Write(const HisPresets& presets) const {
    // The message is separate from the status, so it is shown even when the write succeeds.
    std::optional<QString> told;
    const int status = SaveHpstFile(path_, presets, told);
    if (told) ShowWarning(*told);
    return status;
  }

  QStringList Taken(const HisPresets& presets) const {
    // The text of entry 0 counts as taken too, as a preset of that name would look just like the
    // defaults in the list.
    QStringList names{Tr("ids_fset")};
    for (const HisPreset& preset : presets) names << preset.name;
    return names;
  }

  void Save() {
    // The prompt stays open with the name while the file cannot be written.
    const std::optional<QString> name =
        AskPresetName(this, {.taken = Taken(presets_),
                             .maxLength = static_cast<int>(orvex::IPreset::kMaxNameLength),
                             .keep = [this](const QString& typed) {
                               // Each try captures the device afresh and works on a copy, so a
                               // failed write leaves no half-added preset in presets_.
                               HisPresets next = presets_;
                               next.push_back(CaptureHisPreset(device_, gain_, typed));
                               return Keep(std::move(next));
                             }});
    // New presets go to the end, so the present index still means the same entry.
    if (name) Fill(list_->currentIndex());
  }

  void Load() {
    const int index = list_->currentIndex();
    if (index == 0) ApplyHisDefaults(device_, gain_);
    if (index >= 1 && index - 1 < static_cast<int>(presets_.size())) {
      ApplyHisPreset(device_, gain_, presets_[static_cast<size_t>(index - 1)]);
    }
    // Queued, so the reload starts from the event loop after this click has been handled. With the
    // group as context, Qt drops the call if the group is destroyed first.
    QMetaObject::invokeMethod(this, reloadAll_, Qt::QueuedConnection);
  }

  void Manage() {
    HisPresets copy = presets_;
    // Reads the copy at every call, so the names follow each edit. These functions refer to locals
    // and are valid only until Manage returns.
    const auto names = [&copy] {
      QStringList taken;
      for (const HisPreset& preset : copy) taken << preset.name;
      return taken;
    };
    // The edits in memory report 0, while the file operations pass on their own status. Saving
    // calls Write and not Keep, so presets_ is untouched while the dialog is open.
    const ManagedList list{
        .names = names,
        .remove =
            [&copy](int index) {
              copy.erase(copy.begin() + index);
              return 0;
            },
        .swap =
            [&copy](int from, int to) {
              std::swap(copy[static_cast<size_t>(from)], copy[static_cast<size_t>(to)]);
              return 0;
            },
        .rename =
            [this, &copy, &names](int index) {
              // A cancelled prompt leaves the name as it was and still counts as success.
              if (const std::optional<QString> name =
                      AskPresetRename(this, names(), index, static_cast<int>(orvex::IPreset::kMaxNameLength))) {
                copy[static_cast<size_t>(index)].name = *name;
              }
              return 0;
            },
        .importFrom = [&copy](const QString& path) { return ReadJsonPresetFile(path, copy); },
        .exportTo = [&copy](const QString& path) { return WriteJsonPresetFile(path, copy); },
        .errorText = &PresetList::ErrorText,
        .keep = [this, &copy] { return Write(copy); },
        .files = {Tr("ids_presetfiles"), {"*.pgt"}},
        .numbered = true,
    };
    if (!RunListManager(this, Tr("ids_presetmanagement"), list)) return;
    presets_ = std::move(copy);
    // Edits may have moved or removed entries, so the old position means nothing and the selection
    // returns to the defaults.
    Fill(0);
  }

  FamilyDevice& device_;
  Control gain_;
  std::function<void()> reloadAll_;
  QString path_;
  QComboBox* list_;
  QPushButton* overwrite_;
  HisPresets presets_;
};

}  // namespace

CameraGroup* family_detail::MakeHisPresetGroup(const GroupContext& context) { return new HisPresetGroup(context); }

}  // namespace skylarq::camera
