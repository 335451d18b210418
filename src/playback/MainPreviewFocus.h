#pragma once

#include "server/PreviewFocusDelegate.h"

// The main preview behind the focus requests of the layers below it. It looks the preview up at each call:
// reading the exclusive spot or the focus never makes one, everything else does, as a direct call would.
class MainPreviewFocus : public PreviewFocusDelegate {
 public:
  std::optional<QString> exclusiveSpotObjectId() const override;
  std::optional<QString> focusedObjectId() const override;
  void focusScannedObject(const QString& objectId, const std::optional<QString>& activatorId) override;
  void focusSensedObject(const QString& objectId, const std::optional<QString>& activatorId) override;
  void focusRootObject(const QString& objectId) override;
  bool checkCodeServerMode(bool isSandboxCode) override;
  void handleCommandCode(const QString& line) override;
  void requestObjectForCode(const QString& code) override;
};
