#include "viewer/db/database.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <numeric>
#include <set>

#include "viewer/base/paths.h"
#include "viewer/base/settings.h"
#include "viewer/db/keyring.h"
#include "viewer/db/model/query.h"
#include "viewer/db/model/repository.h"
#include "viewer/db/model/values.h"
#include "viewer/document/annotations.h"
#include "viewer/formats/image_file.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/document_window.h"
#include "viewer/view/edit_target.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/file_dialogs.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/name_dialog.h"
#include "viewer/widgets/progress_dialog.h"

namespace skylarq {
namespace {

using namespace db;

const Setting<QString> kSource{"Db/Source"};
const Setting<QString> kHost{"Db/Host", "localhost"};
const Setting<QString> kUser{"Db/User"};
const Setting<QString> kName{"Db/Db", "DIMAGE"};

// The last value entered for a column whose default is the last input.
Setting<QString> LastInput(const DbColumn& column) {
  return Setting<QString>("DbDef/" + QString::fromStdString(column.name));
}

// The open database: its connection and its columns. The connection is used by one thread at a time.
struct Session {
  Environment environment;
  std::unique_ptr<Connection> connection;
  std::unique_ptr<Repository> repository;
  std::vector<DbColumn> columns;
};

// Statements that run now; the connection takes one piece of work at a time.
int runningStatements = 0;

// Runs statements away from the user-interface thread; a failure is shown and gives false.
bool RunStatements(QWidget* parent, const char* text, const std::function<void()>& work) {
  QString error;
  ++runningStatements;
  const auto done = qScopeGuard([] { --runningStatements; });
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
    // The password of the last connection, when the keyring has it.
    if (!IsSqlite(driver_->currentText())) {
      password_->setText(ReadSecret(SecretKey()).value_or(QString()));
    }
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
    // Without a keyring the password is not kept: the next connection asks again.
    if (!IsSqlite(driver_->currentText()) && !password_->text().isEmpty()) {
      WriteSecret(SecretKey(), password_->text());
    }
    QDialog::accept();
  }

 private:
  QString SecretKey() const {
    return QStringLiteral("%1/%2/%3/%4")
        .arg(driver_->currentText(), host_->text().trimmed(), user_->text().trimmed(), name_->text().trimmed());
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

  QComboBox* driver_ = new QComboBox;
  QLineEdit* host_ = new QLineEdit;
  QLineEdit* user_ = new QLineEdit;
  QLineEdit* password_ = new QLineEdit;
  QLineEdit* name_ = new QLineEdit;
  QDialogButtonBox* buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
};

bool HasValueList(ColumnType type) {
  switch (type) {
    case ColumnType::BigInt:
    case ColumnType::Int:
    case ColumnType::SmallInt:
    case ColumnType::Text:
    case ColumnType::Decimal:
    case ColumnType::Double: return true;
    default: return false;
  }
}

bool IsInteger(ColumnType type) {
  return type == ColumnType::BigInt || type == ColumnType::Int || type == ColumnType::SmallInt;
}

// The warning for a number that the column cannot take; empty when it can.
QString NumberProblem(ColumnType type, const std::string& text) {
  if (IsInteger(type)) {
    const std::optional<std::int64_t> value = ParseInteger(text);
    if (!value) {
      return Tr("ids_integerinvalid");
    }
    if (!FitsColumn(type, *value)) {
      const bool small = type == ColumnType::SmallInt;
      return Tr("ids_intminmax", small ? -32768 : std::numeric_limits<std::int32_t>::min(),
                small ? 32767 : std::numeric_limits<std::int32_t>::max());
    }
    return {};
  }
  return IsNumberText(text) ? QString() : Tr("ids_inputv");
}

std::optional<Blob> ReadWholeFile(const QString& path, QString& error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = file.errorString();
    return std::nullopt;
  }
  const QByteArray bytes = file.readAll();
  if (bytes.isEmpty() || bytes.size() != file.size()) {
    error = Tr("ids_dbfileempty", path);
    return std::nullopt;
  }
  return Blob(bytes.begin(), bytes.end());
}

// Writes bytes to a file, replacing what it held; the reason when it cannot.
QString WriteWholeFile(const QString& path, const Blob& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size()) ||
      !file.flush()) {
    return Tr("ids_dbfilewrite", path, file.errorString());
  }
  return {};
}

// The values of a new record, one editor for each user column, started from its default or the last value entered.
class RecordDialog : public QDialog {
 public:
  RecordDialog(const std::vector<DbColumn>& columns, QWidget* parent) : QDialog(parent), columns_(columns) {
    setWindowTitle(Tr("ids_dbinsert"));
    setSizeGripEnabled(true);
    auto* form = new QFormLayout;
    for (std::size_t i = kFixedColumns; i < columns_.size(); ++i) {
      form->addRow(QString::fromStdString(columns_[i].displayName), MakeEditor(columns_[i]));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  }

  // One parameter for each user column, and the files of the file columns.
  std::vector<Param> values;
  std::vector<std::optional<StoredFile>> files;

  void accept() override {
    std::vector<Param> read;
    std::vector<std::optional<StoredFile>> chosen;
    for (std::size_t i = 0; i < editors_.size(); ++i) {
      const DbColumn& column = columns_[kFixedColumns + i];
      QWidget* editor = editors_[i];
      std::optional<StoredFile>& file = chosen.emplace_back();
      if (auto* time = qobject_cast<QDateTimeEdit*>(editor)) {
        const bool dateOnly = column.type == ColumnType::Date;
        read.emplace_back(SqlTime{
            time->dateTime().toString(dateOnly ? "yyyy-MM-dd" : "yyyy-MM-dd HH:mm:ss").toStdString(), dateOnly});
      } else if (auto* check = qobject_cast<QCheckBox*>(editor)) {
        read.emplace_back(check->isChecked());
      } else if (column.type == ColumnType::File) {
        const QString path = editor->findChild<QLineEdit*>()->text().trimmed();
        read.emplace_back(std::string());
        if (!path.isEmpty()) {
          QString error;
          std::optional<Blob> bytes = ReadWholeFile(path, error);
          if (!bytes) {
            return Refuse(editor, error);
          }
          file = StoredFile{{}, QFileInfo(path).fileName().toStdString(), std::move(*bytes)};
        }
      } else {
        std::string text = TypedText(editor);
        if (column.type != ColumnType::Text) {
          // An empty number is stored as zero, as the record dialog always did.
          if (TrimText(text).empty()) {
            text = IsInteger(column.type) ? "0" : "0.0";
          }
          if (const QString problem = NumberProblem(column.type, text); !problem.isEmpty()) {
            return Refuse(editor, problem);
          }
        }
        read.push_back(*ValueParam(column.type, text));
      }
    }
    values = std::move(read);
    files = std::move(chosen);
    RememberLastInputs();
    QDialog::accept();
  }

 private:
  QWidget* MakeEditor(const DbColumn& column) {
    const bool lastInput = column.defaultValue == "~";
    const QString initial = lastInput ? LastInput(column).Get() : QString::fromStdString(column.defaultValue);
    QWidget* editor = nullptr;
    if (column.type == ColumnType::Timestamp || column.type == ColumnType::Date) {
      auto* time = new QDateTimeEdit(QDateTime::currentDateTime());
      time->setDisplayFormat(column.type == ColumnType::Date ? "yyyy-MM-dd" : "yyyy-MM-dd HH:mm:ss");
      time->setCalendarPopup(true);
      editor = time;
    } else if (column.type == ColumnType::Bool) {
      auto* check = new QCheckBox;
      check->setChecked(initial != "0");
      editor = check;
    } else if (column.type == ColumnType::File) {
      editor = new QWidget;
      auto* row = new QHBoxLayout(editor);
      row->setContentsMargins({});
      auto* path = new QLineEdit;
      auto* browse = new QPushButton(Tr("ids_dbbrowse"));
      row->addWidget(path, 1);
      row->addWidget(browse);
      connect(browse, &QPushButton::clicked, this, [this, path] {
        const QString chosen = QFileDialog::getOpenFileName(this, {}, path->text());
        if (!chosen.isEmpty()) {
          path->setText(chosen);
        }
      });
    } else {
      const std::vector<std::string> items =
          HasValueList(column.type) ? SplitValueList(column.valueList) : std::vector<std::string>{};
      if (items.empty()) {
        editor = new QLineEdit(initial);
      } else {
        auto* combo = new QComboBox;
        for (const std::string& item : items) {
          combo->addItem(QString::fromStdString(item));
        }
        combo->setEditable(!column.enumerationOnly);
        const int found = combo->findText(initial, Qt::MatchExactly);
        if (found >= 0 || column.enumerationOnly) {
          combo->setCurrentIndex(std::max(0, found));
        } else {
          combo->setCurrentText(initial);
        }
        editor = combo;
      }
    }
    editors_.push_back(editor);
    return editor;
  }

  static std::string TypedText(QWidget* editor) {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      return combo->currentText().toStdString();
    }
    return static_cast<QLineEdit*>(editor)->text().toStdString();
  }

