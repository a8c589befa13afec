// The filter wheel that the SDK lists beside the camera: a button for each slot with a mark on the one it stands on,
// the slots' names, calibration and the direction of its turns.

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <vector>

#include "include/orvex/options.h"
#include "viewer/base/sdk_library.h"
#include "viewer/base/settings.h"
#include "viewer/camera/camera_group.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/camera/wheel.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/messages.h"

namespace skylarq::camera {
namespace {

constexpr int kMaxSlots = 9;
constexpr int kPollMs = 1000;
/// Added to the slot of a move that turns the wheel one way only.
constexpr int kOneWay = 0x100;
constexpr int kCalibrate = -1;
constexpr int kMoving = -1;
/// The wheel says so when it is gone, or when it does not understand what it was sent.
constexpr HRESULT kBadCommand = ORVEX_RESULT(0x80070016);

const Setting<bool> kOneWayTurns{"Fw/Dir", true};

/// The longest name that a slot's button takes.
constexpr int kLongestSlotName = 32;

/// Edits a slot's name on a line that takes no more than a slot may have.
class SlotNameDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setMaxLength(kLongestSlotName);
    return editor;
  }
};

Setting<QString> SlotName(int slot) { return Setting<QString>(QStringLiteral("Fw/Name%1").arg(slot)); }

QString Status(const char* key) { return QStringLiteral("%1: %2").arg(Tr("ids_st"), Tr(key)); }

/// The slot's name, or its number from 1 when it has none.
QString SlotText(int slot) {
  const QString name = SlotName(slot).Get();
  return name.isEmpty() ? QString::number(slot + 1) : name;
}

