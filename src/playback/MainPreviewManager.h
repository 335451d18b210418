#pragma once

#include <QDateTime>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

// Decides which object the home preview shows. So far it keeps the focused object and the exclusive spot,
// checks the server mode of scanned codes and records the command links and unknown codes it is handed;
// presentation, activation and the server questions of those codes are not built yet. Main thread only,
// except the exclusive spot, which the recognition reads on the capture queue.
class MainPreviewManager {
 public:
  struct SelectedObjectInfo {
    QString objectId;
    std::optional<QString> activatorId;
    bool isManualMode = false;
    bool allowAutoPlay = false;
    bool useForBack = false;
    QDateTime focusTime;
  };

  static inline const QString requestSandboxAlertId = QStringLiteral("RequestSandbox");

  static std::shared_ptr<MainPreviewManager> shared();
  static std::shared_ptr<MainPreviewManager> create() {
    return std::shared_ptr<MainPreviewManager>(new MainPreviewManager());
  }
  virtual ~MainPreviewManager() = default;

  // Makes sure a local copy of the object (and of the spot its activator belongs to) exists, stops the audio
  // and keeps the selection as the pending focus. Always true.
  bool focus(const SelectedObjectInfo& info);
  // True when the code belongs to the server mode in use; otherwise the user is told once and false.
  bool checkCodeServerMode(bool isSandboxCode);
  void handleCommandCode(const QString& line);
  void requestObjectForCode(const QString& code);

  const std::optional<SelectedObjectInfo>& focusedObjectInfo() const { return _focusedObjectInfo; }
  std::optional<SelectedObjectInfo> exclusiveSpotInfo() const;
  void setExclusiveSpotInfo(std::optional<SelectedObjectInfo> info);
  // The last command link and unknown code handed over, waiting for the activation logic.
  const std::optional<QString>& lastCommandCode() const { return _lastCommandCode; }
  const std::optional<QString>& lastCodeRequest() const { return _lastCodeRequest; }

 protected:
  MainPreviewManager() = default;

 private:
  std::optional<SelectedObjectInfo> _focusedObjectInfo;
  std::optional<SelectedObjectInfo> _exclusiveSpotInfo;
  mutable std::mutex _exclusiveSpotMutex;
  std::optional<QString> _lastCommandCode;
  std::optional<QString> _lastCodeRequest;
};
