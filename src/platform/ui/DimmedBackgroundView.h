#pragma once

#include <QWidget>

// The shade laid over the window behind an alert. Its level fades it in and out: 1 is the full shade of
// the appearance's dim colour, 0 none. While it is shown, what lies beneath it takes no input: taps land on
// the shade, the keyboard's focus stays with what lies above it (the alert), as on a phone, and the shortcuts of
// what lies beneath do not act.
class DimmedBackgroundView : public QWidget {
  Q_OBJECT
  Q_PROPERTY(double level READ level WRITE setLevel)

 public:
  explicit DimmedBackgroundView(QWidget* parent = nullptr);
  ~DimmedBackgroundView() override;

  double level() const { return _level; }
  void setLevel(double level);
  // Lays the shade over the whole window, and keeps it so when the window changes its size; none takes it off.
  void cover(QWidget* window);
  // Where an alert rests, the shade lies over a blank page instead of the window: the gaps between the
  // alert's cards then read as shade, not as bits of the screen behind. An empty rectangle takes it away.
  void setBacking(const QRect& area, int cornerRadius);
  QRect backing() const { return _backing; }

 signals:
  // The window changed its size, and the shade with it: what lies on the shade may have to follow.
  void resized();

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // Whether the widget lies on a sibling stacked above the shade (what the shade holds counts as above).
  bool isAbove(const QWidget* widget) const;
  void keepFocusAbove(QWidget* previous, QWidget* current);

  double _level = 0;
  QMetaObject::Connection _focusGuard;
  QRect _backing;
  int _backingRadius = 0;
};
