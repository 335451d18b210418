#pragma once

#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/TestSupport.h"
#include "ui/camera/CameraViewController.h"
#include "ui/ownobjects/WorldDataViewController.h"
#include "ui/preview/PreviewViewController.h"

#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

// The home as the application shows it: at the root of a navigation stack without a bar, in a 360 x 640 window, the
// camera screen making the own-objects screen as the application does.
class HomeWindow {
 public:
  void open() {
    CameraViewController::setObjectsScreenFactory([] { return WorldDataViewController::create(); });
    navigation->setNavigationBarHidden(true);
    window.setRootViewController(navigation);
    window.resize(360, 640);
    window.show();
    drainMainQueue();
  }
  void close() {
    window.close();
    drainMainQueue();
    CameraViewController::setObjectsScreenFactory({});
  }

  // Presses the home's history button, as the visitor does, and answers the stack it showed.
  std::shared_ptr<NavigationController> pressHistory() const {
    QToolButton* history = nullptr;
    for (auto* button : home->view()->findChildren<QToolButton*>())
      if (button->text() == "History") history = button;
    EXPECT_NE(history, nullptr);
    if (!history) return nullptr;
    history->click();
    drainMainQueue();
    return std::dynamic_pointer_cast<NavigationController>(home->presentedViewController());
  }

  // From the History, the visitor goes back to the camera screen below it and closes that: back on the home.
  void leaveHistory() const {
    const auto stack = std::dynamic_pointer_cast<NavigationController>(home->presentedViewController());
    ASSERT_NE(stack, nullptr);
    stack->navigationBar()->backButton()->click();
    drainMainQueue();
    const auto camera = std::dynamic_pointer_cast<CameraViewController>(stack->topViewController());
    ASSERT_NE(camera, nullptr);
    camera->closeButton()->click();
    drainMainQueue();
  }

  Window window;
  const std::shared_ptr<PreviewViewController> home = PreviewViewController::create();
  const std::shared_ptr<NavigationController> navigation = NavigationController::create(home);
};
