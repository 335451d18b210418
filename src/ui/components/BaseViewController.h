#pragma once

#include "platform/ui/ViewController.h"

// The base of the application's screens.
class BaseViewController : public ViewController {
 protected:
  BaseViewController() = default;
};
