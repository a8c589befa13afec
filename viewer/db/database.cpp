#include "viewer/db/database.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <map>

#include "viewer/base/oem_config.h"
#include "viewer/db/column_dialogs.h"
#include "viewer/db/connect_dialog.h"
#include "viewer/db/database_window.h"
#include "viewer/db/insert.h"
#include "viewer/db/options_dialog.h"
#include "viewer/document/annotations.h"
#include "viewer/formats/image_file.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/progress_dialog.h"

namespace skylarq {
namespace {

using namespace db;

class Database {
 public:
  explicit Database(Shell& shell) : shell_(shell) {
    // A window closed may wait to go until a write is over; it is no longer the one to show or read again.
    QObject::connect(&shell_, &Shell::WindowClosing, &connections_, [this](const DocumentWindow* window) {
      if (window == window_.data()) {
        window_ = nullptr;
      }
    });
  }

  bool Connected() const { return session_ != nullptr; }

  void Connect() {
    if (session_) {
      ShowWindow();
      return;
    }
    AskAndOpen(false);
  }

  // Makes a database with the columns the user gives, and opens it. One that already holds this program's tables
  // is taken as it is, and the user is told that the columns given were not added. The open database and its window
  // stay until the new one opens: cancelled, or failing, the user goes on with them.
  void New() { AskAndOpen(true); }

  void Options() {
    const int mode = kSearchMode.Get();
    if (AskOptions(shell_.MainWindow()) && window_) {
      if (kSearchMode.Get() != mode) {
        window_->SearchModeChanged();
      } else {
        window_->Refresh();
      }
    }
  }

  // Removes this program's tables from the open database, after asking.
  void Drop() {
    // The questions and the statements run an event loop, in which the database may be disconnected: its tables
    // stay when that happens while it is asked about, and it is kept until the statements are over.
    const std::shared_ptr<Session> session = session_;
    if (!session || !ConfirmIrreversible(Tr("ids_dbdropsure")) || session_ != session) {
      return;
    }
    if (window_ && !shell_.CloseWindow(*window_, SavePrompt::Ask)) {
      return;
    }
    // A drop that failed part way has taken out the tables that went, and what stays is no database to work in: it
    // is given up either way, as the failure has been told.
    RunStatements(shell_.MainWindow(), "ids_dbdropping", [&] { session->repository->Drop(); });
    if (session_ == session) {
      session_.reset();
    }
  }

  bool CanInsert() const { return session_ && !InsertableDocuments(shell_).isEmpty(); }

  // Files the pictures of the active window as one record; the images are kept in the order of the window's tiles.
  void Insert() {
    const QList<DocumentPtr> documents = InsertableDocuments(shell_);
    // The record is asked for and written in an event loop, in which the database may be disconnected: it is kept
    // until that is over.
    const std::shared_ptr<Session> session = session_;
    if (!session || documents.isEmpty()) {
      return;
    }
    const std::optional<std::vector<std::string>> ids = InsertRecord(shell_, *session, documents);
    if (!ids) {
      return;
    }
    // A picture with a file stays that file's; one without is the stored picture now, and a save writes it back.
    for (qsizetype i = 0; i < documents.size(); ++i) {
      if (!documents[i]->HasFile()) {
        Bind(*documents[i], *session, (*ids)[i], {});
        documents[i]->SetModified(false);
      }
    }
    if (window_) {
      window_->Refresh();
    }
  }

  // Connects once the program has started, when the user asked for it, and opens no window. The astronomy edition
  // keeps no records.
  void ConnectAtStartUp() {
    if (AstronomyMode() || session_) {
      return;
    }
    if (const std::optional<ConnectionSettings> settings = StartUpConnection()) {
      Open(std::make_unique<Session>(), *settings, nullptr);
    }
  }

  // Whether no database is open now: its window may refuse to close.
  bool Disconnect() {
    if (window_ && !shell_.CloseWindow(*window_, SavePrompt::Ask)) {
      return false;
    }
    // A window closed while it writes goes once the write is over, and keeps the session until then.
    session_.reset();
    return true;
  }

