#include "support/Screenshots.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace Screenshots {

const std::vector<QSize>& phoneSizes() {
  static const std::vector<QSize> sizes{{360, 640}, {430, 860}};
  return sizes;
}

QString save(QWidget& widget, const QString& screen, const QString& state) {
  const QString folder = qEnvironmentVariable("GUIDE_SCREENSHOT_DIR");
  if (folder.isEmpty()) return {};
  QDir().mkpath(folder);
  const QString name = QStringLiteral("%1-%2-%3x%4.png")
                           .arg(screen, state)
                           .arg(widget.width())
                           .arg(widget.height())
                           .replace(QLatin1Char(' '), QLatin1Char('-'));
  const QString path = QDir(folder).filePath(name);
  // Pictures are decoded at the size shown, a moment after the screen asked: the picture shows them as a user sees
  // them once they are in.
  waitForPictures();
  // Alerts are children of the window, so the grab shows them over the screen as the user sees them.
  if (!widget.grab().save(path)) return {};
  return path;
}

void saveAtPhoneSizes(QWidget& widget, const QString& screen, const QString& state,
                      const std::function<void()>& check) {
  if (qEnvironmentVariableIsEmpty("GUIDE_SCREENSHOT_DIR") && !check) return;
  const QSize before = widget.size();
  for (const QSize& size : phoneSizes()) {
    widget.resize(size);
    drainMainQueue();
    waitForPictures();
    if (check) {
      SCOPED_TRACE(QStringLiteral("%1 %2 at %3x%4").arg(screen, state).arg(size.width()).arg(size.height()).toStdString());
      check();
    }
    save(widget, screen, state);
  }
  widget.resize(before);
  drainMainQueue();
}

void saveAtPhoneWidths(QWidget& widget, const QString& screen, const QString& state) {
  if (qEnvironmentVariableIsEmpty("GUIDE_SCREENSHOT_DIR")) return;
  const QSize before = widget.size();
  for (const QSize& phone : phoneSizes()) {
    const int height = widget.hasHeightForWidth() ? widget.heightForWidth(phone.width()) : widget.sizeHint().height();
    widget.resize(phone.width(), std::max(height, widget.minimumHeight()));
    drainMainQueue();
    save(widget, screen, state);
  }
  widget.resize(before);
  drainMainQueue();
}

}  // namespace Screenshots
