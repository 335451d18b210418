#pragma once

#include <QStringList>

#include <memory>

// Collects the warnings Qt prints from any thread while it lives; they still reach the handler before it.
class QtWarningCapture {
 public:
  QtWarningCapture();
  ~QtWarningCapture();
  QtWarningCapture(const QtWarningCapture&) = delete;
  QtWarningCapture& operator=(const QtWarningCapture&) = delete;

  QStringList lines() const;

  // Shared with Qt's handler, which is a plain function.
  struct State;

 private:
  std::shared_ptr<State> _state;
};
