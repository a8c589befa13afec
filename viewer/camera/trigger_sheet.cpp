#include "viewer/camera/trigger_sheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "viewer/camera/entry_dialogs.h"
#include "viewer/camera/exposure_scale.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/preset_manager.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq::camera {
namespace {

enum Column { kIndexColumn = 0, kExposureColumn = 1, kGainColumn = 2 };

/// "250ms", "3s" or "3s250ms".
QString DelayText(uint32_t ms) {
  constexpr uint32_t kMsPerSecond = 1000;
  if (ms < kMsPerSecond) return QStringLiteral("%1ms").arg(ms);
  if (ms % kMsPerSecond == 0) return QStringLiteral("%1s").arg(ms / kMsPerSecond);
  return QStringLiteral("%1s%2ms").arg(ms / kMsPerSecond).arg(ms % kMsPerSecond);
}

std::optional<QString> AskSequenceName(QWidget* parent, const std::vector<CaptureSequence>& saved,
                                       const QString& previous) {
  QStringList taken;
  for (const CaptureSequence& sequence : saved) taken << sequence.name;
  return AskPresetName(parent, {.taken = taken, .maxLength = kMaxSequenceNameLength, .previous = previous});
}

/// The steps of a sequence in a table: the first row is what the camera does now, the others are edited with a
/// double click.
class SequencePage final : public QWidget {
 public:
  SequencePage(const TriggerSheetSetup& setup, const TriggerOptions& options)
      : setup_(setup), gain_(setup.limits.maxGain != 0), steps_(options.steps) {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    type_ = new QComboBox;
    type_->addItem(Tr("ids_dis"));
    type_->addItem(Tr("ids_plan"));
    if (setup.hardwareSequencer) type_->addItem(Tr("ids_hw"));
    type_->setCurrentIndex(std::min(static_cast<int>(options.mode), type_->count() - 1));
    form->addRow(Tr("ids_sequencetype"), type_);
    count_ = new QSpinBox;
    count_->setRange(0, static_cast<int>(kMaxSequenceSteps));
    auto* preset = new QPushButton(Tr("ids_roipresets"));
    auto* menu = new QMenu(preset);
    preset->setMenu(menu);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(count_, 1);
    countRow->addWidget(preset);
    form->addRow(Tr("ids_sequencecount"), countRow);
    layout->addLayout(form);

    table_ = new QTableWidget(0, gain_ ? 4 : 3);
    QStringList headings{Tr("ids_index"), Tr("ids_expti")};
    if (gain_) headings << Tr("ids_gain");
    headings << Tr("ids_delay");
    table_->setHorizontalHeaderLabels(headings);
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(kIndexColumn, QHeaderView::ResizeToContents);
    layout->addWidget(table_);

    if (!steps_.empty()) steps_.front() = {.delayMs = steps_.front().delayMs};
    Show();
    connect(count_, &QSpinBox::valueChanged, this, [this](int count) {
      steps_.resize(static_cast<size_t>(count));
      Show();
    });
    connect(type_, &QComboBox::currentIndexChanged, this, &SequencePage::Show);
    connect(table_, &QTableWidget::cellDoubleClicked, this, &SequencePage::Edit);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillMenu(*menu); });
  }

  SequenceMode Mode() const { return static_cast<SequenceMode>(type_->currentIndex()); }
  const std::vector<SequenceStep>& Steps() const { return steps_; }

  /// Tells the user what is wrong and shows where; false then.
  bool Check() {
    const std::optional<SequenceRefusal> refusal = CheckSequence(Mode(), steps_, setup_.limits);
    if (!refusal) return true;
    if (refusal->field == SequenceRefusal::Field::Count) {
      count_->setFocus();
    } else {
      table_->setFocus();
      table_->setCurrentCell(static_cast<int>(refusal->step),
                             refusal->field == SequenceRefusal::Field::Gain ? kGainColumn : kExposureColumn);
    }
    ShowInformation(Tr(refusal->key));
    return false;
  }

 private:
  int DelayColumn() const { return gain_ ? 3 : 2; }

  void Show() {
    const QSignalBlocker blocker(count_);
    count_->setValue(static_cast<int>(steps_.size()));
    table_->setRowCount(static_cast<int>(steps_.size()));
    const QColor grey = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
    const QColor normal = QApplication::palette().color(QPalette::Active, QPalette::Text);
    for (int row = 0; row < table_->rowCount(); ++row) {
      const SequenceStep& step = steps_[static_cast<size_t>(row)];
      const auto put = [&](int column, const QString& text, bool dim, Qt::Alignment alignment) {
        auto* item = new QTableWidgetItem(text);
        item->setTextAlignment(alignment | Qt::AlignVCenter);
        item->setForeground(dim ? grey : normal);
        table_->setItem(row, column, item);
      };
      const bool off = Mode() == SequenceMode::Off;
      put(kIndexColumn, QString::number(row + 1), false, Qt::AlignLeft);
      const QString exposure = row == 0          ? Tr("ids_current")
                               : step.exposureUs ? FormatExposureTime(step.exposureUs)
                                                 : QString();
      put(kExposureColumn, exposure, off || row == 0, Qt::AlignRight);
      if (gain_) {
        const QString gain = row == 0 ? Tr("ids_current") : step.gain ? QString::number(step.gain) : QString();
        put(kGainColumn, gain, off || row == 0, Qt::AlignRight);
      }
      put(DelayColumn(), step.delayMs ? DelayText(step.delayMs) : QString(), off || Mode() == SequenceMode::Hardware,
          Qt::AlignRight);
    }
  }

  void Edit(int row, int column) {
    if (row < 0 || row >= static_cast<int>(steps_.size())) return;
    SequenceStep& step = steps_[static_cast<size_t>(row)];
    if (column == kExposureColumn && row > 0) {
      unsigned current = 0;
      setup_.camera.get_RealExpoTime(&current);
      const uint32_t start = step.exposureUs ? step.exposureUs : current;
      if (const auto time =
              AskExposureTime(this, setup_.limits.minExposureUs, setup_.limits.maxExposureUs,
                              std::clamp(start, setup_.limits.minExposureUs, setup_.limits.maxExposureUs))) {
        step.exposureUs = *time;
      }
    } else if (gain_ && column == kGainColumn && row > 0) {
      unsigned short current = 0;
      setup_.camera.get_ExpoAGain(&current);
      const int64_t start = step.gain ? step.gain : current;
      if (const auto gain = AskGain(this, setup_.limits.minGain, setup_.limits.maxGain,
                                    std::clamp<int64_t>(start, setup_.limits.minGain, setup_.limits.maxGain))) {
        step.gain = static_cast<uint32_t>(*gain);
      }
    } else if (column == DelayColumn()) {
      if (const auto delay = AskDelay(this, step.delayMs)) step.delayMs = *delay;
    }
    Show();
  }

  void FillMenu(QMenu& menu) {
    menu.clear();
    std::vector<CaptureSequence> saved = LoadSavedSequences();
    menu.addAction(Tr("ids_presetsave"), this, [this] { Save(); })->setEnabled(saved.size() < kMaxSavedSequences);
    menu.addAction(Tr("ids_presetmanage"), this, [this] { Manage(); })->setEnabled(!saved.empty());
    if (!saved.empty()) menu.addSeparator();
    for (CaptureSequence& sequence : saved) {
      QString text = sequence.name;
      menu.addAction(text.replace(u'&', QStringLiteral("&&")), this, [this, steps = std::move(sequence.steps)] {
        steps_ = steps;
        if (!steps_.empty()) steps_.front() = {.delayMs = steps_.front().delayMs};
        Show();
      });
    }
  }

  void Save() {
    std::vector<CaptureSequence> saved = LoadSavedSequences();
    if (saved.size() >= kMaxSavedSequences) return;
    if (steps_.empty()) {
      count_->setFocus();
      return ShowInformation(Tr("ids_inputv"));
    }
    if (!Check()) return;
    const std::optional<QString> name = AskSequenceName(this, saved, {});
    if (!name) return;
    saved.push_back({*name, steps_});
    StoreSavedSequences(saved);
  }

  void Manage() {
    std::vector<CaptureSequence> copy = LoadSavedSequences();
    ManagedList list = ManagedEntries(
        copy, [](const CaptureSequence& sequence) { return sequence.name; },
        [this, &copy](const QString& current) { return AskSequenceName(this, copy, current); });
    list.errorText = [](int) { return QString(); };
    if (RunListManager(this, Tr("ids_presetmanagement"), list)) StoreSavedSequences(copy);
  }

  const TriggerSheetSetup& setup_;
  const bool gain_;
  std::vector<SequenceStep> steps_;
  QComboBox* type_;
  QSpinBox* count_;
  QTableWidget* table_;
};

}  // namespace

