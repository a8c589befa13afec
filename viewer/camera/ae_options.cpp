/*
 * Lets the user view and change a camera's automatic-exposure options, in a tabbed sheet or in one
 * shorter box. RunAeOptions takes the front from the profile, ReadAeOptions fills an AeOptions
 * from the camera, the dialog edits it, and WriteAeOptions sends the result back only after OK.
 * The front is passed along because it decides which numbers are checked and which options are
 * written. Two percentages also live in the profile, so that they can be shown while the camera
 * holds none. Without policySupported the policy, the largest gain and the gain damping cannot be
 * edited.
 */
#include "viewer/camera/ae_options.h"

#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <vector>

#include "include/orvex/options.h"
#include "viewer/base/settings.h"
#include "viewer/camera/exposure_scale.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq::camera {
namespace {

using L = AeLimits;

// This and the next setting remember the typed percentages for times when the camera's own option
// is off or holds another policy and so cannot supply the number.
const Setting<int> kAePercent{"Settings/AePercent", 1, L::kMinPercent, L::kMaxPercent};
const Setting<int> kOverPolicy{"Settings/OverPolicy", 50, L::kMinOver, L::kMaxOver};
/// Non-zero: the five pages; zero: the one box without damping and over-exposure.
const Setting<int> kAeSheet{"Settings/AeSheet", 1};

/// The camera keeps the over-exposure percentage in tenths.
constexpr int kOverScale = 10;
constexpr int kMicrosecondsPerMs = 1000;
/// The policies that `AeOptions::policy` numbers, from 0.
constexpr int kPolicies = 4;
// Clamping to this keeps a policy number usable as an index into policies_: a camera value of 7
// becomes 3.
constexpr int kLastPolicy = kPolicies - 1;
/// The largest gain may be typed up to this many times the SDK's default largest gain.
constexpr int kGainHeadroom = 10;

// A negative result means that the read failed, and then the fallback is returned.
int Option(orvex::ICam& camera, unsigned id, int fallback) {
  int value = 0;
  return camera.get_Option(id, &value) >= 0 ? value : fallback;
}

/// A line of text for a whole number, refused with a message when it is empty, not a number or out of range.
class NumberField {
 public:
  /// Holds as many characters as the maximum has digits, unless told otherwise.
  NumberField(int minimum, int maximum, int chars = 0) : edit_(new QLineEdit), minimum_(minimum), maximum_(maximum) {
    // A maximum of 99 allows two characters and 100 allows three. The time field is given five
    // although 5000 has four digits, so 12345 can be typed and is then refused with a message.
    edit_->setMaxLength(chars ? chars : static_cast<int>(QString::number(maximum).size()));
  }

  QLineEdit* Edit() const { return edit_; }
  void Show(int value) const { edit_->setText(QString::number(value)); }
  // Quiet reading only tests the number; otherwise a refusal is also shown at the field. A refused
  // entry gives an empty optional either way.
  std::optional<int> Read(bool quiet = false) const {
    const Entry entry = ReadWholeNumber(edit_->text(), minimum_, maximum_);
    if (!entry) {
      if (!quiet) ShowRefusal(edit_, entry.error);
      return std::nullopt;
    }
    return static_cast<int>(entry.value);
  }

 private:
  // Belongs to the page whose form it is added to, through Qt's parenting; the field only points
  // to it.
  QLineEdit* edit_;
  int minimum_;
  int maximum_;
};

/// "(Range:[10, 5000], Default:350ms)"
QString RangeText(int minimum, int maximum, const QString& fallback) {
  return QStringLiteral("(%1:[%2, %3], %4:%5)")
      .arg(Tr("ids_range"))
      .arg(minimum)
      .arg(maximum)
      .arg(Tr("ids_default"))
      .arg(fallback);
}

QLabel* WrappedLabel(const QString& text) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  return label;
}

