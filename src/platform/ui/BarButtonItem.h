#pragma once

#include <QIcon>
#include <QString>

#include <functional>

// A button of a top bar: an icon, or the title when there is none.
struct BarButtonItem {
  QString title;
  QIcon icon;
  std::function<void()> handler;
  QString accessibleName;
};
