#pragma once

#include <QString>

#include <memory>

class ViewController;

// A named transition from one screen to another. The source sees it in prepare() before the destination
// appears, which is where it hands the destination what it needs.
struct Segue {
  enum class Kind { push, presentFullScreen, presentSheet };

  QString identifier;
  Kind kind = Kind::push;
  std::shared_ptr<ViewController> source;
  std::shared_ptr<ViewController> destination;
};
