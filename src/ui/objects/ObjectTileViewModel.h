#pragma once

#include "platform/media/ScaledPictureCache.h"
#include "sensing/PhysicalObjectsManager.h"
#include "ui/components/ObjectLockMode.h"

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
  // Where the picture comes from; the tile decodes it at its own size. Its key changes with the picture.
  std::optional<ScaledPictureCache::Source> picture;
  // The avatar's file id while the file is on the device: a picture that arrives changes the tile.
  QString imageFileId;
  bool isImageLoading = false;
  LockMode lockMode = LockMode::normal;
  std::function<bool(const QString& objectId)> selectionHandler;

  // The picture plays its part by its key alone and the handler none, so that an unchanged list is not shown again.
  friend bool operator==(const ObjectTileViewModel& a, const ObjectTileViewModel& b) {
    return a.objectId == b.objectId && a.title == b.title && a.contextTexts == b.contextTexts &&
           a.pictureKey() == b.pictureKey() && a.imageFileId == b.imageFileId &&
           a.isImageLoading == b.isImageLoading && a.lockMode == b.lockMode;
  }
  QString pictureKey() const { return picture ? picture->key : QString(); }
  void select() const {
    if (selectionHandler) selectionHandler(objectId);
  }

  // Title, picture source and download state of the object in the language, and isLocked, normal or isUnlocked;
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
