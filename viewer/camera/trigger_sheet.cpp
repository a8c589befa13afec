#include "viewer/camera/trigger_sheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "viewer/camera/entry_dialogs.h"
#include "viewer/camera/exposure_scale.h"
#include "viewer/camera/preset_manager.h"
#include "viewer/camera/trigger_pages.h"
#include "viewer/document/live_session.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq::camera {
namespace {

enum Column { kIndexColumn = 0, kExposureColumn = 1, kGainColumn = 2 };
/// The size that the sheet opens at, unless its pages ask for more.
constexpr QSize kSmallestSheet(460, 400);
/// The largest number of three digits, which the count box takes as typed.
constexpr int kCountDigitsLimit = 999;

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
class SequencePage final : public TriggerPage {
 public:
  explicit SequencePage(const TriggerSheetSetup& setup)
      : setup_(setup), gain_(setup.limits.maxGain != 0), mode_(setup.mode), current_(setup.steps), steps_(setup.steps) {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    type_ = new QComboBox;
    type_->addItem(Tr("ids_dis"));
    type_->addItem(Tr("ids_plan"));
    if (setup.probes.sequencer) type_->addItem(Tr("ids_hw"));
    type_->setCurrentIndex(std::min(static_cast<int>(mode_), type_->count() - 1));
    form->addRow(Tr("ids_sequencetype"), type_);
    count_ = new QSpinBox;
    // Three digits may be typed, so that a count beyond the longest sequence is told of rather than cut short.
    count_->setRange(0, kCountDigitsLimit);
    count_->setAccessibleName(Tr("ids_sequencecount"));
    // The rows follow the count once it is entered, on Return or when the box loses the focus: a count typed digit
    // by digit would drop the steps beyond its first digit on the way.
    count_->setKeyboardTracking(false);
    auto* preset = new QPushButton(Tr("ids_roipresets"));
    auto* menu = new QMenu(preset);
    preset->setMenu(menu);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(count_, 1);
    countRow->addWidget(preset);
    form->addRow(Tr("ids_sequencecount"), countRow);
    layout->addLayout(form);

    table_ = new QTableWidget(0, DelayColumn() + 1);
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
    if (!current_.empty()) current_.front() = steps_.front();
    Show();
    WatchFields();
    connect(count_, &QSpinBox::valueChanged, this, [this](int count) {
      // Beyond the longest sequence, as left in the box, the steps stay as they are and the box keeps the count, which
      // OK then refuses.
      if (count > static_cast<int>(kMaxSequenceSteps)) return;
      steps_.resize(static_cast<size_t>(count));
      Show();
    });
    count_->installEventFilter(this);
    if (auto* edit = count_->findChild<QLineEdit*>()) edit->installEventFilter(this);
    connect(type_, &QComboBox::currentIndexChanged, this, &SequencePage::Show);
    connect(table_, &QTableWidget::cellDoubleClicked, this, &SequencePage::Edit);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillMenu(*menu); });
  }

  SequenceMode Mode() const { return static_cast<SequenceMode>(type_->currentIndex()); }

  /// Return in the count box enters the count, as leaving the box does, and says what is wrong with it; it does not
  /// press the sheet's OK.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return TriggerPage::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return TriggerPage::eventFilter(watched, event);
    EnterCount();
    return true;
  }

  /// Takes the count as it stands in the box, or says what is wrong with it.
  bool EnterCount() {
    bool isNumber = false;
    const unsigned count = count_->cleanText().trimmed().toUInt(&isNumber);
    if (isNumber && count <= kMaxSequenceSteps) {
      count_->interpretText();
      return true;
    }
    count_->setFocus();
    ShowInformation(Tr(isNumber ? "ids_outofrange" : "ids_integerinvalid"));
    return false;
  }

  bool Apply() override {
    if (!Check()) return false;
    const SequenceMode mode = Mode();
    if (mode == mode_ && steps_ == current_) return true;
    // A refused mode is not kept: the camera and the run go on with the sequence that they had.
    if (const HRESULT result = setup_.setSequence(mode, steps_); result < 0) {
      type_->setFocus();
      ShowSystemErrorMessage(result);
      return false;
    }
    mode_ = mode;
    current_ = steps_;
    StoreCurrentSequence(setup_.model, steps_);
    return true;
  }

  /// Tells the user what is wrong and shows where; false then.
  bool Check() {
    if (!EnterCount()) return false;
    const std::optional<SequenceRefusal> refusal = CheckSequence(Mode(), steps_, setup_.limits);
    if (!refusal) return true;
    if (refusal->field == SequenceRefusal::Field::Count) {
      count_->setFocus();
    } else {
      table_->setFocus();
      table_->setCurrentCell(static_cast<int>(refusal->step),
                             refusal->field == SequenceRefusal::Field::Gain ? kGainColumn : kExposureColumn);
    }
    // An exposure out of range says which range, as a loaded sequence may come from a camera with another one.
    if (refusal->field == SequenceRefusal::Field::Exposure && std::string_view(refusal->key) == "ids_outofrange") {
      ShowInformation(Tr("ids_exptimeoutofrange", FormatExposureTime(setup_.limits.minExposureUs),
                         FormatExposureTime(setup_.limits.maxExposureUs)));
    } else {
      ShowInformation(Tr(refusal->key));
    }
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
    SetModified(true);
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
        SetModified(true);
        Show();
      });
    }
  }

  void Save() {
    std::vector<CaptureSequence> saved = LoadSavedSequences();
    if (saved.size() >= kMaxSavedSequences) return;
    // A sequence kept under a name has at least one step.
    if (steps_.empty()) {
      count_->setFocus();
      return ShowInformation(Tr("ids_outofrange"));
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
  SequenceMode mode_;                  ///< as last applied
  std::vector<SequenceStep> current_;  ///< as last applied
  std::vector<SequenceStep> steps_;
  QComboBox* type_;
  QSpinBox* count_;
  QTableWidget* table_;
};

/// Applies the pages that changed, in order, from the one that the user looks at; stops at the first refusal, which
/// is then shown.
bool ApplyPages(QTabWidget& tabs, const std::vector<TriggerPage*>& pages) {
  const int shown = tabs.currentIndex();
  for (TriggerPage* page : pages) {
    if (!page->IsModified()) continue;
    // Shown first, so that the refused field can take the focus.
    tabs.setCurrentWidget(page);
    if (!page->Apply()) return false;
    page->SetModified(false);
  }
  tabs.setCurrentIndex(shown);
  kTriggerSheetPage.Set(shown);
  return true;
}

}  // namespace

