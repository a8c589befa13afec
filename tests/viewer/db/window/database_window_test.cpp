#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <functional>
#include <optional>
#include <utility>

#include "tests/support/interrupted_write.h"
#include "tests/viewer/support/dialog_script.h"
#include "tests/viewer/support/shell/shell_test.h"
#include "viewer/base/paths.h"
#include "viewer/base/settings.h"
#include "viewer/base/settings_store.h"
#include "viewer/db/column_dialogs.h"
#include "viewer/db/connect_dialog.h"
#include "viewer/db/database.h"
#include "viewer/db/model/repository.h"
#include "viewer/db/options_dialog.h"
#include "viewer/db/session.h"
#include "viewer/formats/image_file.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/document_window.h"
#include "viewer/view/image_commands.h"

namespace skylarq {
namespace {

// A window of tiles whose chosen pictures are given; the live video among them is left out unless asked for.
class TilesWindow : public DocumentWindow {
 public:
  explicit TilesWindow(QList<DocumentPtr> chosen) : DocumentWindow(WindowKind::Thumbnail), chosen_(std::move(chosen)) {}
  QList<DocumentPtr> SelectedDocuments(Order /*order*/, Video video) const override {
    QList<DocumentPtr> documents;
    for (const DocumentPtr& document : chosen_) {
      if (video == Video::Kept || IsStillKind(document->Kind())) documents << document;
    }
    return documents;
  }

 private:
  QList<DocumentPtr> chosen_;
};

SharedImage Grey(int width, int height, uint8_t level) {
  ImageDib image = ImageDib::Create(width, height, {8});
  for (int y = 0; y < height; ++y) std::fill_n(static_cast<uint8_t*>(image.Row(y)), width, level);
  return Share(std::move(image));
}

using namespace db;

void ChooseFromHeaderMenu(QHeaderView& header, int section, const QString& text);

// The window's tests run on a SQLite file in the user's folder and, in the native build, on a PostgreSQL server of
// their own, whose socket's folder the test run names.
class DatabaseWindowTest : public ShellTest {
 protected:
  bool OnServer() const { return kind_ == DbKind::PostgreSql; }
  const Dialect& GetDialect() const { return DialectOf(kind_); }

  // What the connect dialog is given for the database of this name.
  ConnectionSettings Settings(const QString& name) const {
    if (OnServer()) {
      return {"PostgreSQL Unicode", socket_, "postgres", "", name.toStdString(), ""};
    }
    return {"SQLite3", "", "", "", name.toStdString(), QDir(UserDataFolder()).filePath(name + ".sqlite").toStdString()};
  }

  // The database of this name; `create` makes it when it is missing.
  Connection OpenFile(Environment& environment, const QString& name, bool create = false) const {
    if (create && OnServer()) {
      Connection server(environment, ConnectionText(GetDialect(), Settings("postgres"), false));
      CreateDatabase(server, GetDialect(), name.toStdString());
    }
    return Connection(environment, ConnectionText(GetDialect(), Settings(name), true, create));
  }

  // A database of this program's, with `records` records.
  /// Connects to DIMAGE and makes the main window active, as keys pressed need it; null when no window opened.
  /// Connects to a new database and files in it a picture of one grey level, from the window of open pictures.
  DocumentPtr FileOnePicture(uint8_t level) {
    MakeDatabase("DIMAGE", 0);
    StartShell({RegisterImageView, RegisterDatabase});
    Answer("DIMAGE");
    RunCommand("db.connect");
    auto document = std::make_shared<ImageDocument>(DocumentContent{.image = Grey(20, 10, level)});
    shell->AddWindow(std::make_unique<TilesWindow>(QList<DocumentPtr>{document}));
    dialogs.Then([](QDialog& dialog) { dialog.accept(); });
    RunCommand("db.insert");
    return document;
  }

  /// Connects to DIMAGE and shows a window of tiles whose one chosen picture, of one grey level, is to be filed.
  DocumentPtr ConnectWithAPictureToFile(uint8_t level) {
    StartShell({RegisterDatabase});
    Answer("DIMAGE");
    RunCommand("db.connect");
    auto document = std::make_shared<ImageDocument>(DocumentContent{.image = Grey(20, 10, level)});
    shell->AddWindow(std::make_unique<TilesWindow>(QList<DocumentPtr>{document}));
    return document;
  }

  DocumentWindow* ConnectForKeys(const std::vector<Feature>& others = {}) {
    std::vector<Feature> features = {RegisterDatabase};
    features.insert(features.end(), others.begin(), others.end());
    StartShell(features);
    Answer("DIMAGE");
    RunCommand("db.connect");
    DocumentWindow* window = DatabaseWindow();
    if (!window) return nullptr;
    shell->MainWindow()->activateWindow();
    return WaitFor([&] { return QApplication::activeWindow() == shell->MainWindow(); }) ? window : nullptr;
  }

  /// Connects to DIMAGE, whose records a window shows; that window, or null.
  DocumentWindow* ConnectToTheRecords() {
    StartShell({RegisterDatabase});
    Answer("DIMAGE");
    RunCommand("db.connect");
    return DatabaseWindow();
  }

  void MakeDatabase(const QString& name, int records) const {
    MakeDatabase(name, {{ColumnType::Text, "Sample", "Sample"}},
                 std::vector<std::vector<Param>>(records, {std::string("it's Größe µm 測定")}));
  }

  // A database with these user columns and records, in one transaction; `files` holds the files of the file columns
  // of the first records.
  void MakeDatabase(const QString& name, const std::vector<DbColumn>& user,
                    const std::vector<std::vector<Param>>& records,
                    const std::vector<std::vector<std::optional<StoredFile>>>& files = {}) const {
    Environment environment;
    Connection connection = OpenFile(environment, name, true);
    Repository repository(connection, GetDialect());
    std::vector<DbColumn> columns = DefaultColumns();
    columns.insert(columns.end(), user.begin(), user.end());
    repository.Create(columns);
    Transaction transaction(connection);
    for (size_t i = 0; i < records.size(); ++i) {
      std::vector<StoredFile> none;
      repository.Insert(columns, records[i], none,
                        i < files.size() ? files[i] : std::vector<std::optional<StoredFile>>{});
    }
    transaction.Commit();
  }

  // A trigger that fails every change of a record, or every new record, or the same of a column's settings, and its
  // removal.
  void RefuseUpdates(Connection& connection, const std::string& change = "UPDATE",
                     const std::string& table = "TBMAINZY") const {
    if (OnServer()) {
      connection.Execute(
          "CREATE OR REPLACE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ "
          "LANGUAGE plpgsql");
      connection.Execute("CREATE TRIGGER refuse BEFORE " + change + " ON " + table +
                         " FOR EACH ROW EXECUTE FUNCTION refuse()");
    } else {
      connection.Execute("CREATE TRIGGER refuse BEFORE " + change + " ON " + table +
                         " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
  }
  void AllowUpdates(Connection& connection, const std::string& table = "TBMAINZY") const {
    connection.Execute(OnServer() ? "DROP TRIGGER refuse ON " + table : std::string("DROP TRIGGER refuse"));
  }

  /// Opens the records of a database of one record with an empty file column "Scan"; that column, or -1.
  int OpenRecordsWithAFileColumn() {
    MakeDatabase("DIMAGE", {{ColumnType::File, "Scan", "Scan"}}, {{std::string()}});
    StartShell({RegisterDatabase});
    Answer("DIMAGE");
    RunCommand("db.connect");
    if (!DatabaseWindow()) return -1;
    const QAbstractItemModel& records = *DatabaseWindow()->findChild<QTableView*>()->model();
    const int scan = records.columnCount() - 1;
    return records.rowCount() == 1 && records.headerData(scan, Qt::Horizontal).toString() == "Scan" ? scan : -1;
  }

  /// Another connection to DIMAGE, whose transaction holds `table` until it commits, so that what a window writes
  /// there waits for it meanwhile.
  struct Hold {
    Hold(const DatabaseWindowTest& test, const std::string& table)
        : connection(test.OpenFile(environment, "DIMAGE")), transaction(connection) {
      connection.Execute(test.OnServer() ? "LOCK TABLE " + table + " IN EXCLUSIVE MODE"
                                         : std::string("DELETE FROM TBMAINZY WHERE 1 = 0"));
    }
    Environment environment;
    Connection connection;
    Transaction transaction;
  };

  /// The sections of the two text columns of `ConnectToTwoColumns` in the records' header.
  static constexpr int kSample = 3, kOther = 4;

  /// Makes a database of the columns Sample and Other and one record, and shows its records.
  DocumentWindow* ConnectToTwoColumns(const DbColumn& sample = {ColumnType::Text, "Sample", "Sample"}) {
    MakeDatabase("DIMAGE", {sample, {ColumnType::Text, "Other", "Other"}},
                 {{std::string("glass"), std::string("slate")}});
    return ConnectToTheRecords();
  }
  static QTableView& TableOf(DocumentWindow& window) { return *window.findChild<QTableView*>(); }
  /// Enters "quartz" for Sample in the record of `ConnectToTwoColumns` while a column is hidden, and closes the window
  /// before the field is written, the database refusing it when `refused` is set. With `quit` the program's own loop
  /// ends then too, as when it is told to end: nothing that waits for the loop comes after it. Waits until the
  /// database holds what it is to hold, or with `quit` looks at once, and gives the texts of the messages shown.
  QStringList EnterAFieldHeldAndCloseItsWindow(bool refused, bool quit = false) {
    DocumentWindow* window = ConnectToTwoColumns();
    EXPECT_NE(window, nullptr);
    if (!window) return {};
    QAbstractItemModel* model = TableOf(*window).model();
    Hold hold(*this, "TBCFGPZ");
    if (refused) RefuseUpdates(hold.connection);
    std::optional<bool> written;
    dialogs.OnProgress([&](QDialog&) {
      if (written) return;
      hold.transaction.Commit();
      written = model->setData(model->index(0, kSample), "quartz");
      CloseNow(*window);
      if (quit) QCoreApplication::exit();
    });
    if (refused) dialogs.Press("OK");
    const auto hide = [&] {
      ChooseFromHeaderMenu(*TableOf(*window).horizontalHeader(), kOther, Tr("ids_dbhidecolumn"));
    };
    if (quit) {
      QTimer::singleShot(0, qApp, hide);
      QApplication::exec();
    } else {
      hide();
    }
    const auto settled = [quit](const std::function<bool()>& done) { return quit ? done() : WaitFor(done); };
    EXPECT_EQ(written, std::optional(false));
    EXPECT_EQ(DatabaseWindow(), nullptr);
    EXPECT_TRUE(settled([&] { return dialogs.IsDone(); }));
    const auto sample = [&] {
      Statement record = hold.connection.Query("SELECT \"Sample\" FROM TBMAINZY", {});
      return record.Fetch() ? record.Text(0) : std::nullopt;
    };
    EXPECT_TRUE(settled([&] { return sample() == (refused ? "glass" : "quartz"); }));
    dialogs.OnProgress({});
    return dialogs.Messages();
  }
  /// Drags Sample past Other in `header` while another connection to the database refuses every change of the column
  /// records, and answers the message with OK.
  void DragPastWhileRefusedBy(Connection& refusing, QHeaderView& header) {
    RefuseUpdates(refusing, "UPDATE", "TBCFGPZ");
    dialogs.Press("OK");
    DragSectionPast(header, kSample, kOther);
  }

  /// Drags the header's section `moved` with the mouse until it stands past `past`, and lets it go there.
  static void DragSectionPast(QHeaderView& header, int moved, int past) {
    const auto at = [&header](int section, int offset) {
      return QPoint(header.sectionViewportPosition(section) + offset, header.height() / 2);
    };
    const QPoint end = at(past, header.sectionSize(past) - 2);
    QTest::mousePress(header.viewport(), Qt::LeftButton, {}, at(moved, header.sectionSize(moved) / 2));
    for (const QPoint point : {at(past, 1), end}) {
      QMouseEvent move(QEvent::MouseMove, point, header.viewport()->mapToGlobal(point), Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
      QApplication::sendEvent(header.viewport(), &move);
    }
    QTest::mouseRelease(header.viewport(), Qt::LeftButton, {}, end);
  }

  /// Where the records' list shows "Sample", after the columns that every database has.
  static constexpr int kSampleColumn = 3;

  /// Makes DIMAGE with one record whose sample is "glass", shows its records and types "quartz" into the record's cell
  /// of "Sample" without entering it yet: the cell's editor, or null.
  QLineEdit* TypeIntoTheSampleCell() {
    MakeDatabase("DIMAGE", {{ColumnType::Text, "Sample", "Sample"}}, {{std::string("glass")}});
    DocumentWindow* window = ConnectToTheRecords();
    if (!window) return nullptr;
    auto* table = window->findChild<QTableView*>();
    table->edit(table->model()->index(0, kSampleColumn));
    auto* editor = table->viewport()->findChild<QLineEdit*>();
    if (editor) editor->setText("quartz");
    return editor;
  }

  /// Enters what `editor` holds and closes its window at the write's first progress, where `meanwhile` runs before
  /// `hold` lets the write on; waits until the window and its list have gone.
  void CloseWhileTheCellIsWritten(QLineEdit& editor, Hold& hold, const std::function<void()>& meanwhile) {
    DocumentWindow* window = DatabaseWindow();
    const QPointer<DocumentWindow> waiting(window);
    const QPointer<QTableView> list(window->findChild<QTableView*>());
    bool closed = false;
    CloseAtTheFirstProgress(*window, closed, [&] {
      meanwhile();
      hold.transaction.Commit();
    });
    QTest::keyClick(&editor, Qt::Key_Return);
    EXPECT_TRUE(WaitFor([&] { return closed && !waiting && !list; }));
    dialogs.OnProgress({});
  }

  /// The sample that the database holds, as `hold`'s connection reads it, is "quartz".
  static void ExpectQuartzWritten(Hold& hold) {
    Statement record = hold.connection.Query("SELECT \"Sample\" FROM TBMAINZY", {});
    ASSERT_TRUE(record.Fetch());
    EXPECT_EQ(record.Text(0), "quartz");
  }

  /// Lets an object see only the first of its deferred deletions that deleteLater() posts, as a Qt that posts that
  /// once for each object would. Those carry the level of the event loop they were posted in; one handed to the
  /// object by hand carries none.
  struct OneDeferredDeletion : QObject {
    using QObject::QObject;
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
      return event->type() == QEvent::DeferredDelete && static_cast<QDeferredDeleteEvent*>(event)->loopLevel() > 0 &&
             std::exchange(seen, true);
    }
    bool seen = false;
  };

  /// Closes the window at once, as when the program is told to end. A window that waits to go has held back its
  /// deletion: it goes all the same.
  void CloseNow(DocumentWindow& window) {
    window.installEventFilter(new OneDeferredDeletion(&window));
    shell->CloseWindow(window, SavePrompt::Skip);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  /// Closes the window while the next message is shown.
  void CloseAtTheNextMessage(DocumentWindow& window) {
    dialogs.Then([this, &window](QDialog& message) {
      CloseNow(window);
      message.accept();
    });
  }

  /// Closes the window while the first progress dialog is shown, and then does `then`; `closed` tells that it did.
  void CloseAtTheFirstProgress(DocumentWindow& window, bool& closed, std::function<void()> then) {
    dialogs.OnProgress([this, &window, &closed, then = std::move(then)](QDialog&) {
      if (std::exchange(closed, true)) return;
      CloseNow(window);
      then();
    });
  }

  /// A file of a few bytes in `folder`, to store in a cell; its path, empty on failure.
  static QString WriteScan(const QTemporaryDir& folder) {
    const QString path = folder.filePath("scan.bin");
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write("scan") == 4 ? path : QString();
  }

  /// Opens the records of OpenRecordsWithAFileColumn, makes the record's cell of "Scan" current, and has the next file
  /// dialog choose a file written in `folder` for it; the window, or null.
  DocumentWindow* ChooseAScanForTheFileCell(const QTemporaryDir& folder) {
    const int scan = OpenRecordsWithAFileColumn();
    const QString chosen = WriteScan(folder);
    if (scan < 0 || chosen.isEmpty()) return nullptr;
    DocumentWindow* window = DatabaseWindow();
    auto* table = window->findChild<QTableView*>();
    table->setCurrentIndex(table->model()->index(0, scan));
    dialogs.ChooseFile(chosen);
    return window;
  }

  DbKind kind_ = DbKind::Sqlite;
  std::string socket_;

  // Connects to the database of this name, and asks for the connection at start-up when `atStartUp` is set; through
  // `driver` where one is given.
  void Answer(const QString& name, bool atStartUp = false, const std::string& driver = {}) {
    ConnectionSettings settings = Settings(name);
    if (!driver.empty()) settings.driver = driver;
    dialogs.Then([settings, atStartUp](QDialog& dialog) {
      if (atStartUp) dialog.findChild<QCheckBox*>()->setChecked(true);
      dialog.findChild<QComboBox*>()->setCurrentText(QString::fromStdString(settings.driver));
      const QList<QLineEdit*> edits = dialog.findChildren<QLineEdit*>();
      edits[0]->setText(QString::fromStdString(settings.host));
      edits[1]->setText(QString::fromStdString(settings.user));
      edits.back()->setText(QString::fromStdString(settings.database));
      dialog.accept();
    });
  }

  // Makes a database of this name in the wizard of New, with one user column "Extra".
  void AnswerNew(const QString& name, const std::string& driver = {}) {
    Answer(name, false, driver);
    dialogs.Then([](QDialog& dialog) {
      ClickButton(dialog, PlainText(Tr("ids_dbadd")));
      dialog.accept();
    });
    dialogs.Then([](QDialog& dialog) {
      const QList<QLineEdit*> edits = dialog.findChildren<QLineEdit*>();
      edits[0]->setText("Extra");
      edits[1]->setText("Extra");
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

class RecordsWindowTest : public DatabaseWindowTest, public ::testing::WithParamInterface<DbKind> {
 protected:
  static void ClickCell(QTableView& table, const QModelIndex& cell) {
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(cell).center());
  }

  /// The list of a records window over a new database whose one column of the user's, the text "Sample", holds these.
  QTableView* OpenSamples(const std::vector<std::string>& samples) {
    std::vector<std::vector<Param>> records;
    records.reserve(samples.size());
    for (const std::string& sample : samples) records.push_back({sample});
    MakeDatabase("DIMAGE", {{ColumnType::Text, "Sample", "Sample"}}, records);
    StartShell({RegisterDatabase});
    Answer("DIMAGE");
    RunCommand("db.connect");
    return DatabaseWindow()->findChild<QTableView*>();
  }

  /// The line editor open in a cell of the list, or null.
  static QLineEdit* OpenLineEditor(QTableView& table) {
    for (QLineEdit* edit : table.viewport()->findChildren<QLineEdit*>()) {
      if (!edit->isHidden()) return edit;
    }
    return nullptr;
  }

  void SetUp() override {
    kind_ = GetParam();
    if (!OnServer()) {
      return;
    }
    // The run that starts the server names its folder; without a server there, the test fails.
    const char* folder = std::getenv("DB_TEST_POSTGRES_SOCKET");
    if (!folder) {
      GTEST_SKIP() << "DB_TEST_POSTGRES_SOCKET names no PostgreSQL server to test with";
    }
    socket_ = folder;
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(socket_ + "/.s.PGSQL.5432")))
        << "no PostgreSQL server listens in " << socket_;
    // Each test starts without the databases the tests make.
    Environment environment;
    Connection server(environment, ConnectionText(GetDialect(), Settings("postgres"), false));
    for (const char* name : {"DIMAGE", "OTHER", "FRESH"}) {
      server.Execute("DROP DATABASE IF EXISTS " + Quote(GetDialect(), name) + " WITH (FORCE)");
    }
  }
};

INSTANTIATE_TEST_SUITE_P(Sqlite, RecordsWindowTest, ::testing::Values(DbKind::Sqlite));
INSTANTIATE_TEST_SUITE_P(Postgres, RecordsWindowTest, ::testing::Values(DbKind::PostgreSql));

// A file chosen for a file column is read in steps, which can be followed and stopped: the file, of any size, is
// read away from the user-interface thread, and is stored as it is, byte for byte.
TEST(ReadWholeFileTest, ReadsAFileOfManyStepsWholeAndStopsWhenCancelled) {
  QTemporaryDir folder;
  const QString path = folder.filePath("scan.bin");
  QByteArray written(9 * 1024 * 1024 + 7, '\0');
  for (qsizetype i = 0; i < written.size(); ++i) written[i] = static_cast<char>(i * 31 % 251);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(written), written.size());
  file.close();

  JobControl job;
  QString error;
  const std::optional<Blob> bytes = ReadWholeFile(path, error, &job);
  ASSERT_TRUE(bytes) << error.toStdString();
  EXPECT_TRUE(QByteArray(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size())) == written);
  EXPECT_EQ(job.Percent(), 100);

  JobControl cancelled;
  cancelled.Cancel();
  QString none;
  EXPECT_FALSE(ReadWholeFile(path, none, &cancelled));
  EXPECT_TRUE(none.isEmpty());

  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.close();
  EXPECT_FALSE(ReadWholeFile(path, error));
  EXPECT_EQ(error, Tr("ids_dbfileempty", path));
}

// An object that held back its deferred deletion is asked again when the deletion handed on comes: one still busy
// then, as a records window is while another of its writes is on the stack, holds it back again and stays.
TEST(DeleteHeldBackTest, AnObjectStillBusyWhenItsDeletionComesHoldsItBackAgain) {
  struct Busy : QObject {
    bool busy = true;
    int heldBack = 0;
    bool event(QEvent* event) override {
      if (event->type() == QEvent::DeferredDelete && busy) {
        ++heldBack;
        return true;
      }
      return QObject::event(event);
    }
  };
  const QPointer<Busy> object = new Busy;
  object->deleteLater();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  DeleteHeldBack(*object);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->heldBack, 2);
  object->busy = false;
  DeleteHeldBack(*object);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(object, nullptr);
}

TEST_P(RecordsWindowTest, ConnectingShowsTheRecordsAndDisconnectingClosesThem) {
  MakeDatabase("DIMAGE", 3);
  StartShell({RegisterDatabase});
  Answer("DIMAGE");
  RunCommand("db.connect");
  EXPECT_TRUE(dialogs.IsDone());
  DocumentWindow* window = DatabaseWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Status(StatusField::RecordCount).text, Tr("ids_total") + ": 3");
  EXPECT_EQ(window->Status(StatusField::Page).text, Tr("ids_page") + ": 1/1");
  // The counts are the status bar's alone; the bar under the list has icons for its commands and a tip for each.
  for (QLabel* label : window->findChildren<QLabel*>()) {
    EXPECT_FALSE(label->text().contains(Tr("ids_total"))) << label->text().toStdString();
  }
  auto* bar = window->findChild<QToolBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_GT(bar->geometry().top(), window->findChild<QTableView*>()->geometry().bottom());
  for (QAction* action : bar->actions()) {
    if (action->isSeparator()) continue;
    QWidget* control = bar->widgetForAction(action);
    auto* button = qobject_cast<QToolButton*>(control);
    const QString tip = button ? action->toolTip() : control->toolTip();
    EXPECT_FALSE(tip.isEmpty() || tip.startsWith("ids_")) << tip.toStdString();
    EXPECT_FALSE(button && action->icon().isNull()) << tip.toStdString();
  }
  // A record filed by someone else shows once the list is read again.
  {
    Environment environment;
    Connection connection = OpenFile(environment, "DIMAGE");
    Repository repository(connection, GetDialect());
    std::vector<StoredFile> none;
    repository.Insert(repository.LoadColumns(), {std::string("later")}, none);
  }
  for (QAction* action : window->findChild<QTableView*>()->actions()) {
    if (action->shortcut() == QKeySequence::Refresh) action->trigger();
  }
  EXPECT_EQ(window->Status(StatusField::RecordCount).text, Tr("ids_total") + ": 4");