/// The options on five pages, or the policy, range and peak settings in one box with "Defaults". OK checks every
/// number before anything is taken; a page of the sheet is not left while one of its numbers is refused.
class AeOptionsDialog final : public QDialog {
 public:
  // The fields are constructed before the pages, which place their line edits in forms. Show comes
  // last because it checks radio buttons that the pages create. A default largest gain of 500
  // gives the gain field a limit of 5000.
  AeOptionsDialog(QWidget* parent, AeOptions options, int defaultMaxGain, bool policySupported, AeFront front)
      : QDialog(parent),
        defaultMaxGain_(defaultMaxGain),
        policySupported_(policySupported),
        front_(front),
        time_(L::kMinTimeMs, L::kMaxTimeMs, kTimeChars),
        gain_(L::kMinGain, defaultMaxGain * kGainHeadroom, kGainChars),
        threshold_(L::kMinThreshold, L::kMaxThreshold),
        percent_(L::kMinPercent, L::kMaxPercent),
        timeDamp_(0, L::kMaxDamp),
        gainDamp_(0, L::kMaxDamp),
        over_(L::kMinOver, L::kMaxOver) {
    setWindowTitle(Tr("ids_aeo"));
    auto* layout = new QVBoxLayout(this);
    QWidget* policy = PolicyPage();
    QWidget* range = RangePage();
    QWidget* peak = PeakPage();
    QWidget* damp = DampPage();
    QWidget* over = OverPage();
    if (front == AeFront::Sheet) {
      pages_ = new QTabWidget;
      layout->addWidget(pages_);
      // Each tab gets one entry in fields_, so entry n lists the numbers on page n. PageOf and
      // OnPageChanged depend on that match, even for the policy page, whose list is empty.
      const auto add = [this](QWidget* page, const char* key, std::vector<const NumberField*> fields) {
        pages_->addTab(page, Tr(key));
        fields_.push_back(std::move(fields));
      };
      add(policy, "ids_policy", {});
      add(range, "ids_range", {&time_, &gain_, &threshold_});
      add(peak, "ids_peak", {&percent_});
      add(damp, "ids_damp", {&timeDamp_, &gainDamp_});
      add(over, "ids_overexpo", {&over_});
      // Connected after the tabs are in, because adding the first one already emits
      // currentChanged, at a moment when fields_ has no entry for it.
      connect(pages_, &QTabWidget::currentChanged, this, &AeOptionsDialog::OnPageChanged);
      layout->addWidget(MakeDialogButtons(*this));
    } else {
      for (const auto& [page, key] :
           {std::pair(policy, "ids_policy"), std::pair(peak, "ids_peak"), std::pair(range, "ids_range")}) {
        auto* box = new QGroupBox(Tr(key));
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->addWidget(page);
        layout->addWidget(box);
      }
      // The box leaves damping and over-exposure as they are.
      for (QWidget* unused : {damp, over}) {
        // The two pages were made without a parent and are in no layout, so the dialog must take
        // ownership. They have to exist because Show still fills their controls and accept still
        // reads them.
        unused->setParent(this);
        unused->hide();
      }
      auto* defaults = Button("ids_default", this);
      auto* bottom = new QHBoxLayout;
      bottom->addWidget(defaults);
      bottom->addStretch(1);
      bottom->addWidget(MakeDialogButtons(*this));
      layout->addLayout(bottom);
      connect(defaults, &QPushButton::clicked, this, [this] { ShowDefaults(); });
    }
    Show(options);
  }

  const AeOptions& Result() const { return result_; }

  void accept() override {
    // Every number is checked before anything is taken; a refusal shows the page of the number refused.
    for (const NumberField* field : {&time_, &gain_, &threshold_, &percent_, &timeDamp_, &gainDamp_, &over_}) {
      // The one box does not show damping or over-exposure, so a number there must not block OK.
      const bool shown = front_ == AeFront::Sheet || (field != &timeDamp_ && field != &gainDamp_ && field != &over_);
      // A disabled field is passed over too, since the user could not correct it.
      if (!shown || !field->Edit()->isEnabled() || field->Read(true)) continue;
      if (pages_) {
        // With the signals blocked OnPageChanged does not run, so its check of the page being left
        // cannot turn the move back. For the same reason current_ is updated by hand.
        const QSignalBlocker blocker(pages_);
        pages_->setCurrentIndex(PageOf(*field));
        current_ = pages_->currentIndex();
      }
      // Read again, this time aloud, once the page with the field is in front.
      field->Read();
      return;
    }
    const auto chosen = std::ranges::find_if(policies_, &QRadioButton::isChecked);
    // A button's position in policies_ is the policy's number. The reads that are dereferenced
    // hold a value because the loop above accepted the same fields, and the gain is read only when
    // its field is enabled. Damping and over-exposure may have been passed over, hence their
    // fallbacks.
    result_ = {.policy = chosen == policies_.end() ? 1 : static_cast<int>(chosen - policies_.begin()),
               .maxTimeMs = *time_.Read(),
               .maxGain = policySupported_ ? *gain_.Read() : defaultMaxGain_,
               .threshold = *threshold_.Read(),
               .peak = peakOn_->isChecked(),
               .peakPercent = *percent_.Read(),
               .timeDamp = timeDamp_.Read(true).value_or(0),
               .gainDamp = policySupported_ ? gainDamp_.Read(true).value_or(0) : 0,
               .over = overs_[0]->isChecked()   ? AeOptions::Over::Minimum
                       : overs_[1]->isChecked() ? AeOptions::Over::Ratio
                                                : AeOptions::Over::Percent,
               .overPercent = over_.Read(true).value_or(kOverPolicy.Default())};
    QDialog::accept();
  }

