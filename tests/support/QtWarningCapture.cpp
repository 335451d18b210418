/*
 * Puts a message handler in front of Qt's current one, notes warnings and worse, and passes every
 * message on. The handler finds the living capture through one static pointer with its own mutex;
 * a second mutex guards the collected lines.
 */
#include "support/QtWarningCapture.h"

#include <mutex>

struct QtWarningCapture::State {
  mutable std::mutex mutex;
  QStringList lines;
  QtMessageHandler previous = nullptr;
};

namespace {
// Qt's handler is a plain function, so the capture that lives is found here.
std::shared_ptr<QtWarningCapture::State>& current() {
  static std::shared_ptr<QtWarningCapture::State> state;
  return state;
}

std::mutex& currentMutex() {
  static std::mutex mutex;
  return mutex;
}

void capture(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // This copy keeps the state alive if the capture is destroyed on another thread meanwhile.
  std::shared_ptr<QtWarningCapture::State> state;
  {
    std::lock_guard lock(currentMutex());
    state = current();
  }
  if (!state) return;
  if (type != QtDebugMsg && type != QtInfoMsg) {
    std::lock_guard lock(state->mutex);
    state->lines.append(message);
  }
  if (state->previous) state->previous(type, context, message);
}
}  // namespace

QtWarningCapture::QtWarningCapture() : _state(std::make_shared<State>()) {
  // Held until previous is set, so a message arriving in between waits for it.
  std::lock_guard lock(currentMutex());
  current() = _state;
  _state->previous = qInstallMessageHandler(capture);
}

QtWarningCapture::~QtWarningCapture() {
  std::lock_guard lock(currentMutex());
  qInstallMessageHandler(_state->previous);
  current() = nullptr;
}

QStringList QtWarningCapture::lines() const {
  std::lock_guard lock(_state->mutex);
  return _state->lines;
}
