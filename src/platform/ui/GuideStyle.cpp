#include "platform/ui/GuideStyle.h"

#include "platform/ui/TypeScale.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScroller>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextEdit>

#include <algorithm>
#include <optional>

namespace {

constexpr int minimumThumbLength = 32;
constexpr int thumbWidth = 4;

const char* const overPictureProperty = "guideOverPicture";
constexpr int chipRadius = 6;
// Over a white picture the chip is dark enough for white (8.7:1), the warning's pale red and a disabled grey
// (5:1 each).
const QColor chipGround(0, 0, 0, 180);
const QColor warningText(255, 180, 171);
const QColor disabledText(200, 200, 200);
const QColor barTrack(255, 255, 255, 90);

std::optional<GuideStyle::OverPicture> overPicture(const QWidget* widget) {
  const QVariant look = widget ? widget->property(overPictureProperty) : QVariant();
  if (!look.isValid()) return std::nullopt;
  return static_cast<GuideStyle::OverPicture>(look.toInt());
}

bool isChip(GuideStyle::OverPicture look) {
  return look == GuideStyle::OverPicture::chip || look == GuideStyle::OverPicture::warningChip;
}

bool isDark(const QPalette& palette) {
  return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

// Lists scroll up and down under a drag. A text that the user edits keeps the mouse for placing the cursor
// and selecting, and a strip that never scrolls up and down turns its pages itself.
bool scrollsByDragging(const QAbstractScrollArea& area) {
  if (area.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) return false;
  if (const auto* edit = qobject_cast<const QTextEdit*>(&area)) return edit->isReadOnly();
  if (const auto* edit = qobject_cast<const QPlainTextEdit*>(&area)) return edit->isReadOnly();
  return true;
}

void makeKinetic(QAbstractScrollArea& area) {
  QWidget* viewport = area.viewport();
  QScroller::grabGesture(viewport, QScroller::LeftMouseButtonGesture);
  QScrollerProperties properties = QScroller::scroller(viewport)->scrollerProperties();
  // A tap reaches the row under it at once; only a drag becomes a scroll.
  properties.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0);
  const QVariant off = QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff);
  properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, off);
  properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, off);
  QScroller::scroller(viewport)->setScrollerProperties(properties);
}

}  // namespace

GuideStyle::GuideStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void GuideStyle::install() {
  auto* style = new GuideStyle;
  QApplication::setStyle(style);
  // The desktop's palette, light or dark, with the guide's pages and accent.
  QPalette palette = QApplication::palette();
  style->polish(palette);
  QApplication::setPalette(palette);
  QFont font = QApplication::font();
  font.setPixelSize(TypeScale::body);
  QApplication::setFont(font);
}

QColor GuideStyle::accentColor(bool dark) { return dark ? QColor(77, 182, 172) : QColor(0, 105, 92); }

void GuideStyle::setOverPicture(QWidget& widget, OverPicture look) {
  widget.setProperty(overPictureProperty, static_cast<int>(look));
  QPalette palette = widget.palette();
  const QColor text = look == OverPicture::warningChip ? warningText : QColor(Qt::white);
  // Every role text may be drawn in: a label on a button, for one, takes the button's.
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) palette.setColor(group, role, text);
    palette.setColor(QPalette::Disabled, role, disabledText);
  }
  if (look == OverPicture::bar) {
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
      palette.setColor(group, QPalette::Highlight, Qt::white);
  }
  palette.setColor(QPalette::Window, chipGround);
  palette.setColor(QPalette::Base, barTrack);
  widget.setPalette(palette);
  // The text keeps off the chip's rounded edge.
  const int inset = isChip(look) ? chipRadius : 0;
  widget.setContentsMargins(inset, inset * 2 / 3, inset, inset * 2 / 3);
  widget.update();
}