 private:
  static constexpr int kTimeChars = 5;
  static constexpr int kGainChars = 5;

  QWidget* PolicyPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    const std::array keys{"ids_ae0", "ids_ae1", "ids_ae2", "ids_ae3"};
    for (size_t index = 0; index < policies_.size(); ++index) {
      QString text = Tr(keys[index]);
      // Marks policy 1, the one that AeOptions starts with, and only where a policy can be chosen.
      if (index == 1 && policySupported_) text = QStringLiteral("%1 (%2)").arg(text, Tr("ids_default"));
      policies_[index] = new QRadioButton(text);
      // Without a policy of its own the camera shows the first one, fixed.
      policies_[index]->setEnabled(policySupported_ || index == 0);
      column->addWidget(policies_[index]);
    }
    column->addStretch(1);
    return page;
  }

  QWidget* RangePage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->addRow(Tr("ids_aeexpmax") + u':', time_.Edit());
    // The hints take 350 ms and threshold 5 from the struct's initial values. The gain hint uses
    // defaultMaxGain_ instead, because the struct starts that member at 0.
    const AeOptions defaults;
    form->addRow(QString(),
                 new QLabel(RangeText(L::kMinTimeMs, L::kMaxTimeMs, QStringLiteral("%1ms").arg(defaults.maxTimeMs))));
    form->addRow(Tr("ids_aegainmax") + u':', gain_.Edit());
    form->addRow(QString(),
                 new QLabel(RangeText(L::kMinGain, defaultMaxGain_ * kGainHeadroom, QString::number(defaultMaxGain_))));
    // Disabling the field also takes it out of the checks in accept.
    gain_.Edit()->setEnabled(policySupported_);
    form->addRow(Tr("ids_aethreshold"), threshold_.Edit());
    form->addRow(QString(),
                 new QLabel(RangeText(L::kMinThreshold, L::kMaxThreshold, QString::number(defaults.threshold))));
    return page;
  }

  QWidget* PeakPage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    // Radio buttons under one parent exclude each other. As each page is a widget of its own, the
    // peak choice and the policy choice stay independent even inside the one box.
    peakOn_ = new QRadioButton(Tr("ids_enable"));
    peakOff_ = new QRadioButton(Tr("ids_disable"));
    form->addRow(peakOn_);
    form->addRow(peakOff_);
    form->addRow(Tr("ids_percentlabel"), percent_.Edit());
    form->addRow(WrappedLabel(Tr("ids_aeotip")));
    return page;
  }

  QWidget* DampPage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->addRow(Tr("ids_dampexposure"), timeDamp_.Edit());
    form->addRow(Tr("ids_dampgain"), gainDamp_.Edit());
    gainDamp_.Edit()->setEnabled(policySupported_);
    form->addRow(WrappedLabel(Tr("ids_aedtip")));
    return page;
  }

  QWidget* OverPage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    const std::array keys{"ids_overminimum", "ids_overratio", "ids_overpercent"};
    // The order of the keys must follow AeOptions::Over, since Show uses the enum's value as the
    // index and accept maps the buttons back by position.
    for (size_t index = 0; index < overs_.size(); ++index) {
      QString text = Tr(keys[index]);
      if (index == 0) text = QStringLiteral("%1 (%2)").arg(text, Tr("ids_default"));
      overs_[index] = new QRadioButton(text);
      form->addRow(overs_[index]);
    }
    form->addRow(WrappedLabel(Tr("ids_overpercenttip").replace(u'*', Tr("ids_mul"))));
    form->addRow(Tr("ids_percentlabel"), over_.Edit());
    return page;
  }

  // Finds the field by its address, so fields_ must point at the dialog's own members. A field in
  // no list gives page 0.
  int PageOf(const NumberField& field) const {
    for (size_t page = 0; page < fields_.size(); ++page) {
      if (std::ranges::find(fields_[page], &field) != fields_[page].end()) return static_cast<int>(page);
    }
    return 0;
  }

  /// Stays on a page whose numbers are refused; a page that has numbers gives its first one the focus.
  void OnPageChanged(int index) {
    // The tab has already changed when the signal arrives, and current_ still names the page being
    // left.
    for (const NumberField* field : fields_[static_cast<size_t>(current_)]) {
      if (!field->Edit()->isEnabled() || field->Read(true)) continue;
      // Blocked so that going back does not call this method again.
      const QSignalBlocker blocker(pages_);
      pages_->setCurrentIndex(current_);
      field->Read();
      return;
    }
    current_ = index;
    if (const auto& fields = fields_[static_cast<size_t>(index)]; !fields.empty()) fields.front()->Edit()->setFocus();
  }

  // Only fills the controls; the camera and the profile change after OK. Damping and over-exposure
  // are left out because the button exists only in the one box.
  void ShowDefaults() {
    const AeOptions defaults = DefaultAeOptions(defaultMaxGain_);
    if (policySupported_) policies_[static_cast<size_t>(defaults.policy)]->setChecked(true);
    peakOff_->setChecked(true);
    percent_.Show(defaults.peakPercent);
    time_.Show(defaults.maxTimeMs);
    if (policySupported_) gain_.Show(defaults.maxGain);
    threshold_.Show(defaults.threshold);
  }

  void Show(const AeOptions& options) {
    // Without policy support the first button is the only enabled one, so it is checked whatever
    // the options say.
    const int policy = policySupported_ ? std::clamp(options.policy, 0, kLastPolicy) : 0;
    policies_[static_cast<size_t>(policy)]->setChecked(true);
    time_.Show(options.maxTimeMs);
    gain_.Show(options.maxGain);
    threshold_.Show(options.threshold);
    (options.peak ? peakOn_ : peakOff_)->setChecked(true);
    percent_.Show(options.peakPercent);
    timeDamp_.Show(options.timeDamp);
    gainDamp_.Show(options.gainDamp);
    overs_[static_cast<size_t>(options.over)]->setChecked(true);
    over_.Show(options.overPercent);
  }

  int defaultMaxGain_;
  bool policySupported_;
  AeFront front_;
  QTabWidget* pages_ = nullptr;
  // Filled for the sheet only, one list per tab.
  std::vector<std::vector<const NumberField*>> fields_;
  int current_ = 0;
  std::array<QRadioButton*, kPolicies> policies_{};
  NumberField time_, gain_, threshold_, percent_, timeDamp_, gainDamp_, over_;
  QRadioButton* peakOn_ = nullptr;
  QRadioButton* peakOff_ = nullptr;
  std::array<QRadioButton*, 3> overs_{};
  AeOptions result_;
};

}  // namespace

