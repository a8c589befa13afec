#include "viewer/measure/settings_transfer.h"

#include "viewer/calibration/digest_file.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/column_presets.h"
#include "viewer/measure/model/settings_bundle.h"
#include "viewer/widgets/messages.h"

namespace skylarq {

bool ExportMeasureSettings(const QString& path, const ColumnLayout& columns) {
  const std::vector<ColumnPreset> presets = LoadColumnPresets();
  const SettingsBundle bundle{.presets = presets.empty() ? QByteArray() : WriteColumnPresets(presets),
                              .columns = columns};
  if (WriteFileAtomically(path, WriteSettingsBundle(bundle))) return true;
  ShowWarning(Tr("ids_bundlenotsaved", path));
  return false;
}

bool ImportMeasureSettings(const QString& path) {
  const std::optional<QByteArray> file = ReadWholeFile(path);
  const BundleReadResult read =
      file ? ReadSettingsBundle(*file) : BundleReadResult{.refusal = BundleRefusal::NotABundle};
  const auto refuse = [&path](const char* why) {
    ShowWarning(Tr("ids_bundlerefused", path) + '\n' + Tr(why));
    return false;
  };
  if (!read.bundle) {
    return refuse(read.refusal == BundleRefusal::Columns ? "ids_bundlecolumns" : "ids_bundledamaged");
  }
  const SettingsBundle& bundle = *read.bundle;
  // Every part is read before anything is kept, so that a damaged one leaves the set-up as it was.
  std::vector<ColumnPreset> presets;
  if (!bundle.presets.isEmpty()) {
    std::optional<std::vector<ColumnPreset>> readPresets = ReadColumnPresets(bundle.presets);
    if (!readPresets) return refuse("ids_bundledamaged");
    presets = std::move(*readPresets);
  }
  if (!bundle.measureTypes.isEmpty() || !bundle.columnTypes.isEmpty() || !bundle.rowTypes.isEmpty() ||
      !bundle.scripts.isEmpty()) {
    return refuse("ids_bundlecustom");
  }
  if (!SaveColumnPresets(presets)) return refuse("ids_presetnotsaved");
  SaveColumnLayout(bundle.columns);
  return true;
}

}  // namespace skylarq
