#include "platform/ui/RowActionsView.h"

#include <QHBoxLayout>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int buttonWidth = 80;

QColor backgroundFor(TableRowAction::Style style) {
  return style == TableRowAction::Style::destructive ? QColor(255, 59, 48) : QColor(142, 142, 147);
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
  _actions = std::move(actions);
  _edge = edge;
  // The first action stands nearest the edge it was revealed at, as on the phone.
  std::vector<const TableRowAction*> ordered;
  for (const auto& action : _actions) ordered.push_back(&action);
  if (edge == Edge::trailing) std::reverse(ordered.begin(), ordered.end());
  for (const TableRowAction* action : ordered) {
    auto* button = new QPushButton(action->image, action->title, this);
    button->setFlat(true);
    // Actions fill the row's height, as the phone's swipe buttons do.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    button->setAutoFillBackground(true);
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; }")
                              .arg(action->background.value_or(backgroundFor(action->style)).name()));
    const auto handler = action->handler;
    connect(button, &QPushButton::clicked, this, [this, handler] {
      const IndexPath row = _indexPath;
      hide();
      emit actionTriggered();
      if (handler) handler(row);
    });
    layout()->addWidget(button);
  }
  const int width = buttonWidth * static_cast<int>(_actions.size());
  const int left = edge == Edge::trailing ? rowRect.right() + 1 - width : rowRect.left();
  setGeometry(left, rowRect.top(), width, rowRect.height());
  raise();
  QWidget::show();
}

std::vector<QPushButton*> RowActionsView::buttons() const {
  const auto found = findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
  return {found.begin(), found.end()};
}