  // Saves a picture opened from the database back into its blob; any other goes on to the usual save. A picture
  // saved as a file of its own since is that file's, as one filed with its file is: a save writes the file it shows.
  void WrapSave() {
    shell_.Hooks().saveModified = [this, save = shell_.Hooks().saveModified](ImageDocument& document) {
      const auto bound = blobs_.find(&document);
      if (bound == blobs_.end() || document.HasFile()) {
        return save && save(document);
      }
      return SaveBack(document, bound->second);
    };
  }

 private:
  void AskAndOpen(bool create) {
    auto session = std::make_unique<Session>();
    std::vector<std::string> drivers;
    try {
      for (const std::string& driver : session->environment.Drivers()) {
        if (IsOfferedDriver(driver)) {
          drivers.push_back(driver);
        }
      }
    } catch (const OdbcError& error) {
      ShowWarning(QString::fromStdString(error.Text()));
      return;
    }
    if (drivers.empty()) {
      ShowWarning(Tr("ids_dbnodriver"));
      return;
    }
    const std::optional<ConnectionSettings> asked = AskConnection(drivers, shell_.MainWindow());
    if (!asked) {
      return;
    }
    std::vector<DbColumn> columns;
    if (create) {
      std::optional<std::vector<DbColumn>> wizard = AskNewColumns(shell_.MainWindow());
      if (!wizard) {
        return;
      }
      columns = std::move(*wizard);
    }
    if (Open(std::move(session), *asked, create ? &columns : nullptr)) {
      ShowWindow();
    }
  }

  // Connects, and makes this program's tables with these columns when they are given and missing; the database
  // opened takes the place of the one open until now. A failure is shown and gives false, and leaves that one open.
  bool Open(std::unique_ptr<Session> session, const ConnectionSettings& settings, const std::vector<DbColumn>* make) {
    const bool create = make != nullptr;
    const Dialect& dialect = DetectDialect(settings.driver);
    // The driver would only say that it cannot open the file.
    if (dialect.kind == DbKind::Sqlite && !create && !QFileInfo::exists(QString::fromStdString(settings.sqliteFile))) {
      ShowWarning(Tr("ids_dbnofile", QString::fromStdString(settings.database),
                     QDir::toNativeSeparators(QFileInfo(QString::fromStdString(settings.sqliteFile)).absolutePath())));
      return false;
    }
    bool ours = false;
    bool made = false;
    std::string unread;
    std::vector<std::string> left;
    const bool connected = RunStatements(shell_.MainWindow(), "ids_dbconnecting", [&] {
      if (create && dialect.createDatabase) {
        Connection server(session->environment, ConnectionText(dialect, settings, false));
        CreateDatabase(server, dialect, settings.database);
      }
      session->connection =
          std::make_unique<Connection>(session->environment, ConnectionText(dialect, settings, true, create));
      session->repository = std::make_unique<Repository>(*session->connection, dialect);
      ours = session->repository->CheckVersion(&unread);
      if (create && !ours) {
        session->repository->Create(*make, &left);
        ours = true;
        made = true;
      }
      // Whole pictures must fit one packet; a server that refuses keeps its own limit.
      if (ours && dialect.kind == DbKind::MySql) {
        try {
          session->connection->Execute("SET GLOBAL max_allowed_packet=1073741824");
        } catch (const OdbcError&) {
          // Not the server's administrator: the connection works with smaller pictures.
        }
      }
      if (ours) {
        session->columns = session->repository->LoadColumns();
      }
    });
    if (!connected) {
      // A server that commits each table as it is made keeps those that would not go again: they are removed by hand.
      if (!left.empty()) {
        QStringList names;
        for (const std::string& name : left) {
          names << QString::fromStdString(name);
        }
        ShowWarning(Tr("ids_dbhalfmade", QString::fromStdString(settings.database), names.join(", ")));
      }
      return false;
    }
    if (!ours) {
      // A locked or damaged database would otherwise look like one without these tables.
      ShowWarning(unread.empty() ? Tr("ids_dbver") : Tr("ids_dbver") + "\n\n" + QString::fromStdString(unread));
      return false;
    }
    // The window shows the columns of the connection it was made for: the database open until now goes with it,
    // and stays when it will not.
    if (!Disconnect()) {
      return false;
    }
    session->origin = settings.driver + '\n' +
                      (dialect.kind == DbKind::Sqlite ? settings.sqliteFile : settings.host + '\n' + settings.database);
    session_ = std::move(session);
    if (create && !made) {
      ShowInformation(Tr("ids_dbkept", QString::fromStdString(settings.database)));
    }
    return true;
  }

