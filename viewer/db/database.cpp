#include "viewer/db/database.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "viewer/base/paths.h"
#include "viewer/base/settings.h"
#include "viewer/db/model/query.h"
#include "viewer/db/model/repository.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/document_window.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/progress_dialog.h"

namespace skylarq {
namespace {

using namespace db;

const Setting<QString> kSource{"Db/Source"};
const Setting<QString> kHost{"Db/Host", "localhost"};
const Setting<QString> kUser{"Db/User"};
const Setting<QString> kName{"Db/Db", "DIMAGE"};

constexpr long long kRowsPerPage = 100;

// The open database: its connection and its columns. The connection is used by one thread at a time.
struct Session {
  Environment environment;
  std::unique_ptr<Connection> connection;
  std::unique_ptr<Repository> repository;
  std::vector<DbColumn> columns;
};

// Runs statements away from the user-interface thread; a failure is shown and gives false.
bool RunStatements(QWidget* parent, const char* text, const std::function<void()>& work) {
  QString error;
  RunWithProgress(
      parent, Tr(text),
      [&](JobControl&) {
        try {
          work();
        } catch (const OdbcError& failure) {
          error = QString::fromStdString(failure.Text());
        }
      },
      Cancellable::No);
  if (!error.isEmpty()) {
    ShowWarning(error);
  }
  return error.isEmpty();
}

bool IsSqlite(const QString& driver) { return DetectDialect(driver.toStdString()).kind == DbKind::Sqlite; }

// The settings of a connection, typed in a dialog that offers the installed drivers of the supported databases.
class ConnectDialog : public QDialog {
 public:
  ConnectDialog(const std::vector<std::string>& drivers, QWidget* parent) : QDialog(parent) {
    setWindowTitle(Tr("ids_dbconnect"));
    auto* form = new QFormLayout;
    for (const std::string& driver : drivers) {
      driver_->addItem(QString::fromStdString(driver));
    }
    driver_->setCurrentIndex(std::max(0, driver_->findText(kSource.Get())));
    host_->setText(kHost.Get());
    user_->setText(kUser.Get());
    password_->setEchoMode(QLineEdit::Password);
    name_->setText(kName.Get());
    form->addRow(Tr("ids_dbdriver"), driver_);
    form->addRow(Tr("ids_dbserver"), host_);
    form->addRow(Tr("ids_dbuser"), user_);
    form->addRow(Tr("ids_dbpassword"), password_);
    form->addRow(Tr("ids_dbname"), name_);
    form->addRow(new QLabel(Tr("ids_dbnamerule")));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons_);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QLineEdit* edit : {host_, user_, password_, name_}) {
      connect(edit, &QLineEdit::textChanged, this, [this] { Update(); });
    }
    connect(driver_, &QComboBox::currentIndexChanged, this, [this] { Update(); });
    Update();
  }

  ConnectionSettings Settings() const {
    const std::string name = name_->text().trimmed().toStdString();
    return {driver_->currentText().toStdString(),
            host_->text().trimmed().toStdString(),
            user_->text().trimmed().toStdString(),
            password_->text().toStdString(),
            name,
            QDir(UserDataFolder()).filePath(QString::fromStdString(name) + ".sqlite").toStdString()};
  }

  void accept() override {
    kSource.Set(driver_->currentText());
    kHost.Set(host_->text().trimmed());
    kUser.Set(user_->text().trimmed());
    kName.Set(name_->text().trimmed());
    QDialog::accept();
  }

 private:
  void Update() {
    // A SQLite database is a file of the user's; it has no server and no login.
    const bool server = !IsSqlite(driver_->currentText());
    for (QLineEdit* edit : {host_, user_, password_}) {
      edit->setEnabled(server);
    }
    buttons_->button(QDialogButtonBox::Ok)
        ->setEnabled(driver_->currentIndex() >= 0 && (!server || !host_->text().trimmed().isEmpty()) &&
                     IsValidDbName(name_->text().trimmed().toStdString()));
  }

  QComboBox* driver_ = new QComboBox;
  QLineEdit* host_ = new QLineEdit;
  QLineEdit* user_ = new QLineEdit;
  QLineEdit* password_ = new QLineEdit;
  QLineEdit* name_ = new QLineEdit;
  QDialogButtonBox* buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
};

