#pragma once

#include <QWidget>

#include <vector>

class ActionableView;

// A row of a custom alert: one view, or cells side by side in equal widths. Cells of a plain row are
// parted by thin vertical lines; cells of a rounded row are pills with a gap between them.
class AlertBaseRowView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int lineWidth = 1;

  AlertBaseRowView(QWidget* view, bool topSeparator);
  AlertBaseRowView(const std::vector<ActionableView*>& cells, bool topSeparator, bool roundCorners, int spacing);

  const std::vector<QWidget*>& views() const { return _views; }
  bool roundCorners() const { return _roundCorners; }
  // The lines drawn: along the top, and at the trailing edge of every cell but the last.
  QWidget* topSeparator() const { return _topSeparator; }
  const std::vector<QWidget*>& cellSeparators() const { return _cellSeparators; }

  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void addTopSeparator();
  static QWidget* makeLine(QWidget* parent);

  std::vector<QWidget*> _views;
  bool _roundCorners = false;
  QWidget* _topSeparator = nullptr;
  std::vector<QWidget*> _cellSeparators;
};
