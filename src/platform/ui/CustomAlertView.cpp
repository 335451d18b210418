#include "platform/ui/CustomAlertView.h"

#include "platform/ui/ActionableView.h"
#include "platform/ui/AlertActionRowView.h"
#include "platform/ui/AlertHeaderRowView.h"
#include "platform/ui/GlobalColor.h"
#include "platform/ui/RoundedPanel.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int mainSpacing = 10;
constexpr int headerSpacing = 5;
constexpr int contentBottomInset = 15;

void applyOptions(QLabel* label, const TextOptions& options) {
  if (options.font) label->setFont(*options.font);
  if (options.textAlignment) label->setAlignment(*options.textAlignment);
  if (options.textNumberOfLines) label->setWordWrap(*options.textNumberOfLines != 1);
  QPalette palette = label->palette();
  if (options.textColor) palette.setColor(QPalette::WindowText, *options.textColor);
  if (options.tintColor) palette.setColor(QPalette::ButtonText, *options.tintColor);
  if (options.backgroundColor) {
    palette.setColor(QPalette::Window, *options.backgroundColor);
    label->setAutoFillBackground(true);
  }
  label->setPalette(palette);
}

QLabel* makeHeaderLabel(const std::optional<QString>& text) {
  auto* label = new QLabel;
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  if (text) {
    label->setText(*text);
  } else {
    label->hide();
  }
  return label;
}

QVBoxLayout* makeStack(QWidget* holder, int spacing, const QMargins& margins) {
  auto* stack = new QVBoxLayout(holder);
  stack->setSpacing(spacing);
  stack->setContentsMargins(margins);
  return stack;
}

}  // namespace

CustomAlertView::CustomAlertView(AlertStyle alertStyle, const std::optional<QString>& title,
                                 const std::optional<QString>& subtitle,
                                 const std::optional<std::pair<TextStyle, TextStyle>>& textStyles)
    : _alertStyle(alertStyle),
      _contentView(new RoundedPanel),
      _actionView(new RoundedPanel),
      _contentStackView(makeStack(_contentView, 0, QMargins(0, 0, 0, contentBottomInset))),
      _actionStackView(makeStack(_actionView, 0, QMargins())),
      _titleLabel(makeHeaderLabel(title)),
      _subtitleLabel(makeHeaderLabel(subtitle)) {
  setObjectName(QStringLiteral("customAlert"));
  _contentView->setBackgroundColor(GlobalColor::backgroundColor());
  _contentView->setCornerRadius(cardCornerRadius);
  _contentView->setClipsToShape(true);
  _actionView->setCornerRadius(RoundedPanel::halfHeight);
  _actionView->setClipsToShape(true);

  const auto styles = textStyles.value_or(std::pair{TextStyle::bold(16), TextStyle::regular(14)});
  applyOptions(_titleLabel, styles.first.textOptions());
  applyOptions(_subtitleLabel, styles.second.textOptions());

  auto* header = new QWidget;
  auto* headerStack = makeStack(header, headerSpacing, QMargins(headerInset, headerInset, headerInset, headerInset));
  headerStack->addWidget(_titleLabel);
  headerStack->addWidget(_subtitleLabel);
  _headerRow = new AlertHeaderRowView(header);
  _contentStackView->addWidget(_headerRow);

  auto* main = makeStack(this, mainSpacing, QMargins());
  main->addWidget(_contentView);
  main->addWidget(_actionView);
  // An empty action area takes no room and leaves no gap.
  _actionView->hide();
}

void CustomAlertView::addContentRows(const std::vector<AlertBaseRowView*>& rows) {
  for (AlertBaseRowView* row : rows) addContentRow(row);
}

void CustomAlertView::addActionRows(const std::vector<AlertActionRowView*>& rows) {
  for (AlertActionRowView* row : rows) addActionRow(row);
}

void CustomAlertView::addContentRow(QWidget* view) { _contentStackView->addWidget(view); }

void CustomAlertView::addActionRow(QWidget* view) {
  _actionStackView->addWidget(view);
  _actionView->show();
}

int CustomAlertView::heightForWidth(int width) const {
  return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : layout()->totalSizeHint().height();
}

std::vector<ActionableView*> CustomAlertView::answers() const {
  std::vector<ActionableView*> found;
  for (ActionableView* cell : findChildren<ActionableView*>()) {
    QAbstractButton* button = cell->actionButton();
    if (cell->isActive() && button && button->focusPolicy() != Qt::NoFocus && button->isVisibleTo(this))
      found.push_back(cell);
  }
  return found;
}

ActionableView* CustomAlertView::preferredAction() const {
  const auto found = answers();
  if (std::find(found.begin(), found.end(), _preferredAction) != found.end()) return _preferredAction;
  return found.empty() ? nullptr : found.front();
}

void CustomAlertView::focusPreferredAction() {
  if (ActionableView* cell = preferredAction()) {
    cell->actionButton()->setFocus(Qt::OtherFocusReason);
  } else {
    // Keys still reach the alert, never what lies under its shade.
    setFocus(Qt::OtherFocusReason);
  }
}

void CustomAlertView::keyPressEvent(QKeyEvent* event) {
  const auto found = answers();
  ActionableView* chosen = nullptr;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      const auto focused = std::find_if(found.begin(), found.end(),
                                        [](const ActionableView* cell) { return cell->actionButton()->hasFocus(); });
      chosen = focused != found.end() ? *focused : preferredAction();
      break;
    }
    case Qt::Key_Escape:
      if (std::find(found.begin(), found.end(), _cancelAction) != found.end()) chosen = _cancelAction;
      break;
    default: QWidget::keyPressEvent(event); return;
  }
  // Taken here, an unanswered key would go on to the window under the shade.
  event->accept();
  if (chosen) chosen->actionButton()->click();
}

// Tab goes round the answers and never leaves the alert for what lies under its shade.
bool CustomAlertView::focusNextPrevChild(bool next) {
  const auto found = answers();
  if (found.empty()) return true;
  const auto focused = std::find_if(found.begin(), found.end(),
                                    [](const ActionableView* cell) { return cell->actionButton()->hasFocus(); });
  const auto count = static_cast<qsizetype>(found.size());
  qsizetype index = focused == found.end() ? (next ? -1 : count) : focused - found.begin();
  index = ((next ? index + 1 : index - 1) % count + count) % count;
  found[static_cast<size_t>(index)]->actionButton()->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}
