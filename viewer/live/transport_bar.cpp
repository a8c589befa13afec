/*
 * A toolbar with play, steps and a slider for whatever has numbered frames. It plays nothing
 * itself: it emits PlayToggled and SeekRequested, and its owner answers by calling Show with the
 * real state. Between two such calls the bar moves its own position ahead.
 */
#include "viewer/live/transport_bar.h"

#include <QLabel>
#include <QSlider>
#include <limits>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/icons.h"

namespace skylarq {
namespace {

constexpr int kIconSide = 18;
constexpr int kLabelMargin = 8;

// Keeps 64-bit positions within the slider's int; an unknown count of 0 gives -1, which becomes 0.
int ToSlider(int64_t index) { return static_cast<int>(std::clamp<int64_t>(index, 0, std::numeric_limits<int>::max())); }

}  // namespace

TransportBar::TransportBar(QWidget& window) : slider_(new QSlider(Qt::Horizontal)), label_(new QLabel) {
  setIconSize({kIconSide, kIconSide});
  backward_ << AddStep("first", "ids_cmdfirstframe", [] { return 0; });
  backward_ << AddStep("previous", "ids_cmdpreviousframe", [this] { return position_ - 1; });
  play_ = addAction(Icon("play"), Tr("ids_play"), this, &TransportBar::PlayToggled);
  forward_ << AddStep("next", "ids_cmdnextframe", [this] { return position_ + 1; });
  forward_ << AddStep("last", "ids_cmdlastframe", [this] { return count_ - 1; });

  // The actions are added to the window too, so the keys work wherever the focus is inside it, not
  // just on the bar. back() is the previous step and front() the next.
  const std::pair<QAction*, Qt::Key> keys[] = {
      {play_, Qt::Key_Space}, {backward_.back(), Qt::Key_Comma}, {forward_.front(), Qt::Key_Period}};
  for (const auto& [action, key] : keys) {
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    window.addAction(action);
  }

  slider_->setFocusPolicy(Qt::NoFocus);
  connect(slider_, &QSlider::valueChanged, this, &TransportBar::Seek);
  addWidget(slider_);
  label_->setContentsMargins(kLabelMargin, 0, kLabelMargin, 0);
  addWidget(label_);
}

QAction* TransportBar::AddStep(const char* icon, const char* text, const std::function<int64_t()>& target) {
  return addAction(Icon(icon), PlainText(Tr(text)), this, [this, target] {
    // A step ends playback first, or the next tick would carry on from the new place.
    if (playing_) emit PlayToggled();
    Seek(target());
  });
}

void TransportBar::Seek(int64_t index) {
  // Moved at once, without waiting for Show, so that quick steps add up. There is no upper limit
  // here because the length may be unknown.
  position_ = std::max<int64_t>(index, 0);
  emit SeekRequested(position_);
}

void TransportBar::Show(int64_t position, int64_t count, bool playing, const QString& note) {
  position_ = position;
  count_ = count;
  if (std::exchange(playing_, playing) != playing) {
    play_->setIcon(Icon(playing ? "pause" : "play"));
    play_->setText(playing ? Tr("ids_pause") : Tr("ids_play"));
  }
  for (QAction* step : backward_) step->setEnabled(position > 0);
  // A bare stream's length is not known before its end has been seen.
  forward_.front()->setEnabled(count == 0 || position < count - 1);
  // With an unknown count of 0 this is off, as there is no last frame to go to.
  forward_.back()->setEnabled(position < count - 1);

  // Without this, setting the range or value would call Seek and ask for the frame just shown.
  const QSignalBlocker silence(slider_);
  slider_->setEnabled(count > 1);
  slider_->setRange(0, ToSlider(count - 1));
  // While the user drags, the handle stays under the mouse.
  if (!slider_->isSliderDown()) slider_->setValue(ToSlider(position));

  // Position 4 reads "5 / 10" with ten frames, and just "5" while the count is unknown.
  const QString number = QString::number(position + 1) + (count > 0 ? " / " + QString::number(count) : QString());
  label_->setText(note.isEmpty() ? number : number + "  ·  " + note);
  // It only grows, or the slider would twitch with every digit.
  label_->setMinimumWidth(std::max(label_->minimumWidth(), label_->sizeHint().width()));
}

}  // namespace skylarq
