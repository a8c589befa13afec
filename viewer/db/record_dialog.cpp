#include "viewer/db/record_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "viewer/base/settings.h"
#include "viewer/db/model/values.h"
#include "viewer/db/options_dialog.h"
#include "viewer/db/session.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq::db {
namespace {

// The last value entered for a column whose default is the last input.
Setting<QString> LastInput(const DbColumn& column) {
  return Setting<QString>("DbDef/" + QString::fromStdString(column.name));
}

// The values of a new record, one editor for each user column, started from its default or the last value entered.
class RecordDialog : public QDialog {
 public:
  RecordDialog(const std::vector<DbColumn>& columns, QWidget* parent, const std::function<bool(RecordValues)>& store)
      : QDialog(parent), columns_(columns), store_(store) {
    setWindowTitle(Tr("ids_dbinsert"));
    setSizeGripEnabled(true);
    auto* fields = new QWidget;
    auto* form = new QFormLayout(fields);
    form->setContentsMargins({});
    for (std::size_t i = kFixedColumns; i < columns_.size(); ++i) {
      form->addRow(QString::fromStdString(columns_[i].displayName), MakeEditor(columns_[i]));
    }
    // The fields of many columns scroll, the buttons staying in sight; a field that takes the focus is scrolled to.
    auto* scroll = new QScrollArea;
    scroll->setWidget(fields);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setMinimumWidth(fields->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width());
    // As many fields as two thirds of the screen hold show at once.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().height() * 2 / 3 : fields->sizeHint().height();
    scroll->setMinimumHeight(std::min(fields->sizeHint().height(), room));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addWidget(MakeDialogButtons(*this));
    // Typing goes to the first field.
    if (!editors_.empty()) {
      editors_.front()->setFocus();
    }
  }

  void accept() override {
    std::vector<Param> read;
    std::vector<std::optional<StoredFile>> chosen;
    for (std::size_t i = 0; i < editors_.size(); ++i) {
      const DbColumn& column = columns_[kFixedColumns + i];
      QWidget* editor = editors_[i];
      std::optional<StoredFile>& file = chosen.emplace_back();
      if (auto* time = qobject_cast<QDateTimeEdit*>(editor)) {
        read.emplace_back(SqlTime{time->dateTime().toString(SqlTimeFormat(column.type)).toStdString(),
                                  column.type == ColumnType::Date});
      } else if (auto* check = qobject_cast<QCheckBox*>(editor)) {
        read.emplace_back(check->isChecked());
      } else if (column.type == ColumnType::File) {
        const QString path = editor->findChild<QLineEdit*>()->text().trimmed();
        read.emplace_back(std::string());
        if (!path.isEmpty()) {
          QString error;
          std::optional<Blob> bytes = ReadChosenFile(this, path, error);
          if (!bytes) {
            // A cancelled reading leaves the dialog as it was, to choose another file or to go on.
            if (error.isEmpty()) {
              return editor->setFocus();
            }
            return Refuse(editor, error);
          }
          file = StoredFile{{}, QFileInfo(path).fileName().toStdString(), std::move(*bytes)};
        }
      } else {
        std::string text = TypedText(editor);
        if (IsInteger(column.type) || IsReal(column.type)) {
          // An empty number is stored as zero, as the record dialog always did.
          if (TrimText(text).empty()) {
            text = IsInteger(column.type) ? "0" : "0.0";
          }
          if (const QString problem = NumberProblem(column.type, text); !problem.isEmpty()) {
            return Refuse(editor, problem);
          }
        }
        // A column of a type this program does not make, added to the table by other means, takes the text as
        // typed, and nothing when it is empty.
        std::optional<Param> value = ValueParam(column.type, text);
        read.push_back(value ? std::move(*value) : Param{text});
      }
    }
    // A record the database refused keeps the dialog, and the last inputs stay as they were.
    if (!store_(RecordValues{std::move(read), std::move(chosen)})) {
      return;
    }
    RememberLastInputs();
    QDialog::accept();
  }

 private:
  QWidget* MakeEditor(const DbColumn& column) {
    const bool lastInput = column.defaultValue == "~";
    const QString initial = lastInput ? LastInput(column).Get() : QString::fromStdString(column.defaultValue);
    QWidget* editor = nullptr;
    if (IsTime(column.type)) {
      auto* time = new QDateTimeEdit(QDateTime::currentDateTime());
      time->setDisplayFormat(DateFormat(column.type != ColumnType::Date));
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
      editor->setFocusProxy(path);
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
        auto* line = new QLineEdit;
        TakeAnyLength(line);
        line->setText(initial);
        // Typing replaces a value given in advance, as the next record usually differs; a click keeps it to edit.
        line->selectAll();
        editor = line;
      } else {
        auto* combo = new QComboBox;
        for (const std::string& item : items) {
          combo->addItem(QString::fromStdString(item));
        }
        combo->setEditable(!column.enumerationOnly);
        TakeAnyLength(combo->lineEdit());
        // A value typed is filed as typed, though a listed one begins with it.
        if (combo->lineEdit()) combo->setCompleter(nullptr);
        const int found = combo->findText(initial, Qt::MatchExactly);
        if (found >= 0 || column.enumerationOnly) {
          combo->setCurrentIndex(std::max(0, found));
        } else {
          combo->setCurrentText(initial);
        }
        if (combo->lineEdit()) combo->lineEdit()->selectAll();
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
      if (column.defaultValue != "~" || column.type == ColumnType::File || IsTime(column.type)) {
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
  const std::function<bool(RecordValues)>& store_;
  std::vector<QWidget*> editors_;
};

}  // namespace

bool AskRecordValues(const std::vector<DbColumn>& columns, QWidget* parent,
                     const std::function<bool(RecordValues)>& store) {
  RecordDialog dialog(columns, parent, store);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace skylarq::db
