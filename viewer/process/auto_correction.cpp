/*
 * Stretches the tones of an area through tables made from its histogram, leaving out a chosen
 * percentage at the dark and bright ends. The work for given clips makes its tables from the
 * picture it is handed, while the dialog's work carries tables made beforehand. Applied writes the
 * dialog's clips to the settings, where StoredAutoClip and the next dialog read them.
 */
#include "viewer/process/auto_correction.h"

#include <QCheckBox>
#include <QDoubleSpinBox>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/range_spin_box.h"

namespace skylarq {

pixwerk::AutoClip StoredAutoClip() {
  return {.darkPercent = kAutoDarkClip.Get(), .brightPercent = kAutoBrightClip.Get(), .linked = kAutoClipLinked.Get()};
}

// Clips of 0.5 and 1 give "0.5 %, 1 %", with the per-channel text after them when not linked. That
// text doubles as a control's label, so its mnemonic ampersand is removed.
QString AutoClipValues(const pixwerk::AutoClip& clip) {
  QString values = QStringLiteral("%1 %, %2 %").arg(clip.darkPercent).arg(clip.brightPercent);
  if (!clip.linked) values += QStringLiteral(", ") + Tr("ids_autoperchannel").remove(QLatin1Char('&'));
  return values;
}

ProcessWork AutoCorrectionWork(const pixwerk::AutoClip& clip) {
  return [clip](const ImageDib& image, const pixwerk::Area& area) {
    return pixwerk::ApplyTables(image, pixwerk::AutoClipTables(image, clip, area), area);
  };
}

namespace {

// Both boxes take their limits from the dark clip's setting; the bright clip's setting has the
// same ones, 0 to 10.
QDoubleSpinBox* PercentSpin(double value) {
  auto* spin = new RangeDoubleSpinBox;
  spin->setRange(*kAutoDarkClip.Minimum(), *kAutoDarkClip.Maximum());
  spin->setDecimals(2);
  spin->setSingleStep(0.1);
  spin->setSuffix(QStringLiteral(" %"));
  spin->setValue(value);
  return spin;
}

}  // namespace

AutoCorrectionDialog::AutoCorrectionDialog(ImageWindow& window)
    : ProcessDialog(window, "ids_cmdautocorrection"),
      dark_(PercentSpin(kAutoDarkClip.Get())),
      bright_(PercentSpin(kAutoBrightClip.Get())),
      linked_(new QCheckBox(Tr("ids_autolinked"))) {
  linked_->setChecked(kAutoClipLinked.Get());
  Form().addRow(Tr("ids_autodark"), dark_);
  Form().addRow(Tr("ids_autobright"), bright_);
  Form().addRow(linked_);
  // The stored values are already in the boxes, so filling them reported nothing; the call at the
  // end makes the first report.
  for (QDoubleSpinBox* spin : {dark_, bright_}) {
    CheckNumber(*spin);
    connect(spin, &QDoubleSpinBox::valueChanged, this, &AutoCorrectionDialog::ValuesChanged);
  }
  connect(linked_, &QCheckBox::toggled, this, &AutoCorrectionDialog::ValuesChanged);
  ValuesChanged();
}

pixwerk::AutoClip AutoCorrectionDialog::Clip() const {
  return {.darkPercent = dark_->value(), .brightPercent = bright_->value(), .linked = linked_->isChecked()};
}

// Returns empty work when the window has no picture.
ProcessWork AutoCorrectionDialog::MakeWork() const {
  // The preview sees only a part, so the stretch comes from the whole area now.
  const ImageWindow& window = Preview().Window();
  const DocumentPtr& document = window.Document();
  if (!document || !document->Image()) return {};
  // Must live until the tables are made, since image may refer to it.
  ImageDib converted;
  const ImageDib& image = pixwerk::ReadForm(*document->Image(), converted);
  const pixwerk::Tables tables = pixwerk::AutoClipTables(image, Clip(), WorkArea(window));
  // The tables are captured by value, so a part of the picture gets the same stretch as the whole
  // would.
  return [tables](const ImageDib& source, const pixwerk::Area& area) {
    return pixwerk::ApplyTables(source, tables, area);
  };
}

void AutoCorrectionDialog::Applied() {
  const pixwerk::AutoClip clip = Clip();
  kAutoDarkClip.Set(clip.darkPercent);
  kAutoBrightClip.Set(clip.brightPercent);
  kAutoClipLinked.Set(clip.linked);
}

}  // namespace skylarq
