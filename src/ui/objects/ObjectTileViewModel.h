#pragma once

#include "sensing/PhysicalObjectsManager.h"
#include "ui/components/ObjectLockMode.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ObjectData;

// One object tile: picture, lock badge, title and up to two context lines.
struct ObjectTileViewModel {
  using LockMode = ObjectLockMode;

  QString objectId;
  std::optional<QString> title;
  QStringList contextTexts;
  std::optional<QImage> image;
  // The avatar's file id while the picture is there: a picture that arrives changes the tile.
  QString imageFileId;
  bool isImageLoading = false;
  LockMode lockMode = LockMode::normal;
  std::function<bool(const QString& objectId)> selectionHandler;

  // Neither the picture nor the handler plays a part, so that an unchanged list is not shown again.
  friend bool operator==(const ObjectTileViewModel& a, const ObjectTileViewModel& b) {
    return a.objectId == b.objectId && a.title == b.title && a.contextTexts == b.contextTexts &&
           a.imageFileId == b.imageFileId && a.isImageLoading == b.isImageLoading && a.lockMode == b.lockMode;
  }
  void select() const {
    if (selectionHandler) selectionHandler(objectId);
  }

  // Title, picture and download state of the object in the language, and isLocked, normal or isUnlocked;
  // each list adds the object id, context lines and handler. Asking whether the avatar file is pending moves
  // a queued download of it to the front.
  static ObjectTileViewModel contents(const ObjectData& object, const QString& languageId);
  // A locked object that one of its near activators unlocks can be unlocked here.
  static LockMode withNearActivators(LockMode lockMode, ObjectData& object,
                                     const PhysicalObjectsManager::NearObjects& nearObjects);
  // What the sensing finds near now; nothing while no sensing runs.
  static PhysicalObjectsManager::NearObjects currentNearObjects();
  // The object's description in the language, else the name of its class.
  static QString objectTitle(const ObjectData& object, const QString& languageId);
};
