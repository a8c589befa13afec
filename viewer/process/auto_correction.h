#pragma once

#include "viewer/base/settings.h"
#include "viewer/libs/pixwerk/tables.h"
#include "viewer/process/preview.h"

class QCheckBox;
class QDoubleSpinBox;

namespace skylarq {

inline const Setting<double> kAutoDarkClip{"Process/AutoDarkClip", 0.1, 0.0, 10.0};
inline const Setting<double> kAutoBrightClip{"Process/AutoBrightClip", 0.1, 0.0, 10.0};
inline const Setting<bool> kAutoClipLinked{"Process/AutoClipLinked", true};

/// What the one-click command uses: the values that the dialog applied last.
pixwerk::AutoClip StoredAutoClip();
/// "0.1 %, 0.1 %", and "per channel" unless linked.
QString AutoClipValues(const pixwerk::AutoClip& clip);
/// Stretches the area by its own histogram.
ProcessWork AutoCorrectionWork(const pixwerk::AutoClip& clip);

/// The dark and bright clips of automatic correction, linked or per channel. Once OK has applied them, they are kept
/// for the one-click command.
class AutoCorrectionDialog : public ProcessDialog {
 public:
  explicit AutoCorrectionDialog(ImageWindow& window);

  pixwerk::AutoClip Clip() const;

  ProcessWork MakeWork() const override;
  QString Values() const override { return AutoClipValues(Clip()); }

 protected:
  void Applied() override;

 private:
  QDoubleSpinBox* dark_;
  QDoubleSpinBox* bright_;
  QCheckBox* linked_;
};

}  // namespace skylarq
