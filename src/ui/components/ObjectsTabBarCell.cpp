/*
 * Draws one tab and its count badge from a few stored values. The setters for type, badge number
 * and tint only store, so nothing shows until configure, updateBadge or setSelected runs, and the
 * type has to be set before configure. Colour changes go through paintTint, which redraws the icon
 * and recolours the title together.
 */
#include "ui/components/ObjectsTabBarCell.h"

#include "core/Localization.h"
#include "platform/ui/AssetCatalog.h"
#include "platform/ui/GlobalColor.h"
#include "platform/ui/RoundedPanel.h"
#include "platform/ui/TemplateImage.h"
#include "platform/ui/TypeScale.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int tabIconSize = 24;
constexpr int badgeSize = 18;

const char* tabIcon(ObjectsTabBarCell::TabBarType type) {
  switch (type) {
    case ObjectsTabBarCell::TabBarType::list: return "list_icon";
    case ObjectsTabBarCell::TabBarType::map: return "map_icon";
    case ObjectsTabBarCell::TabBarType::filter: return "filter_icon";
  }
  return "";
}

const char* tabNameKey(ObjectsTabBarCell::TabBarType type) {
  switch (type) {
    case ObjectsTabBarCell::TabBarType::list: return "tabBarObjectIconLabel";
    case ObjectsTabBarCell::TabBarType::map: return "tabBarMapIconLabel";
    case ObjectsTabBarCell::TabBarType::filter: return "tabBarFilterIconLabel";
  }
  return "";
}

}  // namespace

std::optional<ObjectsTabBarCell::TabBarType> ObjectsTabBarCell::tabBarType(int rawValue) {
  // The bounds follow the enum's values 0 to 2, since a cast alone would accept any number: 2
  // gives the filter tab, 3 gives none.
  if (rawValue < 0 || rawValue > 2) return std::nullopt;
  return static_cast<TabBarType>(rawValue);
}

ObjectsTabBarCell::ObjectsTabBarCell(QWidget* parent)
    : CollectionViewCell(parent), _icon(new QLabel), _title(new QLabel), _badgeView(nullptr), _badgeLabel(new QLabel) {
  _icon->setAlignment(Qt::AlignCenter);
  _title->setAlignment(Qt::AlignCenter);
  _title->setTextFormat(Qt::PlainText);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 4, 0, 4);
  layout->setSpacing(2);
  layout->addWidget(_icon, 1);
  layout->addWidget(_title);

  // The badge is a child of the cell but not in its layout, so it can overlap the icon;
  // updateBadge sizes it and resizeEvent places it.
  auto* badge = new RoundedPanel(this);
  // A count, not a warning: red is kept for what destroys.
  badge->setBackgroundColor(palette().color(QPalette::Highlight));
  badge->setCornerRadius(RoundedPanel::halfHeight);
  badge->resize(badgeSize, badgeSize);
  _badgeLabel->setParent(badge);
  _badgeLabel->setAlignment(Qt::AlignCenter);
  _badgeLabel->setGeometry(badge->rect());
  _badgeLabel->setFont(TypeScale::font(TypeScale::caption));
  QPalette white = _badgeLabel->palette();
  white.setColor(QPalette::WindowText, Qt::white);
  _badgeLabel->setPalette(white);
  _badgeView = badge;
  _badgeView->hide();
  _tintColor = GlobalColor::accentColor();
  paintTint(GlobalColor::darkGrayColor());
}

void ObjectsTabBarCell::configure() {
  if (!_type) return;
  _title->setText(localizedString(QString::fromLatin1(tabNameKey(*_type)), QStringLiteral("ObjectDataView")));
  setAccessibleName(_title->text());
  paintTint(_selected ? _tintColor : GlobalColor::darkGrayColor());
}

void ObjectsTabBarCell::updateBadge() {
  // No number counts as 0, which hides the badge below.
  const int number = _badgeNumber.value_or(0);
  _badgeLabel->setText(QString::number(number));
  // A pill that grows with the count: two digits and more stay whole.
  const int width = std::max(badgeSize, _badgeLabel->fontMetrics().horizontalAdvance(_badgeLabel->text()) + badgeSize / 2);
  // Text 7 pixels wide asks for 7 + 9 = 16 and gets the minimum of 18, a circle; text 14 pixels
  // wide gets 23.
  _badgeView->resize(width, badgeSize);
  _badgeLabel->setGeometry(_badgeView->rect());
  _badgeView->setVisible(number >= 1);
}

void ObjectsTabBarCell::setSelected(bool selected) {
  _selected = selected;
  paintTint(selected ? _tintColor : GlobalColor::darkGrayColor());
}

void ObjectsTabBarCell::resizeEvent(QResizeEvent* event) {
  CollectionViewCell::resizeEvent(event);
  // Puts the left edge so that a badge of the minimum width is centred on the icon's right edge:
  // in a cell 100 wide the icon ends at 62 and the badge starts at 53. A wider badge grows to the
  // right from there.
  _badgeView->move(width() / 2 + tabIconSize / 2 - badgeSize / 2, 2);
}

void ObjectsTabBarCell::paintTint(const QColor& color) {
  // The colour is drawn into the pixmap, so each change of tint needs a new one. Without a type
  // the icon is a null image.
  const QIcon image = _type ? AssetCatalog::shared()->image(QString::fromLatin1(tabIcon(*_type))) : QIcon();
  _icon->setPixmap(TemplateImage::tinted(image, QSize(tabIconSize, tabIconSize), color, devicePixelRatioF()));
  QPalette palette = _title->palette();
  palette.setColor(QPalette::WindowText, color);
  _title->setPalette(palette);
}
