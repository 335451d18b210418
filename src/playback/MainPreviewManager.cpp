#include "playback/MainPreviewManager.h"

#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "model/ActivatorData.h"
#include "model/ObjectLocalData.h"
#include "model/WorldLocalData.h"
#include "platform/app/SharedInstance.h"
#include "playback/AudioDataManager.h"
#include "server/DownloadsManager.h"
#include "settings/SettingsManager.h"

namespace {

const QString focusedDownloadKey = QStringLiteral("HPM_Focused");

// Switching the server mode from a scanned code is not offered yet, so the alert only tells the user.
std::shared_ptr<SequencedAlert> makeSandboxModeAlert(bool isSandboxCode) {
  const QString settingsTable = QStringLiteral("Settings");
  const QString title =
      isSandboxCode ? QStringLiteral("codeFromSandboxAlertTitle") : QStringLiteral("codeFromNonSandboxAlertTitle");
  auto alert = SequencedAlert::alertControllerWithTitle(
      localizedString(title, settingsTable), localizedString(QStringLiteral("sandboxModeAlertMessage"), settingsTable),
      SequencedAlert::Style::alert);
  alert->addAction(
      SequencedAlert::Action::create(localizedString(QStringLiteral("cancel"), QStringLiteral("Localizable")),
                                     SequencedAlert::Action::Style::cancel, nullptr));
  return alert;
}

}  // namespace

std::shared_ptr<MainPreviewManager> MainPreviewManager::shared() {
  return SharedInstance<MainPreviewManager>::get([] { return create(); });
}

bool MainPreviewManager::focus(const SelectedObjectInfo& info) {
  const auto world = WorldLocalData::shared();
  if (const auto local = world->findOrCreateLocalObject(info.objectId); local && info.activatorId) {
    const auto activator = local->findActivator(*info.activatorId);
    if (const auto spotId = activator ? activator->tagValue(ActivatorData::activationObjectIdKey) : std::nullopt)
      world->findOrCreateLocalObject(*spotId);
  }
  AudioDataManager::shared()->stop();
  _focusedObjectInfo = info;
  // The focused object, its files and its sub-objects come first.
  DownloadsManager::shared()->setPriorityObject(focusedDownloadKey, info.objectId,
                                                DownloadsManager::DownloadMode::objectRecursive, nullptr, 0);
  return true;
}

bool MainPreviewManager::checkCodeServerMode(bool isSandboxCode) {
  if (isSandboxCode == SettingsManager::shared()->isSandboxModeEnabled()) return true;
  enqueueSequencedAlert(requestSandboxAlertId, [isSandboxCode] { return makeSandboxModeAlert(isSandboxCode); });
  return false;
}

void MainPreviewManager::handleCommandCode(const QString& line) { _lastCommandCode = line; }

void MainPreviewManager::requestObjectForCode(const QString& code) { _lastCodeRequest = code; }

std::optional<MainPreviewManager::SelectedObjectInfo> MainPreviewManager::exclusiveSpotInfo() const {
  std::lock_guard lock(_exclusiveSpotMutex);
  return _exclusiveSpotInfo;
}

void MainPreviewManager::setExclusiveSpotInfo(std::optional<SelectedObjectInfo> info) {
  std::lock_guard lock(_exclusiveSpotMutex);
  _exclusiveSpotInfo = std::move(info);
}
