#include "playback/MainPreviewFocus.h"

#include "platform/app/MainQueue.h"
#include "platform/app/SharedInstance.h"
#include "playback/MainPreviewManager.h"

namespace {

MainPreviewManager::SelectedObjectInfo codeSelection(const QString& objectId, const std::optional<QString>& activatorId,
                                                     bool isScan) {
  return {objectId, activatorId, false, false, true, QDateTime::currentDateTimeUtc(), isScan};
}

}  // namespace

// Making the preview focuses an object, which belongs to the main thread, and the recogniser reads the spot
// on the capture queue.
std::optional<QString> MainPreviewFocus::exclusiveSpotObjectId() const {
  const auto preview = SharedInstance<MainPreviewManager>::existing();
  const auto info = preview ? preview->exclusiveSpotInfo() : std::nullopt;
  if (!info) return std::nullopt;
  return info->objectId;
}

std::optional<QString> MainPreviewFocus::focusedObjectId() const {
  const auto preview = SharedInstance<MainPreviewManager>::existing();
  if (!preview) return std::nullopt;
  if (const auto& focused = preview->focusedObjectInfo()) return focused->objectId;
  if (const auto& presented = preview->presentedObjectInfo()) return presented->objectId;
  return std::nullopt;
}

void MainPreviewFocus::focusScannedObject(const QString& objectId, const std::optional<QString>& activatorId) {
  MainPreviewManager::shared()->focusChosen(codeSelection(objectId, activatorId, true));
}

void MainPreviewFocus::focusSensedObject(const QString& objectId, const std::optional<QString>& activatorId) {
  MainPreviewManager::shared()->focus(codeSelection(objectId, activatorId, false));
}

void MainPreviewFocus::focusRootObject(const QString& objectId) {
  // Asked on the main queue, where focus and presentation change: a scan that came after the approval wins.
  MainQueue::async([objectId] { MainPreviewManager::shared()->focusRootObject(objectId); });
}

bool MainPreviewFocus::checkCodeServerMode(bool isSandboxCode) {
  return MainPreviewManager::shared()->checkCodeServerMode(isSandboxCode);
}

void MainPreviewFocus::handleCommandCode(const QString& line) { MainPreviewManager::shared()->handleCommandCode(line); }

void MainPreviewFocus::requestObjectForCode(const QString& code) {
  MainPreviewManager::shared()->requestObjectForCode(code);
}
