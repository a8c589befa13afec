#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QImage>
#include <QPointer>
#include <QSpinBox>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "viewer/libs/pixwerk/tables.h"
#include "viewer/libs/pixwerk/views.h"
#include "viewer/view/image_window.h"

namespace skylarq {

class Shell;

/// What a process command makes of an image: a new image that differs from `source` only inside `area`. It runs on
/// any thread, so it must own what it uses.
using ProcessWork = std::function<ImageDib(const ImageDib& source, const pixwerk::Area& area)>;

/// Maps the area through the tables made for each image it gets.
ProcessWork TableWork(std::function<pixwerk::Tables(const ImageDib&)> tables);

/// The colours a dialog keeps values for, red first.
inline constexpr int kColours = 3;

/// The choices of a dialog that works on all colours at once or on one of them; a grey image has only grey.
QStringList ColourChoices(bool grey);
/// The colour of choice `index` among `ColourChoices(grey)`: red, green or blue; -1 for all colours or grey.
inline int ChosenColour(bool grey, int index) { return grey ? -1 : index - 1; }
/// Gives `colour` its `value`, or every colour when `colour` is below 0.
template <class Value>
void SetForColour(std::array<Value, kColours>& values, int colour, const Value& value) {
  for (int index = 0; index < kColours; ++index)
    if (colour < 0 || colour == index) values[index] = value;
}
/// The values of each colour, red first, as they follow the command; once when they are all the same.
QString PerColourValues(const std::array<QString, kColours>& values);

/// The command's text without its mnemonic and dots, then its values: "Median 5", cut to `kMaxUndoLabel`.
QString StepLabel(const char* textKey, const QString& values = {});

/// The active window when its picture may be processed: a still that is not raw.
ImageWindow* EditableWindow(const Shell& shell);

/// The selection of the window as the part to work on; the whole image when nothing is selected.
pixwerk::Area WorkArea(const ImageWindow& window);

/// What a command changes: the selection if there is one, or the whole image whatever is selected.
enum class WorkOn { Selection, WholeImage };

/// Runs `work` on the window's image with progress, and makes the result one undo step named `label`. False when the
/// user cancelled or the work made nothing, which the user is told is for want of memory; the document is then as it
/// was.
bool ApplyProcess(ImageWindow& window, const ProcessWork& work, const QString& label,
                  WorkOn workOn = WorkOn::Selection);

class PreviewOverlay;

/// Shows what a dialog's work would make of the picture in a window, without touching the document: an overlay under
/// everything else paints the processed part in sight, worked out in the background from that part and `margin`
/// pixels around it, so that a kernel at the edge sees its real neighbours. The newest work wins. The preview goes
/// when this object does.
class ProcessPreview : public QObject {
  Q_OBJECT

 public:
  ProcessPreview(ImageWindow& window, int margin);
  ~ProcessPreview() override;

  ImageWindow& Window() const { return window_; }
  /// Shows what `work` makes of the part in sight; null shows the picture as it is.
  void SetWork(ProcessWork work);
  void SetMargin(int margin) { margin_ = margin; }
  /// Work that makes a new picture of the whole, whatever is selected, is shown whole.
  void SetWorkOn(WorkOn workOn);
  WorkOn GetWorkOn() const { return workOn_; }
  const ProcessWork& Work() const { return work_; }

  /// The part of the image (in its pixels) that the overlay can paint now: nothing while work is outstanding.
  QRect ShownRect() const;
  /// Whether the picture shown is the newest work's.
  bool IsCurrent() const;

  /// Asks for the processed part of `visible` (in image pixels), unless it is being made or is shown already, with the
  /// `reach` pixels around it that a screen pixel at its edge is scaled from.
  void Need(const QRect& visible, int reach = 0);

 signals:
  /// A new preview was painted; tests wait for it.
  void Updated();

 private:
  /// The part to process, and the part of the picture to hold for the screen: the first with what lies around it.
  struct Pending {
    QRect inner;
    QRect held;
  };

  void Ask(const Pending& part);
  void Start(const QRect& inner, const QRect& held);
  void Finished(unsigned generation, const QRect& rect, const QRect& held, ImageDib picture);
  void Reset();

  ImageWindow& window_;
  QPointer<ImageCanvas> canvas_;
  int margin_;
  WorkOn workOn_ = WorkOn::Selection;
  ProcessWork work_;
  std::shared_ptr<PreviewOverlay> overlay_;
  unsigned generation_ = 0;  ///< of the newest work and image
  bool running_ = false;
  std::optional<Pending> pending_;  ///< asked for while the last was running
};

/// A dialog whose values preview on the picture: Preview, OK to apply and Cancel to leave everything as it was. A
/// dialog fills `Form()` and tells of each change with `ValuesChanged`.
class ProcessDialog : public QDialog {
  Q_OBJECT

 public:
  /// `titleKey` is the command's text key; it names the dialog and the undo step.
  ProcessDialog(ImageWindow& window, const char* titleKey, int margin = 0);

  QFormLayout& Form() const { return *form_; }
  ProcessPreview& Preview() const { return *preview_; }

  /// The work for the present values.
  virtual ProcessWork MakeWork() const = 0;
  /// The present values as they follow the command in the undo step's name.
  virtual QString Values() const = 0;

  /// Applies the present values to the document; false when nothing changed.
  bool Apply();

 protected:
  /// Call from every control that changes the work.
  void ValuesChanged();
  /// Has OK refuse, with the range, while the text in `box` is not one of its numbers, such as one typed beyond its
  /// range, which a `RangeSpinBox` holds; the preview shows the picture as it is meanwhile, not the box's last number
  /// as if it were the one typed. A box that is disabled or out of sight is not asked.
  void CheckNumber(QSpinBox& box);
  void CheckNumber(QDoubleSpinBox& box);
  /// After the present values were applied by OK.
  virtual void Applied() {}
  void done(int result) override;

 private:
  struct Number {
    QAbstractSpinBox* box;
    std::function<QString()> objection;
  };

  void FollowNumber(QAbstractSpinBox& box, std::function<QString()> objection);
  /// The box whose text is none of its numbers; null when every box holds one.
  const Number* RefusedNumber() const;

  const char* titleKey_;
  QFormLayout* form_;
  QCheckBox* previewCheck_;
  std::unique_ptr<ProcessPreview> preview_;
  std::vector<Number> numbers_;
  bool refusing_ = false;  ///< whether the preview is left out for a box's text
};

}  // namespace skylarq
