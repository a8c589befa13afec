#include "viewer/options/calibration_dialog.h"

#include <QActionGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <algorithm>

#include "viewer/base/fixed_number.h"
#include "viewer/base/zoom.h"

#include "viewer/calibration/calibration.h"
#include "viewer/calibration/options_store.h"
#include "viewer/document/image_document.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/options/calibration_line.h"
#include "viewer/options/option_dialogs.h"
#include "viewer/view/image_canvas.h"
#include "viewer/view/image_window.h"
#include "viewer/view/live_window.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/messages.h"

namespace skylarq {

int CalibrationUnitItem(int currentUnit, int items) {
  // Without a calibrated unit in use, the dialog offers the unit chosen last, micrometres at first.
  const int lastChosen = kCalibrationDialogUnit.Get();
  const int unit = currentUnit >= 1 ? currentUnit : lastChosen >= 1 ? lastChosen : kCalibrationDialogUnit.Default();
  return std::clamp(unit - 1, 0, items - 1);
}
namespace {

/// The drawn line and the length typed for it are shown to the thousandth.
constexpr int kLineDecimals = 3;

/// The pictures that a calibration scales at once: images and the results of live stitching and extended depth of
/// field. Video, and the frames of a recorded sequence, take their scale from the current magnification.
bool CalibratesAtOnce(const ImageWindow* window) {
  if (!window || !window->Document()) return false;
  const FrameKind kind = window->Document()->Kind();
  return kind == FrameKind::Image || kind == FrameKind::LiveStitch || kind == FrameKind::LiveEdf;
}

/// What a view shows that decides whether a line drawn on it can calibrate.
struct CalibrationView {
  bool live = false;  ///< video, whose frames come at the capture's size and binning
  Zoom zoom{};
  bool fullSize = true;  ///< the capture is at the camera's largest resolution
  double sampling = 1;
  int binning = 1;
};

/// Why a calibration of such a view may not start: nothing, a question (`ask`) whose No cancels it, or a refusal.
struct CalibrationCheck {
  QString text;
  bool ask = false;
};

/// Zoom, size and binning as they stand; a live window without its session yet shows nothing to draw on.
CalibrationView ViewOf(const ImageWindow& window) {
  CalibrationView view{.live = !IsStillKind(window.Document()->Kind()), .zoom = window.Canvas().View().GetZoom()};
  const auto* live = qobject_cast<const LiveWindow*>(&window);
  if (!view.live || !live || !live->Session()) return view;
  const kavrel::VideoGeometry& geometry = live->Session()->Geometry();
  QSize largest(0, 0);
  for (const QSize size : live->Session()->Source().Resolutions()) largest = largest.expandedTo(size);
  view.fullSize = largest.isEmpty() || geometry.sensor == largest;
  view.sampling = geometry.sampling;
  view.binning = geometry.binning;
  return view;
}

CalibrationCheck CheckCalibration(const CalibrationView& view) {
  constexpr Zoom kActualSize{1, 1};
  if (!view.live) {
    return view.zoom < kActualSize ? CalibrationCheck{Tr("ids_videozoomfloat", ZoomText(view.zoom)), true}
                                   : CalibrationCheck{};
  }
  // Pixels of a smaller or binned capture are not those that the magnification's resolution counts.
  if (!view.fullSize) return {Tr("ids_videocalibratemax1")};
  if (view.sampling > 1 || view.binning > 1) return {Tr("ids_calibratebin")};
  return view.zoom < kActualSize ? CalibrationCheck{Tr("ids_videozoomint"), true} : CalibrationCheck{};
}

}  // namespace

CalibrationDialog* StartCalibration(Shell& shell, OptionsStore& store, ImageWindow& window) {
  if (CalibrationDialog* open = CalibrationDialog::Of(shell, window)) {
    open->raise();
    open->activateWindow();
    return nullptr;
  }
  if (!window.Document()) return nullptr;
  // The window may close, with its camera, while the user reads the question.
  const QPointer<ImageWindow> guard(&window);
  if (const CalibrationCheck check = CheckCalibration(ViewOf(window)); !check.text.isEmpty()) {
    if (!check.ask) {
      ShowWarning(check.text);
      return nullptr;
    }
    if (!Confirm(check.text) || !guard) return nullptr;
  }
  auto* dialog = new CalibrationDialog(shell, store, window);
  dialog->show();
  return dialog;
}

CalibrationDialog::CalibrationDialog(Shell& shell, OptionsStore& store, ImageWindow& window)
    : QDialog(shell.MainWindow()), shell_(shell), store_(store), window_(&window) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(PlainText(Tr("ids_cmdcalibrate")));
  name_ = MakeMagnificationNameBox(this);
  name_->setCurrentIndex(-1);
  // With an objective of the nosepiece in use, the calibration is that objective's.
  const CurrentMagnification::Objectives& objectives = shell.Service<CurrentMagnification>().GetObjectives();
  if (objectives.InUse()) {
    name_->setEditText(objectives.names[objectives.current]);
  }
  length_ = new QLineEdit(this);
  length_->setObjectName("length");
  unit_ = new QComboBox(this);
  unit_->setObjectName("unit");
  FillUnitCombo(*unit_, store.Units());
  unit_->setCurrentIndex(CalibrationUnitItem(store.Units().currentUnit, unit_->count()));
  pixelText_ = new QLineEdit(this);
  pixelText_->setObjectName("pixels");
  pixelText_->setReadOnly(true);
  resolutionText_ = new QLineEdit(this);
  resolutionText_->setReadOnly(true);
  auto* lengthRow = new QHBoxLayout;
  lengthRow->addWidget(length_, 1);
  lengthRow->addWidget(unit_);
  ends_ = new QPushButton(Tr("ids_endpoint"), this);
  ends_->setObjectName("endpoint");
  ends_->setAutoDefault(false);
  auto* endMenu = new QMenu(ends_);
  auto* endGroup = new QActionGroup(endMenu);
  for (const auto& [text, bars] : {std::pair{"ids_endnormal", false}, {"ids_endh", true}}) {
    QAction* action = endMenu->addAction(Tr(text));
    action->setCheckable(true);
    action->setChecked(bars == CalibrationEndsAreBars());
    endGroup->addAction(action);
    connect(action, &QAction::triggered, this, [this, bars] {
      kCalibrationEndStyle.Set(bars ? 1 : 0);
      if (CalibrationLine* line = Line()) line->barEnds = bars;
      if (window_) window_->Canvas().viewport()->update();
    });
  }
  ends_->setMenu(endMenu);
  auto* form = new QFormLayout(this);
  form->addRow(new QLabel(Tr("ids_calibratehint")));
  form->addRow(Tr("ids_magnification"), name_);
  form->addRow(Tr("ids_actuallength"), lengthRow);
  form->addRow(Tr("ids_pixel"), pixelText_);
  form->addRow(Tr("ids_pixelpermetre"), resolutionText_);
  QDialogButtonBox* buttons =
      MakeDialogButtons(*this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply);
  apply_ = buttons->button(QDialogButtonBox::Apply);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  connect(apply_, &QPushButton::clicked, this, &CalibrationDialog::Apply);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(ends_);
  bottom->addStretch(1);
  bottom->addWidget(buttons);
  form->addRow(bottom);
  apply_->setVisible(CalibratesAtOnce(&window));

