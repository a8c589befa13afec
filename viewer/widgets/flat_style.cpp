/*
 * Draws the program's widgets flat and lets Qt's Fusion style do whatever is not handled here. Qt
 * calls the overrides of FlatStyle with an option that holds the widget's rectangle, state and
 * palette; they switch on the element and either draw it through the helpers below or pass it on
 * to the base. Colours come mostly from the option's palette through Hairline, Accent, Ink and
 * Tint, so the drawing follows a change of palette. Sizes and drawing belong together:
 * pixelMetric, sizeFromContents and subControlRect reserve the room that the drawing methods then
 * fill, partly from the same constants, so change both sides at once.
 */
#include "viewer/widgets/flat_style.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPainter>
#include <QStyleOption>
#include <cstdlib>
#include <optional>

#include "viewer/widgets/icons.h"
#include "viewer/widgets/ui_style.h"

namespace skylarq {
namespace {

constexpr double kRadius = 4;
// The least height of push buttons, combo boxes, spin boxes and line edits alike, so that they
// line up when they stand in one row.
constexpr int kControlHeight = 26;
constexpr int kMenuItemHeight = 26;
// The gutter and the margin are used twice: sizeFromContents adds them to an item's width, and
// DrawMenuItem keeps its text clear of them. Contents 100 wide give an item of 100 + 32 + 2 * 22 +
// 8 = 184, of which the text gets 184 - 34 - 22 = 128.
constexpr int kMenuGutter = 32;  // for the icon or the check mark
constexpr int kMenuMargin = 22;  // for the arrow of a sub-menu
constexpr int kMenuSeparatorHeight = 9;
constexpr int kTabHeight = 30;
constexpr int kMarkWidth = 2;  // of the line that marks the current tab

// True when at least one of the given flags is set, not only when all are; DrawCheck relies on
// this when it asks for two at once.
bool Has(const QStyleOption& option, QStyle::State state) { return option.state.testAnyFlags(state); }
bool IsHovered(const QStyleOption& option) {
  // A disabled widget does not react to the mouse, even when the pointer is over it.
  return Has(option, QStyle::State_Enabled) && Has(option, QStyle::State_MouseOver);
}

QColor Hairline(const QStyleOption& option) { return option.palette.mid().color(); }
QColor Accent(const QStyleOption& option) { return option.palette.highlight().color(); }
QColor Ink(const QStyleOption& option) { return option.palette.windowText().color(); }
// Mixes from the window's colour, so the result suits things that lie on the window; menus, which
// lie on the base colour, call Blend with their own ground instead.
QColor Tint(const QStyleOption& option, const QColor& colour, double amount) {
  return Blend(option.palette.window().color(), colour, amount);
}

// The order of the tests is the rank of the states: disabled hides focus, and focus hides hover.
QColor Outline(const QStyleOption& option) {
  if (!Has(option, QStyle::State_Enabled)) return Hairline(option);
  if (Has(option, QStyle::State_HasFocus)) return Accent(option);
  return Tint(option, Ink(option), IsHovered(option) ? 0.45 : 0.26);
}

/// Antialiased drawing that leaves the painter as it found it.
class Pen {
 public:
  // The save must come before the render hint, so that the destructor's restore takes back the
  // hint too. A temporary Pen ends with its statement; a named one lasts to the end of its scope,
  // and fonts and pens set directly on the painter in the meantime are undone with it.
  explicit Pen(QPainter& painter) : painter_(painter) {
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing);
  }
  ~Pen() { painter_.restore(); }

  // An invalid colour, which a default QColor is, means no fill or no outline.
  void Box(const QRectF& rect, const QColor& fill, const QColor& outline = {}, double radius = kRadius) {
    painter_.setPen(outline.isValid() ? QPen(outline) : QPen(Qt::NoPen));
    painter_.setBrush(fill.isValid() ? QBrush(fill) : QBrush());
    // An outline one pixel wide is centred on its path, so the path moves in by half a pixel: for
    // a box from 0 to 26 it runs at 0.5 and 25.5 and covers whole pixels inside the box. Without
    // this it would blur over two pixels and stick out by half of one.
    painter_.drawRoundedRect(outline.isValid() ? rect.adjusted(0.5, 0.5, -0.5, -0.5) : rect, radius, radius);
  }

  /// Joins points given relative to the centre of `rect`.
  void Stroke(const QRectF& rect, const QPolygonF& points, const QColor& colour, double width = 1.4) {
    painter_.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The points are in pixels and do not scale with the rectangle. In a 16 by 16 box at the
    // origin the tick runs from (4.5, 8) over (7, 10.5) to (11.5, 5.5).
    painter_.drawPolyline(points.translated(rect.center()));
  }

