/*
 * Lists the active picture's measurement layers and turns what the user does in the list, its
 * buttons and its menu into changes of the document. The listed set is never changed in place: a
 * command takes a copy from `Editable`, changes it and passes it to `Apply`, which hands it to the
 * document with an undo text. `Fill` then lists the document's new set when `LayersChanged`
 * arrives. Rows run one ahead of layer indexes throughout, because row 0 is the picture itself.
 * The image view's commands, registered at the end, choose a row in the pane and then run the
 * pane's own methods.
 */
#include "viewer/measure/layer_pane.h"

#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QGridLayout>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

#include "viewer/document/image_document.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/layer_overlay.h"
#include "viewer/measure/layer_visibility_dialog.h"
#include "viewer/measure/measure_layers.h"
#include "viewer/measure/model/measure_block.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/name_dialog.h"

namespace skylarq {

QString LayerDisplayName(const LayerSet& set, int index) {
  const QString& name = set.LayerAt(index).Name();
  return name.isEmpty() ? Tr("ids_layernumber", index + 1) : name;
}

// The reset leaves the view without a current row, so `Fill` reads the chosen row before it calls
// this and chooses a row again afterwards.
void LayerListModel::SetLayers(std::shared_ptr<const LayerSet> layers) {
  beginResetModel();
  layers_ = std::move(layers);
  endResetModel();
}

// Without a set there is no row at all, not even the picture's. A valid parent has no rows under
// it, as the list is flat.
int LayerListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !layers_ ? 0 : layers_->LayerCount() + 1;
}

QVariant LayerListModel::data(const QModelIndex& index, int role) const {
  // The last layer is in row `LayerCount()`, not one before it: with three layers, rows 0 to 3 are
  // valid.
  if (!layers_ || index.row() < 0 || index.row() > layers_->LayerCount()) return {};
  const int layer = index.row() - 1;
  // With no current layer the index is -1, which equals the picture's row less one, so that row is
  // then the bold one.
  const bool current = layer == layers_->CurrentIndex();
  switch (role) {
    case Qt::DisplayRole: return layer < 0 ? Tr("ids_layerbackground") : LayerDisplayName(*layers_, layer);
    case Qt::CheckStateRole: return layer < 0 || layers_->LayerAt(layer).IsVisible() ? Qt::Checked : Qt::Unchecked;
    case Qt::FontRole: {
      QFont font;
      font.setBold(current);
      return font;
    }
    default: return {};
  }
}

Qt::ItemFlags LayerListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  const int layer = index.row() - 1;
  // The layer that receives new objects is always shown, and so is the picture.
  const bool checkable = layers_ && layer >= 0 && layer < layers_->LayerCount() && layer != layers_->CurrentIndex();
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | (checkable ? Qt::ItemIsUserCheckable : Qt::NoItemFlags);
}

// Stores nothing itself. The row goes to the toggle callback, and the new check mark shows once
// the changed set has been listed again.
bool LayerListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable) || !toggle_) return false;
  // The callback flips the layer instead of setting a state, so a value that is already shown has
  // to end here or it would be turned round.
  if (value.toInt() == data(index, Qt::CheckStateRole).toInt()) return true;
  // The change can come back as a model reset before this returns, so `index` must not be used
  // after the call.
  toggle_(index.row());
  return true;
}