void TriggerPage::SetModified(bool modified) {
  modified_ = modified;
  if (modified) emit Modified();
}

void TriggerPage::WatchFields() {
  const auto mark = [this] { SetModified(true); };
  // Changes made by the program after this count as well: the page shows them and applies them.
  for (auto* box : findChildren<QComboBox*>()) connect(box, &QComboBox::currentIndexChanged, this, mark);
  for (auto* box : findChildren<QSpinBox*>()) connect(box, &QSpinBox::valueChanged, this, mark);
  for (auto* edit : findChildren<QLineEdit*>()) connect(edit, &QLineEdit::textEdited, this, mark);
  for (auto* button : findChildren<QAbstractButton*>()) {
    if (button->isCheckable()) connect(button, &QAbstractButton::toggled, this, mark);
  }
}

TriggerPage* MakeSequencePage(const TriggerSheetSetup& setup) { return new SequencePage(setup); }

UartState UartState::Load() {
  return {.enabled = Setting<bool>("Settings/UartEnable", false).Get(),
          .swapped = Setting<bool>("Settings/UartLinemode", false).Get(),
          .baud = std::clamp(Setting<int>("Settings/UartBaudrate", 0).Get(), 0, kMaxBaud)};
}

void UartState::Store() const {
  Setting<bool>("Settings/UartEnable").Set(enabled);
  Setting<bool>("Settings/UartLinemode").Set(swapped);
  Setting<int>("Settings/UartBaudrate").Set(baud);
}

void RunTriggerSheet(QWidget* parent, const TriggerSheetSetup& setup) {
  // On the heap: the sheet goes with its parent when the camera is unplugged while it is open.
  QPointer<QDialog> dialog = new QDialog(parent);
  dialog->setWindowTitle(Tr("ids_options"));
  auto* layout = new QVBoxLayout(dialog);
  auto* tabs = new QTabWidget;
  struct Entry {
    bool present;
    TriggerPage* (*make)(const TriggerSheetSetup&);
    const char* title;
  };
  const std::array entries{
      Entry{true, MakeOutputPage, "ids_ioctrlop"},
      Entry{true, MakeSequencePage, "ids_squ"},
      Entry{setup.ioLines > 0, MakeIoControlPage, "ids_ioctrl"},
      Entry{setup.probes.AnyAdvanced(), MakeAdvancedPage, "ids_adv"},
  };
  std::vector<TriggerPage*> pages;
  for (const Entry& entry : entries) {
    if (!entry.present) continue;
    pages.push_back(entry.make(setup));
    tabs->addTab(pages.back(), Tr(entry.title));
  }
  tabs->setCurrentIndex(std::clamp(kTriggerSheetPage.Get(), 0, tabs->count() - 1));
  layout->addWidget(tabs);
  QDialogButtonBox* buttons =
      MakeDialogButtons(*dialog, QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply);
  layout->addWidget(buttons);
  QPushButton* apply = buttons->button(QDialogButtonBox::Apply);
  const auto enableApply = [pages, apply] { apply->setEnabled(std::ranges::any_of(pages, &TriggerPage::IsModified)); };
  for (TriggerPage* page : pages) QObject::connect(page, &TriggerPage::Modified, apply, enableApply);
  enableApply();
  QObject::disconnect(buttons, &QDialogButtonBox::accepted, dialog, nullptr);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog, tabs, pages] {
    if (ApplyPages(*tabs, pages)) dialog->accept();
  });
  QObject::connect(apply, &QPushButton::clicked, dialog, [tabs, pages, enableApply] {
    ApplyPages(*tabs, pages);
    enableApply();
  });
  QObject::connect(&setup.session, &LiveSession::AboutToStop, dialog, &QDialog::reject);
  dialog->resize(dialog->sizeHint().expandedTo(kSmallestSheet));
  dialog->exec();
  delete dialog.data();
}

}  // namespace skylarq::camera
