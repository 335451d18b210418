#pragma once

#include <QWidget>

// The shade laid over the window behind a custom alert. Its level fades it in and out: 1 is the full
// shade of the appearance's dim colour, 0 none.
class DimmedBackgroundView : public QWidget {
  Q_OBJECT
  Q_PROPERTY(double level READ level WRITE setLevel)

 public:
  explicit DimmedBackgroundView(QWidget* parent = nullptr);

  double level() const { return _level; }
  void setLevel(double level);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double _level = 0;
};
