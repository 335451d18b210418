#pragma once

#include "platform/ui/TableViewCell.h"

#include <QString>

#include <memory>
#include <optional>

class ActivatorData;
class Observer;
class QLabel;

// A row of the activators tab: an icon for the activator's kind, its title, and whether it plays only
// through a headset. It follows changes of its activator until it is reused; the activator belongs to the
// object, so the row holds it weakly and draws an empty row once it is gone.
class ActivatorListCell : public TableViewCell {
  Q_OBJECT

 public:
  static inline const QString reuseId = QStringLiteral("cell");
  static constexpr int rowHeight = 60;

  explicit ActivatorListCell(QWidget* parent = nullptr);
  ~ActivatorListCell() override;

  void setActivatorData(const std::shared_ptr<ActivatorData>& activator);
  std::shared_ptr<ActivatorData> activatorData() const { return _activatorData.lock(); }
  void prepareForReuse() override;
  void refresh();
  // In selection mode the row carries a mark, filled when the row is picked; none outside it. The table's
  // own selection holds one row only, the list picks several.
  void setPickMark(std::optional<bool> picked);
  const std::optional<bool>& pickMark() const { return _pickMark; }

  QLabel* titleLabel() const { return _titleLabel; }
  QLabel* avatarView() const { return _avatarView; }
  QLabel* silenceIndicatorView() const { return _silenceIndicatorView; }
  // The names of the images shown; the kind's is empty without an activator.
  const QString& avatarImageName() const { return _avatarImageName; }
  const QString& silenceImageName() const { return _silenceImageName; }
  bool isTitleDimmed() const;

 private:
  void stopObserving();
  QPixmap pickMarkPixmap(bool picked) const;

  QLabel* _pickView;
  QLabel* _titleLabel;
  QLabel* _avatarView;
  QLabel* _silenceIndicatorView;
  std::weak_ptr<ActivatorData> _activatorData;
  // Rows of one list may show the same activator in turn: an id of its own keeps one row from taking over
  // another's registration.
  const QString _observerId;
  std::shared_ptr<Observer> _observer;
  QString _avatarImageName;
  QString _silenceImageName;
  std::optional<bool> _pickMark;
};
