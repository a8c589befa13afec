#pragma once

#include <QLabel>
#include <QSlider>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

#include "viewer/camera/control.h"

namespace skylarq::camera {

/// A caption, a slider and the value as text, over one `Control`. While the user drags, every move is sent to the
/// camera at once, but what the camera reports back never pulls the slider from under the mouse; on release, and on
/// `Refresh`, the slider shows what the camera has really taken.
class SliderRow : public QWidget {
  Q_OBJECT

 public:
  /// Between the camera's values and slider positions; the identity unless given.
  struct Scale {
    std::function<int(int64_t)> toPosition;
    std::function<int64_t(int)> toValue;
  };
  using Formatter = std::function<QString(int64_t)>;

  SliderRow(const QString& caption, Control control, QWidget* parent = nullptr);

  void SetScale(Scale scale, int bottom, int top);
  void SetFormatter(Formatter formatter);
  /// Shows the ends of the slider under it: `low` at the left and `high` at the right, and where one is empty, the
  /// value at that end of the range as the row formats it, which follows the range.
  void SetEndLabels(QString low, QString high);
  /// Lets a click on the value open `editor`, which types a value exactly; it returns the value to send, if any.
  void SetValueEditor(std::function<std::optional<int64_t>(int64_t current)> editor);

  const Control& GetControl() const { return control_; }
  QSlider& Slider() { return *slider_; }
  const QLabel& ValueText() const { return *value_; }
  /// The texts at the slider's ends, empty without them.
  std::pair<QString, QString> EndTexts() const {
    return lowEnd_ ? std::pair{lowEnd_->text(), highEnd_->text()} : std::pair<QString, QString>{};
  }
  bool IsDragging() const { return slider_->isSliderDown(); }

  /// Reads the camera again; nothing moves while the user drags.
  void Refresh();
  /// Takes the setting anew, when the device may have changed its range, as some do with the video size. A row
  /// with a scale of its own keeps its slider's range.
  void SetControl(Control control);
  /// Sends the control's default.
  void Reset();
  /// Leaves the value text empty until the value is shown again.
  void BlankValue() { value_->clear(); }
  /// Sends the last value sent while the user dragged once more when the user lets the slider go, for devices that
  /// may miss one sent while it moved. A press without a move sends nothing.
  void ResendOnRelease() { resend_ = true; }

 signals:
  /// The user changed the value, and the camera took it.
  void Changed(int64_t value);

 private:
  void OnMoved(int position);
  void Show(int64_t value, bool moveSlider);
  void ShowEnds();

  Control control_;
  QSlider* slider_;
  QLabel* value_;
  Scale scale_;
  bool scaled_ = false;
  Formatter format_;
  bool quiet_ = false;
  bool resend_ = false;
  std::optional<int64_t> lastSent_;  ///< during the present drag
  std::function<std::optional<int64_t>(int64_t)> editor_;
  QLabel* lowEnd_ = nullptr;
  QLabel* highEnd_ = nullptr;
  QString lowText_;
  QString highText_;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

/// The control of a row that may be missing; a missing row's does not exist.
inline Control ControlOf(const SliderRow* row) { return row ? row->GetControl() : Control(std::nullopt, {}, {}); }

}  // namespace skylarq::camera
