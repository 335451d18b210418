#pragma once

#include <QByteArray>
#include <QEasingCurve>
#include <QVariant>

#include <functional>

class QObject;

// Property animations with a completion handler. Tests switch animations off: every change then lands at
// once and the completion runs before the call returns, so that no test waits for a clock.
namespace Animations {

bool areEnabled();
void setEnabled(bool enabled);

// Animates the property of the target to the end value. The completion runs once when the animation ends,
// also when the target goes away before (then with finished false).
void animate(QObject* target, const QByteArray& property, const QVariant& endValue, int milliseconds,
             const QEasingCurve& curve = QEasingCurve::InOutQuad, std::function<void(bool finished)> completion = {});

// Runs the completion after the given time (or at once when animations are off): the end of a step that
// has nothing to animate but must keep its place in a sequence.
void after(int milliseconds, QObject* context, std::function<void()> completion);

// Switches animations off while it lives and restores the previous setting.
class Disabled {
 public:
  Disabled();
  ~Disabled();
  Disabled(const Disabled&) = delete;
  Disabled& operator=(const Disabled&) = delete;

 private:
  bool _previous;
};

}  // namespace Animations
