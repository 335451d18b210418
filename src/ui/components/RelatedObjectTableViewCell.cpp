/*
 * Draws one related-object row from its view model. configure() fills the labels, picks the lock
 * icon from the lock mode and dims the arrow of a locked object; prepareForReuse() blanks the row
 * again, so that nothing of the earlier object shows before the next configure().
 */
#include "ui/components/RelatedObjectTableViewCell.h"

#include "platform/ui/GlobalIcon.h"
#include "platform/ui/PlainTextLabel.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int accessoryIconSize = 22;

}  // namespace

RelatedObjectTableViewCell::RelatedObjectTableViewCell(QWidget* parent)
    : BaseGenericTableViewCell(parent),
      _arrowImageView(new QLabel),
      _titleLabel(plainTextLabel(16, true)),
      _minor1Label(plainTextLabel(13, false)),
      _minor2Label(plainTextLabel(13, false)),
      _lockImageView(new QLabel) {
  _arrowImageView->setPixmap(QIcon::fromTheme(QStringLiteral("go-next")).pixmap(QSize(accessoryIconSize, accessoryIconSize)));
  // The label owns this effect, and setArrowAlpha() casts to its type without a check, so it has
  // to stay the label's graphics effect.
  _arrowImageView->setGraphicsEffect(new QGraphicsOpacityEffect(_arrowImageView));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(_titleLabel);
  texts->addWidget(_minor1Label);
  texts->addWidget(_minor2Label);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 8, 12, 8);
  layout->addWidget(_lockImageView);
  layout->addLayout(texts, 1);
  layout->addWidget(_arrowImageView);
  _lockImageView->hide();
}

void RelatedObjectTableViewCell::configure(const RelatedObjectViewModel& viewModel) {
  _titleLabel->setText(viewModel.title);
  // Two context lines at most; missing ones stay empty.
  _minor1Label->setText(viewModel.contextTexts.value(0));
  _minor2Label->setText(viewModel.contextTexts.value(1));
  // Stays null for the normal mode, which is what hides the lock label below.
  QIcon lock;
  switch (viewModel.lockMode) {
    case ObjectLockMode::normal: break;
    case ObjectLockMode::isLocked: lock = GlobalIcon::objectLocked(); break;
    case ObjectLockMode::isUnlockable: lock = GlobalIcon::objectUnlockable(); break;
    case ObjectLockMode::isUnlocked: lock = GlobalIcon::objectUnlocked(); break;
  }
  // The device pixel ratio keeps the icon sharp on high-density screens: at a ratio of 2, the
  // 22-point icon is asked for at 44 pixels.
  _lockImageView->setPixmap(lock.isNull() ? QPixmap() : lock.pixmap(QSize(accessoryIconSize, accessoryIconSize), devicePixelRatioF()));
  _lockImageView->setVisible(!lock.isNull());
  setArrowAlpha(viewModel.lockMode == ObjectLockMode::isLocked ? 0.5 : 1.0);
}

void RelatedObjectTableViewCell::prepareForReuse() {
  // An opacity of 0 hides the arrow but keeps its place in the layout, whereas the hidden lock
  // label gives its room to the texts.
  setArrowAlpha(0);
  _titleLabel->clear();
  _minor1Label->clear();
  _minor2Label->clear();
  _lockImageView->hide();
}

void RelatedObjectTableViewCell::setArrowAlpha(double alpha) {
  _arrowAlpha = alpha;
  static_cast<QGraphicsOpacityEffect*>(_arrowImageView->graphicsEffect())->setOpacity(alpha);
}