AeOptions DefaultAeOptions(int defaultMaxGain) {
  return {.maxGain = defaultMaxGain, .overPercent = kOverPolicy.Default()};
}

AeOptions ReadAeOptions(orvex::ICam& camera, int defaultMaxGain, bool policySupported) {
  AeOptions options = DefaultAeOptions(defaultMaxGain);
  if (policySupported) options.policy = std::clamp(Option(camera, ORVEX_OPTION_AUTOEXP_POLICY, 1), 0, kLastPolicy);
  unsigned time = 0;
  unsigned short gain = 0;
  // Time and gain come from one call, so both are replaced or both keep their defaults. The
  // microseconds are cut to whole milliseconds: 350999 becomes 350.
  if (camera.get_MaxAutoExpoTimeAGain(&time, &gain) >= 0) {
    options.maxTimeMs = static_cast<int>(time / kMicrosecondsPerMs);
    options.maxGain = gain;
  }
  options.threshold = Option(camera, ORVEX_OPTION_AUTOEXP_THRESHOLD, options.threshold);
  // 0 lies below the smallest percentage and so means that peak mode is off, also when the read
  // fails. The percentage shown then comes from the profile.
  const int percent = Option(camera, ORVEX_OPTION_AUTOEXP_PERCENT, 0);
  options.peak = percent >= L::kMinPercent && percent <= L::kMaxPercent;
  options.peakPercent = options.peak ? percent : kAePercent.Get();
  options.timeDamp = Option(camera, ORVEX_OPTION_AUTOEXP_TIME_DAMP, 0);
  options.gainDamp = policySupported ? Option(camera, ORVEX_OPTION_AUTOEXP_GAIN_DAMP, 0) : 0;
  // 0 and 1 name the first two policies, and any other value is a percentage in tenths: 500 is
  // shown as 50. The smallest percentage that may be typed, 2, is kept as 20, so it cannot be
  // mistaken for a policy.
  const int over = Option(camera, ORVEX_OPTION_OVEREXP_POLICY, 0);
  options.over = over == 0 ? AeOptions::Over::Minimum : over == 1 ? AeOptions::Over::Ratio : AeOptions::Over::Percent;
  // The camera holds tenths; a value it holds in range is shown rather than the profile's.
  const int overPercent = over / kOverScale;
  // A camera value of 15 still selects Percent, but 15 / 10 gives 1, below the minimum of 2, so
  // the profile's percentage is shown.
  options.overPercent =
      options.over == AeOptions::Over::Percent && overPercent >= L::kMinOver && overPercent <= L::kMaxOver
          ? overPercent
          : kOverPolicy.Get();
  return options;
}