/// The slot count and the names, as the user gives them.
class WheelDialog final : public QDialog {
 public:
  WheelDialog(int count, QWidget* parent) : QDialog(parent), count_(new QComboBox), names_(new QTableWidget) {
    setWindowTitle(Tr("ids_fw"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    for (const int one : kWheelSlotCounts) count_->addItem(QString::number(one), one);
    count_->setCurrentIndex(std::max(count_->findData(count), 0));
    form->addRow(Tr("ids_fwslots"), count_);
    layout->addLayout(form);
    names_->setColumnCount(1);
    names_->setHorizontalHeaderLabels({Tr("ids_name")});
    names_->horizontalHeader()->setStretchLastSection(true);
    names_->setItemDelegate(new SlotNameDelegate(names_));
    layout->addWidget(names_);
    layout->addWidget(MakeDialogButtons(*this));
    connect(count_, &QComboBox::currentIndexChanged, this, &WheelDialog::ShowRows);
    ShowRows();
  }

  int Slots() const { return count_->currentData().toInt(); }

  /// Keeps the names of the slots that the wheel has.
  void Store() const {
    for (int row = 0; row < Slots(); ++row) {
      const QTableWidgetItem* item = names_->item(row, 0);
      SlotName(row).Set(item ? item->text().trimmed() : QString());
    }
  }

 private:
  /// Rows that stay keep what was typed into them.
  void ShowRows() {
    const int before = names_->rowCount();
    names_->setRowCount(Slots());
    for (int row = before; row < Slots(); ++row) names_->setItem(row, 0, new QTableWidgetItem(SlotName(row).Get()));
    QStringList numbers;
    for (int row = 0; row < Slots(); ++row) numbers << QString::number(row + 1);
    names_->setVerticalHeaderLabels(numbers);
  }

  QComboBox* count_;
  QTableWidget* names_;
};

class WheelGroup final : public CameraGroup {
 public:
  explicit WheelGroup(const GroupContext& context)
      : wheels_(context.shell.Service<FilterWheel>()),
        oneWay_(new QCheckBox(Tr("ids_fwoneway"))),
        status_(new QLabel),
        define_(Button("ids_fwdefine", this)),
        calibrate_(Button("ids_fwcalibrate", this)) {
    QVBoxLayout* layout = Column(this);
    auto* row = new QHBoxLayout;
    for (int slot = 0; slot < kMaxSlots; ++slot) {
      auto* button = new QPushButton;
      button->setCheckable(true);
      button->setAutoDefault(false);
      button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
      slots_.addButton(button, slot);
      row->addWidget(button);
    }
    layout->addLayout(row);
    layout->addLayout(ButtonRow({define_, calibrate_}));
    auto* foot = new QHBoxLayout;
    foot->addWidget(oneWay_);
    foot->addWidget(status_, 1);
    layout->addLayout(foot);
    oneWay_->setChecked(kOneWayTurns.Get());
    connect(oneWay_, &QCheckBox::toggled, this, [](bool on) { kOneWayTurns.Set(on); });
    connect(&slots_, &QButtonGroup::idClicked, this, &WheelGroup::Move);
    connect(define_, &QPushButton::clicked, this, &WheelGroup::Define);
    connect(calibrate_, &QPushButton::clicked, this, [this] {
      if (Report(Put(ORVEX_OPTION_FILTERWHEEL_POSITION, kCalibrate)) >= 0) ShowState();
    });
    // The wheel goes with the camera.
    connect(&context.session, &LiveSession::AboutToStop, &wheels_, &FilterWheel::Close);
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &WheelGroup::ShowState);
    OpenWheel();
    ShowButtons();
    ShowState();
  }

  void Refresh() override {
    // A wheel let go after it failed is looked for again, as when the camera came.
    if (!wheels_.Current()) OpenWheel();
    ShowButtons();
    ShowState();
  }

 private:
  void OpenWheel() {
    if (orvex::ICam* wheel = wheels_.Open()) {
      Adopt(*wheel);
      poll_.start();
    }
  }

  /// A wheel that knows its slots says how many; another is told.
  void Adopt(orvex::ICam& wheel) {
    if (wheel.get_Option(ORVEX_OPTION_PIPELINE_FEATURE, nullptr) != 0) {
      wheel.put_Option(ORVEX_OPTION_FILTERWHEEL_SLOTS, WheelSlots().Get());
    } else if (int count = 0; wheel.get_Option(ORVEX_OPTION_FILTERWHEEL_SLOTS, &count) >= 0) {
      WheelSlots().Set(ValidWheelSlots(count));
    }
  }

  /// Nothing is sent without a wheel.
  HRESULT Put(unsigned option, int value) {
    orvex::ICam* wheel = wheels_.Current();
    return wheel ? Check(wheel->put_Option(option, value)) : ORVEX_S_FALSE;
  }

  /// A wheel that is gone, or that does not understand its commands, is let go.
  HRESULT Check(HRESULT result) {
    if (result == ORVEX_E_GEN_FAILURE || result == kBadCommand) {
      wheels_.Close();
      poll_.stop();
      ShowButtons();
    }
    return result;
  }

  /// Also when the failure made the wheel go: the user learns why the buttons went grey.
  static HRESULT Report(HRESULT result) {
    if (result < 0) ShowSystemErrorMessage(result);
    return result;
  }

  void Move(int slot) {
    // The click checked the button; the mark stays where the wheel last stood until it reports the new slot.
    Mark(marked_);
    Report(Put(ORVEX_OPTION_FILTERWHEEL_POSITION, slot + (oneWay_->isChecked() ? kOneWay : 0)));
    ShowState();
  }

  void Define() {
    WheelDialog dialog(WheelSlots().Get(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    dialog.Store();
    if (dialog.Slots() != WheelSlots().Get()) {
      WheelSlots().Set(dialog.Slots());
      Report(Put(ORVEX_OPTION_FILTERWHEEL_SLOTS, dialog.Slots()));
    }
    ShowButtons();
  }

  void ShowButtons() {
    const bool open = wheels_.Current() != nullptr;
    const int count = WheelSlots().Get();
    for (QAbstractButton* button : slots_.buttons()) {
      const int slot = slots_.id(button);
      button->setText(SlotText(slot));
      button->setVisible(slot < count);
      button->setEnabled(open);
    }
    define_->setEnabled(open);
    calibrate_->setEnabled(open);
  }

  void ShowState() {
    orvex::ICam* wheel = wheels_.Current();
    if (!wheel) return status_->setText(Status("ids_ioctrlnc"));
    int slot = kMoving;
    if (Check(wheel->get_Option(ORVEX_OPTION_FILTERWHEEL_POSITION, &slot)) < 0) {
      return status_->setText(Status("ids_error"));
    }
    status_->setText(Status(slot == kMoving ? "ids_motion" : "ids_idle"));
    if (slot != kMoving) Mark(slot);
  }

  void Mark(int slot) {
    marked_ = slot;
    slots_.setExclusive(false);
    for (QAbstractButton* button : slots_.buttons()) button->setChecked(slots_.id(button) == slot);
    slots_.setExclusive(true);
  }

  FilterWheel& wheels_;
  QButtonGroup slots_;
  QCheckBox* oneWay_;
  QLabel* status_;
  QPushButton* define_;
  QPushButton* calibrate_;
  QTimer poll_;
  int marked_ = kMoving;  ///< the slot that the wheel last reported, or none
};

}  // namespace

FilterWheel::~FilterWheel() { Close(); }

namespace {

/// The id of the first filter wheel that the SDK lists.
std::optional<std::string> FindFilterWheel() {
  if (!Sdk().IsLoaded()) return std::nullopt;
  std::vector<OrvexDeviceEntry> entries(ORVEX_MAX_DEVICES);
  entries.resize(Sdk().EnumV2(entries.data()));
  const auto found = std::ranges::find_if(entries, [](const OrvexDeviceEntry& entry) {
    return entry.model && (entry.model->flags & ORVEX_FLAG_FILTER_WHEEL);
  });
  if (found == entries.end()) return std::nullopt;
  return std::string(found->id);
}

}  // namespace

orvex::ICam* FilterWheel::Open() {
  if (wheel_) return wheel_;
  if (const std::optional<std::string> id = FindFilterWheel()) {
    if (const OrvexHandle handle = Sdk().Open(id->c_str())) wheel_ = reinterpret_cast<orvex::ICam*>(handle);
  }
  return wheel_;
}

void FilterWheel::Close() {
  if (wheel_) std::exchange(wheel_, nullptr)->Close();
}

bool SdkListsFilterWheel() { return FindFilterWheel().has_value(); }

CameraGroup* MakeWheelGroup(const GroupContext& context) { return new WheelGroup(context); }

}  // namespace skylarq::camera
