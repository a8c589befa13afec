#include "viewer/db/options_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq::db {
namespace {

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
    auto* numbers = new QGroupBox(Tr("ids_dbfloatgroup"));
    (new QFormLayout(numbers))->addRow(Tr("ids_dbscale"), decimals_);
    auto* dates = new QGroupBox(Tr("ids_dbdategroup"));
    (new QFormLayout(dates))->addRow(Tr("ids_dbdateformat"), dates_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(search);
    layout->addWidget(numbers);
    layout->addWidget(dates);
    layout->addWidget(MakeDialogButtons(*this));
    shown_ = Shown();
  }

  void accept() override {
    const Values now = Shown();
    KeepChanged(kSearchMode, shown_.searchMode, now.searchMode);
    KeepChanged(kDecimals, shown_.decimals, now.decimals);
    KeepChanged(kDateFormat, shown_.dateFormat, now.dateFormat);
    QDialog::accept();
  }

 private:
  struct Values {
    int searchMode, decimals, dateFormat;
  };

  Values Shown() const {
    return {.searchMode = like_->isChecked() ? 1 : 0,
            .decimals = decimals_->currentIndex(),
            .dateFormat = std::max(0, dates_->currentIndex())};
  }

  QRadioButton* simple_ = new QRadioButton;
  QRadioButton* like_ = new QRadioButton;
  QComboBox* decimals_ = new QComboBox;
  QComboBox* dates_ = new QComboBox;
  /// What the dialog showed, against which OK tells the user's changes: one left alone may have been saved meanwhile
  /// by another copy of the program.
  Values shown_{};
};

}  // namespace

QString DateFormat(bool withTime) {
  static constexpr const char* kFormats[] = {"yyyy-MM-dd", "yyyy/MM/dd", "yy-MM-dd",   "yy/MM/dd",
                                             "MM/dd/yyyy", "MM/dd/yy",   "yyyy.MM.dd", "yy.MM.dd"};
  const QString date = kFormats[std::clamp(kDateFormat.Get(), 0, 7)];
  return withTime ? date + " HH:mm:ss" : date;
}

bool AskOptions(QWidget* parent) { return OptionsDialog(parent).exec() == QDialog::Accepted; }

}  // namespace skylarq::db
