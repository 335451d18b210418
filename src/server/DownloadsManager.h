#pragma once

#include <QString>

#include <functional>
#include <map>
#include <memory>

class ObjectData;

// Decides what is fetched from the content server and in which order. So far it keeps the priority objects
// and calls their ready handlers; the download queue and the object-list requests are not built yet
// (updateObjectLists only counts its calls).
class DownloadsManager {
 public:
  enum class DownloadMode { objectNormal, objectRecursive, publicCode };
  using ReadyHandler = std::function<void(const QString& objectId)>;

  // One object declared important by a caller; a smaller priority value is fetched earlier. The ready handler
  // runs at most once, with the object id, as soon as the object and its group are known.
  class PriorityObjectInfo {
   public:
    static std::shared_ptr<PriorityObjectInfo> create(QString id, double priority, DownloadMode mode,
                                                      ReadyHandler readyHandler = nullptr) {
      return std::shared_ptr<PriorityObjectInfo>(
          new PriorityObjectInfo(std::move(id), priority, mode, std::move(readyHandler)));
    }
    // Calls the handler, and drops it, when the object's group is known.
    void notifyIfReady(const ObjectData& object);

    // An object id, or a public id in mode publicCode.
    QString id;
    double priority;
    DownloadMode mode;
    ReadyHandler readyHandler;

   private:
    PriorityObjectInfo(QString id_, double priority_, DownloadMode mode_, ReadyHandler readyHandler_)
        : id(std::move(id_)), priority(priority_), mode(mode_), readyHandler(std::move(readyHandler_)) {}
  };

  using PriorityObjects = std::map<QString, std::shared_ptr<PriorityObjectInfo>>;

  static std::shared_ptr<DownloadsManager> shared();
  static std::shared_ptr<DownloadsManager> create() {
    return std::shared_ptr<DownloadsManager>(new DownloadsManager());
  }
  virtual ~DownloadsManager() = default;

  // The priority objects by caller key; callers without a ready handler may write and clear entries directly
  // and then call updateObjectLists.
  PriorityObjects& priorityObjectsMap() { return _priorityObjectsMap; }

  // Replaces what the key held. A public id is resolved through the recognition's public-id map; the handler
  // runs at once when the object and its group are known already, else from checkPriorityObjectsReady.
  void setPriorityObject(const QString& key, const QString& id, DownloadMode mode, ReadyHandler readyHandler,
                         double priority);
  // Runs the waiting ready handlers whose objects have arrived; the object fetching calls it after each object
  // or group it stored.
  void checkPriorityObjectsReady();
  virtual void updateObjectLists();
  int objectListUpdateCount() const { return _objectListUpdateCount; }

 protected:
  DownloadsManager() = default;

 private:
  PriorityObjects _priorityObjectsMap;
  int _objectListUpdateCount = 0;
};