  // The pickers start with today's whole day; a window opened later in the run takes the span of the last one.
  QList<QDateTimeEdit*> span = window->findChildren<QDateTimeEdit*>();
  ASSERT_EQ(span.size(), 2);
  EXPECT_EQ(span[0]->dateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
  EXPECT_EQ(span[1]->dateTime(), QDateTime(QDate::currentDate(), QTime(23, 59, 59)));
  const QDateTime from(QDate(2024, 2, 1), QTime(0, 0)), to(QDate(2024, 2, 29), QTime(23, 59, 59));
  span[0]->setDateTime(from);
  span[1]->setDateTime(to);

  // Dropping the tables cannot be undone: Enter keeps them.
  dialogs.Then([](QDialog& box) { QTest::keyClick(&box, Qt::Key_Return); });
  RunCommand("db.drop");
  EXPECT_TRUE(dialogs.IsDone());
  ASSERT_EQ(DatabaseWindow(), window);
  EXPECT_EQ(window->Status(StatusField::RecordCount).text, Tr("ids_total") + ": 4");

  RunCommand("db.disconnect");
  QCoreApplication::processEvents();
  EXPECT_EQ(DatabaseWindow(), nullptr);
  Answer("DIMAGE");
  RunCommand("db.connect");
  ASSERT_NE(DatabaseWindow(), nullptr);
  span = DatabaseWindow()->findChildren<QDateTimeEdit*>();
  ASSERT_EQ(span.size(), 2);
  EXPECT_EQ(span[0]->dateTime(), from);
  EXPECT_EQ(span[1]->dateTime(), to);
}

// Dropping goes on past a table that is missing, tells of it, and leaves no database open, whatever went.
TEST_P(RecordsWindowTest, DropTakesOutWhatItCanAndLeavesNoDatabaseOpen) {
  MakeDatabase("DIMAGE", 1);
  {
    Environment environment;
    OpenFile(environment, "DIMAGE").Execute("DROP TABLE TBIMGTX");
  }
  ASSERT_NE(ConnectToTheRecords(), nullptr);
  const qsizetype shown = dialogs.Messages().size();
  dialogs.Press("Yes");
  dialogs.Press("OK");  // the missing table
  RunCommand("db.drop");
  EXPECT_TRUE(dialogs.IsDone());
  const QStringList messages = dialogs.Messages().mid(shown);
  ASSERT_EQ(messages.size(), 2) << messages.join("\n").toStdString();
  EXPECT_TRUE(messages[1].contains("tbimgtx", Qt::CaseInsensitive)) << messages[1].toStdString();
  QCoreApplication::processEvents();
  EXPECT_EQ(DatabaseWindow(), nullptr);
  EXPECT_FALSE(shell->Commands().IsEnabled("db.disconnect"));
  EXPECT_FALSE(shell->Commands().IsEnabled("db.drop"));

  Environment environment;
  Connection dropped = OpenFile(environment, "DIMAGE");
  for (const char* table : {"TBMAINZY", "TBCFGPZ"}) {
    EXPECT_THROW(dropped.Query(std::string("SELECT * FROM ") + table + " WHERE 1 = 0"), OdbcError) << table;
  }
}

// A day's span ends at its last second, and the first moment of the next day is no part of it.
TEST_P(RecordsWindowTest, ADaysSpanTakesItsLastSecondAndNothingOfTheNextDay) {
  MakeDatabase("DIMAGE", 3);
  {
    Environment environment;
    Connection connection = OpenFile(environment, "DIMAGE");
    const char* times[] = {"2024-02-28 23:59:59", "2024-02-29 00:00:00", "2024-02-29 23:59:59"};
    for (std::int64_t id = 1; id <= 3; ++id) {
      connection.Execute("UPDATE TBMAINZY SET CTIME = ? WHERE CID = ?", {SqlTime{times[id - 1]}, id});
    }
  }
  DocumentWindow* window = ConnectForKeys();
  ASSERT_NE(window, nullptr);
  const QList<QDateTimeEdit*> span = window->findChildren<QDateTimeEdit*>();
  ASSERT_EQ(span.size(), 2);
  for (const auto& [day, count] : {std::pair{QDate(2024, 2, 28), 1}, {QDate(2024, 2, 29), 2}}) {
    span[0]->setDateTime(QDateTime(day, QTime(0, 0)));
    span[1]->setDateTime(QDateTime(day, QTime(23, 59, 59)));
    emit span[1]->editingFinished();
    EXPECT_EQ(window->Status(StatusField::RecordCount).text, Tr("ids_total") + QString(": %1/3").arg(count))
        << day.toString().toStdString();
  }
}

TEST_P(RecordsWindowTest, F5AndDeleteWorkWhereverTheFocusIsAndTextBoxesKeepDeleteForTheirText) {
  MakeDatabase("DIMAGE", 3);
  DocumentWindow* window = ConnectForKeys();
  ASSERT_NE(window, nullptr);
  auto* table = window->findChild<QTableView*>();
  auto* text = window->findChild<QComboBox*>("searchText");
  auto* goTo = window->findChild<QLineEdit*>("goTo");
  auto* field = window->findChild<QComboBox*>("searchField");
  QList<QDateTimeEdit*> span = window->findChildren<QDateTimeEdit*>();
  ASSERT_EQ(span.size(), 2);
  const auto fileOne = [&] {
    Environment environment;
    Connection connection = OpenFile(environment, "DIMAGE");
    Repository repository(connection, GetDialect());
    std::vector<StoredFile> none;
    repository.Insert(repository.LoadColumns(), {std::string("later")}, none);
  };
  // The keys go where the focus is, as a user's do.
  const auto press = [](QWidget* widget, Qt::Key key) {
    widget->setFocus();
    if (!widget->hasFocus()) return false;
    QTest::keyClick(QApplication::focusWidget(), key);
    return true;
  };

  // F5 reads the records again from any control of the window.
  int records = 3;
  const std::pair<const char*, QWidget*> places[] = {{"list", table},     {"search text", text->lineEdit()},
                                                     {"go-to box", goTo}, {"search field", field},
                                                     {"span", span[0]},   {"header", table->horizontalHeader()}};
  for (const auto& [name, widget] : places) {
    fileOne();
    ++records;
    ASSERT_TRUE(press(widget, Qt::Key_F5)) << name;
    EXPECT_EQ(table->model()->rowCount(), records) << name;
  }

  // In a text box Delete edits the text, whatever is selected in the list.
  table->selectRow(0);
  for (QLineEdit* edit : {text->lineEdit(), goTo}) {
    edit->setText("123");
    edit->setCursorPosition(0);
    ASSERT_TRUE(press(edit, Qt::Key_Delete));
    EXPECT_EQ(edit->text(), "23");
  }
  // The time span's fields edit their own sections.
  ASSERT_TRUE(press(span[0], Qt::Key_Delete));
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_EQ(table->model()->rowCount(), records);

  // Anywhere else Delete asks to delete the selected records, as it does in the list.
  for (QWidget* widget : {static_cast<QWidget*>(field), static_cast<QWidget*>(table)}) {
    table->selectRow(0);
    dialogs.Press("Yes");
    ASSERT_TRUE(press(widget, Qt::Key_Delete));
    EXPECT_EQ(dialogs.Messages().last(), Tr("ids_deleteitem"));
    EXPECT_TRUE(dialogs.IsDone());
    EXPECT_EQ(table->model()->rowCount(), --records);
  }
  table->selectAll();
  dialogs.Press("No");
  ASSERT_TRUE(press(table, Qt::Key_Delete));
  EXPECT_EQ(dialogs.Messages().last(), Tr("ids_deleteitems", records));
  EXPECT_EQ(table->model()->rowCount(), records);
}

TEST_P(RecordsWindowTest, F5ReadsTheRecordsAgainAtOnceWhenTheFocusComesFromAWindowWithAnF5OfItsOwn) {
  MakeDatabase("DIMAGE", 3);
  // As the file browser's Refresh: a command of the main window on F5, for a window of tiles.
  int tilesRefreshed = 0;
  DocumentWindow* window = ConnectForKeys({[&tilesRefreshed](Shell& shell) {
    shell.AddCommand({.id = "tiles.refresh",
                      .text = "ids_refresh",
                      .shortcut = "F5",
                      .run = [&tilesRefreshed] { ++tilesRefreshed; },
                      .enabled = [&shell] { return shell.ActiveWindowAs<TilesWindow>() != nullptr; }});
  }});
  ASSERT_NE(window, nullptr);
  auto* table = window->findChild<QTableView*>();
  // Each window's F5 works as soon as it has the focus, before the program has fallen idle: the one just opened,
  shell->AddWindow(std::make_unique<TilesWindow>(QList<DocumentPtr>{}));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
  EXPECT_EQ(tilesRefreshed, 1);
  {
    Environment environment;
    Connection connection = OpenFile(environment, "DIMAGE");
    Repository repository(connection, GetDialect());
    std::vector<StoredFile> none;
    repository.Insert(repository.LoadColumns(), {std::string("later")}, none);
  }

  // and the one clicked into.
  table->setFocus();
  ASSERT_EQ(shell->ActiveWindow(), window);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
  EXPECT_EQ(table->model()->rowCount(), 4);
  EXPECT_EQ(tilesRefreshed, 1);
}

TEST_P(RecordsWindowTest, DeleteInAnOpenCellEditorDeletesNoRecord) {
  MakeDatabase("DIMAGE", {{ColumnType::Bool, "Done", "Done"}}, {{true}, {false}});
  DocumentWindow* window = ConnectForKeys();
  ASSERT_NE(window, nullptr);
  auto* table = window->findChild<QTableView*>();
  const int done = 3;
  table->selectRow(0);
  table->setCurrentIndex(table->model()->index(0, done));
  table->edit(table->currentIndex());
  auto* editor = table->viewport()->findChild<QComboBox*>();
  ASSERT_NE(editor, nullptr) << "a yes or no is chosen from a list";
  editor->setFocus();
  QTest::keyClick(editor, Qt::Key_Delete);
  EXPECT_EQ(dialogs.Messages().size(), 0) << "nothing was asked";
  EXPECT_EQ(table->model()->rowCount(), 2);
}

TEST_P(RecordsWindowTest, TheConnectionAskedForIsMadeAtStartUpWithoutAWindow) {
  MakeDatabase("DIMAGE", 2);
  StartShell({RegisterDatabase});
  Answer("DIMAGE", true);
  RunCommand("db.connect");
  ASSERT_NE(DatabaseWindow(), nullptr);

  StartShell({RegisterDatabase});
  QCoreApplication::processEvents();
  EXPECT_EQ(DatabaseWindow(), nullptr);
  // Connected already: the window opens without the dialog.
  RunCommand("db.connect");
  EXPECT_TRUE(dialogs.IsDone());
  ASSERT_NE(DatabaseWindow(), nullptr);
  EXPECT_EQ(DatabaseWindow()->Status(StatusField::RecordCount).text, Tr("ids_total") + ": 2");
}

TEST_P(RecordsWindowTest, ADatabaseWithoutOurTablesIsRefused) {
  StartShell({RegisterDatabase});
  {
    Environment environment;
    Connection connection = OpenFile(environment, "OTHER", true);
    connection.Execute("CREATE TABLE TBCFGPZ (CID TEXT, CORD INTEGER, CVLIST TEXT)");
  }
  Answer("OTHER");
  dialogs.Press("OK");
  RunCommand("db.connect");
  EXPECT_TRUE(dialogs.IsDone());
  ASSERT_EQ(dialogs.Messages().size(), 1);
  EXPECT_EQ(dialogs.Messages().front(), Tr("ids_dbver"));
  EXPECT_EQ(DatabaseWindow(), nullptr);
  if (OnServer()) return;  // the server names a database it does not have
  // A name with no database file says so, and makes none.
  Answer("MISSING");
  dialogs.Press("OK");
  RunCommand("db.connect");
  EXPECT_TRUE(dialogs.IsDone());
  ASSERT_EQ(dialogs.Messages().size(), 2);
  EXPECT_EQ(dialogs.Messages().back(), Tr("ids_dbnofile", "MISSING", QDir::toNativeSeparators(UserDataFolder())));
  EXPECT_FALSE(QFileInfo::exists(QDir(UserDataFolder()).filePath("MISSING.sqlite")));
  EXPECT_EQ(DatabaseWindow(), nullptr);
}

// A file that cannot be read as a database says why, beside saying that it holds no records of this program; a
// file that can only be read opens.
TEST_P(RecordsWindowTest, AFileThatCannotBeReadSaysWhyAndAReadOnlyOneOpens) {
  if (OnServer()) return;  // files of the built-in database
  StartShell({RegisterDatabase});
  const QDir folder(UserDataFolder());
  ASSERT_TRUE(folder.mkpath("."));
  {
    QFile damaged(folder.filePath("DAMAGED.sqlite"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(8192, 'x'));
  }
  {
    Environment environment;
    OpenFile(environment, "FOREIGN", true).Execute("CREATE TABLE people (name TEXT)");
  }
  MakeDatabase("LOCKED", 2);
  // Another program in the middle of a change holds the file.
  Environment environment;
  Connection holder = OpenFile(environment, "LOCKED");
  holder.Execute("BEGIN EXCLUSIVE");
  holder.Execute("UPDATE TBMAINZY SET CIMAGE = ''");
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {{"DAMAGED", "not a database"}, {"FOREIGN", "TBCFGPZ"}, {"LOCKED", "locked"}};
  for (const auto& file : cases) {
    SCOPED_TRACE(file.name);
    const qsizetype shown = dialogs.Messages().size();
    Answer(file.name);
    dialogs.Press("OK");
    RunCommand("db.connect");
    EXPECT_TRUE(dialogs.IsDone());
    ASSERT_EQ(dialogs.Messages().size(), shown + 1);
    EXPECT_TRUE(dialogs.Messages().back().startsWith(Tr("ids_dbver")));
    EXPECT_TRUE(dialogs.Messages().back().contains(file.reason)) << dialogs.Messages().back().toStdString();
    EXPECT_EQ(DatabaseWindow(), nullptr);
  }
  holder.Execute("ROLLBACK");
  MakeDatabase("READONLY", 2);
  ASSERT_TRUE(QFile::setPermissions(folder.filePath("READONLY.sqlite"), QFileDevice::ReadOwner));
  Answer("READONLY");
  RunCommand("db.connect");
  EXPECT_TRUE(dialogs.IsDone());
  ASSERT_NE(DatabaseWindow(), nullptr);
  EXPECT_EQ(DatabaseWindow()->Status(StatusField::RecordCount).text, Tr("ids_total") + ": 2");
}

// Statements that fail in any way give false and say what failed; none ends the program.
TEST_F(DatabaseWindowTest, StatementsThatFailInAnyWaySayWhatFailed) {
  StartShell({});
  const struct {
    std::function<void()> work;
    QString shown;
  } cases[] = {
      {[] {
         throw OdbcError("reading a text", {{"01004", 0, "truncated"}}, -1);
       },
       "reading a text: 01004 truncated"},
      {[] { throw std::bad_alloc(); }, Tr("ids_memory")},
      {[] { throw std::out_of_range("beyond the end"); }, "beyond the end"},
  };
  for (const auto& failure : cases) {
    const qsizetype shown = dialogs.Messages().size();
    dialogs.Press("OK");
    EXPECT_FALSE(RunStatements(shell->MainWindow(), "ids_dbreading", failure.work));
    ASSERT_EQ(dialogs.Messages().size(), shown + 1);
    EXPECT_EQ(dialogs.Messages().back(), failure.shown);
  }
  EXPECT_TRUE(RunStatements(shell->MainWindow(), "ids_dbreading", [] {}));
}

TEST_P(RecordsWindowTest, PicturesOfTheTilesBecomeOneRecordWithTheirImagesInTileOrder) {
  MakeDatabase("DIMAGE", 0);
  StartShell({RegisterDatabase});
  Answer("DIMAGE");
  RunCommand("db.connect");
  auto first = std::make_shared<ImageDocument>(DocumentContent{.image = Grey(20, 10, 40)});
  first->SetResolution(2000);
  auto second = std::make_shared<ImageDocument>(DocumentContent{.image = Grey(30, 10, 200)});
  shell->AddWindow(std::make_unique<TilesWindow>(QList<DocumentPtr>{first, second}));
  // Longer than a line takes by default; the server's text column holds 8000.
  const std::string typed = "it's Größe µm 測定\\" + std::string(OnServer() ? 7000 : 40000, 'x');
  dialogs.Then([&](QDialog& dialog) {
    dialog.findChild<QLineEdit*>()->setText(QString::fromStdString(typed));
    dialog.accept();
  });
  RunCommand("db.insert");
  EXPECT_TRUE(dialogs.IsDone());

  const Dialect& dialect = GetDialect();
  Environment environment;
  Connection connection = OpenFile(environment, "DIMAGE");
  Statement record = connection.Query("SELECT CIMAGE, \"Sample\" FROM TBMAINZY", {});
  ASSERT_TRUE(record.Fetch());
  EXPECT_EQ(record.Text(1), typed);
  const QStringList ids = QString::fromStdString(record.Text(0).value_or("")).split(';');
  ASSERT_EQ(ids.size(), 2);
  Repository repository(connection, dialect);
  // The calibration travels in the stored picture.
  const struct {
    int width;
    double resolution;
  } expected[] = {{20, 2000}, {30, 0}};
  for (int i = 0; i < 2; ++i) {
    const std::optional<StoredFile> image = repository.ReadFile(ids[i].toStdString());
    ASSERT_TRUE(image);
    QTemporaryDir folder;
    QFile png(folder.filePath("read.png"));
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    png.write(reinterpret_cast<const char*>(image->bytes.data()), qsizetype(image->bytes.size()));
    png.close();
    const LoadedImage loaded = LoadImageFile(png.fileName());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded.image.Width(), expected[i].width);
    EXPECT_NEAR(loaded.metadata.resolution, expected[i].resolution, 1);
  }
}

TEST_P(RecordsWindowTest, TilesChosenWithTheLiveVideoFileNothingAndSayWhy) {
  MakeDatabase("DIMAGE", 0);
  StartShell({RegisterDatabase});
  Answer("DIMAGE");
  RunCommand("db.connect");
  auto live = std::make_shared<ImageDocument>(
      DocumentContent{.image = Grey(20, 10, 90), .name = "Live", .kind = FrameKind::Live});
  // A running live focus stacking's next result would replace its picture: it is told of as the live video is.
  auto fusing = std::make_shared<ImageDocument>(
      DocumentContent{.image = Grey(20, 10, 60), .name = "EDF1", .unsaved = true, .kind = FrameKind::LiveEdf});
  auto still = std::make_shared<ImageDocument>(DocumentContent{.image = Grey(20, 10, 40), .captured = true});
  const struct {
    DocumentPtr kept;
    const char* why;
  } cases[] = {{live, "ids_dbnotstill"}, {fusing, "ids_dbcomposing"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kept->Title().toStdString());
    shell->AddWindow(std::make_unique<TilesWindow>(QList<DocumentPtr>{still, c.kept}));
    // A picture among the chosen tiles offers the command, as it does beside other pictures.
    shell->Commands().Update();
    ASSERT_TRUE(shell->Commands().IsEnabled("db.insertinto"));
    const qsizetype told = dialogs.Messages().size();
    dialogs.Press("OK");
    RunCommand("db.insertinto");
    EXPECT_TRUE(dialogs.IsDone());
    ASSERT_EQ(dialogs.Messages().size(), told + 1) << "one message";
    {
      Environment environment;
      Connection connection = OpenFile(environment, "DIMAGE");
      EXPECT_EQ(connection.QueryInt("SELECT COUNT(*) FROM TBMAINZY"), 0);
      EXPECT_EQ(connection.QueryInt("SELECT COUNT(*) FROM TBIMGTX"), 0);
    }
    EXPECT_TRUE(still->IsModified());
    EXPECT_EQ(dialogs.Messages().last(), Tr("ids_dbimagefail", c.kept->Title(), Tr(c.why)));
  }

  // The live video alone is no picture to file, nor is the window of a running live focus stacking in front.
  shell->AddWindow(std::make_unique<TilesWindow>(QList<DocumentPtr>{live}));
  shell->Commands().Update();
  EXPECT_FALSE(shell->Commands().IsEnabled("db.insertinto"));
  shell->AddWindow(std::make_unique<DocumentWindow>(fusing));
  shell->Commands().Update();
  EXPECT_FALSE(shell->Commands().IsEnabled("db.insert"));
}

TEST_P(RecordsWindowTest, AColumnAddedByOtherMeansTakesNothingOrTheTextTypedForANewRecord) {
  MakeDatabase("DIMAGE", 0);
  {
    Environment environment;
    Connection connection = OpenFile(environment, "DIMAGE");
    connection.Execute(std::string("ALTER TABLE TBMAINZY ADD ") + Quote(GetDialect(), "Extra") +
                       (OnServer() ? " BYTEA" : " BLOB"));
  }
  ConnectWithAPictureToFile(40);
  dialogs.Then([](QDialog& dialog) {
    const QList<QLineEdit*> fields = dialog.findChildren<QLineEdit*>();
    ASSERT_EQ(fields.size(), 2);  // the sample's and the added column's
    fields[0]->setText("sample");
    dialog.accept();
  });
  RunCommand("db.insert");
  EXPECT_TRUE(dialogs.IsDone());
  Environment environment;
  Connection connection = OpenFile(environment, "DIMAGE");
  EXPECT_EQ(connection.QueryInt("SELECT COUNT(*) FROM TBMAINZY WHERE " + Quote(GetDialect(), "Extra") + " IS NULL"), 1);
}

TEST_P(RecordsWindowTest, TypingInAFieldReplacesTheLastValueEnteredThatItStartsFrom) {
  // A plain field, and one with a list of values that may also be typed: a value typed is kept as it is, though a
  // listed one begins with it.
  MakeDatabase("DIMAGE",
               {{ColumnType::Text, "Sample", "Sample", "~"},
                {.type = ColumnType::Text,
                 .name = "Stain",
                 .displayName = "Stain",
                 .defaultValue = "~",
                 .valueList = "HE;Gram;Giemsa-Wright"}},
               {});
  ConnectWithAPictureToFile(40);
  const std::pair<const char*, const char*> kTyped[] = {{"liver", "Giemsa"}, {"kidney", "Masson"}};
  for (const auto& [sample, stain] : kTyped) {
    dialogs.Then([sample, stain](QDialog& dialog) {
      auto* list = dialog.findChild<QComboBox*>();
      ASSERT_TRUE(list && list->lineEdit());
      for (QLineEdit* field : dialog.findChildren<QLineEdit*>()) {
        if (field != list->lineEdit()) QTest::keyClicks(field, sample);
      }
      dialog.activateWindow();
      ASSERT_TRUE(WaitFor([&dialog] { return QApplication::activeWindow() == &dialog; }));
      list->lineEdit()->setFocus();
      QTest::keyClicks(list->lineEdit(), stain);
      dialog.accept();
    });
    RunCommand("db.insert");
  }
  EXPECT_TRUE(dialogs.IsDone());

  // So is one typed into its cell.
  auto* table = DatabaseWindow()->findChild<QTableView*>();
  shell->MainWindow()->activateWindow();
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == shell->MainWindow(); }));
  const int stainColumn = 4;
  table->edit(table->model()->index(1, stainColumn));
  auto* cell = table->viewport()->findChild<QComboBox*>();
  ASSERT_TRUE(cell && cell->lineEdit());
  cell->lineEdit()->setFocus();
  cell->lineEdit()->selectAll();
  QTest::keyClicks(cell->lineEdit(), "Giemsa");
  QTest::keyClick(cell->lineEdit(), Qt::Key_Return);
  EXPECT_TRUE(WaitFor([&] { return !table->viewport()->findChild<QComboBox*>(); })) << "the cell is written";
  EXPECT_EQ(table->model()->index(1, stainColumn).data().toString(), "Giemsa");

