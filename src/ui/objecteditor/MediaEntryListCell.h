#pragma once

#include "platform/media/ScaledPictureCache.h"
#include "platform/ui/TableViewCell.h"

#include <QColor>
#include <QString>

#include <memory>
#include <optional>

class ListElementSignalDelegate;
class MediaEntryLocalData;
class ObjectLocalData;
class Observer;
class QLabel;
class QToolButton;

// A row of the object's media list: the entry's picture or type icon, its description and kind, indented by
// its level, with an arrow to open or close its soundtracks. It follows changes of the entry and of the
// object (the object's avatar moves the highlight) until it is reused.
class MediaEntryListCell : public TableViewCell {
  Q_OBJECT

 public:
  static inline const QString reuseId = QStringLiteral("cell");
  static constexpr int indentPerLevel = 20;
  static constexpr int baseIndent = 5;

  explicit MediaEntryListCell(QWidget* parent = nullptr);
  ~MediaEntryListCell() override;

  // expanded: absent for an entry without children; enabled: the list is not being edited.
  void configure(const std::shared_ptr<ObjectLocalData>& object, const std::shared_ptr<MediaEntryLocalData>& entry,
                 bool enabled, std::optional<bool> expanded, int level);
  void setDelegate(std::weak_ptr<ListElementSignalDelegate> delegate) { _delegate = std::move(delegate); }
  void prepareForReuse() override;
  void setSelected(bool selected) override;
  void updateView();

  // The row's taps: the content area opens the entry, the arrow asks to fold or unfold it.
  void contentTapped();
  void requestToggle();

  QWidget* contentArea() const { return _view; }
  QLabel* descriptionLabel() const { return _descriptionLabel; }
  QLabel* typeLabel() const { return _typeLabel; }
  QLabel* avatarView() const { return _avatarView; }
  QToolButton* arrowButton() const { return _arrowButton; }
  int leftIndent() const { return _leftIndent; }
  // The name of the arrow's image; empty without arrow.
  const QString& arrowImageName() const { return _arrowImageName; }
  // The picture's kind: the type icon's name, empty when the entry's picture shows.
  const QString& shownIconName() const { return _shownIconName; }
  const QColor& backgroundColor() const { return _backgroundColor; }
  const QColor& descriptionColor() const { return _descriptionColor; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void stopObserving();
  void updatePicture();
  void showIcon(const QString& iconName);
  void showPicture(const QImage& picture);
  void updateTexts();

  QWidget* _view;
  QLabel* _descriptionLabel;
  QLabel* _typeLabel;
  QLabel* _avatarView;
  QToolButton* _arrowButton;
  std::weak_ptr<ListElementSignalDelegate> _delegate;
  std::optional<bool> _isExpanded;
  std::weak_ptr<ObjectLocalData> _objectData;
  std::weak_ptr<MediaEntryLocalData> _mediaEntryData;
  // Every row observes the same object: an id of its own keeps one row from replacing another's entry.
  const QString _observerId;
  std::shared_ptr<Observer> _observer;
  int _leftIndent = baseIndent;
  QString _arrowImageName;
  QString _shownIconName;
  // What the row shows or waits for: kept across reuse, so that a row given the same entry again draws nothing anew.
  QString _pictureKey;
  ScaledPictureCache::Request _pictureRequest;
  QColor _backgroundColor;
  QColor _descriptionColor;
};
