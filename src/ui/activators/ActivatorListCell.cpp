/*
 * Shows one activator as a table row and redraws it when the activator reports a change.
 * setActivatorData moves the observer registration from the old activator to the new one and then
 * calls refresh, which rebuilds title, icons and colour from scratch. Reuse and destruction both
 * end the registration. The pick mark is kept apart from this: refresh leaves it alone, and
 * setPickMark alone changes it.
 */
#include "ui/activators/ActivatorListCell.h"

#include "core/Localization.h"
#include "core/Observable.h"
#include "model/ActivatorData.h"
#include "model/ActivatorLocalData.h"
#include "platform/ui/AssetCatalog.h"
#include "ui/activators/ActivatorListModel.h"
#include "ui/components/RefreshObserver.h"
#include "ui/tageditor/ObserverRegistration.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QUuid>

namespace {

// Both labels add room around their image and come out at the same 44: 32 + 12 for the kind's
// icon, 20 + 24 for the headset indicator. That fits the row height of 60.
constexpr int activatorRowIconSide = 32;
constexpr int activatorRowIndicatorSide = 20;

}  // namespace

ActivatorListCell::ActivatorListCell(QWidget* parent)
    : TableViewCell(parent),
      _pickView(new QLabel),
      _titleLabel(new QLabel),
      _avatarView(new QLabel),
      _silenceIndicatorView(new QLabel),
      _observerId(QStringLiteral("ListCell-") + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      _observer(std::make_shared<RefreshObserver<ActivatorListCell>>(this, &ActivatorListCell::refresh)) {
  setReuseIdentifier(reuseId);
  _avatarView->setFixedSize(activatorRowIconSide + 12, activatorRowIconSide + 12);
  _avatarView->setAlignment(Qt::AlignCenter);
  // Descriptions and comments come from other users: shown as they are, never as markup.
  _titleLabel->setTextFormat(Qt::PlainText);
  // The width of the text is ignored, so a long title cannot force the row wider; the title gets
  // what the fixed-size icons leave over.
  _titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  _silenceIndicatorView->setFixedSize(activatorRowIndicatorSide + 24, activatorRowIndicatorSide + 24);
  _silenceIndicatorView->setAlignment(Qt::AlignCenter);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 0, 8, 0);
  layout->setSpacing(12);
  _pickView->setFixedSize(activatorRowIndicatorSide + 8, activatorRowIndicatorSide + 8);
  _pickView->setAlignment(Qt::AlignCenter);
  // A hidden widget takes no room in the layout, so outside selection mode the icon moves up to
  // the left margin.
  _pickView->hide();
  layout->addWidget(_pickView);
  layout->addWidget(_avatarView);
  layout->addWidget(_titleLabel, 1);
  layout->addWidget(_silenceIndicatorView);
  setFixedHeight(rowHeight);
  refresh();
}

// The activator can outlive the row, and its registration would then lead to a row that no longer
// exists.
ActivatorListCell::~ActivatorListCell() { stopObserving(); }

void ActivatorListCell::stopObserving() {
  if (const auto activator = _activatorData.lock())
    ObserverRegistration::removeIfHeldBy(*activator, _observerId, _observer.get());
}

void ActivatorListCell::setActivatorData(const std::shared_ptr<ActivatorData>& activator) {
  // Has to come before the assignment below: stopObserving finds the old activator through
  // _activatorData.
  stopObserving();
  _activatorData = activator;
  if (activator) activator->addObserver(_observerId, _observer);
  refresh();
}

// Only lets go of the activator and the mark; the labels keep their content until the next
// setActivatorData redraws them.
void ActivatorListCell::prepareForReuse() {
  stopObserving();
  _activatorData.reset();
  setPickMark(std::nullopt);
}

void ActivatorListCell::setPickMark(std::optional<bool> picked) {
  _pickMark = picked;
  _pickView->setVisible(picked.has_value());
  if (picked) _pickView->setPixmap(pickMarkPixmap(*picked));
}

// The phone's marks of a list in selection mode: an empty ring, or a filled disc in the accent with a tick.
QPixmap ActivatorListCell::pickMarkPixmap(bool picked) const {
  const qreal ratio = devicePixelRatioF();
  // Sized in device pixels to stay sharp: at a ratio of 2 the pixmap is 40 by 40, while the
  // painter still works in 20 by 20 coordinates.
  QPixmap pixmap(QSize(activatorRowIndicatorSide, activatorRowIndicatorSide) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  // A new pixmap has undefined content, so it is cleared before anything is drawn.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // The inset leaves room for the pen: the circle runs from 1.5 to 18.5, and half of the 1.5 wide
  // line reaches out to 19.25, still within 20.
  const QRectF disc(1.5, 1.5, activatorRowIndicatorSide - 3, activatorRowIndicatorSide - 3);
  if (!picked) {
    painter.setPen(QPen(palette().color(QPalette::PlaceholderText), 1.5));
    painter.drawEllipse(disc);
    return pixmap;
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(palette().color(QPalette::Highlight));
  painter.drawEllipse(disc);
  painter.setPen(QPen(palette().color(QPalette::HighlightedText), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // The tick is given in fractions of the side, so it scales with it; at 20 it runs from (5.6,
  // 10.4) down to (8.8, 13.6) and up to (14.6, 7.2).
  const qreal side = activatorRowIndicatorSide;
  painter.drawPolyline(QPolygonF{QPointF(side * 0.28, side * 0.52), QPointF(side * 0.44, side * 0.68),
                                 QPointF(side * 0.73, side * 0.36)});
  return pixmap;
}

// Reads back the colour role that refresh set, so no separate flag can drift from what is shown.
bool ActivatorListCell::isTitleDimmed() const { return _titleLabel->foregroundRole() == QPalette::PlaceholderText; }

// The starting values are those of a row without an activator: no title, no kind icon, greyed,
// with the speaker indicator. They stand when the weak pointer has expired.
void ActivatorListCell::refresh() {
  _avatarImageName.clear();
  QString title;
  bool enabled = false;
  bool headsetOnly = false;
  if (const auto activator = _activatorData.lock()) {
    title = activator->displayText(TaggableData::DisplayType::overview, std::nullopt);
    if (const auto own = std::dynamic_pointer_cast<ActivatorLocalData>(activator); own && own->lacksOwnPicture())
      title = localizedString(QStringLiteral("activatorPictureMissingFormat"), QStringLiteral("ObjectDataView"))
                  .arg(title);
    _avatarImageName = ActivatorListModel::iconName(*activator);
    enabled = activator->isEnabled();
    // Only the exact text "true" counts; a missing tag or any other value shows the speaker.
    headsetOnly = activator->tagValue(TaggableData::requireHeadsetKey) == QStringLiteral("true");
  }
  _silenceImageName = QString::fromLatin1(headsetOnly ? "muted_icon" : "speaker_icon");
  _avatarView->setPixmap(_avatarImageName.isEmpty()
                             ? QPixmap()
                             : AssetCatalog::shared()->image(_avatarImageName).pixmap(activatorRowIconSide, activatorRowIconSide));
  _silenceIndicatorView->setPixmap(
      AssetCatalog::shared()->image(_silenceImageName).pixmap(activatorRowIndicatorSide, activatorRowIndicatorSide));
  _titleLabel->setText(title);
  // A switched-off activator is greyed, in the grey that stays readable on the row.
  _titleLabel->setForegroundRole(enabled ? QPalette::WindowText : QPalette::PlaceholderText);
}
