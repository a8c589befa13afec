#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "tests/viewer/support/dialog_script.h"
#include "tests/viewer/support/shell/shell_test.h"
#include "viewer/base/paths.h"
#include "viewer/db/database.h"
#include "viewer/db/model/repository.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/document_window.h"

namespace skylarq {
namespace {

using namespace db;

class DatabaseWindowTest : public ShellTest {
 protected:
  // A SQLite database of this program's in the user's folder, with `records` records.
  static void MakeDatabase(const QString& name, int records) {
    const Dialect& dialect = DialectOf(DbKind::Sqlite);
    Environment environment;
    const std::string file = QDir(UserDataFolder()).filePath(name + ".sqlite").toStdString();
    Connection connection(environment, ConnectionText(dialect, {"SQLite3", "", "", "", "", file}, true, true));
    Repository repository(connection, dialect);
    std::vector<DbColumn> columns = DefaultColumns();
    columns.push_back({ColumnType::Text, "Sample", "Sample"});
    repository.Create(columns);
    for (int i = 0; i < records; ++i) {
      std::vector<StoredFile> none;
      repository.Insert(columns, {std::string("it's Größe µm 測定")}, none);
    }
  }

  void Answer(const QString& name) {
    dialogs.Then([name](QDialog& dialog) {
      dialog.findChild<QComboBox*>()->setCurrentText("SQLite3");
      const QList<QLineEdit*> edits = dialog.findChildren<QLineEdit*>();
      edits.back()->setText(name);
      dialog.accept();
    });
  }

  DocumentWindow* DatabaseWindow() const {
    for (DocumentWindow* window : shell->Windows()) {
      if (window->Kind() == WindowKind::Database) return window;
    }
    return nullptr;
  }
};

TEST_F(DatabaseWindowTest, ConnectingShowsTheRecordsAndDisconnectingClosesThem) {
  MakeDatabase("DIMAGE", 3);
  StartShell({RegisterDatabase});
  Answer("DIMAGE");
  RunCommand("db.connect");
  EXPECT_TRUE(dialogs.IsDone());
  DocumentWindow* window = DatabaseWindow();
  ASSERT_NE(window, nullptr);
  QStringList texts;
  for (QLabel* label : window->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(Tr("ids_total") + ": 3    " + Tr("ids_page") + ": 1/1")) << texts.join('|').toStdString();

  RunCommand("db.disconnect");
  QCoreApplication::processEvents();
  EXPECT_EQ(DatabaseWindow(), nullptr);
}

TEST_F(DatabaseWindowTest, ADatabaseWithoutOurTablesIsRefused) {
  StartShell({RegisterDatabase});
  {
    const Dialect& dialect = DialectOf(DbKind::Sqlite);
    Environment environment;
    const std::string file = QDir(UserDataFolder()).filePath("OTHER.sqlite").toStdString();
    Connection connection(environment, ConnectionText(dialect, {"SQLite3", "", "", "", "", file}, true, true));
    connection.Execute("CREATE TABLE TBCFGPZ (CID TEXT, CORD INTEGER, CVLIST TEXT)");
  }
  Answer("OTHER");
  dialogs.Press("OK");
  RunCommand("db.connect");
  EXPECT_TRUE(dialogs.IsDone());
  ASSERT_EQ(dialogs.Messages().size(), 1);
  EXPECT_EQ(dialogs.Messages().front(), Tr("ids_dbver"));
  EXPECT_EQ(DatabaseWindow(), nullptr);
}

}  // namespace
}  // namespace skylarq
