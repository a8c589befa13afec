#include "viewer/camera/nosepiece_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <span>

#include "viewer/calibration/magnification.h"
#include "viewer/calibration/options_store.h"
#include "viewer/calibration/units.h"
#include "viewer/camera/nosepiece_service.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/options/calibration_dialog.h"
#include "viewer/view/image_window.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/pending_changes.h"
#include "viewer/widgets/range_spin_box.h"

namespace skylarq::camera {
namespace {

constexpr int kFewestPositions = 2;
constexpr int kDefaultPositions = 5;
constexpr int kNameColumn = 0;
constexpr int kResolutionColumn = 1;
constexpr int kLongestName = 127;
constexpr int kSmallestWidth = 460;

}  // namespace

NosepieceDialog::NosepieceDialog(Shell& shell, QWidget* parent)
    : QDialog(parent),
      shell_(shell),
      nosepiece_(&shell.Service<Nosepiece>()),
      magnifications_(shell.Service<OptionsStore>().Magnifications()),
      working_(nosepiece_->Definition()),
      calibrate_(new QPushButton(Tr("ids_cmdcalibrate"))),
      vendor_(new QComboBox),
      type_(new QComboBox),
      port_(new QComboBox),
      count_(new RangeSpinBox),
      list_(new QTableWidget) {
  setWindowTitle(Tr("ids_nosepieces"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  vendor_->addItem(QStringLiteral("%1 (%2)").arg(Tr("ids_na"), Tr("ids_dis")), QString());
  for (const NosepieceVendor& vendor : NosepieceVendors()) {
    vendor_->addItem(NosepieceVendorName(vendor, langpak::CurrentLanguage()), QString::fromLatin1(vendor.key));
  }
  vendor_->setCurrentIndex(std::max(vendor_->findData(QString::fromStdString(working_.vendor)), 0));
  form->addRow(Tr("ids_nosevendor"), vendor_);
  type_->addItems({Tr("ids_elc"), Tr("ids_mau")});
  type_->setCurrentIndex(working_.electric ? 0 : 1);
  form->addRow(Tr("ids_nosetype"), type_);
  // The ports that the system lists, and any other path typed in, such as a link to a device.
  port_->setEditable(true);
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) port_->addItem(info.systemLocation());
  if (!working_.port.isEmpty()) {
    const int found = port_->findText(working_.port, Qt::MatchExactly);
    if (found < 0) port_->addItem(working_.port);
    port_->setCurrentIndex(found < 0 ? port_->count() - 1 : found);
  }
  form->addRow(Tr("ids_noseport"), port_);
  count_->setRange(kFewestPositions, kMaxNosepiecePositions);
  objection_ = TypedNumberObjection(*count_);
  count_->setValue(working_.positions.empty() ? kDefaultPositions : static_cast<int>(working_.positions.size()));
  form->addRow(Tr("ids_noseslots"), count_);
  layout->addLayout(form);
  list_->setColumnCount(2);
  list_->setHorizontalHeaderLabels({Tr("ids_name"), Tr("ids_res")});
  list_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(list_);
  calibrate_->setAutoDefault(false);
  auto* listButtons = new QHBoxLayout;
  listButtons->addStretch(1);
  listButtons->addWidget(calibrate_);
  layout->addLayout(listButtons);
  QDialogButtonBox* buttons = MakeDialogButtons(*this);
  layout->addWidget(buttons);
  // OK closes the dialog only once the nosepiece has taken the positions.
  disconnect(buttons, &QDialogButtonBox::accepted, this, nullptr);
  connect(buttons, &QDialogButtonBox::accepted, this, &NosepieceDialog::Accept);
  connect(count_, &QSpinBox::valueChanged, this, &NosepieceDialog::ShowPositions);
  connect(list_, &QTableWidget::itemChanged, this, &NosepieceDialog::Rename);
  connect(list_, &QTableWidget::itemSelectionChanged, this, &NosepieceDialog::UpdateCalibrate);
  connect(calibrate_, &QPushButton::clicked, this, &NosepieceDialog::Calibrate);
  // Whether there is live video to draw on changes while the dialog is open.
  connect(&shell, &Shell::WindowAdded, this, &NosepieceDialog::UpdateCalibrate);
  connect(&shell, &Shell::WindowClosing, this,
          [this] { QTimer::singleShot(0, this, &NosepieceDialog::UpdateCalibrate); });
  // Whatever the dialog was left by, its working copy goes with it.
  connect(this, &QDialog::finished, this, [this] {
    EndCalibration();
    if (nosepiece_) nosepiece_->SetEditing(false);
  });
  // The objective in use may still be calibrated from the menu meanwhile: the copy takes that in, so that OK keeps
  // it.
  connect(nosepiece_, &Nosepiece::Calibrated, this, [this](int index) {
    const std::vector<NosepiecePosition>& saved = nosepiece_->Definition().positions;
    if (index >= static_cast<int>(working_.positions.size()) || working_.positions[index].name != saved[index].name) {
      return;
    }
    working_.positions[index].resolution = saved[index].resolution;
    working_.positions[index].unit = saved[index].unit;
    ShowResolution(index);
  });
  nosepiece_->SetEditing(true);
  ShowPositions();
  // Wide enough for the resolutions in full.
  resize(std::max(sizeHint().width(), kSmallestWidth), sizeHint().height());
}

// A calibration still open writes nowhere once the dialog is gone.
NosepieceDialog::~NosepieceDialog() {
  if (nosepiece_) nosepiece_->SetEditing(false);
}

CalibrationDialog* NosepieceDialog::Calibration() const { return calibration_; }

void NosepieceDialog::ShowPositions() {
  // The objectives past the number shown stay till OK: on the way to 25 the box takes 2, and a number taken back
  // brings them back as they were.
  if (working_.positions.size() < static_cast<size_t>(count_->value())) working_.positions.resize(count_->value());
  NameUnnamedPositions(working_);
  const QSignalBlocker blocker(list_);
  list_->setRowCount(count_->value());
  for (int row = 0; row < count_->value(); ++row) {
    list_->setItem(row, kNameColumn, new QTableWidgetItem(working_.positions[row].name));
    ShowResolution(row);
  }
  // An objective that is no longer there takes no calibration.
  if (calibrating_ >= count_->value()) EndCalibration();
  UpdateCalibrate();
}

void NosepieceDialog::ShowResolution(int row) {
  const double resolution = working_.positions[row].resolution;
  // With the decimals of every other resolution the viewer shows.
  auto* item = new QTableWidgetItem(resolution > 0 ? FormatDecimals(resolution) : QString());
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  const QSignalBlocker blocker(list_);
  list_->setItem(row, kResolutionColumn, item);
}

void NosepieceDialog::UpdateCalibrate() {
  calibrate_->setEnabled(list_->selectionModel()->selectedRows().size() == 1 && shell_.LiveWindow());
}

void NosepieceDialog::Calibrate() {
  const QModelIndexList rows = list_->selectionModel()->selectedRows();
  auto* live = dynamic_cast<ImageWindow*>(shell_.LiveWindow());
  if (rows.size() != 1 || !live) return;
  shell_.ActivateWindow(*live);
  // A calibration already open on the live video goes on.
  CalibrationDialog* calibration = StartCalibration(shell_, shell_.Service<OptionsStore>(), *live);
  if (!calibration) return;
  EndCalibration();
  calibrating_ = rows.front().row();
  calibration_ = calibration;
  calibration_->TakeObjective(working_.positions[calibrating_].name,
                              [dialog = QPointer(this), row = calibrating_](double resolution, const QString& unit) {
                                if (!dialog || row >= static_cast<int>(dialog->working_.positions.size())) return;
                                dialog->working_.positions[row].resolution = resolution;
                                dialog->working_.positions[row].unit = unit;
                                dialog->ShowResolution(row);
                              });
}

void NosepieceDialog::EndCalibration() {
  calibrating_ = -1;
  if (CalibrationDialog* calibration = calibration_.data()) {
    calibration_.clear();
    calibration->reject();
  }
}

void NosepieceDialog::Rename(QTableWidgetItem* item) {
  if (item->column() != kNameColumn) return;
  const int row = item->row();
  QString name = item->text().trimmed().left(kLongestName);
  if (name.isEmpty()) name = QStringLiteral("#%1").arg(row + 1);
  // Only the objectives shown are in the definition being edited; those left out past them stay only as long as the
  // number is being typed.
  const auto shown = std::span(working_.positions).first(std::min<size_t>(count_->value(), working_.positions.size()));
  const bool taken = magnifications_.Exists(name) || std::ranges::any_of(shown, [&](const NosepiecePosition& other) {
                       return &other != &working_.positions[row] && other.name == name;
                     });
  const QSignalBlocker blocker(list_);
  if (taken) {
    item->setText(working_.positions[row].name);
    return ShowError(Tr("ids_calibratedlgmagnificationexists", name));
  }
  working_.positions[row].name = name;
  item->setText(name);
  // One left out that has the name comes back as a position that was never there.
  for (NosepiecePosition& left : std::span(working_.positions).subspan(shown.size())) {
    if (left.name == name) left = {};
  }
}

void NosepieceDialog::Accept() {
  if (const QString why = objection_(); !why.isEmpty() || !count_->hasAcceptableInput()) {
    count_->setFocus();
    ShowInformation(why.isEmpty() ? Tr("ids_integerinvalid") : why);
    return;
  }
  working_.positions.resize(count_->value());
  working_.vendor = vendor_->currentData().toString().toStdString();
  working_.port = port_->currentText().trimmed();
  working_.electric = type_->currentIndex() == 0;
  if (nosepiece_ && nosepiece_->Apply(working_)) accept();
}

}  // namespace skylarq::camera
