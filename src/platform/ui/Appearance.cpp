/*
 * Works out from the palette whether the look is dark, and sets single palette colours on widgets.
 */
#include "platform/ui/Appearance.h"

#include "platform/app/SharedInstance.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

std::shared_ptr<Appearance> Appearance::shared() {
  return SharedInstance<Appearance>::get([] { return std::make_shared<Appearance>(); });
}

bool Appearance::isDark() {
  const QPalette palette = QGuiApplication::palette();
  // Lightness runs from 0 to 255: a window at 40 with text at 230 counts as dark, equal values as
  // light.
  return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

void Appearance::setPaletteColor(QWidget* widget, QPalette::ColorRole role, const QColor& color) {
  if (!color.isValid()) return;
  QPalette palette = widget->palette();
  palette.setColor(role, color);
  widget->setPalette(palette);
}
