/*
 * Binds a slider and a text label to one camera setting, in both directions. User moves go through
 * OnMoved, which sends the value, reads it back and passes the result to Show; Refresh reads the
 * setting and ends in Show too. Values become slider positions and back only through scale_, and
 * text only through format_. Code that moves the slider or its range must keep valueChanged from
 * reaching OnMoved, or the row would write to the camera by itself.
 */
#include "viewer/camera/slider_row.h"

#include <QEvent>
#include <QGridLayout>
#include <QSignalBlocker>

#include "viewer/libs/langpak/langpak.h"

namespace skylarq::camera {
namespace {

constexpr int kValueColumnChars = 9;

}  // namespace

SliderRow::SliderRow(const QString& caption, Control control, QWidget* parent)
    : QWidget(parent),
      control_(std::move(control)),
      slider_(new QSlider(Qt::Horizontal)),
      value_(new QLabel),
      scale_{[](int64_t value) { return static_cast<int>(value); }, [](int position) { return int64_t{position}; }},
      format_([](int64_t value) { return QString::number(value); }) {
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setVerticalSpacing(0);
  auto* label = new QLabel(caption);
  label->setBuddy(slider_);
  layout->addWidget(label, 0, 0);
  value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  value_->setMinimumWidth(value_->fontMetrics().averageCharWidth() * kValueColumnChars);
  layout->addWidget(value_, 0, 1);
  layout->addWidget(slider_, 1, 0, 1, 2);
  layout->setColumnStretch(0, 1);
  slider_->setAccessibleName(label->text().remove('&'));

  if (control_.Exists()) {
    const Range& range = control_.GetRange();
    // Set before valueChanged is connected, so the clamping that a new range causes sends nothing.
    slider_->setRange(static_cast<int>(range.minimum), static_cast<int>(range.maximum));
  }
  setEnabled(control_.Exists());
  connect(slider_, &QSlider::valueChanged, this, &SliderRow::OnMoved);
  connect(slider_, &QSlider::sliderPressed, this, [this] { lastSent_.reset(); });
  connect(slider_, &QSlider::sliderReleased, this, [this] {
    // What was sent last, not what the slider's position stands for: on a scale of its own a position stands for a
    // value near the camera's, and a mere click on the handle would change the setting.
    if (resend_ && lastSent_) control_.Set(*lastSent_);
    lastSent_.reset();
    // The slider no longer counts as down here, so this read may move the handle to the value in
    // force.
    Refresh();
  });
  Refresh();
}

void SliderRow::SetEndLabels(QString low, QString high) {
  lowText_ = std::move(low);
  highText_ = std::move(high);
  // The labels are made once; later calls only replace their texts.
  if (!lowEnd_) {
    auto* grid = static_cast<QGridLayout*>(layout());
    lowEnd_ = new QLabel;
    highEnd_ = new QLabel;
    highEnd_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(lowEnd_, 2, 0, Qt::AlignLeft);
    grid->addWidget(highEnd_, 2, 1);
  }
  ShowEnds();
}

void SliderRow::ShowEnds() {
  if (!lowEnd_) return;
  const std::optional<Range> range = control_.Exists() ? std::optional(control_.GetRange()) : std::nullopt;
  const auto text = [this, &range](const QString& given, int64_t Range::*end) {
    if (!given.isEmpty()) return given;
    return range ? format_((*range).*end) : QString();
  };
  lowEnd_->setText(text(lowText_, &Range::minimum));
  highEnd_->setText(text(highText_, &Range::maximum));
}

void SliderRow::SetValueEditor(std::function<std::optional<int64_t>(int64_t current)> editor) {
  editor_ = std::move(editor);
  value_->setCursor(Qt::PointingHandCursor);
  value_->setToolTip(Tr("ids_typevalue"));
  // A QLabel has no clicked signal, so the mouse release is caught here.
  value_->installEventFilter(this);
}

bool SliderRow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == value_ && event->type() == QEvent::MouseButtonRelease && editor_ && isEnabled() && control_.Exists()) {
    // The editor starts from the range's fallback when the value cannot be read; an empty result
    // sends nothing.
    if (const std::optional<int64_t> typed = editor_(control_.Get().value_or(control_.GetRange().fallback))) {
      if (control_.Set(*typed) >= 0) emit Changed(*typed);
      Refresh();
    }
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void SliderRow::SetScale(Scale scale, int bottom, int top) {
  scale_ = std::move(scale);
  // From here on SetControl leaves the slider's range alone, as it counts positions and not camera
  // values.
  scaled_ = true;
  const QSignalBlocker blocker(slider_);
  slider_->setRange(bottom, top);
  Refresh();
}

void SliderRow::SetFormatter(Formatter formatter) {
  format_ = std::move(formatter);
  ShowEnds();
  Refresh();
}

void SliderRow::Refresh() {
  // A failed read leaves the text and the handle as they were.
  if (const std::optional<int64_t> value = control_.Get()) Show(*value, !IsDragging());
}

void SliderRow::SetControl(Control control) {
  control_ = std::move(control);
  if (control_.Exists() && !scaled_) {
    const Range& range = control_.GetRange();
    const QSignalBlocker blocker(slider_);
    slider_->setRange(static_cast<int>(range.minimum), static_cast<int>(range.maximum));
  }
  setEnabled(control_.Exists());
  ShowEnds();
  Refresh();
}

void SliderRow::Reset() {
  if (control_.Reset() >= 0) Refresh();
}

void SliderRow::OnMoved(int position) {
  if (quiet_) return;
  const int64_t value = scale_.toValue(position);
  // After a refusal the text returns to the camera's value, but a handle still held stays where it
  // is.
  if (control_.Set(value) < 0) return Refresh();
  if (IsDragging()) lastSent_ = value;
  // The camera may round what it was given; the text shows what it took, the slider stays with the mouse.
  const std::optional<int64_t> taken = control_.Get();
  // If 103 is sent in a drag and the camera takes 100, the text says 100 while the handle stays at
  // 103; lastSent_ keeps 103 for the release.
  Show(taken.value_or(value), !IsDragging());
  emit Changed(taken.value_or(value));
}

void SliderRow::Show(int64_t value, bool moveSlider) {
  value_->setText(format_(value));
  if (!moveSlider) return;
  // setValue emits valueChanged before it returns. Unguarded, a scale of 100 per position would
  // show 1234 at 12 and send 1200 back.
  quiet_ = true;
  slider_->setValue(scale_.toPosition(value));
  quiet_ = false;
}

}  // namespace skylarq::camera