LayerPane::LayerPane(Shell& shell, QWidget* parent) : DocumentPane(shell, parent), list_(new QListView) {
  list_->setObjectName("layers");
  list_->setModel(&model_);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // A check mark can be clicked on a row that isn't the chosen one, and `ToggleLayer` acts on the
  // chosen row: choose it first.
  model_.SetToggle([this](int row) {
    list_->setCurrentIndex(model_.index(row));
    ToggleLayer();
  });
  const auto button = [this](const char* name, const char* key, auto action) {
    auto* made = new QPushButton(Tr(key));
    made->setObjectName(name);
    connect(made, &QPushButton::clicked, this, action);
    return made;
  };
  add_ = button("addLayer", "ids_addlayer", &LayerPane::AddLayer);
  // A pointer to `RemoveLayer` would lose its default argument, so a lambda makes the call, which
  // asks before it removes.
  remove_ = button("removeLayer", "ids_cmdremovelayer", [this] { RemoveLayer(); });
  rename_ = button("renameLayer", "ids_renamelayer", &LayerPane::RenameLayer);
  toggle_ = button("toggleLayer", "ids_togglelayer", &LayerPane::ToggleLayer);
  current_ = button("currentLayer", "ids_currentlayer", &LayerPane::MakeCurrent);
  clearObjects_ = button("clearObjects", "ids_cmdclearobjects", [this] { Clear(What::Objects); });
  clearLayers_ = button("clearLayers", "ids_cmdclearlayers", [this] { Clear(What::Layers); });
  // Three to a row, so that the pane stays as narrow as the panes it shares the side with.
  constexpr int kButtonsPerRow = 3;
  auto* buttons = new QGridLayout;
  const std::array row = {add_, rename_, remove_, toggle_, current_, clearObjects_, clearLayers_};
  // The fifth button, i = 4, lands in row 1, column 1; the seventh stands alone in row 2.
  for (int i = 0; i < std::ssize(row); ++i) buttons->addWidget(row[i], i / kButtonsPerRow, i % kButtonsPerRow);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addLayout(buttons);
  // The selection model is created by `setModel`, so this has to come after it. Giving the list
  // another model would leave the connection on the old selection.
  connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateButtons(); });
  connect(list_, &QListView::doubleClicked, this, [this] { MakeCurrent(); });
  list_->installEventFilter(this);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_, &QListView::customContextMenuRequested, this, &LayerPane::ShowMenu);
  // Gives the list and the buttons a valid state before the first call of `Follow`.
  Fill();
}

bool LayerPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched != list_ || event->type() != QEvent::KeyPress) return DocumentPane::eventFilter(watched, event);
  const auto& key = static_cast<const QKeyEvent&>(*event);
  // With the picture's row or no row chosen, the key goes on to the list. The current layer's row
  // does reach `RemoveLayer`, which tells the user why that layer stays.
  if (key.key() != Qt::Key_Delete || SelectedRow() < 1) return false;
  // Shift+Delete removes without asking, as it does with objects.
  RemoveLayer(key.modifiers() & Qt::ShiftModifier ? Asking::No : Asking::Yes);
  return true;
}

// Compares the names that layers own, not the numbers that unnamed ones show, and an empty name
// never counts as taken. For a new layer `except` is -1, which matches no index. The question is
// put only when the name is taken, so a false result means either that it is free or that the user
// accepts it twice.
bool LayerPane::NameTaken(const LayerSet& set, const QString& name, int except) {
  bool taken = !name.isEmpty() && name == Tr("ids_layerbackground");
  for (int i = 0; i < set.LayerCount(); ++i) taken |= i != except && !name.isEmpty() && set.LayerAt(i).Name() == name;
  // Return keeps the names apart.
  return taken && !ConfirmIrreversible(Tr("ids_layersamename"));
}

// Without a document there is nothing to connect to, but `Fill` still has to run to empty the
// list.
void LayerPane::Follow(ImageDocument* document) {
  if (document) Connect(&ImageDocument::LayersChanged, [this] { Fill(); });
  Fill();
}

void LayerPane::Fill() {
  // Read before the model is reset, which forgets it.
  const int row = SelectedRow();
  // A picture without layers lists itself alone.
  std::shared_ptr<const LayerSet> layers;
  if (Document() && Document()->HasImage()) {
    layers = Document()->AnnotationAs<LayerSet>(kMeasureLayers);
    // This empty set serves the list only and isn't given to the document, so looking at a picture
    // adds no layers to it.
    if (!layers) layers = EditableLayers(*Document());
  }
  model_.SetLayers(std::move(layers));
  const int rows = model_.rowCount();
  // Keeps the chosen row where it can. Row 4 becomes row 3 when only four rows are left, and no
  // row (-1) becomes the picture's row 0.
  if (rows > 0) list_->setCurrentIndex(model_.index(std::clamp(row, 0, rows - 1)));
  // Called directly because an emptied list chooses no row, and so `currentChanged` doesn't call
  // it.
  UpdateButtons();
}

void LayerPane::UpdateButtons() {
  const auto& set = model_.Layers();
  const int row = SelectedRow();
  const int layer = row - 1;  // -1: the picture's own row, which stands for no current layer
  const bool chosen = set && layer >= 0 && layer < set->LayerCount();
  // Also true for the picture's row when no layer is current, since both sides are then -1; "make
  // current" is disabled there as well.
  const bool current = set && row >= 0 && layer == set->CurrentIndex();
  add_->setEnabled(Document() && Document()->HasImage());
  rename_->setEnabled(chosen);
  // The layer that receives new objects is always shown, and stays.
  remove_->setEnabled(chosen && !current);
  toggle_->setEnabled(chosen && !current);
  current_->setEnabled(set && row >= 0 && !current);
  clearObjects_->setEnabled(set && set->CountObjects() > 0);
  clearLayers_->setEnabled(set && set->LayerCount() > 0);
}

