/*
 * Drives the dye list dialog through a running shell, from a dye list in the settings to the list
 * that is read back afterwards. A test puts the list in place, queues in dialogs the answers to
 * the windows it expects, and then runs "setup.dyelist", which opens the dialog. The queue has to
 * be filled before the command, because the windows are answered in queue order while it runs.
 * What was kept is judged from the saved file or a fresh LoadDyeList, not from the dialog's
 * fields.
 */
#include <QCoreApplication>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTest>

#include "tests/viewer/support/shell/shell_test.h"
#include "viewer/base/paths.h"
#include "viewer/compose/compose.h"
#include "viewer/compose/dye_list_dialog.h"
#include "viewer/compose/dyes/dye_list.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/image_commands.h"

namespace skylarq {
namespace {

using DyeListDialogTest = ShellTest;

TEST_F(DyeListDialogTest, ReportsDamageAndSavesEditsSortedWithTheRestKept) {
  const QString path = SettingsFilePath(".dye");
  // beta stands before Alpha so that sorting shows in the result. The last line has no line end
  // and must come back that way.
  const QByteArray damaged =
      "Header\r\n"
      "510\t490\t0\t255\t0\tbeta\r\n"
      "bad line\r\n"
      "461\t358\t0\t0\t255\tAlpha\r\n"
      "-1\t-1\t-1\t-1\t-1";
  {
    // The block closes the file, which writes out its buffer, before the shell starts and the
    // command reads the list.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(damaged);
  }
  StartShell({RegisterImageView, RegisterCompose});
  dialogs.Press("OK");  // the damaged line is reported
  dialogs.Then([](QDialog& dialog) {
    ASSERT_NE(dynamic_cast<DyeListDialog*>(&dialog), nullptr);
    // "Alpha" comes first and is current.
    dialog.findChildren<QSpinBox*>().at(0)->setValue(400);
    ClickButton(dialog, "Save");
    dialog.reject();
  });
  dialogs.Press("Yes");  // save this dye's settings
  RunCommand("setup.dyelist");
  EXPECT_TRUE(dialogs.IsDone());
  // Lines are counted from 1 with the header included: Header is 1, beta is 2, so the bad line is
  // 3.
  EXPECT_TRUE(dialogs.Messages().at(0).contains("(3)"));

  QFile saved(path);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // Alpha's first number went from 358 to 400, Alpha moved ahead of beta, and the bad line is
  // gone. The line of -1 values stays last.
  EXPECT_EQ(saved.readAll(), QByteArray("Header\r\n"
                                        "461\t400\t0\t0\t255\tAlpha\r\n"
                                        "510\t490\t0\t255\t0\tbeta\r\n"
                                        "-1\t-1\t-1\t-1\t-1"));
  QFile aside(path + ".damaged");
  ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
  // The copy set aside holds the bytes from before the edit, so the line dropped from the list can
  // still be recovered.
  EXPECT_EQ(aside.readAll(), damaged);

  // No "OK" is queued this time: the rewritten list has no bad line left to report.
  StartShell({RegisterImageView, RegisterCompose});
  dialogs.Then([](QDialog& dialog) {
    EXPECT_EQ(dialog.findChildren<QSpinBox*>().at(0)->value(), 400) << "the edit survives a restart";
    dialog.reject();
  });
  RunCommand("setup.dyelist");
}

TEST_F(DyeListDialogTest, AsksBeforeLosingAnEditOnClose) {
  StartShell({RegisterImageView, RegisterCompose});
  {
    LoadedDyeList loaded;
    // The dye is given a name and no wavelengths, so it has the default ones. The 647 expected at
    // the end is the default emission.
    ASSERT_TRUE(SaveDyeList(loaded, {.header = "H", .dyes = {{.name = "Only"}}}));
  }
  dialogs.Then([](QDialog& dialog) {
    // Box 0 is the excitation and box 1 the emission. 700 differs from 647, so closing has a
    // change to ask about.
    dialog.findChildren<QSpinBox*>().at(1)->setValue(700);
    dialog.reject();
  });
  dialogs.Press("No");
  RunCommand("setup.dyelist");
  EXPECT_EQ(LoadDyeList().list.dyes.at(0).emission, 647);
}

TEST_F(DyeListDialogTest, EnterInAWavelengthOpensNoColourChooser) {
  StartShell({RegisterImageView, RegisterCompose});
  {
    LoadedDyeList loaded;
    ASSERT_TRUE(SaveDyeList(loaded, {.header = "H", .dyes = {{.name = "Only"}}}));
  }
  dialogs.Then([](QDialog& dialog) {
    // A chooser that opened would be an unexpected dialog.
    for (QSpinBox* wavelength : dialog.findChildren<QSpinBox*>()) {
      // QDialog hands an unused Return to its default button, and a push button in a dialog can
      // become that by itself. A colour button must not be pressed this way.
      wavelength->setFocus();
      QTest::keyClick(wavelength, Qt::Key_Return);
    }
    dialog.reject();
  });
  RunCommand("setup.dyelist");
}

// A plain box drops the digit that takes 900 beyond the range, and puts 490 back when the field is left: what the user
// typed is forgotten without a word.
TEST_F(DyeListDialogTest, AWavelengthTypedBeyondTheRangeIsBroughtIntoItWithAWord) {
  StartShell({RegisterImageView, RegisterCompose});
  {
    LoadedDyeList loaded;
    ASSERT_TRUE(SaveDyeList(loaded, {.header = "H", .dyes = {{.excitation = 490, .emission = 525, .name = "Only"}}}));
  }
  dialogs.Then([this](QDialog& dialog) {
    const QList<QSpinBox*> wavelengths = dialog.findChildren<QSpinBox*>();
    // The cases below pick the boxes by position, so a further spin box on the dialog has to fail
    // here first.
    ASSERT_EQ(wavelengths.size(), 2);
    struct Case {
      QSpinBox* box;
      const char* typed;
      int kept;
    };
    // 900 lies above 800 and becomes 800; 12 lies below 300 and becomes 300. Neither result equals
    // the starting 490 or 525, so a field that merely went back to its old value would fail.
    for (const Case& c : {Case{wavelengths[0], "900", 800}, Case{wavelengths[1], "12", 300}}) {
      SCOPED_TRACE(c.typed);
      c.box->setFocus();
      // With the old number selected, typing replaces it instead of adding digits to it.
      c.box->selectAll();
      QTest::keyClicks(c.box, c.typed);
      // Queued before the key press, since the message opens in answer to Return.
      dialogs.Press("OK");
      QTest::keyClick(c.box, Qt::Key_Return);
      QCoreApplication::processEvents();
      EXPECT_TRUE(dialogs.IsDone()) << "told";
      // Messages pile up over the rounds, so the last one is read. value() gives an empty string
      // for an index outside the list, which fails the comparison without stopping the program.
      EXPECT_EQ(dialogs.Messages().value(dialogs.Messages().size() - 1), Tr("ids_intminmax", 300, 800));
      EXPECT_EQ(c.box->value(), c.kept);
    }
    dialogs.Press("Yes");  // save this dye's settings
    ClickButton(dialog, "Save");
    dialog.reject();
  });
  RunCommand("setup.dyelist");
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_EQ(LoadDyeList().list.dyes.at(0).excitation, 800);
  EXPECT_EQ(LoadDyeList().list.dyes.at(0).emission, 300);
}

// Closing the dialog, or saving, while a field still holds a number beyond the range takes that number into the range
// first, with the word, so that the question about the dye's changes is asked about it.
TEST_F(DyeListDialogTest, AWavelengthTypedBeyondTheRangeIsNotForgottenWhenTheDialogCloses) {
  StartShell({RegisterImageView, RegisterCompose});
  {
    LoadedDyeList loaded;
    ASSERT_TRUE(SaveDyeList(loaded, {.header = "H", .dyes = {{.excitation = 490, .emission = 525, .name = "Only"}}}));
  }
  dialogs.Then([](QDialog& dialog) {
    QSpinBox* excitation = dialog.findChildren<QSpinBox*>().at(0);
    excitation->setFocus();
    excitation->selectAll();
    QTest::keyClicks(excitation, "900");
    dialog.reject();  // as Esc does, the field never left
  });
  // The order matters: the number is first brought into the range, and the question about saving
  // follows. Answered the other way round, the script would not find its buttons.
  dialogs.Press("OK");   // the range
  dialogs.Press("Yes");  // save this dye's settings
  RunCommand("setup.dyelist");
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_EQ(dialogs.Messages().value(0), Tr("ids_intminmax", 300, 800));
  // 800 and not 490: the corrected number was saved, although the field never lost the focus.
  EXPECT_EQ(LoadDyeList().list.dyes.at(0).excitation, 800);
}

TEST_F(DyeListDialogTest, LabelsItsFieldsAsItsTemplateDoes) {
  StartShell({RegisterImageView, RegisterCompose});
  {
    LoadedDyeList loaded;
    ASSERT_TRUE(SaveDyeList(loaded, {.header = "H", .dyes = {{.name = "Only"}}}));
  }
  dialogs.Then([](QDialog& dialog) {
    auto* const form = dialog.findChild<QFormLayout*>();
    ASSERT_NE(form, nullptr);
    QStringList labels;
    for (int row = 0; row < form->rowCount(); ++row) {
      // itemAt gives null for a row without a label, and qobject_cast passes null through, so such
      // rows are skipped.
      if (auto* const label = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)
                                                        ? form->itemAt(row, QFormLayout::LabelRole)->widget()
                                                        : nullptr)) {
        labels << label->text();
      }
    }
    for (const char* text : {"Name:", "Extraction Wavelength:", "Emission Wavelength:", "Color:"}) {
      EXPECT_TRUE(labels.contains(text)) << text << " in " << labels.join(" | ").toStdString();
    }
    dialog.reject();
  });
  RunCommand("setup.dyelist");
}

}  // namespace
}  // namespace skylarq
