/*
 * Adds the commands, tool bar boxes, status fields and preference pages for units, magnifications,
 * grids, rulers and targets to the shell. RegisterOptions is the way in: it gets the shared
 * OptionsStore, joins it to CurrentMagnification and then hands the store to the Add functions.
 * Dialogs work beside the store, which takes their result once they are accepted, and its change
 * signals refill the boxes that show its lists. An image window that is added gets a grid overlay
 * and two rulers, and the grid commands look up the active window's overlay afresh when they run,
 * since the active window can change between two calls. Live video also gets a hook that draws the
 * grid into captured stills.
 */
#include "viewer/options/options.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "viewer/base/app_settings.h"
#include "viewer/base/fixed_number.h"
#include "viewer/calibration/calibration.h"
#include "viewer/calibration/grid_presets.h"
#include "viewer/calibration/targets.h"
#include "viewer/document/image_document.h"
#include "viewer/document/live_session.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/options/calibration_dialog.h"
#include "viewer/options/grid_overlay.h"
#include "viewer/options/grid_preset_manager.h"
#include "viewer/options/list_editor.h"
#include "viewer/options/option_dialogs.h"
#include "viewer/options/preferences.h"
#include "viewer/options/ruler.h"
#include "viewer/view/image_canvas.h"
#include "viewer/view/image_window.h"
#include "viewer/view/live_video.h"
#include "viewer/view/live_window.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/bound_controls.h"
#include "viewer/widgets/color_button.h"
#include "viewer/widgets/file_dialogs.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/name_dialog.h"
#include "viewer/widgets/pending_changes.h"

