#pragma once

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QWidget>

namespace skylarq::camera {

/// The first repeat of a held lens button: a second, or a quarter for the fine focus of an electronic lens.
inline constexpr int kSlowFirstRepeatMs = 1000;
inline constexpr int kQuickFirstRepeatMs = 250;

/// A button that sends its command again and again while it is held: first after `firstRepeatMs`, then at the
/// keyboard's repeat rate.
QPushButton* RepeatButton(const QString& text, int firstRepeatMs);

/// One axis of a motorised lens: a slider between "-" and "+" buttons that repeat while held, the ends of its
/// travel below it, and its value as a button that looks like text until the mouse is over it, for typing a value.
class LensAxis final : public QWidget {
  Q_OBJECT

 public:
  LensAxis(const QString& caption, int firstRepeatMs, QWidget* parent = nullptr);

  QSlider& Slider() { return *slider_; }
  QPushButton& Minus() { return *minus_; }
  QPushButton& Plus() { return *plus_; }
  QPushButton& Value() { return *value_; }

  void SetRange(int lowest, int highest, const QString& lowText, const QString& highText);
  /// Moves the slider without a signal, and shows the text.
  void Show(int position, const QString& text);
  void ShowText(const QString& text) { value_->setText(text); }
  int Position() const { return slider_->value(); }
  void SetControlsEnabled(bool enabled);

 signals:
  /// "+" gives +1 and "-" -1, once for each repeat.
  void Stepped(int direction);
  /// The user moved the slider while holding it.
  void Moved(int position);
  /// The user let the slider go, or moved it by the wheel or the keys.
  void Settled(int position);

 private:
  QSlider* slider_;
  QPushButton* minus_;
  QPushButton* plus_;
  QPushButton* value_;
  QLabel* low_;
  QLabel* high_;
  bool quiet_ = false;
};

}  // namespace skylarq::camera