  // A blob a picture came from: its id, its file name, whose format a save keeps, and the database that has it.
  struct BoundBlob {
    std::string id;
    QString fileName;
    std::string origin;
  };

  // Binds a picture to its blob in the database of this session, so that a save writes it back while it is open.
  void Bind(ImageDocument& document, const Session& session, std::string id, QString fileName) {
    const bool bound = blobs_.contains(&document);
    blobs_[&document] = {std::move(id), std::move(fileName), session.origin};
    if (!bound) {
      QObject::connect(&document, &QObject::destroyed, &connections_,
                       [this, bound = &document] { blobs_.erase(bound); });
    }
  }

  bool SaveBack(ImageDocument& document, const BoundBlob& blob) {
    // In another database the same id is another record's picture. The database may be disconnected while the
    // picture is encoded and written: it is kept until that is over.
    const std::shared_ptr<Session> session = session_;
    if (!session || session->origin != blob.origin) {
      ShowWarning(Tr("ids_dbnotconnected"));
      return false;
    }
    QString error;
    std::optional<StoredFile> file = DocumentFile(shell_, document, error, blob.fileName);
    if (!file) {
      if (!error.isEmpty()) ShowWarning(Tr("ids_dbimagefail", document.Title(), error));
      return false;
    }
    bool updated = false;
    if (!RunStatements(shell_.MainWindow(), "ids_dbwriting",
                       [&] { updated = session->repository->UpdateFile(blob.id, file->bytes); })) {
      return false;
    }
    if (!updated) {
      ShowWarning(Tr("ids_dbrecordgone"));
      return false;
    }
    document.SetModified(false);
    return true;
  }

  // Opens stored pictures by their content, each in a window named after its file with a star in front, bound to
  // its blob so that a save writes it back. A picture stored without a file takes the next running number, as any
  // picture without a name does. The pictures are read and opened in an event loop, in which the database may be
  // disconnected: it is kept until that is over.
  void OpenImages(const std::vector<std::string>& ids) {
    const std::shared_ptr<Session> session = session_;
    std::vector<StoredFile> files;
    if (!RunStatements(shell_.MainWindow(), "ids_dbreading", [&] {
          for (const std::string& id : ids) {
            if (std::optional<StoredFile> file = session->repository->ReadFile(id); file && !file->bytes.empty()) {
              files.push_back(std::move(*file));
            }
          }
        })) {
      return;
    }
    for (const StoredFile& file : files) {
      const QString name = QString::fromStdString(file.fileName);
      QTemporaryDir folder;
      const QString path = folder.filePath("stored");
      LoadedImage loaded = FileError::UnknownFormat;
      if (folder.isValid() && WriteWholeFile(path, file.bytes).isEmpty() &&
          !RunWithProgress(
              shell_.MainWindow(), Tr("ids_dbreading"), [&](JobControl&) { loaded = LoadImageFile(path); },
              Cancellable::No)) {
        continue;  // a read that threw has been told
      }
      if (!loaded) {
        ShowWarning(Tr("ids_erropenfile") + (loaded.status.Text().isEmpty() ? "" : "\n" + loaded.status.Text()) +
                    (name.isEmpty() ? "" : "\n" + name));
        continue;
      }
      const AnnotationContext context{.imageSize = loaded.image.Size(),
                                      .resolution = loaded.metadata.resolution,
                                      .magnificationName = loaded.metadata.magnificationName};
      Annotations annotations = shell_.Service<AnnotationCodecs>().FromFileBlock(loaded.metadata.measureBlock, context);
      DocumentWindow* window = shell_.OpenImageWindow({.image = Share(std::move(loaded.image)),
                                                       .name = name.isEmpty() ? QString() : "*" + name,
                                                       .info = loaded.metadata.info,
                                                       .resolution = loaded.metadata.resolution,
                                                       .magnificationName = loaded.metadata.magnificationName,
                                                       .annotations = std::move(annotations)});
      if (window && window->Document()) {
        Bind(*window->Document(), *session, file.id, name);
      }
    }
  }

