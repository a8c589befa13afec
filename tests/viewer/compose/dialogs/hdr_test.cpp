/*
 * Drives the exposure merge in a running shell over three routes: the image.hdr command with its
 * choice dialog, the processImages hook on open documents and the processFiles hook on paths. Each
 * route is given small synthetic pictures that differ in level, size or depth, and its outcome is
 * read from the window count, the active document and the messages shown. Answers to dialogs are
 * queued before the call that opens them, so the order of those two steps matters.
 */
#include "viewer/compose/hdr.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

#include "tests/viewer/support/live/live_test.h"
#include "viewer/compose/compose.h"
#include "viewer/formats/image_file.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/image_commands.h"

namespace skylarq {
namespace {

using HdrTest = LiveTest;

// The first 12 bytes of the even rows get half the level, so a picture is not uniform: level 30
// holds 15 and 30. Those 12 bytes span 4 pixels at 24 bits, 2 at 48 bits and 12 at 8 bits.
ImageDib Level(int bitCount, uint8_t level) {
  ImageDib image = ImageDib::Create(32, 24, {bitCount});
  std::ranges::fill(image.Bytes(), level);
  for (int y = 0; y < image.Height(); y += 2) std::fill_n(image.Row(y), 12, static_cast<uint8_t>(level / 2));
  return image;
}

TEST_F(HdrTest, MergesTheTickedExposuresOfTheFirstDepth) {
  StartShell({RegisterImageView, RegisterCompose});
  for (const uint8_t level : {30, 120, 250}) {
    shell->OpenImageWindow(
        {.image = Share(Level(24, level)), .resolution = 500, .magnificationName = "40x", .captured = true});
  }
  shell->OpenImageWindow({.image = Share(Level(48, 90))});  // another depth than the first: not offered
  dialogs.Then([](QDialog& dialog) {
    auto* list = dialog.findChild<PictureChoiceList*>();
    // Four stills are open, but the 48-bit one is left out because the first has 24 bits, so three
    // remain.
    ASSERT_EQ(list->Available()->count(), 3);
    list->AddAll();
    dialog.accept();
  });
  RunCommand("image.hdr");
  // Four stills and the merged picture make five windows.
  ASSERT_EQ(shell->Windows().size(), 5);
  const DocumentPtr merged = shell->ActiveDocument();
  EXPECT_EQ(merged->Image()->BitCount(), 24);
  EXPECT_EQ(merged->Image()->Size(), QSize(32, 24));
  EXPECT_EQ(merged->Resolution(), 500);
  EXPECT_EQ(merged->MagnificationName(), "40x") << "the calibration keeps its magnification";
  EXPECT_FALSE(merged->IsCaptured());
  EXPECT_TRUE(merged->NeedsSave()) << "it exists nowhere else, so closing it asks first";

  dialogs.Then([](QDialog& dialog) {
    auto* list = dialog.findChild<PictureChoiceList*>();
    list->Add({0});
    // With one picture taken there is nothing to merge it with, so OK stays disabled and the
    // dialog can be left only by rejecting it.
    EXPECT_FALSE(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
    dialog.reject();
  });
  RunCommand("image.hdr");
  EXPECT_EQ(shell->Windows().size(), 5);
  EXPECT_TRUE(dialogs.Messages().isEmpty());
}

TEST_F(HdrTest, RefusesOpenPicturesOfUnequalSizeOrDepth) {
  StartShell({RegisterImageView, RegisterCompose});
  shell->OpenImageWindow({.image = Share(Level(24, 30))});
  const DocumentPtr small = shell->ActiveDocument();
  shell->OpenImageWindow({.image = Share(ImageDib::Create(40, 24, {24}))});
  const DocumentPtr wide = shell->ActiveDocument();
  shell->OpenImageWindow({.image = Share(Level(24, 250)), .resolution = 2.5});
  const DocumentPtr bright = shell->ActiveDocument();

  // The answer to the message box is queued first, since the box opens inside the call below.
  dialogs.Press("OK");
  shell->Hooks().processImages(JoinJob::Hdr, {small, wide});
  EXPECT_EQ(dialogs.Messages(), QStringList{Tr("ids_imagesizemismatch")});
  EXPECT_EQ(shell->Windows().size(), 3);

  // This picture is 32 x 24 like the first, so the depth alone can be the reason for the refusal.
  shell->OpenImageWindow({.image = Share(Level(8, 90))});
  const DocumentPtr grey = shell->ActiveDocument();
  dialogs.Press("OK");
  shell->Hooks().processImages(JoinJob::Hdr, {small, grey});
  EXPECT_EQ(dialogs.Messages().back(), Tr("ids_imagedepthmismatch"));
  EXPECT_EQ(shell->Windows().size(), 4);

  // No answer is queued here, as a merge that succeeds shows no message.
  shell->Hooks().processImages(JoinJob::Hdr, {small, bright});
  ASSERT_EQ(shell->Windows().size(), 5);
  EXPECT_EQ(shell->ActiveDocument()->Resolution(), 2.5) << "the last picture's";
}

TEST_F(HdrTest, MergesFilesOfOneSizeAndSaysWhyOthersCannotBe) {
  StartShell({RegisterImageView, RegisterCompose});
  auto write = [this](const QString& name, const ImageDib& image) {
    QString path = TempPath(name);
    EXPECT_TRUE(SaveImageFile(path, image));
    return path;
  };
  const QString dark = write("dark.png", Level(24, 30)), bright = write("bright.png", Level(24, 250));
  const QString grey = write("grey.png", Level(8, 90));
  const QString wide = write("wide.png", ImageDib::Create(40, 24, {24}));

  struct Case {
    QStringList paths;
    QString message;  ///< empty: merged
  };
  const Case cases[] = {
      {{dark, TempPath("missing.png"), bright}, {}},  // a file that does not open is left out
      {{dark, wide, bright}, Tr("ids_imagesizemismatch")},
      {{dark, grey, bright}, Tr("ids_imagedepthmismatch")},
      {{dark, TempPath("missing.png")}, Tr("ids_hdrfail")},  // one exposure is no merge, and it is said
  };
  for (const Case& c : cases) {
    // The cases share one shell and their merged windows stay open, so each compares with the
    // counts taken just before it.
    const size_t windows = shell->Windows().size();
    const qsizetype messages = dialogs.Messages().size();
    // A press is queued only where a message is expected; the merging case checks instead that the
    // message count has not moved.
    if (!c.message.isEmpty()) dialogs.Press("OK");
    shell->Hooks().processFiles(JoinJob::Hdr, c.paths);
    if (c.message.isEmpty()) {
      ASSERT_EQ(shell->Windows().size(), windows + 1) << c.paths.join(' ').toStdString();
      EXPECT_EQ(shell->ActiveDocument()->Image()->Size(), QSize(32, 24));
      EXPECT_EQ(dialogs.Messages().size(), messages);
    } else {
      EXPECT_EQ(shell->Windows().size(), windows) << c.paths.join(' ').toStdString();
      ASSERT_EQ(dialogs.Messages().size(), messages + 1);
      EXPECT_EQ(dialogs.Messages().back(), c.message);
    }
  }

  // Deep exposures merge at their depth, as open ones do.
  const QString deepDark = write("dark.tif", Level(48, 30)), deepBright = write("bright.tif", Level(48, 250));
  shell->Hooks().processFiles(JoinJob::Hdr, {deepDark, deepBright});
  EXPECT_EQ(shell->ActiveDocument()->Image()->BitCount(), 48);
}

}  // namespace
}  // namespace skylarq
