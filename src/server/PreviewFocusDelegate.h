#pragma once

#include <QString>

#include <optional>

// The main preview as the server link and the physical objects see it: they focus objects and hand on the
// codes they do not resolve themselves. The preview registers it; without it nothing is focused.
class PreviewFocusDelegate {
 public:
  virtual ~PreviewFocusDelegate() = default;
  // The object of the exclusive spot the visitor is in; read on the capture queue, so it never makes the
  // preview.
  virtual std::optional<QString> exclusiveSpotObjectId() const = 0;
  // The object on its way to the visitor's screen, else the one on it; read on the main thread, and never makes the
  // preview.
  virtual std::optional<QString> focusedObjectId() const = 0;
  // Focused as a scanned code's object: activation roles apply, and it goes into the back history. A scan is the
  // visitor's act, so what of the object waits after failed downloads is asked for at once.
  virtual void focusScannedObject(const QString& objectId, const std::optional<QString>& activatorId) = 0;
  // Focused as a scanned code's object whose code the scan screen reads again while it stays open: that is sensing,
  // which keeps the waits.
  virtual void focusSensedObject(const QString& objectId, const std::optional<QString>& activatorId) = 0;
  // Focused unless the visitor already has an object on screen or on its way there.
  virtual void focusRootObject(const QString& objectId) = 0;
  // False if the code's server differs from the one in use; the preview then asks the visitor.
  virtual bool checkCodeServerMode(bool isSandboxCode) = 0;
  virtual void handleCommandCode(const QString& line) = 0;
  virtual void requestObjectForCode(const QString& code) = 0;
};
