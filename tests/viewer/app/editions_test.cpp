// The shipped editions with all their features, and the program's own start-up.

#include <QProcess>

#include "tests/viewer/support/shell/shell_test.h"
#include "viewer/app/features.h"
#include "viewer/app/frame/command_layout.h"
#include "viewer/base/settings_store.h"
#include "viewer/capture/external_app.h"
#include "viewer/view/misc_options.h"

namespace skylarq {
namespace {

// The directory is that of the running test executable, so the editions' .xml files and the
// skylarq program must lie there for these tests to find them.
QString BesideProgram(const QString& name) { return QCoreApplication::applicationDirPath() + '/' + name; }

// Goes depth first: what Lines gives for an item is added before its children are walked, so
// commands in submenus of any depth are found. It appends to the caller's list and never clears
// it, which lets several layouts be gathered into one.
void CollectIds(const CommandRegistry& commands, const MenuLayout& layout, QStringList& ids) {
  for (const MenuItem& item : layout) {
    ids << commands.Lines(item);
    CollectIds(commands, item.children, ids);
  }
}

class EditionTest : public ShellTest, public testing::WithParamInterface<const char*> {
 protected:
  EditionTest() {
    // The test parameter is the edition's title, and its lower-case form names the file: "Skylarq"
    // reads skylarq.xml. UseOem has to come before StartShell, so that the features register with
    // this edition already in force.
    UseOem(ReadOemConfig(BesideProgram(QString(GetParam()).toLower() + ".xml")).value());
    StartShell({RegisterFeatures});
  }
};

TEST_P(EditionTest, HasItsOwnTitleAndToolBar) {
  // The parameter serves as the expected title too, so it must match the title letter for letter,
  // capitals included.
  EXPECT_EQ(shell->MainWindow()->windowTitle(), GetParam());
  EXPECT_EQ(shell->Frame().ToolBar().Buttons().contains("capture.imagetype"), QString(GetParam()) == "Astrelle");
}

TEST_P(EditionTest, EveryCommandCanBeReachedAndDoesSomething) {
  QStringList placed = {"toolbar.buttons", "toolbar.reset"};  // in the tool bar's own menu
  CollectIds(shell->Commands(), MainMenuLayout(), placed);
  CollectIds(shell->Commands(), ToolBarLayout(), placed);
  // A tool in no group is chosen by its feature, as the calibration's dialog chooses its line.
  for (const Tool& tool : shell->Tools()) {
    if (!tool.group) placed << "tool." + tool.id;
  }
  // Maps each shortcut to the command that claimed it, across the whole registry and not just
  // within one menu.
  QMap<QKeySequence, QString> owners;
  for (const QString& id : shell->Commands().Ids()) {
    const Command& command = *shell->Commands().Find(id);
    EXPECT_TRUE(placed.contains(id)) << id << " is in no menu and on no tool bar";
    // A command may act in one of three ways, and any one of them is enough.
    EXPECT_TRUE(command.run || command.populate || command.widget) << id << " does nothing";
    for (const QKeySequence& key : shell->Commands().Action(id)->shortcuts()) {
      // The exchange stores this id and returns the one before it. A key seen for the first time
      // gets an empty string from operator[], so "" means that it was free; otherwise the failure
      // shows the earlier owner beside this id.
      EXPECT_EQ(std::exchange(owners[key], id), "") << id << " has the same shortcut";
    }
    // A misspelt key reads as none, or as an unknown key that no keyboard gives.
    const QStringList defaults = QString(command.shortcut).split("; ", Qt::SkipEmptyParts);
    // A command's default shortcuts are one text parted by "; ", so "Ctrl+B; F5" must give two on
    // its action. SkipEmptyParts makes an empty text count as none, where a plain split would give
    // one empty part.
    EXPECT_EQ(shell->Commands().Action(id)->shortcuts().size(), defaults.size()) << id;
    for (const QString& text : defaults) {
      const QKeySequence key(text);
      // Each text must be a single key combination, not a sequence such as "Ctrl+K, Ctrl+C", and
      // must be spelt as Qt writes it back: "ctrl+b" is understood but returns as "Ctrl+B", and so
      // fails.
      EXPECT_TRUE(key.count() == 1 && key[0].key() != Qt::Key_unknown && key.toString() == text) << id << ' ' << text;
    }
  }
}

TEST_P(EditionTest, OpensTheBrowserAndTheMeasurementOptionsByTheirKeys) {
  EXPECT_EQ(shell->Commands().Action("browse.show")->shortcut(), QKeySequence("Ctrl+B"));
  const Command* options = shell->Commands().Find("measure.options");
  // Checked both ways: the command must exist outside astronomy and must be absent in it. EXPECT
  // carries on after a failure, hence the condition around the shortcut's check.
  EXPECT_EQ(options != nullptr, !AstronomyMode());
  if (options) {
    EXPECT_EQ(shell->Commands().Action("measure.options")->shortcut(), QKeySequence("Ctrl+Shift+M"));
  }
}

TEST_P(EditionTest, TheSettingsTreeOffersWhatTriggeredFramesAndCsvFilesRead) {
  QStringList shown;
  for (const MiscOption& option : shell->Service<MiscOptions>().Options()) {
    // An option of the other mode stays in the service's list, so it has to be filtered out here
    // before its caption counts as shown.
    if (IsCurrentMode(option.modes)) shown << option.caption;
  }
  EXPECT_TRUE(shown.contains("ids_triggerseqnew"));
  EXPECT_EQ(shown.contains("ids_csvutf8"), !AstronomyMode());
  // The camera sidebar lists black balance in microscopy only, and live stacking, which only astronomy has, there.
  EXPECT_EQ(shown.contains("ids_blackbalance"), !AstronomyMode());
  EXPECT_EQ(shown.contains("ids_livestack"), AstronomyMode());
  EXPECT_EQ(shown.contains("ids_nosep"), !AstronomyMode()) << "always there, as a nosepiece's group cannot be hidden";
}

// What a new user finds in the settings tree, row by row: the values that the program takes while nothing is stored.
TEST_P(EditionTest, TheSettingsTreeShowsTheBuiltInValuesOnANewProfile) {
  struct Row {
    const char* group;
    const char* caption;
    int value;  ///< a check box's 0 or 1, a number, or a choice's value
    // A row that leaves this out is expected in both modes.
    Modes modes = Modes::Both;
  };
  // Group and caption together pick out an option. A built-in value that changes in the program
  // has to change in its row here as well.
  const Row rows[] = {
      {"ids_miscgeneral", "ids_miscsplash", 1},
      {"ids_miscgeneral", "ids_triggerseqnew", 0},
      {"ids_miscgeneral", "ids_fnew", 1, Modes::Astronomy},
      {"ids_whitebalance", "ids_whitebalance", 0, Modes::Microscopy},
      {"ids_coloradjust", "ids_maxgamma", 180, Modes::Microscopy},
      {"ids_cool", "ids_mintectarget", 0, Modes::Microscopy},
      {"ids_cool", "ids_usrv", -50, Modes::Microscopy},
      {"ids_cool", "ids_tecfan", 1, Modes::Microscopy},
      {"ids_tempunit", "ids_tempunit", 0},  // the first button, Celsius
      {"ids_aeo", "ids_aeo", 1},
      {"ids_miscsidebar", "ids_miscsidebarmeasurement", 1, Modes::Microscopy},
      {"ids_miscbrowse", "ids_miscautofolderspane", 1},
      {"ids_miscbrowse", "ids_miscdblclickfolders", 1},
      {"ids_miscsidebar", "ids_miscsidebarcamerastartup", 1},
      {"ids_deqdepth", "ids_fend", 4},
      {"ids_deqdepth", "ids_bend", 3},
      {"ids_stitch", "ids_stitchautocrop", 1},
      {"ids_stitch", "ids_stitchexpdis", 1},
      {"ids_stitch", "ids_stitchres", 1},
      {"ids_stitch", "ids_precs", 2},
      {"ids_stitch", "ids_threshold", 2},
      {"ids_stitch", "ids_lbkclr", 0},
      {"ids_stitch", "ids_stitchscroll", 1},
      {"ids_edf", "ids_edfexpdis", 1, Modes::Microscopy},
      {"ids_edf", "ids_edfres", 1, Modes::Microscopy},
      {"ids_edf", "ids_edfmethod", 0, Modes::Microscopy},
      {"ids_edf", "ids_edfsize", 3, Modes::Microscopy},
      {"ids_exportmea", "ids_exportshowdlg", 1, Modes::Microscopy},
      {"ids_fscr", "ids_fstbar", 1},
      {"ids_fscr", "ids_fsamd", 0},
      {"ids_zoom", "ids_zoom", 1},
      {"ids_miscvkf", "ids_miscvkfremind", 1, Modes::Microscopy},
      {"ids_miscvkf", "ids_miscbmp", 0, Modes::Microscopy},
      {"ids_miscvkf", "ids_csvutf8", 0, Modes::Microscopy},
      {"ids_cursor", "ids_type", 0, Modes::Microscopy},
      {"ids_misclang", "ids_misclang", 0},
      {"ids_miscprivacy", "ids_miscrecent", 4},
      {"ids_miscprivacy", "ids_miscclear", 0},
      {"ids_miscprivacy", "ids_miscrestore", 1},
  };
  const std::vector<MiscOption>& options = shell->Service<MiscOptions>().Options();
  for (const Row& row : rows) {
    // The mode is part of the match, so an option of the same group and caption meant for the
    // other mode is passed over. QByteArrayView compares the characters, where == on two const
    // char* would compare addresses.
    const auto option = std::ranges::find_if(options, [&row](const MiscOption& shown) {
      return IsCurrentMode(shown.modes) && QByteArrayView(shown.group) == row.group &&
             QByteArrayView(shown.caption) == row.caption;
    });
    // Works in both directions: a row marked Microscopy must be found in microscopy and must not
    // be found in astronomy. The first mismatch ends the test, so the rows after it are not looked
    // at.
    ASSERT_EQ(option != options.end(), IsCurrentMode(row.modes)) << row.group << ' ' << row.caption;
    if (option != options.end()) {
      EXPECT_EQ(option->get(), row.value) << row.group << ' ' << row.caption;
    }
  }
}

// Each row keeps its value under the name that the profile has always had, which other versions read.
TEST_P(EditionTest, TheSettingsTreeKeepsEachValueUnderItsOwnName) {
  struct Row {
    const char* group;
    const char* caption;
    const char* key;
    Modes modes = Modes::Both;
  };
  // A key renamed in the program fails here, because a value stored under the old name would no
  // longer be read.
  const Row rows[] = {
      {"ids_miscgeneral", "ids_miscsplash", "Settings/SplashWnd"},
      {"ids_miscgeneral", "ids_triggerseqnew", "Settings/TriggerSeqNew"},
      {"ids_miscgeneral", "ids_fnew", "Settings/FousNew", Modes::Astronomy},
      {"ids_miscgeneral", "ids_miscexternal", "Settings/External"},
      {"ids_whitebalance", "ids_whitebalance", "Settings/RGBGain", Modes::Microscopy},
      {"ids_coloradjust", "ids_maxgamma", "Settings/MaxGamma", Modes::Microscopy},
      {"ids_cool", "ids_mintectarget", "Settings/TEC", Modes::Microscopy},
      {"ids_cool", "ids_usrv", "Settings/TECMIN", Modes::Microscopy},
      {"ids_cool", "ids_tecfan", "Settings/TecFan", Modes::Microscopy},
      {"ids_tempunit", "ids_tempunit", "Settings/Centigrade"},
      {"ids_aeo", "ids_aeo", "Settings/AeSheet"},
      {"ids_miscsidebar", "ids_miscsidebarmeasurement", "Settings/AutoMeasurePane", Modes::Microscopy},
      {"ids_miscbrowse", "ids_miscautofolderspane", "Settings/AutoFoldersPane"},
      {"ids_miscbrowse", "ids_miscdblclickfolders", "Settings/DblclickFolders"},
      {"ids_miscsidebar", "ids_miscsidebarcamerastartup", "Settings/StartupCameraPane"},
      {"ids_interp", "ids_video", "Settings/videoInterp"},
      {"ids_interp", "ids_imag", "Settings/imageInterp"},
      {"ids_deqdepth", "ids_fend", "Settings/FrontEnd"},
      {"ids_deqdepth", "ids_bend", "Settings/BackEnd"},
      {"ids_stitch", "ids_stitchautocrop", "Stitch/AutoCrop"},
      {"ids_stitch", "ids_stitchexpdis", "Stitch/DisableAutoExpo"},
      {"ids_stitch", "ids_stitchres", "Stitch/Res"},
      {"ids_stitch", "ids_precs", "Stitch/Precision"},
      {"ids_stitch", "ids_threshold", "Stitch/Threshold"},
      {"ids_stitch", "ids_lbkclr", "Stitch/Background"},
      {"ids_stitch", "ids_stitchscroll", "Stitch/ScrollMode"},
      {"ids_edf", "ids_edfexpdis", "EDF/DisableAutoExpo", Modes::Microscopy},
      {"ids_edf", "ids_edfres", "EDF/Res", Modes::Microscopy},
      {"ids_edf", "ids_edfmethod", "EDF/Method", Modes::Microscopy},
      {"ids_edf", "ids_edfsize", "EDF/Size", Modes::Microscopy},
      {"ids_exportmea", "ids_exportshowdlg", "ExportOptions/ShowDlg", Modes::Microscopy},
      {"ids_fscr", "ids_fstbar", "Settings/FullScreenToolbar"},
      {"ids_fscr", "ids_fsamd", "Settings/FullScreenFitWindow"},
      {"ids_zoom", "ids_zoom", "Settings/CtrlZoom"},
      {"ids_miscvkf", "ids_miscvkfremind", "Settings/RemindSaveNotQsf", Modes::Microscopy},
      {"ids_miscvkf", "ids_miscbmp", "Auto/BMP", Modes::Microscopy},
      {"ids_miscvkf", "ids_csvutf8", "Settings/CSVUTF8", Modes::Microscopy},
      {"ids_cursor", "ids_type", "layerdll/Cursor", Modes::Microscopy},
      {"ids_shsidebar", "ids_camsidebarbtn", "CameraSidebar/button", Modes::Microscopy},
      {"ids_shsidebar", "ids_focus", "CameraSidebar/27"},
      {"ids_shsidebar", "ids_hwdefect", "CameraSidebar/46"},
      {"ids_miscuistyle", "ids_miscuistyle", "Settings/UIStyle"},
      {"ids_misclang", "ids_misclang", "Settings/LanguageName"},
      {"ids_miscprivacy", "ids_miscrecent", "Settings/MaxRecentFiles"},
      {"ids_miscprivacy", "ids_miscclear", "Settings/ClearRecentFiles"},
      {"ids_miscprivacy", "ids_miscrestore", "Settings/SaveCurrentDirectory"},
  };
  const std::vector<MiscOption>& options = shell->Service<MiscOptions>().Options();
  for (const Row& row : rows) {
    // A row of the other mode is simply skipped, unlike in the test above, which demands that it
    // be absent.
    if (!IsCurrentMode(row.modes)) continue;
    const auto option = std::ranges::find_if(options, [&row](const MiscOption& shown) {
      return IsCurrentMode(shown.modes) && QByteArrayView(shown.group) == row.group &&
             QByteArrayView(shown.caption) == row.caption;
    });
    // Has to be an ASSERT, as the iterator is dereferenced below.
    ASSERT_NE(option, options.end()) << row.caption;
    // With the key removed first, a value found under it afterwards can only come from the change
    // made below.
    SettingsStore::Current().Remove(row.key);
    if (option->kind == MiscOption::Kind::Path) {
      // A path is set as text, while the other kinds take a number.
      option->setText("/usr/bin/true");
    } else {
      // Picks a value that differs from the present one: with a minimum of 0, a present 1 becomes
      // 0 and a present 0 becomes 1. The check therefore does not depend on whether setting an
      // unchanged value writes anything.
      option->set(option->get() == option->minimum ? option->minimum + 1 : option->minimum);
    }
    // Only the presence of the key is checked, not what is stored under it.
    EXPECT_TRUE(SettingsStore::Current().Value(row.key).isValid()) << row.caption << " under " << row.key;
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, EditionTest, testing::Values("Skylarq", "Astrelle"));

using EarlierProfileTest = ShellTest;

TEST_F(EarlierProfileTest, TheExternalProgramKeptByAnEarlierVersionIsTakenOver) {
  // Stored before the shell starts, so that the features find it in the profile when they
  // register.
  Setting<QString>("Settings/ExternalApp").Set("/usr/bin/true");
  StartShell({RegisterFeatures});
  EXPECT_EQ(settings::kExternalApp.Get(), "/usr/bin/true");
}

using StartUpTest = ViewerTest;

TEST_F(StartUpTest, SaysWhatIsMissing) {
  // The row without a file must stay first, since nothing deletes edition.xml between the rows.
  // The second is broken XML, which is reported like a missing file; the third is well formed but
  // names a library that does not exist.
  const std::pair<const char*, const char*> oemFileAndMessage[] = {
      {nullptr, "edition.xml is missing."},
      {"<config><oem", "edition.xml is missing."},
      {"<config><oem nuvolux='libnone.so'/></config>", "libnone.so is missing."},
  };
  // Under the name "edition" the copy asks for edition.xml, and in the temporary directory only
  // this test puts one there.
  ASSERT_TRUE(QFile::copy(BesideProgram("skylarq"), TempPath("edition")));
  for (const auto& [oemFile, message] : oemFileAndMessage) {
    if (oemFile) WriteTempFile("edition.xml", oemFile);
    QProcess program;
    program.start(TempPath("edition"), QStringList());
    // New for each run, so the message of the first row cannot satisfy the second, which expects
    // the same text.
    QByteArray output;
    EXPECT_TRUE(WaitFor([&, expected = message] {
      // The output is appended on every poll because the message may arrive in pieces.
      return output.append(program.readAllStandardError()).contains(expected);
    })) << output.toStdString();
    program.kill();  // its message box is waiting for a user
    // Lets the process end before its QProcess is destroyed and the next row rewrites edition.xml.
    program.waitForFinished();
  }
}

}  // namespace
}  // namespace skylarq
