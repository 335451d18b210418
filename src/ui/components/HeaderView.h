#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class HeaderButtonCollectionCell;
class HeaderViewDelegate;

// A one-row bar of action buttons at the top of an editor or list screen. The buttons stand side by side
// in equal widths, ordered by the hue of their tint (highest hue on the left, the screen's order among
// equal hues), and a tap is reported to the delegate with the tapped button.
class HeaderView : public QWidget {
  Q_OBJECT

 public:
  struct HeaderButton {
    QString title;
    QIcon image;
    // Orders the bar; the button itself shows in the accent, or in red when it destroys.
    QColor tintColor;
    // Tells the screen which action the button stands for.
    std::optional<QString> identifier;
    bool destructive = false;

    // Buttons are the same action when their identifiers are: both absent counts as equal.
    friend bool operator==(const HeaderButton& a, const HeaderButton& b) { return a.identifier == b.identifier; }
  };

  explicit HeaderView(QWidget* parent = nullptr);

  void setDelegate(std::weak_ptr<HeaderViewDelegate> delegate) { _delegate = std::move(delegate); }
  const std::vector<HeaderButton>& dataSource() const { return _dataSource; }
  // Sorts the buttons into bar order and shows them anew.
  void setDataSource(std::vector<HeaderButton> buttons);
  int numberOfCells() const { return static_cast<int>(_dataSource.size()); }
  const std::vector<HeaderButtonCollectionCell*>& cells() const { return _cells; }

  // The bar order: by descending hue of the tint, stable; a colour without hue (grey) counts as 0.
  static std::vector<HeaderButton> barOrder(std::vector<HeaderButton> buttons);
  // Each of n buttons takes the bar's width divided by n, less n points, and never less than nothing.
  static int itemWidth(int barWidth, int count);
  // Where each of n items stands: the first at the leading edge, the last at the trailing one, the room
  // left over spread evenly between them.
  static std::vector<QRect> itemRects(const QSize& barSize, int count);

  // Whether two lists show the same buttons, in whatever order: the same identifiers as often, and for
  // buttons without identifier the same titles and images. Screens redraw their bar only when not.
  static bool sameButtons(const std::vector<HeaderButton>& a, const std::vector<HeaderButton>& b);

  void selectItem(int index);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutCells();

  std::weak_ptr<HeaderViewDelegate> _delegate;
  std::vector<HeaderButton> _dataSource;
  std::vector<HeaderButtonCollectionCell*> _cells;
};