  void Refuse(QWidget* editor, const QString& warning) {
    editor->setFocus();
    ShowWarning(warning);
  }

  void RememberLastInputs() const {
    for (std::size_t i = 0; i < editors_.size(); ++i) {
      const DbColumn& column = columns_[kFixedColumns + i];
      if (column.defaultValue != "~" || column.type == ColumnType::File || column.type == ColumnType::Date ||
          column.type == ColumnType::Timestamp) {
        continue;
      }
      if (auto* check = qobject_cast<QCheckBox*>(editors_[i])) {
        LastInput(column).Set(check->isChecked() ? "1" : "0");
      } else {
        LastInput(column).Set(QString::fromStdString(TypedText(editors_[i])));
      }
    }
  }

  const std::vector<DbColumn>& columns_;
  std::vector<QWidget*> editors_;
};

// The bytes that stand for a document in the database: the picture with its calibration and measurements, in the
// format of its file (or of the stored file it came from), or as PNG when it has none. The file name is the document's,
// without its folder.
std::optional<StoredFile> DocumentFile(Shell& shell, const ImageDocument& document, QString& error,
                                       const QString& storedName = {}) {
  const QByteArray block = shell.Service<AnnotationCodecs>().FileBlock(document.AllAnnotations());
  const QString name = document.HasFile() ? QFileInfo(document.Path()).fileName() : storedName;
  const SharedImage image = document.Image();
  const bool ownFormat = !name.isEmpty() && CanSaveAs(FormatOfName(name), *image);
  QTemporaryDir folder;
  const QString path = folder.filePath(ownFormat ? name : QStringLiteral("image.png"));
  const ImageMetadata metadata{document.Info(), document.Resolution(), document.MagnificationName(), block};
  FileStatus status;
  RunWithProgress(
      shell.MainWindow(), Tr("ids_dbencoding", document.Title()),
      [&](JobControl&) { status = SaveImageFile(path, *image, metadata); }, Cancellable::No);
  if (!status) {
    error = status.Text();
    return std::nullopt;
  }
  std::optional<Blob> bytes = ReadWholeFile(path, error);
  if (!bytes) {
    return std::nullopt;
  }
  return StoredFile{{}, name.toStdString(), std::move(*bytes)};
}

// The ten types a user column can have, in the order the column dialog offers them.
struct TypeEntry {
  ColumnType type;
  const char* text;
};
constexpr TypeEntry kColumnTypes[] = {
    {ColumnType::Text, "ids_dbtypetext"},     {ColumnType::SmallInt, "ids_dbtypesmallint"},
    {ColumnType::Int, "ids_dbtypeint"},       {ColumnType::BigInt, "ids_dbtypebigint"},
    {ColumnType::Double, "ids_dbtypedouble"}, {ColumnType::Decimal, "ids_dbtypedecimal"},
    {ColumnType::File, "ids_dbtypefile"},     {ColumnType::Timestamp, "ids_dbtypetimestamp"},
    {ColumnType::Date, "ids_dbtypedate"},     {ColumnType::Bool, "ids_dbtypebool"},
};

// A list with the buttons that change it at its side.
QHBoxLayout* ListBeside(QListWidget* list, std::initializer_list<QPushButton*> buttons) {
  auto* side = new QVBoxLayout;
  for (QPushButton* button : buttons) {
    side->addWidget(button);
  }
  side->addStretch();
  auto* row = new QHBoxLayout;
  row->addWidget(list, 1);
  row->addLayout(side);
  return row;
}

