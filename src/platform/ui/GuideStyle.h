#pragma once

#include <QProxyStyle>

// The guide's one look, set once for the whole application so that no screen styles its own widgets: a
// palette with white pages and one accent, type on the type scale, buttons, fields and sliders at least one
// touch target high, text fields with room around their text, step and drop-down buttons a finger can hit,
// flat rounded buttons, thin scroll bars that lie over the content and show only while it
// moves, and lists that scroll kinetically under a dragging finger (or mouse).
class GuideStyle : public QProxyStyle {
  Q_OBJECT

 public:
  // The smallest side of anything a finger has to hit.
  static constexpr int touchTarget = 44;
  // Margins and spacing are multiples of this.
  static constexpr int grid = 8;
  static constexpr int scrollBarExtent = 8;
  static constexpr int cornerRadius = 10;
  // The room between a text field's border and its text.
  static constexpr int fieldPadding = grid;

  // What lies over a camera picture, which may be bright or dark anywhere: plain white text, text on a dark chip
  // (a warning's in pale red), or a thin bar.
  enum class OverPicture { text, chip, warningChip, bar };

  // Makes this style, its palette and the body type the application's.
  static void install();
  // The colour of what can be tapped, and of what is chosen.
  static QColor accentColor(bool dark);
  // Laid under a button that has the keyboard's focus: a pale wash of the accent, under which its text still reads.
  static QColor focusTint();
  // Gives a widget over a picture its look; the widget's own palette may then tint a bar (its highlight).
  static void setOverPicture(QWidget& widget, OverPicture look);

  GuideStyle();

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override;
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                       const QWidget* widget) const override;
  QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
  void polish(QPalette& palette) override;
  void polish(QWidget* widget) override;
  using QProxyStyle::polish;

 private:
  QRect scrollBarRect(const QStyleOptionComplex* option, SubControl subControl) const;
  QRect spinBoxRect(const QStyleOptionComplex* option, SubControl subControl) const;
  QRect comboBoxRect(const QStyleOptionComplex* option, SubControl subControl, const QWidget* widget) const;
  void drawSpinBox(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const;
  static void drawFlatToolPanel(const QStyleOption* option, QPainter* painter);
  static void fillPanel(QPainter* painter, const QRect& rect, const QColor& color);
  static void drawChip(const QStyleOption* option, QPainter* painter, const QWidget* widget);
  static void drawBar(const QStyleOption* option, QPainter* painter);
};
