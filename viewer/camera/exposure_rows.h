#pragma once

#include <QCheckBox>
#include <QHBoxLayout>
#include <QObject>
#include <QPushButton>
#include <QTimer>
#include <limits>
#include <memory>
#include <optional>

#include "viewer/camera/camera_group.h"
#include "viewer/camera/slider_row.h"

namespace skylarq::camera {

/// The exposure of an SDK camera's video: automatic exposure and its target, the time and the gain, their defaults
/// and the options of automatic exposure. The exposure group holds them; a trigger camera's capture group holds them
/// beside the exposure of triggered frames, and there the gain serves both kinds of frames.
class ExposureRows final : public QObject {
 public:
  /// How far the rows reach: the time of video up to `longestUs`, and the gain, where the camera has one of its own,
  /// with the policies by which automatic exposure leaves the time or the gain to the user.
  struct Reach {
    int64_t longestUs = std::numeric_limits<int64_t>::max();
    bool gain = true;
  };

  /// `owner` holds the rows and is the parent of their dialogs.
  ExposureRows(const GroupContext& context, QWidget& owner, Reach reach);

  QCheckBox& Automatic() { return *auto_; }
  SliderRow& Target() { return *target_; }
  SliderRow& Time() { return *time_; }
  SliderRow& Gain() { return *gain_; }
  /// The row of Defaults and Options.
  QHBoxLayout* Buttons() const { return buttons_; }

  void Refresh();
  void OnCameraEvent(unsigned code);
  void OnExposureNews(ExposureNews news);
  /// Triggered frames take their time from elsewhere; their gain is this one, which waits while a run goes. Unless
  /// `gainAtOnce`, a gain chosen in trigger mode is held until `SendHeldGain`, or until video returns.
  void SetTriggered(bool triggered, bool running = false, bool gainAtOnce = false);
  /// Gives the camera the gain held since it was chosen in trigger mode, as a run starts.
  void SendHeldGain();
  /// Shows or hides everything but the gain.
  void ShowVideoRows(bool shown);

 private:
  Control ExposureControl();
  Control GainControl();
  void NotifyRealExposure(bool always = false);
  void ReadRanges();

  Shell& shell_;
  LiveSession& session_;
  orvex::ICam& camera_;
  QWidget& owner_;
  Reach reach_;
  unsigned notifiedExposure_ = 0;  ///< the real time that the live window was last told
  bool triggered_ = false;
  bool running_ = false;
  bool holdGain_ = false;
  std::optional<int64_t> heldGain_;  ///< chosen in trigger mode, not yet sent
  std::unique_ptr<Control> autoControl_;
  QCheckBox* auto_;
  SliderRow* target_;
  SliderRow* time_;
  SliderRow* gain_;
  QPushButton* defaults_;
  QPushButton* options_;
  QHBoxLayout* buttons_;
  QTimer follow_;
};

}  // namespace skylarq::camera