  Environment environment;
  Connection connection = OpenFile(environment, "DIMAGE");
  Statement records = connection.Query("SELECT \"Sample\", \"Stain\" FROM TBMAINZY ORDER BY CID", {});
  for (const auto& [sample, stain] : {std::pair{"liver", "Giemsa"}, std::pair{"kidney", "Giemsa"}}) {
    ASSERT_TRUE(records.Fetch());
    EXPECT_EQ(records.Text(0), sample);
    EXPECT_EQ(records.Text(1), stain);
  }
}

// The fields of a record of many columns scroll, so that the last of them and OK stay within the screen.
TEST_F(DatabaseWindowTest, TheFieldsOfARecordOfManyColumnsScrollWithinTheScreen) {
  std::vector<DbColumn> user;
  for (int i = 1; i <= 60; ++i) {
    user.push_back({ColumnType::Text, "C" + std::to_string(i), "Column " + std::to_string(i)});
  }
  MakeDatabase("DIMAGE", user, {});
  ConnectWithAPictureToFile(40);
  dialogs.Then([](QDialog& dialog) {
    const QRect screen = dialog.screen()->availableGeometry();
    EXPECT_LE(dialog.frameGeometry().height(), screen.height());
    QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    EXPECT_TRUE(screen.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size()))) << ok->mapToGlobal(QPoint(0, 0)).y();
    // Typing goes to the first field, as without the scrolling.
    EXPECT_EQ(dialog.focusWidget(), dialog.findChildren<QLineEdit*>().front());
    QLineEdit* last = dialog.findChildren<QLineEdit*>().back();
    last->setFocus();
    last->setText("sixty");
    dialog.accept();
  });
  RunCommand("db.insert");
  EXPECT_TRUE(dialogs.IsDone());
  Environment environment;
  Statement record = OpenFile(environment, "DIMAGE").Query("SELECT \"C60\" FROM TBMAINZY", {});
  ASSERT_TRUE(record.Fetch());
  EXPECT_EQ(record.Text(0), "sixty");
}

TEST_P(RecordsWindowTest, ARecordTheDatabaseRefusesKeepsItsDialogAndTheValuesTyped) {
  MakeDatabase("DIMAGE", {{ColumnType::Text, "Sample", "Sample", "~"}, {ColumnType::Text, "Note", "Note"}}, {});
  ConnectWithAPictureToFile(40);
  Environment environment;
  Connection connection = OpenFile(environment, "DIMAGE");
  RefuseUpdates(connection, "INSERT");
  // Records and stored pictures.
  using Counts = std::pair<std::int64_t, std::int64_t>;
  const auto count = [&] {
    return Counts(connection.QueryInt("SELECT COUNT(*) FROM TBMAINZY").value_or(-1),
                  connection.QueryInt("SELECT COUNT(*) FROM TBIMGTX").value_or(-1));
  };
  const QStringList typed = {"liver", "it's stained"};
  dialogs.Then([&](QDialog& dialog) {
    const QList<QLineEdit*> fields = dialog.findChildren<QLineEdit*>();
    ASSERT_EQ(fields.size(), typed.size());
    for (qsizetype i = 0; i < fields.size(); ++i) fields[i]->setText(typed[i]);
    dialog.accept();
    // The refusal was shown, nothing was written, and the dialog still holds every value typed.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(count(), Counts(0, 0));
    for (qsizetype i = 0; i < fields.size(); ++i) EXPECT_EQ(fields[i]->text(), typed[i]);
    EXPECT_EQ(Setting<QString>("DbDef/Sample").Get(), "");
    AllowUpdates(connection);
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
  });
  dialogs.Press("OK");
  RunCommand("db.insert");
  EXPECT_TRUE(dialogs.IsDone());
  ASSERT_EQ(dialogs.Messages().size(), 1);
  EXPECT_TRUE(dialogs.Messages().front().contains("refused")) << dialogs.Messages().front().toStdString();
  EXPECT_EQ(count(), Counts(1, 1));
  Statement record = connection.Query("SELECT \"Sample\", \"Note\" FROM TBMAINZY", {});
  ASSERT_TRUE(record.Fetch());
  EXPECT_EQ(record.Text(0), typed[0].toStdString());
  EXPECT_EQ(record.Text(1), typed[1].toStdString());
  EXPECT_EQ(Setting<QString>("DbDef/Sample").Get(), typed[0]);
}

TEST_P(RecordsWindowTest, APictureFiledAsItsFileHoldsItKeepsTheFileItselfAndAnEditedOneIsEncoded) {
  MakeDatabase("DIMAGE", 0);
  StartShell({RegisterDatabase});
  Answer("DIMAGE");
  RunCommand("db.connect");
  const QString path = TempPath("capture.jpg");
  // Written by another program, at a quality of its own, so that encoding it here again would change its bytes.
  QImage written(64, 48, QImage::Format_Grayscale8);
  written.fill(90);
  ASSERT_TRUE(written.save(path, "JPG", 40));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray original = file.readAll();
  const auto stored = [&](const DocumentPtr& document) {
    shell->AddWindow(std::make_unique<TilesWindow>(QList<DocumentPtr>{document}));
    dialogs.Then([](QDialog& dialog) { dialog.accept(); });
    RunCommand("db.insert");
    EXPECT_TRUE(dialogs.IsDone());
    Environment environment;
    Connection connection = OpenFile(environment, "DIMAGE");
    Statement record = connection.Query("SELECT CIMAGE FROM TBMAINZY ORDER BY CID DESC", {});
    EXPECT_TRUE(record.Fetch());
    const std::optional<StoredFile> image = Repository(connection, GetDialect()).ReadFile(record.Text(0).value_or(""));
    return image ? QByteArray(reinterpret_cast<const char*>(image->bytes.data()), qsizetype(image->bytes.size()))
                 : QByteArray();
  };
  auto opened = std::make_shared<ImageDocument>(DocumentContent{.image = Grey(64, 48, 90), .path = path});
  EXPECT_EQ(stored(opened), original) << "a lossy picture is not encoded again";
  auto edited = std::make_shared<ImageDocument>(DocumentContent{.image = Grey(64, 48, 90), .path = path});
  edited->ReplaceImage(Grey(64, 48, 200), "edit");
  const QByteArray encoded = stored(edited);
  EXPECT_FALSE(encoded.isEmpty());
  EXPECT_NE(encoded, original) << "the edit is what is filed";
  // A measured picture whose own format cannot carry its measurements keeps them in the record all the same.
  const QString bitmap = TempPath("measured.bmp");
  ASSERT_TRUE(written.save(bitmap, "BMP"));
  auto measured = std::make_shared<ImageDocument>(DocumentContent{
      .image = Grey(64, 48, 90), .path = bitmap, .annotations = {{kMeasureLayers, KeptBlock("layers")}}});
  const QByteArray kept = stored(measured);
  const QString copy = TempPath("record");
  QFile out(copy);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(kept);
  out.close();
  EXPECT_EQ(LoadImageFile(copy).metadata.measureBlock, "layers");
}

