/*
 * Builds one lens axis out of plain Qt widgets and turns their signals into three of its own.
 * Button clicks leave as steps, a drag leaves as moves and then one settled position, and wheel or
 * key changes settle at once. Positions set by the program pass through the same slider, so a
 * shared flag mutes them.
 */
#include "viewer/camera/lens_widgets.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QStyleHints>

#include "viewer/camera/lens_values.h"

namespace skylarq::camera {

QPushButton* RepeatButton(const QString& text, int firstRepeatMs) {
  auto* button = new QPushButton(text);
  button->setAutoRepeat(true);
  button->setAutoRepeatDelay(firstRepeatMs);
  // The rate is in repeats a second and becomes milliseconds: 30 gives 1000 / 30 = 33. It is read
  // once, when the button is made.
  button->setAutoRepeatInterval(RepeatIntervalMs(QGuiApplication::styleHints()->keyboardAutoRepeatRate()));
  return button;
}

LensAxis::LensAxis(const QString& caption, int firstRepeatMs, QWidget* parent)
    : QWidget(parent),
      slider_(new QSlider(Qt::Horizontal)),
      minus_(RepeatButton(QStringLiteral("-"), firstRepeatMs)),
      plus_(RepeatButton(QStringLiteral("+"), firstRepeatMs)),
      value_(new QPushButton),
      low_(new QLabel),
      high_(new QLabel) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  auto* title = new QLabel(caption);
  slider_->setAccessibleName(caption);
  value_->setFlat(true);  // text until the mouse comes over it
  grid->addWidget(title, 0, 0, 1, 2);
  grid->addWidget(value_, 0, 2, 1, 2, Qt::AlignRight);
  grid->addWidget(minus_, 1, 0);
  grid->addWidget(slider_, 1, 1, 1, 2);
  grid->addWidget(plus_, 1, 3);
  grid->addWidget(low_, 2, 1, Qt::AlignLeft);
  grid->addWidget(high_, 2, 2, Qt::AlignRight);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(2, 1);
  for (QPushButton* button : {minus_, plus_}) button->setFixedWidth(button->fontMetrics().height() * 2);
  connect(minus_, &QPushButton::clicked, this, [this] { emit Stepped(-1); });
  connect(plus_, &QPushButton::clicked, this, [this] { emit Stepped(+1); });
  connect(slider_, &QSlider::sliderMoved, this, &LensAxis::Moved);
  connect(slider_, &QSlider::sliderReleased, this, [this] { emit Settled(slider_->value()); });
  // This signal also comes during a drag and after calls from code; both are dropped here, since a
  // drag settles on release.
  connect(slider_, &QSlider::valueChanged, this, [this](int position) {
    if (!quiet_ && !slider_->isSliderDown()) emit Settled(position);
  });
}

void LensAxis::SetRange(int lowest, int highest, const QString& lowText, const QString& highText) {
  quiet_ = true;
  // A narrower range pulls the value in: at 80, a range of 0 to 50 moves it to 50, which unmuted
  // would go out as Settled.
  slider_->setRange(lowest, highest);
  quiet_ = false;
  low_->setText(lowText);
  high_->setText(highText);
}

void LensAxis::Show(int position, const QString& text) {
  quiet_ = true;
  // The slider clamps to its present range, so a new range must be set first.
  slider_->setValue(position);
  quiet_ = false;
  value_->setText(text);
}

void LensAxis::SetControlsEnabled(bool enabled) {
  for (QWidget* widget : std::initializer_list<QWidget*>{slider_, minus_, plus_, value_}) widget->setEnabled(enabled);
}

}  // namespace skylarq::camera
