#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>

#include "tests/viewer/support/live/live_test.h"
#include "viewer/compose/compose.h"
#include "viewer/compose/composite_dialog.h"
#include "viewer/compose/composite_windows.h"
#include "viewer/compose/dye_dialogs.h"
#include "viewer/view/image_commands.h"

namespace skylarq {
namespace {

/// Three grey files of 6 x 5 whose pixels tell each other apart: 10 * row + column + 1.
class CompositeDialogTest : public LiveTest {
 protected:
  void OpenThreeFiles() {
    StartShell({RegisterImageView, RegisterCompose});
    for (const char* path : {"/data/dapi.tif", "/data/fitc.tif", "/data/tritc.tif"}) {
      ImageDib grey = ImageDib::Create(6, 5, ImageFormat{8});
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) grey.Row(y)[x] = static_cast<uint8_t>(10 * y + x + 1);
      shell->OpenImageWindow({.image = Share(std::move(grey)), .path = path});
    }
    RunCommand("image.colorcomposite");
    dialog = dynamic_cast<CompositeDialog*>(shell->Service<CompositeWindows>().Dialog());
    ASSERT_NE(dialog, nullptr);
  }

  QPushButton* Button(const QString& text) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
      if (button->text() == text) return button;
    ADD_FAILURE() << text.toStdString();
    return nullptr;
  }

  QToolButton* Arrow(Qt::ArrowType arrow) {
    for (QToolButton* button : dialog->findChildren<QToolButton*>())
      if (button->arrowType() == arrow) return button;
    return nullptr;
  }

  /// Adds the first source image with the dye of the shipped list at `dye`.
  QString AddWithDye(int dye) {
    QString name;
    dialogs.Then([&name, dye](QDialog& dyeDialog) {
      auto* const dyes = dyeDialog.findChild<QComboBox*>();
      EXPECT_GT(dyes->count(), dye) << "the shipped dyes are offered";
      dyes->setCurrentIndex(dye);
      emit dyes->activated(dye);
      name = dyes->currentText();
      dyeDialog.accept();
    });
    Button("Add")->click();
    return name;
  }

  ImageDib Composite() { return ImageDib(shell->Service<CompositeWindows>().Result()->Image()->Clone()); }

  static std::array<int, 3> Pixel(const ImageDib& image, int x, int y) {
    const uint8_t* pixel = image.Row(y) + x * 3;
    return {pixel[0], pixel[1], pixel[2]};
  }

  CompositeDialog* dialog = nullptr;
};

TEST_F(CompositeDialogTest, BuildsAndRegistersThreeDyedFiles) {
  OpenThreeFiles();
  const QString first = AddWithDye(0);
  AddWithDye(1);
  AddWithDye(2);
  ASSERT_TRUE(dialogs.IsDone());
  const CompositeSession& session = dialog->Session();
  ASSERT_EQ(session.Listed().size(), 3u);
  EXPECT_EQ(session.Channels()[0].dyeName, first);
  const DocumentPtr result = shell->Service<CompositeWindows>().Result();
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->IsImageModified());
  EXPECT_FALSE(result->CanUndo()) << "a composite makes no undo steps";
  const ImageDib before = Composite();

  // The first channel two to the right and one up; the others stay.
  dialog->Select(0);
  Arrow(Qt::RightArrow)->click();
  Arrow(Qt::RightArrow)->click();
  Arrow(Qt::UpArrow)->click();
  EXPECT_EQ(session.Channels()[0].offset, QPoint(2, 1));
  ImageDib alone = session.ExportChannel(0);
  CompositeSession unmoved = session;
  unmoved.Channels()[0].offset = {};
  const ImageDib reference = unmoved.ExportChannel(0);
  for (int y = 0; y < 4; ++y)
    for (int x = 2; x < 6; ++x) EXPECT_EQ(Pixel(alone, x, y), Pixel(reference, x - 2, y + 1)) << x << "," << y;
  EXPECT_EQ(Pixel(alone, 1, 0), (std::array<int, 3>{0, 0, 0}));
  EXPECT_FALSE(std::ranges::equal(before.Bytes(), Composite().Bytes()));

  Button("Best Fit")->click();
  EXPECT_EQ(session.Channels()[0].levels, ComputeAutoLevels(*session.Channels()[0].image));
  dialog->findChild<QRadioButton*>()->click();  // "All"
  Button("Best Fit")->click();
  EXPECT_FALSE(session.Globals().levels.Neutral());
  Button("Reset")->click();
  EXPECT_TRUE(session.Globals().levels.Neutral());

  const int windows = shell->Windows().size();
  dialog->Select(1);
  dialog->findChildren<QRadioButton*>().at(1)->click();  // back to "Selected"
  QMenu* const items = Button("Item")->menu();
  emit items->aboutToShow();
  ASSERT_EQ(items->actions().size(), 5);
  items->actions().at(1)->trigger();  // Export
  EXPECT_EQ(shell->Windows().size(), windows + 1);
  EXPECT_TRUE(shell->Service<CompositeWindows>().IsMarked(*shell->ActiveDocument()));

  dialog->close();
  EXPECT_TRUE(shell->Service<CompositeWindows>().Marked().empty()) << "closing lets every window go";
  EXPECT_EQ(shell->Service<CompositeWindows>().Dialog(), nullptr);
}

TEST_F(CompositeDialogTest, ReorderingTheSourcesResetsTheChannels) {
  OpenThreeFiles();
  AddWithDye(0);
  ASSERT_EQ(dialog->Session().Listed().size(), 1u);
  dialogs.Then([](QDialog& sources) {
    auto* const list = sources.findChild<QListWidget*>();
    list->item(2)->setSelected(true);
    for (QPushButton* button : sources.findChildren<QPushButton*>())
      if (button->text() == "&Up") button->click();
    sources.accept();
  });
  Button("...")->click();
  EXPECT_TRUE(dialog->Session().Listed().empty());
  EXPECT_EQ(dialog->Session().Channels()[1].name, "tritc.tif");
}

}  // namespace
}  // namespace skylarq