// One page of records, read whole when the page changes.
class PageModel : public QAbstractTableModel {
 public:
  explicit PageModel(Session& session) : session_(session) {}

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(rows_.size()); }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : int(session_.columns.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole) {
      return {};
    }
    return rows_[index.row()][index.column()];
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
      return {};
    }
    return QString::fromStdString(session_.columns[section].displayName);
  }

  // Counts the records and reads the page; a page past the end shows the last one.
  void Show(long long page, QWidget* parent) {
    std::vector<std::vector<QString>> rows;
    long long matches = 0;
    const bool read = RunStatements(parent, "ids_dbreading", [&] {
      const WhereClause where = *BuildSearch(session_.repository->GetDialect(), session_.columns, {}).clause;
      matches = session_.repository->Count(CountSql(where), where.params);
      page = ClampPage(page, matches, kRowsPerPage);
      Statement result = session_.connection->Query(
          PageSql(session_.repository->GetDialect(), where, {}, page * kRowsPerPage, kRowsPerPage), where.params);
      const int count = result.ColumnCount();
      while (result.Fetch()) {
        std::vector<QString>& row = rows.emplace_back();
        for (int c = 0; c < count; ++c) {
          row.push_back(QString::fromStdString(result.Text(c).value_or("")));
        }
      }
    });
    if (!read) {
      return;
    }
    beginResetModel();
    rows_ = std::move(rows);
    for (auto& row : rows_) {
      row.resize(session_.columns.size());
    }
    page_ = page;
    matches_ = matches;
    endResetModel();
  }

  long long Page() const { return page_; }
  long long Pages() const { return PageCount(matches_, kRowsPerPage); }
  long long Matches() const { return matches_; }

 private:
  Session& session_;
  std::vector<std::vector<QString>> rows_;
  long long page_ = 0;
  long long matches_ = 0;
};

class DatabaseWindow : public DocumentWindow {
 public:
  explicit DatabaseWindow(Session& session) : DocumentWindow(WindowKind::Database), model_(session) {
    setWindowTitle(Tr("ids_db"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* previous = new QPushButton(Tr("ids_dbprevious"));
    auto* next = new QPushButton(Tr("ids_dbnext"));
    bar->addWidget(previous);
    bar->addWidget(next);
    bar->addWidget(status_, 1);
    layout->addLayout(bar);
    auto* table = new QTableView;
    table->setModel(&model_);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setSectionsMovable(true);
    layout->addWidget(table);
    connect(previous, &QPushButton::clicked, this, [this] { Go(model_.Page() - 1); });
    connect(next, &QPushButton::clicked, this, [this] { Go(model_.Page() + 1); });
    previous_ = previous;
    next_ = next;
  }

  void Go(long long page) {
    model_.Show(page, this);
    status_->setText(QStringLiteral("%1: %2    %3: %4/%5")
                         .arg(Tr("ids_total"))
                         .arg(model_.Matches())
                         .arg(Tr("ids_page"))
                         .arg(model_.Page() + 1)
                         .arg(model_.Pages()));
    previous_->setEnabled(model_.Page() > 0);
    next_->setEnabled(model_.Page() + 1 < model_.Pages());
  }

 private:
  PageModel model_;
  QLabel* status_ = new QLabel;
  QPushButton* previous_ = nullptr;
  QPushButton* next_ = nullptr;
};

class Database {
 public:
  explicit Database(Shell& shell) : shell_(shell) {}

  bool Connected() const { return session_ != nullptr; }

  void Connect() {
    if (session_) {
      ShowWindow();
      return;
    }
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
    ConnectDialog dialog(drivers, shell_.MainWindow());
    if (dialog.exec() != QDialog::Accepted) {
      return;
    }
    const ConnectionSettings settings = dialog.Settings();
    const Dialect& dialect = DetectDialect(settings.driver);
    bool ours = false;
    const bool connected = RunStatements(shell_.MainWindow(), "ids_dbconnecting", [&] {
      session->connection =
          std::make_unique<Connection>(session->environment, ConnectionText(dialect, settings, true), 30);
      session->repository = std::make_unique<Repository>(*session->connection, dialect);
      ours = session->repository->CheckVersion();
      if (ours) {
        session->columns = session->repository->LoadColumns();
      }
    });
    if (!connected) {
      return;
    }
    if (!ours) {
      ShowWarning(Tr("ids_dbver"));
      return;
    }
    session_ = std::move(session);
    ShowWindow();
  }

  void Disconnect() {
    if (window_ && !shell_.CloseWindow(*window_, SavePrompt::Ask)) {
      return;
    }
    session_.reset();
  }

 private:
  void ShowWindow() {
    if (window_) {
      shell_.ActivateWindow(*window_);
      return;
    }
    auto window = std::make_unique<DatabaseWindow>(*session_);
    window_ = window.get();
    QObject::connect(window_, &QObject::destroyed, [this] { window_ = nullptr; });
    DatabaseWindow& shown = static_cast<DatabaseWindow&>(shell_.AddWindow(std::move(window)));
    shown.Go(0);
  }

  Shell& shell_;
  std::unique_ptr<Session> session_;
  QPointer<DatabaseWindow> window_;
};

}  // namespace

void RegisterDatabase(Shell& shell) {
  auto database = std::make_shared<Database>(shell);
  shell.AddCommand({.id = "db.connect", .text = "ids_cmddbconnect", .run = [database] { database->Connect(); }});
  shell.AddCommand({.id = "db.disconnect",
                    .text = "ids_cmddbdisconnect",
                    .run = [database] { database->Disconnect(); },
                    .enabled = [database] { return database->Connected(); }});
}

}  // namespace skylarq