void GuideStyle::polish(QPalette& palette) {
  QProxyStyle::polish(palette);
  const bool dark = isDark(palette);
  if (!dark) {
    // Pages are white, as on the phone; a grey window reads as an empty desktop form.
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(247, 247, 247));
    palette.setColor(QPalette::Button, QColor(238, 238, 240));
    palette.setColor(QPalette::WindowText, QColor(28, 28, 30));
    palette.setColor(QPalette::Text, QColor(28, 28, 30));
    palette.setColor(QPalette::ButtonText, QColor(28, 28, 30));
    // Hints stay readable: 4.6:1 on white.
    palette.setColor(QPalette::PlaceholderText, QColor(115, 115, 115));
  }
  const QColor accent = accentColor(dark);
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Highlight, accent);
    palette.setColor(group, QPalette::HighlightedText, dark ? QColor(Qt::black) : QColor(Qt::white));
    palette.setColor(group, QPalette::Link, accent);
  }
}

void GuideStyle::polish(QWidget* widget) {
  QProxyStyle::polish(widget);
  auto* area = qobject_cast<QAbstractScrollArea*>(widget);
  if (area && scrollsByDragging(*area)) makeKinetic(*area);
}

int GuideStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* returnData) const {
  switch (hint) {
    case SH_ScrollBar_Transient:
      return 1;
    case SH_ScrollView_FrameOnlyAroundContents:
      return 0;
    default:
      return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
}

int GuideStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  switch (metric) {
    case PM_ScrollBarExtent:
      return scrollBarExtent;
    case PM_ScrollBarSliderMin:
      return minimumThumbLength;
    case PM_ScrollView_ScrollBarOverlap:
      return scrollBarExtent;
    case PM_ScrollView_ScrollBarSpacing:
      return 0;
    case PM_ButtonIconSize:
    case PM_SmallIconSize:
      return 24;
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

QSize GuideStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                   const QWidget* widget) const {
  QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
  switch (type) {
    case CT_PushButton:
    case CT_ToolButton:
      return result.expandedTo(QSize(touchTarget, touchTarget));
    case CT_LineEdit:
    case CT_ComboBox:
    case CT_SpinBox:
    case CT_CheckBox:
    case CT_RadioButton:
      result.setHeight(std::max(result.height(), touchTarget));
      return result;
    default:
      return result;
  }
}

QRect GuideStyle::scrollBarRect(const QStyleOptionComplex* option, SubControl subControl) const {
  const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
  if (!bar) return {};
  const QRect whole = bar->rect;
  const bool horizontal = bar->orientation == Qt::Horizontal;
  const int length = horizontal ? whole.width() : whole.height();
  const qint64 range = qint64(bar->maximum) - bar->minimum;
  int thumb = length;
  if (range > 0) {
    thumb = int(qint64(length) * bar->pageStep / std::max<qint64>(1, range + bar->pageStep));
    thumb = std::clamp(thumb, std::min(minimumThumbLength, length), length);
  }
  const int start =
      sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - thumb, bar->upsideDown);
  const auto along = [&](int from, int extent) {
    return horizontal ? QRect(whole.left() + from, whole.top(), extent, whole.height())
                      : QRect(whole.left(), whole.top() + from, whole.width(), extent);
  };
  switch (subControl) {
    case SC_ScrollBarSlider:
      return along(start, thumb);
    case SC_ScrollBarSubPage:
      return along(0, start);
    case SC_ScrollBarAddPage:
      return along(start + thumb, length - start - thumb);
    case SC_ScrollBarGroove:
      return whole;
    default:
      // No arrow buttons: a phone's scroll bar is only a thumb.
      return {};
  }
}

QRect GuideStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                                 const QWidget* widget) const {
  if (control == CC_ScrollBar) return scrollBarRect(option, subControl);
  return QProxyStyle::subControlRect(control, option, subControl, widget);
}

void GuideStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                    const QWidget* widget) const {
  if (control != CC_ScrollBar) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  // A resting list shows no bar; it appears while the content moves or the pointer is on it.
  const bool shown = option->state & (State_On | State_Sunken | State_MouseOver);
  if (!shown) return;
  const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
  QRect thumb = scrollBarRect(option, SC_ScrollBarSlider);
  if (!bar || thumb.isEmpty()) return;
  const int inset = (scrollBarExtent - thumbWidth) / 2;
  thumb = bar->orientation == Qt::Horizontal ? thumb.adjusted(inset, inset, -inset, -inset + 1)
                                             : thumb.adjusted(inset, inset, -inset + 1, -inset);
  QColor color = option->palette.color(QPalette::WindowText);
  color.setAlphaF(0.45f);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(Qt::NoPen);
  painter->setBrush(color);
  const qreal radius = std::min(thumb.width(), thumb.height()) / 2.0;
  painter->drawRoundedRect(thumb, radius, radius);
  painter->restore();
}

void GuideStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
  const auto look = overPicture(widget);
  if (look && isChip(*look) && element == CE_ShapedFrame) {
    drawChip(option, painter, widget);
    return;
  }
  if (look == OverPicture::bar && element == CE_ProgressBar) {
    drawBar(option, painter);
    return;
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}

// An empty label leaves no empty chip behind.
void GuideStyle::drawChip(const QStyleOption* option, QPainter* painter, const QWidget* widget) {
  const auto* label = qobject_cast<const QLabel*>(widget);
  if (label && label->text().isEmpty() && label->pixmap().isNull()) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(Qt::NoPen);
  painter->setBrush(option->palette.color(QPalette::Window));
  // The whole label, with its margins: a frame's own rectangle leaves them out.
  painter->drawRoundedRect(QRectF(widget ? widget->rect() : option->rect), chipRadius, chipRadius);
  painter->restore();
}

// Flat, as thin as the widget: the track, and the part done in the highlight.
void GuideStyle::drawBar(const QStyleOption* option, QPainter* painter) {
  const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option);
  if (!bar) return;
  painter->fillRect(bar->rect, bar->palette.color(QPalette::Base));
  const qint64 range = qint64(bar->maximum) - bar->minimum;
  if (range <= 0) return;
  const qint64 done = std::clamp<qint64>(qint64(bar->progress) - bar->minimum, 0, range);
  QRect part = bar->rect;
  part.setWidth(int(part.width() * done / range));
  painter->fillRect(part, bar->palette.color(QPalette::Highlight));
}

void GuideStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
  // A chosen flat button keeps the desktop's look, which shows it in the accent.
  if (element == PE_PanelButtonTool && (option->state & State_AutoRaise) && !(option->state & State_On)) {
    drawFlatToolPanel(option, painter);
    return;
  }
  if (element != PE_PanelButtonCommand) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }
  // Flat and rounded, without the desktop's bevel; a press darkens it, a chosen one takes the accent.
  QColor fill = option->palette.color(QPalette::Button);
  if (option->state & State_On) fill = option->palette.color(QPalette::Highlight).lighter(185);
  if (option->state & State_Sunken) fill = fill.darker(115);
  fillPanel(painter, option->rect, fill);
}

// A flat button under the pointer or the finger is veiled in its own text colour, so that its icon and title
// stay readable on a dark bar as on a light one.
void GuideStyle::drawFlatToolPanel(const QStyleOption* option, QPainter* painter) {
  const bool pressed = option->state & State_Sunken;
  if (!pressed && !(option->state & State_MouseOver)) return;
  QColor veil = option->palette.color(QPalette::ButtonText);
  veil.setAlphaF(pressed ? 0.24f : 0.12f);
  fillPanel(painter, option->rect, veil);
}

void GuideStyle::fillPanel(QPainter* painter, const QRect& rect, const QColor& color) {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(Qt::NoPen);
  painter->setBrush(color);
  painter->drawRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), cornerRadius, cornerRadius);
  painter->restore();
}