TEST_P(RecordsWindowTest, SearchesSortAndPagesSelectTheRecords) {
  std::vector<std::vector<Param>> records;
  records.reserve(250);
  for (int i = 0; i < 250; ++i) {
    records.push_back({std::string(i % 50 == 0 ? "a_b" : "axb") + std::to_string(i), std::int64_t(i)});
  }
  MakeDatabase("DIMAGE", {{ColumnType::Text, "Sample", "Sample"}, {ColumnType::Int, "Count", "Count"}}, records);
  StartShell({RegisterDatabase});
  Answer("DIMAGE");
  RunCommand("db.connect");
  DocumentWindow* window = DatabaseWindow();
  ASSERT_NE(window, nullptr);
  auto* field = window->findChild<QComboBox*>("searchField");
  auto* text = window->findChild<QComboBox*>("searchText");
  auto* goTo = window->findChild<QLineEdit*>("goTo");
  auto* table = window->findChild<QTableView*>();
  // A page holds the rows the list shows whole; a taller list reads the page again with more.
  const auto rowsShown = [table] {
    return table->viewport()->height() / table->verticalHeader()->defaultSectionSize();
  };
  const auto resize = [&](int height) {
    shell->MainWindow()->resize(1200, height);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  };
  resize(1000);
  const int rows = table->model()->rowCount();
  EXPECT_EQ(rows, rowsShown());
  ASSERT_GT(rows, 10);
  ASSERT_LT(rows, 125);
  const int pages = (250 + rows - 1) / rows;
  EXPECT_EQ(window->Status(StatusField::Page).text, Tr("ids_page") + QString(": 1/%1").arg(pages));
  EXPECT_EQ(goTo->text(), "1");

  goTo->setText(QString::number(pages));
  QMetaObject::invokeMethod(goTo, "returnPressed");
  EXPECT_EQ(window->Status(StatusField::Page).text, Tr("ids_page") + QString(": %1/%1").arg(pages));
  EXPECT_EQ(table->model()->rowCount(), 250 - (pages - 1) * rows);
  resize(600);
  EXPECT_EQ(table->model()->rowCount(), rowsShown());
  EXPECT_LT(rowsShown(), rows);
  resize(1000);

  const struct {
    const char* field;
    const char* text;
    const char* total;
  } searches[] = {
      {"Sample", "a_b*", "5/250"},  // "_" is a letter of its own, "*" any run
      {"Sample", "a_b10", "0/250"}, {"Count", "5,10", "6/250"}, {"Count", "10;5", "6/250"},
      {"Count", ">5;<10", "4/250"}, {"Count", "7", "1/250"},    {"Count", "", "250"},
  };
  for (const auto& search : searches) {
    field->setCurrentText(search.field);
    text->setCurrentText(search.text);
    QMetaObject::invokeMethod(text->lineEdit(), "returnPressed");
    EXPECT_EQ(window->Status(StatusField::RecordCount).text, Tr("ids_total") + ": " + search.total)
        << search.field << " " << search.text;
  }
  // What is typed is what is looked for: the box does not complete it into an earlier search that begins alike.
  field->setCurrentText("Count");
  text->setCurrentText("");
  text->lineEdit()->setFocus();
  QTest::keyClicks(text->lineEdit(), "5");
  EXPECT_EQ(text->currentText(), "5");
  QTest::keyClick(text->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(window->Status(StatusField::RecordCount).text, Tr("ids_total") + ": 1/250");
  text->setCurrentText("");
  QMetaObject::invokeMethod(text->lineEdit(), "returnPressed");
  // A search starts again from the first page, and the box says so.
  EXPECT_EQ(goTo->text(), "1");

  // A number that the column cannot hold is refused with its bounds, and the records stay as they were.
  dialogs.Press("OK");
  field->setCurrentText("Count");
  text->setCurrentText("3000000000");
  QMetaObject::invokeMethod(text->lineEdit(), "returnPressed");
  EXPECT_EQ(dialogs.Messages().back(),
            Tr("ids_intminmax", std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  EXPECT_EQ(window->Status(StatusField::RecordCount).text, Tr("ids_total") + ": 250");
  // Return on a text of the list activates that entry too, and still searches, and warns, once.
  ASSERT_GE(text->findText("3000000000"), 0);
  const qsizetype warned = dialogs.Messages().size();
  dialogs.Press("OK");
  text->setCurrentText("3000000000");
  QTest::keyClick(text->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(dialogs.Messages().size(), warned + 1);
  text->setCurrentText("");
  QMetaObject::invokeMethod(text->lineEdit(), "returnPressed");

  // A click on a header sorts by it, from the first page on; a second click turns the order.
  goTo->setText(QString::number(pages));
  QMetaObject::invokeMethod(goTo, "returnPressed");
  const int count = 4;
  table->horizontalHeader()->sectionClicked(count);
  EXPECT_EQ(goTo->text(), "1");
  EXPECT_EQ(table->model()->index(0, count).data().toString(), "0");
  table->horizontalHeader()->sectionClicked(count);
  EXPECT_EQ(table->model()->index(0, count).data().toString(), "249");

  // A search taken again from the box's list runs as it is chosen.
  const int typedBefore = text->findText("5,10");
  ASSERT_GE(typedBefore, 0);
  text->showPopup();
  text->setCurrentIndex(typedBefore);
  text->hidePopup();
  text->activated(typedBefore);
  EXPECT_EQ(window->Status(StatusField::RecordCount).text, Tr("ids_total") + ": 6/250");

  // Leaving a field of the time span unchanged keeps the page shown; a changed span reads from the first page.
  text->setCurrentText("");
  QMetaObject::invokeMethod(text->lineEdit(), "returnPressed");
  goTo->setText(QString::number(pages));
  QMetaObject::invokeMethod(goTo, "returnPressed");
  QList<QDateTimeEdit*> span = window->findChildren<QDateTimeEdit*>();
  ASSERT_EQ(span.size(), 2);
  for (QDateTimeEdit* edit : span) QMetaObject::invokeMethod(edit, "editingFinished");
  EXPECT_EQ(goTo->text(), QString::number(pages));
  span[0]->setDateTime(span[0]->dateTime().addSecs(1));
  QMetaObject::invokeMethod(span[0], "editingFinished");
  EXPECT_EQ(goTo->text(), "1");
  EXPECT_EQ(window->Status(StatusField::RecordCount).text, Tr("ids_total") + ": 250");
}

TEST_P(RecordsWindowTest, AFieldEditedInItsCellIsWrittenOnlyWhenItChanges) {
  // Longer than a line takes by default; the server's text column holds 8000.
  const std::string longText = "it's Größe µm 測定\\" + std::string(OnServer() ? 7000 : 40000, 'x');
  MakeDatabase("DIMAGE",
               {{ColumnType::Text, "Sample", "Sample"},
                {ColumnType::SmallInt, "Count", "Count"},
                {ColumnType::Bool, "Done", "Done"}},
               {{longText, std::int64_t(3), true}});
  StartShell({RegisterDatabase});
  Answer("DIMAGE");
  RunCommand("db.connect");
  auto* table = DatabaseWindow()->findChild<QTableView*>();
  QAbstractItemModel* model = table->model();
  const int sample = 3, count = 4, done = 5;

  // The editor holds the stored text whole; Escape leaves it.
  table->edit(model->index(0, sample));
  auto* editor = table->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text().toStdString(), longText);
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_EQ(model->index(0, sample).data().toString().toStdString(), longText);

  // A trigger refuses every write, so that a write of an unchanged value would show its error.
  {
    Environment environment;
    Connection connection = OpenFile(environment, "DIMAGE");
    RefuseUpdates(connection);
    for (const char* same : {"+3", " 3 ", "3"}) {
      EXPECT_FALSE(model->setData(model->index(0, count), same)) << same;
    }
    EXPECT_FALSE(model->setData(model->index(0, sample), QString::fromStdString(longText)));
    AllowUpdates(connection);
  }

  const struct {
    int column;
    const char* typed;
    const char* warning;  // empty when the value is taken
    QString shown;
  } edits[] = {
      {count, "abc", "ids_integerinvalid", "3"}, {count, "40000", "ids_intminmax", "3"}, {count, "-7", "", "-7"},
      {done, "0", "", Tr("ids_false")},          {sample, "a;b$$c", "", "a;b$$c"},
  };
  for (const auto& edit : edits) {
    if (*edit.warning) dialogs.Press("OK");
    EXPECT_EQ(model->setData(model->index(0, edit.column), edit.typed), !*edit.warning) << edit.typed;
    // A warning comes once the edit is over.
    EXPECT_TRUE(WaitFor([&] { return dialogs.IsDone(); })) << edit.typed;
    EXPECT_EQ(model->index(0, edit.column).data().toString(), edit.shown) << edit.typed;
  }
  EXPECT_TRUE(dialogs.IsDone());
  ASSERT_EQ(dialogs.Messages().size(), 2);
  EXPECT_EQ(dialogs.Messages()[0], Tr("ids_integerinvalid"));
  EXPECT_EQ(dialogs.Messages()[1], Tr("ids_intminmax", -32768, 32767));
}

TEST_P(RecordsWindowTest, AClickOnAFieldEditsItAndAClickElsewhereWritesIt) {
  QTableView* table = OpenSamples({"glass", "steel"});
  QAbstractItemModel* model = table->model();
  const int sample = 3;
  const auto click = [table](const QModelIndex& cell) { ClickCell(*table, cell); };
  const auto editor = [table] { return OpenLineEditor(*table); };
  const auto selected = [table] {
    std::vector<int> rows;
    for (const QModelIndex& row : table->selectionModel()->selectedRows()) rows.push_back(row.row());
    return rows;
  };

  // The first click on a field of a row not selected opens its editor; the selection stays.
  table->selectRow(1);
  click(model->index(0, sample));
  ASSERT_NE(editor(), nullptr);
  EXPECT_EQ(editor()->text(), "glass");
  EXPECT_EQ(selected(), std::vector{1});

  // A click on another field writes the first before its own editor opens.
  editor()->setText("quartz");
  click(model->index(1, sample));
  EXPECT_EQ(model->index(0, sample).data().toString(), "quartz");
  ASSERT_NE(editor(), nullptr);
  EXPECT_EQ(editor()->text(), "steel");

  // A click on a fixed column selects its row as in any list, and writes the open field.
  editor()->setText("slate");
  click(model->index(0, 0));
  EXPECT_EQ(editor(), nullptr);
  EXPECT_EQ(selected(), std::vector{0});
  for (QAction* action : table->actions()) {
    if (action->shortcut() == QKeySequence::Refresh) action->trigger();
  }
  EXPECT_EQ(model->index(0, sample).data().toString(), "quartz");
  EXPECT_EQ(model->index(1, sample).data().toString(), "slate");
}

// A text is stored as typed in the record dialog, blanks at its ends included. A click into its cell and out again
// changes nothing of it; what the user types into the cell is trimmed.
TEST_P(RecordsWindowTest, AFieldClickedIntoAndLeftKeepsItsBlanksAndLineBreaks) {
  const std::vector<std::string> texts = {" glass ", "line\nbreak\t"};
  QTableView* table = OpenSamples(texts);
  QAbstractItemModel* model = table->model();
  const int sample = 3;
  const auto click = [table](const QModelIndex& cell) { ClickCell(*table, cell); };
  const auto stored = [this] {
    Environment environment;
    Connection connection = OpenFile(environment, "DIMAGE");
    std::vector<std::string> samples;
    Statement rows = connection.Query("SELECT \"Sample\" FROM TBMAINZY ORDER BY CID", {});
    while (rows.Fetch()) samples.push_back(rows.Text(0).value_or("(null)"));
    return samples;
  };
  const auto editor = [table] { return OpenLineEditor(*table); };
  for (int row : {0, 1}) {
    click(model->index(row, sample));
    ASSERT_NE(editor(), nullptr) << row;
    click(model->index(row, 0));
  }
  EXPECT_EQ(stored(), texts);

  click(model->index(0, sample));
  ASSERT_NE(editor(), nullptr);
  editor()->setText(" quartz ");
  click(model->index(0, 0));
  EXPECT_EQ(stored(), (std::vector<std::string>{"quartz", texts[1]}));
}

// A date editor shows a stored time to the second, from the year 100 on. One clicked into and left again writes
// nothing, so that an older date or a fraction of a second stays as stored, and an empty field stays empty; a date
// chosen in it is written, and so is the present moment that an empty field opens at when Enter takes it.
TEST_P(RecordsWindowTest, ATimeFieldClickedIntoAndLeftKeepsWhatItHolds) {
  MakeDatabase("DIMAGE", {{ColumnType::Timestamp, "Seen", "Seen"}, {ColumnType::Date, "Day", "Day"}},
               {{SqlTime{"1700-05-06 10:00:00"}, SqlTime{"0050-01-01", true}}, {Param{}, Param{}}});
  const auto stored = [this] {
    Environment environment;
    Connection connection = OpenFile(environment, "DIMAGE");
    std::vector<std::string> fields;
    Statement rows = connection.Query("SELECT \"Seen\", \"Day\" FROM TBMAINZY ORDER BY CID", {});
    while (rows.Fetch()) {
      for (int field : {0, 1}) fields.push_back(rows.Text(field).value_or("(null)"));
    }
    return fields;
  };
  {
    Environment environment;
    Connection connection = OpenFile(environment, "DIMAGE");
    connection.Execute("UPDATE TBMAINZY SET \"Seen\" = '2024-02-07 10:05:09.25' WHERE CID = 2");
  }
  const std::vector<std::string> before = stored();
  StartShell({RegisterDatabase});
  Answer("DIMAGE");
  RunCommand("db.connect");
  auto* table = DatabaseWindow()->findChild<QTableView*>();
  QAbstractItemModel* model = table->model();
  const int seen = 3, day = 4;
  const auto click = [table](const QModelIndex& cell) { ClickCell(*table, cell); };
  const auto editor = [table]() -> QDateTimeEdit* {
    for (QDateTimeEdit* edit : table->viewport()->findChildren<QDateTimeEdit*>()) {
      if (!edit->isHidden()) return edit;
    }
    return nullptr;
  };
  click(model->index(0, seen));
  ASSERT_NE(editor(), nullptr);
  EXPECT_EQ(editor()->date(), QDate(1700, 5, 6));
  EXPECT_EQ(editor()->time(), QTime(10, 0));
  for (const auto& [row, column] : {std::pair{0, day}, {1, seen}, {1, day}, {0, 0}}) click(model->index(row, column));
  EXPECT_EQ(stored(), before);

  click(model->index(1, day));
  ASSERT_NE(editor(), nullptr);
  const QDate today = editor()->date();
  QTest::keyClick(editor(), Qt::Key_Return);
  EXPECT_TRUE(WaitFor([&] { return stored()[3] == today.toString(Qt::ISODate).toStdString(); }));
  std::vector<std::string> entered = before;
  entered[3] = today.toString(Qt::ISODate).toStdString();

  click(model->index(0, seen));
  ASSERT_NE(editor(), nullptr);
  editor()->setDate(QDate(1699, 5, 6));
  click(model->index(0, 0));
  std::vector<std::string> after = entered;
  after[0] = "1699-05-06 10:00:00";
  EXPECT_EQ(stored(), after);
}

TEST_P(RecordsWindowTest, ADateOrTimeInANarrowColumnIsEditedWhole) {
  MakeDatabase("DIMAGE", {{ColumnType::Timestamp, "Seen", "Seen"}, {ColumnType::Date, "Day", "Day"}},
               {{SqlTime{"2024-02-07 10:05:09"}, SqlTime{"2024-09-15", true}}});
  StartShell({RegisterDatabase});
  Answer("DIMAGE");
  RunCommand("db.connect");
  auto* table = DatabaseWindow()->findChild<QTableView*>();
  for (const int column : {3, 4}) {
    table->horizontalHeader()->resizeSection(column, 40);
    ClickCell(*table, table->model()->index(0, column));
    QDateTimeEdit* editor = nullptr;
    for (QDateTimeEdit* edit : table->viewport()->findChildren<QDateTimeEdit*>()) {
      if (!edit->isHidden()) editor = edit;
    }
    ASSERT_NE(editor, nullptr) << column;
    EXPECT_GE(editor->width(), editor->sizeHint().width()) << editor->text().toStdString();
    QTest::keyClick(editor, Qt::Key_Escape);
  }
}

TEST_P(RecordsWindowTest, AStoredPictureOpensFromItsBlobSavesBackAndGoesWithItsRecord) {
  const DocumentPtr inserted = FileOnePicture(40);
  DocumentWindow* records = DatabaseWindow();
  auto* table = records->findChild<QTableView*>();
  ASSERT_EQ(table->model()->rowCount(), 1);
  EXPECT_EQ(table->model()->index(0, 2).data().toString(), "1");
  // A picture without a file is the stored one from now on: a save writes its blob.
  EXPECT_FALSE(inserted->NeedsSave());
  inserted->ReplaceImage(Grey(20, 10, 55), "Edit");
  EXPECT_TRUE(shell->Hooks().saveModified(*inserted));

  table->doubleClicked(table->model()->index(0, 1));
  DocumentWindow* opened = shell->ActiveWindow();
  ASSERT_TRUE(opened && opened->Document());
  const DocumentPtr document = opened->Document();
  EXPECT_TRUE(QRegularExpression("^\\d{4}$").match(document->Title()).hasMatch())
      << "stored without a file, it takes the next running number: " << document->Title().toStdString();
  EXPECT_NE(document->Title(), inserted->Title());
  EXPECT_EQ(document->Image()->Width(), 20);
  EXPECT_EQ(document->Image()->Row<uint8_t>(0)[0], 55);

  // A save writes the blob back.
  document->ReplaceImage(Grey(20, 10, 99), "Edit");
  EXPECT_TRUE(shell->Hooks().saveModified(*document));
  EXPECT_FALSE(document->NeedsSave());
  table->doubleClicked(table->model()->index(0, 0));
  ASSERT_NE(shell->ActiveWindow()->Document(), document);
  EXPECT_EQ(shell->ActiveWindow()->Document()->Image()->Row<uint8_t>(0)[0], 99);
  // Saved as a file of its own, a copy opened so is that file's: a save writes the file, not the blob.
  {
    const DocumentPtr copy = shell->ActiveWindow()->Document();
    copy->MarkSaved(TempPath("copy.png"));
    copy->ReplaceImage(Grey(20, 10, 123), "Edit");
    EXPECT_FALSE(shell->Hooks().saveModified(*copy)) << "this shell has no file saving";
    table->doubleClicked(table->model()->index(0, 0));
    EXPECT_EQ(shell->ActiveWindow()->Document()->Image()->Row<uint8_t>(0)[0], 99);
  }

  // Deleting the record takes its blob along; a save then fails and the picture stays modified.
  shell->ActivateWindow(*records);
  table->selectRow(0);
  dialogs.Press("Yes");
  for (QAction* action : table->actions()) {
    if (action->text() == Tr("ids_dbdelete")) action->trigger();
  }
  EXPECT_EQ(table->model()->rowCount(), 0);
  {
    Environment environment;
    Connection connection = OpenFile(environment, "DIMAGE");
    EXPECT_EQ(connection.QueryInt("SELECT COUNT(*) FROM TBIMGTX"), 0);
  }
  document->ReplaceImage(Grey(20, 10, 7), "Edit");
  dialogs.Press("OK");
  EXPECT_FALSE(shell->Hooks().saveModified(*document));
  EXPECT_TRUE(document->NeedsSave());
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_EQ(dialogs.Messages().back(), Tr("ids_dbrecordgone"));

  // The window may close while the deletion is asked about, as when the program is told to end: the records go all
  // the same, and nothing is shown in the window that is gone.
  shell->ActivateWindow(*records);
  shell->AddWindow(std::make_unique<TilesWindow>(QList<DocumentPtr>{inserted}));
  dialogs.Then([](QDialog& dialog) { dialog.accept(); });
  RunCommand("db.insert");
  shell->ActivateWindow(*records);
  ASSERT_EQ(table->model()->rowCount(), 1);
  table->selectRow(0);
  dialogs.Then([&](QDialog& dialog) {
    shell->CloseWindow(*records, SavePrompt::Skip);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ClickButton(dialog, "Yes");
  });
  const QList<QAction*> actions = table->actions();
  const auto remove = std::ranges::find(actions, QKeySequence(QKeySequence::Delete), &QAction::shortcut);
  ASSERT_NE(remove, actions.end());
  (*remove)->trigger();
  EXPECT_TRUE(dialogs.IsDone());
  Environment environment;
  Connection connection = OpenFile(environment, "DIMAGE");
  EXPECT_EQ(connection.QueryInt("SELECT COUNT(*) FROM TBMAINZY"), 0);
}

// A picture filed in one database is saved back only there: a copy of that database, as a backup is, holds the same
// blob ids for pictures of its own.
TEST_P(RecordsWindowTest, APictureIsSavedBackOnlyIntoTheDatabaseItCameFrom) {
  const DocumentPtr document = FileOnePicture(20);
  RunCommand("db.disconnect");
  // The window goes once control is back in the event loop, and the connection that it kept with it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (OnServer()) {
    Environment environment;
    Connection server(environment, ConnectionText(GetDialect(), Settings("postgres"), false));
    server.Execute("CREATE DATABASE " + Quote(GetDialect(), "OTHER") + " TEMPLATE " + Quote(GetDialect(), "DIMAGE"));
  } else {
    const QDir folder(UserDataFolder());
    ASSERT_TRUE(QFile::copy(folder.filePath("DIMAGE.sqlite"), folder.filePath("OTHER.sqlite")));
  }
  const auto stored = [this] {
    auto* table = DatabaseWindow()->findChild<QTableView*>();
    table->doubleClicked(table->model()->index(0, 1));
    return shell->ActiveWindow()->Document()->Image()->Row<uint8_t>(0)[0];
  };
  Answer("OTHER");
  RunCommand("db.connect");
  document->ReplaceImage(Grey(20, 10, 21), "Edit");
  dialogs.Press("OK");
  EXPECT_FALSE(shell->Hooks().saveModified(*document));
  EXPECT_EQ(dialogs.Messages().back(), Tr("ids_dbnotconnected"));
  EXPECT_TRUE(document->NeedsSave());
  EXPECT_EQ(stored(), 20);
  // With its own database connected again, it saves there.
  RunCommand("db.disconnect");
  Answer("DIMAGE");
  RunCommand("db.connect");
  EXPECT_TRUE(shell->Hooks().saveModified(*document));
  EXPECT_EQ(stored(), 21);
  EXPECT_TRUE(dialogs.IsDone());
}

TEST_P(RecordsWindowTest, AnAstronomyFitsPictureIsStoredAsFitsAndReopensFromItsBlob) {
  UseAstronomyMode();
  MakeDatabase("DIMAGE", 0);
  StartShell({RegisterImageView, RegisterDatabase});
  Answer("DIMAGE");
  RunCommand("db.connect");
  ImageDib deep = ImageDib::Create(12, 8, {16});
  for (int y = 0; y < 8; ++y) std::fill_n(deep.Row<uint16_t>(y), 12, uint16_t(40000 + y));
  // Measurements, which this edition keeps in no file, do not turn it into another format.
  const auto sky = std::make_shared<ImageDocument>(DocumentContent{.image = Share(std::move(deep)),
                                                                   .path = TempPath("m31.fits"),
                                                                   .annotations = {{kMeasureLayers, KeptBlock("x")}}});
  shell->AddWindow(std::make_unique<TilesWindow>(QList<DocumentPtr>{sky}));
  dialogs.Then([](QDialog& dialog) { dialog.accept(); });
  RunCommand("db.insert");
  auto* table = DatabaseWindow()->findChild<QTableView*>();
  ASSERT_EQ(table->model()->rowCount(), 1);
  {
    Environment environment;
    Connection connection = OpenFile(environment, "DIMAGE");
    Statement record = connection.Query("SELECT CIMAGE FROM TBMAINZY", {});
    ASSERT_TRUE(record.Fetch());
    const std::optional<StoredFile> stored = Repository(connection, GetDialect()).ReadFile(record.Text(0).value_or(""));
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::string(stored->bytes.begin(), stored->bytes.begin() + 6), "SIMPLE");
  }

  table->doubleClicked(table->model()->index(0, 0));
  ASSERT_TRUE(shell->ActiveWindow() && shell->ActiveWindow()->Document());
  const DocumentPtr opened = shell->ActiveWindow()->Document();
  EXPECT_EQ(opened->Title(), "*m31.fits");
  ASSERT_EQ(opened->Image()->SampleBits(), 16);
  EXPECT_EQ(opened->Image()->Row<uint16_t>(7)[11], 40007);
}

QAction* Command(QTableView& table, const char* text) {
  for (QAction* action : table.actions()) {
    if (action->text() == Tr(text)) return action;
  }
  ADD_FAILURE() << "no command " << text;
  return nullptr;
}

// The page read again while a cell is edited, as by Refresh or by a click that sorts, writes what was typed first, as
// leaving the cell does: the list read again would close the editor and drop it.
TEST_P(RecordsWindowTest, WhatACellsEditorHoldsIsWrittenBeforeThePageIsReadAgain) {
  QLineEdit* editor = TypeIntoTheSampleCell();
  ASSERT_NE(editor, nullptr);
  auto* table = DatabaseWindow()->findChild<QTableView*>();
  const auto stored = [this] {
    Environment environment;
    Connection connection = OpenFile(environment, "DIMAGE");
    Statement record = connection.Query("SELECT \"Sample\" FROM TBMAINZY", {});
    return record.Fetch() ? record.Text(0).value_or("") : std::string();
  };
  Command(*table, "ids_refresh")->trigger();
  EXPECT_EQ(stored(), "quartz");
  EXPECT_EQ(table->model()->index(0, kSampleColumn).data().toString(), "quartz");
  EXPECT_EQ(OpenLineEditor(*table), nullptr);

  table->edit(table->model()->index(0, kSampleColumn));
  editor = OpenLineEditor(*table);
  ASSERT_NE(editor, nullptr);
  editor->setText("opal");
  const QHeaderView* header = table->horizontalHeader();
  QTest::mouseClick(
      header->viewport(), Qt::LeftButton, {},
      {header->sectionViewportPosition(kSampleColumn) + header->sectionSize(kSampleColumn) / 2, header->height() / 2});
  EXPECT_EQ(header->sortIndicatorSection(), kSampleColumn);
  EXPECT_EQ(stored(), "opal");
  EXPECT_TRUE(dialogs.IsDone());
}

// A file cell may hold any kind of file: a double click hands it to the desktop's program for it, as Open does.
TEST_P(RecordsWindowTest, ADoubleClickedFileCellOpensItsFileWithTheDesktopsProgram) {
  const int scan = OpenRecordsWithAFileColumn();
  ASSERT_GE(scan, 0);
  auto* table = DatabaseWindow()->findChild<QTableView*>();
  const QString chosen = TempPath("notes.txt");
  {
    QFile out(chosen);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("first");
  }
  table->setCurrentIndex(table->model()->index(0, scan));
  dialogs.ChooseFile(chosen);
  Command(*table, "ids_dbmodifyfile")->trigger();
  ASSERT_EQ(table->model()->index(0, scan).data().toString(), "notes.txt");

  QTextBrowser desktop;  // stands in for the desktop's program, which is handed what is opened
  QDesktopServices::setUrlHandler("file", &desktop, "setSource");
  table->doubleClicked(table->model()->index(0, scan));
  QDesktopServices::unsetUrlHandler("file");
  const QFileInfo opened(desktop.source().toLocalFile());
  const auto cleanUp = qScopeGuard([&] {
    if (opened.fileName() == "notes.txt") QDir(opened.absolutePath()).removeRecursively();
  });
  EXPECT_EQ(opened.fileName(), "notes.txt");
  EXPECT_TRUE(opened.absolutePath().startsWith(QDir::tempPath())) << opened.absolutePath().toStdString();
  QFile file(opened.filePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "first");
  EXPECT_EQ(shell->ActiveWindow(), DatabaseWindow()) << "no picture window";
  EXPECT_TRUE(dialogs.IsDone());
}

TEST_P(RecordsWindowTest, AFileCellsFileIsSavedReplacedAndDeletedAndRecordsAreSelectedAndCopied) {
  // A stored name with folders in it still gives a file of that name only.
  MakeDatabase("DIMAGE", {{ColumnType::Text, "Sample", "Sample"}, {ColumnType::File, "Scan", "Scan"}},
               {{std::string("one"), std::string()}, {std::string("two"), std::string()}},
               {{std::nullopt, StoredFile{{}, "../notes.txt", {'f', 'i', 'r', 's', 't'}}}});
  const auto blobs = [this] {
    Environment environment;
    Connection connection = OpenFile(environment, "DIMAGE");
    return connection.QueryInt("SELECT COUNT(*) FROM TBIMGTX").value_or(-1);
  };
  StartShell({RegisterDatabase});
  Answer("DIMAGE");
  RunCommand("db.connect");
  auto* table = DatabaseWindow()->findChild<QTableView*>();
  ASSERT_EQ(table->model()->rowCount(), 2);
  const int scan = 4;
  ASSERT_EQ(table->model()->headerData(scan, Qt::Horizontal).toString(), "Scan");
  const auto cell = [&](int row) { return table->model()->index(row, scan); };
  EXPECT_EQ(cell(0).data().toString(), "../notes.txt");

  // An empty file cell has no file to open, save or delete, but can be given one.
  table->setCurrentIndex(cell(1));
  for (const char* command : {"ids_dbopenfile", "ids_dbsavefileas", "ids_dbdeletefile"}) {
    EXPECT_FALSE(Command(*table, command)->isEnabled()) << command;
  }
  EXPECT_TRUE(Command(*table, "ids_dbmodifyfile")->isEnabled());

  QTemporaryDir folder;
  const QString saved = folder.filePath("saved.txt");
  table->setCurrentIndex(cell(0));
  EXPECT_TRUE(Command(*table, "ids_dbsavefileas")->isEnabled());
  dialogs.ChooseFile(saved);
  Command(*table, "ids_dbsavefileas")->trigger();
  QFile file(saved);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "first");
  file.close();

  // Over a file that is there, a full disk leaves that file as it was and says so.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("kept");
  file.close();
  {
    const orvex::FileSizeLimit full(2);
    dialogs.ChooseFile(saved);
    dialogs.Press("Yes");  // to replace it
    dialogs.Press("OK");
    Command(*table, "ids_dbsavefileas")->trigger();
  }
  EXPECT_TRUE(dialogs.Messages().last().contains("could not be written")) << dialogs.Messages().last();
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "kept");
  file.close();
  // Nor is a file that cannot be written for the desktop's program to open it opened; that is said too.
  {
    const orvex::FileSizeLimit full(2);
    const qsizetype shown = dialogs.Messages().size();
    dialogs.Press("OK");
    Command(*table, "ids_dbopenfile")->trigger();
    ASSERT_EQ(dialogs.Messages().size(), shown + 1);
    EXPECT_TRUE(dialogs.Messages().last().contains("could not be written")) << dialogs.Messages().last();
  }
  // A file that no program on the desktop takes is not left behind in the temporary folder; that is said too.
  {
    const QTemporaryDir temporary;
    const QByteArray before[] = {qgetenv("TMPDIR"), qgetenv("PATH")};
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    qputenv("PATH", QByteArray());
    const auto restore = qScopeGuard([&] {
      qputenv("TMPDIR", before[0]);
      qputenv("PATH", before[1]);
    });
    const qsizetype shown = dialogs.Messages().size();
    dialogs.Press("OK");
    Command(*table, "ids_dbopenfile")->trigger();
    ASSERT_EQ(dialogs.Messages().size(), shown + 1);
    EXPECT_TRUE(dialogs.Messages().last().contains(temporary.path())) << dialogs.Messages().last();
    EXPECT_TRUE(QDir(temporary.path()).isEmpty());
  }

  // A replaced file leaves one blob for its cell; an empty cell is filled.
  const QString chosen = folder.filePath("scan.bin");
  {
    QFile out(chosen);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("second");
  }
  for (int row : {0, 1}) {
    table->setCurrentIndex(cell(row));
    dialogs.ChooseFile(chosen);
    Command(*table, "ids_dbmodifyfile")->trigger();
    EXPECT_EQ(cell(row).data().toString(), "scan.bin");
  }
  EXPECT_EQ(blobs(), 2);

  // Deleting the file asks first; No keeps it, Yes empties the cell and takes its blob.
  table->setCurrentIndex(cell(0));
  dialogs.Press("No");
  Command(*table, "ids_dbdeletefile")->trigger();
  EXPECT_EQ(dialogs.Messages().last(), Tr("ids_pddeletesure"));
  EXPECT_EQ(blobs(), 2);
  dialogs.Press("Yes");
  Command(*table, "ids_dbdeletefile")->trigger();
  EXPECT_EQ(cell(0).data().toString(), "");
  EXPECT_EQ(blobs(), 1);
  EXPECT_TRUE(dialogs.IsDone());

  // Select All, then Copy gives the shown columns of every record; Select None leaves nothing to copy.
  table->setColumnHidden(1, true);
  Command(*table, "ids_dbselectall")->trigger();
  EXPECT_EQ(table->selectionModel()->selectedRows().size(), 2);
  ASSERT_TRUE(Command(*table, "ids_dbcopy")->isEnabled());
  Command(*table, "ids_dbcopy")->trigger();
  const QStringList lines = QGuiApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], "1\t0\tone\t");
  EXPECT_EQ(lines[1], "2\t0\ttwo\tscan.bin");
  Command(*table, "ids_dbselectnone")->trigger();
  EXPECT_FALSE(table->selectionModel()->hasSelection());
  EXPECT_FALSE(Command(*table, "ids_dbcopy")->isEnabled());
  EXPECT_FALSE(Command(*table, "ids_dbdelete")->isEnabled());

  // The window may close while a file's deletion is asked about, as when the program is told to end: the file stays
  // then, and nothing that went with the window is used.
  table->setCurrentIndex(cell(1));
  DocumentWindow* window = DatabaseWindow();
  dialogs.Then([&](QDialog& dialog) {
    shell->CloseWindow(*window, SavePrompt::Skip);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ClickButton(dialog, "Yes");
  });
  Command(*table, "ids_dbdeletefile")->trigger();
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_EQ(blobs(), 1);
}

