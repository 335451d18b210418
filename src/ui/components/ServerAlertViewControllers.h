#pragma once

#include "core/SequencedAlert.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The two ready-made alerts of the editing screens. Both come back unpresented; callers queue them with
// enqueueSequencedAlert under an id of their own ("SendAlert" for the publish alert).
class ServerAlertViewControllers {
 public:
  using PublishCompletion = std::function<void(bool confirmed, std::optional<QString> comment)>;
  using ConfirmationCompletion = std::function<void(bool confirmed)>;

  static std::shared_ptr<ServerAlertViewControllers> shared();

  // Asks for a comment before local changes go to the server; OK needs more than four characters.
  std::shared_ptr<SequencedAlert> publishAlert(PublishCompletion completion);
  // Title and message are shown as given.
  std::shared_ptr<SequencedAlert> confirmationAlert(const QString& title, const QString& message,
                                                    ConfirmationCompletion completion);
  // The comment field's editing-changed action: enables the publish alert's OK from five user-perceived
  // characters on.
  void verifyTextWithSender(const SequencedAlert::TextField& sender);

  // The OK action of the publish alert built last; it empties itself when that alert is released.
  std::shared_ptr<SequencedAlert::Action> alertAction() const { return _alertAction.lock(); }

 private:
  ServerAlertViewControllers() = default;

  std::weak_ptr<SequencedAlert::Action> _alertAction;
};
