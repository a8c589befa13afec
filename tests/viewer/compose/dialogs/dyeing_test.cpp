/*
 * Checks the "image.dyeing" command on stills, grey palettes, live video and pictures that belong
 * to a composite. PickSwatch queues a colour choice, the command then opens the dialog that
 * consumes it, and the test looks at the pixels, the palette or the next camera frame. On a still
 * the dye is an undo step; on live video the same command works as a switch, asking for a colour
 * when turned on and nothing when turned off.
 */
#include <QLabel>
#include <QToolButton>

#include "tests/viewer/support/live/live_test.h"
#include "viewer/compose/compose.h"
#include "viewer/compose/composite_windows.h"
#include "viewer/compose/dye_dialogs.h"
#include "viewer/view/image_commands.h"

namespace skylarq {
namespace {

using DyeingTest = LiveTest;

/// Clicks one of the dialog's fixed colours (0 red, 1 green, 2 blue ... 6 white) and accepts.
void PickSwatch(DialogScript& dialogs, int index) {
  // This queues the choice and returns, so it has to come before the command that opens the
  // dialog. The index is captured by value because the script runs after this call has ended.
  dialogs.Then([index](QDialog& dialog) {
    ASSERT_NE(dynamic_cast<SelectDyeColourDialog*>(&dialog), nullptr);
    dialog.findChildren<QToolButton*>().at(index)->click();
    dialog.accept();
  });
}

TEST_F(DyeingTest, DyesAStillAsOneUndoStep) {
  StartShell({RegisterImageView, RegisterCompose});
  ImageDib grey = ImageDib::Create(2, 2, {24});
  std::ranges::fill(grey.Bytes(), uint8_t{100});
  shell->OpenImageWindow({.image = Share(std::move(grey))});
  const DocumentPtr document = shell->ActiveDocument();

  PickSwatch(dialogs, 1);
  RunCommand("image.dyeing");
  const uint8_t* pixel = document->Image()->Row(1);
  // Bytes lie in the order blue, green, red. Green keeps its 100 and the other two become 0.
  EXPECT_EQ((std::array<int, 3>{pixel[0], pixel[1], pixel[2]}), (std::array<int, 3>{0, 100, 0}));
  EXPECT_TRUE(document->CanUndo());

  PickSwatch(dialogs, 0);
  RunCommand("image.dyeing");
  // The row is fetched again, as the pointer taken before the command may belong to an image the
  // document no longer shows.
  pixel = document->Image()->Row(1);
  // Red is applied to what green left, {0, 100, 0}. Its red byte is already 0, so nothing remains.
  EXPECT_EQ((std::array<int, 3>{pixel[0], pixel[1], pixel[2]}), (std::array<int, 3>{0, 0, 0}))
      << "green, then red, leaves black";
  // One undo for each dyeing brings back the grey 100. The cancelled dialog further down must not
  // add a third step.
  document->Undo();
  document->Undo();
  EXPECT_EQ(document->Image()->Row(0)[0], 100);

  dialogs.Press("Cancel");
  RunCommand("image.dyeing");
  EXPECT_EQ(document->Image()->Row(0)[0], 100) << "cancelling changes nothing";
  EXPECT_FALSE(document->CanUndo());
}

TEST_F(DyeingTest, DyesTheGreyPaletteAndRemembersTheColour) {
  StartShell({RegisterImageView, RegisterCompose});
  shell->OpenImageWindow({.image = Share(ImageDib::Create(2, 2, {8}))});
  PickSwatch(dialogs, 5);  // magenta chooses red 255, blue 239
  RunCommand("image.dyeing");
  const ImageDib& image = *shell->ActiveDocument()->Image();
  EXPECT_EQ(image.Palette()[255], qRgb(255, 0, 239));
  // Entry 100 is scaled by the colour: red 100 * 255 / 255 = 100, blue 100 * 239 / 255 = 93.7, cut
  // to 93.
  EXPECT_EQ(image.Palette()[100], qRgb(100, 0, 93));

  dialogs.Then([](QDialog& dialog) {
    // The number holds red in its lowest byte and blue in its highest: 0xEF is 239, 0xFF is 255.
    // The dialog opens on the colour accepted before.
    EXPECT_EQ(dynamic_cast<SelectDyeColourDialog&>(dialog).Choice().colour, 0xEF00FFu);
    dialog.reject();
  });
  RunCommand("image.dyeing");
}

TEST_F(DyeingTest, TheColourNumbersCanBeReadOnEveryFixedColour) {
  StartShell({RegisterImageView, RegisterCompose});
  SelectDyeColourDialog dialog({.colour = 0x0000FF}, false, nullptr);
  // Brightness from 0 to 255 in whole numbers. Pure red gives 299 * 255 / 1000 = 76, so black text
  // would differ by 76 and fail, while white differs by 179.
  const auto luma = [](const QColor& c) { return (299 * c.red() + 587 * c.green() + 114 * c.blue()) / 1000; };
  const QList<QToolButton*> swatches = dialog.findChildren<QToolButton*>();
  ASSERT_EQ(swatches.size(), 7);
  for (int i = 0; i < 7; ++i) {
    swatches[i]->click();
    // The chosen colour's swatch and the initial one's carry their numbers on the colour itself.
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
      // A label that doesn't fill its background shows no colour of its own, so its contrast is
      // not judged here.
      if (!label->autoFillBackground()) continue;
      const QPalette& palette = label->palette();
      EXPECT_GE(std::abs(luma(palette.color(QPalette::WindowText)) - luma(palette.color(QPalette::Window))), 100)
          << "swatch " << i << ": " << label->text().toStdString();
    }
  }
}

TEST_F(DyeingTest, TintsLiveVideoUntilSwitchedOff) {
  StartLiveShell({RegisterCompose});
  OpenCamera();
  PickSwatch(dialogs, 1);
  RunCommand("image.dyeing");
  const kavrel::Frame& tinted = NextFrame();
  ASSERT_TRUE(tinted.image);
  const uint8_t* pixel = tinted.image->Row(0);
  // Copied to a value now, to be compared with a frame that arrives after the tint is off.
  const uint8_t level = pixel[1];
  EXPECT_EQ(pixel[0], 0);
  EXPECT_EQ(pixel[2], 0);

  RunCommand("image.dyeing");  // asks nothing: it switches off
  EXPECT_TRUE(dialogs.IsDone());
  const kavrel::Frame& plain = NextFrame();
  // Blue equal to green means grey again, and the unchanged level shows that the tint had left the
  // green byte as the camera gave it.
  EXPECT_EQ(plain.image->Row(0)[0], plain.image->Row(0)[1]);
  EXPECT_EQ(plain.image->Row(0)[1], level);
}

TEST_F(DyeingTest, LeavesACompositesChannelsAndTheVideoOfALiveCompositeAlone) {
  StartLiveShell({RegisterCompose});
  OpenCamera();
  NextFrame();
  DocumentWindow* const window =
      shell->OpenImageWindow({.image = Share(ImageDib::Create(6, 5, {8})), .path = "/data/dapi.tif"});
  const DocumentPtr still = window->Document();
  const auto dyeable = [this] {
    // Update refreshes the state of the commands, so it must run before each question; otherwise
    // the answer could date from before the last change.
    shell->Commands().Update();
    return shell->Commands().IsEnabled("image.dyeing");
  };
  ASSERT_TRUE(dyeable());
  CompositeWindows& composite = shell->Service<CompositeWindows>();

  shell->Hooks().composeImages({still});
  ASSERT_TRUE(composite.IsMarked(*still));
  // The command is judged for the active window, so the still is brought forward again after the
  // composite has opened.
  shell->ActivateWindow(*window);
  EXPECT_FALSE(dyeable()) << "a channel of the open composite";
  composite.Dialog()->close();
  EXPECT_TRUE(dyeable());

  shell->Hooks().composeImages({shell->LiveWindow()->Document()});
  ASSERT_NE(composite.Dialog(), nullptr);
  shell->ActivateWindow(*shell->LiveWindow());
  EXPECT_FALSE(dyeable()) << "the live composite tints the video itself";
  composite.Dialog()->close();
  EXPECT_TRUE(dyeable());
}

}  // namespace
}  // namespace skylarq