  const auto recompute = [this] { ComputeResolution(); };
  connect(length_, &QLineEdit::textChanged, this, recompute);
  connect(unit_, &QComboBox::currentIndexChanged, this, recompute);
  connect(name_, &QComboBox::currentTextChanged, this, recompute);
  connect(&store, &OptionsStore::UnitsChanged, this, &CalibrationDialog::RefillUnits);

  ComputeResolution();
  connect(this, &QDialog::finished, this, &CalibrationDialog::GiveBackTool);
  if (shell.ActiveTool() == kCalibrationTool) {
    // Another calibration is open on another window, and keeps what it drew.
    const auto others = shell.MainWindow()->findChildren<CalibrationDialog*>();
    const auto other = std::ranges::find_if(
        others, [this](const CalibrationDialog* dialog) { return dialog != this && dialog->isOpen_; });
    previousTool_ = other != others.end() ? (*other)->previousTool_ : QString();
    shell.RemakeTool(window);
  } else {
    previousTool_ = shell.ActiveTool();
    shell.ChooseTool(kCalibrationTool);
  }
}

CalibrationDialog* CalibrationDialog::Of(Shell& shell, const ImageWindow& window) {
  for (CalibrationDialog* dialog : shell.MainWindow()->findChildren<CalibrationDialog*>()) {
    if (dialog->isOpen_ && dialog->window_ == &window) return dialog;
  }
  return nullptr;
}

