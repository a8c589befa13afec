// The shipped editions with all their features, and the program's own start-up.

#include <QProcess>

#include "tests/viewer/support/shell/shell_test.h"
#include "viewer/app/features.h"
#include "viewer/app/frame/command_layout.h"
#include "viewer/view/misc_options.h"

namespace skylarq {
namespace {

QString BesideProgram(const QString& name) { return QCoreApplication::applicationDirPath() + '/' + name; }

void CollectIds(const CommandRegistry& commands, const MenuLayout& layout, QStringList& ids) {
  for (const MenuItem& item : layout) {
    ids << commands.Lines(item);
    CollectIds(commands, item.children, ids);
  }
}

class EditionTest : public ShellTest, public testing::WithParamInterface<const char*> {
 protected:
  EditionTest() {
    UseOem(ReadOemConfig(BesideProgram(QString(GetParam()).toLower() + ".xml")).value());
    StartShell({RegisterFeatures});
  }
};

TEST_P(EditionTest, HasItsOwnTitleAndToolBar) {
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
  QMap<QKeySequence, QString> owners;
  for (const QString& id : shell->Commands().Ids()) {
    const Command& command = *shell->Commands().Find(id);
    EXPECT_TRUE(placed.contains(id)) << id << " is in no menu and on no tool bar";
    EXPECT_TRUE(command.run || command.populate || command.widget) << id << " does nothing";
    for (const QKeySequence& key : shell->Commands().Action(id)->shortcuts()) {
      EXPECT_EQ(std::exchange(owners[key], id), "") << id << " has the same shortcut";
    }
    // A misspelt key reads as none, or as an unknown key that no keyboard gives.
    const QStringList defaults = QString(command.shortcut).split("; ", Qt::SkipEmptyParts);
    EXPECT_EQ(shell->Commands().Action(id)->shortcuts().size(), defaults.size()) << id;
    for (const QString& text : defaults) {
      const QKeySequence key(text);
      EXPECT_TRUE(key.count() == 1 && key[0].key() != Qt::Key_unknown && key.toString() == text) << id << ' ' << text;
    }
  }
}

TEST_P(EditionTest, OpensTheBrowserAndTheMeasurementOptionsByTheirKeys) {
  EXPECT_EQ(shell->Commands().Action("browse.show")->shortcut(), QKeySequence("Ctrl+B"));
  const Command* options = shell->Commands().Find("measure.options");
  EXPECT_EQ(options != nullptr, !AstronomyMode());
  if (options) {
    EXPECT_EQ(shell->Commands().Action("measure.options")->shortcut(), QKeySequence("Ctrl+Shift+M"));
  }
}

TEST_P(EditionTest, TheSettingsTreeOffersWhatTriggeredFramesAndCsvFilesRead) {
  QStringList shown;
  for (const MiscOption& option : shell->Service<MiscOptions>().Options()) {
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
    Modes modes = Modes::Both;
  };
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
    const auto option = std::ranges::find_if(options, [&row](const MiscOption& shown) {
      return IsCurrentMode(shown.modes) && QByteArrayView(shown.group) == row.group &&
             QByteArrayView(shown.caption) == row.caption;
    });
    ASSERT_EQ(option != options.end(), IsCurrentMode(row.modes)) << row.group << ' ' << row.caption;
    if (option != options.end()) {
      EXPECT_EQ(option->get(), row.value) << row.group << ' ' << row.caption;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, EditionTest, testing::Values("Skylarq", "Astrelle"));

using StartUpTest = ViewerTest;

TEST_F(StartUpTest, SaysWhatIsMissing) {
  const std::pair<const char*, const char*> oemFileAndMessage[] = {
      {nullptr, "edition.xml is missing."},
      {"<config><oem", "edition.xml is missing."},
      {"<config><oem nuvolux='libnone.so'/></config>", "libnone.so is missing."},
  };
  ASSERT_TRUE(QFile::copy(BesideProgram("skylarq"), TempPath("edition")));
  for (const auto& [oemFile, message] : oemFileAndMessage) {
    if (oemFile) WriteTempFile("edition.xml", oemFile);
    QProcess program;
    program.start(TempPath("edition"), QStringList());
    QByteArray output;
    EXPECT_TRUE(WaitFor([&, expected = message] {
      return output.append(program.readAllStandardError()).contains(expected);
    })) << output.toStdString();
    program.kill();  // its message box is waiting for a user
    program.waitForFinished();
  }
}

}  // namespace
}  // namespace skylarq