// The items of a column's value list, and whether the column takes nothing else.
class ValueListDialog : public QDialog {
 public:
  ValueListDialog(ColumnType type, std::vector<std::string> items, bool enumerationOnly, QWidget* parent)
      : QDialog(parent), type_(type), items_(std::move(items)) {
    setWindowTitle(Tr("ids_dbvalue"));
    only_->setText(Tr("ids_dbenumonly"));
    only_->setChecked(enumerationOnly);
    for (const std::string& item : items_) {
      list_->addItem(QString::fromStdString(item));
    }
    auto* add = new QPushButton(Tr("ids_dbadd"));
    auto* remove = new QPushButton(Tr("ids_dbremove"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(only_);
    layout->addLayout(ListBeside(list_, {add, remove}));
    layout->addWidget(buttons_);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(only_, &QCheckBox::toggled, this, [this] { Update(); });
    connect(add, &QPushButton::clicked, this, [this] { Add(); });
    connect(remove, &QPushButton::clicked, this, [this] {
      if (const int row = list_->currentRow(); row >= 0) {
        items_.erase(items_.begin() + row);
        delete list_->takeItem(row);
        Update();
      }
    });
    Update();
  }

  const std::vector<std::string>& Items() const { return items_; }
  bool EnumerationOnly() const { return only_->isChecked(); }

 private:
  void Add() {
    const std::optional<QString> item =
        AskName(this, {.title = Tr("ids_enum"), .maxLength = 259, .objection = [this](const QString& text) {
                         const std::string value = text.toStdString();
                         if (type_ != ColumnType::Text) {
                           if (const QString problem = NumberProblem(type_, value); !problem.isEmpty()) {
                             return problem;
                           }
                         }
                         // The list's own separators would come back as something else.
                         if (!IsStorableListItem(value)) {
                           return Tr("ids_inputv");
                         }
                         return std::ranges::find(items_, value) != items_.end() ? Tr("ids_dbsameitem") : QString();
                       }});
    if (item) {
      items_.push_back(item->toStdString());
      list_->addItem(*item);
      Update();
    }
  }

  void Update() { buttons_->button(QDialogButtonBox::Ok)->setEnabled(!only_->isChecked() || !items_.empty()); }

  const ColumnType type_;
  std::vector<std::string> items_;
  QCheckBox* only_ = new QCheckBox;
  QListWidget* list_ = new QListWidget;
  QDialogButtonBox* buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
};

// One column's settings. `others` are the other columns, whose names and display names it must not repeat.
class ColumnDialog : public QDialog {
 public:
  // A stored column keeps its name and type: the records hold values of that type under that name.
  ColumnDialog(DbColumn column, std::vector<DbColumn> others, bool stored, QWidget* parent)
      : QDialog(parent), column_(std::move(column)), others_(std::move(others)) {
    name_->setEnabled(!stored);
    type_->setEnabled(!stored);
    setWindowTitle(Tr("ids_dbcolumn"));
    for (const TypeEntry& entry : kColumnTypes) {
      type_->addItem(Tr(entry.text), int(entry.type));
    }
    type_->setCurrentIndex(std::max(0, type_->findData(int(column_.type))));
    name_->setText(QString::fromStdString(column_.name));
    if (column_.displayName != column_.name) {
      display_->setText(QString::fromStdString(column_.displayName));
    }
    scale_->setRange(0, 20);
    scale_->setValue(column_.name.empty() ? 2 : column_.scale);
    default_->setEditable(true);
    default_->addItem("[" + Tr("ids_lastinput") + "]");
    if (column_.defaultValue == "~") {
      default_->setCurrentIndex(0);
    } else {
      default_->setCurrentText(QString::fromStdString(column_.defaultValue));
    }
    index_->setText(Tr("ids_dbindex"));
    index_->setChecked(column_.hasIndex);
    auto* values = new QPushButton(Tr("ids_dbdefine"));
    values_ = values;
    auto* form = new QFormLayout;
    form->addRow(Tr("ids_dbcolumnid"), name_);
    form->addRow(new QLabel(Tr("ids_dbnamerule")));
    form->addRow(Tr("ids_dbdisplayname"), display_);
    form->addRow(Tr("ids_dbtype"), type_);
    form->addRow(Tr("ids_dbvalues"), values);
    form->addRow(Tr("ids_dbscale"), scale_);
    form->addRow(Tr("ids_dbdefault"), default_);
    form->addRow(index_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons_);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(name_, &QLineEdit::textChanged, this, [this] { Update(); });
    connect(type_, &QComboBox::currentIndexChanged, this, [this] { Update(); });
    connect(values, &QPushButton::clicked, this, [this] {
      ValueListDialog dialog(Type(), SplitValueList(column_.valueList), column_.enumerationOnly, this);
      if (dialog.exec() == QDialog::Accepted) {
        column_.valueList = JoinValueList(dialog.Items());
        column_.enumerationOnly = dialog.EnumerationOnly();
      }
    });
    Update();
  }

  const DbColumn& Column() const { return column_; }

  void accept() override {
    DbColumn column = column_;
    column.name = name_->text().trimmed().toStdString();
    column.displayName = display_->text().trimmed().isEmpty() ? column.name : display_->text().trimmed().toStdString();
    column.type = Type();
    const auto same = [](const std::string& a, const std::string& b) {
      return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
    };
    for (const DbColumn& other : others_) {
      if (same(other.name, column.name)) {
        return Refuse(name_, Tr("ids_dberrsameid"));
      }
      if (same(other.displayName, column.displayName)) {
        return Refuse(display_, Tr("ids_dberrsamename"));
      }
    }
    column.scale = column.type == ColumnType::Decimal ? scale_->value() : 0;
    if (!HasValueList(column.type)) {
      column.valueList.clear();
      column.enumerationOnly = false;
      column.defaultValue = "~";
    } else if (default_->currentIndex() == 0 && default_->currentText() == default_->itemText(0)) {
      column.defaultValue = "~";
    } else {
      column.defaultValue = default_->currentText().trimmed().toStdString();
      if (!column.defaultValue.empty() && column.type != ColumnType::Text) {
        if (const QString problem = NumberProblem(column.type, column.defaultValue); !problem.isEmpty()) {
          return Refuse(default_, problem);
        }
      }
    }
    column.hasIndex = column.type != ColumnType::File && index_->isChecked();
    column_ = std::move(column);
    QDialog::accept();
  }

 private:
  ColumnType Type() const { return ColumnType(type_->currentData().toInt()); }

  void Refuse(QWidget* editor, const QString& warning) {
    editor->setFocus();
    ShowWarning(warning);
  }

  void Update() {
    const ColumnType type = Type();
    values_->setEnabled(HasValueList(type));
    default_->setEnabled(HasValueList(type));
    index_->setEnabled(type != ColumnType::File);
    scale_->setEnabled(type == ColumnType::Decimal);
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(IsValidDbName(name_->text().trimmed().toStdString()));
  }

  DbColumn column_;
  const std::vector<DbColumn> others_;
  QLineEdit* name_ = new QLineEdit;
  QLineEdit* display_ = new QLineEdit;
  QComboBox* type_ = new QComboBox;
  QSpinBox* scale_ = new QSpinBox;
  QComboBox* default_ = new QComboBox;
  QCheckBox* index_ = new QCheckBox;
  QPushButton* values_ = nullptr;
  QDialogButtonBox* buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
};

// The user columns of a new database, in their order.
class ColumnsDialog : public QDialog {
 public:
  explicit ColumnsDialog(QWidget* parent) : QDialog(parent), columns_(DefaultColumns()) {
    setWindowTitle(Tr("ids_dbnew"));
    auto* add = new QPushButton(Tr("ids_dbadd"));
    auto* edit = new QPushButton(Tr("ids_dbmodify"));
    auto* remove = new QPushButton(Tr("ids_dbremove"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Tr("ids_dbcolumns")));
    layout->addLayout(ListBeside(list_, {add, edit, remove}));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, [this] { Edit(-1); });
    connect(edit, &QPushButton::clicked, this, [this] { Edit(list_->currentRow()); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { Edit(list_->currentRow()); });
    connect(remove, &QPushButton::clicked, this, [this] {
      if (const int row = list_->currentRow(); row >= 0) {
        columns_.erase(columns_.begin() + kFixedColumns + row);
        Fill();
      }
    });
  }

  const std::vector<DbColumn>& Columns() const { return columns_; }

 private:
  // Edits the user column in this row, or adds one for -1.
  void Edit(int row) {
    if (row < -1 || row >= list_->count()) {
      return;
    }
    std::vector<DbColumn> others = columns_;
    DbColumn column{.defaultValue = "~"};
    if (row >= 0) {
      column = others[kFixedColumns + row];
      others.erase(others.begin() + kFixedColumns + row);
    }
    ColumnDialog dialog(column, others, false, this);
    if (dialog.exec() != QDialog::Accepted) {
      return;
    }
    if (row >= 0) {
      columns_[kFixedColumns + row] = dialog.Column();
    } else {
      columns_.push_back(dialog.Column());
    }
    Fill();
  }

  void Fill() {
    list_->clear();
    for (std::size_t i = kFixedColumns; i < columns_.size(); ++i) {
      list_->addItem(QString::fromStdString(columns_[i].displayName));
    }
  }

  std::vector<DbColumn> columns_;
  QListWidget* list_ = new QListWidget;
};

// Which columns the list shows; at least two stay.
class ShowColumnsDialog : public QDialog {
 public:
  ShowColumnsDialog(const std::vector<DbColumn>& columns, QWidget* parent) : QDialog(parent) {
    setWindowTitle(Tr("ids_dbshow"));
    for (const DbColumn& column : columns) {
      auto* item = new QListWidgetItem(QString::fromStdString(column.displayName), list_);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(column.visible ? Qt::Checked : Qt::Unchecked);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons_);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemChanged, this, [this] { Update(); });
    Update();
  }

  bool IsShown(int column) const { return list_->item(column)->checkState() == Qt::Checked; }

 private:
  void Update() {
    int shown = 0;
    for (int i = 0; i < list_->count(); ++i) {
      shown += IsShown(i) ? 1 : 0;
    }
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(shown > 1);
  }

  QListWidget* list_ = new QListWidget;
  QDialogButtonBox* buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
};

const Setting<int> kSearchMode{"Db/Search", 0, 0, 1};
const Setting<int> kDateFormat{"Db/DateFormat", 0, 0, 8};
const Setting<int> kDecimals{"Db/Decimal", 2, 0, 6};

// A stored field as the list shows it: dates in the chosen format, floating-point numbers with the chosen places.
QString ShownText(const DbColumn& column, const QString& stored) {
  static constexpr const char* kDateFormats[] = {"yyyy-MM-dd", "yyyy/MM/dd", "yy-MM-dd",   "yy/MM/dd",
                                                 "MM/dd/yyyy", "MM/dd/yy",   "yyyy.MM.dd", "yy.MM.dd"};
  const QString date = kDateFormats[std::min(kDateFormat.Get(), 7)];
  if (column.type == ColumnType::Timestamp) {
    const QDateTime time = QDateTime::fromString(stored.left(19), Qt::ISODate);
    return time.isValid() ? time.toString(date + " HH:mm:ss") : stored;
  }
  if (column.type == ColumnType::Date) {
    const QDate day = QDate::fromString(stored.left(10), Qt::ISODate);
    return day.isValid() ? day.toString(date) : stored;
  }
  // A file cell holds its blob's id and its file's name; the name is what the user knows it by.
  if (column.type == ColumnType::File) {
    const std::optional<FileCell> file = ParseFileCell(stored.toStdString());
    return file ? QString::fromStdString(file->fileName) : QString();
  }
  if (column.type == ColumnType::Double) {
    bool number = false;
    const double value = stored.toDouble(&number);
    return number ? QString::number(value, 'f', kDecimals.Get()) : stored;
  }
  return stored;
}

// One page of records, read whole when the page changes, with the search and the order that select them.
class PageModel : public QAbstractTableModel {
 public:
  explicit PageModel(Session& session) : session_(session) {}

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(rows_.size()); }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : int(session_.columns.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    const QString& stored = rows_[index.row()][index.column()];
    // An editor starts from the stored value, whole.
    if (role == Qt::EditRole) {
      return stored;
    }
    return role == Qt::DisplayRole ? QVariant(ShownText(session_.columns[index.column()], stored)) : QVariant();
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
      return {};
    }
    return QString::fromStdString(session_.columns[section].displayName);
  }

  // The fixed columns and file cells are not edited in place.
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    const bool editable = index.column() >= kFixedColumns && session_.columns[index.column()].type != ColumnType::File;
    return editable ? flags | Qt::ItemIsEditable : flags;
  }

  const DbColumn& Column(int column) const { return session_.columns[column]; }

  // Writes a field typed in its cell; a text that means the stored value writes nothing, one that the column
  // cannot take is refused with a warning and leaves the cell as it was.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) {
      return false;
    }
    const DbColumn& column = session_.columns[index.column()];
    QString& cell = rows_[index.row()][index.column()];
    const std::string typed = value.toString().trimmed().toStdString();
    const std::vector<std::string> allowed =
        column.enumerationOnly ? SplitValueList(column.valueList) : std::vector<std::string>{};
    // A cell read as null shows as empty; stored is then nothing.
    const std::optional<std::string> stored =
        nulls_.contains({index.row(), index.column()}) ? std::nullopt : std::optional<std::string>(cell.toStdString());
    const Edit edit = EditField(column.type, stored, typed, allowed);
    if (edit.outcome == EditOutcome::Unchanged) {
      return false;
    }
    if (edit.outcome == EditOutcome::Invalid) {
      const QString problem =
          IsInteger(column.type) || column.type == ColumnType::Double || column.type == ColumnType::Decimal
              ? NumberProblem(column.type, typed)
              : QString();
      ShowWarning(problem.isEmpty() ? Tr("ids_inputv") : problem);
      return false;
    }
    const std::int64_t record = rows_[index.row()][0].toLongLong();
    bool updated = false;
    std::optional<std::string> now;
    const bool ran = RunStatements(nullptr, "ids_dbwriting", [&] {
      updated = session_.repository->UpdateField(record, column, edit.value);
      if (updated) {
        Statement read = session_.connection->Query(
            "SELECT " + Quote(session_.repository->GetDialect(), column.name) + " FROM TBMAINZY WHERE CID = ?",
            {record});
        if (read.Fetch()) {
          now = read.Text(0);
        }
      }
    });
    if (!ran) {
      return false;
    }
    if (!updated) {
      ShowWarning(Tr("ids_dbrecordgone"));
      return false;
    }
    cell = QString::fromStdString(now.value_or(""));
    if (now) {
      nulls_.erase({index.row(), index.column()});
    } else {
      nulls_.insert({index.row(), index.column()});
    }
    emit dataChanged(index, index);
    return true;
  }

  // Counts the records and reads the page; a page past the end shows the last one. A search the user typed wrong
  // is refused with a warning and leaves the page as it was.
  bool Show(long long page, long long rowsPerPage, const Search& search, const db::Order& order, QWidget* parent) {
    const SearchResult built = BuildSearch(session_.repository->GetDialect(), session_.columns, search);
    if (!built.clause) {
      ShowWarning(Tr(built.error.c_str()));
      return false;
    }
    const WhereClause& where = *built.clause;
    std::vector<std::vector<QString>> rows;
    std::set<std::pair<int, int>> nulls;
    long long matches = 0;
    long long total = 0;
    const bool read = RunStatements(parent, "ids_dbreading", [&] {
      total = session_.repository->Count(CountSql({}), {});
      matches = session_.repository->Count(CountSql(where), where.params);
      page = ClampPage(page, matches, rowsPerPage);
      Statement result = session_.connection->Query(
          PageSql(session_.repository->GetDialect(), where, order, page * rowsPerPage, rowsPerPage), where.params);
      const int count = result.ColumnCount();
      while (result.Fetch()) {
        std::vector<QString>& row = rows.emplace_back();
        for (int c = 0; c < count; ++c) {
          const std::optional<std::string> text = result.Text(c);
          if (!text) {
            nulls.insert({int(rows.size()) - 1, c});
          }
          row.push_back(QString::fromStdString(text.value_or("")));
        }
      }
    });
    if (!read) {
      return false;
    }
    beginResetModel();
    rows_ = std::move(rows);
    nulls_ = std::move(nulls);
    for (auto& row : rows_) {
      row.resize(session_.columns.size());
    }
    page_ = page;
    rowsPerPage_ = rowsPerPage;
    matches_ = matches;
    total_ = total;
    endResetModel();
    return true;
  }

  // The columns changed: nothing of the page read before stands.
  void Clear() {
    beginResetModel();
    rows_.clear();
    nulls_.clear();
    endResetModel();
  }

  long long Page() const { return page_; }
  long long Pages() const { return PageCount(matches_, rowsPerPage_); }
  long long RowsPerPage() const { return rowsPerPage_; }
  long long Matches() const { return matches_; }
  long long Total() const { return total_; }

 private:
  Session& session_;
  std::vector<std::vector<QString>> rows_;
  std::set<std::pair<int, int>> nulls_;  // row and column of the fields read as null
  long long page_ = 0;
  long long rowsPerPage_ = 0;  // none until a page is shown
  long long matches_ = 0;
  long long total_ = 0;
};

