#pragma once

#include "core/AlertQueue.h"
#include "core/SequencedAlert.h"
#include "model/FilterData.h"
#include "model/ObjectLocalData.h"
#include "model/ObjectServerData.h"
#include "model/UserGroupServerData.h"
#include "model/UserServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"
#include "ui/objecteditor/ListElementSignalDelegate.h"

#include <QApplication>

#include <QDateTime>
#include <QJsonObject>

#include <memory>
#include <optional>

// The signed-in user's own objects for the list's and the screen's tests. Objects lie in groups whose names
// say the user's rights there: "full" (every right but cooperative), "coop" (cooperative and full),
// "editOnly", "extendOnly" and "readOnly".
namespace OwnObjectsWorld {

inline const QString userId = QStringLiteral("USER-1");
// Who made the objects: another user, so that the group decides the signed-in user's rights.
inline const QString authorId = QStringLiteral("AUTHOR-1");
inline const QDateTime baseTime = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

// Signs the user in with those rights; the groups are known to the server world, as the filters ask for them.
inline void signIn() {
  for (const char* groupId : {"full", "coop", "editOnly", "extendOnly", "readOnly"}) {
    if ((*WorldServerData::shared()->groups())[QString::fromLatin1(groupId)]) continue;
    const auto group = UserGroupServerData::initWithGroupId(QString::fromLatin1(groupId));
    group->setTagValue(UserGroupData::accessibilityKey, QStringLiteral("public"));
    WorldServerData::shared()->groups()->insert(group);
  }
  const auto user = SettingsManager::shared()->userData();
  user->setUserId(userId);
  user->setGroupRights({{"full", UserData::RightData::initFromIdList("read;create;remove;edit;extend")},
                        {"coop", UserData::RightData::initFromIdList("read;create;remove;edit;extend;cooperative")},
                        {"editOnly", UserData::RightData::initFromIdList("read;edit")},
                        {"extendOnly", UserData::RightData::initFromIdList("read;extend")},
                        {"readOnly", UserData::RightData::initFromIdList("read")}});
}

// The listed objects are those opened on this device; the minute orders them.
inline void opened(ObjectLocalData& object, std::optional<int> minute) {
  object.setLastAccessTime(minute ? std::optional(baseTime.addSecs(60 * *minute)) : std::nullopt);
}

// Made on this device and never published: it has changes to commit.
inline std::shared_ptr<ObjectLocalData> newObject(const QString& description, std::optional<int> minute,
                                                  const QString& group = QStringLiteral("full")) {
  auto object = ObjectLocalData::create(ObjectData::ObjectClass::painting);
  object->setTagValue(ObjectData::userGroupIdTag, group);
  object->setTagValue(TaggableData::descriptionKey, description);
  object->setTagValue(TaggableData::creatorIdKey, authorId);
  opened(*object, minute);
  WorldLocalData::shared()->addObject(object);
  return object;
}

inline std::shared_ptr<ObjectServerData> serverObject(const QString& objectId, QJsonObject tags) {
  auto object = ObjectServerData::create();
  object->decode(QJsonObject{{"objectId", objectId},
                             {"serverRevision", 1},
                             {"creationTime", 1000},
                             {"rank", QJsonValue::Null},
                             {"tags", tags},
                             {"activators", QJsonObject{}},
                             {"mediaEntries", QJsonObject{}}},
                 CodingContext::file());
  WorldServerData::shared()->addObject(object);
  return object;
}

// The unchanged local copy of a published object: nothing to commit.
inline std::shared_ptr<ObjectLocalData> publishedCopy(const QString& objectId, const QString& description,
                                                      std::optional<int> minute,
                                                      const QString& group = QStringLiteral("full")) {
  auto copy = ObjectLocalData::createLocalCopy(serverObject(
      objectId,
      {{"ObjectClass", "painting"}, {"Description", description}, {"UserGroupId", group}, {"CreatorId", authorId}}));
  opened(*copy, minute);
  WorldLocalData::shared()->addObject(copy);
  return copy;
}

// The screen's filter: groups and languages enabled where it says nothing.
inline std::shared_ptr<FilterData> screenFilter() {
  return FilterData::create(FilterData::GroupDefaultMode::enabled, FilterData::LanguageDefaultMode::enabled);
}

// The own-objects screen as its list sees it: it records what the rows ask for, as "edit <id>", "open <id>" and
// "clone <id>".
class RecordingScreen : public ListElementSignalDelegate {
 public:
  void editElements(const Elements& elements) override { record("edit", elements); }
  void openElements(const Elements& elements) override { record("open", elements); }
  void cloneElements(const Elements& elements) override { record("clone", elements); }
  void setElementsExpanded(bool, const Elements&) override {}

  QStringList requests;

 private:
  void record(const QString& kind, const Elements& elements) {
    for (const auto& element : elements) {
      const auto object = std::dynamic_pointer_cast<ObjectData>(element);
      requests.append(kind + " " + (object ? object->objectId() : QStringLiteral("?")));
    }
  }
};

// The alert on screen once the main queue has run.
inline std::shared_ptr<SequencedAlert> currentAlert() {
  drainMainQueue();
  return std::dynamic_pointer_cast<SequencedAlert>(AlertQueue::sequenced().currentAlert());
}

// A window on screen, so that queued alerts can show themselves.
class AlertWindow {
 public:
  AlertWindow() {
    _window.setRootViewController(std::make_shared<ViewController>());
    _window.resize(Window::openingSize);
    _window.show();
    QApplication::setActiveWindow(&_window);
  }

 private:
  Window _window;
};

}  // namespace OwnObjectsWorld