  void DeleteRecords(const std::vector<std::int64_t>& records) {
    // The records are of this session's database, which may be disconnected while the question is asked, and they
    // stay then, or while the statements run, and it is kept until they are over.
    const std::shared_ptr<Session> session = session_;
    const QString question = records.size() == 1 ? Tr("ids_deleteitem") : Tr("ids_deleteitems", int(records.size()));
    if (!session || !Confirm(question) || session_ != session) {
      return;
    }
    RunStatements(shell_.MainWindow(), "ids_dbdeleting",
                  [&] { session->repository->Delete(session->columns, records); });
    // A deletion that fails may have taken some records all the same, where the driver holds no transaction: the
    // list shows what the database holds either way. The window may have closed meanwhile, as when the program was
    // told to end while it asked.
    if (window_) {
      window_->Refresh();
    }
  }

  void ShowWindow() {
    if (window_) {
      shell_.ActivateWindow(*window_);
      return;
    }
    auto window = std::make_unique<DatabaseWindow>(session_, lastSpan_);
    window->openImages = [this](const std::vector<std::string>& ids) { OpenImages(ids); };
    window->deleteRecords = [this](const std::vector<std::int64_t>& records) { DeleteRecords(records); };
    window->showOptions = [this] { Options(); };
    window_ = window.get();
    // The window of a database opened in another's place may be shown before the other's is gone.
    QObject::connect(window_, &QObject::destroyed, &connections_, [this, shown = window_.data()] {
      if (window_ == shown) window_ = nullptr;
    });
    DatabaseWindow& shown = static_cast<DatabaseWindow&>(shell_.AddWindow(std::move(window)));
    shown.ShowFirstPage();
  }

  Shell& shell_;
  // Shared with the records window, which may outlive the connection here.
  std::shared_ptr<Session> session_;
  QPointer<DatabaseWindow> window_;
  std::map<const ImageDocument*, BoundBlob> blobs_;
  // The context of the connections to pictures and the window, which end with this object: they may outlive it.
  QObject connections_;
  SpanMemory lastSpan_ = std::make_shared<SpanMemory::element_type>();
};

}  // namespace

void RegisterDatabase(Shell& shell) {
  auto database = std::make_shared<Database>(shell);
  database->WrapSave();
  QTimer::singleShot(0, shell.MainWindow(), [database] { database->ConnectAtStartUp(); });
  shell.AddCommand({.id = "db.connect", .text = "ids_cmddbconnect", .run = [database] { database->Connect(); }});
  shell.AddCommand({.id = "db.disconnect",
                    .text = "ids_cmddbdisconnect",
                    .run = [database] { database->Disconnect(); },
                    .enabled = [database] { return database->Connected(); }});
  shell.AddCommand({.id = "db.options", .text = "ids_cmddboptions", .run = [database] { database->Options(); }});
  shell.AddCommand({.id = "db.new", .text = "ids_cmddbnew", .run = [database] { database->New(); }});
  shell.AddCommand({.id = "db.drop",
                    .text = "ids_cmddbdrop",
                    .run = [database] { database->Drop(); },
                    .enabled = [database] { return database->Connected(); }});
  shell.AddCommand({.id = "db.insert",
                    .text = "ids_cmddbinsert",
                    .run = [database] { database->Insert(); },
                    .enabled = [database] { return database->CanInsert(); }});
  // The same for menus that are not under Database, where "Insert" alone would not say into what.
  shell.AddCommand({.id = "db.insertinto",
                    .text = "ids_cmddbinsertinto",
                    .run = [database] { database->Insert(); },
                    .enabled = [database] { return database->CanInsert(); }});
}

}  // namespace skylarq