// The editor of a field, by its column's type; it starts from the stored value, whole.
class FieldDelegate : public QStyledItemDelegate {
 public:
  FieldDelegate(const PageModel& model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const DbColumn& column = model_.Column(index.column());
    if (column.type == ColumnType::Timestamp || column.type == ColumnType::Date) {
      auto* time = new QDateTimeEdit(parent);
      time->setDisplayFormat(TimeFormat(column.type));
      return time;
    }
    const std::vector<std::string> items =
        HasValueList(column.type) ? SplitValueList(column.valueList) : std::vector<std::string>{};
    if (column.type == ColumnType::Bool || !items.empty()) {
      auto* combo = new QComboBox(parent);
      if (column.type == ColumnType::Bool) {
        combo->addItem(Tr("ids_true"), "1");
        combo->addItem(Tr("ids_false"), "0");
      } else {
        for (const std::string& item : items) {
          combo->addItem(QString::fromStdString(item), QString::fromStdString(item));
        }
        combo->setEditable(!column.enumerationOnly);
      }
      return combo;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    const QString stored = index.data(Qt::EditRole).toString();
    if (auto* time = qobject_cast<QDateTimeEdit*>(editor)) {
      const QDateTime value = QDateTime::fromString(stored.left(19), Qt::ISODate);
      const QDate day = QDate::fromString(stored.left(10), Qt::ISODate);
      time->setDateTime(value.isValid() ? value : day.isValid() ? day.startOfDay() : QDateTime::currentDateTime());
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      const int found = combo->findData(stored);
      if (found >= 0 || !combo->isEditable()) {
        combo->setCurrentIndex(found);
      } else {
        combo->setCurrentText(stored);
      }
    } else {
      QStyledItemDelegate::setEditorData(editor, index);
    }
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    if (auto* time = qobject_cast<QDateTimeEdit*>(editor)) {
      model->setData(index, time->dateTime().toString(TimeFormat(model_.Column(index.column()).type)));
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      const bool typed = combo->isEditable() && combo->currentText() != combo->itemText(combo->currentIndex());
      // Nothing chosen from a closed list leaves the field as it was.
      if (combo->currentIndex() >= 0 || typed) {
        model->setData(index, typed ? combo->currentText() : combo->currentData().toString());
      }
    } else {
      QStyledItemDelegate::setModelData(editor, model, index);
    }
  }

 private:
  static QString TimeFormat(ColumnType type) {
    return type == ColumnType::Date ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd HH:mm:ss");
  }

  const PageModel& model_;
};

const Setting<QString> kSearchField{"Db/Findid"};
constexpr int kSearchHistory = 10;

// How the database window searches and shows numbers and dates.
class OptionsDialog : public QDialog {
 public:
  explicit OptionsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Tr("ids_dboptions"));
    auto* search = new QGroupBox(Tr("ids_dbsearchmode"));
    auto* modes = new QVBoxLayout(search);
    simple_->setText(Tr("ids_dbsimplemode"));
    like_->setText(Tr("ids_dblikemode"));
    modes->addWidget(simple_);
    modes->addWidget(like_);
    modes->addWidget(new QLabel(Tr("ids_sqllike")));
    (kSearchMode.Get() == 1 ? like_ : simple_)->setChecked(true);
    for (int places = 0; places <= 6; ++places) {
      decimals_->addItem(QString::number(places));
    }
    decimals_->setCurrentIndex(kDecimals.Get());
    for (const char* format :
         {"YYYY-MM-DD", "YYYY/MM/DD", "YY-MM-DD", "YY/MM/DD", "MM/DD/YYYY", "MM/DD/YY", "YYYY.MM.DD", "YY.MM.DD"}) {
      dates_->addItem(format);
    }
    dates_->setCurrentIndex(std::min(kDateFormat.Get(), 7));
    auto* form = new QFormLayout;
    form->addRow(Tr("ids_dbdecimals"), decimals_);
    form->addRow(Tr("ids_dbdateformat"), dates_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(search);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  }

  void accept() override {
    kSearchMode.Set(like_->isChecked() ? 1 : 0);
    kDecimals.Set(decimals_->currentIndex());
    kDateFormat.Set(std::max(0, dates_->currentIndex()));
    QDialog::accept();
  }

 private:
  QRadioButton* simple_ = new QRadioButton;
  QRadioButton* like_ = new QRadioButton;
  QComboBox* decimals_ = new QComboBox;
  QComboBox* dates_ = new QComboBox;
};

Setting<QString> SearchHistory(int number) { return Setting<QString>(QStringLiteral("Db/Findstr%1").arg(number)); }

bool IsSearchable(const DbColumn& column) {
  static constexpr ColumnType kTypes[] = {ColumnType::Text,      ColumnType::SmallInt, ColumnType::Int,
                                          ColumnType::BigInt,    ColumnType::Decimal,  ColumnType::Double,
                                          ColumnType::Timestamp, ColumnType::Date};
  return column.visible && column.name != "CIMAGE" && std::ranges::find(kTypes, column.type) != std::end(kTypes);
}

// The time span of the last database window closed, which the next one starts with; kept for this run only.
using SpanMemory = std::shared_ptr<std::optional<std::pair<QDateTime, QDateTime>>>;

