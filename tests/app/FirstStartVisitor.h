#pragma once

#include "core/Localization.h"
#include "platform/ui/ActionableView.h"
#include "platform/ui/CustomAlertPresentationManager.h"
#include "platform/ui/CustomAlertView.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

// A visitor's first start asks two questions: whether the guide's terms are accepted, and whether the guide
// follows the museum's group. The visitor says yes to both, once, whenever one is on screen.
class FirstStartVisitor {
 public:
  // Called with the answer's key just before the visitor taps it.
  explicit FirstStartVisitor(std::function<void(const QString& key)> beforeAnswering = {})
      : _beforeAnswering(std::move(beforeAnswering)) {}

  void answer() {
    auto* alert = CustomAlertPresentationManager::shared()->currentAlert();
    if (!alert || !alert->isVisible() || !_answers.contains(alert->titleLabel()->text())) return;
    // A tapped alert stays on screen while it fades out.
    if (std::find(_seenAlerts.begin(), _seenAlerts.end(), alert) != _seenAlerts.end()) return;
    _seenAlerts.emplace_back(alert);
    const QString key = _answers.at(alert->titleLabel()->text());
    const QString button = localizedString(key, key == "ok" ? "Localizable" : "HomeView");
    for (auto* cell : alert->findChildren<ActionableView*>()) {
      if (cell->actionButton()->text() != button) continue;
      if (_beforeAnswering) _beforeAnswering(key);
      ++_answered[key];
      cell->actionButton()->click();
      return;
    }
  }

  const std::map<QString, int>& answered() const { return _answered; }

 private:
  const std::map<QString, QString> _answers{
      {localizedString("confirmLicenseAlertTitle", "Settings"), "ok"},
      {localizedString("subscribeGroupAlertTitle", "HomeView"), "groupEnabled"}};
  std::function<void(const QString& key)> _beforeAnswering;
  std::map<QString, int> _answered;
  std::vector<QPointer<CustomAlertView>> _seenAlerts;
};