void LayerPane::Clear(What what) {
  if (!Document() || !model_.Layers()) return;
  // Asked before the copy is made, so a refusal leaves nothing to undo.
  if (!Confirm(Tr(what == What::Objects ? "ids_layerclearobj" : "ids_layerclear"))) return;
  std::shared_ptr<LayerSet> set = Editable();
  if (what == What::Objects) {
    // The handles are gathered first, so that deleting can't disturb the counts and positions that
    // the loops run on.
    std::vector<ObjectHandle> objects;
    for (int i = 0; i < set->LayerCount(); ++i) {
      for (int j = 0; j < set->LayerAt(i).Count(); ++j) objects.push_back(set->LayerAt(i).HandleAt(j));
    }
    for (const ObjectHandle object : objects) set->DeleteObject(object);
    return Apply(std::move(set), "ids_cmdclearobjects", SelectedRow());
  }
  // The magnification name is the picture's, and scale bars drawn later still show it.
  const QString magnification = set->MagnificationName();
  set->DeleteAllLayers();
  set->SetMagnificationName(magnification);
  // Only the picture's row is left to choose.
  Apply(std::move(set), "ids_cmdclearlayers", 0);
}

// Gives -1 when no row is chosen. Callers that subtract one for the layer then get -2, so a test
// for `layer < 0` covers this case and the picture's row together.
int LayerPane::SelectedRow() const { return list_->currentIndex().isValid() ? list_->currentIndex().row() : -1; }

// Needs a document: each caller checks `Document()` before it comes here.
std::shared_ptr<LayerSet> LayerPane::Editable() const { return EditableLayers(*Document()); }

// The last step of every command that changes layers. The set is given away here, so callers take
// whatever they need from it, such as a new layer's row, beforehand.
void LayerPane::Apply(std::shared_ptr<LayerSet> set, const char* undoKey, int selectRow) {
  Document()->SetAnnotation(kMeasureLayers, std::move(set), PlainText(Tr(undoKey)));
  // The range is that of the model after the document's change: the row of a layer just added
  // exists only once `Fill` has listed the new set.
  if (selectRow >= 0 && selectRow < model_.rowCount()) list_->setCurrentIndex(model_.index(selectRow));
  // The row may be the same as before while the current layer or its objects are not, so the
  // buttons can't rely on a change of row.
  UpdateButtons();
}

void LayerPane::AddLayer() {
  if (!Document() || !Document()->HasImage()) return;
  std::shared_ptr<LayerSet> set = Editable();
  // A layer left without a name of its own shows its number, which follows it as layers before it go.
  const std::optional<QString> name =
      AskName(this, {.title = Tr("ids_newlayer"), .maxLength = kMaxLayerName, .required = false});
  // A cancelled dialog gives no value, while OK on an empty field gives an empty name, which is
  // accepted. Leaving here simply drops the copy.
  if (!name || NameTaken(*set, *name, -1)) return;
  set->AddLayer(*name);
  // The count after adding is the last row: with two layers before, it is now 3, and row 3 is the
  // third layer. It is read before the set is moved away.
  const int row = set->LayerCount();
  Apply(std::move(set), "ids_addlayer", row);
}

void LayerPane::RemoveLayer(Asking asking) {
  const int row = SelectedRow();
  const int layer = row - 1;
  if (!Document() || layer < 0) return;
  std::shared_ptr<LayerSet> set = Editable();
  // Asked only of a layer that can go, so that a refusal is said instead.
  const bool removable = layer < set->LayerCount() && layer != set->CurrentIndex();
  if (removable && asking == Asking::Yes && !Confirm(Tr("ids_removelayer"))) return;
  // The set itself decides whether the layer may go. On a refusal the copy is dropped, and the
  // document gets no undo step.
  switch (set->DeleteLayer(layer)) {
    // Chooses the row above the removed one: removing row 3 chooses row 2, and removing row 1
    // chooses the picture.
    case LayerRefusal::None: return Apply(std::move(set), "ids_cmdremovelayer", std::max(0, row - 1));
    case LayerRefusal::NoLayers: return ShowInformation(Tr("ids_only1layer"));
    case LayerRefusal::CurrentLayer: return ShowInformation(Tr("ids_removecurrent"));
    case LayerRefusal::OutOfRange: return;
  }
}

