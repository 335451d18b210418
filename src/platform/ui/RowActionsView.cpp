#include "platform/ui/RowActionsView.h"

#include "platform/ui/GlobalColor.h"
#include "platform/ui/GuideStyle.h"

#include <QHBoxLayout>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

constexpr int buttonWidth = 80;

constexpr int buttonPadding = 24;

QColor backgroundFor(TableRowAction::Style style) {
  return style == TableRowAction::Style::destructive ? GlobalColor::redColor() : GlobalColor::decentTextColor();
}

double relativeLuminance(const QColor& color) {
  const auto channel = [](double value) {
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

// A screen's own colour may be light (a light orange), a kit colour may change with the appearance: the title
// takes whichever of white and black stands out more, which is 4.5:1 or more on any ground.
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
    auto* button = new QPushButton(action->image, action->title, this);
    button->setFlat(true);
    // Actions fill the row's height, as the phone's swipe buttons do.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    button->setAutoFillBackground(true);
    const QColor background = action->background.isValid() ? action->background : backgroundFor(action->style);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; }")
                              .arg(titleColourOn(background).name(), background.name()));
    button->setAccessibleName(action->title);
    const auto handler = action->handler;
    connect(button, &QPushButton::clicked, this, [this, handler] {
      const IndexPath row = _indexPath;
      hide();
      emit actionTriggered();
      if (handler) handler(row);
    });
    layout()->addWidget(button);
  }
  place(rowRect);
  raise();
  QWidget::show();
}

// A long title widens its button rather than being cut off, as long as the row has room. On a narrow row
// every button gives up width in proportion, down to a finger's width, and its title ends in an ellipsis.
void RowActionsView::place(const QRect& rowRect) {
  const auto shown = buttons();
  if (shown.empty()) return;
  std::vector<int> widths;
  int wanted = 0;
  for (const QPushButton* button : shown) {
    const QString title = button->accessibleName();
    widths.push_back(std::max(buttonWidth, button->fontMetrics().horizontalAdvance(title) + buttonPadding));
    wanted += widths.back();
  }
  const int room = rowRect.width();
  int width = 0;
  for (size_t index = 0; index < shown.size(); ++index) {
    if (wanted > room) widths[index] = std::max(GuideStyle::touchTarget, widths[index] * room / wanted);
    QPushButton* button = shown[index];
    const QString title = button->accessibleName();
    button->setText(button->fontMetrics().elidedText(title, Qt::ElideRight, widths[index] - buttonPadding / 2));
    button->setFixedWidth(widths[index]);
    width += widths[index];
  }
  const int left = _edge == Edge::trailing ? rowRect.right() + 1 - width : rowRect.left();
  setGeometry(left, rowRect.top(), width, rowRect.height());
}

std::vector<QPushButton*> RowActionsView::buttons() const {
  const auto found = findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
  return {found.begin(), found.end()};
}