  void Tick(const QRectF& rect, const QColor& colour) {
    Stroke(rect, {{-3.5, 0}, {-1, 2.5}, {3.5, -2.5}}, colour, 1.7);
  }

  void Cross(const QRectF& rect, const QColor& colour) {
    Stroke(rect, {{-3, -3}, {3, 3}}, colour);
    Stroke(rect, {{-3, 3}, {3, -3}}, colour);
  }

  /// A chevron that points down, turned clockwise by `degrees`.
  void Chevron(const QRectF& rect, int degrees, const QColor& colour) {
    // The y axis points down, so a positive angle turns clockwise on the screen: the tip at (0,
    // 1.5) goes to (-1.5, 0) at 90 degrees and points left, at 180 up and at 270 right.
    Stroke(rect, QTransform().rotate(degrees).map(QPolygonF{{-3, -1.5}, {0, 1.5}, {3, -1.5}}), colour);
  }

 private:
  QPainter& painter_;
};

// The strip lies inside the rectangle. QRect's bottom() and right() are the last pixel, not one
// past it, hence the + 1: with rows 0 to 29 and a width of 2, the bottom strip starts at 28 and
// covers rows 28 and 29.
QRect Edge(const QRect& rect, Qt::Edge edge, int width = 1) {
  switch (edge) {
    case Qt::TopEdge: return {rect.left(), rect.top(), rect.width(), width};
    case Qt::BottomEdge: return {rect.left(), rect.bottom() + 1 - width, rect.width(), width};
    case Qt::LeftEdge: return {rect.left(), rect.top(), width, rect.height()};
    default: return {rect.right() + 1 - width, rect.top(), width, rect.height()};
  }
}

/// The edge of a tab that faces its page.
Qt::Edge PageEdge(QTabBar::Shape shape) {
  switch (shape) {
    case QTabBar::RoundedSouth: return Qt::TopEdge;
    case QTabBar::RoundedWest: return Qt::RightEdge;
    case QTabBar::RoundedEast: return Qt::LeftEdge;
    default: return Qt::BottomEdge;
  }
}

// Decides both the fill in DrawButton and the colour of the label in drawControl, so that the two
// change together. The cast gives null for options of other kinds, such as a tool button's, which
// therefore never count as default; a disabled default button looks like any other.
bool IsDefaultButton(const QStyleOption& option) {
  const auto* button = qstyleoption_cast<const QStyleOptionButton*>(&option);
  return button && button->features.testFlag(QStyleOptionButton::DefaultButton) && Has(option, QStyle::State_Enabled);
}

void DrawButton(const QStyleOption& option, QPainter& painter) {
  const bool isDefault = IsDefaultButton(option);
  QColor fill = isDefault ? Accent(option) : option.palette.button().color();
  // The layers add up: a checked button is first mixed with the accent, then darkened or lightened
  // towards the ink while pressed or hovered. Pressed wins over hovered, as the mouse is usually
  // over a pressed button too.
  if (Has(option, QStyle::State_On)) fill = Blend(fill, Accent(option), 0.22);
  fill = Blend(fill, Ink(option), Has(option, QStyle::State_Sunken) ? 0.14 : IsHovered(option) ? 0.06 : 0);
  // The usual focus outline has the accent's colour and would not show on a default button, which
  // is filled with it; the ink's colour is used there.
  const bool hasFocusRing = isDefault && Has(option, QStyle::State_HasFocus);
  Pen(painter).Box(option.rect, fill, hasFocusRing ? Ink(option) : isDefault ? fill : Outline(option));
}

void DrawToolButton(const QStyleOption& option, QPainter& painter) {
  // Only tool buttons that raise themselves under the mouse are flat; the others look like push
  // buttons. A flat one at rest draws nothing, so the ground of its tool bar shows through.
  if (!Has(option, QStyle::State_AutoRaise)) return DrawButton(option, painter);
  if (Has(option, QStyle::State_On)) {
    Pen(painter).Box(option.rect, Tint(option, Accent(option), 0.2), Tint(option, Accent(option), 0.5));
  } else if (Has(option, QStyle::State_Sunken) || IsHovered(option)) {
    Pen(painter).Box(option.rect, Tint(option, Ink(option), Has(option, QStyle::State_Sunken) ? 0.18 : 0.1));
  }
}

void DrawCheck(const QStyleOption& option, QPainter& painter, bool isRadio) {
  // The mark is the largest square that fits, centred, so a rectangle that is not square does not
  // distort it.
  const int side = std::min(option.rect.width(), option.rect.height());
  const QRectF box = QStyle::alignedRect(option.direction, Qt::AlignCenter, {side, side}, option.rect);
  // Half the side turns the rounded square into a circle.
  const double radius = isRadio ? side / 2.0 : kRadius - 1;
  Pen pen(painter);
  // Empty means neither checked nor partly checked; either flag leads on to the filled box below.
  if (!Has(option, QStyle::State_On | QStyle::State_NoChange)) {
    // An ordinary empty box gets a stronger line than other controls, 0.5 instead of 0.26, since
    // the line is all there is to see of it. Focus and the disabled state keep the common outline.
    const bool isPlain = Has(option, QStyle::State_Enabled) && !Has(option, QStyle::State_HasFocus);
    return pen.Box(box, option.palette.base().color(), isPlain ? Tint(option, Ink(option), 0.5) : Outline(option),
                   radius);
  }
  pen.Box(box, Accent(option), {}, radius);
  if (isRadio) {
    // The dot of a radio button: at a side of 16 it is inset by 4.8 and 6.4 wide. The radius of 8
    // is more than half of that, and Qt limits it to half, which gives a circle.
    pen.Box(box.adjusted(side * 0.3, side * 0.3, side * -0.3, side * -0.3), Qt::white, {}, radius);
  } else if (Has(option, QStyle::State_On)) {
    pen.Tick(box, Qt::white);
  } else {
    // A dash stands for the partly checked state.
    pen.Stroke(box, {{-3, 0}, {3, 0}}, Qt::white);
  }
}

void DrawTab(const QStyleOptionTab& tab, QPainter& painter, const QWidget* bar) {
  // A tab bar asks for the quieter mark through a dynamic property; without a widget or the
  // property the mark has the accent's colour.
  const bool isMuted = bar && bar->property(FlatStyle::kMutedTabs).toBool();
  const Qt::Edge edge = PageEdge(tab.shape);
  if (Has(tab, QStyle::State_Selected)) {
    painter.fillRect(tab.rect, tab.palette.light());
    painter.fillRect(Edge(tab.rect, edge, kMarkWidth), isMuted ? Tint(tab, Ink(tab), 0.35) : Accent(tab));
    return;
  }
  painter.fillRect(tab.rect, Tint(tab, Ink(tab), IsHovered(tab) ? 0.07 : 0));
  // The tabs that are not selected carry the hairline along their page, while the selected one has
  // its thicker mark in that place.
  painter.fillRect(Edge(tab.rect, edge), Hairline(tab));
}

void DrawProgress(const QStyleOptionProgressBar& bar, QPainter& painter) {
  QRectF done = bar.rect;
  // Needs maximum > minimum, which drawControl checks first, or this would divide by zero. A
  // progress below the minimum, as after a reset, counts as 0. The subtractions are done in double
  // because a wide range could overflow an int. With a range of 0 to 200, a progress of 50 fills
  // 30 of 120 pixels.
  done.setWidth(done.width() * std::max(0.0, double(bar.progress) - bar.minimum) / (double(bar.maximum) - bar.minimum));
  Pen(painter).Box(done, Accent(bar));
}

/// A group's title stands above its frame.
int TitleHeight(const QWidget* widget) {
  // Gives 0 for a null widget, for one that is no group box and for a group without a title, whose
  // frame then takes the full height.
  const auto* group = qobject_cast<const QGroupBox*>(widget);
  return group && !group->title().isEmpty() ? group->fontMetrics().height() + 4 : 0;
}

// Recognises the line edit within an editable combo box or a spin box. The outer control draws the
// box, so a panel of the line edit's own would put a second outline inside it.
bool IsInsideAnotherControl(const QWidget* widget) {
  const QWidget* parent = widget ? widget->parentWidget() : nullptr;
  return qobject_cast<const QComboBox*>(parent) || qobject_cast<const QAbstractSpinBox*>(parent);
}

}  // namespace