void LayerPane::RenameLayer() {
  const int row = SelectedRow();
  const int layer = row - 1;
  if (!Document() || layer < 0) return;
  std::shared_ptr<LayerSet> set = Editable();
  if (layer >= set->LayerCount()) return;
  // The layer's own name, not the number a layer without one shows: OK on that would fix the number as its name. An
  // emptied name numbers the layer again.
  const std::optional<QString> name = AskName(this, {.title = PlainText(Tr("ids_renamelayer")),
                                                     .name = set->LayerAt(layer).Name(),
                                                     .maxLength = kMaxLayerName,
                                                     .required = false});
  // The order matters: an unchanged name ends here before the user could be asked about a
  // duplicate, and the copy is renamed only after that question. A rename that the set refuses
  // makes no undo step either.
  if (!name || *name == set->LayerAt(layer).Name() || NameTaken(*set, *name, layer) ||
      !set->RenameLayer(layer, *name)) {
    return;
  }
  Apply(std::move(set), "ids_renamelayer", row);
}

void LayerPane::ToggleLayer() {
  const int row = SelectedRow();
  if (!Document() || row < 1) return;
  std::shared_ptr<LayerSet> set = Editable();
  // A toggle that the set refuses makes no undo step.
  if (set->ToggleLayerVisible(row - 1)) Apply(std::move(set), "ids_togglelayer", row);
}

void LayerPane::MakeCurrent() {
  const int row = SelectedRow();
  const int layer = row - 1;  // the picture's own row leaves no layer current
  if (!Document() || row < 0) return;
  std::shared_ptr<LayerSet> set = Editable();
  // Choosing what is already current, including the picture when no layer is, must not add an
  // empty undo step.
  if (layer >= set->LayerCount() || layer == set->CurrentIndex()) return;
  set->SetCurrentLayer(layer);
  Apply(std::move(set), "ids_currentlayer", row);
}

void LayerPane::ShowMenu(QPoint at) {
  const QModelIndex row = list_->indexAt(at);
  // The commands act on the chosen row, which the click chooses.
  if (row.isValid()) list_->setCurrentIndex(row);
  // A click below the last row hits no index and gets the menu for no row, where adding a layer is
  // still possible.
  std::unique_ptr<QMenu> menu = RowMenu(row.isValid() ? row.row() : -1);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // `popup` returns while the menu is still open, so the pointer has to let go of it; the
  // attribute set above deletes the menu when it closes.
  menu.release()->popup(list_->viewport()->mapToGlobal(at));
}

// `row` only decides which items are enabled. The actions work on the list's chosen row, so a
// caller has to choose the same row first, as `ShowMenu` does.
std::unique_ptr<QMenu> LayerPane::RowMenu(int row) {
  const auto& set = model_.Layers();
  const int layers = set ? set->LayerCount() : 0;
  const bool layerRow = row >= 1 && row <= layers;
  auto menu = std::make_unique<QMenu>(this);
  const auto item = [this, &menu](const char* key, bool enabled, auto action) {
    QAction* made = menu->addAction(Tr(key), this, action);
    made->setEnabled(enabled && Document() && Document()->HasImage());
  };
  item("ids_addlayer", true, &LayerPane::AddLayer);
  // `set` can be used without a check here because `layerRow` is true only when there is a set
  // with layers.
  item("ids_cmdremovelayer", layerRow && row - 1 != set->CurrentIndex(), [this] { RemoveLayer(); });
  menu->addSeparator();
  item("ids_currentlayer", set && row >= 0 && row <= layers, &LayerPane::MakeCurrent);
  item("ids_togglelayer", layerRow, &LayerPane::ToggleLayer);
  item("ids_cmdlayermanage", layers > 0, &LayerPane::ManageVisibility);
  menu->addSeparator();
  item("ids_renamelayer", layerRow, &LayerPane::RenameLayer);
  return menu;
}

void LayerPane::ManageVisibility() {
  if (!Document() || !model_.Layers() || model_.Layers()->LayerCount() == 0) return;
  // The dialog shows the listed set, and the copy is made only after OK. Without a difference
  // there is no undo step.
  const std::optional<std::vector<bool>> shown = AskLayerVisibility(this, *model_.Layers());
  if (!shown) return;
  std::shared_ptr<LayerSet> set = Editable();
  if (ApplyLayerVisibility(*set, *shown)) Apply(std::move(set), "ids_layermanage", SelectedRow());
}

