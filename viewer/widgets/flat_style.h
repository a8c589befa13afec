#pragma once

#include <QProxyStyle>
#include <QStyleOption>

namespace skylarq {

/// The viewer's look: Fusion's geometry and behaviour, drawn flat in the colours of the palette.
class FlatStyle : public QProxyStyle {
  Q_OBJECT

 public:
  /// A tab bar with this property set marks its current tab in grey instead of the accent colour.
  static constexpr const char* kMutedTabs = "mutedTabs";

  FlatStyle();

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override;

  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override;
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                       const QWidget* widget) const override;
  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override;

 private:
  void DrawComboBox(const QStyleOptionComplex& option, QPainter& painter, const QWidget* widget) const;
  void DrawSpinBox(const QStyleOptionComplex& option, QPainter& painter, const QWidget* widget) const;
  void DrawSlider(const QStyleOptionComplex& option, QPainter& painter, const QWidget* widget) const;
  /// The marks that a slider asks for at its tick interval, beside its knob.
  void DrawSliderTicks(const QStyleOptionSlider& slider, const QRect& handle, QPainter& painter,
                       const QWidget* widget) const;
  void DrawScrollBar(const QStyleOptionComplex& option, QPainter& painter, const QWidget* widget) const;
  void DrawMenuItem(const QStyleOption& option, QPainter& painter, const QWidget* widget) const;
};

}  // namespace skylarq