namespace skylarq {

namespace {

inline const Setting<bool> kShowRulers{"Ruler/Show", true};

constexpr int kMiscPageOrder = 90;
constexpr int kGridPageOrder = 40;
constexpr int kTargetPageOrder = 35;

// Null when no window is active or the active one is not an image window, so the callers test it
// before use.
ImageWindow* ActiveImageWindow(Shell& shell) { return shell.ActiveWindowAs<ImageWindow>(); }

/// A document's calibration in pixels per the current unit, or per the first unit while lengths are in pixels. It has
/// the decimals of the measurements, or as many more as show three digits of one below 1: 5 pixels a micrometre is
/// 0.00500 px/nm, and not 0.01 px/nm.
QString ResolutionStatus(const OptionsStore& store, const DocumentPtr& document) {
  // Zero or less marks a picture without calibration. The return also keeps such a value out of
  // the logarithm below.
  if (!document || document->Resolution() <= 0) return Tr("ids_uncalibrated");
  const UnitTable& units = store.Units();
  // Row 0 stands for pixels, in which a resolution in pixels per unit would say nothing, so row 1
  // steps in for it.
  const UnitEntry& unit = units.currentUnit > 0 ? units.Current() : units.rows[1];
  const double perUnit = document->Resolution() / unit.ratio;
  constexpr int kDigits = 3;
  // For 0.005 the logarithm is about -2.3 and its floor -3, so 3 - 1 + 3 = 5 decimals give
  // 0.00500. For 0.5 the floor is -1 and 3 decimals give 0.500. The user's own number of decimals
  // wins when it is larger, and from 1 upwards it is used as it is.
  const int decimals = perUnit < 1
                           ? std::max(kDecimals.Get(), kDigits - 1 - static_cast<int>(std::floor(std::log10(perUnit))))
                           : kDecimals.Get();
  return Tr("ids_resolutionstatus", FixedNumber(perUnit, decimals), unit.abbreviation);
}

// Null without an active image window, which is what the grid commands test to enable themselves.
// The shared pointer keeps the overlay alive for a caller that holds it while a dialog is open.
std::shared_ptr<GridOverlay> ActiveGrid(Shell& shell) {
  ImageWindow* window = ActiveImageWindow(shell);
  return window ? window->Canvas().FindOverlay<GridOverlay>() : nullptr;
}

/// With "capture with grid" on, a still gets the grid that the live window shows, where it shows it: the lines are
/// taken in the video's pixels from the top left and moved onto the still, which may be larger. Only the form of the
/// still that the capture keeps is drawn on. Gives why the still cannot be kept: one that was asked for with its grid
/// is not kept without it.
QString BurnGridIntoStill(LiveWindow& window, const GridOverlay& grid, kavrel::Frame& still) {
  // The window must have a session here, since the pointer is followed without a test.
  LiveSession& session = *window.Session();
  const SharedImage& shown = session.CurrentFrame().image;
  // An empty answer means no objection: with the option off, no grid mode or no frame on screen,
  // the still goes on as it came.
  if (!kCaptureWithGrid.Get() || grid.Mode() == GridMode::None || !shown) return {};
  const SharedImage& kept = still.In(session.GetCaptureFormat());
  // The addresses are compared, not the pictures, to find which member of the still the format
  // refers to. That is why the line above binds a reference: a copy would have an address of its
  // own and match neither. The result is a pointer that can be written through, to swap that
  // member below.
  SharedImage* const image = &kept == &still.image ? &still.image : &kept == &still.deep ? &still.deep : nullptr;
  if (!image || !*image || !CanBurnGrid(**image)) return {};
  // The grid gets the zoom and the calibration of the window as they are at the capture, so the
  // still follows what is on screen at that moment.
  const double zoom = window.Canvas().View().GetZoom().Factor();
  const DocumentPtr& document = window.Document();
  // The positions are worked out for the size of the frame on screen, not of the still.
  // ScaleGridLines then needs both sizes to carry them over. Without a document the resolution is
  // 0, the same value that stands for an uncalibrated picture.
  const GridLines lines = grid.Positions(shown->Size(), document ? document->Resolution() : 0, zoom);
  if (lines.columns.empty() && lines.rows.empty()) return {};
  // The picture is shared, so the lines go onto a clone. Drawing on it in place would change it
  // for whoever else holds it.
  ImageDib copy = (*image)->Clone();
  // The one case that gives a reason against keeping the still: there was no memory for the clone.
  if (copy.IsNull()) return Tr("ids_memory");
  if (BurnGridLines(copy, ScaleGridLines(lines, shown->Size(), copy.Size()), static_cast<uint32_t>(kGridColour.Get())))
    *image = Share(std::move(copy));
  return {};
}

/// The grid of a window follows its picture's calibration, for physical grids.
void AttachToWindow(OptionsStore& store, DocumentWindow* documentWindow) {
  // Other kinds of document window have no canvas for a grid and are left alone.
  auto* window = dynamic_cast<ImageWindow*>(documentWindow);
  if (!window) return;
  // The overlay is shared between the canvas and the lambda below that follows the calibration.
  auto grid = std::make_shared<GridOverlay>(store);
  window->Canvas().AddOverlay(grid, OverlayLevel::Grid);
  if (const DocumentPtr& document = window->Document()) {
    // The signal tells of later changes alone, so the present value has to be copied once by hand.
    grid->resolution = document->Resolution();
    // The window is the context object, so the connection ends with it. That also lets go of the
    // document and the grid, which the lambda holds by value; without such an end the document
    // would be kept alive by a connection to its own signal.
    QObject::connect(document.get(), &ImageDocument::ResolutionChanged, window, [window, grid, document] {
      grid->resolution = document->Resolution();
      window->Canvas().viewport()->update();
    });
  }
  if (auto* live = dynamic_cast<LiveWindow*>(window)) {
    // The offset is asked for on demand and not stored, because the session's geometry can change
    // while the window is open. Without a session it is the zero point.
    grid->origin = [live] { return live->Session() ? FullFrameOffset(live->Session()->Geometry()) : QPointF(); };
    grid->reticle = AstronomyMode();
  }
  auto* top = new Ruler(*window, store, Qt::Horizontal);
  auto* left = new Ruler(*window, store, Qt::Vertical);
  // The overlay is shared and may outlive the rulers, which belong to the window. The guarded
  // pointers turn null when a ruler is destroyed, and the loop then passes over it.
  grid->changed = [top = QPointer(top), left = QPointer(left)] {
    for (Ruler* ruler : {top.data(), left.data()}) {
      if (ruler) ruler->update();
    }
  };
  auto* corner = new QWidget(window);
  corner->setAutoFillBackground(true);
  window->SetRulers(top, left, corner);
  // The corner goes with the rulers, or an empty square would stay behind when they are hidden.
  const auto show = [top, left, corner] {
    for (QWidget* widget : {static_cast<QWidget*>(top), static_cast<QWidget*>(left), corner}) {
      widget->setVisible(kShowRulers.Get());
    }
  };
  // OnChange reports later changes, so the first state is set by calling the same function here.
  show();
  kShowRulers.OnChange(window, show);
}

// Draws the grid into the picture itself, as a change to the document. The tests are repeated here
// although the command has its own enabling check, so that a call without a grid or an editable
// picture does nothing.
void MergeGrid(Shell& shell) {
  ImageWindow* window = ActiveImageWindow(shell);
  const std::shared_ptr<GridOverlay> grid = ActiveGrid(shell);
  const DocumentPtr document = shell.ActiveDocument();
  if (!window || !grid || !document || !document->CanEdit() || !document->Image()) return;
  // The copy of a large picture may not fit; the picture then stays as it was.
  ImageDib image = document->Image()->Clone();
  if (image.IsNull()) return ShowError(Tr("ids_memory"));
  const double zoom = window->Canvas().View().GetZoom().Factor();
  // Here the lines are placed for the full size of the picture, so no scaling follows as it does
  // for a still.
  const GridLines lines = grid->Positions(image.Size(), document->Resolution(), zoom);
  // The document is given the new picture when lines were really drawn. Otherwise the clone is
  // dropped and the document is not touched.
  if (BurnGridLines(image, lines, static_cast<uint32_t>(kGridColour.Get()))) {
    document->ReplaceImage(Share(std::move(image)), Tr("ids_gridm"));
  }
}

// Tells whether the merge command is on offer. It covers the picture's format through CanBurnGrid
// as well as the mode of the grid.
bool CanMergeGrid(Shell& shell) {
  const std::shared_ptr<GridOverlay> grid = ActiveGrid(shell);
  const DocumentPtr document = shell.ActiveDocument();
  if (!grid || !document || !document->CanEdit() || !document->Image() || !CanBurnGrid(*document->Image())) {
    return false;
  }
  // The automatic grid works out its own lines and needs none kept. The other two modes draw from
  // the list, so with an empty list there would be nothing to merge.
  return grid->Mode() == GridMode::Auto ||
         ((grid->Mode() == GridMode::Manual || grid->Mode() == GridMode::Divided) && !grid->Lines().empty());
}

// Asks for a spacing and makes it the grid of the active window. The overlay is fetched before the
// dialog opens, so the answer goes to the window that was active when the command was given.
void DivideGrid(Shell& shell, OptionsStore& store) {
  const std::shared_ptr<GridOverlay> grid = ActiveGrid(shell);
  const DocumentPtr document = shell.ActiveDocument();
  if (!grid) return;
  // Without a usable calibration a length cannot be turned into pixels, so the dialog then offers
  // pixels alone. A resolution of exactly kMinResolution still counts as none.
  const bool pixelOnly = AstronomyMode() || !document || document->Resolution() <= kMinResolution;
  DivideDialog dialog(shell.MainWindow(), store.Units(), pixelOnly);
  // The single record describes the whole evenly divided grid, and it replaces the lines that were
  // there.
  if (dialog.exec() == QDialog::Accepted) grid->SetLines({dialog.Grid()});
}

// The manager's list goes back to the store on acceptance, so cancelling leaves the presets as
// they were.
void ManageGridPresets(QWidget* parent, OptionsStore& store) {
  GridPresetManager manager(parent, store.GridPresets());
  if (manager.exec() == QDialog::Accepted) store.SetGridPresets(manager.Presets());
}

void FillPresetMenu(Shell& shell, OptionsStore& store, QMenu& menu) {
  const QList<GridPreset>& presets = store.GridPresets();
  const bool hasView = ActiveGrid(shell) != nullptr;
  // A menu without presets shows a greyed entry in place of an empty space.
  if (presets.isEmpty()) menu.addAction(Tr("ids_none"))->setEnabled(false);
  for (int i = 0; i < std::min<int>(presets.size(), kMaxGridPresets); ++i) {
    // An ampersand in a name would be read as a keyboard mnemonic in a menu, hence the escaping.
    // The action keeps the index and not the lines.
    QAction* action = menu.addAction(EscapeMnemonics(presets[i].name), [&shell, &store, i] {
      // The active window and the list may both have changed since the menu was filled, so the
      // overlay is looked up again and the index checked against the present size.
      if (const auto grid = ActiveGrid(shell); grid && i < store.GridPresets().size()) {
        grid->SetLines(store.GridPresets()[i].lines);
      }
    });
    action->setEnabled(hasView);
  }
  menu.addSeparator();
  const std::shared_ptr<GridOverlay> grid = ActiveGrid(shell);
  QAction* save = menu.addAction(Tr("ids_gridpresetsave"), [&shell, &store] {
    const std::shared_ptr<GridOverlay> active = ActiveGrid(shell);
    if (!active) return;
    // One character more than the limit may be typed, so a name that is one too long reaches the
    // objection as it stands instead of being cut short unnoticed.
    const std::optional<QString> name =
        AskName(shell.MainWindow(), {.title = PlainText(Tr("ids_gridpresetsave")),
                                     .maxLength = kMaxGridPresetName + 1,
                                     .objection = [&store](const QString& typed) {
                                       // The index -1 stands for no entry of the list, since the
                                       // name is for a new preset. The check runs against the
                                       // store's present list at each call.
                                       const char* objection = GridPresetNameObjection(store.GridPresets(), -1, typed);
                                       // An empty string means that the name is accepted. It is
                                       // tested before Tr, so that no text is looked up for an
                                       // empty key.
                                       return *objection ? Tr(objection) : QString();
                                     }});
    if (!name) return;
    // The store gives its list out for reading, so the new preset is added to a copy, which is
    // then set as a whole. The copy is taken after the name was asked for and so has the list as
    // it is by then.
    QList<GridPreset> edited = store.GridPresets();
    edited.append({GridPresetName(*name), active->Lines()});
    store.SetGridPresets(edited);
  });
  // Saving needs lines that are kept in a list, which the automatic grid has no use for. It stops
  // at kMaxGridPresets, the same bound as the loop above, so a preset saved here has a place in
  // the menu.
  save->setEnabled(grid && (grid->Mode() == GridMode::Manual || grid->Mode() == GridMode::Divided) &&
                   !grid->Lines().empty() && presets.size() < kMaxGridPresets);
  menu.addAction(Tr("ids_presetmanage"), [&shell, &store] { ManageGridPresets(shell.MainWindow(), store); });
}

QWidget* MakeGridPage(QWidget* parent, OptionsStore& store) {
  auto* page = new QWidget(parent);
  auto* style = new BoundCombo(
      kGridStyle,
      {Tr("ids_linestylesolid"), Tr("ids_linestyledash"), Tr("ids_linestyledot"), Tr("ids_linestyledashdot")}, page);
  auto* width = new QComboBox(page);
  width->addItems({"1", "2", "3"});
  // One pixel is stored as 0, and two and three as themselves: 0 selects item 0, 2 selects item 1
  // and 3 selects item 2. A stored 1 also lands on item 0. The item is set before the signal is
  // connected, so opening the page writes nothing.
  width->setCurrentIndex(kGridPixel.Get() == 0 ? 0 : kGridPixel.Get() - 1);
  auto* colour = new ColorButton(FromColorRef(255), page);
  colour->SetColor(FromColorRef(static_cast<uint32_t>(kGridColour.Get())));
  // The reverse of the mapping above: item 0 is written as 0, item 1 as 2 and item 2 as 3. The two
  // must be changed together.
  QObject::connect(width, &QComboBox::currentIndexChanged, page,
                   [width](int item) { WriteSetting(*width, kGridPixel, item == 0 ? 0 : item + 1); });
  QObject::connect(colour, &ColorButton::ColorChosen, page, [colour](const QColor& chosen) {
    // The setting is a signed integer while a colour reference is unsigned, so the value is cast
    // here and cast back wherever it is read.
    WriteSetting(*colour, kGridColour, static_cast<int>(ToColorRef(chosen)));
  });
  auto* form = new QFormLayout(page);
  form->addRow(Tr("ids_linestyle"), style);
  form->addRow(Tr("ids_linewidth"), width);
  form->addRow(Tr("ids_linecolor"), colour);
  // The reticle belongs to astronomy mode, the same condition under which AttachToWindow turns it
  // on, so the row is left out elsewhere.
  if (AstronomyMode()) {
    auto* reticle = new ColorButton(FromColorRef(255), page);
    reticle->SetColor(FromColorRef(static_cast<uint32_t>(kReticleColour.Get())));
    QObject::connect(reticle, &ColorButton::ColorChosen, page, [reticle](const QColor& chosen) {
      WriteSetting(*reticle, kReticleColour, static_cast<int>(ToColorRef(chosen)));
    });
    form->addRow(Tr("ids_reticlecolor"), reticle);
  }
  auto* capture = new BoundCheck(kCaptureWithGrid, Tr("ids_capturewithgrid"), page);
  form->addRow(QString(), capture);
  auto* manage = new QPushButton(Tr("ids_gridpresetman"), page);
  QObject::connect(manage, &QPushButton::clicked, page, [page, &store] { ManageGridPresets(page, store); });
  form->addRow(QString(), manage);
  return page;
}

/// Edits a copy of the targets, which the sheet keeps when it applies.
QWidget* MakeTargetPage(QWidget* parent, OptionsStore& store) {
  // The list is held by a shared pointer because the callbacks below outlive this function and
  // have to work on the same copy. A plain copy in each would let them drift apart.
  auto targets = std::make_shared<QStringList>(store.Targets());
  const FileFilter filter{Tr("ids_targetfiles"), {"*.tgt"}};
  auto* page = new QWidget(parent);
  // Reports the edit to the sheet after each change. The third argument says whether the list is
  // back to what the store has, so adding a target and removing it again leaves nothing to apply.
  // The write carries its own snapshot, taken at this edit.
  const auto commit = [targets, page, &store](std::optional<int> select) {
    WriteChange(*page, &store, *targets == store.Targets(), [&store, kept = *targets] { store.SetTargets(kept); });
    // Passing the row through lets an action report its change and give the row to select in one
    // return.
    return select;
  };
  NamedListActions actions{
      .names = [targets] { return *targets; },
      .add = [=]() -> std::optional<int> {
        const std::optional<QString> name = AskName(page, {.title = PlainText(Tr("ids_target"))});
        if (!name) return std::nullopt;
        // Names are kept unique, because the target box finds the current one by its name and
        // would stop at the first of two equal ones.
        if (targets->contains(*name)) {
          ShowInformation(Tr("ids_sametarget", *name));
          return std::nullopt;
        }
        targets->append(*name);
        return commit(std::nullopt);
      },
      .remove = [=](int row) -> std::optional<int> {
        targets->removeAt(row);
        return commit(std::nullopt);
      },
      .swap = [=](int from, int to) -> std::optional<int> {
        targets->swapItemsAt(from, to);
        // The moved target is at the row it was swapped to, and the selection goes with it, so
        // that it can be moved on step by step.
        return commit(to);
      },
      .importFile =
          [=] {
            const QString path = ChooseFileToOpen(page, Tr("ids_importbutton"), {filter, AllFilesFilter()});
            // An empty path means that the user cancelled, which is not reported.
            if (path.isEmpty()) return;
            const std::optional<QByteArray> bytes = ReadWholeFile(path);
            // A file that cannot be opened and one whose contents are refused give the same
            // warning, and in both cases no change is reported to the sheet.
            if (!bytes || ReadTargetFile(*bytes, *targets) != DigestFileStatus::Loaded) {
              ShowWarning(Tr("ids_errfileformat"));
              return;
            }
            commit(std::nullopt);
          },
      .exportFile =
          [=] {
            const QString path = ChooseFileToSave(page, Tr("ids_exportbutton"), filter);
            // Exports the edited copy, including changes that are not applied yet. Cancelling
            // skips the write because the path is tested first.
            if (!path.isEmpty() && !WriteFileAtomically(path, WriteTargetFile(*targets))) {
              ShowError(Tr("ids_optionsfilenotsaved", path));
            }
          },
  };
  auto* editor = new NamedListEditor(page, std::move(actions));
  // A change refused over what another copy of the program saved reads its targets: the page goes on from them.
  QObject::connect(&store, &OptionsStore::TargetsChanged, editor, [targets, editor, &store] {
    // After the page's own change is applied the two lists are equal, and the editor is left as it
    // is. It is filled again when the store has something different.
    if (*targets == store.Targets()) return;
    *targets = store.Targets();
    editor->Fill();
  });
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(editor);
  return page;
}

// A box with the units in use, kept in step with the store in both directions.
QWidget* MakeUnitCombo(QWidget* parent, OptionsStore& store) {
  auto* combo = new QComboBox(parent);
  combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  combo->setToolTip(Tr("ids_lengthunit"));
  const auto fill = [combo, &store] {
    // Clearing and filling the box moves its current index several times. The blocker keeps those
    // steps from being signalled.
    const QSignalBlocker blocker(combo);
    combo->clear();
    // The used rows come first without a gap, and the loop stops at the first unused one. So the
    // item number equals the row, and currentUnit can serve as an index below.
    for (int row = 0; row < kUnitCount && store.Units().rows[row].used; ++row) {
      combo->addItem(store.Units().rows[row].name, row);
    }
    combo->setCurrentIndex(store.Units().currentUnit);
  };
  fill();
  QObject::connect(&store, &OptionsStore::UnitsChanged, combo, fill);
  // The activated signal comes from the user's choice and not from setCurrentIndex, so filling the
  // box does not write back to the store and start a circle.
  QObject::connect(combo, &QComboBox::activated, combo,
                   [combo, &store](int item) { store.SetCurrentUnit(combo->itemData(item).toInt()); });
  return combo;
}

/// The nosepiece's objectives first, then the table's magnifications, then "not applicable".
QWidget* MakeMagnificationCombo(QWidget* parent, OptionsStore& store, CurrentMagnification& current) {
  auto* combo = new QComboBox(parent);
  combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  combo->setToolTip(Tr("ids_magnification"));
  // Items carry two values: the usual one is the row in the table, or -1, and this one is the
  // number of an objective. Only objectives have the second, which is how the handler tells them
  // from the rest.
  constexpr int kObjective = Qt::UserRole + 1;
  const auto fill = [combo, &store, &current] {
    const QSignalBlocker blocker(combo);
    combo->clear();
    const CurrentMagnification::Objectives& objectives = current.GetObjectives();
    for (int i = 0; i < objectives.names.size(); ++i) {
      combo->addItem(objectives.names[i], -1);
      combo->setItemData(i, i, kObjective);
    }
    // The table's entries start after the objectives. With 4 objectives and 3 entries, table row 2
    // is item 4 + 2 = 6 and "not applicable" is item 7, the last.
    const int first = combo->count();
    const MagnificationTable& table = store.Magnifications();
    for (int i = 0; i < table.Count(); ++i) combo->addItem(table.entries[i].name, i);
    combo->addItem(Tr("ids_na"), -1);
    // An objective in use goes before the table's own current entry, which may still be set.
    if (objectives.InUse()) {
      combo->setCurrentIndex(objectives.current);
    } else {
      combo->setCurrentIndex(table.Current() ? first + table.current : combo->count() - 1);
    }
  };
  fill();
  QObject::connect(&store, &OptionsStore::MagnificationsChanged, combo, fill);
  QObject::connect(&current, &CurrentMagnification::ObjectivesChanged, combo, fill);
  QObject::connect(combo, &QComboBox::activated, combo, [combo, &store, &current, fill](int item) {
    const QVariant objective = combo->itemData(item, kObjective);
    const auto& choose = current.GetObjectives().choose;
    if (objective.isValid()) {
      if (choose) choose(objective.toInt());
      // A motorised nosepiece is at the objective once it says so: till then the list shows the one in force.
      fill();
      return;
    }
    // A magnification of the table takes over from the objective.
    if (choose && current.GetObjectives().current >= 0) choose(-1);
    // The "not applicable" item carries -1, so choosing it leaves no entry of the table current.
    store.SetCurrentMagnification(combo->itemData(item).toInt());
  });
  return combo;
}

/// The targets followed by "not applicable"; the current one is selected, or the last item when it is not listed.
/// A target taken off the list is no longer the current one, since captures would go on carrying a name that the
/// box does not show.
QWidget* MakeTargetCombo(QWidget* parent, OptionsStore& store) {
  auto* combo = new QComboBox(parent);
  combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  combo->setToolTip(Tr("ids_target"));
  const auto fill = [combo, &store] {
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const QString& name : store.Targets()) combo->addItem(name, name);
    // The caption is translated, while the value is the fixed one that the setting keeps, so a
    // stored choice survives a change of language.
    combo->addItem(Tr("ids_na"), settings::kNotApplicable);
    const int found = store.Targets().indexOf(settings::kTarget.Get());
    // The second test avoids writing the same value again each time the box is filled.
    if (found < 0 && settings::kTarget.Get() != settings::kNotApplicable) {
      settings::kTarget.Set(settings::kNotApplicable);
    }
    combo->setCurrentIndex(found >= 0 ? found : combo->count() - 1);
  };
  fill();
  QObject::connect(&store, &OptionsStore::TargetsChanged, combo, fill);
  QObject::connect(combo, &QComboBox::activated, combo,
                   [combo](int item) { settings::kTarget.Set(combo->itemData(item).toString()); });
  return combo;
}

void AddUnitCommands(Shell& shell, OptionsStore& store) {
  shell.AddCommand({.id = "setup.units", .text = "ids_cmdunits", .icon = "ruler", .run = [&shell, &store] {
                      UnitDialog dialog(shell.MainWindow(), store.Units());
                      // The dialog has its own copy of the units, so the store sees nothing of the
                      // edits until this point.
                      if (dialog.exec() == QDialog::Accepted) store.SetUnits(dialog.Units());
                    }});
  shell.AddCommand({.id = "setup.angleunit", .text = "ids_cmdangleunit", .run = [&shell, &store] {
                      AngleUnitDialog dialog(shell.MainWindow(), store.Units().angleUnit);
                      if (dialog.exec() != QDialog::Accepted) return;
                      // The table is set as a whole, so the angle unit is changed in a copy of it.
                      // The copy is taken after the dialog closes and so has the units as they are
                      // by then.
                      UnitTable units = store.Units();
                      units.angleUnit = dialog.AngleUnit();
                      store.SetUnits(units);
                      kShowAllAngles.Set(dialog.ShowAll());
                    }});
  shell.AddCommand({.id = "view.unit", .text = "ids_cmdviewunit", .populate = [&store](QMenu& menu) {
                      // Stops at the first unused row, as the unit box does, so both offer the
                      // same units.
                      for (int row = 0; row < kUnitCount && store.Units().rows[row].used; ++row) {
                        QAction* action = menu.addAction(EscapeMnemonics(store.Units().rows[row].name),
                                                         [&store, row] { store.SetCurrentUnit(row); });
                        action->setCheckable(true);
                        action->setChecked(row == store.Units().currentUnit);
                      }
                    }});
  shell.AddCommand({.id = "setup.currentunit",
                    .text = "ids_lengthunit",
                    .modes = Modes::Microscopy,
                    .widget = [&store](QWidget* parent) { return MakeUnitCombo(parent, store); }});
  shell.AddStatusSource(StatusField::Unit,
                        [&store](DocumentWindow&) { return StatusValue(store.Units().Current().name); });
  shell.AddStatusSource(StatusField::Resolution, [&store](DocumentWindow& window) {
    return StatusValue(ResolutionStatus(store, window.Document()));
  });
  // Live video is calibrated by the magnification in use, which is named before what it gives.
  shell.AddStatusSource(StatusField::Magnification, [&store](DocumentWindow& window) {
    const DocumentPtr& document = window.Document();
    const QString resolution = ResolutionStatus(store, document);
    // A name without a calibration, or a calibration without a name, would leave half of the text
    // empty, so the plain resolution is shown in those cases.
    if (!document || document->Resolution() <= 0 || document->MagnificationName().isEmpty()) {
      return StatusValue(resolution);
    }
    return StatusValue(Tr("ids_magnificationstatus", document->MagnificationName(), resolution));
  });
}

void AddCalibrationCommands(Shell& shell, OptionsStore& store) {
  shell.AddCommand({.id = "setup.magnification",
                    .text = "ids_cmdmagnification",
                    .icon = "magnification",
                    .modes = Modes::Microscopy,
                    .run = [&shell, &store] {
                      MagnificationDialog dialog(shell.MainWindow(), store.Magnifications(), store.Units());
                      // The dialog edits a copy of the table but refers to the store's units,
                      // which it needs in order to show the resolutions.
                      if (dialog.exec() == QDialog::Accepted) store.SetMagnifications(dialog.Table());
                    }});
  shell.AddCommand({.id = "setup.currentmagnification",
                    .text = "ids_magnification",
                    .modes = Modes::Microscopy,
                    .widget = [&store, &shell](QWidget* parent) {
                      return MakeMagnificationCombo(parent, store, shell.Service<CurrentMagnification>());
                    }});
  shell.AddTool({.id = kCalibrationTool,
                 .text = "ids_cmdcalibrate",
                 .icon = "calibrate",
                 .modes = Modes::Microscopy,
                 .make = MakeCalibrationLine,
                 .offered = false});
  shell.AddCommand({.id = "setup.calibrate",
                    .text = "ids_cmdcalibrate",
                    .icon = "calibrate",
                    .modes = Modes::Microscopy,
                    .run =
                        [&shell, &store] {
                          if (ImageWindow* window = ActiveImageWindow(shell)) StartCalibration(shell, store, *window);
                        },
                    .enabled =
                        [&shell] {
                          // Calibration is done by drawing a line on a picture, so a window whose
                          // document has no picture yet does not count.
                          ImageWindow* window = ActiveImageWindow(shell);
                          return window && window->Document() && window->Document()->Image();
                        }});
  shell.AddCommand(
      {.id = "image.resolution",
       .text = "ids_cmdresolution",
       .modes = Modes::Microscopy,
       .run =
           [&shell, &store] {
             const DocumentPtr document = shell.ActiveDocument();
             // The same test as in the enabling check, repeated because the document is followed
             // without a further test below.
             if (!document || !document->CanEdit()) return;
             ResolutionDialog dialog(shell.MainWindow(), document->Resolution(), store.Magnifications(), store.Units());
             if (dialog.exec() != QDialog::Accepted) return;
             const int index = dialog.MagnificationIndex();
             // A typed value that differs by less than kMinResolution is no change. A chosen
             // magnification is taken even when its resolution is the same, because the document
             // also records its name.
             if (std::abs(dialog.Resolution() - document->Resolution()) >= kMinResolution || index >= 0) {
               // A typed value comes with an empty name, so the document does not go on naming a
               // magnification that its resolution no longer comes from. The index is a row of the
               // store's table, which is the one the dialog was given.
               document->SetResolution(dialog.Resolution(),
                                       index >= 0 ? store.Magnifications().entries[index].name : QString());
             }
           },
       .enabled =
           [&shell] {
             const DocumentPtr document = shell.ActiveDocument();
             return document && document->CanEdit();
           }});
}

/// The printing density of a still, in dots per inch both ways.
void SetDpi(Shell& shell) {
  const DocumentPtr document = shell.ActiveDocument();
  if (!document || !document->CanEdit()) return;
  const int before = DotsPerInch(document->Image()->Density());
  DpiDialog dialog(shell.MainWindow(), before);
  // One dot per inch is about 39.4 dots per metre, so writing back an unchanged number could still
  // alter a density that was not a whole number of dots per inch. Leaving here keeps the exact
  // one.
  if (dialog.exec() != QDialog::Accepted || dialog.Dpi() == before) return;
  // The pixels stay the same, but the picture is shared, so even a new density goes onto a clone.
  ImageDib image = document->Image()->Clone();
  if (image.IsNull()) return ShowError(Tr("ids_memory"));
  image.SetDensity(DensityOfDpi(dialog.Dpi()));
  document->ReplaceImage(Share(std::move(image)), Tr("ids_dpi"));
}

void AddGridCommands(Shell& shell, OptionsStore& store) {
  shell.AddCommand({.id = "image.dpi",
                    .text = "ids_cmddpi",
                    .run = [&shell] { SetDpi(shell); },
                    .enabled =
                        [&shell] {
                          const DocumentPtr document = shell.ActiveDocument();
                          return document && document->CanEdit();
                        }});
  shell.AddCommand({.id = "view.rulers",
                    .text = "ids_cmdrulers",
                    .run = [] { kShowRulers.Set(!kShowRulers.Get()); },
                    .checked = [] { return kShowRulers.Get(); }});
  struct ModeCommand {
    const char* id;
    const char* text;
    GridMode mode;
  };
  // The three simple modes differ in their names and mode alone and share one registration. The
  // mode is copied into the lambdas, since the loop's reference ends long before the commands run.
  for (const ModeCommand& mode : {ModeCommand{"grid.none", "ids_cmdgridnone", GridMode::None},
                                  ModeCommand{"grid.auto", "ids_cmdgridauto", GridMode::Auto},
                                  ModeCommand{"grid.manual", "ids_cmdgridmanual", GridMode::Manual}}) {
    shell.AddCommand({.id = mode.id,
                      .text = mode.text,
                      .run =
                          [&shell, m = mode.mode] {
                            if (const auto grid = ActiveGrid(shell)) grid->SetMode(m);
                          },
                      .enabled = [&shell] { return ActiveGrid(shell) != nullptr; },
                      .checked =
                          [&shell, m = mode.mode] {
                            const auto grid = ActiveGrid(shell);
                            return grid && grid->Mode() == m;
                          }});
  }
  shell.AddCommand({.id = "grid.divide",
                    .text = "ids_cmdgriddivide",
                    .run = [&shell, &store] { DivideGrid(shell, store); },
                    .enabled = [&shell] { return ActiveGrid(shell) != nullptr; },
                    .checked =
                        [&shell] {
                          // Ticked by the mode of the overlay and not by the last command, so that
                          // a grid divided in another way, or in another window, shows correctly.
                          const auto grid = ActiveGrid(shell);
                          return grid && grid->Mode() == GridMode::Divided;
                        }});
  shell.AddCommand({.id = "grid.presets", .text = "ids_cmdgridpresets", .populate = [&shell, &store](QMenu& menu) {
                      FillPresetMenu(shell, store, menu);
                    }});
  shell.AddCommand({.id = "grid.removeall",
                    .text = "ids_cmdgridremoveall",
                    .run =
                        [&shell] {
                          if (const auto grid = ActiveGrid(shell)) grid->ClearLines();
                        },
                    // The lines kept while another mode shows are not what the user sees to remove.
                    .enabled =
                        [&shell] {
                          const auto grid = ActiveGrid(shell);
                          return grid && (grid->Mode() == GridMode::Manual || grid->Mode() == GridMode::Divided) &&
                                 !grid->Lines().empty();
                        }});
  shell.AddCommand({.id = "grid.merge",
                    .text = "ids_cmdgridmerge",
                    .run = [&shell] { MergeGrid(shell); },
                    .enabled = [&shell] { return CanMergeGrid(shell); }});
  shell.AddCommand({.id = "grid.settings", .text = "ids_cmdgridsettings", .run = [&shell] {
                      // The hook is set by AddPreferences, which runs after this function, so it
                      // is looked up when the command is given and not when it is registered.
                      if (shell.Hooks().showPreferences) shell.Hooks().showPreferences("grids");
                    }});
  shell.AddPreferencePage({.id = "grids",
                           .title = "ids_grids",
                           .icon = "grid",
                           .order = kGridPageOrder,
                           .create = [&store](QWidget* parent) { return MakeGridPage(parent, store); }});
  // The rulers mark the guide lines in the grid's colour too.
  const auto repaint = [&shell] {
    // Goes through all windows, because the grid's look is a setting shared by them and not a
    // property of the active one.
    for (DocumentWindow* window : shell.Windows()) {
      if (auto* image = dynamic_cast<ImageWindow*>(window)) {
        // The overlay is painted with the canvas, so it is the viewport that has to be updated,
        // not the window around it.
        image->Canvas().viewport()->update();
        for (QWidget* child : image->findChildren<QWidget*>()) {
          if (auto* ruler = dynamic_cast<Ruler*>(child)) ruler->update();
        }
      }
    }
  };
  // The shell is the context, and it is also what the function refers to.
  kGridColour.OnChange(&shell, repaint);
  kGridStyle.OnChange(&shell, repaint);
  kGridPixel.OnChange(&shell, repaint);
}

void AddPreferences(Shell& shell, OptionsStore& store) {
  MiscOptions& options = shell.Service<MiscOptions>();
  // Puts the shell's own options into the shared list before a page can be made from it.
  AddShellOptions(options);
  shell.AddPreferencePage({.id = "misc",
                           .title = "ids_misc",
                           .icon = "sliders",
                           .order = kMiscPageOrder,
                           .create = [&options](QWidget* parent) { return new MiscPage(parent, options.Options()); }});
  shell.AddPreferencePage({.id = "target",
                           .title = "ids_target",
                           .icon = "target",
                           .order = kTargetPageOrder,
                           .modes = Modes::Astronomy,
                           .create = [&store](QWidget* parent) { return MakeTargetPage(parent, store); }});
  // The argument is the id of the page to open, such as "grids" or "target". The dialog is modal,
  // so the call returns when it is closed.
  shell.Hooks().showPreferences = [&shell](const QString& page) {
    PreferencesDialog dialog(shell, page);
    dialog.exec();
  };
  shell.AddCommand({.id = "setup.preferences", .text = "ids_cmdpreferences", .icon = "preferences", .run = [&shell] {
                      // An empty id asks for no particular page.
                      shell.Hooks().showPreferences({});
                    }});
  shell.AddCommand({.id = "setup.currenttarget",
                    .text = "ids_target",
                    .modes = Modes::Astronomy,
                    .widget = [&store](QWidget* parent) { return MakeTargetCombo(parent, store); }});
  shell.AddCommand({.id = "setup.targets", .text = "ids_cmdtargets", .modes = Modes::Astronomy, .run = [&shell] {
                      // The target page is registered for astronomy alone, as this command is, so
                      // the id finds its page in the mode where the command exists.
                      shell.Hooks().showPreferences("target");
                    }});
}

}  // namespace

