#pragma once

#include "ui/objecteditor/ListElementSignalDelegate.h"

#include <QString>

#include <functional>
#include <memory>

class ObjectLocalData;
class ObjectServerData;
class ViewController;

// What the own-objects screen does with the objects its list, its map and its header hand it: it opens one in
// the object editor, shows one on the camera or home screen, or clones one as a new object of the user. It
// also keeps the local copies of the user's own server objects in the local world.
class OwnObjectsElements : public ListElementSignalDelegate {
 public:
  static inline const QString editorSegue = QStringLiteral("ToObjectEditorSegue");
  static inline const QString editedObjectKey = QStringLiteral("EditedObject");
  static inline const QString clonePrefix = QStringLiteral("Copy of ");

  // The own-objects screen, whose navigation and segues are used; the home screen that opened it.
  std::weak_ptr<ViewController> screen;
  std::weak_ptr<ViewController> selectObjectDelegate;
  // Reloads the screen's current tab and its header after a new object came.
  std::function<void()> reloadScreen;

  // The object last opened or edited, which the editor segue hands on.
  std::shared_ptr<ObjectLocalData> objectData() const { return _objectData; }

  // Only the first element counts, and only when it is an own object.
  void editElements(const Elements& elements) override;
  void openElements(const Elements& elements) override;
  void cloneElements(const Elements& elements) override;
  void setElementsExpanded(bool expanded, const Elements& elements) override;

  // A copy of the first element as a new object of the user in the group, added to the local world; none when
  // the first element is no own object or its content could not be copied.
  static std::shared_ptr<ObjectLocalData> cloneObject(const Elements& elements, const QString& userId,
                                                      const QString& groupId);
  // Each time the screen is about to be shown: the server objects of the signed-in user, of groups where the
  // user cooperates and, in developer mode, all of them get a local copy when they have none yet, and a copy never
  // opened counts as opened, so that the list shows it.
  static void copyOwnServerObjects();
  static void copyOwnServerObject(const ObjectServerData& object, const QString& userId);

 private:
  std::shared_ptr<ObjectLocalData> _objectData;
};
