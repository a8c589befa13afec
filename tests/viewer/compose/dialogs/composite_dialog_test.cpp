/*
 * Drives the composite dialog as a user would, on still pictures or on a fake camera, and compares
 * what it stores, shows and saves. The fixture starts a shell, opens the dialog by its command and
 * finds buttons by their text. Answers to modal dialogs are queued in `dialogs` before the click
 * that opens them, since that click returns only once they are closed. Live frames are composed on
 * a worker, so those tests deliver a frame and then wait for its effect. Presets and options go
 * through the settings and have to be stored before the step that reads them.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyleHints>
#include <QToolButton>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>

#include "tests/viewer/compose/composite_pictures.h"
#include "tests/viewer/support/live/live_test.h"
#include "viewer/base/paths.h"
#include "viewer/base/settings_store.h"
#include "viewer/calibration/digest_file.h"
#include "viewer/capture/capture.h"
#include "viewer/compose/compose.h"
#include "viewer/compose/composite/presets.h"
#include "viewer/compose/composite_dialog.h"
#include "viewer/compose/composite_options.h"
#include "viewer/compose/composite_preset_dialogs.h"
#include "viewer/compose/composite_windows.h"
#include "viewer/compose/dye_dialogs.h"
#include "viewer/compose/live_composite.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/image_commands.h"

namespace skylarq {
namespace {

/// Three grey files of 6 x 5 whose pixels tell each other apart: 10 * row + column + 1.
class CompositeDialogTest : public LiveTest {
 protected:
  // The windows are opened before the dialog, which takes its sources from the windows it finds.
  void OpenThreeFiles() {
    StartShell({RegisterImageView, RegisterCompose});
    for (const char* path : {"/data/dapi.tif", "/data/fitc.tif", "/data/tritc.tif"}) {
      shell->OpenImageWindow({.image = Share(NumberedGrey(6, 5)), .path = path});
    }
    OpenDialog();
  }

  void OpenDialog() {
    RunCommand("image.colorcomposite");
    // The cast gives null both for no dialog and for one of another kind, so a single check covers
    // the two.
    dialog = dynamic_cast<CompositeDialog*>(shell->Service<CompositeWindows>().Dialog());
    ASSERT_NE(dialog, nullptr);
  }

  /// Opens the dialog and applies the last of the stored presets.
  void OpenDialogWithLastPreset() {
    // A fatal failure ends only the function it occurs in; the wrapper stops this one too, before
    // Button() would use a null dialog.
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    QMenu* const presets = Button("Preset")->menu();
    // The signal stands for opening the menu, which is not shown here. It has to come before the
    // actions are read, and the stored presets stand at the end of them.
    emit presets->aboutToShow();
    presets->actions().last()->trigger();
  }

  /// Opens the camera and, once a frame came, the dialog on it with `preset`.
  void OpenLiveComposite(const CompositePreset& preset) {
    // The preset goes into the settings first, so that the dialog's menu can offer it; the span
    // makes a list of one out of it without a copy.
    StoreCompositePresets(std::span(&preset, 1));
    StartLiveShell({RegisterCompose});
    OpenCamera();
    // The composite takes its size from a frame, so one must have come before the dialog opens.
    NextFrame();
    ASSERT_NO_FATAL_FAILURE(OpenDialogWithLastPreset());
  }

  /// Opens the camera and the dialog on it with a preset of one green channel.
  void OpenLiveCompositeOfOneChannel() {
    ASSERT_NO_FATAL_FAILURE(OpenLiveComposite({.name = "one", .channels = {{.colour = 0x00FF00}}}));
  }

  /// Adds the current frame to the one channel, which leaves none waiting, and halves the frames; `size` is theirs
  /// before.
  void FillTheChannelAndHalveTheResolution(QSize& size) {
    // This needs a frame that came after the composite began, otherwise Add would only wait and
    // the next check would fail.
    Button("Add")->click();
    ASSERT_TRUE(dialog->Session().Channels()[0].image);
    ASSERT_FALSE(dialog->Session().NextChannel(false));
    // The size is read before the sensor shrinks, and is handed out by reference because ASSERT
    // macros need a function that returns void.
    size = Fake().geometry.FrameSize();
    Fake().geometry.sensor = size / 2;
    // Taking a frame of the new size here lets the dialog meet the change while no channel waits.
    ASSERT_NE(NextFrame().image->Size(), size);
  }

  void DeleteAllImages() {
    QMenu* const items = Button("Item")->menu();
    emit items->aboutToShow();
    // The entries are found by place, the fourth one in the first entry's submenu, so a new order
    // in the menu needs a change here.
    items->actions().at(0)->menu()->actions().at(3)->trigger();
  }

  QPushButton* Button(const QString& text) {
    // The text must match exactly, an ampersand for the shortcut included. Without a match the
    // failure is recorded and null goes back to the caller.
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
      if (button->text() == text) return button;
    ADD_FAILURE() << text.toStdString();
    return nullptr;
  }

  QToolButton* Arrow(Qt::ArrowType arrow) {
    // Tool buttons without an arrow report Qt::NoArrow and so do not match a direction.
    for (QToolButton* button : dialog->findChildren<QToolButton*>())
      if (button->arrowType() == arrow) return button;
    return nullptr;
  }

  /// Adds the first source image with the dye of the shipped list at `dye`.
  QString AddWithDye(int dye) {
    QString name;
    // Queued ahead because Add runs the dye dialog inside the click; `name` is filled during that
    // click and is ready once it returns.
    dialogs.Then([&name, dye](QDialog& dyeDialog) {
      auto* const dyes = dyeDialog.findChild<QComboBox*>();
      EXPECT_GT(dyes->count(), dye) << "the shipped dyes are offered";
      dyes->setCurrentIndex(dye);
      // Qt sends activated() only for a choice by the user, not for setCurrentIndex(), so the test
      // sends it itself.
      emit dyes->activated(dye);
      name = dyes->currentText();
      dyeDialog.accept();
    });
    Button("Add")->click();
    return name;
  }

  /// Waits until a frame every sample of which is `level` is the current one.
  void NextFrameOf(uint8_t level) {
    LiveSession& session = *Live().Session();
    // The count is read before the frame is delivered. Read afterwards, it could already include
    // that frame, and the wait would be for one more.
    const uint64_t wanted = session.ShownFrames() + 1;
    Fake().Deliver(level);
    ASSERT_TRUE(WaitFor([&] { return session.ShownFrames() >= wanted; }));
  }

  // A clone, so that a picture kept for comparison does not follow later changes. The result must
  // exist already; ShownPixel() is the one to use while it may not.
  ImageDib Composite() { return ImageDib(shell->Service<CompositeWindows>().Result()->Image()->Clone()); }
  /// A pixel of the composite shown; none while there is none, as between a reset and the next frame.
  std::optional<std::array<int, 3>> ShownPixel(int x, int y) {
    const DocumentPtr result = shell->Service<CompositeWindows>().Result();
    // Conditions given to WaitFor() call this again and again, also at moments when there is no
    // result, so that case is an answer and not a failure.
    if (!result || !result->Image()) return std::nullopt;
    return Pixel(ImageDib(result->Image()->Clone()), x, y);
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
  const int perSecond = QGuiApplication::styleHints()->keyboardAutoRepeatRate();
  // The rate counts repeats in a second while the button wants milliseconds: 30 a second give 1000
  // / 30 = 33. A rate of 0 would divide by zero and gives 250 instead.
  EXPECT_EQ(Arrow(Qt::RightArrow)->autoRepeatInterval(), perSecond > 0 ? 1000 / perSecond : 250)
      << "held, it moves as fast as a held key";
  // The arrows move the selected channel, so the selection comes first.
  dialog->Select(0);
  Arrow(Qt::RightArrow)->click();
  Arrow(Qt::RightArrow)->click();
  Arrow(Qt::UpArrow)->click();
  EXPECT_EQ(session.Channels()[0].offset, QPoint(2, 1));
  ImageDib alone = session.ExportChannel(0);
  // The offset is cleared in a copy of the session, which gives a picture to compare with and
  // leaves the dialog's own channel moved.
  CompositeSession unmoved = session;
  unmoved.Channels()[0].offset = {};
  const ImageDib reference = unmoved.ExportChannel(0);
  // Only the pixels that the moved picture reaches are compared: (2, 0) must equal (0, 1) of the
  // unmoved one, and the last row has no source row below it.
  for (int y = 0; y < 4; ++y)
    for (int x = 2; x < 6; ++x) EXPECT_EQ(Pixel(alone, x, y), Pixel(reference, x - 2, y + 1)) << x << "," << y;
  EXPECT_EQ(Pixel(alone, 1, 0), (std::array<int, 3>{0, 0, 0}));
  // The move has to reach the composite shown, not only the export of the channel.
  EXPECT_FALSE(std::ranges::equal(before.Bytes(), Composite().Bytes()));

  Button("Best Fit")->click();
  // The fit is computed from the channel's stored image, so the same function on that image must
  // give the same levels.
  EXPECT_EQ(session.Channels()[0].levels, ComputeAutoLevels(*session.Channels()[0].image));
  dialog->findChild<QRadioButton*>()->click();  // "All"
  Button("Best Fit")->click();
  // With "All" chosen the fit goes to the global levels, and so does the Reset after it.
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
  // The exported window is the active one now, and it is marked as taking part like the other
  // windows of the composite.
  EXPECT_TRUE(shell->Service<CompositeWindows>().IsMarked(*shell->ActiveDocument()));

  Button("Close")->click();  // with no title bar to close it from
  EXPECT_TRUE(shell->Service<CompositeWindows>().Marked().empty()) << "closing lets every window go";
  EXPECT_EQ(shell->Service<CompositeWindows>().Dialog(), nullptr);
}

TEST_F(CompositeDialogTest, ArrowsLeaveAnOffsetAtTheEndOfItsRangeThere) {
  // Up counts as positive, so the lowest y is the end for moving down as the highest x is for
  // moving right. One step further in either direction would overflow an int.
  constexpr QPoint kFar(std::numeric_limits<int>::max(), std::numeric_limits<int>::min());
  // The preset has as many channels as there are files; both the first channel and the global
  // offset start at the ends.
  const CompositePreset preset{.name = "far", .offset = kFar, .channels = {{.offset = kFar}, {}, {}}};
  StoreCompositePresets(std::span(&preset, 1));
  OpenThreeFiles();
  QMenu* const presets = Button("Preset")->menu();
  emit presets->aboutToShow();
  presets->actions().last()->trigger();
  const CompositeSession& session = dialog->Session();
  // The preset must bring the extreme values through unchanged, otherwise the clicks below would
  // not start at the ends.
  ASSERT_EQ(session.Channels()[0].offset, kFar);
  ASSERT_EQ(session.Globals().offset, kFar);

  dialog->Select(0);
  Arrow(Qt::RightArrow)->click();
  Arrow(Qt::DownArrow)->click();
  EXPECT_EQ(session.Channels()[0].offset, kFar);
  dialog->findChild<QRadioButton*>()->click();  // "All"
  Arrow(Qt::RightArrow)->click();
  Arrow(Qt::DownArrow)->click();
  EXPECT_EQ(session.Globals().offset, kFar);
  Arrow(Qt::LeftArrow)->click();
  EXPECT_EQ(session.Globals().offset, kFar - QPoint(1, 0)) << "it moves back in from the end";
}

TEST_F(CompositeDialogTest, ADyeChosenAnewReplacesTheOldDyesName) {
  OpenThreeFiles();
  const QString first = AddWithDye(0);
  ASSERT_FALSE(first.isEmpty());
  dialog->Select(0);
  // The second choice is made by a colour button and not from the list of dyes, so no dye name
  // comes with it.
  dialogs.Then([](QDialog& dye) {
    dye.findChildren<QToolButton*>().at(2)->click();  // blue
    dye.accept();
  });
  Button("Dye...")->click();
  // Blue is the high byte of a dye colour.
  EXPECT_EQ(dialog->Session().Channels()[0].colour, 0xFF0000u);
  EXPECT_NE(dialog->Session().Channels()[0].dyeName, first) << "the old dye's name does not stay with the new colour";
}

TEST_F(CompositeDialogTest, ExportedPresetsTakeTheFileEndingThatTheNameLacks) {
  // The folder's name has a dot in it, which a search for the ending over the whole path would
  // take for one.
  ASSERT_TRUE(QDir().mkpath(TempPath("lab.kept")));
  std::vector<CompositePreset> presets{{.name = "one", .channels = {{.colour = 0x00FF00}}}};
  const auto exportAs = [&](const QString& path, bool replacing = false) {
    // The answers are queued in the order in which the dialogs appear: the management dialog,
    // whose Export asks for a file, and then the question about replacing, when one is expected.
    dialogs.Then([](QDialog& manage) {
      EXPECT_EQ(manage.windowTitle(), "Management");
      QStringList buttons;
      // The ampersands that mark shortcuts are removed so that the plain text can be compared.
      for (const QPushButton* button : manage.findChildren<QPushButton*>()) buttons << button->text().remove('&');
      EXPECT_TRUE(buttons.contains("Rename...")) << buttons.join(" | ").toStdString() << ": renaming asks for the name";
      ClickButton(manage, "Export");
      manage.accept();
    });
    dialogs.ChooseFile(path);
    if (replacing) dialogs.Press("Yes");
    EXPECT_TRUE(ManageCompositePresets(nullptr, presets));
  };
  // A dot in a folder's name is not the file's ending.
  exportAs(TempPath("lab.kept/dapi"));
  EXPECT_EQ(ReadPresetFile(TempPath("lab.kept/dapi.ccp")).presets, presets);
  exportAs(TempPath("dapi.presets"));
  EXPECT_EQ(ReadPresetFile(TempPath("dapi.presets")).presets, presets) << "an ending given is kept";

  // The file that the ending leads to is there already: replacing it is asked about, as for a name typed whole.
  presets.front().name = "two";
  exportAs(TempPath("lab.kept/dapi"), true);
  // The messages are counted from the start of the test, so this also shows that the two exports
  // before asked nothing.
  EXPECT_EQ(dialogs.Messages().size(), 1) << "replacing dapi.ccp was not asked about";
  EXPECT_EQ(ReadPresetFile(TempPath("lab.kept/dapi.ccp")).presets, presets);
}

TEST_F(CompositeDialogTest, APresetNameIsNeededAndMayNotBeTaken) {
  const std::vector<CompositePreset> presets{{.name = "dapi"}, {.name = "fitc"}};
  // Types the text and hands back the OK button, which the caller may test for being enabled or
  // click.
  const auto type = [](QDialog& dialog, const QString& text) {
    dialog.findChild<QLineEdit*>()->setText(text);
    return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
  };
  struct Case {
    QString initial;
    QString typed;
    std::optional<QString> name;
  };
  // Blanks around a name are cut off, a preset may keep the name it has, and 70 letters are
  // shortened to the greatest length.
  for (const Case& c : {Case{"", "  tritc ", "tritc"}, Case{"dapi", "dapi", "dapi"},
                        Case{"", QString(70, 'x'), QString(kMaxPresetNameLength, 'x')}}) {
    dialogs.Then([&](QDialog& dialog) {
      EXPECT_EQ(dialog.windowTitle(), "Name");
      EXPECT_FALSE(type(dialog, "   ")->isEnabled()) << "a blank name";
      type(dialog, c.typed)->click();
    });
    EXPECT_EQ(AskPresetName(nullptr, presets, c.initial), c.name) << c.typed.toStdString();
  }
  // A name that another preset has is refused, and the dialog stays for another.
  dialogs.Then([&](QDialog& dialog) {
    // The click brings up the message while this step still runs, so its "OK" is queued below
    // before AskPresetName() starts.
    type(dialog, "fitc")->click();
    EXPECT_TRUE(dialog.isVisible());
    type(dialog, "cy5")->click();
  });
  dialogs.Press("OK");
  EXPECT_EQ(AskPresetName(nullptr, presets, "dapi"), "cy5");
  EXPECT_EQ(dialogs.Messages(), QStringList{Tr("ids_errsamename")});
}

TEST_F(CompositeDialogTest, SavingOverPresetsThatCannotBeReadKeepsThemAndSaysWhere) {
  QByteArray later = SerializeCompositePresets(std::vector<CompositePreset>{{.name = "later"}});
  // One changed bit in the first byte is enough to make the stored presets unreadable.
  later[0] = static_cast<char>(later[0] ^ 1);
  kCompositePresets.Set(later);
  OpenThreeFiles();
  // A channel is added before the next answers are queued, because adding uses an answer from the
  // same queue.
  AddWithDye(0);
  dialogs.Then([](QDialog& name) {
    name.findChild<QLineEdit*>()->setText("mine");
    name.accept();
  });
  dialogs.Press("OK");
  QMenu* const presets = Button("Preset")->menu();
  emit presets->aboutToShow();
  // The entry is looked up by its text, as its place depends on what else the menu holds.
  for (QAction* action : presets->actions())
    if (action->text() == Tr("ids_compositesavepreset")) action->trigger();
  const QString kept = SettingsFilePath("-unread-presets.ccp");
  EXPECT_EQ(dialogs.Messages(), QStringList{Tr("ids_compositepresetskept", kept)});
  // The kept file must hold the unreadable bytes exactly as they were, the changed one included.
  EXPECT_EQ(ReadWholeFile(kept), later);
  // The setting itself now holds the new preset alone and can be read again.
  ASSERT_EQ(LoadCompositePresets().presets.size(), 1u);
  EXPECT_EQ(LoadCompositePresets().presets[0].name, "mine");
}

TEST_F(CompositeDialogTest, ReorderingTheSourcesResetsTheChannels) {
  OpenThreeFiles();
  AddWithDye(0);
  ASSERT_EQ(dialog->Session().Listed().size(), 1u);
  dialogs.Then([](QDialog& sources) {
    auto* const list = sources.findChild<QListWidget*>();
    // Moving the third source up by one gives dapi, tritc, fitc, so the channel at place 1 is
    // tritc afterwards.
    list->item(2)->setSelected(true);
    for (QPushButton* button : sources.findChildren<QPushButton*>())
      if (button->text() == "&Up") button->click();
    sources.accept();
  });
  Button("...")->click();
  // The channels are built anew from the new order, so the image added before is no longer listed.
  EXPECT_TRUE(dialog->Session().Listed().empty());
  EXPECT_EQ(dialog->Session().Channels()[1].name, "tritc.tif");
}

TEST_F(CompositeDialogTest, PicturesWithoutFilesOpenItWithEmptyLists) {
  StartShell({RegisterImageView, RegisterCompose});
  // No path is given, so these windows offer nothing that the dialog could list by a file name.
  for (int i = 0; i < 2; ++i) shell->OpenImageWindow({.image = Share(NumberedGrey(6, 5))});
  EXPECT_TRUE(shell->Commands().IsEnabled("image.colorcomposite")) << "the command does not look for files";
  ASSERT_NO_FATAL_FAILURE(OpenDialog());
  EXPECT_TRUE(dialog->Session().Channels().empty());
  EXPECT_EQ(dialog->findChild<QComboBox*>()->count(), 0);
  EXPECT_FALSE(Button("Add")->isEnabled());
  EXPECT_TRUE(Button("...")->isEnabled()) << "only a single channel has nothing to order";
  dialogs.Then([](QDialog& sources) {
    EXPECT_EQ(sources.findChild<QListWidget*>()->count(), 0);
    sources.accept();
  });
  // Ordering an empty list must work as well and leave the session without channels.
  Button("...")->click();
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_TRUE(dialog->Session().Channels().empty());
}

TEST_F(CompositeDialogTest, TipsTellTheColourAndTheDyeOfTheChannelOrOfTheDyeList) {
  // Three channels without a frame to tell: one named by the dye list for its colour, one of no dye, one named.
  StoreCompositePresets(std::vector<CompositePreset>{
      {.name = "three",
       .channels = {{.colour = 0x00FF00}, {.colour = 0x0300FF}, {.colour = 0xFF0000, .dyeName = "Mine"}}},
      {.name = "background", .channels = {{.background = true}, {}, {}}}});
  OpenThreeFiles();
  QMenu* const presets = Button("Preset")->menu();
  // Counts from the end of the menu, where the stored presets stand: 0 is "background", the last
  // one stored, and 1 is "three".
  const auto apply = [presets](int fromEnd) {
    emit presets->aboutToShow();
    presets->actions().at(presets->actions().size() - 1 - fromEnd)->trigger();
  };
  apply(1);
  const auto* const list = dialog->findChild<QTreeWidget*>();
  ASSERT_EQ(list->topLevelItemCount(), 3);
  const QString colour = Tr("ids_color");
  const QString dye = Tr("ids_dye");
  // The tip gives red, green, blue, so 0x0300FF reads 255, 0, 3. A name stored with the channel
  // goes before the one that the dye list has for its colour.
  EXPECT_EQ(list->topLevelItem(0)->toolTip(1), colour + ": 0, 255, 0; " + dye + ": Alexa Fluor 488");
  EXPECT_EQ(list->topLevelItem(1)->toolTip(1), colour + ": 255, 0, 3");
  EXPECT_EQ(list->topLevelItem(2)->toolTip(1), colour + ": 0, 0, 255; " + dye + ": Mine");
  EXPECT_EQ(list->headerItem()->text(1), dye);
  EXPECT_EQ(list->headerItem()->textAlignment(1), Qt::AlignCenter);

  // A background channel says so in the dye column, centred there as the swatches are.
  apply(0);
  EXPECT_EQ(list->topLevelItem(0)->text(1), Tr("ids_background"));
  EXPECT_EQ(list->topLevelItem(0)->textAlignment(1), Qt::AlignCenter);
}

/// Blue, green, red of the top left pixel of the next frame, which is grey.
std::array<int, 3> FirstPixel(LiveSession& session) {
  // As in NextFrameOf(), the count is taken before the delivery.
  const uint64_t wanted = session.ShownFrames() + 1;
  dynamic_cast<FakeSource&>(session.Source()).Deliver(120);
  // EXPECT and not ASSERT, because the function has to return a pixel.
  EXPECT_TRUE(WaitFor([&] { return session.ShownFrames() >= wanted; }));
  // Read from the live frame and not from the composite, so the pixel shows the tint that the
  // video has at this moment.
  return Pixel(*session.CurrentFrame().image, 0, 0);
}

/// What the live composite's composer throws next: nothing while 0, else what `kThrows` holds at that place.
std::atomic<int> composerThrows = 0;
// Atomic like the value above, as the worker counts while the test reads.
std::atomic<int> compositions = 0;
// Place 0 is not called and only keeps the numbers in step. The others cover an exception from the
// allocator, an ordinary one, and a thrown int that no handler for std::exception would catch.
constexpr void (*kThrows[])() = {
    nullptr,
    [] { throw std::bad_alloc(); },
    [] { throw std::runtime_error("lost"); },
    [] { throw 1; },
};

void ComposeUnlessThrowing(const CompositeSession& composite, ImageDib& canvas, const SharedImage& liveFrame) {
  // Counted before anything is thrown, since a failed composition would otherwise give the waiting
  // test no sign.
  ++compositions;
  // The value is read once, so the test against 0 and the index use the same number even if it is
  // changed in between.
  if (const int thrown = composerThrows) kThrows[thrown]();
  composite.ComposeInto(canvas, liveFrame);
}

// Whatever a live composition throws leaves the composite as it was, told once as work in the background that failed;
// the next change composes again.
TEST_F(CompositeDialogTest, ALiveCompositionThatThrowsKeepsTheCompositeAndIsToldOnce) {
  StartLiveShell({RegisterCompose});
  LiveSession& session = OpenCamera();
  const QSize size = NextFrame().image->Size();
  const CompositeSession composite = CompositeSession::ForLive(size.width(), size.height());
  LiveComposite live(session, composite, ComposeUnlessThrowing);
  // Sets what is thrown, asks for a composition and waits until one has begun; the count is taken
  // first so that a quick worker is not missed.
  const auto composeWith = [&](int thrown) {
    composerThrows = thrown;
    const int before = compositions;
    live.Update(composite);
    return WaitFor([&] { return compositions > before; });
  };
  ASSERT_TRUE(composeWith(0));
  // There must be a canvas from a good composition first, or there would be nothing for the
  // failures to leave in place.
  ASSERT_TRUE(WaitFor([&] { return live.Canvas() != nullptr; }));
  const SharedImage kept = live.Canvas();
  // One answer for three failures: the first one tells, the others have to stay silent.
  dialogs.Press("OK");
  for (int thrown = 1; thrown < static_cast<int>(std::size(kThrows)); ++thrown) {
    ASSERT_TRUE(composeWith(thrown)) << thrown;
    EXPECT_EQ(live.Canvas(), kept) << thrown;
  }
  EXPECT_TRUE(WaitFor([&] { return dialogs.IsDone(); }));
  // A second message still waiting in the event loop gets its turn here, before the messages are
  // compared.
  QCoreApplication::processEvents();
  EXPECT_EQ(dialogs.Messages(), QStringList{Tr("ids_backgroundfailed")});
  ASSERT_TRUE(composeWith(0));
  EXPECT_TRUE(WaitFor([&] { return live.Canvas() != kept; })) << "composes again";
}

TEST_F(CompositeDialogTest, TakesItsChannelsOneAfterTheOtherFromLiveVideo) {
  constexpr DyeColour kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;
  const CompositePreset preset{.name = "three", .channels = {{.colour = kRed}, {.colour = kGreen}, {.colour = kBlue}}};
  StoreCompositePresets(std::span(&preset, 1));
  StartLiveShell({RegisterCompose});
  LiveSession& session = OpenCamera();
  const auto next = [&] { return FirstPixel(session); };
  // The frames are grey, so a sample that turns 0 shows that the tint has taken that colour away.
  const std::array<int, 3> plain{120, 120, 120};
  ASSERT_EQ(next(), plain);
  ASSERT_NO_FATAL_FAILURE(OpenDialogWithLastPreset());
  ASSERT_EQ(dialog->Session().Channels().size(), 3u);

  // The video takes the dye of the channel that the next Add fills.
  EXPECT_EQ(next(), (std::array<int, 3>{0, 0, plain[2]})) << "tinted red for the first channel";
  Button("Add")->click();
  EXPECT_TRUE(dialog->Session().Channels()[0].image);
  EXPECT_EQ(next(), (std::array<int, 3>{0, plain[1], 0})) << "then green";
  ASSERT_TRUE(WaitFor([this] { return shell->Service<CompositeWindows>().Result() != nullptr; }));
  // Composing takes its own time on the worker, so the pixel is waited for: 120 of red from the
  // stored image and 120 of green from the frame now live.
  ASSERT_TRUE(WaitFor([&] {
    const ImageDib& composite = *shell->Service<CompositeWindows>().Result()->Image();
    return Pixel(composite, 0, 0) == std::array<int, 3>{0, plain[1], plain[2]};
  })) << "the stored red and the live frame in green";
  Button("Add")->click();
  EXPECT_EQ(next(), (std::array<int, 3>{plain[0], 0, 0})) << "then blue";
  Button("Add")->click();
  EXPECT_FALSE(dialog->Session().NextChannel(false));
  EXPECT_EQ(next(), plain) << "nothing waits, so nothing is tinted";

  dialogs.Then([](QDialog& dye) {
    dynamic_cast<SelectDyeColourDialog&>(dye).findChildren<QToolButton*>().at(5)->click();  // magenta
    dye.accept();
  });
  // Nothing waits any more, so the dye chosen makes a new channel and leaves the three stored ones
  // as they are.
  Button("Dye...")->click();
  ASSERT_EQ(dialog->Session().Channels().size(), 4u);
  // Magenta has no green, so the zero in the middle is enough to tell the tint.
  EXPECT_EQ(next()[1], 0) << "a fourth channel waits in magenta";

  dialog->close();
  EXPECT_EQ(next(), plain) << "closing untints the very next frame";
  EXPECT_TRUE(shell->Service<CompositeWindows>().Marked().empty());
}

TEST_F(CompositeDialogTest, SwitchingOffTheChannelToCaptureMovesItsMarkWhenDisabledOnesAreSkipped) {
  constexpr DyeColour kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;
  const CompositePreset preset{.name = "three", .channels = {{.colour = kRed}, {.colour = kGreen}, {.colour = kBlue}}};
  StoreCompositePresets(std::span(&preset, 1));
  StartLiveShell({RegisterCompose});
  LiveSession& session = OpenCamera();
  NextFrame();
  ASSERT_NO_FATAL_FAILURE(OpenDialogWithLastPreset());
  auto* const list = dialog->findChild<QTreeWidget*>();
  // Reads the column that shows which channel comes next, one text for a row.
  const auto marks = [list] {
    QStringList texts;
    for (int row = 0; row < list->topLevelItemCount(); ++row) texts << list->topLevelItem(row)->text(2);
    return texts;
  };
  ASSERT_EQ(marks(), (QStringList{"*", "", ""}));

  for (const bool skip : {true, false}) {
    // The option is set before the box is changed, since changing the box is what makes the list
    // work out its marks again.
    kSkipDisabled.setting.Set(skip);
    list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    if (skip) {
      EXPECT_EQ(marks(), (QStringList{"", "*", ""})) << "the mark follows the tint to the next enabled channel";
      // Red is zero once the tint is green; with the first channel still next it would be 120.
      EXPECT_EQ(FirstPixel(session)[2], 0) << "and the video is tinted green";
    } else {
      EXPECT_EQ(marks(), (QStringList{"*", "", ""})) << "a disabled channel is still taken in turn";
    }
    // Switching the channel on again brings the mark back, so the second round starts from the
    // same state.
    list->topLevelItem(0)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(marks(), (QStringList{"*", "", ""}));
  }
}

TEST_F(CompositeDialogTest, TheOptionsLeftAsTheyShowedKeepWhatAnotherCopySavedMeanwhile) {
  // The dialog is made before the settings change, so its boxes show the old values.
  CompositeOptionsDialog options(nullptr);
  const bool exportAdded = !kExportAdded.Get();
  const bool keepLive = !kKeepLiveActive.Get();
  {
    // Both options are turned round and saved while `other` exists, and it is gone again before
    // the dialog is answered, as if a second copy had saved in between.
    const SettingsStore other(SettingsStorePath());
    kExportAdded.setting.Set(exportAdded);
    kKeepLiveActive.setting.Set(keepLive);
    ASSERT_TRUE(SettingsStore::Current().Save());
  }
  const bool skip = !kSkipDisabled.Get();
  // Only this one box is touched; the others keep what they showed and so count as unchanged.
  for (QCheckBox* box : options.findChildren<QCheckBox*>()) {
    if (box->text() == Tr(kSkipDisabled.text)) box->setChecked(skip);
  }
  ClickButton(options, "OK");
  ASSERT_TRUE(SettingsStore::Current().Save());

  const SettingsStore file(SettingsStorePath());
  EXPECT_EQ(kSkipDisabled.Get(), skip) << "the change made here";
  EXPECT_EQ(kExportAdded.Get(), exportAdded) << "theirs, which the dialog showed the other way";
  EXPECT_EQ(kKeepLiveActive.Get(), keepLive);
}

TEST_F(CompositeDialogTest, AnAddBeforeTheNextFrameWaitsForItAndSaysSo) {
  const CompositePreset preset{.name = "two", .channels = {{.colour = 0x0000FF}, {.colour = 0x00FF00}}};
  ASSERT_NO_FATAL_FAILURE(OpenLiveComposite(preset));
  auto* const list = dialog->findChild<QTreeWidget*>();
  constexpr uint8_t kFirst = 40, kSecond = 90;
  ASSERT_NO_FATAL_FAILURE(NextFrameOf(kFirst));

  Button("Add")->click();
  Button("Add")->click();
  // A reference, so the checks further down see what a later frame has filled in.
  const std::vector<CompositeChannel>& channels = dialog->Session().Channels();
  ASSERT_TRUE(channels[0].image);
  EXPECT_FALSE(channels[1].image) << "the frame that the first Add took is not taken again";
  EXPECT_EQ(list->topLevelItem(1)->text(2), Tr("ids_compositeaddwaits"));
  // One Add can wait at a time, so the button stays off until the frame has come.
  EXPECT_FALSE(Button("Add")->isEnabled());

  // Another grey than the first frame, which lets the stored images tell which frame each of them
  // took.
  ASSERT_NO_FATAL_FAILURE(NextFrameOf(kSecond));
  ASSERT_TRUE(WaitFor([&] { return channels[1].image != nullptr; }));
  // The stored frames are grey although their channels are red and green: the dye is applied in
  // composing and not to what is kept.
  EXPECT_EQ(Pixel(*channels[0].image, 0, 0), (std::array<int, 3>{kFirst, kFirst, kFirst}));
  EXPECT_EQ(Pixel(*channels[1].image, 0, 0), (std::array<int, 3>{kSecond, kSecond, kSecond}));
  EXPECT_EQ(list->topLevelItem(1)->text(2), PlainText(Tr("ids_yes")));
  EXPECT_TRUE(dialogs.Messages().empty());
}

// Best Fit of the whole live composite finds its levels on the worker, which tells the dialog after the composition. A
// change made in between hands the worker the channels with the levels from before the fit; the composite must still
// come to show the levels that the dialog shows.
TEST_F(CompositeDialogTest, LiveLevelsFittedReachTheCompositeThoughTheChannelsChangedMeanwhile) {
  constexpr uint8_t kLevel = 120;
  // The red channel covers the right half alone, which leaves two luminances for the fit to stretch apart.
  const CompositePreset preset{.name = "two",
                               .channels = {{.colour = 0x0000FF, .offset = {320, 0}}, {.colour = 0x00FF00}}};
  ASSERT_NO_FATAL_FAILURE(OpenLiveComposite(preset));
  // The offset of 320 covers exactly the right half only at this width.
  ASSERT_EQ(Fake().geometry.FrameSize(), QSize(640, 480));
  ASSERT_NO_FATAL_FAILURE(NextFrameOf(kLevel));
  Button("Add")->click();
  ASSERT_TRUE(dialog->Session().Channels()[0].image);
  // At x = 400 the stored red and the live green overlap, while left of 320 there is green alone.
  const std::array<int, 3> unfitted{0, kLevel, kLevel};
  ASSERT_TRUE(WaitFor([&] { return ShownPixel(400, 0) == unfitted; }));

  std::map<QString, QRadioButton*> scopes;
  for (QRadioButton* radio : dialog->findChildren<QRadioButton*>()) scopes[radio->text()] = radio;
  scopes.at(Tr("ids_compositeall"))->setChecked(true);
  // The canvas is noted before the fit, so that a different one tells that the worker is done.
  const SharedImage before = dialog->Live()->Canvas();
  Button("Best Fit")->click();
  // The worker fits and composes, without the user-interface thread hearing of it yet.
  for (int waited = 0; dialog->Live()->Canvas() == before && waited < 10000; waited += 10) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(dialog->Live()->Canvas(), before);
  // Reset now acts on channel 0 alone. Its levels were neutral already, so the picture expected
  // stays the same, yet the worker is handed the channels anew.
  scopes.at(Tr("ids_compositeselected"))->setChecked(true);
  dialog->Select(0);
  Button("Reset")->click();

  // WaitFor() lets the news of the fit reach the dialog at last, which then shows levels that are
  // not neutral.
  ASSERT_TRUE(WaitFor([&] { return !dialog->Session().Globals().levels.Neutral(); }));
  // The expected pixel comes from the levels that the dialog shows: 0 in blue and 120 in green and
  // red each go through the table, so blue may rise as well.
  const std::vector<uint16_t> fitted = LevelTable(dialog->Session().Globals().levels, 8);
  const std::array<int, 3> expected{fitted[0], fitted[kLevel], fitted[kLevel]};
  // If the fit changed nothing at this pixel, the wait below would succeed without proving
  // anything.
  ASSERT_NE(expected, unfitted);
  EXPECT_TRUE(WaitFor([&] { return ShownPixel(400, 0) == expected; }))
      << ShownPixel(400, 0).value_or(std::array{-1, -1, -1})[2] << " instead of " << expected[2];
}

// An Add waits for its own channel: once the list was changed under it, or another channel is next, the next frame
// fills no channel that no Add was made for.
TEST_F(CompositeDialogTest, AWaitingAddEndsWhenTheChannelItWaitsForIsNoLongerNext) {
  const CompositePreset preset{.name = "three",
                               .channels = {{.colour = 0x0000FF}, {.colour = 0x00FF00}, {.colour = 0xFF0000}}};
  ASSERT_NO_FATAL_FAILURE(OpenLiveComposite(preset));
  auto* const list = dialog->findChild<QTreeWidget*>();
  const std::vector<CompositeChannel>& channels = dialog->Session().Channels();
  constexpr uint8_t kFirst = 40, kSecond = 90;
  // One frame and two Adds: the first fills channel 0, the second finds no new frame and waits for
  // channel 1. Channel 0 has to be empty before this is called.
  const auto waitOnTheSecond = [&] {
    ASSERT_NO_FATAL_FAILURE(NextFrameOf(kFirst));
    Button("Add")->click();
    Button("Add")->click();
    ASSERT_TRUE(channels[0].image);
    ASSERT_EQ(list->topLevelItem(1)->text(2), Tr("ids_compositeaddwaits"));
  };
  const auto stored = [&] {
    return std::ranges::count_if(channels, [](const CompositeChannel& c) { return c.image != nullptr; });
  };
  // Checks that the waiting has ended at once, with Add free again and no row that says it waits,
  // and that a further frame then leaves the number of stored images as it was.
  const auto takenNone = [&](const char* change) {
    EXPECT_TRUE(Button("Add")->isEnabled()) << change;
    EXPECT_TRUE(list->findItems(Tr("ids_compositeaddwaits"), Qt::MatchExactly, 2).isEmpty()) << change;
    const auto before = stored();
    ASSERT_NO_FATAL_FAILURE(NextFrameOf(kSecond));
    // An Add would take the frame once it is composed, which the worker does in its own time.
    ASSERT_TRUE(WaitFor([&] { return std::ranges::count(Pixel(Composite(), 0, 0), kSecond) > 0; }));
    EXPECT_EQ(stored(), before) << change;
  };
  ASSERT_NO_FATAL_FAILURE(waitOnTheSecond());
  DeleteAllImages();
  takenNone("images deleted");

  ASSERT_NO_FATAL_FAILURE(waitOnTheSecond());
  // The option is on before the channel is switched off, so that switching it off makes the third
  // channel the next one.
  kSkipDisabled.setting.Set(true);
  list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
  takenNone("switched off and skipped");

  // Undoes the step before and empties the channels, as waitOnTheSecond() needs the first one
  // free.
  list->topLevelItem(1)->setCheckState(0, Qt::Checked);
  kSkipDisabled.setting.Set(false);
  DeleteAllImages();
  // With skipping off, a disabled channel keeps its turn, so the Add below can wait for it.
  list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
  ASSERT_NO_FATAL_FAILURE(waitOnTheSecond()) << "a channel switched off is still taken in turn";
  dialogs.Then([](QDialog& options) {
    // Checks the box for skipping and clears the others, whatever they showed before.
    for (QCheckBox* box : options.findChildren<QCheckBox*>()) box->setChecked(box->text() == Tr(kSkipDisabled.text));
    ClickButton(options, "OK");
  });
  QMenu* const items = Button("Item")->menu();
  emit items->aboutToShow();
  items->actions().last()->trigger();
  ASSERT_TRUE(dialogs.IsDone());
  // Here the option alone ends the waiting, as channel 1 was switched off before the Add was made.
  takenNone("skipped from the options on");
}

// The frames that a waiting Add could take stop coming: it says so, as an Add then does, and waits no more.
TEST_F(CompositeDialogTest, AWaitingAddEndsAndSaysSoWhenTheResolutionChanges) {
  ASSERT_NO_FATAL_FAILURE(OpenLiveCompositeOfOneChannel());
  Button("Add")->click();
  ASSERT_FALSE(dialog->Session().Channels()[0].image) << "no frame came since the composite began";
  ASSERT_FALSE(Button("Add")->isEnabled());
  const QSize size = Fake().geometry.FrameSize();
  // The frames follow the sensor's size, so the next one is half as wide and high and does not fit
  // the composite.
  Fake().geometry.sensor = size / 2;
  dialogs.Press("OK");
  NextFrame();
  ASSERT_TRUE(WaitFor([&] { return dialogs.IsDone(); }));
  // The message names the size that the composite needs, not that of the new frames.
  EXPECT_EQ(dialogs.Messages(), QStringList{Tr("ids_compositelivesize", size.width(), size.height())});
  auto* const list = dialog->findChild<QTreeWidget*>();
  // The channel is no longer waiting but is still the next one to be taken.
  EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("*"));
  EXPECT_TRUE(Button("Add")->isEnabled());

  Fake().geometry.sensor = size;
  // The spy is set up before the frame is delivered. Waiting for its signal makes sure that the
  // frame was composed before the channel is found empty.
  const QSignalSpy composed(dialog, &CompositeDialog::Recomposed);
  NextFrame();
  ASSERT_TRUE(WaitFor([&] { return !composed.isEmpty(); }));
  EXPECT_FALSE(dialog->Session().Channels()[0].image) << "a frame of the size again fills no channel by itself";
}

TEST_F(CompositeDialogTest, AddKnowsOfAChangeOfResolutionThatCameWhileNoChannelWaited) {
  ASSERT_NO_FATAL_FAILURE(OpenLiveCompositeOfOneChannel());
  // A frame after the dialog opened, so the Add in the helper takes it at once instead of waiting.
  NextFrame();
  QSize size;
  ASSERT_NO_FATAL_FAILURE(FillTheChannelAndHalveTheResolution(size));
  // The channel becomes free again after the size has changed, so the dialog has to remember a
  // change that concerned no channel when it came.
  DeleteAllImages();
  ASSERT_FALSE(dialog->Session().Channels()[0].image);
  dialogs.Press("OK");
  Button("Add")->click();
  EXPECT_FALSE(dialog->Session().Channels()[0].image) << "the frame kept is one from before the change";
  EXPECT_EQ(dialogs.Messages(), QStringList{Tr("ids_compositelivesize", size.width(), size.height())});
}

TEST_F(CompositeDialogTest, AddTakesTheFrameOfNowAfterTheResolutionChangedAndCameBackWhileNoChannelWaited) {
  ASSERT_NO_FATAL_FAILURE(OpenLiveCompositeOfOneChannel());
  constexpr uint8_t kBefore = 40, kAfter = 90;
  ASSERT_NO_FATAL_FAILURE(NextFrameOf(kBefore));
  QSize size;
  ASSERT_NO_FATAL_FAILURE(FillTheChannelAndHalveTheResolution(size));
  Fake().geometry.sensor = size;
  // The two grey levels differ because the sizes do not: 90 in the stored image can only come from
  // the frame after the change back.
  ASSERT_NO_FATAL_FAILURE(NextFrameOf(kAfter));
  DeleteAllImages();
  ASSERT_FALSE(dialog->Session().Channels()[0].image);
  // No frame is delivered between the deletion and this click, so Add has to take the current one
  // without waiting.
  Button("Add")->click();
  const SharedImage stored = dialog->Session().Channels()[0].image;
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Size(), size);
  EXPECT_EQ(Pixel(*stored, 0, 0), (std::array<int, 3>{kAfter, kAfter, kAfter})) << "not the frame from before";
  EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(CompositeDialogTest, TheLiveDocumentAloneStartsALiveCompositeAndOneCompositeIsOpenAtATime) {
  StartLiveShell({RegisterCompose});
  OpenCamera();
  NextFrame();
  const DocumentPtr live = shell->LiveWindow()->Document();
  shell->OpenImageWindow({.image = Share(ImageDib::Create(6, 5, ImageFormat{8})), .path = "/data/dapi.tif"});
  const DocumentPtr still = shell->ActiveDocument();
  ASSERT_TRUE(shell->Hooks().canCompose(*live));
  ASSERT_TRUE(shell->Hooks().canCompose(*still));

  // The document handed over decides the kind: the live one alone gives a live composite although
  // a still picture is open too.
  shell->Hooks().composeImages({live});
  CompositeWindows& windows = shell->Service<CompositeWindows>();
  dialog = dynamic_cast<CompositeDialog*>(windows.Dialog());
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->Session().Live());
  // An open composite blocks a second one from either kind of document, and closing it makes room
  // for the next.
  EXPECT_FALSE(shell->Hooks().canCompose(*still));
  EXPECT_FALSE(shell->Hooks().canCompose(*live));
  dialog->close();

  shell->Hooks().composeImages({still});
  dialog = dynamic_cast<CompositeDialog*>(windows.Dialog());
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->Session().Live());
  EXPECT_TRUE(windows.IsMarked(*still));
  dialog->close();
}

TEST_F(CompositeDialogTest, PickedPicturesAreNamedByTheirWindowsSoThoseWithoutAFileTakePart) {
  StartShell({RegisterImageView, RegisterCompose});
  const auto open = [this](int width, const QString& path = {}) {
    shell->OpenImageWindow({.image = Share(NumberedGrey(width, 5)), .path = path});
    // The window just opened is the active one, which gives its document without a search.
    return shell->ActiveDocument();
  };
  const DocumentPtr narrow = open(4);
  const DocumentPtr dapi = open(6, "/data/dapi.tif");
  const DocumentPtr unsaved = open(6);
  const DocumentPtr fitc = open(6, "/data/fitc.tif");
  struct Case {
    QList<DocumentPtr> picked;
    std::vector<QString> names;
    int width;
  };
  // In the second case the first picture is 4 wide, so the one of 6 does not fit and gets no
  // channel.
  const Case cases[] = {
      {{unsaved, dapi, fitc}, {unsaved->Title(), "dapi.tif", "fitc.tif"}, 6},
      {{narrow, unsaved}, {narrow->Title()}, 4},  // the first picked sets the size, with a file or without
  };
  CompositeWindows& windows = shell->Service<CompositeWindows>();
  for (const Case& c : cases) {
    shell->Hooks().composeImages(c.picked);
    dialog = dynamic_cast<CompositeDialog*>(windows.Dialog());
    ASSERT_NE(dialog, nullptr);
    std::vector<QString> names;
    for (const CompositeChannel& channel : dialog->Session().Channels()) names.push_back(channel.name);
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(dialog->Session().Width(), c.width);
    EXPECT_TRUE(windows.IsMarked(*c.picked.front()));
    // Closed before the next case, since a second composite cannot start while this one is open.
    dialog->close();
  }
  // Without a title the names compared above would be empty on both sides and prove nothing.
  EXPECT_FALSE(unsaved->Title().isEmpty());
}

TEST_F(CompositeDialogTest, QuickSaveClosesOnlyTheWindowsThatWereSaved) {
  const CompositePreset preset{.name = "one", .channels = {{.colour = 0x00FF00}}};
  StoreCompositePresets(std::span(&preset, 1));
  kCloseAfterQuickSave.setting.Set(true);
  StartLiveShell({RegisterCapture, RegisterCompose});
  LiveSession& session = OpenCamera();
  // One frame has to come before the dialog opens, and the one after it is what Add then takes
  // without waiting.
  FirstPixel(session);
  ASSERT_NO_FATAL_FAILURE(OpenDialogWithLastPreset());
  FirstPixel(session);
  Button("Add")->click();
  ASSERT_TRUE(WaitFor([this] { return shell->Service<CompositeWindows>().Result() != nullptr; }));
  // A QPointer becomes null when its window is deleted, which is how the test sees a window close.
  const QPointer<DocumentWindow> result = shell->WindowOf(*shell->Service<CompositeWindows>().Result());
  const auto quickSave = [this] {
    QMenu* const items = Button("Item")->menu();
    emit items->aboutToShow();
    items->actions().at(2)->trigger();
  };

  // A plain file stands where the save folder's parent should be, so that folder cannot be made
  // and the save has to fail.
  QFile blocker(TempPath("blocked"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  settings::kQuickSaveFolder.Set(TempPath("blocked") + "/inside");
  dialogs.Press("OK");
  quickSave();
  // Gives work put off to the event loop its turn, so a window about to close would be noticed.
  QApplication::processEvents();
  EXPECT_FALSE(result.isNull()) << "a window whose save failed stays open";

  // The same window is saved once more to a folder that can be made, which shows that the failure
  // before left it usable.
  settings::kQuickSaveFolder.Set(TempPath("saved"));
  quickSave();
  EXPECT_TRUE(WaitFor([&] { return result.isNull(); })) << "a saved one closes";
  // Closing alone would not prove the save, so the folder must hold something as well.
  EXPECT_FALSE(QDir(TempPath("saved")).isEmpty());
}

}  // namespace
}  // namespace skylarq
