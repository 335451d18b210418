#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

#include <memory>

// The look shared by every screen, set once at launch: the navigation bar's colours and how labels inside
// alerts wrap. Invalid colours leave the platform's own.
class Appearance {
 public:
  static std::shared_ptr<Appearance> shared();

  // Dark when the application's palette draws light text on a dark window.
  static bool isDark();
  // Gives the widget one colour of its palette; an invalid colour leaves the platform's own.
  static void setPaletteColor(QWidget* widget, QPalette::ColorRole role, const QColor& color);

  // The colour of the bar's buttons.
  QColor navigationBarTintColor() const { return _navigationBarTintColor; }
  void setNavigationBarTintColor(const QColor& color) { _navigationBarTintColor = color; }
  QColor navigationBarColor() const { return _navigationBarColor; }
  void setNavigationBarColor(const QColor& color) { _navigationBarColor = color; }
  QColor navigationBarTitleColor() const { return _navigationBarTitleColor; }
  void setNavigationBarTitleColor(const QColor& color) { _navigationBarTitleColor = color; }
  // 0: as many lines as the text needs.
  int alertLabelNumberOfLines() const { return _alertLabelNumberOfLines; }
  void setAlertLabelNumberOfLines(int lines) { _alertLabelNumberOfLines = lines; }

 private:
  QColor _navigationBarTintColor;
  QColor _navigationBarColor;
  QColor _navigationBarTitleColor;
  int _alertLabelNumberOfLines = 1;
};
