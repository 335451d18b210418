/*
 * Sorts buttons by hue, makes a cell for each and places the cells in a row. setDataSource
 * replaces buttons and cells together, so that one index means the same button in both lists; taps
 * and layout rely on this. The positions are worked out from the bar's size alone and applied
 * again at each resize.
 */
#include "ui/components/HeaderView.h"

#include "ui/components/HeaderButtonCollectionCell.h"
#include "ui/components/HeaderViewDelegate.h"

#include <algorithm>
#include <tuple>

namespace {

// hsvHueF answers -1 for a colour without hue. Raised to 0, grey ties with pure red, and the
// stable sort leaves the two in the order given.
double hueOf(const QColor& color) { return std::max(0.0, double(color.hsvHueF())); }

// What tells two buttons apart where the identifier alone cannot.
std::tuple<bool, QString, QString, qint64> buttonKey(const HeaderView::HeaderButton& button) {
  // The leading flag keeps a button identified as "x" from equalling an unidentified one titled
  // "x".
  if (button.identifier) return {true, *button.identifier, QString(), 0};
  return {false, QString(), button.title, button.image.cacheKey()};
}

}  // namespace

HeaderView::HeaderView(QWidget* parent) : QWidget(parent) {}

void HeaderView::setDataSource(std::vector<HeaderButton> buttons) {
  _dataSource = barOrder(std::move(buttons));
  for (HeaderButtonCollectionCell* cell : _cells) delete cell;
  _cells.clear();
  for (size_t index = 0; index < _dataSource.size(); ++index) {
    auto* cell = new HeaderButtonCollectionCell(this);
    cell->setButton(_dataSource[index]);
    cell->configure();
    connect(cell, &HeaderButtonCollectionCell::tapped, this, [this, index] { selectItem(static_cast<int>(index)); });
    cell->show();
    _cells.push_back(cell);
  }
  layoutCells();
}

std::vector<HeaderView::HeaderButton> HeaderView::barOrder(std::vector<HeaderButton> buttons) {
  std::stable_sort(buttons.begin(), buttons.end(), [](const HeaderButton& a, const HeaderButton& b) {
    return hueOf(a.tintColor) > hueOf(b.tintColor);
  });
  return buttons;
}

int HeaderView::itemWidth(int barWidth, int count) {
  if (count <= 0) return 0;
  // In whole numbers: a bar 320 wide with 3 buttons gives 320 / 3 - 3 = 103 for each.
  return std::max(0, barWidth / count - count);
}

std::vector<QRect> HeaderView::itemRects(const QSize& barSize, int count) {
  std::vector<QRect> rects;
  const int width = itemWidth(barSize.width(), count);
  // A single item has no neighbour to share a gap with, so it is centred.
  if (count == 1) {
    rects.emplace_back((barSize.width() - width) / 2, 0, width, barSize.height());
    return rects;
  }
  // With 3 items of 103 in 320, 11 are left over, 5.5 for each gap, and the items start at 0, 109
  // and 217. Rounding each start from the exact product keeps errors from adding up.
  const double gap = count > 1 ? double(barSize.width() - count * width) / (count - 1) : 0;
  for (int index = 0; index < count; ++index) {
    rects.emplace_back(qRound(index * (width + gap)), 0, width, barSize.height());
  }
  return rects;
}

bool HeaderView::sameButtons(const std::vector<HeaderButton>& a, const std::vector<HeaderButton>& b) {
  if (a.size() != b.size()) return false;
  std::vector<std::tuple<bool, QString, QString, qint64>> keysA;
  std::vector<std::tuple<bool, QString, QString, qint64>> keysB;
  for (const auto& button : a) keysA.push_back(buttonKey(button));
  for (const auto& button : b) keysB.push_back(buttonKey(button));
  // Sorted lists compare regardless of order yet still count duplicates: a, a, b differs from a,
  // b, b.
  std::sort(keysA.begin(), keysA.end());
  std::sort(keysB.begin(), keysB.end());
  return keysA == keysB;
}

void HeaderView::selectItem(int index) {
  if (index < 0 || index >= numberOfCells()) return;
  if (const auto delegate = _delegate.lock()) delegate->headerButtonPressed(_dataSource[static_cast<size_t>(index)]);
}

void HeaderView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutCells();
}

void HeaderView::layoutCells() {
  const auto rects = itemRects(size(), numberOfCells());
  for (size_t index = 0; index < _cells.size(); ++index) _cells[index]->setGeometry(rects[index]);
}
