#include "viewer/camera/ae_options.h"

#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "include/orvex/options.h"
#include "viewer/base/settings.h"
#include "viewer/camera/exposure_scale.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq::camera {
namespace {

using L = AeLimits;

const Setting<int> kAePercent{"Settings/AePercent", 1, L::kMinPercent, L::kMaxPercent};
const Setting<int> kOverPolicy{"Settings/OverPolicy", 50, L::kMinOver, L::kMaxOver};

/// The camera keeps the over-exposure percentage in tenths.
constexpr int kOverScale = 10;
constexpr int kMicrosecondsPerMs = 1000;

int Option(orvex::ICam& camera, unsigned id, int fallback) {
  int value = 0;
  return camera.get_Option(id, &value) >= 0 ? value : fallback;
}

/// A line of text for a whole number, refused with a message when it is empty, not a number or out of range.
class NumberField {
 public:
  NumberField(int minimum, int maximum) : edit_(new QLineEdit), minimum_(minimum), maximum_(maximum) {
    edit_->setMaxLength(static_cast<int>(QString::number(maximum).size()));
  }

  QLineEdit* Edit() const { return edit_; }
  void Show(int value) const { edit_->setText(QString::number(value)); }
  std::optional<int> Read(bool quiet = false) const {
    const Entry entry = ReadWholeNumber(edit_->text(), minimum_, maximum_);
    if (!entry) {
      if (!quiet) ShowRefusal(edit_, entry.error);
      return std::nullopt;
    }
    return static_cast<int>(entry.value);
  }