// A driver that holds no transactions keeps what a change did before it failed: here the cell or the record goes,
// then the old blob is refused. The list is read again, as after a change that went through.
TEST_F(DatabaseWindowTest, AFileChangeOrADeletionThatFailsPartWayShowsWhatTheDatabaseHolds) {
  std::vector<std::vector<std::optional<StoredFile>>> files;
  for (const char* name : {"replaced.txt", "emptied.txt", "deleted.txt"})
    files.push_back({StoredFile{{}, name, {'x'}}});
  MakeDatabase("DIMAGE", {{ColumnType::File, "Scan", "Scan"}}, {{std::string()}, {std::string()}, {std::string()}},
               files);
  {
    Environment environment;
    Connection connection = OpenFile(environment, "DIMAGE");
    RefuseUpdates(connection, "DELETE", "TBIMGTX");
  }
  QTemporaryDir folder;
  const QString chosen = WriteScan(folder);
  StartShell({RegisterDatabase});
  Answer("DIMAGE", false, "SQLite3 Stand-in");
  RunCommand("db.connect");
  ASSERT_NE(DatabaseWindow(), nullptr);
  auto* table = DatabaseWindow()->findChild<QTableView*>();
  QAbstractItemModel* model = table->model();
  const int scan = model->columnCount() - 1;
  const auto shown = [&] {
    QStringList cells;
    for (int row = 0; row < model->rowCount(); ++row) cells << model->index(row, scan).data().toString();
    return cells;
  };
  ASSERT_EQ(shown(), (QStringList{"replaced.txt", "emptied.txt", "deleted.txt"}));
  // The deletion of records reads as that of a cell's file does; it is the command of the Delete key.
  const auto recordDeletion = [table]() -> QAction* {
    for (QAction* action : table->actions()) {
      if (action->shortcut() == QKeySequence(QKeySequence::Delete)) return action;
    }
    return nullptr;
  };
  const struct {
    const char* command;  // none for the deletion of the record
    int row;
    bool asks;  // whether it is asked first, rather than for a file
    QStringList after;
  } cases[] = {
      {"ids_dbmodifyfile", 0, false, {"scan.bin", "emptied.txt", "deleted.txt"}},
      {"ids_dbdeletefile", 1, true, {"scan.bin", "", "deleted.txt"}},
      {nullptr, 2, true, {"scan.bin", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // A file command takes the current cell, a deletion the rows selected.
    table->setCurrentIndex(model->index(c.row, scan));
    if (!c.command) table->selectRow(c.row);
    QAction* command = c.command ? Command(*table, c.command) : recordDeletion();
    ASSERT_NE(command, nullptr);
    if (c.asks) {
      dialogs.Press("Yes");
    } else {
      dialogs.ChooseFile(chosen);
    }
    dialogs.Press("OK");  // the failure
    const qsizetype before = dialogs.Messages().size();
    command->trigger();
    ASSERT_TRUE(dialogs.IsDone());
    const QStringList messages = dialogs.Messages().mid(before);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().contains("refused")) << messages.join("\n").toStdString();
    EXPECT_EQ(shown(), c.after);
  }
}

// Copied records paste into a spreadsheet as one row each, whatever their texts hold.
TEST_P(RecordsWindowTest, CopiedRecordsKeepTabsLineBreaksAndQuotesInTheirCells) {
  MakeDatabase("DIMAGE", {{ColumnType::Text, "Sample", "Sample"}},
               {{std::string("plain")},
                {std::string("tab\there")},
                {std::string("two\nlines")},
                {std::string("\"quoted\" start")},
                {std::string("mid \"quote\"")}});
  StartShell({RegisterDatabase});
  Answer("DIMAGE");
  RunCommand("db.connect");
  ASSERT_NE(DatabaseWindow(), nullptr);
  auto* table = DatabaseWindow()->findChild<QTableView*>();
  table->setColumnHidden(1, true);
  table->setColumnHidden(2, true);
  Command(*table, "ids_dbselectall")->trigger();
  Command(*table, "ids_dbcopy")->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            "1\tplain\n2\t\"tab\there\"\n3\t\"two\nlines\"\n4\t\"\"\"quoted\"\" start\"\n5\tmid \"quote\"\n");
}

TEST_P(RecordsWindowTest, NoRecordsAFullPageAndOneMoreCountTheirPages) {
  MakeDatabase("DIMAGE", 0);
  StartShell({RegisterDatabase});
  Answer("DIMAGE");
  RunCommand("db.connect");
  DocumentWindow* window = DatabaseWindow();
  ASSERT_NE(window, nullptr);
  shell->MainWindow()->resize(1200, 800);
  QCoreApplication::processEvents();
  auto* table = window->findChild<QTableView*>();
  const int rows = table->viewport()->height() / table->verticalHeader()->defaultSectionSize();
  ASSERT_GT(rows, 2);
  const auto paging = [&](const char* tip) {
    for (QAction* action : window->findChild<QToolBar*>()->actions()) {
      if (action->toolTip() == Tr(tip)) return action->isEnabled();
    }
    ADD_FAILURE() << "no " << tip;
    return false;
  };
  int filed = 0;
  const struct {
    int records;
    const char* page;  // first page, then the last
    bool more;
  } cases[] = {{0, "0/0", false}, {rows, "1/1", false}, {rows + 1, "1/2", true}};
  for (const auto& c : cases) {
    {
      Environment environment;
      Connection connection = OpenFile(environment, "DIMAGE");
      Repository repository(connection, GetDialect());
      std::vector<StoredFile> none;
      for (; filed < c.records; ++filed) repository.Insert(repository.LoadColumns(), {std::string("r")}, none);
    }
    Command(*table, "ids_refresh")->trigger();
    EXPECT_EQ(window->Status(StatusField::Page).text, Tr("ids_page") + ": " + c.page) << c.records;
    EXPECT_EQ(table->model()->rowCount(), std::min(c.records, rows)) << c.records;
    EXPECT_EQ(paging("ids_nextp"), c.more) << c.records;
    EXPECT_EQ(paging("ids_lasp"), c.more) << c.records;
    EXPECT_FALSE(paging("ids_prevp") || paging("ids_firp")) << c.records;
  }
  // The last of two pages holds the one record more.
  window->findChild<QLineEdit*>("goTo")->setText("2");
  QMetaObject::invokeMethod(window->findChild<QLineEdit*>("goTo"), "returnPressed");
  EXPECT_EQ(window->Status(StatusField::Page).text, Tr("ids_page") + ": 2/2");
  EXPECT_EQ(table->model()->rowCount(), 1);
  EXPECT_TRUE(paging("ids_prevp") && paging("ids_firp"));
  EXPECT_FALSE(paging("ids_nextp") || paging("ids_lasp"));
}

TEST_P(RecordsWindowTest, ANewDatabaseKeepsTheColumnsMadeInTheWizard) {
  StartShell({RegisterDatabase});
  Answer("FRESH");
  // Each column: its id, display name and type, and what else its dialog needs.
  const auto column = [this](const QString& id, const QString& display, const QString& type,
                             const std::function<void(QDialog&)>& more = {}) {
    dialogs.Then([=](QDialog& dialog) {
      const QList<QLineEdit*> edits = dialog.findChildren<QLineEdit*>();
      edits[0]->setText(id);
      edits[1]->setText(display);
      dialog.findChildren<QComboBox*>()[0]->setCurrentText(type);
      if (more) more(dialog);
      dialog.accept();
    });
  };
  // The wizard lists the fixed columns first, each by its id, display name and type; it needs one of the user's, and
  // none goes above the fixed ones.
  dialogs.Then([](QDialog& dialog) {
    auto* list = dialog.findChild<QTreeWidget*>();
    ASSERT_NE(list, nullptr);
    const auto row = [list](int index) {
      const QTreeWidgetItem* item = list->topLevelItem(index);
      return item ? QStringList{item->text(0), item->text(1), item->text(2)} : QStringList{};
    };
    QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    const QTreeWidgetItem* header = list->headerItem();
    EXPECT_EQ((QStringList{header->text(0), header->text(1), header->text(2)}),
              (QStringList{"ID", Tr("ids_name"), Tr("ids_type")}));
    EXPECT_EQ(row(0), (QStringList{"CID", Tr("ids_id"), Tr("ids_dbtypeint")}));
    EXPECT_EQ(row(1), (QStringList{"CTIME", Tr("ids_time"), Tr("ids_dbtypetimestamp")}));
    EXPECT_FALSE(ok->isEnabled());
    for (int i = 0; i < 3; ++i) ClickButton(dialog, PlainText(Tr("ids_dbadd")));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(row(5), (QStringList{"Attach", "Attachment", Tr("ids_dbtypefile")}));
    list->setCurrentItem(list->topLevelItem(1));
    ClickButton(dialog, PlainText(Tr("ids_dbmodify")));
    EXPECT_EQ(row(1), (QStringList{"CTIME", "Taken", Tr("ids_dbtypetimestamp")}));
    list->setCurrentItem(list->topLevelItem(3));
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
      if (PlainText(button->text()) == PlainText(Tr("ids_up"))) {
        EXPECT_FALSE(button->isEnabled());
      }
    }
    list->setCurrentItem(list->topLevelItem(5));
    ClickButton(dialog, PlainText(Tr("ids_up")));
    EXPECT_EQ(row(4), (QStringList{"Attach", "Attachment", Tr("ids_dbtypefile")}));
    dialog.accept();
  });
  // A column that takes only its list's values has a default from the list.
  column("Sample", "Probe", Tr("ids_dbtypetext"), [](QDialog& dialog) {
    ClickButton(dialog, PlainText(Tr("ids_dbdefine")));
    dialog.findChild<QCheckBox*>()->setChecked(true);
    QComboBox* defaultValue = dialog.findChildren<QComboBox*>()[1];
    defaultValue->setCurrentText("brass");
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    defaultValue->setCurrentText("glass");
    // Its words cannot make a number column, which could then file no record at all.
    QComboBox* type = dialog.findChildren<QComboBox*>()[0];
    type->setCurrentText(Tr("ids_dbtypesmallint"));
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    type->setCurrentText(Tr("ids_dbtypetext"));
  });
  dialogs.Then([](QDialog& dialog) {
    ClickButton(dialog, PlainText(Tr("ids_dbadd")));
    ClickButton(dialog, PlainText(Tr("ids_dbadd")));
    ClickButton(dialog, PlainText(Tr("ids_dbadd")));
    dialog.findChild<QCheckBox*>()->setChecked(true);
    dialog.accept();
  });
  // A value holding the list's own separator is refused; the others are taken.
  for (const char* item : {"steel", "a$;b"}) {
    dialogs.Then([item](QDialog& dialog) {
      dialog.findChild<QLineEdit*>()->setText(item);
      dialog.accept();
      if (dialog.isVisible()) dialog.reject();
    });
    if (QString(item).contains('$')) dialogs.Press("OK");
  }
  dialogs.Then([](QDialog& dialog) {
    dialog.findChild<QLineEdit*>()->setText("glass");
    dialog.accept();
  });
  dialogs.Press("OK");
  dialogs.Press("OK");
  // A scale typed beyond its range, or none, is refused with the text kept: a plain box would keep the 2 of 25.
  column("Size", "Size µm", Tr("ids_dbtypedecimal"), [](QDialog& dialog) {
    auto* scale = dialog.findChild<QSpinBox*>();
    for (const QString typed : {"25", ""}) {
      scale->setFocus();
      scale->selectAll();
      QTest::keyClick(scale, Qt::Key_Delete);
      QTest::keyClicks(scale, typed);
      dialog.accept();
      EXPECT_TRUE(dialog.isVisible()) << typed;
      EXPECT_EQ(scale->text(), typed);
    }
    scale->setValue(2);
    dialog.findChildren<QCheckBox*>()[0]->setChecked(true);
  });
  dialogs.Press("OK");
  dialogs.Press("OK");
  column("Attach", "Attachment", Tr("ids_dbtypefile"));
  // A fixed column keeps its name and type; it is only shown by another name.
  dialogs.Then([](QDialog& dialog) {
    const QList<QLineEdit*> edits = dialog.findChildren<QLineEdit*>();
    EXPECT_FALSE(edits[0]->isEnabled());
    EXPECT_FALSE(dialog.findChildren<QComboBox*>()[0]->isEnabled());
    edits[1]->setText("Taken");
    dialog.accept();
  });
  RunCommand("db.new");
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_EQ(dialogs.Messages(), (QStringList{Tr("ids_inputv"), Tr("ids_inputv"), Tr("ids_dbvaluemisfit", "steel"),
                                             Tr("ids_intminmax", 0, 20), Tr("ids_integerinvalid")}));
  ASSERT_NE(DatabaseWindow(), nullptr);
  RunCommand("db.disconnect");

  Environment environment;
  Connection connection = OpenFile(environment, "FRESH");
  Repository repository(connection, GetDialect());
  ASSERT_TRUE(repository.CheckVersion());
  const std::vector<DbColumn> columns = repository.LoadColumns();
  ASSERT_EQ(columns.size(), 6u);
  EXPECT_EQ(columns[1].name, "CTIME");
  EXPECT_EQ(columns[1].displayName, "Taken");
  EXPECT_EQ(columns[3].displayName, "Probe");
  EXPECT_EQ(SplitValueList(columns[3].valueList), (std::vector<std::string>{"steel", "glass"}));
  EXPECT_TRUE(columns[3].enumerationOnly);
  EXPECT_EQ(columns[3].defaultValue, "glass");
  EXPECT_EQ(columns[4].type, ColumnType::File);
  EXPECT_EQ(columns[5].type, ColumnType::Decimal);
  EXPECT_EQ(columns[5].scale, 2);
  EXPECT_EQ(columns[5].displayName, "Size µm");
  EXPECT_TRUE(columns[5].hasIndex);
}

