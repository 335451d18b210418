#include "core/SequencedAlert.h"

#include "core/AlertTextArea.h"
#include "core/AlertTextLabel.h"
#include "platform/ui/AlertCard.h"
#include "platform/ui/GlobalColor.h"
#include "platform/ui/GuideStyle.h"
#include "platform/ui/TypeScale.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace {

QWidget* firstWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* window = qobject_cast<Window*>(widget)) return window;
  }
  return nullptr;
}

// Whatever colour an alert or a row asks for, its title reads in the one accent of what can be tapped, and in
// red only where it destroys.
QPushButton* makeButton(SequencedAlert::Action& action) {
  auto* button = new QPushButton(action.image(), action.title());
  button->setAutoDefault(false);
  button->setEnabled(action.isEnabled());
  const bool destroys = action.style() == SequencedAlert::Action::Style::destructive;
  QPalette palette = button->palette();
  // Set in every group: a button made disabled reads its palette in the disabled group, whose grey would stay
  // once the button is enabled.
  palette.setColor(QPalette::ButtonText, destroys ? GlobalColor::redColor() : GlobalColor::accentColor());
  button->setPalette(palette);
  if (const auto alignment = action.titleTextAlignment(); alignment && (*alignment & Qt::AlignLeft))
    button->setStyleSheet(QStringLiteral("text-align: left; padding: 6px 12px;"));
  if (action.style() == SequencedAlert::Action::Style::cancel) {
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
  }
  return button;
}

}  // namespace

// The field's hint follows it while the alert is shown; a field that has none shows no line.
QLabel* SequencedAlert::makeHint(TextField& field, QLineEdit& edit) {
  auto* hint = new AlertTextLabel(field.hint());
  hint->setFont(TypeScale::font(TypeScale::caption));
  hint->setVisible(!field.hint().isEmpty());
  edit.setAccessibleDescription(field.hint());
  field._onHintChanged = [label = QPointer<QLabel>(hint), line = QPointer<QLineEdit>(&edit)](const QString& text) {
    if (!label || !line) return;
    label->setText(AlertTextLabel::shownText(text));
    label->setVisible(!text.isEmpty());
    line->setAccessibleDescription(text);
  };
  return hint;
}

std::shared_ptr<SequencedAlert::Action> SequencedAlert::Action::create(QString title, Style style, Handler handler) {
  return std::shared_ptr<Action>(new Action(std::move(title), style, std::move(handler)));
}

SequencedAlert::Action::Action(QString title, Style style, Handler handler)
    : _title(std::move(title)), _style(style), _handler(std::move(handler)) {}

void SequencedAlert::Action::setEnabled(bool enabled) {
  _enabled = enabled;
  if (_onEnabledChanged) _onEnabledChanged(enabled);
}

void SequencedAlert::Action::perform() const {
  if (_enabled && _handler) _handler();
}

void SequencedAlert::TextField::editText(const QString& text) {
  _text = text;
  if (editingChanged) editingChanged(*this);
}

void SequencedAlert::TextField::setHint(QString hint) {
  _hint = std::move(hint);
  if (_onHintChanged) _onHintChanged(_hint);
}

std::shared_ptr<SequencedAlert> SequencedAlert::alertControllerWithTitle(QString title, QString message,
                                                                         Style preferredStyle) {
  return std::shared_ptr<SequencedAlert>(new SequencedAlert(std::move(title), std::move(message), preferredStyle));
}

SequencedAlert::SequencedAlert(QString title, QString message, Style preferredStyle)
    : _title(std::move(title)), _message(std::move(message)), _preferredStyle(preferredStyle) {}

void SequencedAlert::addTextField(const std::function<void(TextField&)>& configure) {
  auto field = std::make_shared<TextField>();
  field->setText(QString());
  if (configure) configure(*field);
  _textFields.push_back(std::move(field));
}

void SequencedAlert::addAction(std::shared_ptr<Action> action) { _actions.push_back(std::move(action)); }

bool SequencedAlert::present() {
  QWidget* window = firstWindow();
  if (!window) return false;
  buildDialog(window);
  _dialog->show();
  return true;
}

void SequencedAlert::tapAction(size_t index) {
  if (index >= _actions.size() || !_actions[index]->isEnabled()) return;
  // The handler may release the last other reference to this alert.
  const auto self = shared_from_this();
  _actions[index]->perform();
  close();
}