std::unique_ptr<CalibrationLine> CalibrationDialog::MakeLine() {
  auto line = std::make_unique<CalibrationLine>();
  line->barEnds = CalibrationEndsAreBars();
  line->label = LineLabel();
  line->changed = [dialog = QPointer(this)](QPointF from, QPointF to) {
    if (dialog) dialog->SetMeasuredLine(from, to);
  };
  return line;
}

CalibrationLine* CalibrationDialog::Line() const {
  return window_ ? dynamic_cast<CalibrationLine*>(window_->Canvas().Tool().get()) : nullptr;
}

void CalibrationDialog::GiveBackTool() {
  isOpen_ = false;
  const auto others = shell_.MainWindow()->findChildren<CalibrationDialog*>();
  const bool isLast = std::ranges::none_of(others, [](const CalibrationDialog* dialog) { return dialog->isOpen_; });
  if (isLast && shell_.ActiveTool() == kCalibrationTool) {
    shell_.ChooseTool(previousTool_.isEmpty() ? shell_.Tools().front().id : previousTool_);
  } else if (window_ && shell_.ActiveTool() == kCalibrationTool) {
    shell_.RemakeTool(*window_);  // the other windows keep their lines
  }
}

std::unique_ptr<Overlay> MakeCalibrationLine(ToolContext& context) {
  CalibrationDialog* dialog = CalibrationDialog::Of(context.shell, context.window);
  return dialog ? dialog->MakeLine() : nullptr;
}

ImageWindow* CalibrationDialog::Window() const { return window_; }

void CalibrationDialog::RefillUnits() {
  // The list holds rows of the table: once units are added or removed, the same rows may be other units. The unit
  // chosen stays chosen, found by its symbol; one that is gone leaves none chosen.
  const QString symbol = unit_->currentIndex() >= 0 ? unitSymbol_ : QString();
  {
    const QSignalBlocker blocker(unit_);
    FillUnitCombo(*unit_, store_.Units());
    unit_->setCurrentIndex(-1);
    for (int i = 0; i < unit_->count() && !symbol.isEmpty(); ++i) {
      if (store_.Units().rows[unit_->itemData(i).toInt()].symbol == symbol) unit_->setCurrentIndex(i);
    }
  }
  ComputeResolution();
}

void CalibrationDialog::TakeObjective(const QString& name, ObjectiveStore store) {
  objectiveStore_ = std::move(store);
  name_->setEditText(name);
  name_->setEnabled(false);
  ComputeResolution();
}

void CalibrationDialog::SetMeasuredLine(QPointF from, QPointF to) {
  pixels_ = std::hypot(from.x() - to.x(), from.y() - to.y());
  pixelText_->setText(FixedNumber(pixels_, kLineDecimals));
  ComputeResolution();
}