 private:
  QLineEdit* edit_;
  int minimum_;
  int maximum_;
};

QString RangeText(int minimum, int maximum, const QString& fallback) {
  return QStringLiteral("(%1: [%2, %3], %4: %5)")
      .arg(Tr("ids_range"))
      .arg(minimum)
      .arg(maximum)
      .arg(Tr("ids_default"))
      .arg(fallback);
}

/// A page per subject; OK checks every number before anything is written, and writes all of them.
class AeOptionsDialog final : public QDialog {
 public:
  AeOptionsDialog(QWidget* parent, AeOptions options, int defaultMaxGain, bool policySupported)
      : QDialog(parent),
        defaultMaxGain_(defaultMaxGain),
        policySupported_(policySupported),
        time_(L::kMinTimeMs, L::kMaxTimeMs),
        gain_(L::kMinGain, defaultMaxGain * 10),
        threshold_(L::kMinThreshold, L::kMaxThreshold),
        percent_(L::kMinPercent, L::kMaxPercent),
        timeDamp_(0, L::kMaxDamp),
        gainDamp_(0, L::kMaxDamp),
        over_(L::kMinOver, L::kMaxOver) {
    setWindowTitle(Tr("ids_aeo"));
    auto* layout = new QVBoxLayout(this);
    auto* pages = new QTabWidget;
    layout->addWidget(pages);

    auto* policy = new QWidget;
    auto* policyColumn = new QVBoxLayout(policy);
    const std::array keys{"ids_ae0", "ids_ae1", "ids_ae2", "ids_ae3"};
    for (size_t index = 0; index < policies_.size(); ++index) {
      QString text = Tr(keys[index]);
      if (index == 1 && policySupported) text = QStringLiteral("%1 (%2)").arg(text, Tr("ids_default"));
      policies_[index] = new QRadioButton(text);
      policies_[index]->setEnabled(policySupported || index == 1);
      policyColumn->addWidget(policies_[index]);
    }
    policyColumn->addStretch(1);
    pages->addTab(policy, Tr("ids_policy"));

    auto* range = new QWidget;
    auto* rangeForm = new QFormLayout(range);
    rangeForm->addRow(Tr("ids_aeexpmax") + u':', time_.Edit());
    rangeForm->addRow(QString(), new QLabel(RangeText(L::kMinTimeMs, L::kMaxTimeMs, QStringLiteral("350ms"))));
    rangeForm->addRow(Tr("ids_aegainmax") + u':', gain_.Edit());
    rangeForm->addRow(QString(),
                      new QLabel(RangeText(L::kMinGain, defaultMaxGain * 10, QString::number(defaultMaxGain))));
    gain_.Edit()->setEnabled(policySupported);
    rangeForm->addRow(Tr("ids_aethreshold"), threshold_.Edit());
    rangeForm->addRow(QString(), new QLabel(RangeText(L::kMinThreshold, L::kMaxThreshold, QStringLiteral("5"))));
    pages->addTab(range, Tr("ids_range"));

    auto* peak = new QWidget;
    auto* peakForm = new QFormLayout(peak);
    peakOn_ = new QRadioButton(Tr("ids_enable"));
    peakOff_ = new QRadioButton(Tr("ids_disable"));
    peakForm->addRow(peakOn_);
    peakForm->addRow(peakOff_);
    peakForm->addRow(Tr("ids_percentlabel"), percent_.Edit());
    peakForm->addRow(WrappedLabel(Tr("ids_aeotip")));
    pages->addTab(peak, Tr("ids_peak"));

    auto* damp = new QWidget;
    auto* dampForm = new QFormLayout(damp);
    dampForm->addRow(Tr("ids_dampexposure"), timeDamp_.Edit());
    dampForm->addRow(Tr("ids_dampgain"), gainDamp_.Edit());
    gainDamp_.Edit()->setEnabled(policySupported);
    dampForm->addRow(WrappedLabel(Tr("ids_aedtip")));
    pages->addTab(damp, Tr("ids_damp"));

    auto* over = new QWidget;
    auto* overForm = new QFormLayout(over);
    const std::array overKeys{"ids_overminimum", "ids_overratio", "ids_overpercent"};
    for (size_t index = 0; index < overs_.size(); ++index) {
      QString text = Tr(overKeys[index]);
      if (index == 0) text = QStringLiteral("%1 (%2)").arg(text, Tr("ids_default"));
      overs_[index] = new QRadioButton(text);
      overForm->addRow(overs_[index]);
    }
    overForm->addRow(WrappedLabel(Tr("ids_overpercenttip").replace(u'*', Tr("ids_mul"))));
    overForm->addRow(Tr("ids_percentlabel"), over_.Edit());
    pages->addTab(over, Tr("ids_overexpo"));

    auto* defaults = Button("ids_default", this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(defaults);
    bottom->addStretch(1);
    bottom->addWidget(MakeDialogButtons(*this));
    layout->addLayout(bottom);
    connect(defaults, &QPushButton::clicked, this, [this] { Show(DefaultAeOptions(defaultMaxGain_)); });
    Show(options);
  }

  const AeOptions& Result() const { return result_; }

  void accept() override {
    // Every number is checked before anything is taken.
    const auto time = time_.Read();
    if (!time) return;
    const auto gain = policySupported_ ? gain_.Read() : std::optional(defaultMaxGain_);
    if (!gain) return;
    const auto threshold = threshold_.Read();
    if (!threshold) return;
    const auto percent = percent_.Read();
    if (!percent) return;
    const auto timeDamp = timeDamp_.Read();
    if (!timeDamp) return;
    const auto gainDamp = policySupported_ ? gainDamp_.Read() : std::optional(0);
    if (!gainDamp) return;
    const auto over = over_.Read();
    if (!over) return;
    const auto chosen = std::ranges::find_if(policies_, &QRadioButton::isChecked);
    result_ = {.policy = chosen == policies_.end() ? 1 : static_cast<int>(chosen - policies_.begin()),
               .maxTimeMs = *time,
               .maxGain = *gain,
               .threshold = *threshold,
               .peak = peakOn_->isChecked(),
               .peakPercent = *percent,
               .timeDamp = *timeDamp,
               .gainDamp = *gainDamp,
               .over = overs_[0]->isChecked()   ? AeOptions::Over::Minimum
                       : overs_[1]->isChecked() ? AeOptions::Over::Ratio
                                                : AeOptions::Over::Percent,
               .overPercent = *over};
    QDialog::accept();
  }

 private:
  static QLabel* WrappedLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
  }