void WriteAeOptions(orvex::ICam& camera, const AeOptions& options, int defaultMaxGain, bool policySupported,
                    AeFront front) {
  // 350 ms is written as 350000 microseconds. Without policy support the default largest gain is
  // written, whatever the options hold.
  camera.put_MaxAutoExpoTimeAGain(static_cast<unsigned>(options.maxTimeMs) * kMicrosecondsPerMs,
                                  static_cast<unsigned short>(policySupported ? options.maxGain : defaultMaxGain));
  if (policySupported) camera.put_Option(ORVEX_OPTION_AUTOEXP_POLICY, options.policy);
  camera.put_Option(ORVEX_OPTION_AUTOEXP_THRESHOLD, options.threshold);
  camera.put_Option(ORVEX_OPTION_AUTOEXP_PERCENT, options.peak ? options.peakPercent : 0);
  // Remembered even with peak mode off, because the camera then holds just 0 and the typed number
  // would be lost.
  kAePercent.Set(options.peakPercent);
  // The one box ends here, so the values its hidden pages produced reach neither the camera nor
  // the profile.
  if (front == AeFront::Dialog) return;
  camera.put_Option(ORVEX_OPTION_AUTOEXP_TIME_DAMP, options.timeDamp);
  if (policySupported) camera.put_Option(ORVEX_OPTION_AUTOEXP_GAIN_DAMP, options.gainDamp);
  kOverPolicy.Set(options.overPercent);
  // 50 percent is written as 500; the other two policies are written as their enum values, 0 and
  // 1.
  camera.put_Option(ORVEX_OPTION_OVEREXP_POLICY, options.over == AeOptions::Over::Percent
                                                     ? options.overPercent * kOverScale
                                                     : static_cast<int>(options.over));
}

AeFront ChosenAeFront() { return kAeSheet.Get() != 0 ? AeFront::Sheet : AeFront::Dialog; }

void HoldBasicAeOptions(orvex::ICam& camera) {
  if (ChosenAeFront() != AeFront::Dialog) return;
  // Zero is what ReadAeOptions takes as no damping and as the Minimum policy.
  for (const unsigned id :
       {ORVEX_OPTION_AUTOEXP_TIME_DAMP, ORVEX_OPTION_AUTOEXP_GAIN_DAMP, ORVEX_OPTION_OVEREXP_POLICY}) {
    camera.put_Option(id, 0);
  }
}

bool RunAeOptions(QWidget* parent, orvex::ICam& camera, int defaultMaxGain, bool policySupported) {
  // Asked once, so that the dialog and the writing agree on which options were shown.
  const AeFront front = ChosenAeFront();
  AeOptionsDialog dialog(parent, ReadAeOptions(camera, defaultMaxGain, policySupported), defaultMaxGain,
                         policySupported, front);
  // The result is filled only by accept, so a cancelled dialog must return before it is used.
  if (dialog.exec() != QDialog::Accepted) return false;
  WriteAeOptions(camera, dialog.Result(), defaultMaxGain, policySupported, front);
  return true;
}

}  // namespace skylarq::camera
