/*
 * Asks for the zoom and font weight of an export and shows the size that results. The dialog
 * starts from the stored options, and Options reads the controls afresh each time, for the
 * display, for storing and for the caller. Only accepting stores them. AskExportOptions runs the
 * dialog, and MeasureExportOptions decides whether to ask at all.
 */
#include "viewer/widgets/export_options_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq {
namespace {

constexpr int kZoomTick = 25;
constexpr int kDefaultZoom = 100;
constexpr int kDefaultWeight = 1;

}  // namespace

ExportOptionsDialog::ExportOptionsDialog(ExportDrawing drawing, int imageHeight, QWidget* parent)
    : QDialog(parent), drawing_(drawing), base_(ExportBase(drawing, imageHeight)) {
  setObjectName(QStringLiteral("exportOptions"));
  setWindowTitle(Tr("ids_exportoptions"));
  const ExportOptions stored = StoredExportOptions(drawing, imageHeight);
  zoom_ = new QSlider(Qt::Horizontal, this);
  zoom_->setRange(kExportZoomMin, kExportZoomMax);
  zoom_->setTickInterval(kZoomTick);
  // A page step moves by one tick mark, for example from 100 to 125 if the range allows it.
  zoom_->setPageStep(kZoomTick);
  zoom_->setTickPosition(QSlider::TicksBelow);
  zoom_->setValue(stored.zoom);
  result_ = new QLabel(this);
  weight_ = new QComboBox(this);
  // The order matters: the item's index is the weight that Options returns, and kDefaultWeight 1
  // means the bold entry.
  for (const char* key : {"ids_fontweightnormal", "ids_fontweightbold", "ids_fontweightheavy"})
    weight_->addItem(Tr(key));
  weight_->setCurrentIndex(stored.weight);

  auto* zoomRow = new QHBoxLayout;
  zoomRow->addWidget(new QLabel(QStringLiteral("%1%").arg(kExportZoomMin), this));
  zoomRow->addWidget(zoom_, 1);
  zoomRow->addWidget(new QLabel(QStringLiteral("%1%").arg(kExportZoomMax), this));
  auto* form = new QFormLayout;
  // Measurement texts show the base and the resulting font size as numbers; other drawings show a
  // percentage alone.
  if (drawing == ExportDrawing::MeasureTexts) {
    form->addRow(Tr("ids_exportbasesize"), new QLabel(QString::number(base_), this));
    form->addRow(Tr("ids_exportfontsize"), result_);
  } else {
    form->addRow(Tr("ids_exportmarksize"), result_);
  }
  form->addRow(Tr("ids_exportweight"), weight_);

  auto* defaults = new QPushButton(Tr("ids_defaults"), this);
  QDialogButtonBox* buttons = MakeDialogButtons(*this);
  // A button with the reset role neither accepts nor rejects, so the dialog stays open.
  buttons->addButton(defaults, QDialogButtonBox::ResetRole);
  connect(defaults, &QPushButton::clicked, this, [this] {
    // Changes the controls only; cancelling afterwards still leaves the stored options alone. The
    // slider's signal refreshes the result.
    zoom_->setValue(kDefaultZoom);
    weight_->setCurrentIndex(kDefaultWeight);
  });
  connect(zoom_, &QSlider::valueChanged, this, &ExportOptionsDialog::ShowResult);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(zoomRow);
  layout->addLayout(form);
  layout->addWidget(buttons);
  // The slider got its value before the connection was made, so the first result has to be shown
  // by hand.
  ShowResult();
}

ExportOptions ExportOptionsDialog::Options() const {
  return {.base = base_, .zoom = zoom_->value(), .weight = weight_->currentIndex()};
}

void ExportOptionsDialog::accept() {
  // Stores before closing, while a cancelled dialog never gets here.
  StoreExportOptions(drawing_, Options());
  QDialog::accept();
}

void ExportOptionsDialog::ShowResult() {
  const int result = Options().Result();
  result_->setText(drawing_ == ExportDrawing::MeasureTexts ? QString::number(result)
                                                           : QStringLiteral("%1%").arg(result));
}

std::optional<ExportOptions> AskExportOptions(ExportDrawing drawing, int imageHeight, QWidget* parent) {
  ExportOptionsDialog dialog(drawing, imageHeight, parent);
  // No value means that the user cancelled, which a caller must keep apart from options left
  // unchanged.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Options();
}

std::optional<ExportOptions> MeasureExportOptions(int imageHeight, bool hasObjects, QWidget* parent) {
  // Without objects, or with the question switched off, the stored options are returned at once,
  // so the result is empty only after a cancelled dialog.
  if (hasObjects && kShowExportOptions.Get()) return AskExportOptions(ExportDrawing::MeasureTexts, imageHeight, parent);
  return StoredExportOptions(ExportDrawing::MeasureTexts, imageHeight);
}

}  // namespace skylarq
