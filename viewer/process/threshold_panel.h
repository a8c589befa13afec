#pragma once

#include <QWidget>
#include <array>
#include <vector>

#include "viewer/libs/pixwerk/threshold.h"

class QComboBox;
class QFormLayout;
class QPushButton;
class QSpinBox;
class QStackedWidget;

namespace skylarq {

class HistogramGraph;

/// Chooses which pixels of an image count as inside: a range of one channel's levels, dragged on its histogram or
/// found by Otsu's or the triangle method, or a range of each colour component in RGB or HSV.
class ThresholdPanel : public QWidget {
  Q_OBJECT

 public:
  enum class Mode { Grey, Colour };
  /// What becomes of a number typed beyond a box's range: where the ranges are used as they change, it is brought into
  /// the range with a word; in a dialog whose OK refuses it (`ProcessDialog::CheckNumber`), it is left to OK.
  enum class BeyondRange { BroughtIn, LeftToOk };

  /// Ranges for `image`, whose histograms it shows.
  explicit ThresholdPanel(SharedImage image, QWidget* parent = nullptr,
                          BeyondRange beyondRange = BeyondRange::BroughtIn);

  Mode CurrentMode() const;
  void SetMode(Mode mode);
  /// Shows the page of `mode` alone, without the choice of the other, for a user that reads only its ranges.
  void LockMode(Mode mode);
  pixwerk::GreyRange Grey() const;
  void SetGrey(const pixwerk::GreyRange& range);
  pixwerk::ColourRange Colour() const;
  void SetColour(const pixwerk::ColourRange& range);
  /// Sets the grey range to what lies above the method's level of the channel's histogram.
  void UseOtsu();
  void UseTriangle();
  /// "Luminance 128-255", "HSV 0-20, 100-255, 50-255".
  QString Describe() const;
  /// The labels of its rows, of both pages, for a form around it to align its own with (`AlignLabels`).
  const QList<QWidget*>& Labels() const { return labels_; }

 signals:
  void Changed();

 private:
  QWidget* MakeGreyPage();
  QWidget* MakeColourPage();
  void ChannelChanged();
  void SpaceChanged();
  void GreySpinsChanged();
  void ShowRangeOnGraph();
  const std::vector<uint64_t>& Counts() const;

  SharedImage image_;
  ImageDib converted_;
  const ImageDib& readable_;
  int limit_;
  bool grey_;
  BeyondRange beyondRange_;
  /// The levels of each channel, in the order of `pixwerk::Channel`, counted when the channel is first shown.
  mutable std::array<std::vector<uint64_t>, 4> counts_;
  QFormLayout* modeRow_;
  QComboBox* mode_;
  QStackedWidget* pages_;
  QComboBox* channel_;
  HistogramGraph* graph_;
  QSpinBox* low_;
  QSpinBox* high_;
  QComboBox* space_;
  std::array<QSpinBox*, 3> colourLow_{};
  std::array<QSpinBox*, 3> colourHigh_{};
  QList<QWidget*> labels_;
};

}  // namespace skylarq
