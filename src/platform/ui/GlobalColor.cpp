/*
 * Answers each colour request from one of three sources: fixed values, the application palette, or
 * the asset catalogue by way of named(). Several choose between a light and a dark value by asking
 * Appearance at the call. Nothing is cached here, so a caller that keeps a colour must ask again
 * after the appearance changes.
 */
#include "platform/ui/GlobalColor.h"

#include "platform/ui/Appearance.h"
#include "platform/ui/AssetCatalog.h"
#include "platform/ui/GuideStyle.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

QColor paletteColor(QPalette::ColorRole role) { return QGuiApplication::palette().color(role); }

// The level runs from 0 for black to 1 for white.
QColor grey(double level) { return QColor::fromRgbF(float(level), float(level), float(level)); }

}  // namespace

QColor GlobalColor::named(const QString& name, const QColor& fallback) {
  // The appearance picks the catalogue's variant. The fallback does not depend on it: the callers
  // in this file pass one fixed colour for light and dark alike.
  return AssetCatalog::shared()->namedColor(name, Appearance::isDark()).value_or(fallback);
}

QColor GlobalColor::deepTealColor() { return QColor(2, 72, 70); }
QColor GlobalColor::backgroundColor() { return paletteColor(QPalette::Base); }
// The system red, dark enough for text on white (5.9:1).
QColor GlobalColor::redColor() { return QColor(204, 0, 0); }
QColor GlobalColor::textColor() { return paletteColor(QPalette::Text); }
// The phone's system grey is pale; greyed text in it would not read on a chosen row. This grey reads at 4.5:1
// on the pages and on chosen and favourite rows; in the light appearance white text reads on it as well.
QColor GlobalColor::grayColor() { return Appearance::isDark() ? QColor(184, 184, 190) : QColor(88, 88, 92); }
QColor GlobalColor::lightBackgroundColor() {
  // The light value equals the AlternateBase that GuideStyle::polish sets for light palettes;
  // change the two together.
  return Appearance::isDark() ? paletteColor(QPalette::AlternateBase) : QColor(247, 247, 247);
}
QColor GlobalColor::hightlightetTextColor() {
  return named(QStringLiteral("hightlightetTextColor"), QColor(30, 30, 180));
}
QColor GlobalColor::decentTextColor() { return named(QStringLiteral("decentTextColor"), grey(0.3)); }
QColor GlobalColor::nearBkColor() { return named(QStringLiteral("nearBkColor"), QColor(255, 245, 235)); }
QColor GlobalColor::favouriteBkColor() { return named(QStringLiteral("favouriteBkColor"), QColor(255, 255, 221)); }

QColor GlobalColor::dimColor() {
  // A black shade would leave a black page unchanged. The dark one lifts black to 0.3 × 0.75,
  // about 0.23 of full white, while the light one takes a white page down to half.
  QColor shade = Appearance::isDark() ? grey(0.3) : QColor(Qt::black);
  shade.setAlphaF(Appearance::isDark() ? 0.75f : 0.5f);
  return shade;
}

// Not a tone of its own: it is grayColor, and so changes with the appearance, unlike the fixed
// light grey below.
QColor GlobalColor::darkGrayColor() { return grayColor(); }
QColor GlobalColor::lightGrayColor() { return QColor(Qt::lightGray); }
QColor GlobalColor::greenColor() { return QColor(Qt::green); }
QColor GlobalColor::blueColor() { return QColor(Qt::blue); }
QColor GlobalColor::cyanColor() { return QColor(Qt::cyan); }
QColor GlobalColor::magentaColor() { return QColor(Qt::magenta); }
QColor GlobalColor::yellowColor() { return QColor(Qt::yellow); }
QColor GlobalColor::darkYellow() { return named(QStringLiteral("darkYellow"), QColor::fromRgbF(0.5f, 0.5f, 0.2f)); }
QColor GlobalColor::purpleColor() { return QColor(128, 0, 128); }
QColor GlobalColor::lightPurple() { return named(QStringLiteral("lightPurple"), QColor(150, 122, 254)); }
QColor GlobalColor::orangeColor() { return QColor(255, 128, 0); }
QColor GlobalColor::lightOrange() { return named(QStringLiteral("lightOrange"), QColor(255, 192, 128)); }
QColor GlobalColor::tealColor() { return QColor(14, 122, 254); }
QColor GlobalColor::gotoObjectColor() { return named(QStringLiteral("gotoObjectColor"), QColor(30, 50, 90)); }
QColor GlobalColor::exclusiveBkColor() { return named(QStringLiteral("exclusiveBkColor"), QColor(255, 245, 235)); }

// GuideStyle::polish takes the palette's highlight and link colours from the same function, so a
// new accent there reaches both.
QColor GlobalColor::accentColor() { return GuideStyle::accentColor(Appearance::isDark()); }