class DatabaseWindow : public DocumentWindow, public EditTarget {
 public:
  DatabaseWindow(Session& session, SpanMemory lastSpan)
      : DocumentWindow(WindowKind::Database), session_(session), lastSpan_(std::move(lastSpan)), model_(session) {
    setWindowTitle(Tr("ids_db"));
    field_->setObjectName("searchField");
    text_->setObjectName("searchText");
    goTo_->setObjectName("goTo");
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    const struct {
      const char* text;
      std::function<long long()> page;
      QPushButton** button;
    } paging[] = {
        {"ids_firp", [] { return 0LL; }, &first_},
        {"ids_dbprevious", [this] { return model_.Page() - 1; }, &previous_},
        {"ids_dbnext", [this] { return model_.Page() + 1; }, &next_},
        {"ids_lasp", [this] { return model_.Pages() - 1; }, &last_},
    };
    for (const auto& entry : paging) {
      auto* button = new QPushButton(Tr(entry.text));
      connect(button, &QPushButton::clicked, this, [this, page = entry.page] { Go(page()); });
      bar->addWidget(button);
      *entry.button = button;
    }
    bar->addWidget(new QLabel(Tr("ids_goto")));
    goTo_->setValidator(new QIntValidator(1, std::numeric_limits<int>::max(), goTo_));
    goTo_->setMaximumWidth(80);
    bar->addWidget(goTo_);
    connect(goTo_, &QLineEdit::returnPressed, this, [this] {
      const std::optional<std::int64_t> page = ParseInteger(goTo_->text().toStdString());
      if (page && *page >= 1 && *page - 1 != model_.Page() && *page <= model_.Pages()) {
        Go(*page - 1);
      }
    });
    bar->addWidget(new QLabel(Tr("ids_find")));
    FillFields();
    bar->addWidget(field_);
    text_->setEditable(true);
    text_->setInsertPolicy(QComboBox::NoInsert);
    text_->setMinimumWidth(160);
    for (int number = 0; number < kSearchHistory; ++number) {
      if (const QString entry = SearchHistory(number).Get(); !entry.isEmpty() && text_->findText(entry) < 0) {
        text_->addItem(entry);
      }
    }
    text_->setCurrentText({});
    bar->addWidget(text_, 1);
    connect(text_->lineEdit(), &QLineEdit::returnPressed, this, [this] { Find(); });
    connect(field_, &QComboBox::activated, this, [this] { Find(); });
    bar->addWidget(new QLabel(Tr("ids_timer") + ":"));
    const QDate today = QDate::currentDate();
    const auto [from, to] =
        lastSpan_->value_or(std::pair{QDateTime(today, QTime(0, 0)), QDateTime(today, QTime(23, 59, 59))});
    from_->setDateTime(from);
    to_->setDateTime(to);
    for (QDateTimeEdit* edit : {from_, to_}) {
      edit->setDisplayFormat("yyyy-MM-dd HH:mm:ss");
      edit->setCalendarPopup(true);
      bar->addWidget(edit);
      connect(edit, &QDateTimeEdit::editingFinished, this, [this] { Go(0); });
    }
    layout->addLayout(bar);
    auto* table = new QTableView;
    table->setModel(&model_);
    table->setItemDelegate(new FieldDelegate(model_, table));
    table->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    QHeaderView* header = table->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(0, Qt::AscendingOrder);
    connect(header, &QHeaderView::sectionClicked, this, [this, header](int section) {
      // A click on the sorted column turns its direction; a click on another sorts by it, rising. Lists of image
      // ids and file cells have no order worth keeping.
      const std::string& name = session_.columns[section].name;
      if (name == "CIMAGE" || session_.columns[section].type == ColumnType::File) {
        header->setSortIndicator(header->sortIndicatorSection(), header->sortIndicatorOrder());
        return;
      }
      order_.descending = order_.column == name && !order_.descending;
      order_.column = name;
      header->setSortIndicator(section, order_.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
      Go(model_.Page());
    });
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, this,
            [this, header](QPoint point) { ColumnMenu(header->logicalIndexAt(point), header->mapToGlobal(point)); });
    connect(header, &QHeaderView::sectionMoved, this, [this] {
      if (!placing_) {
        SaveOrder();
      }
    });
    // A drag of a border resizes many times; the widths are stored once it rests.
    saveWidths_->setSingleShot(true);
    saveWidths_->setInterval(500);
    connect(saveWidths_, &QTimer::timeout, this, [this] { WhenIdle(*saveWidths_, [this] { SaveWidths(); }); });
    connect(header, &QHeaderView::sectionResized, this, [this] {
      if (!placing_) {
        saveWidths_->start();
      }
    });
    connect(table, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { Open(index); });
    table_ = table;
    const struct {
      const char* text;
      void (DatabaseWindow::*run)();
      QAction** action;
    } commands[] = {
        {"ids_dbopenfile", &DatabaseWindow::OpenCellFile, &openFile_},
        {"ids_dbsavefileas", &DatabaseWindow::SaveCellFile, &saveFile_},
        {"ids_dbdeletefile", &DatabaseWindow::DeleteCellFile, &deleteFile_},
        {"ids_dbmodifyfile", &DatabaseWindow::ReplaceCellFile, &replaceFile_},
        {"ids_dbopenimage", &DatabaseWindow::OpenRecordImages, &openImage_},
        {"ids_dbcopy", &DatabaseWindow::CopySelected, &copy_},
        {"ids_dbdelete", &DatabaseWindow::DeleteSelected, &delete_},
        {"ids_dbselectall", &DatabaseWindow::SelectAll, &selectAll_},
        {"ids_dbselectnone", &DatabaseWindow::SelectNone, &selectNone_},
    };
    for (const auto& command : commands) {
      auto* action = new QAction(Tr(command.text), table);
      connect(action, &QAction::triggered, this, [this, run = command.run] { (this->*run)(); });
      table->addAction(action);
      *command.action = action;
    }
    delete_->setShortcut(QKeySequence::Delete);
    delete_->setShortcutContext(Qt::WidgetShortcut);
    table->viewport()->installEventFilter(this);
    reread_->setSingleShot(true);
    reread_->setInterval(0);
    connect(reread_, &QTimer::timeout, this, [this] {
      WhenIdle(*reread_, [this] {
        if (RowsShown() > 0 && RowsShown() != model_.RowsPerPage()) {
          Go(model_.Page());
        }
      });
    });
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QTableView::customContextMenuRequested, this, [this](QPoint point) { RecordMenu(point); });
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateCommands(); });
    UpdateCommands();
    layout->addWidget(table);
    layout->addWidget(status_);
    ShowColumns();
  }

  // The next database window of this run starts with the span this one had.
  ~DatabaseWindow() override { *lastSpan_ = std::pair{from_->dateTime(), to_->dateTime()}; }

  // The commands on the columns, for the column under the pointer (-1 for none).
  void ColumnMenu(int section, QPoint where) {
    QMenu menu;
    const bool user = section >= kFixedColumns;
    menu.addAction(Tr("ids_dbaddcolumn"), this, [this] { AddColumn(); });
    menu.addAction(Tr("ids_dbmodifycolumn"), this, [this, section] { ModifyColumn(section); })->setEnabled(user);
    menu.addAction(Tr("ids_dbshowcolumns"), this, [this] { ChooseShown(); });
    menu.addAction(Tr("ids_dbdeletecolumn"), this, [this, section] { DeleteColumn(section); })->setEnabled(user);
    menu.exec(where);
  }

  void AddColumn() {
    ColumnDialog dialog(DbColumn{.defaultValue = "~"}, session_.columns, false, this);
    if (dialog.exec() == QDialog::Accepted) {
      ChangeColumns([&] { session_.repository->AddColumn(dialog.Column(), int(session_.columns.size())); });
    }
  }

  void ModifyColumn(int section) {
    if (section < kFixedColumns) {
      return;
    }
    std::vector<DbColumn> others = session_.columns;
    others.erase(others.begin() + section);
    const DbColumn before = session_.columns[section];
    ColumnDialog dialog(before, others, true, this);
    if (dialog.exec() == QDialog::Accepted) {
      ChangeColumns([&] { session_.repository->ModifyColumn(before, dialog.Column(), before.order); });
    }
  }

  void DeleteColumn(int section) {
    if (section < kFixedColumns ||
        !Confirm(Tr("ids_dbdeletecolumnsure", QString::fromStdString(session_.columns[section].displayName)))) {
      return;
    }
    const DbColumn column = session_.columns[section];
    ChangeColumns([&] { session_.repository->DeleteColumn(column); });
  }

  void ChooseShown() {
    ShowColumnsDialog dialog(session_.columns, this);
    if (dialog.exec() != QDialog::Accepted) {
      return;
    }
    ChangeColumns([&] {
      for (std::size_t i = 0; i < session_.columns.size(); ++i) {
        DbColumn column = session_.columns[i];
        if (column.visible != dialog.IsShown(int(i))) {
          column.visible = dialog.IsShown(int(i));
          session_.repository->SaveColumn(column, column.order);
        }
      }
    });
  }

  // Stores each column's width as millionths of the list's width.
  void SaveWidths() {
    const int whole = table_->viewport()->width();
    if (whole <= 0) {
      return;
    }
    QHeaderView* header = table_->horizontalHeader();
    std::vector<DbColumn> changed;
    for (std::size_t i = 0; i < session_.columns.size(); ++i) {
      DbColumn& column = session_.columns[i];
      if (header->isSectionHidden(int(i))) {
        continue;
      }
      const std::int64_t width = std::int64_t{header->sectionSize(int(i))} * 1000000 / whole;
      if (std::abs(width - column.width) * whole >= 1000000) {
        column.width = width;
        changed.push_back(column);
      }
    }
    RunStatements(this, "ids_dbwriting", [&] {
      for (const DbColumn& column : changed) {
        session_.repository->SaveColumn(column, column.order);
      }
    });
  }

  // Stores where each column stands in the list.
  void SaveOrder() {
    QHeaderView* header = table_->horizontalHeader();
    std::vector<DbColumn> columns = session_.columns;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      columns[i].order = header->visualIndex(int(i));
    }
    if (RunStatements(this, "ids_dbwriting", [&] { session_.repository->SaveOrder(columns); })) {
      session_.columns = std::move(columns);
    }
  }

  // The ids of the selected records, in the order of the list.
  std::vector<std::int64_t> SelectedRecords() const {
    QModelIndexList rows = table_->selectionModel()->selectedRows();
    std::ranges::sort(rows, {}, &QModelIndex::row);
    std::vector<std::int64_t> records;
    for (const QModelIndex& row : rows) {
      records.push_back(row.data().toLongLong());
    }
    return records;
  }

  void DeleteSelected() {
    if (const std::vector<std::int64_t> records = SelectedRecords(); !records.empty() && deleteRecords) {
      deleteRecords(records);
    }
  }

  void SelectAll() { table_->selectAll(); }
  void SelectNone() { table_->clearSelection(); }

  // The selected records as the list shows them: a line each, the shown columns in their places, split by tabs.
  void CopySelected() {
    QModelIndexList rows = table_->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
      return;
    }
    std::ranges::sort(rows, {}, &QModelIndex::row);
    const QHeaderView* header = table_->horizontalHeader();
    QStringList lines;
    for (const QModelIndex& row : rows) {
      QStringList cells;
      for (int place = 0; place < header->count(); ++place) {
        if (const int column = header->logicalIndex(place); !header->isSectionHidden(column)) {
          cells << model_.index(row.row(), column).data().toString();
        }
      }
      lines << cells.join('\t');
    }
    QGuiApplication::clipboard()->setText(lines.join('\n') + '\n');
  }

  // The cell the commands of the record menu act on: the one right-clicked, else the current one.
  QModelIndex ContextCell() const { return context_.isValid() ? QModelIndex(context_) : table_->currentIndex(); }

  bool IsFileCell(const QModelIndex& cell) const {
    return cell.isValid() && model_.Column(cell.column()).type == ColumnType::File;
  }

  // The stored file behind a cell of a file column, when it holds one.
  std::optional<FileCell> CellFile(const QModelIndex& cell) const {
    return IsFileCell(cell) ? ParseFileCell(cell.data(Qt::EditRole).toString().toStdString()) : std::nullopt;
  }

  // Enables the record commands for the context cell and the selection.
  void UpdateCommands() {
    const QModelIndex cell = ContextCell();
    const bool file = CellFile(cell).has_value();
    const qsizetype selected = table_->selectionModel()->selectedRows().size();
    for (QAction* action : {openFile_, saveFile_, deleteFile_}) {
      action->setEnabled(file);
    }
    replaceFile_->setEnabled(IsFileCell(cell));
    openImage_->setEnabled(selected == 1 && cell.isValid() &&
                           !model_.index(cell.row(), 2).data(Qt::EditRole).toString().isEmpty());
    for (QAction* action : {copy_, delete_, selectNone_}) {
      action->setEnabled(selected > 0);
    }
  }

  // A file cell's menu offers its file's commands; any other cell's, the record's.
  void RecordMenu(QPoint point) {
    const QModelIndex cell = table_->indexAt(point);
    if (!cell.isValid()) {
      return;
    }
    context_ = cell;
    UpdateCommands();
    QMenu menu(this);
    if (IsFileCell(cell)) {
      menu.addActions({openFile_, saveFile_, deleteFile_, replaceFile_, openImage_, copy_});
    } else {
      menu.addActions({openImage_, copy_, delete_});
    }
    menu.exec(table_->viewport()->mapToGlobal(point));
    // The commands ran from the menu: the next ones act on the current cell again.
    QTimer::singleShot(0, this, [this] {
      context_ = QPersistentModelIndex();
      UpdateCommands();
    });
  }

  void OpenRecordImages() { Open(model_.index(ContextCell().row(), 0)); }

  // The blob of a file cell, read under progress; nothing when the cell or its blob row is empty.
  std::optional<StoredFile> ReadCellFile(const QModelIndex& cell) {
    const std::optional<FileCell> stored = CellFile(cell);
    std::optional<StoredFile> file;
    if (!stored || !RunStatements(this, "ids_dbreading", [&] { file = session_.repository->ReadFile(stored->id); }) ||
        !file || file->bytes.empty()) {
      return std::nullopt;
    }
    file->fileName = stored->fileName;
    return file;
  }

  // Writes a file cell's file into a folder of its own and opens it with the program the desktop has for it.
  void OpenCellFile() {
    const std::optional<StoredFile> file = ReadCellFile(ContextCell());
    if (!file) {
      return;
    }
    QTemporaryDir folder(QDir(QDir::tempPath()).filePath("skylarq-XXXXXX"));
    // The other program reads the file after this returns: the folder stays.
    folder.setAutoRemove(false);
    // Only the last part of a stored name, so that the file stays inside its folder.
    QString name = QString::fromStdString(file->fileName).split(QRegularExpression("[/\\\\]")).last();
    if (name.isEmpty() || name == "." || name == "..") {
      name = QStringLiteral("file");
    }
    const QString path = folder.filePath(name);
    if (folder.isValid() && WriteWholeFile(path, file->bytes).isEmpty()) {
      OpenWithDesktop(path);
    }
  }

  void SaveCellFile() {
    const std::optional<StoredFile> file = ReadCellFile(ContextCell());
    if (!file) {
      return;
    }
    const QString name = QString::fromStdString(file->fileName);
    const QString suffix = QFileInfo(name).suffix();
    const FileFilter filter = suffix.isEmpty()
                                  ? AllFilesFilter()
                                  : FileFilter{QStringLiteral("*.") + suffix, {QStringLiteral("*.") + suffix}};
    const QString path = ChooseFileToSave(this, Tr("ids_dbsavefileas"), filter, name);
    if (path.isEmpty()) {
      return;
    }
    if (const QString error = WriteWholeFile(path, file->bytes); !error.isEmpty()) {
      ShowWarning(error);
    }
  }

  void DeleteCellFile() {
    const QModelIndex cell = ContextCell();
    if (!CellFile(cell) || !Confirm(Tr("ids_dbdeletefilesure"))) {
      return;
    }
    ChangeCellFile(cell, [&](std::int64_t record, const DbColumn& column) {
      return session_.repository->ClearFile(record, column);
    });
  }

  // Puts a file the user chooses into a file cell, in place of the one it held.
  void ReplaceCellFile() {
    const QModelIndex cell = ContextCell();
    if (!IsFileCell(cell)) {
      return;
    }
    const QString path = ChooseFileToOpen(this, Tr("ids_dbmodifyfile"), {AllFilesFilter()});
    if (path.isEmpty()) {
      return;
    }
    QString error;
    std::optional<Blob> bytes = ReadWholeFile(path, error);
    if (!bytes) {
      ShowWarning(error);
      return;
    }
    StoredFile file{{}, QFileInfo(path).fileName().toStdString(), std::move(*bytes)};
    ChangeCellFile(cell, [&](std::int64_t record, const DbColumn& column) {
      return session_.repository->ReplaceFile(record, column, std::move(file));
    });
  }

  // Runs a change of a file cell's record, which is gone when it says false, and shows the page again.
  void ChangeCellFile(const QModelIndex& cell, const std::function<bool(std::int64_t, const DbColumn&)>& change) {
    const std::int64_t record = model_.index(cell.row(), 0).data(Qt::EditRole).toLongLong();
    const DbColumn column = model_.Column(cell.column());
    bool changed = false;
    if (!RunStatements(this, "ids_dbwriting", [&] { changed = change(record, column); })) {
      return;
    }
    if (!changed) {
      ShowWarning(Tr("ids_dbrecordgone"));
    }
    Refresh();
  }

  bool CanEdit(Edit edit) const override {
    switch (edit) {
      case Edit::SelectAll: return true;
      case Edit::Copy:
      case Edit::Delete:
      case Edit::SelectNone: return table_->selectionModel()->hasSelection();
      case Edit::Cut:
      case Edit::Paste: return false;
    }
    return false;
  }

  void RunEdit(Edit edit) override {
    static constexpr std::pair<Edit, void (DatabaseWindow::*)()> kEdits[] = {
        {Edit::SelectAll, &DatabaseWindow::SelectAll},
        {Edit::SelectNone, &DatabaseWindow::SelectNone},
        {Edit::Copy, &DatabaseWindow::CopySelected},
        {Edit::Delete, &DatabaseWindow::DeleteSelected},
    };
    for (const auto& [which, run] : kEdits) {
      if (which == edit) {
        (this->*run)();
      }
    }
  }

  // Opens the images behind a cell: a file cell's file, or the record's images.
  std::function<void(const std::vector<std::string>& ids)> openImages;
  // Deletes the records with these ids, after asking.
  std::function<void(const std::vector<std::int64_t>& records)> deleteRecords;

  // Reads the page shown again, after a change of the records.
  void Refresh() { Go(model_.Page()); }

  // A pattern typed for one search mode means something else in the other: it goes.
  void SearchModeChanged() {
    if (!search_.text.empty()) {
      text_->setCurrentText({});
      Find();
    } else {
      Refresh();
    }
  }

  // Takes the chosen field and typed text as the search, and shows its first page.
  void Find() {
    const QString text = text_->currentText().trimmed();
    if (!text.isEmpty()) {
      RememberSearch(text);
    }
    if (field_->currentIndex() < 0) {
      return;
    }
    const DbColumn& column = session_.columns[field_->currentData().toInt()];
    kSearchField.Set(QString::fromStdString(column.name));
    search_.field = column.name;
    search_.text = text.toStdString();
    Go(0);
  }

  void Go(long long page) {
    search_.mode = kSearchMode.Get() == 1 ? SearchMode::Like : SearchMode::Simple;
    search_.dateOrder = DateOrderOf(kDateFormat.Get());
    search_.spanFrom = SqlTime{from_->dateTime().toString("yyyy-MM-dd HH:mm:ss").toStdString()};
    // A span that ends at the last second of a day takes the whole of that second.
    QDateTime to = to_->dateTime();
    if (to.time() == QTime(23, 59, 59)) {
      to = QDateTime(to.date().addDays(1), QTime(0, 0));
    }
    search_.spanTo = SqlTime{to.toString("yyyy-MM-dd HH:mm:ss").toStdString()};
    model_.Show(page, std::max(1, RowsShown()), search_, order_, this);
    const QString total =
        model_.Matches() == model_.Total()
            ? QStringLiteral("%1: %2").arg(Tr("ids_total")).arg(model_.Matches())
            : QStringLiteral("%1: %2/%3").arg(Tr("ids_total")).arg(model_.Matches()).arg(model_.Total());
    const QString pages = QStringLiteral("%1: %2/%3").arg(Tr("ids_page")).arg(model_.Page() + 1).arg(model_.Pages());
    SetStatus(StatusField::RecordCount, total);
    SetStatus(StatusField::Page, pages);
    status_->setText(total + "    " + pages);
    first_->setEnabled(model_.Page() > 0);
    previous_->setEnabled(model_.Page() > 0);
    next_->setEnabled(model_.Page() + 1 < model_.Pages());
    last_->setEnabled(model_.Page() + 1 < model_.Pages());
  }

 private:
  // The newest search text first; ten are kept.
  void RememberSearch(const QString& text) {
    QStringList history{text};
    for (int number = 0; number < kSearchHistory; ++number) {
      const QString entry = SearchHistory(number).Get();
      if (!entry.isEmpty() && !history.contains(entry)) {
        history << entry;
      }
    }
    for (int number = 0; number < kSearchHistory; ++number) {
      SearchHistory(number).Set(history.value(number));
    }
    if (text_->findText(text) < 0) {
      text_->insertItem(0, text);
      if (text_->count() > kSearchHistory) {
        text_->removeItem(text_->count() - 1);
      }
    }
    text_->setCurrentText(text);
  }

  // Runs a change of the columns, then reads them again and shows the list as they now are.
  void ChangeColumns(const std::function<void()>& change) {
    RunStatements(this, "ids_dbwriting", change);
    std::vector<DbColumn> columns;
    if (!RunStatements(this, "ids_dbreading", [&] { columns = session_.repository->LoadColumns(); })) {
      return;
    }
    model_.Clear();
    session_.columns = std::move(columns);
    FillFields();
    ShowColumns();
    Go(model_.Page());
  }

  void FillFields() {
    field_->clear();
    for (std::size_t i = 0; i < session_.columns.size(); ++i) {
      if (IsSearchable(session_.columns[i])) {
        field_->addItem(QString::fromStdString(session_.columns[i].displayName), int(i));
      }
    }
    const std::string chosen = search_.field.empty() ? kSearchField.Get().toStdString() : search_.field;
    field_->setCurrentIndex(-1);
    for (int i = 0; i < field_->count(); ++i) {
      if (session_.columns[field_->itemData(i).toInt()].name == chosen) {
        field_->setCurrentIndex(i);
      }
    }
  }

  // Hides the hidden columns and puts each in its stored place.
  void ShowColumns() {
    QHeaderView* header = table_->horizontalHeader();
    std::vector<int> byOrder(session_.columns.size());
    std::iota(byOrder.begin(), byOrder.end(), 0);
    std::ranges::stable_sort(byOrder, {}, [this](int c) { return session_.columns[c].order; });
    placing_ = true;
    const int whole = table_->viewport()->width();
    for (int place = 0; place < int(byOrder.size()); ++place) {
      const DbColumn& column = session_.columns[byOrder[place]];
      header->moveSection(header->visualIndex(byOrder[place]), place);
      table_->setColumnHidden(byOrder[place], !column.visible);
      if (whole > 0 && column.width > 0) {
        header->resizeSection(byOrder[place], std::max(24, int(column.width * whole / 1000000)));
      }
    }
    placing_ = false;
  }

  void showEvent(QShowEvent* event) override {
    DocumentWindow::showEvent(event);
    // The widths are shares of the list's width, known once it is shown.
    if (!shown_) {
      shown_ = true;
      QTimer::singleShot(0, this, [this] { ShowColumns(); });
    }
  }

  // The timers fire while other statements wait for their progress to end: those go first, and the timer again.
  // A window closed has lost its connection and does nothing.
  void WhenIdle(QTimer& timer, const std::function<void()>& work) {
    if (!isVisible()) {
      return;
    }
    if (runningStatements > 0) {
      timer.start();
    } else {
      work();
    }
  }

  // The rows the list shows whole, which make a page.
  int RowsShown() const {
    return table_->viewport()->height() / std::max(1, table_->verticalHeader()->defaultSectionSize());
  }

  // A page holds as many records as the list can show: when that changes, the page is read again.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && watched == table_->viewport() && isVisible() && model_.RowsPerPage() > 0 &&
        RowsShown() > 0 && RowsShown() != model_.RowsPerPage() && model_.Page() < model_.Pages()) {
      // Not within the resize: the reading shows its progress, and a drag resizes many times.
      reread_->start();
    }
    return DocumentWindow::eventFilter(watched, event);
  }

  // A file cell opens its file, any other cell the record's images.
  void Open(const QModelIndex& index) {
    if (!index.isValid() || !openImages) {
      return;
    }
    std::vector<std::string> ids;
    if (IsFileCell(index)) {
      if (const std::optional<FileCell> file = CellFile(index)) {
        ids.push_back(file->id);
      }
    } else {
      const std::string images = model_.index(index.row(), 2).data(Qt::EditRole).toString().toStdString();
      for (const std::string_view id : SplitText(images, ";")) {
        if (!id.empty()) {
          ids.emplace_back(id);
        }
      }
    }
    if (!ids.empty()) {
      openImages(ids);
    }
  }

  Session& session_;
  SpanMemory lastSpan_;
  QTableView* table_ = nullptr;
  QPersistentModelIndex context_;  // the cell right-clicked while its menu is up
  QAction* openFile_ = nullptr;
  QAction* saveFile_ = nullptr;
  QAction* deleteFile_ = nullptr;
  QAction* replaceFile_ = nullptr;
  QAction* openImage_ = nullptr;
  QAction* copy_ = nullptr;
  QAction* delete_ = nullptr;
  QAction* selectAll_ = nullptr;
  QAction* selectNone_ = nullptr;
  QTimer* saveWidths_ = new QTimer(this);
  QTimer* reread_ = new QTimer(this);
  bool placing_ = false;  // while the stored places and widths are applied, which stores nothing
  bool shown_ = false;
  PageModel model_;
  Search search_;
  db::Order order_;
  QLabel* status_ = new QLabel;
  QLineEdit* goTo_ = new QLineEdit;
  QComboBox* field_ = new QComboBox;
  QComboBox* text_ = new QComboBox;
  QDateTimeEdit* from_ = new QDateTimeEdit;
  QDateTimeEdit* to_ = new QDateTimeEdit;
  QPushButton* first_ = nullptr;
  QPushButton* previous_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* last_ = nullptr;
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
    Open(false);
  }

  // Makes a database with the columns the user gives, and opens it. One that already holds this program's tables
  // is taken as it is.
  void New() {
    // The window shows the columns of the connection it was made for; it goes first.
    Disconnect();
    if (!session_) {
      Open(true);
    }
  }

  void Options() {
    const int mode = kSearchMode.Get();
    OptionsDialog dialog(shell_.MainWindow());
    if (dialog.exec() == QDialog::Accepted && window_) {
      if (kSearchMode.Get() != mode) {
        window_->SearchModeChanged();
      } else {
        window_->Refresh();
      }
    }
  }

  // Removes this program's tables from the open database, after asking.
  void Drop() {
    if (!session_ || !Confirm(Tr("ids_dbdropsure"))) {
      return;
    }
    if (window_ && !shell_.CloseWindow(*window_, SavePrompt::Ask)) {
      return;
    }
    if (RunStatements(shell_.MainWindow(), "ids_dbdropping", [&] { session_->repository->Drop(); })) {
      session_.reset();
    }
  }

  // The pictures of the active window that can become a record.  // The pictures of the active window that can become a
  // record.
  QList<DocumentPtr> Insertable() const {
    DocumentWindow* window = shell_.ActiveWindow();
    if (!window || window->Kind() == WindowKind::Database) {
      return {};
    }
    QList<DocumentPtr> documents = window->SelectedDocuments(DocumentWindow::Order::Tiles);
    const bool all = std::ranges::all_of(documents, [](const DocumentPtr& document) {
      return document && document->HasImage() && IsStillKind(document->Kind());
    });
    return all ? documents : QList<DocumentPtr>{};
  }

  bool CanInsert() const { return session_ && !Insertable().isEmpty(); }

  // Files the pictures of the active window as one record, with the values the user gives its columns; the
  // images are kept in the order of the window's tiles.
  void Insert() {
    const QList<DocumentPtr> documents = Insertable();
    if (!session_ || documents.isEmpty()) {
      return;
    }
    std::vector<StoredFile> images;
    for (const DocumentPtr& document : documents) {
      QString error;
      std::optional<StoredFile> image = DocumentFile(shell_, *document, error);
      if (!image) {
        ShowWarning(Tr("ids_dbimagefail", document->Title(), error));
        return;
      }
      images.push_back(std::move(*image));
    }
    RecordDialog dialog(session_->columns, shell_.MainWindow());
    if (dialog.exec() != QDialog::Accepted) {
      return;
    }
    const bool inserted = RunStatements(shell_.MainWindow(), "ids_dbinserting", [&] {
      session_->repository->Insert(session_->columns, dialog.values, images, dialog.files);
    });
    if (inserted && window_) {
      window_->Refresh();
    }
  }

  void Disconnect() {
    if (window_ && !shell_.CloseWindow(*window_, SavePrompt::Ask)) {
      return;
    }
    session_.reset();
  }

  // Saves a picture opened from the database back into its blob; any other goes on to the usual save.
  void WrapSave() {
    shell_.Hooks().saveModified = [this, save = shell_.Hooks().saveModified](ImageDocument& document) {
      const auto bound = blobs_.find(&document);
      if (bound == blobs_.end()) {
        return save && save(document);
      }
      return SaveBack(document, bound->second);
    };
  }

 private:
  void Open(bool create) {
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
    std::vector<DbColumn> columns;
    if (create) {
      ColumnsDialog wizard(shell_.MainWindow());
      if (wizard.exec() != QDialog::Accepted) {
        return;
      }
      columns = wizard.Columns();
    }
    const ConnectionSettings settings = dialog.Settings();
    const Dialect& dialect = DetectDialect(settings.driver);
    bool ours = false;
    const bool connected = RunStatements(shell_.MainWindow(), "ids_dbconnecting", [&] {
      if (create && dialect.createDatabase) {
        Connection server(session->environment, ConnectionText(dialect, settings, false), 30);
        CreateDatabase(server, dialect, settings.database);
      }
      session->connection =
          std::make_unique<Connection>(session->environment, ConnectionText(dialect, settings, true, create), 30);
      session->repository = std::make_unique<Repository>(*session->connection, dialect);
      ours = session->repository->CheckVersion();
      if (create && !ours) {
        session->repository->Create(columns);
        ours = true;
      }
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

  // A blob a picture came from: its id, and its file name, whose format a save keeps.
  struct BoundBlob {
    std::string id;
    QString fileName;
  };

  bool SaveBack(ImageDocument& document, const BoundBlob& blob) {
    if (!session_) {
      ShowWarning(Tr("ids_dbnotconnected"));
      return false;
    }
    QString error;
    std::optional<StoredFile> file = DocumentFile(shell_, document, error, blob.fileName);
    if (!file) {
      ShowWarning(Tr("ids_dbimagefail", document.Title(), error));
      return false;
    }
    bool updated = false;
    if (!RunStatements(shell_.MainWindow(), "ids_dbwriting",
                       [&] { updated = session_->repository->UpdateFile(blob.id, file->bytes); })) {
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
  // its blob so that a save writes it back.
  void OpenImages(const std::vector<std::string>& ids) {
    std::vector<StoredFile> files;
    if (!RunStatements(shell_.MainWindow(), "ids_dbreading", [&] {
          for (const std::string& id : ids) {
            if (std::optional<StoredFile> file = session_->repository->ReadFile(id); file && !file->bytes.empty()) {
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
      QFile out(path);
      LoadedImage loaded = FileError::UnknownFormat;
      if (out.open(QIODevice::WriteOnly) && out.write(reinterpret_cast<const char*>(file.bytes.data()),
                                                      qint64(file.bytes.size())) == qint64(file.bytes.size())) {
        out.close();
        RunWithProgress(
            shell_.MainWindow(), Tr("ids_dbreading"), [&](JobControl&) { loaded = LoadImageFile(path); },
            Cancellable::No);
      }
      if (!loaded) {
        ShowWarning(Tr("ids_dbopenfail") + (loaded.status.Text().isEmpty() ? "" : "\n" + loaded.status.Text()) +
                    (name.isEmpty() ? "" : "\n" + name));
        continue;
      }
      const AnnotationContext context{.imageSize = loaded.image.Size(),
                                      .resolution = loaded.metadata.resolution,
                                      .magnificationName = loaded.metadata.magnificationName};
      Annotations annotations = shell_.Service<AnnotationCodecs>().FromFileBlock(loaded.metadata.measureBlock, context);
      DocumentWindow* window = shell_.OpenImageWindow({.image = Share(std::move(loaded.image)),
                                                       .name = "*" + name,
                                                       .info = loaded.metadata.info,
                                                       .resolution = loaded.metadata.resolution,
                                                       .magnificationName = loaded.metadata.magnificationName,
                                                       .annotations = std::move(annotations)});
      if (window && window->Document()) {
        ImageDocument* document = window->Document().get();
        blobs_[document] = {file.id, name};
        QObject::connect(document, &QObject::destroyed, [this, document] { blobs_.erase(document); });
      }
    }
  }

  void DeleteRecords(const std::vector<std::int64_t>& records) {
    const QString question = records.size() == 1 ? Tr("ids_dbdeleteone") : Tr("ids_dbdeletemany", int(records.size()));
    if (!Confirm(question)) {
      return;
    }
    if (RunStatements(shell_.MainWindow(), "ids_dbdeleting",
                      [&] { session_->repository->Delete(session_->columns, records); })) {
      window_->Refresh();
    }
  }

 public:
 private:
  void ShowWindow() {
    if (window_) {
      shell_.ActivateWindow(*window_);
      return;
    }
    auto window = std::make_unique<DatabaseWindow>(*session_, lastSpan_);
    window->openImages = [this](const std::vector<std::string>& ids) { OpenImages(ids); };
    window->deleteRecords = [this](const std::vector<std::int64_t>& records) { DeleteRecords(records); };
    window_ = window.get();
    QObject::connect(window_, &QObject::destroyed, [this] { window_ = nullptr; });
    DatabaseWindow& shown = static_cast<DatabaseWindow&>(shell_.AddWindow(std::move(window)));
    shown.Go(0);
  }

  Shell& shell_;
  std::unique_ptr<Session> session_;
  QPointer<DatabaseWindow> window_;
  std::map<const ImageDocument*, BoundBlob> blobs_;
  SpanMemory lastSpan_ = std::make_shared<SpanMemory::element_type>();
};

}  // namespace

void RegisterDatabase(Shell& shell) {
  auto database = std::make_shared<Database>(shell);
  database->WrapSave();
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
}

}  // namespace skylarq