  void Show(const AeOptions& options) {
    policies_[static_cast<size_t>(std::clamp(options.policy, 0, 3))]->setChecked(true);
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
  std::array<QRadioButton*, 4> policies_{};
  NumberField time_, gain_, threshold_, percent_, timeDamp_, gainDamp_, over_;
  QRadioButton* peakOn_;
  QRadioButton* peakOff_;
  std::array<QRadioButton*, 3> overs_{};
  AeOptions result_;
};

}  // namespace

AeOptions DefaultAeOptions(int defaultMaxGain) {
  return {.maxGain = defaultMaxGain, .overPercent = kOverPolicy.Default()};
}

AeOptions ReadAeOptions(orvex::ICam& camera, int defaultMaxGain, bool policySupported) {
  AeOptions options = DefaultAeOptions(defaultMaxGain);
  if (policySupported) options.policy = std::clamp(Option(camera, ORVEX_OPTION_AUTOEXP_POLICY, 1), 0, 3);
  unsigned time = 0;
  unsigned short gain = 0;
  if (camera.get_MaxAutoExpoTimeAGain(&time, &gain) >= 0) {
    options.maxTimeMs = static_cast<int>(time / kMicrosecondsPerMs);
    options.maxGain = gain;
  }
  options.threshold = Option(camera, ORVEX_OPTION_AUTOEXP_THRESHOLD, options.threshold);
  const int percent = Option(camera, ORVEX_OPTION_AUTOEXP_PERCENT, 0);
  options.peak = percent >= L::kMinPercent && percent <= L::kMaxPercent;
  options.peakPercent = options.peak ? percent : kAePercent.Get();
  options.timeDamp = Option(camera, ORVEX_OPTION_AUTOEXP_TIME_DAMP, 0);
  options.gainDamp = policySupported ? Option(camera, ORVEX_OPTION_AUTOEXP_GAIN_DAMP, 0) : 0;
  const int over = Option(camera, ORVEX_OPTION_OVEREXP_POLICY, 0);
  options.over = over == 0 ? AeOptions::Over::Minimum : over == 1 ? AeOptions::Over::Ratio : AeOptions::Over::Percent;
  // The camera holds tenths; a value it holds in range is shown rather than the profile's.
  const int overPercent = over / kOverScale;
  options.overPercent =
      options.over == AeOptions::Over::Percent && overPercent >= L::kMinOver && overPercent <= L::kMaxOver
          ? overPercent
          : kOverPolicy.Get();
  return options;
}

void WriteAeOptions(orvex::ICam& camera, const AeOptions& options, int defaultMaxGain, bool policySupported) {
  camera.put_MaxAutoExpoTimeAGain(static_cast<unsigned>(options.maxTimeMs) * kMicrosecondsPerMs,
                                  static_cast<unsigned short>(policySupported ? options.maxGain : defaultMaxGain));
  if (policySupported) camera.put_Option(ORVEX_OPTION_AUTOEXP_POLICY, options.policy);
  camera.put_Option(ORVEX_OPTION_AUTOEXP_THRESHOLD, options.threshold);
  camera.put_Option(ORVEX_OPTION_AUTOEXP_PERCENT, options.peak ? options.peakPercent : 0);
  kAePercent.Set(options.peakPercent);
  camera.put_Option(ORVEX_OPTION_AUTOEXP_TIME_DAMP, options.timeDamp);
  if (policySupported) camera.put_Option(ORVEX_OPTION_AUTOEXP_GAIN_DAMP, options.gainDamp);
  kOverPolicy.Set(options.overPercent);
  camera.put_Option(ORVEX_OPTION_OVEREXP_POLICY, options.over == AeOptions::Over::Percent
                                                     ? options.overPercent * kOverScale
                                                     : static_cast<int>(options.over));
}

bool RunAeOptions(QWidget* parent, orvex::ICam& camera, int defaultMaxGain, bool policySupported) {
  AeOptionsDialog dialog(parent, ReadAeOptions(camera, defaultMaxGain, policySupported), defaultMaxGain,
                         policySupported);
  if (dialog.exec() != QDialog::Accepted) return false;
  WriteAeOptions(camera, dialog.Result(), defaultMaxGain, policySupported);
  return true;
}

}  // namespace skylarq::camera
