#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "viewer/base/settings.h"
#include "viewer/compose/composite/composite_session.h"
#include "viewer/compose/composite/presets.h"
#include "viewer/compose/live_composite.h"

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolButton;
class QTreeWidget;

namespace skylarq {

class LiveSession;
class Shell;

/// The modeless dialog that builds a colour composite: channels taken from open images, or one after the other from
/// live video, with a dye each, registered by offsets and adjusted by levels, for one channel or all. Every change
/// recomposes the picture into the composite's window: at once from images, on the next frame from live video.
class CompositeDialog : public QDialog {
  Q_OBJECT

 public:
  /// Live mode when `live` is given: the session must then be one for live video of its size.
  CompositeDialog(Shell& shell, CompositeSession session, LiveSession* live, QWidget* parent);
  ~CompositeDialog() override;

  const CompositeSession& Session() const { return session_; }
  /// The live half; null in images mode.
  const LiveComposite* Live() const { return live_.get(); }
  /// The selected channel, by index into the session's channels.
  std::optional<int> Selected() const;
  void Select(int channel);

 signals:
  void Recomposed();

 protected:
  void done(int result) override;

 private:
  enum class Level { Brightness, Contrast, Gamma };

  const Setting<QByteArray>& Geometry() const;
  void BuildLayout();
  void Fill();
  void Refresh();
  void Recompose();
  /// After every change of the channels or the global settings.
  void Changed();
  /// The same after a change of the list: it is filled again first.
  void Rebuild();
  /// Live mode: tints the video for the next channel and gives the camera that channel's exposure.
  void SelectNextChannel();
  std::optional<int> NextChannel() const;
  /// Live "Add": stores a frame that came after the one the last Add stored in the next channel, or waits for it.
  void StoreFrame();
  /// Stores the frame that an Add waits for, once it has come.
  void TakeAwaitedFrame();
  /// Ends a waiting Add, with the warning that an Add gives, once the video's frames no longer fit the composite.
  void EndWaitForVideo();
  /// Tells that the video's frames no longer have the composite's size and depth.
  void WarnOfVideo();
  void DyeNextChannel();
  void QuickSave();
  void PrepareLiveItemMenu(QMenu& menu);
  CompositeScope Scope() const;

  void Add();
  void Dye();
  void Move(QPoint step);
  void ZeroOffset();
  void SetLevel(Level level, int value);
  void BestFit();
  void ResetLevels();
  void ToggleChannel(int channel, bool enabled);
  void PrepareItemMenu(QMenu& menu);
  void PreparePresetMenu(QMenu& menu);
  void ApplyPreset(const CompositePreset& preset);
  /// Stores the presets and takes them for the menu; false, with the user told and nothing changed, when they could
  /// not be stored.
  bool StorePresets(std::vector<CompositePreset> presets);
  void SavePreset();
  void ManagePresets();
  void ChooseSources();
  void ExportSelected();
  void DeleteSelected();
  void ResetAll();
  QString TipOf(const CompositeChannel& channel) const;
  QString ChannelText(const CompositeChannel& channel, int index) const;

  Shell& shell_;
  CompositeSession session_;
  std::unique_ptr<LiveComposite> live_;
  bool exposureReadable_ = false;
  std::optional<int> lastNext_;  ///< the channel whose exposure the camera was last given
  /// The number of the frame that the last Add stored, or of the last one kept before the camera was given another
  /// exposure: an Add takes only a later one.
  uint64_t usedFrame_ = 0;
  /// The channel that an Add waits for a frame later than `usedFrame_`, and exposed as `exposureChange_` says, to fill.
  std::optional<int> awaited_;
  std::optional<ExposureChange> exposureChange_;  ///< what the camera was given for the next channel, if it changed
  std::vector<CompositePreset> presets_;
  std::map<DyeColour, QString> dyeNames_;

  QComboBox* sources_ = nullptr;
  QPushButton* sourcesButton_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* item_ = nullptr;
  QPushButton* dye_ = nullptr;
  QPushButton* preset_ = nullptr;
  QTreeWidget* list_ = nullptr;
  QRadioButton* all_ = nullptr;
  QRadioButton* selected_ = nullptr;
  std::vector<QToolButton*> moves_;
  QLabel* offsetX_ = nullptr;
  QLabel* offsetY_ = nullptr;
  std::array<QSlider*, 3> sliders_{};
  std::array<QLabel*, 3> levelTexts_{};
  QPushButton* bestFit_ = nullptr;
  QPushButton* reset_ = nullptr;
};

}  // namespace skylarq
