#pragma once

#include "platform/media/ScaledPictureCache.h"
#include "platform/ui/TableViewCell.h"

#include <QColor>
#include <QString>

#include <memory>

class ListElementSignalDelegate;
class ObjectLocalData;
class Observer;
class QLabel;
class QToolButton;

// A row of the objects list: the object's picture, its title, two lines of context and a small picture of its
// sync state with the server, which a signed-in user taps for the state in words. It follows changes of its
// object until it is reused.
class ObjectListCell : public TableViewCell {
  Q_OBJECT

 public:
  static inline const QString reuseId = QStringLiteral("cell");
  static constexpr int rowHeight = 80;

  explicit ObjectListCell(QWidget* parent = nullptr);
  ~ObjectListCell() override;

  // Shows the object (none: an empty grey row) and observes it under the cell's own id.
  void setObjectData(const std::shared_ptr<ObjectLocalData>& object);
  std::shared_ptr<ObjectLocalData> objectData() const { return _objectData.lock(); }
  void setDelegate(std::weak_ptr<ListElementSignalDelegate> delegate) { _delegate = std::move(delegate); }
  void prepareForReuse() override;
  QSize sizeHint() const override;

  // Fills every view from the object.
  virtual void updateContent();
  // The tap on the sync-state picture: queues the state in words.
  virtual void showSyncInfo();
  static std::shared_ptr<class SequencedAlert> makeSyncInfoAlert(const QString& text);

  QLabel* titleLabel() const { return _titleLabel; }
  QLabel* minor1Label() const { return _minor1Label; }
  QLabel* minor2Label() const { return _minor2Label; }
  QLabel* avatar() const { return _avatar; }
  QToolButton* syncViewAsButton() const { return _syncViewAsButton; }
  const QString& observerId() const { return _observerId; }
  // The asset names of what the row shows: its picture (empty when the object's own avatar shows or is still to
  // come) and its sync state.
  const QString& avatarImageName() const { return _avatarImageName; }
  const QString& syncStateImageName() const { return _syncStateImageName; }
  const QColor& backgroundColor() const { return _backgroundColor; }
  const QColor& titleColor() const { return _titleColor; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void stopObserving();
  void updateAvatar(const ObjectLocalData* object);
  void showAvatar(const QImage& picture, const QString& className);

  QLabel* _titleLabel;
  QLabel* _minor1Label;
  QLabel* _minor2Label;
  QLabel* _avatar;
  QToolButton* _syncViewAsButton;
  std::weak_ptr<ListElementSignalDelegate> _delegate;
  std::weak_ptr<ObjectLocalData> _objectData;
  // Every row has an id of its own, so that a reused or departing row never removes another row's entry.
  const QString _observerId;
  std::shared_ptr<Observer> _observer;
  QString _avatarImageName;
  QString _syncStateImageName;
  QColor _backgroundColor;
  QColor _titleColor;
  ScaledPictureCache::Request _pictureRequest;
};
