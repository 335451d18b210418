#include "platform/ui/Window.h"

#include "platform/ui/Appearance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

void setPaletteColor(QWidget* widget, QPalette::ColorRole role, const QColor& color) {
  if (!color.isValid()) return;
  QPalette palette = widget->palette();
  palette.setColor(role, color);
  widget->setPalette(palette);
}

}  // namespace

Window::Window(QWidget* parent)
    : QMainWindow(parent), _navigationBar(new QWidget), _titleLabel(new QLabel(QStringLiteral("Guide"))) {
  setWindowTitle(QStringLiteral("Guide"));
  resize(420, 800);

  _navigationBar->setObjectName(QStringLiteral("navigationBar"));
  _navigationBar->setAutoFillBackground(true);
  _navigationBar->setMinimumHeight(44);
  auto* barLayout = new QHBoxLayout(_navigationBar);
  _titleLabel->setAlignment(Qt::AlignCenter);
  QFont titleFont = _titleLabel->font();
  titleFont.setBold(true);
  _titleLabel->setFont(titleFont);
  barLayout->addWidget(_titleLabel);

  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(_navigationBar);
  layout->addStretch();
  setCentralWidget(central);
}

void Window::setBackgroundColor(const QColor& color) {
  setAutoFillBackground(true);
  setPaletteColor(this, QPalette::Window, color);
}

void Window::applyAppearance() {
  const auto appearance = Appearance::shared();
  setPaletteColor(_navigationBar, QPalette::Window, appearance->navigationBarColor());
  // Buttons on the bar take the tint.
  setPaletteColor(_navigationBar, QPalette::ButtonText, appearance->navigationBarTintColor());
  setPaletteColor(_titleLabel, QPalette::WindowText, appearance->navigationBarTitleColor());
}
