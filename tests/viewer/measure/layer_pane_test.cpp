/*
 * Drives the layer pane of a running shell through its methods, buttons, list rows and dialogs,
 * then checks the result in the layer set kept as an annotation of the active document. Answers to
 * dialogs are queued on `dialogs` before the call that opens them, in the order the dialogs will
 * appear. A name prompt may therefore be followed by the answer to a question about that name. The
 * list has one row more than there are layers, so row and layer indices differ by one, and index
 * -1 stands for the picture. Undo goes through the document, and the pane is expected to follow
 * it.
 */
#include "viewer/measure/layer_pane.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

#include "tests/viewer/formats/test_images.h"
#include "tests/viewer/support/shell/shell_test.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/creation_tools.h"
#include "viewer/measure/layer_overlay.h"
#include "viewer/measure/measure_layers.h"
#include "viewer/measure/model/point.h"
#include "viewer/view/image_commands.h"
#include "viewer/widgets/name_dialog.h"

namespace skylarq {
namespace {

// The constructor opens a plain still image without layers, so each test adds the layers it needs.
// The pane is looked up last, because it is a child of the main window that the started shell
// provides; findChild gives null if it is missing.
class LayerPaneTest : public ShellTest {
 protected:
  LayerPaneTest() {
    StartShell({RegisterImageView, RegisterMeasureLayers, RegisterMeasureCanvas});
    shell->OpenImageWindow({.image = Share(NoiseImage(64, 48, {24}))});
    pane = shell->MainWindow()->findChild<LayerPane*>();
  }

  // Must be called before the action that prompts. The name is captured by value because the
  // handler runs later, when the dialog is open.
  void Answer(const QString& name) {
    dialogs.Then([name](QDialog& dialog) {
      dialog.findChild<QLineEdit*>()->setText(name);
      dialog.accept();
    });
  }

  /// The list's first row is the picture's own; the layers follow.
  void Choose(int layer) { pane->List().setCurrentIndex(pane->List().model()->index(layer + 1, 0)); }
  // Takes a layer index, not a row: layer 0 is row 1, and -1 gives row 0, the picture.
  QModelIndex RowOf(int layer) const { return pane->List().model()->index(layer + 1, 0); }
  QPushButton& Button(const char* name) const { return *pane->findChild<QPushButton*>(name); }
  // Asks the document afresh on every call, so a check made after an edit or an Undo sees the set
  // that is in force then.
  std::shared_ptr<const LayerSet> Layers() const {
    return shell->ActiveDocument()->AnnotationAs<LayerSet>(kMeasureLayers);
  }