QString CalibrationDialog::LineLabel() const {
  if (unit_->currentIndex() < 0) return {};
  QString pixels = FixedNumber(pixels_, kLineDecimals) + ' ' + Tr("ids_calibratedlgpixels");
  // Until a length is typed there is none to show, rather than a length of nought.
  const std::optional<double> length = ParseWholeNumber(length_->text());
  if (!length) return pixels;
  return pixels + ", " + FixedNumber(*length, kLineDecimals) + ' ' +
         store_.Units().rows[unit_->currentData().toInt()].abbreviation;
}

double CalibrationDialog::ComputeResolution() {
  ok_->setEnabled(false);
  apply_->setEnabled(false);
  if (CalibrationLine* line = Line()) {
    line->label = LineLabel();
    window_->Canvas().viewport()->update();
  }
  if (unit_->currentIndex() < 0) {
    resolutionText_->clear();
    return -1;
  }
  kCalibrationDialogUnit.Set(unit_->currentIndex() + 1);
  unitSymbol_ = store_.Units().rows[unit_->currentData().toInt()].symbol;
  const CalibrationResult result =
      ComputeCalibration(pixels_, length_->text(), store_.Units().rows[unit_->currentData().toInt()].ratio);
  if (result.resolution <= 0) {
    resolutionText_->setText(*result.error ? Tr(result.error) : QString());
    return -1;
  }
  resolutionText_->setText(FormatDecimals(result.resolution));
  ok_->setEnabled(!NormalizeMagnificationName(name_->currentText()).isEmpty());
  apply_->setEnabled(true);
  return result.resolution;
}

void CalibrationDialog::Apply() {
  const double resolution = ComputeResolution();
  if (resolution > 0 && CalibratesAtOnce(window_)) window_->Document()->SetResolution(resolution);
}

void CalibrationDialog::accept() {
  const QString name = NormalizeMagnificationName(name_->currentText());
  if (name.isEmpty()) {
    name_->setFocus();
    ShowError(Tr("ids_calibratedlgmagnification"));
    return;
  }
  // An objective keeps the name its nosepiece gave it; only a new magnification must fit the table.
  if (objectiveStore_) {
    const double resolution = ComputeResolution();
    if (resolution <= 0) return;
    objectiveStore_(resolution, store_.Units().rows[unit_->currentData().toInt()].symbol);
    return QDialog::accept();
  }
  const CurrentMagnification::Objectives& objectives = shell_.Service<CurrentMagnification>().GetObjectives();
  if (objectives.calibrate && objectives.InUse() &&
      NormalizeMagnificationName(objectives.names[objectives.current]) == name) {
    const double resolution = ComputeResolution();
    if (resolution <= 0) return;
    objectives.calibrate(objectives.current, resolution, store_.Units().rows[unit_->currentData().toInt()].symbol);
    if (CalibratesAtOnce(window_)) window_->Document()->SetResolution(resolution, name);
    return QDialog::accept();
  }
  if (name.size() > kMaxMagnificationName) {
    name_->setFocus();
    ShowError(Tr("ids_calibratedlgmagnification"));
    return;
  }
  if (store_.Magnifications().Exists(name)) {
    name_->setFocus();
    ShowError(Tr("ids_calibratedlgmagnificationexists", name));
    return;
  }
  const double resolution = ComputeResolution();
  if (resolution <= 0) return;
  MagnificationTable table = store_.Magnifications();
  // A full table takes no new entry, which the user is told; the picture is calibrated all the same.
  if (table.Add({name, resolution, store_.Units().rows[unit_->currentData().toInt()].symbol})) {
    // The new magnification takes over from the objective in use.
    if (const auto choose = objectives.choose; choose && objectives.current >= 0) choose(-1);
    store_.SetMagnifications(table);
  } else {
    ShowError(Tr("ids_magtablefull"));
  }
  if (CalibratesAtOnce(window_)) window_->Document()->SetResolution(resolution, name);
  QDialog::accept();
}

}  // namespace skylarq
