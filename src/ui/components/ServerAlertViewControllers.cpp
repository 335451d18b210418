/*
 * Builds the publish and confirmation alerts and keeps the publish alert's OK action in step with
 * its comment field. Each edit of the field goes through the shared instance to
 * verifyTextWithSender(), which enables or disables the action remembered in _alertAction. The
 * buttons report through the completion the caller passed in.
 */
#include "ui/components/ServerAlertViewControllers.h"

#include "core/Localization.h"
#include "platform/app/SharedInstance.h"

#include <QTextBoundaryFinder>

namespace {

const QString objectDataViewTable = QStringLiteral("ObjectDataView");
const QString generalTable = QStringLiteral("Localizable");
constexpr int shortestComment = 5;

// What the user sees as characters: an accented letter built from two code points, or an emoji, is one.
int userPerceivedLength(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  // Each step moves to the end of the next grapheme, and -1 ends the loop. An "e" with a combining
  // accent followed by "a" has boundaries at 2 and 3, so it counts as 2 although it holds three
  // code units; an empty text counts as 0.
  int count = 0;
  while (finder.toNextBoundary() > 0) ++count;
  return count;
}

std::shared_ptr<SequencedAlert::Action> makeAction(const QString& key, SequencedAlert::Action::Style style,
                                                   SequencedAlert::Action::Handler handler) {
  return SequencedAlert::Action::create(localizedString(key, generalTable), style, std::move(handler));
}

}  // namespace

std::shared_ptr<ServerAlertViewControllers> ServerAlertViewControllers::shared() {
  // The constructor is private, so std::make_shared could not reach it; the lambda is inside the
  // class's scope and can.
  return SharedInstance<ServerAlertViewControllers>::get(
      [] { return std::shared_ptr<ServerAlertViewControllers>(new ServerAlertViewControllers()); });
}

std::shared_ptr<SequencedAlert> ServerAlertViewControllers::publishAlert(PublishCompletion completion) {
  auto alert = SequencedAlert::alertControllerWithTitle(localizedString("publishAlertTitle", objectDataViewTable),
                                                        localizedString("publishAlertMessage", objectDataViewTable),
                                                        SequencedAlert::Style::alert);
  alert->addTextField([](SequencedAlert::TextField& field) {
    field.showsClearButton = true;
    field.placeholder = localizedString("publishAlertTextFieldPlaceholder", objectDataViewTable);
    field.setText(QString());
    field.editingChanged = [](const SequencedAlert::TextField& sender) { shared()->verifyTextWithSender(sender); };
  });
  // Cancelling destroys nothing: it is drawn as a way out, not in red.
  const auto cancel =
      makeAction("cancel", SequencedAlert::Action::Style::cancel, [completion] { completion(false, {}); });
  // The alert keeps the action and the action keeps this handler, so a strong reference to the
  // alert here would form a cycle that never frees them.
  const auto ok = makeAction("ok", SequencedAlert::Action::Style::defaultStyle,
                             [completion, weakAlert = std::weak_ptr<SequencedAlert>(alert)] {
                               const auto held = weakAlert.lock();
                               // Without the alert or its field the tap still counts as confirmed,
                               // just with no comment.
                               if (!held || held->textFields().empty()) {
                                 completion(true, {});
                                 return;
                               }
                               completion(true, held->textFields().front()->text());
                             });
  // The field starts out empty, so OK stays off until an edit brings the comment to the required
  // length.
  ok->setEnabled(false);
  // Held weakly, and replaced by each further publish alert: edits act on the action of the alert
  // built last.
  _alertAction = ok;
  alert->addAction(cancel);
  alert->addAction(ok);
  return alert;
}

std::shared_ptr<SequencedAlert> ServerAlertViewControllers::confirmationAlert(const QString& title,
                                                                              const QString& message,
                                                                              ConfirmationCompletion completion) {
  auto alert = SequencedAlert::alertControllerWithTitle(title, message, SequencedAlert::Style::alert);
  using Style = SequencedAlert::Action::Style;
  // What is confirmed here removes or reverts: the confirming action is the destructive one, not the way out.
  alert->addAction(makeAction("cancel", Style::cancel, [completion] { completion(false); }));
  alert->addAction(makeAction("ok", Style::destructive, [completion] { completion(true); }));
  return alert;
}

void ServerAlertViewControllers::verifyTextWithSender(const SequencedAlert::TextField& sender) {
  const auto action = _alertAction.lock();
  // The alert that owned the action has been released, so there is nothing left to enable.
  if (!action) return;
  // Runs on every edit and works both ways: a fifth character turns OK on, and deleting back to
  // four turns it off. An absent text counts as 0.
  action->setEnabled(userPerceivedLength(sender.text().value_or(QString())) >= shortestComment);
}
