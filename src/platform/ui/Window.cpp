#include "platform/ui/Window.h"

#include "platform/ui/Appearance.h"
#include "platform/ui/ViewController.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

Window::Window(QWidget* parent)
    : QMainWindow(parent), _navigationBar(new QWidget), _titleLabel(new QLabel(QStringLiteral("Guide"))) {
  setWindowTitle(QStringLiteral("Guide"));
  resize(openingSize);
  setMinimumSize(smallestSize);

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
  _layout = new QVBoxLayout(central);
  _layout->setContentsMargins(0, 0, 0, 0);
  _layout->setSpacing(0);
  _layout->addWidget(_navigationBar);
  _layout->addStretch();
  setCentralWidget(central);
}

Window::~Window() {
  // A running animation's completion may hold the last reference to a screen (a slide holds the screens it moves)
  // or touch the widgets it animates. Ended now, while every widget exists, it does so safely; left to QWidget's
  // teardown, it would run while the widgets go, and the screens it lets go would touch freed widgets. A completion
  // may start the next step of its sequence, which is ended in turn.
  for (auto running = runningAnimations(); !running.empty(); running = runningAnimations()) {
    for (const auto& animation : running) {
      if (animation && animation->totalDuration() >= 0) animation->setCurrentTime(animation->totalDuration());
      if (animation) animation->stop();
    }
  }
  // The root screen outlives the window when someone else still holds it; its view must not die with us.
  if (_root && _root->isViewLoaded()) _root->view()->setParent(nullptr);
}

std::vector<QPointer<QAbstractAnimation>> Window::runningAnimations() const {
  std::vector<QPointer<QAbstractAnimation>> running;
  for (auto* animation : findChildren<QAbstractAnimation*>()) {
    if (animation->state() != QAbstractAnimation::Stopped) running.emplace_back(animation);
  }
  return running;
}

void Window::endEditing() {
  while (QWidget* popup = QApplication::activePopupWidget()) {
    if (!popup->close()) break;
  }
  if (QWidget* field = focusWidget()) field->clearFocus();
}

void Window::setRootViewController(std::shared_ptr<ViewController> root) {
  const bool shown = isVisible();
  if (_root) {
    if (shown) _root->beginAppearance(false, false);
    _layout->removeWidget(_root->view());
    _root->view()->setParent(nullptr);
    if (shown) _root->endAppearance();
  }
  _root = std::move(root);
  _navigationBar->setVisible(!_root);
  if (auto* stretch = _layout->itemAt(_layout->count() - 1); stretch && stretch->spacerItem()) {
    _layout->removeItem(stretch);
    delete stretch;
  }
  if (!_root) {
    _layout->addStretch();
    return;
  }
  if (shown) _root->beginAppearance(true, false);
  _layout->addWidget(_root->view(), 1);
  _root->view()->show();
  if (shown) _root->endAppearance();
}

void Window::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!_root) return;
  _root->beginAppearance(true, false);
  _root->endAppearance();
}

void Window::hideEvent(QHideEvent* event) {
  QMainWindow::hideEvent(event);
  if (!_root) return;
  _root->beginAppearance(false, false);
  _root->endAppearance();
}

void Window::setBackgroundColor(const QColor& color) {
  setAutoFillBackground(true);
  Appearance::setPaletteColor(this, QPalette::Window, color);
}

void Window::applyAppearance() {
  const auto appearance = Appearance::shared();
  Appearance::setPaletteColor(_navigationBar, QPalette::Window, appearance->navigationBarColor());
  // Buttons on the bar take the tint.
  Appearance::setPaletteColor(_navigationBar, QPalette::ButtonText, appearance->navigationBarTintColor());
  Appearance::setPaletteColor(_titleLabel, QPalette::WindowText, appearance->navigationBarTitleColor());
}