bool RunTriggerSheet(QWidget* parent, const TriggerSheetSetup& setup, TriggerOptions& options) {
  QDialog dialog(parent);
  dialog.setWindowTitle(Tr("ids_triggeroptions"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* tabs = new QTabWidget;
  auto* sequence = new SequencePage(setup, options);
  tabs->addTab(sequence, Tr("ids_squ"));
  QCheckBox* mix = nullptr;
  if (setup.mixSupported) {
    auto* advanced = new QWidget;
    auto* column = new QVBoxLayout(advanced);
    mix = new QCheckBox(Tr("ids_alwayssoftware"));
    mix->setChecked(options.mix);
    column->addWidget(mix);
    column->addStretch();
    tabs->addTab(advanced, Tr("ids_adv"));
  }
  layout->addWidget(tabs);
  QDialogButtonBox* buttons = MakeDialogButtons(dialog);
  layout->addWidget(buttons);
  // OK checks the sequence first; a refusal keeps the sheet open on it.
  QObject::disconnect(buttons, &QDialogButtonBox::accepted, &dialog, nullptr);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    tabs->setCurrentWidget(sequence);
    if (sequence->Check()) dialog.accept();
  });
  dialog.resize(dialog.sizeHint().expandedTo(QSize(420, 360)));
  if (dialog.exec() != QDialog::Accepted) return false;
  options.mode = sequence->Mode();
  options.steps = sequence->Steps();
  if (mix) options.mix = mix->isChecked();
  StoreCurrentSequence(setup.model, options.steps);
  return true;
}

}  // namespace skylarq::camera
