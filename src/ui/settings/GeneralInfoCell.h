#pragma once

#include "platform/ui/TableViewCell.h"

#include <QVariant>

#include <functional>

class QLabel;

// A tappable text row of the settings: a title, a small picture before it that stays hidden until its owner
// shows one, and what a tap does, set by the owner each time it fills the row.
class GeneralInfoCell : public TableViewCell {
  Q_OBJECT

 public:
  using ClickHandler = std::function<void(GeneralInfoCell& cell)>;

  static constexpr int avatarSize = 32;

  explicit GeneralInfoCell(QWidget* parent = nullptr);

  QVariant userContext;
  ClickHandler clickHandler;

  QLabel* titleLabel() const { return _titleLabel; }
  QLabel* avatar() const { return _avatar; }
  // Shows the picture, or hides the place when there is none.
  void setAvatar(const QPixmap& picture);
  // A tap: the handler runs when there is one.
  void onCellClicked();
  void prepareForReuse() override;

 private:
  QLabel* _avatar;
  QLabel* _titleLabel;
};
