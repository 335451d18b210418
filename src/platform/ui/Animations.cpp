/*
 * Wraps Qt's property animations and timers so that one process-wide switch can turn them into
 * immediate changes. The switch is read when a call is made, so an animation already running goes
 * on after it is turned off.
 */
#include "platform/ui/Animations.h"

#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>

#include <atomic>
#include <memory>

namespace {

std::atomic_bool enabled{true};

}  // namespace

namespace Animations {

bool areEnabled() { return enabled; }

void setEnabled(bool on) { enabled = on; }

void animate(QObject* target, const QByteArray& property, const QVariant& endValue, int milliseconds,
             const QEasingCurve& curve, std::function<void(bool finished)> completion) {
  if (!target) {
    if (completion) completion(false);
    return;
  }
  if (!enabled || milliseconds <= 0) {
    target->setProperty(property.constData(), endValue);
    if (completion) completion(true);
    return;
  }
  auto* animation = new QPropertyAnimation(target, property, target);
  animation->setDuration(milliseconds);
  animation->setEasingCurve(curve);
  animation->setEndValue(endValue);
  // The completion must run exactly once: at the end, or when the target (and with it the animation)
  // is destroyed first.
  auto pending = std::make_shared<std::function<void(bool)>>(std::move(completion));
  // Emptying the shared function before calling it means that the destruction following a normal
  // end finds nothing left to run.
  QObject::connect(animation, &QAbstractAnimation::finished, animation, [pending] {
    if (auto done = std::exchange(*pending, {})) done(true);
  });
  QObject::connect(animation, &QObject::destroyed, [pending] {
    if (auto done = std::exchange(*pending, {})) done(false);
  });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void after(int milliseconds, QObject* context, std::function<void()> completion) {
  if (!enabled || milliseconds <= 0) {
    if (completion) completion();
    return;
  }
  // Unlike in animate, the completion is dropped if the context is destroyed before the time is
  // up.
  QTimer::singleShot(milliseconds, context, std::move(completion));
}

// Scopes can nest: an inner one saves false and puts false back, and the outer one restores the
// setting from before.
Disabled::Disabled() : _previous(enabled) { enabled = false; }

Disabled::~Disabled() { enabled = _previous; }

}  // namespace Animations
