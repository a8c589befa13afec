/*
 * Shows a dialog in which a list of grid presets is renamed, reordered, trimmed, imported and
 * exported. The list editor reaches the presets through callbacks that work on the dialog's own
 * `presets_`, so that list is the one state they share. Rows are used as indexes into it without a
 * range check, so the rows shown must keep its order and length.
 */
#include "viewer/options/grid_preset_manager.h"

#include <QVBoxLayout>

#include "viewer/calibration/grid_presets.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/options/list_editor.h"
#include "viewer/widgets/file_dialogs.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/name_dialog.h"

namespace skylarq {

namespace {

FileFilter GridFilter() { return {Tr("ids_gridfiles"), {"*.grid"}}; }

}  // namespace

GridPresetManager::GridPresetManager(QWidget* parent, QList<GridPreset> presets)
    : QDialog(parent), presets_(std::move(presets)) {
  setWindowTitle(PlainText(Tr("ids_presetmanagement")));
  NamedListActions actions{
      .names =
          [this] {
            QStringList names;
            for (const GridPreset& preset : presets_) names.append(preset.name);
            return names;
          },
      .rename = [this](int row) -> std::optional<int> {
        // The field takes one character more than the limit, so that an overlong name can reach
        // the objection instead of being cut short unnoticed.
        const std::optional<QString> name = AskName(this, {.title = PlainText(Tr("ids_rename")),
                                                           .name = presets_[row].name,
                                                           .maxLength = kMaxGridPresetName + 1,
                                                           .objection = [this, row](const QString& typed) {
                                                             const char* objection =
                                                                 GridPresetNameObjection(presets_, row, typed);
                                                             // An empty key means no objection and gives an empty
                                                             // string without a lookup.
                                                             return *objection ? Tr(objection) : QString();
                                                           }});
        if (name) presets_[row].name = GridPresetName(*name);
        return row;
      },
      .remove = [this](int row) -> std::optional<int> {
        presets_.removeAt(row);
        return std::nullopt;
      },
      .swap = [this](int from, int to) -> std::optional<int> {
        presets_.swapItemsAt(from, to);
        // The moved preset's new row: after a swap of 2 and 1, the preset from row 2 is at row 1.
        return to;
      },
      .importFile =
          [this] {
            const QString path = ChooseFileToOpen(this, Tr("ids_importbutton"), {GridFilter(), AllFilesFilter()});
            if (!path.isEmpty()) Import(path);
          },
      .exportFile =
          [this] {
            const QString path = ChooseFileToSave(this, Tr("ids_exportbutton"), GridFilter());
            // An empty path ends the test early, so nothing is written and no warning appears.
            if (!path.isEmpty() && !WriteFileAtomically(path, WriteGridFile(presets_))) {
              ShowWarning(Tr("ids_optionsfilenotsaved", path));
            }
          },
  };
  editor_ = new NamedListEditor(this, std::move(actions));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(editor_, 1);
  layout->addWidget(MakeDialogButtons(*this));
  resize(520, 360);
}

void GridPresetManager::Import(const QString& path) {
  const std::optional<QByteArray> bytes = ReadWholeFile(path);
  if (!bytes) {
    ShowWarning(Tr("ids_erropenfile"));
  } else if (ReadGridFile(*bytes, presets_) != DigestFileStatus::Loaded) {
    ShowWarning(Tr("ids_errfileformat"));
  }
  // Runs after a failure too, so the rows match `presets_` whatever the reading left in it.
  editor_->Fill();
}

}  // namespace skylarq
