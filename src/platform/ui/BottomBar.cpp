/*
 * Lays tabs and a filled main action side by side and gives them their colours. The constructor
 * writes one style sheet for the whole bar, which styles the text and backgrounds of the buttons
 * added later; the icons are tinted separately as each button is added. Buttons stand in the order
 * of the calls and are returned to the caller, as nothing here connects their signals or picks the
 * checked one.
 */
#include "platform/ui/BottomBar.h"

#include "platform/ui/GuideStyle.h"
#include "platform/ui/TemplateImage.h"
#include "platform/ui/TypeScale.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace {

// Within the bar's 64 pixels this leaves 8 above and 8 below; half of it, 24, is the corner radius
// that rounds the pill's ends fully.
constexpr int pillHeight = 48;

// The icon in the colours of the tab's states: grey at rest, the accent when chosen, pale when disabled. A chosen
// tab that cannot be tapped (home while it is shown) still says where the user is.
QIcon tabIcon(const QIcon& source, const QColor& normal, const QColor& chosen, const QColor& disabled) {
  const QSize side(BottomBar::iconSide, BottomBar::iconSide);
  QIcon icon;
  icon.addPixmap(TemplateImage::tinted(source, side, normal, 1.0), QIcon::Normal, QIcon::Off);
  icon.addPixmap(TemplateImage::tinted(source, side, chosen, 1.0), QIcon::Normal, QIcon::On);
  // QIcon would otherwise make its own greyed pixmap for a disabled button, so both disabled
  // states are given their colours here.
  icon.addPixmap(TemplateImage::tinted(source, side, disabled, 1.0), QIcon::Disabled, QIcon::Off);
  icon.addPixmap(TemplateImage::tinted(source, side, chosen, 1.0), QIcon::Disabled, QIcon::On);
  return icon;
}

}  // namespace

BottomBar::BottomBar(QWidget* parent) : QWidget(parent), _layout(new QHBoxLayout(this)) {
  setObjectName(QStringLiteral("bottomBar"));
  setFixedHeight(barHeight);
  setAutoFillBackground(true);
  _layout->setContentsMargins(GuideStyle::grid, 0, GuideStyle::grid, 0);
  _layout->setSpacing(0);
  // The chained arg calls fill the markers from the lowest number up, so their order must match %1
  // to %8; the accent goes in as it is for %2 and darkened for %5.
  const QColor accent = palette().color(QPalette::Highlight);
  // Tab titles are 7.3:1 on white, the chosen one in the accent; a disabled tab is plainly pale unless chosen.
  setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; color: #55555a; "
                               "font-size: %1px; padding: 4px 0px; }"
                               "QToolButton:checked { color: %2; }"
                               "QToolButton:focus { background: %6; border-radius: %7px; }"
                               "QToolButton:disabled { color: #b4b4b9; }"
                               "QToolButton:checked:disabled { color: %2; }"
                               "QToolButton#mainAction { background: %2; color: white; border-radius: %3px; "
                               "font-size: %4px; font-weight: bold; padding: 0px 16px; }"
                               "QToolButton#mainAction:pressed { background: %5; }"
                               "QToolButton#mainAction:focus { background: %5; border: 3px solid %8; }"
                               "QToolButton#mainAction:disabled { background: #c8c8cd; }")
                    .arg(TypeScale::caption)
                    .arg(accent.name())
                    .arg(pillHeight / 2)
                    .arg(TypeScale::body)
                    .arg(accent.darker(130).name())
                    .arg(GuideStyle::focusTint().name(QColor::HexArgb))
                    .arg(GuideStyle::cornerRadius)
                    .arg(palette().color(QPalette::WindowText).name()));
}

QToolButton* BottomBar::addItem(const QIcon& icon, const QString& title, bool checkable) {
  auto* button = new QToolButton(this);
  button->setText(title);
  button->setAccessibleName(title);
  button->setCheckable(checkable);
  button->setAutoRaise(true);
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  // The style sheet does not colour the icon, so the greys are repeated here: 85, 85, 90 is
  // #55555a and 180, 180, 185 is #b4b4b9. Change both together.
  button->setIcon(tabIcon(icon, QColor(85, 85, 90), palette().color(QPalette::Highlight), QColor(180, 180, 185)));
  button->setIconSize(QSize(iconSide, iconSide));
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  _layout->addWidget(button, 1);
  return button;
}

QToolButton* BottomBar::addMainAction(const QIcon& icon, const QString& title) {
  auto* button = new QToolButton(this);
  // The #mainAction rules match this name, and they win over the plain QToolButton rules.
  button->setObjectName(QStringLiteral("mainAction"));
  button->setText(title);
  button->setAccessibleName(title);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setIcon(tabIcon(icon, Qt::white, Qt::white, Qt::white));
  button->setIconSize(QSize(iconSide, iconSide));
  button->setFixedHeight(pillHeight);
  // With an alignment the pill keeps its own width in the middle of its share instead of being
  // stretched across it.
  _layout->addWidget(button, 1, Qt::AlignCenter);
  return button;
}

void BottomBar::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  // A hairline parts the bar from the content above it.
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawLine(0, 0, width(), 0);
}
