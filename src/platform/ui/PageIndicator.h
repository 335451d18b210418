#pragma once

#include <QWidget>

// A row of dots, one per page, the current one filled. A tap right of the current dot goes one page on,
// left of it one page back.
class PageIndicator : public QWidget {
  Q_OBJECT

 public:
  static constexpr int dotSize = 7;
  static constexpr int dotSpacing = 9;

  explicit PageIndicator(QWidget* parent = nullptr);

  int numberOfPages() const { return _pages; }
  void setNumberOfPages(int pages);
  int currentPage() const { return _current; }
  void setCurrentPage(int page);
  // One page alone shows no dot.
  void setHidesForSinglePage(bool hides);
  QRect dotRect(int page) const;

  QSize sizeHint() const override;

 signals:
  void currentPageChanged(int page);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int _pages = 0;
  int _current = 0;
  bool _hidesForSinglePage = false;
};
