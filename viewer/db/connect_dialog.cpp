#include "viewer/db/connect_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "viewer/base/oem_config.h"
#include "viewer/base/paths.h"
#include "viewer/base/settings.h"
#include "viewer/db/keyring.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq::db {
namespace {

const Setting<QString> kSource{"Db/Source"};
const Setting<QString> kHost{"Db/Host", "localhost"};
const Setting<QString> kUser{"Db/User"};
const Setting<QString> kName{"Db/Db", "DIMAGE"};
const Setting<int> kAutoConnect{"Db/AutoConnect", 0, 0, 1};

bool IsSqlite(const QString& driver) { return DetectDialect(driver.toStdString()).kind == DbKind::Sqlite; }

// The settings of a connection; a SQLite database is the file of its name in the user's folder.
ConnectionSettings SettingsOf(const QString& driver, const QString& host, const QString& user, const QString& password,
                              const QString& name) {
  return {driver.toStdString(),   host.toStdString(), user.toStdString(),
          password.toStdString(), name.toStdString(), QDir(UserDataFolder()).filePath(name + ".sqlite").toStdString()};
}

// Where the keyring keeps the password of a connection.
QString SecretKey(const QString& driver, const QString& host, const QString& user, const QString& name) {
  return QStringLiteral("%1/%2/%3/%4").arg(driver, host, user, name);
}

// The settings of a connection, typed in a dialog that offers the installed drivers of the supported databases.
class ConnectDialog : public QDialog {
 public:
  ConnectDialog(const std::vector<std::string>& drivers, QWidget* parent) : QDialog(parent) {
    setWindowTitle(Tr("ids_dbconnect"));
    auto* form = new QFormLayout;
    for (const std::string& driver : drivers) {
      driver_->addItem(QString::fromStdString(driver));
    }
    driver_->setCurrentIndex(std::max(0, DefaultDriverIndex()));
    host_->setText(kHost.Get());
    user_->setText(kUser.Get());
    password_->setEchoMode(QLineEdit::Password);
    // The password of the last connection, when the keyring has it.
    if (!IsSqlite(driver_->currentText())) {
      password_->setText(ReadSecret(SecretKey()).value_or(QString()));
    }
    name_->setText(kName.Get());
    auto_->setText(Tr("ids_dbautoconnect"));
    auto_->setChecked(kAutoConnect.Get() != 0);
    form->addRow(Tr("ids_dbdriver"), driver_);
    form->addRow(Tr("ids_dbserver"), host_);
    form->addRow(Tr("ids_dbuser"), user_);
    form->addRow(Tr("ids_dbpassword"), password_);
    form->addRow(Tr("ids_dbname"), name_);
    form->addRow(new QLabel(Tr("ids_dbnamerule")));
    form->addRow(auto_);
    // The astronomy edition never connects at start-up, so the box would do nothing there.
    auto_->setHidden(AstronomyMode());
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    buttons_ = MakeDialogButtons(*this);
    layout->addWidget(buttons_);
    for (QLineEdit* edit : {host_, user_, password_, name_}) {
      connect(edit, &QLineEdit::textChanged, this, [this] { Update(); });
    }
    connect(driver_, &QComboBox::currentIndexChanged, this, [this] { Update(); });
    Update();
  }

  ConnectionSettings Settings() const {
    return SettingsOf(driver_->currentText(), host_->text().trimmed(), user_->text().trimmed(), password_->text(),
                      name_->text().trimmed());
  }

  void accept() override {
    kSource.Set(driver_->currentText());
    kHost.Set(host_->text().trimmed());
    kUser.Set(user_->text().trimmed());
    kName.Set(name_->text().trimmed());
    kAutoConnect.Set(auto_->isChecked() ? 1 : 0);
    // Without a keyring the password is not kept: the next connection asks again. One emptied is no longer kept.
    if (!IsSqlite(driver_->currentText())) {
      if (password_->text().isEmpty()) {
        ForgetSecret(SecretKey());
      } else {
        WriteSecret(SecretKey(), password_->text());
      }
    }
    QDialog::accept();
  }

 private:
  QString SecretKey() const {
    return db::SecretKey(driver_->currentText(), host_->text().trimmed(), user_->text().trimmed(),
                         name_->text().trimmed());
  }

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

  // The driver of the last connection; until there is one, the built-in database, as at start-up.
  int DefaultDriverIndex() const {
    if (const int last = driver_->findText(kSource.Get()); !kSource.Get().isEmpty() && last >= 0) return last;
    for (int i = 0; i < driver_->count(); ++i) {
      if (IsSqlite(driver_->itemText(i))) return i;
    }
    return -1;
  }

  QComboBox* driver_ = new QComboBox;
  QLineEdit* host_ = new QLineEdit;
  QLineEdit* user_ = new QLineEdit;
  QLineEdit* password_ = new QLineEdit;
  QLineEdit* name_ = new QLineEdit;
  QCheckBox* auto_ = new QCheckBox;
  QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace

std::optional<ConnectionSettings> AskConnection(const std::vector<std::string>& drivers, QWidget* parent) {
  ConnectDialog dialog(drivers, parent);
  if (dialog.exec() != QDialog::Accepted) {
    return std::nullopt;
  }
  return dialog.Settings();
}

std::optional<ConnectionSettings> StartUpConnection() {
  if (kAutoConnect.Get() == 0 || kName.Get().trimmed().isEmpty()) {
    return std::nullopt;
  }
  // No driver chosen yet is the built-in database.
  const QString driver = kSource.Get().isEmpty() ? QStringLiteral("SQLite3") : kSource.Get();
  const QString host = kHost.Get(), user = kUser.Get(), name = kName.Get();
  const QString password =
      IsSqlite(driver) ? QString() : ReadSecret(SecretKey(driver, host, user, name)).value_or(QString());
  return SettingsOf(driver, host, user, password, name);
}

}  // namespace skylarq::db