// Naming the base style makes the fallback Fusion on each desktop instead of the platform's own
// style.
FlatStyle::FlatStyle() : QProxyStyle("Fusion") {}

void FlatStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
  const QRect& rect = option->rect;
  // A case that returns has finished the element, even if it drew nothing; one that breaks hands
  // it to Fusion below.
  switch (element) {
    case PE_PanelButtonCommand: return DrawButton(*option, *painter);
    case PE_PanelButtonTool:
    case PE_IndicatorButtonDropDown: return DrawToolButton(*option, *painter);
    case PE_IndicatorCheckBox:
    case PE_IndicatorItemViewItemCheck:
    case PE_IndicatorRadioButton: return DrawCheck(*option, *painter, element == PE_IndicatorRadioButton);
    case PE_PanelLineEdit:
      if (IsInsideAnotherControl(widget)) return;
      // A line edit without a frame has a line width of 0 and must not get an outline here.
      if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option); !frame || frame->lineWidth == 0)
        break;
      return Pen(*painter).Box(rect, option->palette.base().color(), Outline(*option));
    // The frame starts below the title, and the invalid fill leaves the ground as it is.
    case PE_FrameGroupBox: return Pen(*painter).Box(rect.adjusted(0, TitleHeight(widget), 0, 0), {}, Hairline(*option));
    case PE_Frame:
    case PE_FrameTabWidget:
    case PE_FrameDockWidget: return Pen(*painter).Box(rect, {}, Hairline(*option), 0);
    case PE_PanelMenu:
      return Pen(*painter).Box(rect, option->palette.base().color(), Tint(*option, Ink(*option), 0.26), 0);
    case PE_FrameTabBarBase:
      if (const auto* base = qstyleoption_cast<const QStyleOptionTabBarBase*>(option)) {
        painter->fillRect(Edge(rect, PageEdge(base->shape)), Hairline(*option));
      }
      return;
    case PE_IndicatorTabClose:
      if (IsHovered(*option)) Pen(*painter).Box(rect.adjusted(1, 1, -1, -1), Tint(*option, Ink(*option), 0.16));
      Pen(*painter).Cross(rect, option->palette.placeholderText().color());
      return;
    case PE_IndicatorToolBarSeparator:
      // A horizontal tool bar is divided by an upright line and a vertical one by a level line,
      // each 6 pixels short of both edges.
      return painter->fillRect(Has(*option, State_Horizontal)
                                   ? QRect(rect.center().x(), rect.top() + 6, 1, rect.height() - 12)
                                   : QRect(rect.left() + 6, rect.center().y(), rect.width() - 12, 1),
                               Hairline(*option));
    case PE_IndicatorDockWidgetResizeHandle:
      // The handle's shape tells its direction: wider than high, it separates things above and
      // below and gets a level line, otherwise an upright one.
      return painter->fillRect(Edge(rect, rect.width() > rect.height() ? Qt::TopEdge : Qt::RightEdge),
                               Hairline(*option));
    case PE_PanelStatusBar: return painter->fillRect(Edge(rect, Qt::TopEdge), Hairline(*option));
    case PE_IndicatorArrowDown: return Pen(*painter).Chevron(rect, 0, Ink(*option));
    case PE_IndicatorArrowLeft: return Pen(*painter).Chevron(rect, 90, Ink(*option));
    case PE_IndicatorArrowUp: return Pen(*painter).Chevron(rect, 180, Ink(*option));
    case PE_IndicatorArrowRight: return Pen(*painter).Chevron(rect, 270, Ink(*option));
    case PE_FrameStatusBarItem:
    // Left out on purpose of the frame drawing: a menu's outline already comes with PE_PanelMenu.
    case PE_FrameMenu: return;
    default: break;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void FlatStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
  const QRect& rect = option->rect;
  switch (element) {
    case CE_PushButtonLabel:
      if (IsDefaultButton(*option)) {
        // The option is const, so the label's colour is changed in a copy. The cast cannot give
        // null here, since IsDefaultButton has already made the same cast. The label takes the
        // text colour that belongs to the accent, which DrawButton fills the button with.
        QStyleOptionButton label = *qstyleoption_cast<const QStyleOptionButton*>(option);
        label.palette.setBrush(QPalette::ButtonText, label.palette.highlightedText());
        return QProxyStyle::drawControl(element, &label, painter, widget);
      }
      break;
    case CE_TabBarTabShape:
      if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) DrawTab(*tab, *painter, widget);
      return;
    case CE_ToolBar:
      painter->fillRect(rect, option->palette.window());
      // Only a tool bar that sits directly in a window is set off by a line below it; one nested
      // in another widget blends in.
      if (widget && widget->parentWidget() && widget->parentWidget()->isWindow()) {
        painter->fillRect(Edge(rect, Qt::BottomEdge), Hairline(*option));
      }
      return;
    case CE_MenuBarEmptyArea: return painter->fillRect(rect, option->palette.window());
    case CE_MenuBarItem:
      painter->fillRect(rect, option->palette.window());
      if (Has(*option, State_Selected)) Pen(*painter).Box(rect, Tint(*option, Ink(*option), 0.12));
      // NOLINTNEXTLINE(bugprone-parent-virtual-call): the item's text alone, without the base style's panel
      return QCommonStyle::drawControl(element, option, painter, widget);
    case CE_MenuItem:
      // The items of a combo box's list may arrive as menu items as well. They stay with Fusion,
      // and sizeFromContents makes the same exception, so that size and drawing agree.
      if (qobject_cast<const QComboBox*>(widget)) break;
      return DrawMenuItem(*option, *painter, widget);
    case CE_HeaderSection:
    case CE_HeaderEmptyArea:
      painter->fillRect(rect, option->palette.window());
      painter->fillRect(Edge(rect, Qt::BottomEdge), Hairline(*option));
      return painter->fillRect(Edge(rect, Qt::RightEdge), Hairline(*option));
    case CE_ProgressBarGroove: return Pen(*painter).Box(rect, Tint(*option, Ink(*option), 0.12));
    case CE_ProgressBarContents:
      // The endless bar needs Fusion's animation.
      if (const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option);
          bar && bar->maximum > bar->minimum) {
        return DrawProgress(*bar, *painter);
      }
      break;
    case CE_Splitter: return drawPrimitive(PE_IndicatorDockWidgetResizeHandle, option, painter, widget);
    default: break;
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}

void FlatStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                   const QWidget* widget) const {
  switch (control) {
    case CC_ComboBox: return DrawComboBox(*option, *painter, widget);
    case CC_SpinBox: return DrawSpinBox(*option, *painter, widget);
    case CC_Slider: return DrawSlider(*option, *painter, widget);
    case CC_ScrollBar: return DrawScrollBar(*option, *painter, widget);
    default: return QProxyStyle::drawComplexControl(control, option, painter, widget);
  }
}

void FlatStyle::DrawComboBox(const QStyleOptionComplex& option, QPainter& painter, const QWidget* widget) const {
  const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(&option);
  Pen pen(painter);
  // An editable combo box has the ground of a text field, any other that of a button.
  pen.Box(option.rect, (combo && combo->editable ? option.palette.base() : option.palette.button()).color(),
          Outline(option));
  pen.Chevron(subControlRect(CC_ComboBox, &option, SC_ComboBoxArrow, widget), 0, Ink(option));
}

void FlatStyle::DrawSpinBox(const QStyleOptionComplex& option, QPainter& painter, const QWidget* widget) const {
  const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(&option);
  Pen pen(painter);
  pen.Box(option.rect, option.palette.base().color(), Outline(option));
  // Without step buttons the box alone is the whole control.
  if (!spin || spin->buttonSymbols == QAbstractSpinBox::NoButtons) return;
  const auto drawStep = [&](SubControl part, QAbstractSpinBox::StepEnabledFlag step, int degrees) {
    const QRect rect = subControlRect(CC_SpinBox, &option, part, widget);
    // The active sub-control is the part under the mouse, so only that one of the two buttons
    // lights up.
    if (IsHovered(option) && option.activeSubControls == part)
      pen.Box(rect.adjusted(1, 1, -1, -1), Hairline(option), {}, 2);
    // The arrow pales when the value cannot go further that way, for instance up at the maximum.
    pen.Chevron(rect, degrees, spin->stepEnabled.testFlag(step) ? Ink(option) : Tint(option, Ink(option), 0.3));
  };
  drawStep(SC_SpinBoxUp, QAbstractSpinBox::StepUpEnabled, 180);
  drawStep(SC_SpinBoxDown, QAbstractSpinBox::StepDownEnabled, 0);
}

