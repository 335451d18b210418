#pragma once

#include <QColor>

// The colours of the screens, made anew at each use so that they follow the appearance. Named colours come
// from the asset catalogue, with a fixed colour where it has none; system colours follow the palette
// where it has a role for them.
class GlobalColor {
 public:
  static QColor deepTealColor();
  static QColor backgroundColor();
  static QColor redColor();
  static QColor textColor();
  static QColor grayColor();
  static QColor lightBackgroundColor();
  static QColor hightlightetTextColor();
  static QColor decentTextColor();
  static QColor nearBkColor();
  static QColor favouriteBkColor();
  // The shade behind custom alerts: lighter and stronger in the dark appearance.
  static QColor dimColor();
  static QColor darkGrayColor();
  static QColor lightGrayColor();
  static QColor greenColor();
  static QColor blueColor();
  static QColor cyanColor();
  static QColor magentaColor();
  static QColor yellowColor();
  static QColor darkYellow();
  static QColor purpleColor();
  static QColor lightPurple();
  static QColor orangeColor();
  static QColor lightOrange();
  static QColor tealColor();
  static QColor gotoObjectColor();
  static QColor exclusiveBkColor();

  // What can be tapped, whatever colour a screen names for it: one accent, readable on the pages of either
  // appearance. Red stays for what destroys.
  static QColor accentColor();

  // The colour of a name in the catalogue, or the fallback.
  static QColor named(const QString& name, const QColor& fallback);
};
