#include "viewer/camera/nosepiece_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QSerialPortInfo>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "viewer/calibration/magnification.h"
#include "viewer/camera/nosepiece_service.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq::camera {
namespace {

constexpr int kFewestPositions = 2;
constexpr int kDefaultPositions = 5;
constexpr int kNameColumn = 0;
constexpr int kResolutionColumn = 1;
constexpr int kLongestName = 127;

}  // namespace

NosepieceDialog::NosepieceDialog(Nosepiece& nosepiece, const MagnificationTable& magnifications, QWidget* parent)
    : QDialog(parent),
      nosepiece_(nosepiece),
      magnifications_(magnifications),
      working_(nosepiece.Definition()),
      vendor_(new QComboBox),
      type_(new QComboBox),
      port_(new QComboBox),
      count_(new QSpinBox),
      list_(new QTableWidget) {
  setWindowTitle(Tr("ids_nosepieces"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  vendor_->addItem(QStringLiteral("%1 (%2)").arg(Tr("ids_na"), Tr("ids_dis")), QString());
  for (const NosepieceVendor& vendor : NosepieceVendors()) {
    vendor_->addItem(QString::fromUtf8(vendor.name), QString::fromLatin1(vendor.key));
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
  count_->setValue(working_.positions.empty() ? kDefaultPositions : static_cast<int>(working_.positions.size()));
  form->addRow(Tr("ids_noseslots"), count_);
  layout->addLayout(form);
  list_->setColumnCount(2);
  list_->setHorizontalHeaderLabels({Tr("ids_name"), Tr("ids_res")});
  list_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  layout->addWidget(list_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &NosepieceDialog::Accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(count_, &QSpinBox::valueChanged, this, &NosepieceDialog::ShowPositions);
  connect(list_, &QTableWidget::itemChanged, this, &NosepieceDialog::Rename);
  ShowPositions();
}

void NosepieceDialog::ShowPositions() {
  working_.positions.resize(count_->value());
  NameUnnamedPositions(working_);
  const QSignalBlocker blocker(list_);
  list_->setRowCount(count_->value());
  for (int row = 0; row < count_->value(); ++row) {
    const NosepiecePosition& position = working_.positions[row];
    list_->setItem(row, kNameColumn, new QTableWidgetItem(position.name));
    auto* resolution = new QTableWidgetItem(position.resolution > 0 ? QString::number(position.resolution) : QString());
    resolution->setFlags(resolution->flags() & ~Qt::ItemIsEditable);
    list_->setItem(row, kResolutionColumn, resolution);
  }
}

void NosepieceDialog::Rename(QTableWidgetItem* item) {
  if (item->column() != kNameColumn) return;
  const int row = item->row();
  QString name = item->text().trimmed().left(kLongestName);
  if (name.isEmpty()) name = QStringLiteral("#%1").arg(row + 1);
  const bool taken =
      magnifications_.Exists(name) || std::ranges::any_of(working_.positions, [&](const NosepiecePosition& other) {
        return &other != &working_.positions[row] && other.name == name;
      });
  const QSignalBlocker blocker(list_);
  if (taken) {
    item->setText(working_.positions[row].name);
    return ShowError(Tr("ids_calibratedlgmagnificationexists", name));
  }
  working_.positions[row].name = name;
  item->setText(name);
}

void NosepieceDialog::Accept() {
  working_.vendor = vendor_->currentData().toString().toStdString();
  working_.port = port_->currentText().trimmed();
  working_.electric = type_->currentIndex() == 0;
  if (nosepiece_.Apply(working_)) accept();
}

}  // namespace skylarq::camera
