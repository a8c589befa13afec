/*
 * Lets a wizard steer its pages through callbacks: each Qt page event runs the matching callback
 * if one was given, and an empty one is passed over. A small helper builds a slider with its
 * number beside it.
 */
#include "viewer/compose/wizard_page.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>

#include "viewer/libs/langpak/langpak.h"

namespace skylarq {

WizardPage::WizardPage(const char* title, Behaviour behaviour) : behaviour_(std::move(behaviour)) {
  QString text = PlainText(Tr(title));
  if (text.endsWith(':')) text.chop(1);
  setTitle(text);
  if (behaviour_.description) setSubTitle(Tr(behaviour_.description));
}

void WizardPage::initializePage() {
  if (behaviour_.entered) behaviour_.entered();
}

bool WizardPage::validatePage() {
  if (behaviour_.left) behaviour_.left();
  return true;
}

// Back leaves the page too: what it shows is kept, as it would be on Next.
void WizardPage::cleanupPage() {
  if (behaviour_.left) behaviour_.left();
  QWizardPage::cleanupPage();
}

QSlider* AddNumberedSlider(QFormLayout& form, const QString& caption, int minimum, int maximum) {
  auto* slider = new QSlider(Qt::Horizontal);
  slider->setRange(minimum, maximum);
  auto* value = new QLabel;
  value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("0000")));
  // Filled by hand because valueChanged comes only with a change: until the slider is first moved,
  // the label would otherwise stay empty.
  value->setNum(slider->value());
  QObject::connect(slider, &QSlider::valueChanged, value, [value](int v) { value->setNum(v); });
  auto* row = new QHBoxLayout;
  row->addWidget(slider);
  row->addWidget(value);
  form.addRow(caption, row);
  return slider;
}

}  // namespace skylarq