void FlatStyle::DrawSlider(const QStyleOptionComplex& option, QPainter& painter, const QWidget* widget) const {
  const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(&option);
  if (!slider) return;
  const QRectF handle = subControlRect(CC_Slider, &option, SC_SliderHandle, widget);
  const QPointF knob = handle.center();
  const QRectF bounds = option.rect;
  const bool isHorizontal = slider->orientation == Qt::Horizontal;
  const QRectF track = isHorizontal ? QRectF(bounds.left() + 2, knob.y() - 2, bounds.width() - 4, 4)
                                    : QRectF(knob.x() - 2, bounds.top() + 2, 4, bounds.height() - 4);
  // Half the track's thickness across its direction; added to the knob's centre it gives a corner
  // of the filled part.
  const QPointF across = isHorizontal ? QPointF(0, 2) : QPointF(2, 0);
  // The filled part runs from the minimum's end to the knob. That end is at the right or the
  // bottom when the slider is upside down, as Qt reports an ordinary vertical slider, whose
  // minimum is at the bottom.
  const QRectF filled =
      slider->upsideDown ? QRectF(knob - across, track.bottomRight()) : QRectF(track.topLeft(), knob + across);

  Pen pen(painter);
  pen.Box(track, Tint(option, Ink(option), 0.2), {}, 2);
  pen.Box(filled, Accent(option), {}, 2);
  const double outer = std::min(handle.width(), handle.height()) / 2;
  // Hover and focus shrink the light centre, which thickens the ring around it: with a handle of
  // 20 the centre's radius goes from 6 to 3.5.
  const double inner = outer * (IsHovered(option) || Has(option, State_HasFocus) ? 0.35 : 0.6);
  pen.Box({knob - QPointF(outer, outer), knob + QPointF(outer, outer)}, Accent(option), {}, outer);
  pen.Box({knob - QPointF(inner, inner), knob + QPointF(inner, inner)}, option.palette.base().color(), {}, inner);
  DrawSliderTicks(*slider, handle.toRect(), painter, widget);
}

