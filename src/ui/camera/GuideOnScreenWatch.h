#pragma once

#include <QMetaObject>

#include <functional>
#include <vector>

class QObject;

// A phone's camera delivers nothing while its application is in the background, and a camera screen here behaves
// alike: it is told when no window of the guide is left on screen and when one is back, so that what passes in front
// of the camera meanwhile is not the visitor's to see. Main thread only.
class GuideOnScreenWatch {
 public:
  // True where no life cycle runs (most tests): a screen there is on screen while it is shown.
  static bool isGuideOnScreen();

  // Calls left and back, for as long as context lives or until stop; a second start while watching changes nothing.
  void start(QObject* context, std::function<void()> left, std::function<void()> back);
  void stop();

 private:
  std::vector<QMetaObject::Connection> _connections;
};
