#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class ObjectLocalData;

// What the preview screen does for the manager that decides what it shows. The first four hand their work
// to the main queue themselves; the others act at once.
class MainPreviewManagerDelegate {
 public:
  using BrowserFinalHandler = std::function<void(bool confirmed)>;

  virtual ~MainPreviewManagerDelegate() = default;
  // keepSheet: the user chose the object, so the drag sheet stays where it is.
  virtual void presentObject(const std::shared_ptr<ObjectLocalData>& object, bool keepSheet, bool allowAutoPlay) = 0;
  virtual void closeCameraView() = 0;
  virtual void openObjectEditor(const std::shared_ptr<ObjectLocalData>& object) = 0;
  virtual void openMediaEntry(const std::shared_ptr<ObjectLocalData>& object, const QString& mediaEntryId) = 0;
  virtual void exclusiveModeChanged() = 0;
  // The final handler hears whether the visitor confirmed the page (always false without confirmation).
  virtual void openBrowser(const QUrl& url, bool needConfirmation, BrowserFinalHandler finalHandler) = 0;
  // Offers the navigation apps with the way to the place.
  virtual void navigateTo(double latitude, double longitude) = 0;
};