void SequencedAlert::dismiss() { close(); }

void SequencedAlert::viewDidDisappear(bool /*animated*/) {
  if (_disappearanceHandler) {
    _disappearanceHandler();
  } else {
    sequencedAlertDidDisappear();
  }
}

void SequencedAlert::close() {
  if (_dialog) _dialog->done(QDialog::Rejected);
}

// Enter gives the first action that can be taken and neither cancels nor destroys, Escape the cancel, as a desktop's
// dialog does; an alert with neither leaves Enter to the focused button.
void SequencedAlert::markKeyAnswers(AlertCard& card, QBoxLayout* buttons) const {
  using ActionStyle = Action::Style;
  bool hasDefault = false;
  for (size_t index = 0; index < _actions.size(); ++index) {
    auto* button = qobject_cast<QPushButton*>(buttons->itemAt(static_cast<int>(index))->widget());
    const Action& action = *_actions[index];
    if (action.style() == ActionStyle::cancel) card.setCancelButton(button);
    if (!hasDefault && action.style() == ActionStyle::defaultStyle && action.isEnabled()) {
      hasDefault = true;
      button->setDefault(true);
    }
  }
}

void SequencedAlert::buildDialog(QWidget* window) {
  auto* dialog = new AlertCard(window, _preferredStyle == Style::alert ? AlertCard::Placement::centred
                                                                       : AlertCard::Placement::bottom);
  dialog->setAccessibleName(AlertTextLabel::shownText(_title));
  // However long the texts, the alert stays within its window; what does not fit scrolls.
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(0, 2 * GuideStyle::grid, 0, 0);
  layout->setSpacing(GuideStyle::grid);
  if (_contentViewController) layout->addWidget(_contentViewController->view());
  if (!_title.isEmpty() || !_message.isEmpty()) layout->addWidget(new AlertTextArea(_title, _message));
  for (const auto& field : _textFields) {
    auto* edit = new QLineEdit(field->text().value_or(QString()));
    edit->setPlaceholderText(field->placeholder);
    edit->setClearButtonEnabled(field->showsClearButton);
    if (field->isSecureTextEntry) edit->setEchoMode(QLineEdit::Password);
    QObject::connect(edit, &QLineEdit::textEdited, dialog, [field](const QString& text) { field->editText(text); });
    auto* inset = new QVBoxLayout;
    inset->setContentsMargins(2 * GuideStyle::grid, 0, 2 * GuideStyle::grid, 0);
    inset->addWidget(edit);
    inset->addWidget(makeHint(*field, *edit));
    layout->addLayout(inset);
  }
  // Two actions share a row only where both titles fit half of the narrowest card; else each has its row.
  const int halfCard = (Window::smallestSize.width() - 2 * AlertCard::cardSideMargin) / 2;
  const QFontMetrics rowFont(TypeScale::font(TypeScale::headline, true));
  const bool sideBySide = _preferredStyle == Style::alert && _actions.size() <= 2 &&
                          std::all_of(_actions.begin(), _actions.end(), [&](const auto& action) {
                            return rowFont.horizontalAdvance(action->title()) + 4 * GuideStyle::grid <= halfCard;
                          });
  auto* buttons = new QBoxLayout(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  buttons->setSpacing(0);
  for (size_t index = 0; index < _actions.size(); ++index) {
    QPushButton* button = makeButton(*_actions[index]);
    _actions[index]->_onEnabledChanged = [guard = QPointer<QPushButton>(button)](bool enabled) {
      if (guard) guard->setEnabled(enabled);
    };
    QObject::connect(button, &QPushButton::clicked, dialog, [this, index] { tapAction(index); });
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);
  markKeyAnswers(*dialog, buttons);
  // However the dialog ends (an action, Escape, its window closing), the queue hears of it exactly once. The
  // dialog keeps the alert alive meanwhile, since the queue lets go of an alert once it is on screen.
  const auto disappeared = [self = shared_from_this(), handedBack = std::make_shared<bool>(false)] {
    if (std::exchange(*handedBack, true)) return;
    self->viewDidDisappear(false);
  };
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, disappeared] {
    disappeared();
    dialog->deleteLater();
  });
  QObject::connect(dialog, &QObject::destroyed, disappeared);
  _dialog = dialog;
}