void FlatStyle::DrawSliderTicks(const QStyleOptionSlider& slider, const QRect& handle, QPainter& painter,
                                const QWidget* widget) const {
  // As in QSlider, an interval of 0 leaves the spacing to the page step.
  const int interval = slider.tickInterval > 0 ? slider.tickInterval : slider.pageStep;
  if (slider.tickPosition == QSlider::NoTicks || interval <= 0 || slider.maximum <= slider.minimum) return;
  // At the knob's centre for each value: the knob travels the groove less its own length.
  const QRect groove = subControlRect(CC_Slider, &slider, SC_SliderGroove, widget);
  const bool isHorizontal = slider.orientation == Qt::Horizontal;
  const int length = isHorizontal ? handle.width() : handle.height();
  // With a groove of 200 from 0 and a knob 20 long, the span is 180 and the start 10, so the marks
  // lie between 10 and 190.
  const int span = (isHorizontal ? groove.width() : groove.height()) - length;
  const int start = (isHorizontal ? groove.left() : groove.top()) + length / 2;
  const QRect bounds = slider.rect;
  constexpr int kMarkLength = 4;
  // Marks closer than this to the last one drawn would merge into a bar; a long range at a small interval takes every
  // so many of its marks, so that a paint never walks more values than there is room for.
  constexpr int kLeastSpacing = 3;
  // At least 1, because the step below is divided by it and a very small slider has no span.
  const qint64 room = std::max(span / kLeastSpacing, 1);
  // 64 bits, as the distance between two ints may not fit in an int.
  const qint64 range = qint64{slider.maximum} - slider.minimum;
  qint64 step = interval;
  // Rounds the factor up, so that the count stays within the room. A span of 180 has room for 60;
  // a range of 1000 at an interval of 1 is stretched by (1000 + 59) / 60 = 17, which leaves 58
  // steps.
  if (range / step > room) step *= (range / step + room - 1) / room;
  std::optional<int> last;
  // DrawSlider's Pen is still in force with its antialiasing, so the change of hint needs a save
  // of its own.
  painter.save();
  // Each mark one pixel wide, on whole pixels.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(Tint(slider, Ink(slider), 0.45));
  // The counter is 64 bits wide too: with a maximum near the largest int, the last addition would
  // overflow an int and the loop might not end.
  for (qint64 value = slider.minimum; value <= slider.maximum; value += step) {
    const int at = start + sliderPositionFromValue(slider.minimum, slider.maximum, static_cast<int>(value), span,
                                                   slider.upsideDown);
    // Positions are rounded to whole pixels, so marks can still come too close after the thinning.
    // The absolute value is needed because they run backwards on an upside-down slider.
    if (last && std::abs(at - *last) < kLeastSpacing) continue;
    last = at;
    const auto mark = [&](bool after) {
      if (isHorizontal) {
        // The mark stands just past the knob, but moves up where needed to keep all its 4 pixels
        // within the widget.
        const int y = after ? std::min(handle.bottom() + 2, bounds.bottom() - kMarkLength + 1) : bounds.top();
        painter.drawLine(at, y, at, y + kMarkLength - 1);
      } else {
        const int x = after ? std::min(handle.right() + 2, bounds.right() - kMarkLength + 1) : bounds.left();
        painter.drawLine(x, at, x + kMarkLength - 1, at);
      }
    };
    // Qt gives Below and Right the same value, and likewise Above and Left, so these two tests
    // serve vertical sliders as well; marks on both sides set both bits.
    if (slider.tickPosition & QSlider::TicksBelow) mark(true);
    if (slider.tickPosition & QSlider::TicksAbove) mark(false);
  }
  painter.restore();
}

