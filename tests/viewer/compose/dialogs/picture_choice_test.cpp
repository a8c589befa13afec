/*
 * Checks the pair of lists from which pictures are chosen for joining: what Add, Add all, Remove
 * and Clear do to the chosen pictures, when their buttons are enabled and which messages appear.
 * The list is built directly over four small pictures, one of them wider than the rest, and driven
 * both through its buttons and through its methods. Messages gather over a whole test, so later
 * counts include earlier ones.
 */
#include "viewer/compose/picture_choice.h"

#include <QMessageBox>
#include <QPushButton>
#include <optional>

#include "tests/viewer/support/live/live_test.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {
namespace {

using PictureChoiceTest = LiveTest;

QList<OpenPicture> Pictures() {
  QList<OpenPicture> pictures;
  for (const auto& [name, width] : {std::pair{"a", 40}, std::pair{"b", 40}, std::pair{"odd", 50}, std::pair{"d", 40}})
    pictures.push_back({.name = name, .image = Share(ImageDib::Create(width, 30, {24}))});
  return pictures;
}

QStringList Names(const QList<OpenPicture>& pictures) {
  QStringList names;
  for (const OpenPicture& picture : pictures) names.push_back(picture.name);
  return names;
}

// Buttons are found by their translated text, so the key must be the one the list itself uses;
// without a match the result is null.
QPushButton* Button(const PictureChoiceList& list, const char* key) {
  for (QPushButton* button : list.findChildren<QPushButton*>())
    if (button->text() == Tr(key)) return button;
  return nullptr;
}

TEST_F(PictureChoiceTest, AddWalksInOrderStopsAtAnotherSizeAndTheButtonsFollowTheLists) {
  PictureChoiceList list(Pictures());
  const auto enabled = [&list] {
    QList<bool> states;
    for (const char* key : {"ids_picturesadd", "ids_picturesaddall", "ids_picturesremove", "ids_picturesclear"})
      states.push_back(Button(list, key)->isEnabled());
    return states;
  };
  EXPECT_EQ(enabled(), (QList<bool>{false, true, false, false}));
  // The second item is highlighted before the first, so that the result shows list order and not
  // the order of clicks.
  list.Available()->item(1)->setSelected(true);
  list.Available()->item(0)->setSelected(true);
  EXPECT_EQ(enabled(), (QList<bool>{true, true, false, false}));
  Button(list, "ids_picturesadd")->click();
  EXPECT_EQ(Names(list.Chosen()), (QStringList{"a", "b"})) << "in the order of the list";
  EXPECT_EQ(enabled(), (QList<bool>{false, true, false, true})) << "the highlight is cleared";

  // Empty until a message box has been seen. NoIcon is itself a value, so a plain variable could
  // not tell a box without an icon from no box at all.
  std::optional<QMessageBox::Icon> icon;
  const auto noteIcon = [&icon](QDialog& box) {
    if (auto* message = qobject_cast<QMessageBox*>(&box)) icon = message->icon();
    box.accept();
  };
  dialogs.Then(noteIcon);
  // The walk skips a and b, meets odd at 50 wide against 40 and ends there, so d is not added even
  // though it would fit.
  Button(list, "ids_picturesaddall")->click();
  EXPECT_EQ(icon, QMessageBox::NoIcon) << "Add all>>'s message has no icon";
  EXPECT_EQ(Names(list.Chosen()), (QStringList{"a", "b"})) << "chosen ones are skipped, the walk stops at another size";
  ASSERT_EQ(dialogs.Messages().size(), 1);
  EXPECT_TRUE(dialogs.Messages()[0].contains("odd")) << dialogs.Messages()[0];
  list.Add({3});
  EXPECT_EQ(Names(list.Chosen()), (QStringList{"a", "b", "d"}));

  list.Selected()->item(0)->setSelected(true);
  list.Selected()->item(2)->setSelected(true);
  EXPECT_TRUE(Button(list, "ids_picturesremove")->isEnabled());
  Button(list, "ids_picturesremove")->click();
  EXPECT_EQ(Names(list.Chosen()), (QStringList{"b"}));
  EXPECT_EQ(list.Selected()->count(), 1);
  Button(list, "ids_picturesclear")->click();
  EXPECT_TRUE(list.Chosen().isEmpty());
  EXPECT_EQ(enabled(), (QList<bool>{false, true, false, false}));

  dialogs.Then(noteIcon);
  // After Clear there is no size to match, so odd, named first, sets it to 50 wide, and a at 40 is
  // then refused. Indexes passed to Add are taken in the order given.
  list.Add({2, 0});
  EXPECT_EQ(Names(list.Chosen()), (QStringList{"odd"})) << "the first chosen gives the size";
  EXPECT_EQ(dialogs.Messages().size(), 2);
  EXPECT_EQ(icon, QMessageBox::Information) << "Add>>'s message informs";
}

TEST_F(PictureChoiceTest, WhereRepeatsAreAllowedAPictureMayBeChosenTwice) {
  PictureChoiceList list(Pictures(), PictureSizes::Any, PictureRepeats::Allowed);
  list.AddAll();
  // The repeat goes to the end of the chosen pictures and not beside its first copy.
  list.Add({0});
  EXPECT_EQ(Names(list.Chosen()), (QStringList{"a", "b", "odd", "d", "a"}));
  EXPECT_TRUE(dialogs.Messages().isEmpty());
}

}  // namespace
}  // namespace skylarq
