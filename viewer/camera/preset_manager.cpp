#include "viewer/camera/preset_manager.h"

#include "viewer/libs/langpak/langpak.h"

namespace skylarq::camera {

bool RunPresetManager(QWidget* parent, PresetList& presets) {
  const ManagedList list{
      .names = [&presets] { return presets.Names(); },
      .remove = [&presets](int index) { return presets.Remove(index); },
      .swap = [&presets](int from, int to) { return presets.Swap(from, to); },
      .rename =
          [parent, &presets](int index) {
            const std::optional<QString> name =
                AskPresetRename(parent, presets.Names(), index, static_cast<int>(orvex::IPreset::kMaxNameLength));
            return name ? presets.Rename(index, *name) : 0;
          },
      .importFrom = [&presets](const QString& path) { return presets.Import(path); },
      .exportTo = [&presets](const QString& path) { return presets.Export(path); },
      .errorText = &PresetList::ErrorText,
      .keep = [&presets] { return presets.Commit(); },
      .files = {Tr("ids_presetfiles"), {"*.pgt"}},
      .numbered = true,
  };
  return RunListManager(parent, Tr("ids_presetmanagement"), list);
}

}  // namespace skylarq::camera
