#pragma once

#include "viewer/process/preview.h"

class QComboBox;

namespace skylarq {

class ThresholdPanel;

/// Picks the pixels of a range, tinted in the preview, and makes of them an 8-bit mask (255 inside) or the picture
/// with everything outside black.
class ThresholdDialog : public ProcessDialog {
  Q_OBJECT

 public:
  enum class Output { Mask, BlackenOutside };

  explicit ThresholdDialog(ImageWindow& window);

  ThresholdPanel& Panel() const { return *panel_; }
  Output CurrentOutput() const;
  void SetOutput(Output output);

  ProcessWork MakeWork() const override;
  QString Values() const override;

 protected:
  void done(int result) override;

 private:
  ThresholdPanel* panel_;
  QComboBox* output_;
  /// The work is the result, not the tinted preview.
  bool applying_ = false;
};

/// The picture in 24-bit colour with the pixels that are 255 in `mask` tinted red.
ImageDib TintMatches(const ImageDib& image, const ImageDib& mask);

}  // namespace skylarq