std::optional<int> AskLayerChoice(QWidget* parent, const LayerSet& set, const QString& title, LayerChoice choice) {
  QDialog dialog(parent);
  dialog.setWindowTitle(title);
  auto* layers = new QComboBox(&dialog);
  // The picture itself stands for no current layer, as its row in the pane does.
  const int first = choice == LayerChoice::Current ? 1 : 0;
  if (first) layers->addItem(Tr("ids_layerbackground"));
  for (int i = 0; i < set.LayerCount(); ++i) layers->addItem(LayerDisplayName(set, i));
  // For `Current`, the entries run one ahead of the layers: current layer 1 preselects entry 2,
  // and no current layer (-1) preselects the picture's entry 0.
  layers->setCurrentIndex(first ? set.CurrentIndex() + 1 : 0);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(layers);
  layout->addWidget(MakeDialogButtons(dialog));
  if (dialog.exec() != QDialog::Accepted || layers->currentIndex() < 0) return std::nullopt;
  // Takes the extra entry off again: entry 2 gives layer 1, and the picture gives -1, which is an
  // answer and not the same as cancelling.
  return layers->currentIndex() - first;
}

// A row outside the list is ignored, and the earlier choice stays.
void LayerPane::ChooseRow(int row) {
  if (row >= 0 && row < model_.rowCount()) list_->setCurrentIndex(model_.index(row));
}

void RegisterLayerPane(Shell& shell) {
  shell.AddPane({.id = "layers",
                 .title = "ids_panelayers",
                 .icon = "measure-layers",
                 .modes = Modes::Microscopy,
                 .create = [&shell](QWidget* parent) { return new LayerPane(shell, parent); }});
  // The image view's layer commands are the pane's, acting on a layer that a dialog chooses or on the current one.
  const auto pane = [&shell] { return shell.MainWindow()->findChild<LayerPane*>(); };
  // Looked up anew at each call, as the active picture changes while the commands stay. The
  // lambdas are captured by value because they outlive this function; the shell is held by
  // reference and has to outlive the commands.
  const auto layers = [&shell] { return ActiveLayers(shell); };
  const auto hasLayers = [layers] {
    const auto set = layers();
    return set && set->LayerCount() > 0;
  };
  // The action takes no arguments and works on the chosen row, so the row is set first.
  // `RemoveLayerAsked` exists to fit this signature, which `RemoveLayer` with its parameter
  // doesn't.
  const auto choose = [&shell, pane, layers](const char* titleKey, LayerChoice choice, void (LayerPane::*action)()) {
    const auto set = layers();
    LayerPane* shown = pane();
    if (!set || !shown) return;
    if (const std::optional<int> layer = AskLayerChoice(shell.MainWindow(), *set, PlainText(Tr(titleKey)), choice)) {
      // From layer index to row: layer 0 is row 1, and -1 is the picture's row 0.
      shown->ChooseRow(*layer + 1);
      (shown->*action)();
    }
  };
  const struct {
    const char* id;
    const char* text;
    std::function<void()> run;
    std::function<bool()> enabled;
  } kCommands[] = {
      {"layer.new", "ids_cmdlayernew",
       [pane] {
         if (LayerPane* shown = pane()) shown->AddLayer();
       },
       [&shell] { return shell.ActiveDocument() && shell.ActiveDocument()->HasImage(); }},
      {"layer.remove", "ids_cmdlayerremove",
       [choose] { choose("ids_layerremovedlg", LayerChoice::Remove, &LayerPane::RemoveLayerAsked); }, hasLayers},
      {"layer.current", "ids_cmdlayercurrent",
       [choose] { choose("ids_layercurrentdlg", LayerChoice::Current, &LayerPane::MakeCurrent); }, hasLayers},
      {"layer.manage", "ids_cmdlayermanage",
       [pane] {
         if (LayerPane* shown = pane()) shown->ManageVisibility();
       },
       hasLayers},
      {"layer.rename", "ids_cmdlayerrename",
       [pane, layers] {
         const auto set = layers();
         LayerPane* shown = pane();
         // This command asks for no layer but renames the current one, so it has nothing to do
         // when there is none.
         if (!set || !shown || set->CurrentIndex() < 0) return;
         shown->ChooseRow(set->CurrentIndex() + 1);
         shown->RenameLayer();
       },
       [layers] {
         const auto set = layers();
         return set && set->CurrentIndex() >= 0;
       }},
  };
  for (const auto& command : kCommands) {
    shell.AddCommand({.id = command.id,
                      .text = command.text,
                      .group = "measure.layer",
                      .modes = Modes::Microscopy,
                      .run = command.run,
                      .enabled = command.enabled});
  }
}

}  // namespace skylarq