void RegisterOptions(Shell& shell) {
  // Made first, so that it outlives the store.
  CurrentMagnification& magnification = shell.Service<CurrentMagnification>();
  OptionsStore& store = shell.Service<OptionsStore>();
  // The store reports its troubles by signals and shows no message itself. These connections come
  // before the registrations below, so that a failure they cause is not missed.
  QObject::connect(&store, &OptionsStore::SaveFailed, &store, [](const QString& message) { ShowError(message); });
  QObject::connect(&store, &OptionsStore::ChangedElsewhere, &store,
                   [](const QString& path) { ShowWarning(Tr("ids_optionsfilechanged", path)); });
  QObject::connect(&store, &OptionsStore::FileDamaged, &store, [](const QString& message) { ShowWarning(message); });
  // Comes before the commands, so that the boxes made from them find the current magnification
  // already published.
  store.PublishTo(magnification);
  AddUnitCommands(shell, store);
  AddCalibrationCommands(shell, store);
  AddGridCommands(shell, store);
  AddPreferences(shell, store);
  // Windows are fitted out as they are added, so this connection must be in place before the first
  // one opens.
  QObject::connect(&shell, &Shell::WindowAdded, &store,
                   [&store](DocumentWindow* window) { AttachToWindow(store, window); });
  LiveVideo& live = shell.Service<LiveVideo>();
  QObject::connect(&live, &LiveVideo::Started, &store, [&live](LiveSession* session) {
    // The window may be closed while the session still delivers a still. The guarded pointer is
    // null by then, and the empty answer lets the still go on without a grid.
    session->SetStillEditor([window = QPointer(live.Window())](kavrel::Frame& still) -> QString {
      const auto grid = window ? window->Canvas().FindOverlay<GridOverlay>() : nullptr;
      return grid ? BurnGridIntoStill(*window, *grid, still) : QString();
    });
  });
  QObject::connect(&shell, &Shell::Started, &store, [&shell, &store] {
    // The store collects the problems of loading before there is a window to show them in, so they
    // are told here, after the start.
    if (store.Problems().isEmpty()) return;
    // Told once the main window has the keyboard, so that the message does not come up behind it.
    const auto tell = [&store] {
      // The zero timer lets the current event finish first. Otherwise the modal message would open
      // in the middle of the change of focus.
      QTimer::singleShot(0, &store, [&store] { ShowWarning(store.Problems().join("\n")); });
    };
    if (shell.MainWindow()->isActiveWindow()) return tell();
    // The handler has to cut its own connection, which does not exist yet when the lambda is made.
    // The shared handle is filled in by the assignment and read later through the same pointer.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &store, [&shell, tell, connection] {
      // The signal comes for any change of focus in the program, also to another window or to
      // none, so the handler waits until it is the main window's turn.
      if (!shell.MainWindow()->isActiveWindow()) return;
      // Cut before the message is shown: the message changes the focus itself, and a connection
      // still in place would tell the problems again.
      QObject::disconnect(*connection);
      tell();
    });
  });
  QObject::connect(&shell, &Shell::ShuttingDown, &store, [&shell, &store] {
    // The last chance to save. The paths that the store gives back are passed on to the shell,
    // which takes note of them as not saved.
    for (const QString& path : store.SaveAtExit()) shell.NoteNotSavedAtExit(path);
  });
}

}  // namespace skylarq
