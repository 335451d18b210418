/*
 * Lays out one view or several cells in a row and draws the separators as thin child widgets. The
 * separators belong to no layout, so they are placed by hand: the top one in resizeEvent, those
 * between cells in eventFilter, which watches the cells that carry a line. The height for a width
 * comes from the layout, so text that wraps in a cell can make the row taller.
 */
#include "platform/ui/AlertBaseRowView.h"

#include "platform/ui/ActionableView.h"
#include "platform/ui/GlobalColor.h"

#include <QEvent>
#include <QHBoxLayout>

AlertBaseRowView::AlertBaseRowView(QWidget* view, bool topSeparator) : _views{view} {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view);
  if (topSeparator) addTopSeparator();
}

AlertBaseRowView::AlertBaseRowView(const std::vector<ActionableView*>& cells, bool topSeparator, bool roundCorners,
                                   int spacing)
    : _roundCorners(roundCorners) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The given spacing counts only for rounded rows; plain cells touch, and a line parts them.
  layout->setSpacing(roundCorners ? spacing : 0);
  for (size_t index = 0; index < cells.size(); ++index) {
    ActionableView* cell = cells[index];
    _views.push_back(cell);
    layout->addWidget(cell, 1);
    if (roundCorners) {
      cell->setCornerRadius(RoundedPanel::halfHeight);
      cell->setClipsToShape(true);
    } else if (index + 1 < cells.size()) {
      // Of three plain cells the first two get a line, since 1 and 2 are below 3 and 3 is not.
      _cellSeparators.push_back(makeLine(cell));
      cell->installEventFilter(this);
    }
  }
  if (topSeparator) addTopSeparator();
}

bool AlertBaseRowView::hasHeightForWidth() const { return true; }

int AlertBaseRowView::heightForWidth(int width) const {
  return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : layout()->totalSizeHint().height();
}

bool AlertBaseRowView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    for (QWidget* line : _cellSeparators) {
      if (line->parent() != watched) continue;
      const QWidget* cell = line->parentWidget();
      // A cell 120 wide has its line at x 119, just inside its right edge.
      line->setGeometry(cell->width() - lineWidth, 0, lineWidth, cell->height());
      line->raise();
    }
  }
  return QWidget::eventFilter(watched, event);
}

void AlertBaseRowView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!_topSeparator) return;
  _topSeparator->setGeometry(0, 0, width(), lineWidth);
  _topSeparator->raise();
}

void AlertBaseRowView::addTopSeparator() { _topSeparator = makeLine(this); }

QWidget* AlertBaseRowView::makeLine(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setObjectName(QStringLiteral("separator"));
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, GlobalColor::lightGrayColor());
  line->setPalette(palette);
  line->setAttribute(Qt::WA_TransparentForMouseEvents);
  return line;
}
