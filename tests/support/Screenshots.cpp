#include "support/Screenshots.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <algorithm>

namespace Screenshots {

const std::vector<QSize>& phoneSizes() {
  static const std::vector<QSize> sizes{{360, 640}, {430, 860}};
  return sizes;
}

namespace {

// What the user sees: the widget, and the dialogs open over its window centred on it in a frame, as the
// window system places and draws them (they are windows of their own, which a grab of the widget leaves
// out); a modal one dims what lies below.
QPixmap withDialogs(QWidget& widget) {
  QPixmap picture = widget.grab();
  if (!widget.isWindow()) return picture;
  QPainter painter(&picture);
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(top);
    if (!dialog || !dialog->isVisible() || !dialog->parentWidget() || dialog->parentWidget()->window() != &widget) {
      continue;
    }
    if (dialog->isModal()) painter.fillRect(picture.rect(), QColor(0, 0, 0, 80));
    const QPixmap shown = dialog->grab();
    const QRect frame((widget.width() - shown.width()) / 2, (widget.height() - shown.height()) / 2, shown.width(),
                      shown.height());
    painter.drawPixmap(frame.topLeft(), shown);
    painter.setPen(QColor(120, 120, 120));
    painter.drawRect(frame.adjusted(-1, -1, 0, 0));
  }
  return picture;
}

}  // namespace

QString save(QWidget& widget, const QString& screen, const QString& state) {
  const QString folder = qEnvironmentVariable("GUIDE_SCREENSHOT_DIR");
  if (folder.isEmpty()) return {};
  QDir().mkpath(folder);
  const QString name = QStringLiteral("%1-%2-%3x%4.png").arg(screen, state).arg(widget.width()).arg(widget.height());
  const QString path = QDir(folder).filePath(name);
  if (!withDialogs(widget).save(path)) return {};
  return path;
}

void saveAtPhoneSizes(QWidget& widget, const QString& screen, const QString& state) {
  if (qEnvironmentVariableIsEmpty("GUIDE_SCREENSHOT_DIR")) return;
  const QSize before = widget.size();
  for (const QSize& size : phoneSizes()) {
    widget.resize(size);
    drainMainQueue();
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