void FlatStyle::DrawScrollBar(const QStyleOptionComplex& option, QPainter& painter, const QWidget* widget) const {
  painter.fillRect(option.rect, option.palette.window());
  // Inset by 3 on each side, a bar 12 wide has a thumb 6 wide, and the radius of 3 rounds its ends
  // fully.
  const QRect thumb = subControlRect(CC_ScrollBar, &option, SC_ScrollBarSlider, widget).adjusted(3, 3, -3, -3);
  // A disabled bar gets a strength of 0, so its thumb does not stand out from the window's colour.
  const double strength = !Has(option, State_Enabled) ? 0 : IsHovered(option) || Has(option, State_Sunken) ? 0.5 : 0.3;
  Pen(painter).Box(thumb, Tint(option, Ink(option), strength), {}, 3);
}

void FlatStyle::DrawMenuItem(const QStyleOption& option, QPainter& painter, const QWidget* widget) const {
  const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(&option);
  if (!item) return;
  const QRect& rect = option.rect;
  if (item->menuItemType == QStyleOptionMenuItem::Separator) {
    return painter.fillRect(QRect(rect.left() + 8, rect.center().y(), rect.width() - 16, 1), Hairline(option));
  }

  const bool isEnabled = Has(option, State_Enabled);
  // The colour group is chosen by the item's own state, whatever group the palette is currently
  // set to.
  const QColor ink = option.palette.color(isEnabled ? QPalette::Active : QPalette::Disabled, QPalette::Text);
  const QColor ground = option.palette.color(QPalette::Active, QPalette::Base);
  // In a left-to-right layout the strip covers 2 to 34 from the item's left, which puts the icon
  // at 10 to 26, and the text starts at 34.
  const QRect gutter = alignedRect(option.direction, Qt::AlignCenter, {16, 16},
                                   Edge(rect.adjusted(2, 0, 0, 0), Qt::LeftEdge, kMenuGutter));
  Pen pen(painter);
  if (isEnabled && Has(option, State_Selected))
    pen.Box(rect.adjusted(4, 0, -4, 0), Blend(ground, Accent(option), 0.18));
  if (!item->icon.isNull()) {
    // The icon takes the place where a tick would go, so a checked item with an icon is shown by a
    // box around it instead.
    if (item->checked) pen.Box(gutter.adjusted(-3, -3, 3, 3), Blend(ground, Accent(option), 0.22), Accent(option));
    item->icon.paint(&painter, gutter, Qt::AlignCenter, isEnabled ? QIcon::Normal : QIcon::Disabled);
  } else if (item->checked) {
    pen.Tick(gutter, ink);
  }
  if (item->menuItemType == QStyleOptionMenuItem::SubMenu)
    pen.Chevron(Edge(rect, Qt::RightEdge, kMenuMargin + 6), 270, ink);

  const QRect textRect = rect.adjusted(kMenuGutter + 2, 0, -kMenuMargin, 0);
  const int mnemonics =
      styleHint(SH_UnderlineShortcut, &option, widget, nullptr) ? Qt::TextShowMnemonic : Qt::TextHideMnemonic;
  painter.setFont(item->font);
  painter.setPen(ink);
  // A menu item's text holds its label and its shortcut with a tab between them, such as
  // "Open\tCtrl+O". The label goes to the left, the rest, paler, to the right; without a tab the
  // second part is empty.
  painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | mnemonics, item->text.section('\t', 0, 0));
  painter.setPen(Blend(ink, ground, 0.3));
  painter.drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, item->text.section('\t', 1));
}

int FlatStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  switch (metric) {
    case PM_ToolBarIconSize: return 20;
    case PM_ToolBarItemSpacing: return 2;
    case PM_ToolBarSeparatorExtent: return 9;
    // Also the length of the arrow buttons that subControlRect moves out of sight.
    case PM_ScrollBarExtent: return 12;
    case PM_ListViewIconSize:
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight: return 16;
    case PM_MenuVMargin:
    case PM_MenuBarHMargin:
    case PM_DockWidgetSeparatorExtent:
    case PM_SplitterWidth: return 4;
    case PM_MenuBarVMargin: return 2;
    case PM_MenuBarItemSpacing:
    case PM_TabBarTabOverlap:
    case PM_TabBarTabShiftVertical: return 0;
    case PM_TabBarBaseOverlap: return 1;
    case PM_MessageBoxIconSize: return 40;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

int FlatStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                         QStyleHintReturn* returnData) const {
  switch (hint) {
    case SH_ComboBox_Popup:
    case SH_DialogButtonBox_ButtonsHaveIcons:
    case SH_EtchDisabledText:
    case SH_Menu_SupportsSections: return false;
    // A left click on the groove takes the knob straight to that place instead of moving it by a
    // page.
    case SH_Slider_AbsoluteSetButtons: return Qt::LeftButton;
    case SH_FormLayoutFieldGrowthPolicy: return QFormLayout::AllNonFixedFieldsGrow;
    default: return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
}

QSize FlatStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                  const QWidget* widget) const {
  QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
  switch (type) {
    case CT_PushButton: return (result + QSize(8, 0)).expandedTo({0, kControlHeight});
    case CT_ComboBox:
    case CT_SpinBox:
    case CT_LineEdit: return result.expandedTo({0, kControlHeight});
    case CT_ToolButton: return result + QSize(3, 3);
    // Starts from the bare contents, not from Fusion's result, so that Fusion's own margins are
    // not added to these.
    case CT_MenuBarItem: return size + QSize(18, 8);
    // Both directions have the minimum, since tabs at the left or right of a page are turned and
    // their thickness is their width.
    case CT_TabBarTab: return result.expandedTo({kTabHeight, kTabHeight});
    case CT_ItemViewItem: return result + QSize(0, 4);
    case CT_MenuItem:
      if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
          item && !qobject_cast<const QComboBox*>(widget)) {
        if (item->menuItemType == QStyleOptionMenuItem::Separator) return {size.width(), kMenuSeparatorHeight};
        return {size.width() + kMenuGutter + 2 * kMenuMargin + 8, std::max(size.height() + 6, kMenuItemHeight)};
      }
      return result;
    default: return result;
  }
}

QRect FlatStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                                const QWidget* widget) const {
  const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
  if (control != CC_ScrollBar || !bar) return QProxyStyle::subControlRect(control, option, part, widget);

  // A scroll bar without arrow buttons: let Fusion lay out a longer one whose buttons fall outside.
  if (part == SC_ScrollBarAddLine || part == SC_ScrollBarSubLine) return {};
  // For an upright bar 100 high, Fusion is given 124 and places its buttons at 0 to 11 and 112 to
  // 123. The groove between them, 12 to 111, is moved back by 12 and then covers the bar's full 0
  // to 99. The shift must equal Fusion's button length, hence the same metric.
  const int button = pixelMetric(PM_ScrollBarExtent, option, widget);
  const QPoint shift = bar->orientation == Qt::Horizontal ? QPoint(button, 0) : QPoint(0, button);
  QStyleOptionSlider longer = *bar;
  longer.rect.adjust(0, 0, 2 * shift.x(), 2 * shift.y());
  return QProxyStyle::subControlRect(control, &longer, part, widget).translated(-shift);
}

QIcon FlatStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
  // Built once, at the first call; icons that are not listed come from Fusion.
  static const std::map<StandardPixmap, const char*> replacements = {
      {SP_MessageBoxInformation, "info"},
      {SP_MessageBoxWarning, "warning"},
      {SP_MessageBoxCritical, "error"},
      {SP_MessageBoxQuestion, "help"},
      {SP_TitleBarCloseButton, "close"},
      {SP_DockWidgetCloseButton, "close"},
      {SP_TitleBarNormalButton, "float"},
      {SP_ToolBarHorizontalExtensionButton, "chevron-right"},
      {SP_ToolBarVerticalExtensionButton, "chevron-down"},
      {SP_ArrowBack, "chevron-left"},
      {SP_ArrowForward, "chevron-right"},
      {SP_FileDialogToParent, "chevron-up"},
      {SP_FileDialogNewFolder, "add"},
      {SP_FileDialogListView, "thumbnails"},
      {SP_FileDialogDetailedView, "list"},
      {SP_DirIcon, "folder"},
      {SP_FileIcon, "file"},
  };
  const auto found = replacements.find(icon);
  return found != replacements.end() ? Icon(found->second) : QProxyStyle::standardIcon(icon, option, widget);
}

}  // namespace skylarq
