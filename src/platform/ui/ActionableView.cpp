/*
 * Builds the cell in three forms along one path: the private constructor stores the handler and
 * the dismissal flag, the form sets _button, and bindButton wires its click to handleTap. A tap
 * therefore ends in the same method whatever the form, and that method checks that the cell is
 * active, runs the handler and may close the alert. The form with a caller's view lays a button
 * over that view and relies on eventFilter to keep the two the same size.
 */
#include "platform/ui/ActionableView.h"

#include "platform/ui/CustomAlertPresentationManager.h"
#include "platform/ui/GlobalColor.h"
#include "platform/ui/GuideStyle.h"
#include "platform/ui/LabelButton.h"
#include "platform/ui/TypeScale.h"

#include <QEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int defaultFontSize = 14;

// Setting the layout on the holder also makes the holder the parent, and so the owner, of the
// content.
void fill(QWidget* holder, QWidget* content, const QMargins& insets) {
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(insets);
  layout->setSpacing(0);
  layout->addWidget(content);
}

}  // namespace

ActionableView::ActionableView(bool dismissesAlert, Handler handler)
    : _dismissesAlert(dismissesAlert), _handler(std::move(handler)) {}

ActionableView::ActionableView(const QString& title, const TextStyle& style, bool dismissesAlert, Handler handler)
    : ActionableView(dismissesAlert, std::move(handler)) {
  const TextOptions options = style.textOptions();
  _titleButton = new LabelButton;
  _button = _titleButton;
  _titleButton->setTitle(title);
  QLabel* label = _titleButton->titleLabel();
  label->setFont(options.font.value_or(TypeScale::font(defaultFontSize)));
  label->setAlignment(options.textAlignment.value_or(Qt::AlignCenter));
  // The label wraps as the line limit allows: one line keeps it to one, anything else lets it grow.
  label->setWordWrap(options.textNumberOfLines.value_or(0) != 1);
  // A colour the style leaves out stays the label's own, since only the given roles are written
  // into this copy.
  QPalette palette = label->palette();
  if (options.textColor) palette.setColor(QPalette::WindowText, *options.textColor);
  if (options.tintColor) palette.setColor(QPalette::ButtonText, *options.tintColor);
  label->setPalette(palette);
  setBackgroundColor(options.backgroundColor.value_or(GlobalColor::backgroundColor()));
  fill(this, _titleButton, QMargins(5, 10, 5, 10));
  setMinimumHeight(GuideStyle::touchTarget);
  _isActive = options.isActive;
  // Mouse events then go to whatever lies behind; handleTap checks _isActive too, for clicks that
  // come another way.
  setAttribute(Qt::WA_TransparentForMouseEvents, !_isActive);
  // A choice that cannot be taken yet is passed over by Tab as well as by taps.
  if (!_isActive) _titleButton->setFocusPolicy(Qt::NoFocus);
  bindButton();
}

ActionableView::ActionableView(QWidget* view, bool dismissesAlert, Handler handler)
    : ActionableView(dismissesAlert, std::move(handler)) {
  fill(this, view, QMargins());
  // A transparent button over the whole view makes all of it tappable.
  auto* cover = new QToolButton(view);
  cover->setAutoRaise(true);
  cover->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
  cover->setAccessibleName(view->accessibleName());
  // The cover is in no layout, so eventFilter has to fit it to the view at each resize.
  view->installEventFilter(this);
  _button = cover;
  bindButton();
}

ActionableView::ActionableView(const QIcon& image, bool dismissesAlert, Handler handler)
    : ActionableView(dismissesAlert, std::move(handler)) {
  auto* button = new QToolButton;
  button->setIcon(image);
  button->setAutoRaise(true);
  button->setIconSize(QSize(48, 48));
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  fill(this, button, QMargins());
  _button = button;
  bindButton();
}

// Needs _button to be set, so the constructors call it last.
void ActionableView::bindButton() { connect(_button, &QAbstractButton::clicked, this, &ActionableView::handleTap); }

void ActionableView::handleTap() {
  if (!_isActive) return;
  // An empty handler is allowed; the tap may then still dismiss the alert.
  if (_handler) _handler();
  if (_dismissesAlert) CustomAlertPresentationManager::shared()->dismiss();
}

bool ActionableView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && _button && watched == _button->parent()) {
    _button->setGeometry(static_cast<QWidget*>(watched)->rect());
    _button->raise();
  }
  return RoundedPanel::eventFilter(watched, event);
}

bool ActionableView::hasHeightForWidth() const { return true; }

// The minimum height wins over shorter content: with a minimum of 44, content of 30 gives 44 and
// content of 70 gives 70.
int ActionableView::heightForWidth(int width) const {
  const int content =
      layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : layout()->totalSizeHint().height();
  return std::max(content, minimumHeight());
}