  LayerPane* pane = nullptr;
};

// A running live stitching has no picture to lay objects on; once it stops, its panorama lists itself, and layers
// may be added, without switching windows.
TEST_F(LayerPaneTest, FillsWhenALiveStitchingInTheActiveWindowStops) {
  ASSERT_TRUE(pane);
  shell->OpenImageWindow({.image = Share(NoiseImage(64, 48, {24})), .kind = FrameKind::LiveStitch});
  QCoreApplication::processEvents();
  // The same document is kept across the change of kind below, which shows that the pane refills
  // without another window being opened.
  const DocumentPtr live = shell->ActiveDocument();
  ASSERT_EQ(live->Kind(), FrameKind::LiveStitch);
  EXPECT_EQ(pane->List().model()->rowCount(), 0);
  EXPECT_FALSE(Button("addLayer").isEnabled());

  live->SetKind(FrameKind::Image);
  EXPECT_EQ(pane->List().model()->rowCount(), 1) << "the panorama's own row";
  EXPECT_TRUE(Button("addLayer").isEnabled());
}

TEST_F(LayerPaneTest, AddsHidesAndRenamesLayersAndKeepsTheCurrentOneShown) {
  ASSERT_TRUE(pane);
  Answer("A");
  pane->AddLayer();
  Answer("B");
  pane->AddLayer();
  ASSERT_TRUE(Layers());
  ASSERT_EQ(Layers()->LayerCount(), 2);
  EXPECT_EQ(Layers()->CurrentIndex(), 1) << "a new layer is the current one";
  EXPECT_EQ(RowOf(1).data().toString(), "B");

  // B was added last and is current, so A may be hidden and, further down, removed.
  Choose(0);
  pane->ToggleLayer();
  EXPECT_FALSE(Layers()->LayerAt(0).IsVisible());
  EXPECT_EQ(RowOf(0).data(Qt::CheckStateRole), Qt::Unchecked);
  Answer("A2");
  pane->RenameLayer();
  EXPECT_EQ(Layers()->LayerAt(0).Name(), "A2");

  Choose(1);
  EXPECT_FALSE(Button("toggleLayer").isEnabled());
  EXPECT_FALSE(Button("removeLayer").isEnabled());
  pane->ToggleLayer();
  EXPECT_TRUE(Layers()->LayerAt(1).IsVisible()) << "the current layer cannot be hidden";
  // Any dialog the call opens is accepted, so the layer staying can't be put down to a declined
  // question.
  dialogs.Then([](QDialog& dialog) { dialog.accept(); });
  pane->RemoveLayer();
  EXPECT_EQ(Layers()->LayerCount(), 2) << "nor removed";

  Choose(0);
  dialogs.Press("No");
  pane->RemoveLayer();
  EXPECT_EQ(Layers()->LayerCount(), 2) << "declined";
  dialogs.Press("Yes");
  pane->RemoveLayer();
  EXPECT_EQ(Layers()->LayerCount(), 1);
  // The undone removal brings A back, and the list has three rows again: the picture, A and B.
  shell->ActiveDocument()->Undo();
  EXPECT_EQ(Layers()->LayerCount(), 2);
  EXPECT_EQ(pane->List().model()->rowCount(), 3) << "the pane follows the document";

  // Delete on the list asks too, Shift+Delete does not.
  Choose(0);
  // The key goes straight to the list with no answer queued, so the count can drop only if the
  // removal needs none.
  QKeyEvent shiftDelete(QEvent::KeyPress, Qt::Key_Delete, Qt::ShiftModifier);
  QCoreApplication::sendEvent(&pane->List(), &shiftDelete);
  EXPECT_EQ(Layers()->LayerCount(), 1);
}

TEST_F(LayerPaneTest, ANewLayerLeftWithoutANameShowsItsNumberAsTheLayersAroundItChange) {
  ASSERT_TRUE(pane);
  Answer("A");
  pane->AddLayer();
  for (int i = 0; i < 2; ++i) {
    dialogs.Then([](QDialog& dialog) {
      EXPECT_TRUE(dialog.findChild<QLineEdit*>()->text().isEmpty()) << "the prompt offers no name";
      dialog.accept();
    });
    pane->AddLayer();
  }
  // The layers are now A and two with empty stored names. The label comes from the place: index 2
  // reads as number 3, and once A is gone the same layer is at index 1 and reads as number 2.
  ASSERT_EQ(Layers()->LayerCount(), 3);
  EXPECT_TRUE(Layers()->LayerAt(1).Name().isEmpty());
  EXPECT_EQ(RowOf(2).data().toString(), Tr("ids_layernumber", 3));
  Choose(0);
  dialogs.Press("Yes");
  pane->RemoveLayer();
  ASSERT_EQ(Layers()->LayerCount(), 2);
  EXPECT_EQ(RowOf(0).data().toString(), Tr("ids_layernumber", 1)) << "numbered by its place";
  EXPECT_EQ(RowOf(1).data().toString(), Tr("ids_layernumber", 2));
  // Every queued answer has been used, and the second empty name needed no further one, so two
  // unnamed layers don't count as sharing a name.
  EXPECT_TRUE(dialogs.IsDone()) << "no question of a name taken";
}

// Renaming offers the layer's own name, so that OK on a numbered layer leaves it numbered, and an emptied name
// numbers it again.
TEST_F(LayerPaneTest, RenamingStartsFromTheLayersOwnNameAndMayClearIt) {
  ASSERT_TRUE(pane);
  Answer("");
  pane->AddLayer();
  Choose(0);
  // The text "=" means leave the offered name as it is. OK is clicked rather than the dialog
  // accepted, so that a disabled button is noticed; in that case the dialog is rejected, which
  // lets RenameLayer return.
  const auto pressOk = [this](const QString& typed) {
    dialogs.Then([typed](QDialog& dialog) {
      auto* edit = dialog.findChild<QLineEdit*>();
      if (typed != "=") edit->setText(typed);
      QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
      EXPECT_TRUE(ok->isEnabled()) << "with \"" << edit->text().toStdString() << "\"";
      if (ok->isEnabled()) return ok->click();
      dialog.reject();
    });
  };
  // Starts as "?" so that an empty offer can be told from a handler that never ran.
  QString offered = "?";
  dialogs.Then([&offered](QDialog& dialog) {
    offered = dialog.findChild<QLineEdit*>()->text();
    dialog.reject();
  });
  pane->RenameLayer();
  EXPECT_EQ(offered, "") << "its own name, not its number";
  pressOk("=");
  pane->RenameLayer();
  EXPECT_TRUE(Layers()->LayerAt(0).Name().isEmpty()) << "OK on what was offered changes nothing";
  pressOk("A");
  pane->RenameLayer();
  EXPECT_EQ(Layers()->LayerAt(0).Name(), "A");
  pressOk("");
  pane->RenameLayer();
  EXPECT_TRUE(Layers()->LayerAt(0).Name().isEmpty());
  EXPECT_EQ(RowOf(0).data().toString(), Tr("ids_layernumber", 1)) << "numbered again";
  EXPECT_TRUE(dialogs.IsDone()) << "no question for an empty name";
}

TEST_F(LayerPaneTest, TheLayerMenuActsOnTheLayerItsDialogChooses) {
  for (const char* name : {"A", "B", "C"}) {
    Answer(name);
    RunCommand("layer.new");
  }
  ASSERT_EQ(Layers()->LayerCount(), 3);
  // The index is that of the box, which equals the layer index only in the remove dialog, where
  // the picture isn't listed.
  const auto chooseLayer = [this](int layer) {
    dialogs.Then([layer](QDialog& dialog) {
      dialog.findChild<QComboBox*>()->setCurrentIndex(layer);
      dialog.accept();
    });
  };
  // The current layer's dialog offers the picture first, for no current layer, and starts at the current layer; the
  // remove dialog offers the layers alone and starts at the first.
  QStringList offered;
  int startsAt = -1;
  // Builds a handler that records the entries and the starting index before it changes the
  // selection. What `choose` means depends on the dialog: 1 is layer 0 (A) under layer.current,
  // but layer 1 (B) under layer.remove.
  const auto look = [&offered, &startsAt](int choose) {
    return [&offered, &startsAt, choose](QDialog& dialog) {
      auto* box = dialog.findChild<QComboBox*>();
      offered.clear();
      for (int i = 0; i < box->count(); ++i) offered << box->itemText(i);
      startsAt = box->currentIndex();
      box->setCurrentIndex(choose);
      dialog.accept();
    };
  };
  dialogs.Then(look(1));
  RunCommand("layer.current");
  EXPECT_EQ(offered, QStringList({Tr("ids_layerbackground"), "A", "B", "C"}));
  // C is layer 2, and the picture's entry before the layers moves it to 3.
  EXPECT_EQ(startsAt, 3) << "the current layer, C";
  EXPECT_EQ(Layers()->CurrentIndex(), 0);
  dialogs.Then(look(0));
  RunCommand("layer.current");
  EXPECT_EQ(Layers()->CurrentIndex(), -1) << "the picture itself";
  // Makes A current again, which the removal of B and the rename below both rely on.
  dialogs.Then(look(1));
  RunCommand("layer.current");
  EXPECT_EQ(startsAt, 0) << "no current layer";
  dialogs.Then(look(1));
  dialogs.Press("Yes");
  RunCommand("layer.remove");
  EXPECT_EQ(offered, QStringList({"A", "B", "C"}));
  EXPECT_EQ(startsAt, 0);
  ASSERT_EQ(Layers()->LayerCount(), 2);
  EXPECT_EQ(Layers()->LayerAt(1).Name(), "C");
  // One answer is enough here: the rename asks for a name but not for a layer.
  Answer("First");
  RunCommand("layer.rename");
  EXPECT_EQ(Layers()->LayerAt(0).Name(), "First") << "the current layer";
  chooseLayer(0);
  dialogs.Then([](QDialog& dialog) { dialog.accept(); });
  RunCommand("layer.remove");
  EXPECT_EQ(Layers()->LayerCount(), 2) << "the current layer stays";
}

TEST_F(LayerPaneTest, TheCheckMarkHidesALayerButNotTheCurrentOne) {
  Answer("A");
  pane->AddLayer();
  Answer("B");
  pane->AddLayer();
  QAbstractItemModel& model = *pane->List().model();
  EXPECT_TRUE(model.setData(RowOf(0), Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_FALSE(Layers()->LayerAt(0).IsVisible());
  EXPECT_EQ(RowOf(0).data(Qt::CheckStateRole), Qt::Unchecked);
  EXPECT_FALSE(model.setData(RowOf(1), Qt::Unchecked, Qt::CheckStateRole)) << "the current layer";
  EXPECT_TRUE(Layers()->LayerAt(1).IsVisible());
  EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable) << "the picture's own row";
  // A single Undo shows A again, so the refused change to B left no step of its own.
  shell->ActiveDocument()->Undo();
  EXPECT_TRUE(Layers()->LayerAt(0).IsVisible());
}

TEST_F(LayerPaneTest, ThePicturesOwnRowStandsForNoCurrentLayer) {
  ASSERT_EQ(pane->List().model()->rowCount(), 1) << "a picture without layers lists itself";
  EXPECT_EQ(RowOf(-1).data().toString(), Tr("ids_layerbackground"));
  // Bold marks the current row; the mark moves to a layer when one is added and returns with
  // MakeCurrent.
  EXPECT_TRUE(RowOf(-1).data(Qt::FontRole).value<QFont>().bold());
  Answer("A");
  pane->AddLayer();
  EXPECT_FALSE(RowOf(-1).data(Qt::FontRole).value<QFont>().bold());

  Choose(-1);
  EXPECT_FALSE(Button("removeLayer").isEnabled());
  EXPECT_FALSE(Button("renameLayer").isEnabled());
  ASSERT_TRUE(Button("currentLayer").isEnabled());
  pane->MakeCurrent();
  EXPECT_EQ(Layers()->CurrentIndex(), -1);
  EXPECT_TRUE(RowOf(-1).data(Qt::FontRole).value<QFont>().bold());
  EXPECT_FALSE(Button("currentLayer").isEnabled());
  Choose(0);
  EXPECT_TRUE(Button("removeLayer").isEnabled()) << "no layer is current";
}

TEST_F(LayerPaneTest, EveryObjectOrEveryLayerGoesAfterAQuestionAndTheMagnificationStays) {
  Answer("A");
  pane->AddLayer();
  EXPECT_FALSE(Button("clearObjects").isEnabled()) << "nothing to empty";
  shell->ActiveDocument()->SetResolution(1e6, "10X");
  // The set is filled apart from the document and takes effect with SetAnnotation. Each of the two
  // layers gets a point, so a count of 0 later proves that clearing reaches beyond the current
  // layer.
  auto set = EditableLayers(*shell->ActiveDocument());
  set->AddLayer("B");
  for (int i = 0; i < 2; ++i) {
    set->SetCurrentLayer(i);
    std::unique_ptr<Mobj> point = std::make_unique<PointMobj>(QPoint(10, 10));
    set->AddToCurrentLayer(point);
  }
  shell->ActiveDocument()->SetAnnotation(kMeasureLayers, set, "Points");
  ASSERT_TRUE(Button("clearObjects").isEnabled());

  dialogs.Press("No");
  pane->Clear(LayerPane::What::Objects);
  EXPECT_EQ(Layers()->CountObjects(), 2);
  dialogs.Press("Yes");
  pane->Clear(LayerPane::What::Objects);
  EXPECT_EQ(Layers()->CountObjects(), 0);
  EXPECT_EQ(Layers()->LayerCount(), 2) << "the layers stay";

  dialogs.Press("Yes");
  pane->Clear(LayerPane::What::Layers);
  EXPECT_EQ(Layers()->LayerCount(), 0);
  // The magnification name is read from the layer set, so the set has to remain, empty, after its
  // layers are gone.
  EXPECT_EQ(Layers()->MagnificationName(), "10X");
  EXPECT_FALSE(Button("clearLayers").isEnabled());
  shell->ActiveDocument()->Undo();
  EXPECT_EQ(Layers()->LayerCount(), 2);
}

TEST_F(LayerPaneTest, ANameThatAnotherLayerHasIsTakenOnlyWhenTheUserSaysSo) {
  Answer("A");
  pane->AddLayer();
  Answer("A");
  dialogs.Press("No");
  pane->AddLayer();
  EXPECT_EQ(Layers()->LayerCount(), 1);
  // Return in the question keeps the names apart.
  Answer("A");
  // Clicks whatever button is the default, as Return would. If the dialog is no message box or has
  // no default, it is rejected so that AddLayer can return.
  dialogs.Then([](QDialog& dialog) {
    auto* question = qobject_cast<QMessageBox*>(&dialog);
    QAbstractButton* chosen = question ? question->defaultButton() : nullptr;
    EXPECT_TRUE(chosen && chosen == question->button(QMessageBox::No));
    if (chosen) return chosen->click();
    dialog.reject();
  });
  pane->AddLayer();
  EXPECT_EQ(Layers()->LayerCount(), 1);
  Answer("B");
  pane->AddLayer();
  Choose(1);
  Answer("A");
  dialogs.Press("No");
  pane->RenameLayer();
  EXPECT_EQ(Layers()->LayerAt(1).Name(), "B");
  Answer("A");
  dialogs.Press("Yes");
  pane->RenameLayer();
  EXPECT_EQ(Layers()->LayerAt(1).Name(), "A");
  // Two refused additions, one refused rename and one accepted rename make four questions; adding
  // the first A and adding B raised none.
  EXPECT_EQ(dialogs.Messages().count(Tr("ids_layersamename")), 4);
}

TEST_F(LayerPaneTest, TheRowMenuEnablesWhatCanActOnTheRow) {
  for (const char* name : {"A", "B", "C"}) {
    Answer(name);
    pane->AddLayer();
  }
  Choose(1);
  pane->MakeCurrent();
  // Rows: -1 none, 0 the picture, then the layers A, B (current) and C.
  const auto enabled = [this](int row, const char* key) {
    const std::unique_ptr<QMenu> menu = pane->RowMenu(row);
    const auto actions = menu->actions();
    const auto found = std::ranges::find(actions, Tr(key), &QAction::text);
    EXPECT_NE(found, actions.end()) << key;
    return found != actions.end() && (*found)->isEnabled();
  };
  const struct {
    const char* key;
    std::array<bool, 5> rows;  // no row, the picture, A, B, C
  } cases[] = {
      {"ids_addlayer", {true, true, true, true, true}},      {"ids_cmdremovelayer", {false, false, true, false, true}},
      {"ids_currentlayer", {false, true, true, true, true}}, {"ids_togglelayer", {false, false, true, true, true}},
      {"ids_renamelayer", {false, false, true, true, true}}, {"ids_cmdlayermanage", {true, true, true, true, true}},
  };
  for (const auto& c : cases) {
    // Rows start at -1, hence the shift by one: for ids_cmdremovelayer, row 2 is B and reads
    // rows[3], which is false because B is current.
    for (int row = -1; row <= 3; ++row) EXPECT_EQ(enabled(row, c.key), c.rows[row + 1]) << c.key << " row " << row;
  }
}

TEST_F(LayerPaneTest, TheVisibilityDialogShowsAndHidesEveryLayerButTheCurrentOneAtOnce) {
  for (const char* name : {"A", "B", "C"}) {
    Answer(name);
    pane->AddLayer();
  }
  Choose(1);
  pane->MakeCurrent();
  // A double click on a row's name changes its box; the current layer's stays.
  const auto flip = [this](const std::vector<int>& rows, bool accept) {
    dialogs.Then([rows, accept](QDialog& dialog) {
      auto& table = *dialog.findChild<QTableWidget*>("layerVisibility");
      EXPECT_EQ(table.rowCount(), 3);
      for (const int row : rows) emit table.itemDoubleClicked(table.item(row, 2));
      accept ? dialog.accept() : dialog.reject();
    });
    pane->ManageVisibility();
  };
  const auto shown = [this] {
    std::vector<bool> visible;
    for (int i = 0; i < Layers()->LayerCount(); ++i) visible.push_back(Layers()->LayerAt(i).IsVisible());
    return visible;
  };
  flip({0, 1, 2}, false);
  EXPECT_EQ(shown(), (std::vector{true, true, true})) << "cancelled";
  // All three rows are flipped, but B is current and stays visible, giving false, true, false.
  flip({0, 1, 2}, true);
  EXPECT_EQ(shown(), (std::vector{false, true, false}));
  flip({2}, true);
  EXPECT_EQ(shown(), (std::vector{false, true, true}));
  // Takes back only the last dialog: C is hidden again, while A stays hidden from the one before.
  shell->ActiveDocument()->Undo();
  EXPECT_EQ(shown(), (std::vector{false, true, false})) << "each dialog is one step";
}

}  // namespace
}  // namespace skylarq
