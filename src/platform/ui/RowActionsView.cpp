#include "platform/ui/RowActionsView.h"

#include <QHBoxLayout>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

constexpr int buttonWidth = 80;

constexpr int buttonPadding = 24;

QColor backgroundFor(TableRowAction::Style style) {
  return style == TableRowAction::Style::destructive ? QColor(255, 59, 48) : QColor(142, 142, 147);
}

double relativeLuminance(const QColor& color) {
  const auto channel = [](double value) {
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

// A screen's own colour may be light (a light orange): its title takes whichever of white and black stands out more.
QColor titleColourOn(const QColor& background) {
  const double luminance = relativeLuminance(background);
  return (1.05 / (luminance + 0.05)) >= ((luminance + 0.05) / 0.05) ? QColor(Qt::white) : QColor(Qt::black);
}

}  // namespace

RowActionsView::RowActionsView(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  hide();
}

void RowActionsView::show(const IndexPath& indexPath, std::vector<TableRowAction> actions, const QRect& rowRect,
                          Edge edge) {
  for (QPushButton* button : buttons()) delete button;
  _indexPath = indexPath;
  _edge = edge;
  _actions = std::move(actions);
  // The first action stands nearest the edge it was revealed at, as on the phone.
  std::vector<const TableRowAction*> inLayoutOrder;
  for (const TableRowAction& action : _actions) inLayoutOrder.push_back(&action);
  if (edge == Edge::trailing) std::reverse(inLayoutOrder.begin(), inLayoutOrder.end());
  for (const TableRowAction* action : inLayoutOrder) {
    auto* button = new QPushButton(action->title, this);
    button->setFlat(true);
    // Actions fill the row's height, as the phone's swipe buttons do.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    button->setAutoFillBackground(true);
    const QColor background = action->background.isValid() ? action->background : backgroundFor(action->style);
    const QColor title = action->background.isValid() ? titleColourOn(background) : QColor(Qt::white);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; }")
                              .arg(title.name(), background.name()));
    // A long title widens its button rather than being cut off.
    button->setMinimumWidth(std::max(buttonWidth, button->fontMetrics().horizontalAdvance(action->title) + buttonPadding));
    const auto handler = action->handler;
    connect(button, &QPushButton::clicked, this, [this, handler] {
      const IndexPath row = _indexPath;
      hide();
      emit actionTriggered();
      if (handler) handler(row);
    });
    layout()->addWidget(button);
  }
  int width = 0;
  for (QPushButton* button : buttons()) width += button->minimumWidth();
  const int left = edge == Edge::trailing ? rowRect.right() + 1 - width : rowRect.left();
  setGeometry(left, rowRect.top(), width, rowRect.height());
  raise();
  QWidget::show();
}

std::vector<QPushButton*> RowActionsView::buttons() const {
  const auto found = findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
  return {found.begin(), found.end()};
}
