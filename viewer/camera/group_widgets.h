#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QObject>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "viewer/camera/control.h"
#include "viewer/camera/exposure_scale.h"
#include "viewer/document/live_session.h"

namespace skylarq::camera {

// The small pieces that every group of the pane is built from, so that they all look alike.

/// A column without margins, as the body of a group.
QVBoxLayout* Column(QWidget* group);
/// A combo box that fits a narrow pane rather than its longest item.
QComboBox* Combo();

/// "width × height", as the groups write sizes.
QString SizeText(QSize size);

/// A FourCC, first character in the low byte, as its four characters; the code 0 stands for uncompressed RGB.
QString CodecText(uint32_t codec);

/// A list of the source's video sizes: choosing one sets it, with a refusal reported, and then calls `refresh`.
QComboBox* ResolutionList(LiveSession& session, std::function<void()> refresh);
QPushButton* Button(const char* key, QWidget* parent);
/// Rows of buttons that share the width.
QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons);
/// Puts the focus on the field and says why its entry was refused.
void ShowRefusal(QWidget* field, EntryError error);

/// A recording, a time-lapse, a broadcast, or live stacking, stitching or focus stacking: what depends on the size of
/// the video frames.
bool BusyWithVideo(const LiveSession& session);

/// Switches automatic exposure off while live stitching or live focus stacking runs, where the profile asks for that,
/// and back on when it ends, if it was on before. Switching it by hand in between cancels the return.
class AutoExposurePause final : public QObject {
 public:
  AutoExposurePause(LiveSession& session, QCheckBox& box);

 private:
  void OnActivity();
  void Click();

  LiveSession& session_;
  QCheckBox& box_;
  bool stitching_;
  bool edf_;
  bool paused_ = false;
  bool clicking_ = false;
};

/// A switch over a control, hidden where the camera lacks it.
class CheckRow final : public QCheckBox {
 public:
  CheckRow(const QString& text, Control control, int64_t off, int64_t on, std::function<void()> changed);
  void Refresh();
  const Control& GetControl() const { return control_; }

 private:
  Control control_;
  int64_t off_;
  int64_t on_;
};

/// A list of the values of a control that the camera takes, each under its own text. Choosing one sends it at once;
/// the list shows what the camera reports, and nothing when that is none of the entries. Disabled where the camera
/// lacks the control.
class ChoiceRow final : public QComboBox {
 public:
  struct Choice {
    QString text;
    int64_t value;
  };

  ChoiceRow(Control control, std::vector<Choice> choices, std::function<void()> changed = {});
  /// For lists that the camera itself names, such as its lanes: the entries are made anew.
  void SetChoices(std::vector<Choice> choices);
  /// The entry of `value` stands, greyed, where the camera lacks the control, in place of an empty list.
  void ShowWhenMissing(int64_t value);
  void Refresh();
  const Control& GetControl() const { return control_; }

 private:
  Control control_;
  std::vector<Choice> choices_;
  std::optional<int64_t> shownWhenMissing_;
};

}  // namespace skylarq::camera
