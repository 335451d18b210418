#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

// What a modal presentation lays over a window: the presented view filling the window, or a sheet with
// rounded top corners over a dim layer that leaves a strip of the screen below visible at the top. It
// follows the window's size.
class PresentationLayer : public QWidget {
  Q_OBJECT

 public:
  enum class Style { fullScreen, sheet };

  // The gap between the window's top and a sheet.
  static constexpr int sheetTopMargin = 40;
  static constexpr int sheetCornerRadius = 12;
  static constexpr int slideMilliseconds = 300;

  PresentationLayer(QWidget* window, QWidget* content, Style style);

  Style style() const { return _style; }
  QWidget* container() const { return _container; }
  // Where the content rests once shown, in the layer's coordinates.
  QRect restingGeometry() const;

  void slideIn(bool animated, std::function<void()> done);
  void slideOut(bool animated, std::function<void()> done);

 signals:
  void dimLayerTapped();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void followWindow();
  QRect hiddenGeometry() const;

  Style _style;
  QWidget* _container;
  bool _shown = false;
};
