#include "platform/ui/AccessoryToolbar.h"

#include "platform/ui/GuideStyle.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace {

const char* const toolbarProperty = "guideAccessoryToolbar";

// The bar is black in either appearance: its buttons take the accent of the dark one, which reads on it.
QColor defaultTint() { return GuideStyle::accentColor(true); }

}  // namespace

AccessoryToolbar* AccessoryToolbar::setAccessoryToolbar(QWidget* field, QAction* done, QAction* cancel) {
  if (!field) return nullptr;
  delete of(field);
  auto* toolbar = new AccessoryToolbar(field, done, cancel);
  field->setProperty(toolbarProperty, QVariant::fromValue(static_cast<QObject*>(toolbar)));
  return toolbar;
}

AccessoryToolbar* AccessoryToolbar::of(const QWidget* field) {
  if (!field) return nullptr;
  return qobject_cast<AccessoryToolbar*>(field->property(toolbarProperty).value<QObject*>());
}

void AccessoryToolbar::setDoneAccessory(QWidget* field, bool on) {
  if (on) setAccessoryToolbar(field);
}

void AccessoryToolbar::setCancelAccesory(QWidget* field, bool on) {
  if (on) setAccessoryToolbar(field);
}

AccessoryToolbar::AccessoryToolbar(QWidget* field, QAction* done, QAction* cancel)
    : QWidget(field), _field(field) {
  setObjectName(QStringLiteral("accessoryToolbar"));
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TranslucentBackground);
  _cancel = makeButton(cancel, tr("Cancel"), defaultTint());
  _done = makeButton(done, tr("Done"), defaultTint());
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 0, 16, 0);
  layout->addWidget(_cancel);
  layout->addStretch(1);
  layout->addWidget(_done);
  setFixedHeight(barHeight);
  hide();
  field->installEventFilter(this);
  // The bar may have moved to the field's window; it goes with the field all the same.
  connect(field, &QObject::destroyed, this, &QObject::deleteLater);
  // Installed while the field is being edited: no focus change will announce it.
  if (field->hasFocus()) showUnderWindow();
}

QToolButton* AccessoryToolbar::makeButton(QAction* given, const QString& defaultTitle, const QColor& defaultTint) {
  auto* button = new QToolButton;
  // A button that took the focus would end the editing before its own action ran.
  button->setFocusPolicy(Qt::NoFocus);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  if (given) {
    button->setDefaultAction(given);
    button->setStyleSheet(QStringLiteral("QToolButton { color: white; font-size: 16px; }"));
    return button;
  }
  button->setText(defaultTitle);
  button->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-size: 16px; }").arg(defaultTint.name()));
  connect(button, &QToolButton::clicked, this, &AccessoryToolbar::defaultButton);
  return button;
}

void AccessoryToolbar::defaultButton() {
  if (_field) _field->clearFocus();
}

bool AccessoryToolbar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && watched != _field && event->type() == QEvent::Resize && isVisible()) {
    showUnderWindow();
    return false;
  }
  if (watched != _field) return false;
  switch (event->type()) {
    case QEvent::FocusIn: showUnderWindow(); break;
    case QEvent::FocusOut:
    case QEvent::Hide: hide(); break;
    default: break;
  }
  return false;
}

void AccessoryToolbar::showUnderWindow() {
  QWidget* window = _field->window();
  if (window == _field) return;
  if (parentWidget() != window) {
    setParent(window);
    window->installEventFilter(this);
  }
  setGeometry(0, window->height() - barHeight, window->width(), barHeight);
  show();
  raise();
}

void AccessoryToolbar::paintEvent(QPaintEvent*) {
  // Black, and a little translucent, as the phone's bar over its keyboard.
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0, 0, 0, 235));
}
