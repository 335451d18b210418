#pragma once

#include "core/AlertQueue.h"
#include "core/SequencedAlert.h"
#include "platform/ui/Animations.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QSize>
#include <QStringList>

#include <memory>

// The editing screens on the home screen's navigation in a window, as the preview pushes them, and the alerts
// they queue. It stands on the fixture that makes the data they edit.
template <class DataFixture>
class ObjectEditorFixture : public DataFixture {
 protected:
  void TearDown() override {
    AlertQueue::sequenced().clear();
    DataFixture::TearDown();
  }
  void push(const std::shared_ptr<ViewController>& screen, QSize windowSize) {
    navigation = NavigationController::create(homeScreen);
    window.setRootViewController(navigation);
    window.resize(windowSize);
    window.show();
    QApplication::setActiveWindow(&window);
    navigation->pushViewController(screen, false);
    drainMainQueue();
  }
  static std::shared_ptr<SequencedAlert> currentAlert() {
    drainMainQueue();
    return std::dynamic_pointer_cast<SequencedAlert>(AlertQueue::sequenced().currentAlert());
  }
  static QStringList titles(const SequencedAlert& alert) {
    QStringList list;
    for (const auto& action : alert.actions()) list.append(action->title());
    return list;
  }

  const Animations::Disabled noAnimations;
  Window window;
  std::shared_ptr<ViewController> homeScreen = std::make_shared<ViewController>();
  std::shared_ptr<NavigationController> navigation;
};