// A column's id is checked against every other column's before its display name is, and a value listed twice is told
// as a notice, the value entry staying open. A column that exists opens with the focus on OK.
TEST_F(DatabaseWindowTest, TheColumnDialogTellsATakenIdFirstAndAValueListedTwiceAsANotice) {
  StartShell({RegisterDatabase});
  const auto named = [](const QString& id, const QString& display) {
    return [=](QDialog& dialog) {
      const QList<QLineEdit*> edits = dialog.findChildren<QLineEdit*>();
      edits[0]->setText(id);
      edits[1]->setText(display);
      dialog.accept();
    };
  };
  dialogs.Then([](QDialog& wizard) {
    for (int i = 0; i < 3; ++i) ClickButton(wizard, PlainText(Tr("ids_dbadd")));
    auto* list = wizard.findChild<QTreeWidget*>();
    list->setCurrentItem(list->topLevelItem(3));
    ClickButton(wizard, PlainText(Tr("ids_dbmodify")));
    wizard.reject();
  });
  dialogs.Then(named("Sample", "Probe"));
  dialogs.Then(named("Stain", "Colour"));
  dialogs.Then([](QDialog& dialog) {
    const QList<QLineEdit*> edits = dialog.findChildren<QLineEdit*>();
    // The display name is that of the first user column, the id that of the second.
    edits[0]->setText("stain");
    edits[1]->setText("probe");
    dialog.accept();
    edits[0]->setText("Dye");
    dialog.accept();
    edits[1]->setText("Dye");
    ClickButton(dialog, PlainText(Tr("ids_dbdefine")));
    dialog.accept();
  });
  dialogs.Press("OK");
  dialogs.Press("OK");
  dialogs.Then([](QDialog& values) {
    ClickButton(values, PlainText(Tr("ids_dbadd")));
    ClickButton(values, PlainText(Tr("ids_dbadd")));
    values.accept();
  });
  dialogs.Then([](QDialog& entry) {
    entry.findChild<QLineEdit*>()->setText("red");
    entry.accept();
  });
  dialogs.Then([](QDialog& entry) {
    entry.findChild<QLineEdit*>()->setText("red");
    entry.accept();
    EXPECT_TRUE(entry.isVisible());
    entry.reject();
  });
  dialogs.Then([](QDialog& box) {
    EXPECT_EQ(static_cast<QMessageBox&>(box).icon(), QMessageBox::Information);
    box.accept();
  });
  dialogs.Then([](QDialog& dialog) {
    EXPECT_EQ(dialog.focusWidget(), dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
    dialog.reject();
  });
  EXPECT_FALSE(AskNewColumns(shell->MainWindow()));
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_EQ(dialogs.Messages(), (QStringList{Tr("ids_dberrsameid"), Tr("ids_dberrsamename"), Tr("ids_dbsameitem")}));
}

// A double click on Delete deletes one column: the column that moves up into the deleted one's row is not chosen.
TEST_F(DatabaseWindowTest, ADeleteInTheNewDatabasesColumnsLeavesNoColumnChosenForTheNext) {
  StartShell({RegisterDatabase});
  const auto named = [](const QString& id) {
    return [=](QDialog& dialog) {
      const QList<QLineEdit*> edits = dialog.findChildren<QLineEdit*>();
      edits[0]->setText(id);
      edits[1]->setText(id);
      dialog.accept();
    };
  };
  QStringList left;
  dialogs.Then([&left](QDialog& wizard) {
    for (int i = 0; i < 3; ++i) ClickButton(wizard, PlainText(Tr("ids_dbadd")));
    auto* list = wizard.findChild<QTreeWidget*>();
    list->setCurrentItem(list->topLevelItem(3));
    QPushButton* remove = nullptr;
    for (QPushButton* button : wizard.findChildren<QPushButton*>()) {
      if (PlainText(button->text()) == PlainText(Tr("ids_dbremove"))) remove = button;
    }
    ASSERT_NE(remove, nullptr);
    // A disabled button takes no click.
    remove->click();
    remove->click();
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_FALSE(remove->isEnabled());
    for (int row = 3; row < list->topLevelItemCount(); ++row) left << list->topLevelItem(row)->text(0);
    wizard.reject();
  });
  for (const char* id : {"A", "B", "C"}) dialogs.Then(named(id));
  EXPECT_FALSE(AskNewColumns(shell->MainWindow()));
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_EQ(left, QStringList({"B", "C"}));
}

// New on a name that holds records already opens them as they are, and says that the columns given were not added.
TEST_P(RecordsWindowTest, ANewDatabaseOfANameThatHoldsRecordsSaysItKeepsItsColumns) {
  MakeDatabase("DIMAGE", 2);
  StartShell({RegisterDatabase});
  AnswerNew("DIMAGE");
  dialogs.Press("OK");
  RunCommand("db.new");
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_EQ(dialogs.Messages(), QStringList{Tr("ids_dbkept", "DIMAGE")});
  ASSERT_NE(DatabaseWindow(), nullptr);
  EXPECT_EQ(DatabaseWindow()->findChild<QTableView*>()->model()->rowCount(), 2);
  RunCommand("db.disconnect");

  Environment environment;
  Connection connection = OpenFile(environment, "DIMAGE");
  const std::vector<DbColumn> columns = Repository(connection, GetDialect()).LoadColumns();
  ASSERT_EQ(columns.size(), DefaultColumns().size() + 1);
  EXPECT_EQ(columns.back().name, "Sample");
}

// New keeps the open database and its window while the user is asked, and when the new one cannot be made; they go
// once it opens.
TEST_P(RecordsWindowTest, NewKeepsTheOpenDatabaseUntilTheNewOneOpens) {
  MakeDatabase("DIMAGE", 2);
  {
    // A table of this program's name, without the others: making the tables fails at the first.
    Environment environment;
    OpenFile(environment, "OTHER", true).Execute("CREATE TABLE TBMAINZY (CID INTEGER)");
  }
  const QPointer<DocumentWindow> window = ConnectToTheRecords();
  ASSERT_NE(window, nullptr);
  const struct {
    const char* how;
    std::function<void()> answer;
    qsizetype messages;  // the failure shown
  } cases[] = {
      {"the connection cancelled", [this] { dialogs.Then([](QDialog& dialog) { dialog.reject(); }); }, 0},
      {"the columns cancelled",
       [this] {
         Answer("FRESH");
         dialogs.Then([](QDialog& dialog) { dialog.reject(); });
       },
       0},
      {"the tables failing",
       [this] {
         AnswerNew("OTHER");
         dialogs.Press("OK");
       },
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    const qsizetype shown = dialogs.Messages().size();
    c.answer();
    RunCommand("db.new");
    EXPECT_TRUE(dialogs.IsDone());
    EXPECT_EQ(dialogs.Messages().size() - shown, c.messages);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(DatabaseWindow(), window);
    EXPECT_TRUE(shell->Commands().IsEnabled("db.disconnect"));
    // The window reads on as before.
    auto* table = window->findChild<QTableView*>();
    Command(*table, "ids_refresh")->trigger();
    EXPECT_EQ(table->model()->rowCount(), 2);
  }
  EXPECT_TRUE(dialogs.Messages().back().contains("tbmainzy", Qt::CaseInsensitive))
      << dialogs.Messages().back().toStdString();

  AnswerNew("FRESH");
  RunCommand("db.new");
  EXPECT_TRUE(dialogs.IsDone());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(window, nullptr);
  ASSERT_NE(DatabaseWindow(), nullptr);
  const QAbstractItemModel& records = *DatabaseWindow()->findChild<QTableView*>()->model();
  EXPECT_EQ(records.rowCount(), 0);
  EXPECT_EQ(records.headerData(records.columnCount() - 1, Qt::Horizontal).toString(), "Extra");
}

// The window of a database opened in the place of another is the one its commands go to, also once the other's
// window is gone: Connect brings it to the front rather than open a second, and a record filed shows in it at once.
TEST_P(RecordsWindowTest, TheWindowOfADatabaseOpenedInAnothersPlaceIsTheOneItsCommandsReach) {
  MakeDatabase("DIMAGE", 0);
  const QPointer<DocumentWindow> before = ConnectToTheRecords();
  ASSERT_NE(before, nullptr);
  AnswerNew("FRESH");
  RunCommand("db.new");
  EXPECT_TRUE(dialogs.IsDone());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(before, nullptr);
  const QPointer<DocumentWindow> window = DatabaseWindow();
  ASSERT_NE(window, nullptr);

  RunCommand("db.connect");
  EXPECT_EQ(std::ranges::count_if(shell->Windows(),
                                  [](const DocumentWindow* shown) { return shown->Kind() == WindowKind::Database; }),
            1);

  auto document = std::make_shared<ImageDocument>(DocumentContent{.image = Grey(20, 10, 40)});
  shell->AddWindow(std::make_unique<TilesWindow>(QList<DocumentPtr>{document}));
  dialogs.Then([](QDialog& dialog) { dialog.accept(); });
  RunCommand("db.insert");
  EXPECT_TRUE(dialogs.IsDone());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->findChild<QTableView*>()->model()->rowCount(), 1);
}

// A new database whose creation fails part way through a driver that holds no transactions takes out what it made.
// What it cannot, as over a link to the server lost meanwhile, the user is told to remove by name. The database open
// until then stays open, and its window reads on.
TEST_F(DatabaseWindowTest, ANewDatabaseThatFailsPartWayNamesWhatItCouldNotTakeOutAgain) {
  MakeDatabase("DIMAGE", 2);
  {
    // Another program's table, in the way of the last of this program's.
    Environment environment;
    OpenFile(environment, "HALF", true).Execute("CREATE TABLE TBIMGTX (CX INT)");
  }
  const QPointer<DocumentWindow> window = ConnectToTheRecords();
  ASSERT_NE(window, nullptr);
  const struct {
    const char* name;
    const char* lostAt;
    QStringList named;  // in the warning, when there is one
    std::vector<std::string> stays;
  } cases[] = {
      {"HALF", "", {}, {"TBIMGTX"}},
      {"LOST", "CREATE TABLE TBCFGPZ", {"TBMAINZY"}, {"TBMAINZY"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qputenv("ODBC_STANDIN_LOSE_LINK_AT", c.lostAt);
    const auto found = qScopeGuard([] { qunsetenv("ODBC_STANDIN_LOSE_LINK_AT"); });
    const qsizetype shown = dialogs.Messages().size();
    AnswerNew(c.name, "SQLite3 Stand-in");
    dialogs.Press("OK");  // the failure
    if (!c.named.isEmpty()) dialogs.Press("OK");
    RunCommand("db.new");
    EXPECT_TRUE(dialogs.IsDone());
    const QStringList messages = dialogs.Messages().mid(shown);
    ASSERT_EQ(messages.size(), c.named.isEmpty() ? 1 : 2) << messages.join("\n").toStdString();
    if (!c.named.isEmpty()) {
      EXPECT_TRUE(messages[0].contains("08S01")) << messages[0].toStdString();
      EXPECT_EQ(messages[1], Tr("ids_dbhalfmade", c.name, c.named.join(", ")));
    }
    // What the warning names is what stays of this program's tables.
    Environment environment;
    Connection made = OpenFile(environment, c.name);
    for (const char* table : {"TBMAINZY", "TBCFGPZ", "TBIMGTX"}) {
      bool stays = true;
      try {
        made.Query(std::string("SELECT * FROM ") + table + " WHERE 1 = 0");
      } catch (const OdbcError&) {
        stays = false;
      }
      EXPECT_EQ(stays, std::ranges::find(c.stays, table) != c.stays.end()) << table;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(DatabaseWindow(), window);
    EXPECT_TRUE(shell->Commands().IsEnabled("db.disconnect"));
    auto* table = window->findChild<QTableView*>();
    Command(*table, "ids_refresh")->trigger();
    EXPECT_EQ(table->model()->rowCount(), 2);
  }
}

// A new database made while the window writes a field closes the window as disconnecting does: it goes once the
// write is over, and the new one's window reads its records then.
TEST_P(RecordsWindowTest, ANewDatabaseMadeWhileTheWindowWritesAFieldOpensOnceTheWriteIsOver) {
  MakeDatabase("DIMAGE", {{ColumnType::Text, "Sample", "Sample"}}, {{std::string("glass")}});
  const QPointer<DocumentWindow> window = ConnectToTheRecords();
  ASSERT_NE(window, nullptr);
  auto* table = window->findChild<QTableView*>();
  table->edit(table->model()->index(0, 3));
  auto* editor = table->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText("quartz");
  Hold hold(*this, "TBMAINZY");
  bool made = false;
  dialogs.OnProgress([&](QDialog&) {
    if (std::exchange(made, true)) return;
    AnswerNew("FRESH");
    RunCommand("db.new");
    hold.transaction.Commit();
  });
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_TRUE(WaitFor([&] { return made && !window; }));
  dialogs.OnProgress({});
  EXPECT_TRUE(dialogs.IsDone());
  ASSERT_NE(DatabaseWindow(), nullptr);
  EXPECT_TRUE(
      WaitFor([&] { return DatabaseWindow()->Status(StatusField::RecordCount).text == Tr("ids_total") + ": 0"; }));
  const QAbstractItemModel& records = *DatabaseWindow()->findChild<QTableView*>()->model();
  EXPECT_EQ(records.headerData(records.columnCount() - 1, Qt::Horizontal).toString(), "Extra");
  Statement record = hold.connection.Query("SELECT \"Sample\" FROM TBMAINZY", {});
  ASSERT_TRUE(record.Fetch());
  EXPECT_EQ(record.Text(0), "quartz");
}

// Picks a command from the menu of a column's header.
void ChooseFromHeaderMenu(QHeaderView& header, int section, const QString& text) {
  QTimer::singleShot(0, [text] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
      if (action->text() == text) {
        menu->close();
        return action->trigger();
      }
    }
    ADD_FAILURE() << "No command " << text.toStdString();
    menu->close();
  });
  header.customContextMenuRequested(QPoint(header.sectionViewportPosition(section) + 2, 2));
}

TEST_P(RecordsWindowTest, AWidthDraggedJustBeforeTheWindowClosesIsKept) {
  MakeDatabase("DIMAGE", 1);
  StartShell({RegisterDatabase});
  Answer("DIMAGE");
  RunCommand("db.connect");
  QTableView* table = DatabaseWindow()->findChild<QTableView*>();
  QCoreApplication::processEvents();
  const int wide = table->viewport()->width() / 2;
  table->horizontalHeader()->resizeSection(3, wide);
  RunCommand("db.disconnect");
  QCoreApplication::processEvents();
  Answer("DIMAGE");
  RunCommand("db.connect");
  table = DatabaseWindow()->findChild<QTableView*>();
  QCoreApplication::processEvents();
  EXPECT_NEAR(table->horizontalHeader()->sectionSize(3), table->viewport()->width() / 2.0, 2);
}

TEST_P(RecordsWindowTest, ColumnsAddedChangedHiddenMovedAndDeletedStayAfterReconnecting) {
  MakeDatabase("DIMAGE", 1);
  StartShell({RegisterDatabase});
  const auto reconnect = [this] {
    RunCommand("db.disconnect");
    QCoreApplication::processEvents();
    Answer("DIMAGE");
    RunCommand("db.connect");
    return DatabaseWindow()->findChild<QTableView*>();
  };
  Answer("DIMAGE");
  RunCommand("db.connect");
  QTableView* table = DatabaseWindow()->findChild<QTableView*>();
  const int sample = 3, weight = 4;

  dialogs.Then([](QDialog& dialog) {
    const QList<QLineEdit*> edits = dialog.findChildren<QLineEdit*>();
    edits[0]->setText("Weight");
    dialog.findChildren<QComboBox*>()[0]->setCurrentText(Tr("ids_dbtypedecimal"));
    dialog.findChild<QSpinBox*>()->setValue(3);
    dialog.accept();
  });
  ChooseFromHeaderMenu(*table->horizontalHeader(), sample, Tr("ids_dbaddcolumn"));
  ASSERT_EQ(table->model()->columnCount(), 5);
  // Moved first, so that the later changes must keep the place.
  table->horizontalHeader()->moveSection(table->horizontalHeader()->visualIndex(weight), 1);
  dialogs.Then([](QDialog& dialog) {
    dialog.findChildren<QLineEdit*>()[1]->setText("Weight g");
    dialog.accept();
  });
  ChooseFromHeaderMenu(*table->horizontalHeader(), weight, Tr("ids_dbmodifycolumn"));
  dialogs.Then([](QDialog& dialog) {
    dialog.findChild<QListWidget*>()->item(sample)->setCheckState(Qt::Unchecked);
    dialog.accept();
  });
  ChooseFromHeaderMenu(*table->horizontalHeader(), weight, Tr("ids_dbshowcolumns"));
  dialogs.Then([](QDialog& dialog) {
    dialog.findChildren<QLineEdit*>()[1]->setText("Taken");
    dialog.accept();
  });
  ChooseFromHeaderMenu(*table->horizontalHeader(), 1, Tr("ids_dbmodifycolumn"));
  EXPECT_TRUE(dialogs.IsDone());
  const int wide = table->viewport()->width() / 2;
  table->horizontalHeader()->resizeSection(weight, wide);
  QTest::qWait(700);

  table = reconnect();
  ASSERT_EQ(table->model()->columnCount(), 5);
  EXPECT_EQ(table->model()->headerData(weight, Qt::Horizontal).toString(), "Weight g");
  EXPECT_EQ(table->model()->headerData(1, Qt::Horizontal).toString(), "Taken");
  EXPECT_TRUE(table->isColumnHidden(sample));
  EXPECT_EQ(table->horizontalHeader()->visualIndex(weight), 1);
  // A width is kept as a share of the list's width.
  QCoreApplication::processEvents();
  EXPECT_NEAR(table->horizontalHeader()->sectionSize(weight), table->viewport()->width() / 2.0, 2);
  // and follows the list when it narrows.
  shell->MainWindow()->resize(shell->MainWindow()->width() - 200, shell->MainWindow()->height());
  QCoreApplication::processEvents();
  EXPECT_NEAR(table->horizontalHeader()->sectionSize(weight), table->viewport()->width() / 2.0, 2);

  // A column's deletion cannot be undone: Enter keeps it.
  const int columns = table->model()->columnCount();
  dialogs.Then([](QDialog& box) { QTest::keyClick(&box, Qt::Key_Return); });
  ChooseFromHeaderMenu(*table->horizontalHeader(), weight, Tr("ids_dbdeletecolumn"));
  EXPECT_EQ(dialogs.Messages().last(), Tr("ids_dbdelc"));
  EXPECT_EQ(table->model()->columnCount(), columns);

  // The records sorted by a column still show once it is deleted; a column hidden from its header stays hidden.
  table->horizontalHeader()->sectionClicked(weight);
  dialogs.Press("Yes");
  ChooseFromHeaderMenu(*table->horizontalHeader(), weight, Tr("ids_dbdeletecolumn"));
  EXPECT_EQ(table->model()->rowCount(), 1);
  EXPECT_EQ(table->horizontalHeader()->sortIndicatorSection(), 0);
  ChooseFromHeaderMenu(*table->horizontalHeader(), 2, Tr("ids_dbhidecolumn"));
  table = reconnect();
  EXPECT_EQ(table->model()->columnCount(), 4);
  EXPECT_TRUE(table->isColumnHidden(sample));
  EXPECT_TRUE(table->isColumnHidden(2));
  EXPECT_TRUE(dialogs.IsDone());

  // The window may close while a column's dialog is open, as when the program is told to end: nothing changes then.
  DocumentWindow* window = DatabaseWindow();
  dialogs.Then([&](QDialog& dialog) {
    shell->CloseWindow(*window, SavePrompt::Skip);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dialog.accept();
  });
  ChooseFromHeaderMenu(*table->horizontalHeader(), 1, Tr("ids_dbmodifycolumn"));
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_EQ(DatabaseWindow(), nullptr);
}

TEST_F(DatabaseWindowTest, TheFirstConnectionOffersTheBuiltInDatabaseAndTheNextTheLastDriver) {
  StartShell({RegisterDatabase});
  const auto expectDriver = [this](const QString& driver) {
    dialogs.Then([driver](QDialog& dialog) {
      EXPECT_EQ(dialog.findChild<QComboBox*>()->currentText(), driver);
      dialog.reject();
    });
    // The driver manager may list a server's driver first.
    EXPECT_FALSE(AskConnection({"PostgreSQL Unicode", "SQLite3", "PostgreSQL ANSI"}, shell->MainWindow()));
    EXPECT_TRUE(dialogs.IsDone());
  };
  expectDriver("SQLite3");

  dialogs.Then([](QDialog& dialog) {
    dialog.findChild<QComboBox*>()->setCurrentText("PostgreSQL Unicode");
    dialog.findChildren<QLineEdit*>()[0]->setText("/nonexistent");
    dialog.accept();
  });
  dialogs.Press("OK");  // the server cannot be reached
  RunCommand("db.connect");
  expectDriver("PostgreSQL Unicode");
}

TEST_F(DatabaseWindowTest, OnlyTheMicroscopyEditionOffersToConnectAtStartUp) {
  StartShell({RegisterDatabase});
  const auto offersStartUp = [this] {
    bool offered = false;
    dialogs.Then([&offered](QDialog& dialog) {
      offered = !dialog.findChild<QCheckBox*>()->isHidden();
      dialog.reject();
    });
    AskConnection({"SQLite3"}, shell->MainWindow());
    EXPECT_TRUE(dialogs.IsDone());
    return offered;
  };
  EXPECT_TRUE(offersStartUp());
  UseAstronomyMode();
  EXPECT_FALSE(offersStartUp());
}

TEST_F(DatabaseWindowTest, APasswordIsNeverKeptInTheSettings) {
  StartShell({RegisterDatabase});
  dialogs.Then([](QDialog& dialog) {
    dialog.findChild<QComboBox*>()->setCurrentText("PostgreSQL Unicode");
    const QList<QLineEdit*> edits = dialog.findChildren<QLineEdit*>();
    edits[0]->setText("/nonexistent");
    edits[1]->setText("lab");
    edits[2]->setText("s3cret-Größe");
    dialog.accept();
  });
  dialogs.Press("OK");  // the server cannot be reached
  RunCommand("db.connect");
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_EQ(DatabaseWindow(), nullptr);
  SettingsStore::Current().Save();
  for (const QString& key : SettingsStore::Current().Keys("Db")) {
    EXPECT_FALSE(SettingsStore::Current().Value("Db/" + key).toString().contains("s3cret")) << key.toStdString();
  }
  EXPECT_EQ(SettingsStore::Current().Value("Db/User").toString(), "lab");
}

TEST_F(DatabaseWindowTest, TheOptionsLeftAsTheyShowedKeepWhatAnotherCopySavedMeanwhile) {
  StartShell({RegisterDatabase});
  {
    const SettingsStore other(SettingsStorePath());
    kSearchMode.Set(1);
    kDecimals.Set(4);
    ASSERT_TRUE(SettingsStore::Current().Save());
  }
  dialogs.Then([](QDialog& dialog) {
    dialog.findChildren<QComboBox*>().back()->setCurrentText("YY-MM-DD");
    dialog.accept();
  });
  ASSERT_TRUE(AskOptions(shell->MainWindow()));
  ASSERT_TRUE(SettingsStore::Current().Save());

  const SettingsStore file(SettingsStorePath());
  EXPECT_EQ(kDateFormat.Get(), 2) << "the change made here";
  EXPECT_EQ(kSearchMode.Get(), 1) << "theirs, which the dialog showed as the simple search";
  EXPECT_EQ(kDecimals.Get(), 4);
}

TEST_P(RecordsWindowTest, TheSqlSearchModeTakesLikePatternsAndDropsTheSearchTypedBefore) {
  MakeDatabase("DIMAGE", 3);
  StartShell({RegisterDatabase});
  Answer("DIMAGE");
  RunCommand("db.connect");
  DocumentWindow* window = DatabaseWindow();
  auto* field = window->findChild<QComboBox*>("searchField");
  auto* text = window->findChild<QComboBox*>("searchText");
  const auto find = [&](const char* typed) {
    text->setCurrentText(typed);
    QMetaObject::invokeMethod(text->lineEdit(), "returnPressed");
    return window->Status(StatusField::RecordCount).text;
  };
  field->setCurrentText("Sample");
  EXPECT_EQ(find("zz*"), Tr("ids_total") + ": 0/3");
  EXPECT_EQ(window->Status(StatusField::Page).text, Tr("ids_page") + ": 0/0");

  dialogs.Then([](QDialog& dialog) {
    dialog.findChildren<QRadioButton*>()[1]->setChecked(true);
    dialog.accept();
  });
  RunCommand("db.options");
  EXPECT_EQ(text->currentText(), "");
  EXPECT_EQ(window->Status(StatusField::RecordCount).text, Tr("ids_total") + ": 3");
  EXPECT_EQ(find("it%"), Tr("ids_total") + ": 3");
  EXPECT_EQ(find("it*"), Tr("ids_total") + ": 0/3");
}

// A column whose add loses the link to the server after its row was written, through a driver that holds no
// transactions, tells the user to remove that row: it shows nowhere in the window, and a column of its name could
// not be added while it is there.
TEST_F(DatabaseWindowTest, AColumnWhoseAddLosesTheLinkNamesTheRowItLeaves) {
  MakeDatabase("DIMAGE", 1);
  qputenv("ODBC_STANDIN_LOSE_LINK_AT", "ALTER TABLE TBMAINZY ADD");
  const auto found = qScopeGuard([] { qunsetenv("ODBC_STANDIN_LOSE_LINK_AT"); });
  StartShell({RegisterDatabase});
  Answer("DIMAGE", false, "SQLite3 Stand-in");
  RunCommand("db.connect");
  ASSERT_NE(DatabaseWindow(), nullptr);
  dialogs.Then([](QDialog& dialog) {
    dialog.findChildren<QLineEdit*>()[0]->setText("Weight");
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    dialog.reject();
  });
  // The failure, the columns that cannot be read again over the lost link, and the row.
  for (int i = 0; i < 3; ++i) dialogs.Press("OK");
  const qsizetype shown = dialogs.Messages().size();
  ChooseFromHeaderMenu(*DatabaseWindow()->findChild<QTableView*>()->horizontalHeader(), 3, Tr("ids_dbaddcolumn"));
  ASSERT_TRUE(dialogs.IsDone());
  const QStringList messages = dialogs.Messages().mid(shown);
  ASSERT_EQ(messages.size(), 3) << messages.join("\n").toStdString();
  EXPECT_TRUE(messages[0].contains("08S01")) << messages[0].toStdString();
  EXPECT_EQ(messages[2], Tr("ids_dbcolumnrowleft", "Weight", QString::fromStdString(FoldName(GetDialect(), "Weight"))));
  // What the warning names is what stays.
  Environment environment;
  Connection written = OpenFile(environment, "DIMAGE");
  EXPECT_EQ(written.QueryInt("SELECT COUNT(*) FROM TBCFGPZ WHERE CID = ?", {FoldName(GetDialect(), "Weight")}), 1);
  EXPECT_EQ(Repository(written, GetDialect()).LoadColumns().back().name, "Sample");
}

TEST_P(RecordsWindowTest, AColumnTheDatabaseRefusesKeepsItsDialogAndWhatWasEntered) {
  MakeDatabase("DIMAGE", 1);
  StartShell({RegisterDatabase});
  Answer("DIMAGE");
  RunCommand("db.connect");
  QTableView* table = DatabaseWindow()->findChild<QTableView*>();
  Environment environment;
  Connection connection = OpenFile(environment, "DIMAGE");
  const int sample = 3, weight = 4;
  struct Case {
    const char* what;
    const char* change;  ///< of the column's settings, which the database refuses
    const char* command;
    int section, field;
    QString typed;
  };
  const Case cases[] = {
      {"a new column", "INSERT", "ids_dbaddcolumn", sample, 0, "Weight"},
      {"a changed column", "UPDATE", "ids_dbmodifycolumn", weight, 1, "Weight g"},
  };
  for (const Case& c : cases) {
    RefuseUpdates(connection, c.change, "TBCFGPZ");
    dialogs.Then([&](QDialog& dialog) {
      QLineEdit* field = dialog.findChildren<QLineEdit*>()[c.field];
      field->setText(c.typed);
      dialog.accept();
      EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open: " << c.what;
      EXPECT_EQ(field->text(), c.typed) << c.what;
      AllowUpdates(connection, "TBCFGPZ");
      dialog.accept();
      EXPECT_FALSE(dialog.isVisible()) << "written once the database takes it: " << c.what;
      if (dialog.isVisible()) dialog.reject();
    });
    dialogs.Press("OK");
    ChooseFromHeaderMenu(*table->horizontalHeader(), c.section, Tr(c.command));
    ASSERT_TRUE(dialogs.IsDone()) << "the refusal was shown while the dialog was open: " << c.what;
    EXPECT_TRUE(dialogs.Messages().back().contains("refused")) << dialogs.Messages().back().toStdString();
    ASSERT_EQ(table->model()->columnCount(), 5) << c.what;
    EXPECT_EQ(table->model()->headerData(weight, Qt::Horizontal).toString(), c.typed) << c.what;
  }
}

// The window may close while the database's refusal of a change of columns is shown, as when the program is told to
// end: the columns are not read again into the window that is gone.
TEST_P(RecordsWindowTest, AWindowClosedWhileARefusedChangeOfColumnsIsShownReadsNothingMore) {
  MakeDatabase("DIMAGE", 1);
  StartShell({RegisterDatabase});
  Answer("DIMAGE");
  RunCommand("db.connect");
  QTableView* table = DatabaseWindow()->findChild<QTableView*>();
  Environment environment;
  Connection connection = OpenFile(environment, "DIMAGE");
  RefuseUpdates(connection, "UPDATE", "TBCFGPZ");
  DocumentWindow* window = DatabaseWindow();
  CloseAtTheNextMessage(*window);
  ChooseFromHeaderMenu(*table->horizontalHeader(), 2, Tr("ids_dbhidecolumn"));
  ASSERT_TRUE(dialogs.IsDone());
  EXPECT_TRUE(dialogs.Messages().back().contains("refused")) << dialogs.Messages().back().toStdString();
  EXPECT_EQ(DatabaseWindow(), nullptr);
}

// The window may close while a search that the column cannot take is refused, as when the program is told to end:
// nothing is shown in the window that is gone.
TEST_P(RecordsWindowTest, AWindowClosedWhileARefusedSearchIsShownShowsNothingMore) {
  MakeDatabase("DIMAGE", {{ColumnType::Int, "Count", "Count"}}, {{std::int64_t(1)}});
  StartShell({RegisterDatabase});
  Answer("DIMAGE");
  RunCommand("db.connect");
  DocumentWindow* window = DatabaseWindow();
  ASSERT_NE(window, nullptr);
  window->findChild<QComboBox*>("searchField")->setCurrentText("Count");
  auto* text = window->findChild<QComboBox*>("searchText");
  text->setCurrentText("3000000000");
  CloseAtTheNextMessage(*window);
  QMetaObject::invokeMethod(text->lineEdit(), "returnPressed");
  ASSERT_TRUE(dialogs.IsDone());
  EXPECT_EQ(dialogs.Messages().back(),
            Tr("ids_intminmax", std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  EXPECT_EQ(DatabaseWindow(), nullptr);
}

// The window may close while it says that the record whose file it changes is gone, as when the program is told to
// end: the records are not read again into the window that is gone.
TEST_P(RecordsWindowTest, AWindowClosedWhileAGoneRecordIsShownReadsNothingMore) {
  QTemporaryDir folder;
  DocumentWindow* window = ChooseAScanForTheFileCell(folder);
  ASSERT_NE(window, nullptr);
  auto* table = window->findChild<QTableView*>();
  {
    Environment environment;
    Connection connection = OpenFile(environment, "DIMAGE");
    connection.Execute("DELETE FROM TBMAINZY");
  }
  CloseAtTheNextMessage(*window);
  Command(*table, "ids_dbmodifyfile")->trigger();
  ASSERT_TRUE(dialogs.IsDone());
  EXPECT_EQ(dialogs.Messages().back(), Tr("ids_dbrecordgone"));
  EXPECT_EQ(DatabaseWindow(), nullptr);
}

// The window may close while a warning about a field typed in its cell is shown, as when the program is told to end:
// the warning comes once the list is done with its editor, which goes with the window.
TEST_P(RecordsWindowTest, AWindowClosedWhileAFieldEditedInItsCellIsWarnedAboutLeavesItsEditorAlone) {
  MakeDatabase("DIMAGE", {{ColumnType::Text, "Sample", "Sample"}, {ColumnType::SmallInt, "Count", "Count"}},
               {{std::string("glass"), std::int64_t(3)}});
  StartShell({RegisterDatabase});
  Answer("DIMAGE");
  Environment environment;
  Connection connection = OpenFile(environment, "DIMAGE");
  const int sample = 3, count = 4;
  const struct {
    const char* what;
    int column;
    const char* typed;
    std::function<void()> before;  // what makes the warning
    QString warning;               // a part of it
  } cases[] = {
      {"not a number", count, "abc", [] {}, Tr("ids_integerinvalid")},
      {"refused", sample, "quartz", [&] { RefuseUpdates(connection); }, "refused"},
      {"record gone", sample, "slate",
       [&] {
         AllowUpdates(connection);
         connection.Execute("DELETE FROM TBMAINZY");
       },
       Tr("ids_dbrecordgone")},
  };
  for (const auto& c : cases) {
    RunCommand("db.connect");
    DocumentWindow* window = DatabaseWindow();
    ASSERT_NE(window, nullptr) << c.what;
    auto* table = window->findChild<QTableView*>();
    ASSERT_EQ(table->model()->rowCount(), 1) << c.what;
    c.before();
    table->edit(table->model()->index(0, c.column));
    auto* editor = table->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << c.what;
    editor->setText(c.typed);
    // The list uses its editor until the edit is over: the warning waits for that.
    const QPointer<QLineEdit> open(editor);
    bool editing = true;
    dialogs.Then([&](QDialog& message) {
      editing = open && open->isVisible();
      CloseNow(*window);
      message.accept();
    });
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(WaitFor([&] { return dialogs.IsDone(); })) << c.what;
    EXPECT_TRUE(dialogs.Messages().back().contains(c.warning))
        << c.what << ": " << dialogs.Messages().back().toStdString();
    EXPECT_FALSE(editing) << c.what;
    EXPECT_EQ(DatabaseWindow(), nullptr) << c.what;
  }
}

// Tab after a value that the column cannot take moves on to the next cell before the warning comes: its editor stays
// open over the warning, and the user goes on typing there.
TEST_P(RecordsWindowTest, TabAfterARefusedFieldLeavesTheNextCellEditing) {
  MakeDatabase("DIMAGE", {{ColumnType::SmallInt, "Count", "Count"}, {ColumnType::Text, "Sample", "Sample"}},
               {{std::int64_t(3), std::string("glass")}});
  DocumentWindow* window = ConnectToTheRecords();
  ASSERT_NE(window, nullptr);
  auto* table = window->findChild<QTableView*>();
  const QModelIndex count = table->model()->index(0, 3);
  const QModelIndex sample = table->model()->index(0, 4);
  table->setCurrentIndex(count);
  table->edit(count);
  auto* editor = qobject_cast<QLineEdit*>(table->indexWidget(count));
  ASSERT_NE(editor, nullptr);
  editor->setText("abc");
  QPointer<QWidget> shown;
  dialogs.Then([&](QDialog& message) {
    shown = table->indexWidget(sample);
    message.accept();
  });
  QTest::keyClick(editor, Qt::Key_Tab);
  ASSERT_TRUE(WaitFor([&] { return dialogs.IsDone(); }));
  EXPECT_EQ(dialogs.Messages().back(), Tr("ids_integerinvalid"));
  EXPECT_EQ(count.data().toString(), "3");
  EXPECT_NE(shown, nullptr) << "the next cell was being edited as the warning came";
  auto* next = qobject_cast<QLineEdit*>(table->indexWidget(sample));
  ASSERT_NE(next, nullptr) << "the warning closed the next cell's editor";
  EXPECT_EQ(next, shown);
  EXPECT_TRUE(next->isVisible());
  EXPECT_EQ(next->window()->focusWidget(), next) << "the focus goes back to it as its window is active again";
  next->setText("quartz");
  QTest::keyClick(next, Qt::Key_Return);
  EXPECT_TRUE(WaitFor([&] { return sample.data().toString() == "quartz"; })) << sample.data().toString().toStdString();
}

// The window may close while a field typed in its cell is written, as when the program is told to end: the write ends
// all the same, and the window, whose list goes on with its editor after it, goes only then.
TEST_P(RecordsWindowTest, AWindowClosedWhileAFieldEditedInItsCellIsWrittenGoesOnceTheWriteIsOver) {
  QLineEdit* editor = TypeIntoTheSampleCell();
  ASSERT_NE(editor, nullptr);
  // Another connection holds the records until the window has closed, so that the write waits for it meanwhile.
  Hold hold(*this, "TBMAINZY");
  const QPointer<QTableView> list(DatabaseWindow()->findChild<QTableView*>());
  bool listed = false;
  CloseWhileTheCellIsWritten(*editor, hold, [&] { listed = list; });
  EXPECT_TRUE(listed) << "the list stays while the write runs";
  EXPECT_EQ(DatabaseWindow(), nullptr);
  ExpectQuartzWritten(hold);
}

// A window closed while a field is written waits for the write; the database disconnected meanwhile stays open to it
// until then.
TEST_P(RecordsWindowTest, ADatabaseDisconnectedWhileItsClosedWindowWaitsForAWriteStaysOpenToIt) {
  QLineEdit* editor = TypeIntoTheSampleCell();
  ASSERT_NE(editor, nullptr);
  Hold hold(*this, "TBMAINZY");
  CloseWhileTheCellIsWritten(*editor, hold, [&] { RunCommand("db.disconnect"); });
  EXPECT_FALSE(shell->Commands().IsEnabled("db.disconnect"));
  ExpectQuartzWritten(hold);
}

// A window closed that waits for a write to go is not the one shown when the database is connected again meanwhile.
TEST_P(RecordsWindowTest, ADatabaseConnectedAgainWhileItsClosedWindowWaitsForAWriteShowsANewWindow) {
  QLineEdit* editor = TypeIntoTheSampleCell();
  ASSERT_NE(editor, nullptr);
  Hold hold(*this, "TBMAINZY");
  CloseWhileTheCellIsWritten(*editor, hold, [&] {
    RunCommand("db.disconnect");
    Answer("DIMAGE");
    RunCommand("db.connect");
  });
  ASSERT_NE(DatabaseWindow(), nullptr);
  // It reads the records once the write is over, and shows what was written.
  EXPECT_TRUE(
      WaitFor([&] { return DatabaseWindow()->Status(StatusField::RecordCount).text == Tr("ids_total") + ": 1"; }));
  EXPECT_EQ(DatabaseWindow()->findChild<QTableView*>()->model()->index(0, kSampleColumn).data().toString(), "quartz");
  EXPECT_TRUE(dialogs.IsDone());
}

// Connecting while a closed window waits for a write shows a new window on the same connection, which reads the
// records only once the write is over: the connection takes one piece of work at a time.
TEST_P(RecordsWindowTest, AWindowShownWhileAClosedOneWaitsForAWriteReadsOnceTheWriteIsOver) {
  QLineEdit* editor = TypeIntoTheSampleCell();
  ASSERT_NE(editor, nullptr);
  Hold hold(*this, "TBMAINZY");
  CloseWhileTheCellIsWritten(*editor, hold, [&] { RunCommand("db.connect"); });
  ASSERT_NE(DatabaseWindow(), nullptr);
  const QAbstractItemModel& records = *DatabaseWindow()->findChild<QTableView*>()->model();
  EXPECT_TRUE(WaitFor([&] { return records.rowCount() == 1; }));
  EXPECT_EQ(records.index(0, kSampleColumn).data().toString(), "quartz");
  EXPECT_TRUE(dialogs.IsDone());
  ExpectQuartzWritten(hold);
}

// The database may be disconnected while statements run on it, and its window go at once: they end all the same, on
// the connection they started on.
TEST_P(RecordsWindowTest, StatementsRunningWhileTheDatabaseIsDisconnectedEndAllTheSame) {
  const int scan = OpenRecordsWithAFileColumn();
  ASSERT_GE(scan, 0);
  QTemporaryDir folder;
  const QString chosen = WriteScan(folder);
  ASSERT_FALSE(chosen.isEmpty());
  const struct {
    const char* change;
    const char* held;  // the table the change waits for
    std::function<void(QTableView&)> make;
    std::string written;  // a count of what the change leaves, and its value then
    std::vector<Param> params;
    std::int64_t count;
  } cases[] = {
      {"a file put into its cell",
       "TBMAINZY",
       [&](QTableView& table) {
         table.setCurrentIndex(table.model()->index(0, scan));
         dialogs.ChooseFile(chosen);
         Command(table, "ids_dbmodifyfile")->trigger();
       },
       "SELECT COUNT(*) FROM TBIMGTX",
       {},
       1},
      {"a column hidden",
       "TBCFGPZ",
       [](QTableView& table) { ChooseFromHeaderMenu(*table.horizontalHeader(), 2, Tr("ids_dbhidecolumn")); },
       "SELECT CVISIBLE FROM TBCFGPZ WHERE CID = ?",
       {FoldName(GetDialect(), "CIMAGE")},
       0},
      {"the record deleted",
       "TBMAINZY",
       [&](QTableView& table) {
         table.selectRow(0);
         dialogs.Press("Yes");
         // The Delete key's: a file cell's deletion goes by the same name. The list goes with the window.
         const QList<QAction*> actions = table.actions();
         const auto key = std::ranges::find(actions, QKeySequence(QKeySequence::Delete), &QAction::shortcut);
         ASSERT_NE(key, actions.end());
         (*key)->trigger();
       },
       "SELECT COUNT(*) FROM TBMAINZY",
       {},
       0},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.change);
    if (!DatabaseWindow()) {
      Answer("DIMAGE");
      RunCommand("db.connect");
    }
    ASSERT_NE(DatabaseWindow(), nullptr);
    Hold hold(*this, test.held);
    bool disconnected = false;
    dialogs.OnProgress([&](QDialog&) {
      if (std::exchange(disconnected, true)) return;
      RunCommand("db.disconnect");
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      hold.transaction.Commit();
    });
    test.make(*DatabaseWindow()->findChild<QTableView*>());
    dialogs.OnProgress({});
    EXPECT_TRUE(disconnected);
    EXPECT_EQ(DatabaseWindow(), nullptr);
    EXPECT_EQ(hold.connection.QueryInt(test.written, test.params), test.count);
  }
  EXPECT_TRUE(dialogs.IsDone());
}

// The connection takes one piece of work at a time: a field entered while other statements run, as when their
// progress takes the focus from its editor, is not written beside them but once they are over, and what was typed is
// not lost. Hiding a column reads the page again meanwhile.
TEST_P(RecordsWindowTest, AFieldEnteredWhileOtherStatementsRunIsWrittenOnceTheyAreOver) {
  DocumentWindow* window = ConnectToTwoColumns();
  ASSERT_NE(window, nullptr);
  QAbstractItemModel* model = TableOf(*window).model();
  // Another connection holds the column records, so that hiding a column shows its progress.
  Hold hold(*this, "TBCFGPZ");
  std::optional<bool> written;
  dialogs.OnProgress([&](QDialog&) {
    if (written) return;
    hold.transaction.Commit();
    written = model->setData(model->index(0, kSample), "quartz");
  });
  dialogs.Press("OK");
  ChooseFromHeaderMenu(*TableOf(*window).horizontalHeader(), kOther, Tr("ids_dbhidecolumn"));
  dialogs.OnProgress({});
  ASSERT_TRUE(written.has_value());
  EXPECT_FALSE(*written);
  EXPECT_TRUE(WaitFor([&] { return dialogs.IsDone(); }));
  EXPECT_EQ(dialogs.Messages().value(0), Tr("ids_dbfieldbusy"));
  EXPECT_TRUE(WaitFor([&] { return model->index(0, kSample).data().toString() == "quartz"; }));
  Statement record = hold.connection.Query("SELECT \"Sample\" FROM TBMAINZY", {});
  ASSERT_TRUE(record.Fetch());
  EXPECT_EQ(record.Text(0), "quartz");
}

// A field held until other statements are over is what the user typed: it is written though its window closes
// before then, as when the program is told to end, and a write that fails then says so all the same.
TEST_P(RecordsWindowTest, AFieldHeldWhileOtherStatementsRunIsWrittenThoughItsWindowCloses) {
  const QStringList messages = EnterAFieldHeldAndCloseItsWindow(false);
  EXPECT_TRUE(messages.isEmpty()) << "the window's warning that the field waits goes with it";
}
TEST_P(RecordsWindowTest, AFieldHeldWhoseWriteFailsAfterItsWindowClosedSaysSo) {
  const QStringList messages = EnterAFieldHeldAndCloseItsWindow(true);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("refused")) << messages[0].toStdString();
}

// The program's own loop may end before the other statements are over, and so before a field held until then is
// written: it is written as the program ends, and a write that fails then says so before it has ended.
TEST_P(RecordsWindowTest, AFieldHeldWhenTheProgramEndsIsWrittenFirst) {
  const QStringList messages = EnterAFieldHeldAndCloseItsWindow(false, true);
  EXPECT_TRUE(messages.isEmpty());
}
TEST_P(RecordsWindowTest, AFieldHeldWhoseWriteFailsAsTheProgramEndsSaysSo) {
  const QStringList messages = EnterAFieldHeldAndCloseItsWindow(true, true);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("refused")) << messages[0].toStdString();
}

// The window may close while its statements run, as when the program is told to end: they end all the same, and
// nothing is read again into the window that is gone.
TEST_P(RecordsWindowTest, AWindowClosedWhileItsStatementsRunReadsNothingMore) {
  QTemporaryDir folder;
  DocumentWindow* window = ChooseAScanForTheFileCell(folder);
  ASSERT_NE(window, nullptr);
  auto* table = window->findChild<QTableView*>();
  // Another connection holds the records until the window has closed, so that the change waits for it meanwhile.
  Hold hold(*this, "TBMAINZY");
  bool closed = false;
  CloseAtTheFirstProgress(*window, closed, [&] { hold.transaction.Commit(); });
  Command(*table, "ids_dbmodifyfile")->trigger();
  dialogs.OnProgress({});
  EXPECT_TRUE(closed);
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_EQ(DatabaseWindow(), nullptr);
  EXPECT_EQ(hold.connection.QueryInt("SELECT COUNT(*) FROM TBIMGTX"), 1);
}

// The window may close while a file cell's file is read, as when the program is told to end: the file is neither
// written out nor handed to the desktop's program then.
TEST_P(RecordsWindowTest, AFileCellsFileReadWhileItsWindowClosesIsNotOpened) {
  QTemporaryDir folder;
  DocumentWindow* window = ChooseAScanForTheFileCell(folder);
  ASSERT_NE(window, nullptr);
  auto* table = window->findChild<QTableView*>();
  const int scan = table->currentIndex().column();
  Command(*table, "ids_dbmodifyfile")->trigger();
  table->setCurrentIndex(table->model()->index(0, scan));
  ASSERT_EQ(table->currentIndex().data().toString(), "scan.bin");
  // A temporary folder of its own, which shows what is written there.
  const QTemporaryDir temporary;
  const QByteArray before = qgetenv("TMPDIR");
  qputenv("TMPDIR", QFile::encodeName(temporary.path()));
  const auto restore = qScopeGuard([&] { qputenv("TMPDIR", before); });
  // Another connection holds the stored files until the window has closed, so that the reading waits for it.
  Environment environment;
  Connection holder = OpenFile(environment, "DIMAGE");
  std::optional<Transaction> transaction;
  if (OnServer()) {
    transaction.emplace(holder);
    holder.Execute("LOCK TABLE TBIMGTX IN ACCESS EXCLUSIVE MODE");
  } else {
    holder.Execute("BEGIN EXCLUSIVE");
  }
  bool closed = false;
  CloseAtTheFirstProgress(*window, closed, [&] {
    if (transaction) {
      transaction->Commit();
    } else {
      holder.Execute("COMMIT");
    }
  });
  Command(*table, "ids_dbopenfile")->trigger();
  dialogs.OnProgress({});
  EXPECT_TRUE(closed);
  EXPECT_EQ(DatabaseWindow(), nullptr);
  EXPECT_TRUE(QDir(temporary.path()).isEmpty());
  EXPECT_TRUE(dialogs.IsDone());
}

// The window may close while a column's change is written, as when the program is told to end: the columns are read
// again all the same, so that the next window shows them as the database holds them.
TEST_P(RecordsWindowTest, AColumnHiddenWhileItsWindowClosesStaysHiddenInTheNextWindow) {
  MakeDatabase("DIMAGE", 1);
  StartShell({RegisterDatabase});
  Answer("DIMAGE");
  RunCommand("db.connect");
  DocumentWindow* window = DatabaseWindow();
  auto* table = window->findChild<QTableView*>();
  ASSERT_FALSE(table->isColumnHidden(2));
  // Another connection holds the database until the window has closed, so that the change waits for it meanwhile.
  Hold hold(*this, "TBCFGPZ");
  bool closed = false;
  CloseAtTheFirstProgress(*window, closed, [&] { hold.transaction.Commit(); });
  ChooseFromHeaderMenu(*table->horizontalHeader(), 2, Tr("ids_dbhidecolumn"));
  dialogs.OnProgress({});
  ASSERT_TRUE(closed);
  ASSERT_EQ(DatabaseWindow(), nullptr);
  RunCommand("db.connect");
  ASSERT_NE(DatabaseWindow(), nullptr);
  EXPECT_TRUE(DatabaseWindow()->findChild<QTableView*>()->isColumnHidden(2));
  EXPECT_TRUE(dialogs.IsDone());
}

// The window may close while the order of its columns is written, as when the program is told to end: the header,
// which goes on with itself after a column is dragged in it, is done with the drag first, and the order is kept.
TEST_P(RecordsWindowTest, AWindowClosedWhileAColumnDraggedInItsHeaderIsWrittenLeavesItsHeaderAlone) {
  DocumentWindow* window = ConnectToTwoColumns();
  ASSERT_NE(window, nullptr);
  QHeaderView* header = TableOf(*window).horizontalHeader();
  const int sample = kSample, other = kOther;
  // Another connection holds the database until the window has closed, so that the order waits for it meanwhile.
  Hold hold(*this, "TBCFGPZ");
  bool closed = false;
  CloseAtTheFirstProgress(*window, closed, [&] { hold.transaction.Commit(); });
  const QPointer<QHeaderView> dragged(header);
  DragSectionPast(*header, sample, other);
  EXPECT_TRUE(WaitFor([&] { return closed && !dragged; }));
  dialogs.OnProgress({});
  EXPECT_EQ(DatabaseWindow(), nullptr);
  RunCommand("db.connect");
  ASSERT_NE(DatabaseWindow(), nullptr);
  header = DatabaseWindow()->findChild<QTableView*>()->horizontalHeader();
  EXPECT_GT(header->visualIndex(sample), header->visualIndex(other));
}

// A column dragged to a place that the database refuses to store goes back to its stored place, which the header of a
// window opened later shows too.
TEST_P(RecordsWindowTest, AColumnOrderTheDatabaseRefusesPutsTheHeaderBackAsStored) {
  DocumentWindow* window = ConnectToTwoColumns();
  ASSERT_NE(window, nullptr);
  QHeaderView* header = TableOf(*window).horizontalHeader();
  const int sample = kSample, other = kOther;
  Environment environment;
  Connection connection = OpenFile(environment, "DIMAGE");
  DragPastWhileRefusedBy(connection, *header);
  ASSERT_TRUE(dialogs.IsDone());
  EXPECT_TRUE(dialogs.Messages().back().contains("refused")) << dialogs.Messages().back().toStdString();
  EXPECT_LT(header->visualIndex(sample), header->visualIndex(other));

  // A drag that the database takes afterwards is kept.
  AllowUpdates(connection, "TBCFGPZ");
  DragSectionPast(*header, sample, other);
  EXPECT_GT(header->visualIndex(sample), header->visualIndex(other));
  RunCommand("db.disconnect");
  QCoreApplication::processEvents();
  Answer("DIMAGE");
  RunCommand("db.connect");
  ASSERT_NE(DatabaseWindow(), nullptr);
  header = DatabaseWindow()->findChild<QTableView*>()->horizontalHeader();
  EXPECT_GT(header->visualIndex(sample), header->visualIndex(other));
}

// A width dragged just before a column's new place is refused is not taken back with the place: it is stored once it
// rests.
TEST_P(RecordsWindowTest, AWidthDraggedBeforeARefusedColumnOrderStaysAndIsStored) {
  DbColumn sampleColumn{ColumnType::Text, "Sample", "Sample"};
  sampleColumn.width = kWholeWidth / 4;
  DocumentWindow* window = ConnectToTwoColumns(sampleColumn);
  ASSERT_NE(window, nullptr);
  QTableView* table = &TableOf(*window);
  QHeaderView* header = table->horizontalHeader();
  const int sample = kSample, other = kOther;
  // The stored widths are applied once the list is shown.
  QCoreApplication::processEvents();
  const int wide = table->viewport()->width() / 2;
  header->resizeSection(sample, wide);
  Environment environment;
  Connection connection = OpenFile(environment, "DIMAGE");
  DragPastWhileRefusedBy(connection, *header);
  ASSERT_TRUE(dialogs.IsDone());
  EXPECT_LT(header->visualIndex(sample), header->visualIndex(other));
  EXPECT_EQ(header->sectionSize(sample), wide);
  AllowUpdates(connection, "TBCFGPZ");
  const auto stored = [&] { return connection.QueryInt("SELECT CWIDTH FROM TBCFGPZ WHERE CID = 'Sample'"); };
  EXPECT_TRUE(WaitFor([&] { return stored() != kWholeWidth / 4; })) << stored().value_or(-1);
}

TEST_P(RecordsWindowTest, ANewColumnTheDatabaseRefusedKeepsItsValueListThoughItsTypeWasChangedMeanwhile) {
  MakeDatabase("DIMAGE", 1);
  StartShell({RegisterDatabase});
  Answer("DIMAGE");
  RunCommand("db.connect");
  Environment environment;
  Connection connection = OpenFile(environment, "DIMAGE");
  RefuseUpdates(connection, "INSERT", "TBCFGPZ");
  dialogs.Then([&](QDialog& dialog) {
    dialog.findChildren<QLineEdit*>()[0]->setText("Grade");
    ClickButton(dialog, PlainText(Tr("ids_dbdefine")));
    // A type without a list is tried first; the database refuses it, and the list is still the column's.
    QComboBox* type = dialog.findChildren<QComboBox*>()[0];
    type->setCurrentText(Tr("ids_dbtypefile"));
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    type->setCurrentText(Tr("ids_dbtypetext"));
    AllowUpdates(connection, "TBCFGPZ");
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    if (dialog.isVisible()) dialog.reject();
  });
  dialogs.Then([](QDialog& dialog) {
    ClickButton(dialog, PlainText(Tr("ids_dbadd")));
    dialog.accept();
  });
  dialogs.Then([](QDialog& dialog) {
    dialog.findChild<QLineEdit*>()->setText("fine");
    dialog.accept();
  });
  dialogs.Press("OK");
  ChooseFromHeaderMenu(*DatabaseWindow()->findChild<QTableView*>()->horizontalHeader(), 3, Tr("ids_dbaddcolumn"));
  ASSERT_TRUE(dialogs.IsDone());

  RunCommand("db.disconnect");
  Connection written = OpenFile(environment, "DIMAGE");
  const std::vector<DbColumn> columns = Repository(written, GetDialect()).LoadColumns();
  const auto grade = std::ranges::find(columns, std::string("Grade"), &DbColumn::name);
  ASSERT_NE(grade, columns.end());
  EXPECT_EQ(grade->type, ColumnType::Text);
  EXPECT_EQ(SplitValueList(grade->valueList), std::vector<std::string>{"fine"});
}

TEST_P(RecordsWindowTest, TheFieldOfASearchStaysChosenWhenItsColumnIsHidden) {
  MakeDatabase("DIMAGE", {{ColumnType::Text, "Sample", "Sample"}, {ColumnType::Int, "Count", "Count"}},
               {{std::string("a"), std::int64_t(1)}, {std::string("b"), std::int64_t(2)}});
  DocumentWindow* window = ConnectForKeys();
  ASSERT_NE(window, nullptr);
  auto* field = window->findChild<QComboBox*>("searchField");
  auto* text = window->findChild<QComboBox*>("searchText");
  auto* table = window->findChild<QTableView*>();
  field->setCurrentText("Sample");
  text->setCurrentText("a");
  QMetaObject::invokeMethod(text->lineEdit(), "returnPressed");
  ASSERT_EQ(window->Status(StatusField::RecordCount).text, Tr("ids_total") + ": 1/2");

  ChooseFromHeaderMenu(*table->horizontalHeader(), 3, Tr("ids_dbhidecolumn"));
  ASSERT_TRUE(table->isColumnHidden(3));
  EXPECT_EQ(field->currentText(), "Sample") << "the field that the count shown is of";
  EXPECT_EQ(window->Status(StatusField::RecordCount).text, Tr("ids_total") + ": 1/2");
  // Another field, chosen from the list that still holds the hidden one, searches that one.
  field->setCurrentText("Count");
  text->setCurrentText("2");
  QMetaObject::invokeMethod(text->lineEdit(), "returnPressed");
  EXPECT_EQ(window->Status(StatusField::RecordCount).text, Tr("ids_total") + ": 1/2");
  EXPECT_EQ(table->model()->index(0, 0).data().toString(), "2");
}

TEST_P(RecordsWindowTest, AFieldCutShortInItsCellShowsWholeInATip) {
  const std::string whole = "A sample taken from the north bank of the river after the flood";
  QTableView* table = OpenSamples({"a", whole});
  ASSERT_NE(table, nullptr);
  table->horizontalHeader()->resizeSection(3, 60);
  const auto tip = [table](int row) {
    QToolTip::hideText();
    EXPECT_TRUE(WaitFor([] { return !QToolTip::isVisible(); }));
    const QPoint point = table->visualRect(table->model()->index(row, 3)).center();
    QHelpEvent help(QEvent::ToolTip, point, table->viewport()->mapToGlobal(point));
    QApplication::sendEvent(table->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  EXPECT_EQ(tip(1), QString::fromStdString(whole));
  EXPECT_EQ(tip(0), QString()) << "a field that fits has no tip";
}

TEST_P(RecordsWindowTest, TheSameSearchTakenAgainStaysOnItsPage) {
  std::vector<std::vector<Param>> records;
  records.reserve(100);
  for (int i = 0; i < 100; ++i) records.push_back({std::int64_t(i)});
  MakeDatabase("DIMAGE", {{ColumnType::Int, "Count", "Count"}}, records);
  DocumentWindow* window = ConnectForKeys();
  ASSERT_NE(window, nullptr);
  auto* field = window->findChild<QComboBox*>("searchField");
  auto* text = window->findChild<QComboBox*>("searchText");
  auto* goTo = window->findChild<QLineEdit*>("goTo");
  const auto page = [window] { return window->Status(StatusField::Page).text.section(' ', 1).section('/', 0, 0); };
  field->setCurrentText("Count");
  text->setCurrentText(">=10");
  QTest::keyClick(text->lineEdit(), Qt::Key_Return);
  ASSERT_EQ(window->Status(StatusField::RecordCount).text, Tr("ids_total") + ": 90/100");
  goTo->setText("2");
  QMetaObject::invokeMethod(goTo, "returnPressed");
  ASSERT_EQ(page(), "2");
  QTest::keyClick(text->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(page(), "2") << "Enter again on the search shown";
  emit field->activated(field->currentIndex());
  EXPECT_EQ(page(), "2") << "the same field chosen again";
  text->setCurrentText(">=20");
  QTest::keyClick(text->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(page(), "1");
  EXPECT_EQ(window->Status(StatusField::RecordCount).text, Tr("ids_total") + ": 80/100");
}

TEST_P(RecordsWindowTest, TheFieldsToSearchByShowTheirWholeNamesAfterAColumnIsRenamedOrAdded) {
  MakeDatabase("DIMAGE", {{ColumnType::Int, "Count", "N"}}, {{std::int64_t(1)}});
  DocumentWindow* window = ConnectForKeys();
  ASSERT_NE(window, nullptr);
  auto* field = window->findChild<QComboBox*>("searchField");
  auto* table = window->findChild<QTableView*>();
  // Room enough on the bar for every field's name.
  shell->MainWindow()->resize(1600, 900);
  const auto wholeName = [field](const QString& name) {
    QCoreApplication::processEvents();
    field->setCurrentText(name);
    return field->width() > field->fontMetrics().horizontalAdvance(name);
  };
  const QString renamed = "Number of cells counted";
  dialogs.Then([&](QDialog& dialog) {
    dialog.findChildren<QLineEdit*>()[1]->setText(renamed);
    dialog.accept();
  });
  ChooseFromHeaderMenu(*table->horizontalHeader(), 3, Tr("ids_dbmodifycolumn"));
  ASSERT_TRUE(dialogs.IsDone());
  EXPECT_TRUE(wholeName(renamed));
  const QString added = "Temperature of the sample in kelvin";
  dialogs.Then([&](QDialog& dialog) {
    const QList<QLineEdit*> edits = dialog.findChildren<QLineEdit*>();
    edits[0]->setText("Temperature");
    edits[1]->setText(added);
    dialog.findChildren<QComboBox*>()[0]->setCurrentText(Tr("ids_dbtypedouble"));
    dialog.accept();
  });
  ChooseFromHeaderMenu(*table->horizontalHeader(), 3, Tr("ids_dbaddcolumn"));
  ASSERT_TRUE(dialogs.IsDone());
  EXPECT_TRUE(wholeName(added));
}

TEST_P(RecordsWindowTest, DatesAndNumbersShowInTheChosenFormatAndEditAsStored) {
  DbColumn price{ColumnType::Decimal, "Price", "Price"};
  price.scale = 2;
  MakeDatabase("DIMAGE", {{ColumnType::Double, "Ratio", "Ratio"}, {ColumnType::Date, "Day", "Day"}, price},
               {{2.345, SqlTime{"2024-02-07", true}, std::string("2.5")}});
  SettingsStore::Current().SetValue("Db/DateFormat", "4");
  SettingsStore::Current().SetValue("Db/Decimal", "1");
  StartShell({RegisterDatabase});
  Answer("DIMAGE");
  RunCommand("db.connect");
  QAbstractItemModel* model = DatabaseWindow()->findChild<QTableView*>()->model();
  EXPECT_EQ(model->index(0, 3).data().toString(), "2.3");
  EXPECT_EQ(model->index(0, 4).data().toString(), "02/07/2024");
  EXPECT_EQ(model->index(0, 4).data(Qt::EditRole).toString().left(10), "2024-02-07");
  EXPECT_EQ(model->index(0, 5).data().toString(), "2.50");
  // The time span is typed in the same format.
  EXPECT_EQ(DatabaseWindow()->findChildren<QDateTimeEdit*>()[0]->displayFormat(), "MM/dd/yyyy HH:mm:ss");
  // Another format chosen in the options reaches the fields and the span alike, with the window open.
  dialogs.Then([](QDialog& dialog) {
    dialog.findChildren<QComboBox*>().back()->setCurrentText("YY-MM-DD");
    dialog.accept();
  });
  RunCommand("db.options");
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_EQ(model->index(0, 4).data().toString(), "24-02-07");
  for (const QDateTimeEdit* span : DatabaseWindow()->findChildren<QDateTimeEdit*>())
    EXPECT_EQ(span->displayFormat(), "yy-MM-dd HH:mm:ss");
}

// A time is shown and edited as stored, whatever the zone of the computer: in Berlin 02:30 on the last Sunday of
// March does not come, but a server elsewhere may well have written it.
TEST_P(RecordsWindowTest, ATimeThatTheLocalClockSkipsShowsAndEditsAsStored) {
  const QByteArray zone = qgetenv("TZ");
  qputenv("TZ", "Europe/Berlin");
  tzset();
  const auto restore = qScopeGuard([&] {
    zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone);
    tzset();
  });
  MakeDatabase("DIMAGE", {{ColumnType::Timestamp, "Seen", "Seen"}}, {{SqlTime{"2024-03-31 02:30:00"}}});
  {
    // A server files the record at its own clock, which may already or still read another day than Berlin's; the
    // window lists the records filed today here.
    Environment environment;
    Connection connection = OpenFile(environment, "DIMAGE");
    const QString now = QDateTime::currentDateTime().toString(SqlTimeFormat(ColumnType::Timestamp));
    connection.Execute("UPDATE TBMAINZY SET CTIME = ?", {SqlTime{now.toStdString()}});
  }
  SettingsStore::Current().SetValue("Db/DateFormat", "4");
  StartShell({RegisterDatabase});
  Answer("DIMAGE");
  RunCommand("db.connect");
  auto* table = DatabaseWindow()->findChild<QTableView*>();
  const QModelIndex seen = table->model()->index(0, 3);
  EXPECT_EQ(seen.data().toString(), "03/31/2024 02:30:00");
  table->edit(seen);
  auto* editor = table->viewport()->findChild<QDateTimeEdit*>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->time(), QTime(2, 30));
  editor->setTime(QTime(2, 45));
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_TRUE(WaitFor([&] { return seen.data().toString() == "03/31/2024 02:45:00"; }));
  Environment environment;
  Connection connection = OpenFile(environment, "DIMAGE");
  Statement record = connection.Query("SELECT \"Seen\" FROM TBMAINZY", {});
  ASSERT_TRUE(record.Fetch());
  EXPECT_EQ(record.Text(0), "2024-03-31 02:45:00");
}

TEST_P(RecordsWindowTest, ANumberHalfWayAtTheChosenPlacesRoundsToTheEvenDigit) {
  // 0.125, 74.5 and 0.375 lie exactly half-way; 2.675 just below it, as a double holds it.
  MakeDatabase("DIMAGE", {{ColumnType::Double, "Ratio", "Ratio"}}, {{0.125}, {2.675}, {74.5}, {-0.375}});
  StartShell({RegisterDatabase});
  Answer("DIMAGE");
  RunCommand("db.connect");
  QAbstractItemModel* model = DatabaseWindow()->findChild<QTableView*>()->model();
  for (const auto& [places, expected] :
       {std::pair{2, QStringList{"-0.38", "0.12", "2.67", "74.50"}}, {0, QStringList{"-0", "0", "3", "74"}}}) {
    kDecimals.Set(places);
    QStringList shown;
    for (int row = 0; row < model->rowCount(); ++row) shown << model->index(row, 3).data().toString();
    shown.sort();
    EXPECT_EQ(shown, expected) << places << " places";
  }
}

TEST_P(RecordsWindowTest, DecimalsShowEveryPlaceOfTheirScaleHoweverSmallOrLarge) {
  DbColumn fine{ColumnType::Decimal, "Fine", "Fine"};
  fine.scale = 6;
  DbColumn whole{ColumnType::Decimal, "Whole", "Whole"};
  whole.scale = 0;
  const std::vector<std::vector<Param>> rows = {{std::string("0.00001"), std::string("100000000000000000000")},
                                                {std::string("-0.000042"), std::string("-7")}};
  QStringList expected = {"-0.000042 -7", "0.000010 100000000000000000000"};
  MakeDatabase("DIMAGE", {fine, whole}, rows);
  if (!OnServer()) {
    // SQLite keeps these with fifteen digits and an exponent: those digits are shown, and none made up. This
    // program refuses to file so many digits there; another program may have.
    Environment environment;
    OpenFile(environment, "DIMAGE", false)
        .Execute("INSERT INTO TBMAINZY (CTIME, CIMAGE, \"Fine\", \"Whole\") VALUES (" + std::string(GetDialect().now) +
                 ", '', 0.000001, 123456789012345678901234567890)");
    expected.insert(1, "0.000001 123456789012346000000000000000");
  }
  StartShell({RegisterDatabase});
  Answer("DIMAGE");
  RunCommand("db.connect");
  QAbstractItemModel* model = DatabaseWindow()->findChild<QTableView*>()->model();
  QStringList shown;
  for (int row = 0; row < model->rowCount(); ++row)
    shown << model->index(row, 3).data().toString() + " " + model->index(row, 4).data().toString();
  shown.sort();
  EXPECT_EQ(shown, expected);
}

}  // namespace
}  // namespace skylarq
