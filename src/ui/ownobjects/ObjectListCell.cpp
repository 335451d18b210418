/*
 * Draws one object as a list row and redraws it when the object reports a change. setObjectData
 * moves the observer from the old object to the new one, and updateContent refills the views from
 * a weak reference, so the row never keeps its object alive. The avatar takes a path of its own:
 * updateAvatar either shows the class symbol at once or requests a picture that showAvatar puts in
 * later. Reuse and destruction both end the observation.
 */
#include "ui/ownobjects/ObjectListCell.h"

#include "core/AlertQueue.h"
#include "core/Localization.h"
#include "core/Observable.h"
#include "core/SequencedAlert.h"
#include "model/ObjectLocalData.h"
#include "model/UserServerData.h"
#include "platform/ui/AssetCatalog.h"
#include "platform/ui/TemplateImage.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/GlobalColor.h"
#include "platform/ui/TypeScale.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"
#include "ui/components/RefreshObserver.h"
#include "ui/tageditor/ObserverRegistration.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

namespace {

constexpr int objectRowAvatarSide = 64;
constexpr int objectRowSyncSide = 44;

// A missing user, a missing id and an empty id all count as signed out, which hides the sync
// button.
bool isUserSignedIn() {
  const auto user = SettingsManager::shared()->userData();
  return user && user->userId() && !user->userId()->isEmpty();
}

}  // namespace

ObjectListCell::ObjectListCell(QWidget* parent)
    : TableViewCell(parent),
      _titleLabel(new ElidedLabel),
      _minor1Label(new ElidedLabel),
      _minor2Label(new ElidedLabel),
      _avatar(new QLabel),
      _syncViewAsButton(new QToolButton),
      _observerId(QStringLiteral("ListCell-") + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      _observer(std::make_shared<RefreshObserver<ObjectListCell>>(this, &ObjectListCell::updateContent)) {
  setReuseIdentifier(reuseId);
  _avatar->setFixedSize(objectRowAvatarSide, objectRowAvatarSide);
  _avatar->setAlignment(Qt::AlignCenter);
  _titleLabel->setFont(TypeScale::font(TypeScale::headline, true));
  for (QLabel* minor : {_minor1Label, _minor2Label}) minor->setFont(TypeScale::font(TypeScale::caption));
  _syncViewAsButton->setAutoRaise(true);
  _syncViewAsButton->setFixedSize(objectRowSyncSide, objectRowSyncSide);
  _syncViewAsButton->setIconSize(QSize(22, 22));
  connect(_syncViewAsButton, &QToolButton::clicked, this, [this] { showSyncInfo(); });
  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(2);
  texts->addStretch();
  texts->addWidget(_titleLabel);
  texts->addWidget(_minor1Label);
  texts->addWidget(_minor2Label);
  texts->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(12);
  layout->addWidget(_avatar);
  layout->addLayout(texts, 1);
  layout->addWidget(_syncViewAsButton);
  setShowsSeparator(false);
  updateContent();
}

ObjectListCell::~ObjectListCell() { stopObserving(); }

// Finds the object through _objectData, so it has to run before that reference is replaced or
// reset. An object that is already gone needs no removal.
void ObjectListCell::stopObserving() {
  if (const auto object = _objectData.lock()) ObserverRegistration::removeIfHeldBy(*object, _observerId, _observer.get());
}

void ObjectListCell::setObjectData(const std::shared_ptr<ObjectLocalData>& object) {
  // The old object must be released while _objectData still points to it; afterwards its entry
  // could no longer be reached from here.
  stopObserving();
  _objectData = object;
  updateContent();
  if (object) object->addObserver(_observerId, _observer);
}

void ObjectListCell::prepareForReuse() {
  stopObserving();
  _objectData.reset();
  // Without this, a picture requested for the previous object could still arrive in the row after
  // its reuse.
  _pictureRequest.reset();
}

// The fixed height fits the avatar exactly: 64 for the picture plus the layout's margins of 8
// above and 8 below make 80.
QSize ObjectListCell::sizeHint() const { return {TableViewCell::sizeHint().width(), rowHeight}; }

// Also runs without an object, from the constructor or after the object has gone: the defaults set
// first then remain, giving empty texts, no sync picture and a grey background.
void ObjectListCell::updateContent() {
  _titleColor = GlobalColor::textColor();
  _backgroundColor = GlobalColor::grayColor();
  QString title;
  QStringList context;
  _syncStateImageName.clear();
  QString syncText;
  const auto object = _objectData.lock();
  updateAvatar(object.get());
  if (object) {
    title = object->displayText(TaggableData::DisplayType::overview, std::nullopt);
    if (!object->isEnabled()) _titleColor = GlobalColor::grayColor();
    context = object->contextTexts(std::nullopt, 2);
    _backgroundColor = object->isFavourite() ? GlobalColor::favouriteBkColor() : palette().color(QPalette::Base);
    const auto server = ServerCommunicationManager::shared();
    _syncStateImageName = server->syncStateIcon(object);
    syncText = server->syncStateText(object);
  }
  while (context.size() < 2) context.append(QString());
  _titleLabel->setText(title);
  // The application's style sheet colours labels; the row's own colour has to be given the same way.
  _titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(_titleColor.name()));
  // Both entries exist because the list was padded to two. A single context text fills the first
  // line and leaves the second empty, so only the second is hidden below.
  _minor1Label->setText(context[0]);
  _minor2Label->setText(context[1]);
  // Empty lines take no room, so that a lone title stands in the middle of the row.
  _minor1Label->setVisible(!context[0].isEmpty());
  _minor2Label->setVisible(!context[1].isEmpty());
  _syncViewAsButton->setIcon(_syncStateImageName.isEmpty() ? QIcon()
                                                           : AssetCatalog::shared()->image(_syncStateImageName));
  _syncViewAsButton->setAccessibleName(syncText);
  // Decided at each refresh, so that signing in or out shows on rows that exist.
  _syncViewAsButton->setVisible(isUserSignedIn());
  update();
}

// The object's own picture comes decoded at the row's size; until it comes the place stays empty, and an object
// without one shows the picture of its class.
void ObjectListCell::updateAvatar(const ObjectLocalData* object) {
  // The earlier request goes first, since its picture may belong to another object or to an avatar
  // that has changed since.
  _pictureRequest.reset();
  _avatarImageName.clear();
  _avatar->clear();
  const auto source = object ? object->avatarPictureSource() : std::nullopt;
  const QString className = object ? QStringLiteral("objectType_") + ObjectData::rawValue(object->objectClass()) : QString();
  if (!source) {
    showAvatar(QImage(), className);
    return;
  }
  // The cache is asked for device pixels: at a pixel ratio of 2 the side of 64 becomes 128.
  const QSize side = QSize(objectRowAvatarSide, objectRowAvatarSide) * devicePixelRatioF();
  _pictureRequest = ScaledPictureCache::shared()->request(*source, side, [this, className](const QImage& picture) {
    showAvatar(picture, className);
  });
}

// A null picture selects the symbol, whether the object has no avatar or the request delivered
// nothing usable. With an empty class name, as for a row without an object, the placeholder is
// made from an empty icon.
void ObjectListCell::showAvatar(const QImage& picture, const QString& className) {
  if (picture.isNull()) {
    _avatarImageName = className;
    const QIcon symbol = className.isEmpty() ? QIcon() : AssetCatalog::shared()->image(className);
    _avatar->setPixmap(TemplateImage::placeholder(symbol, _avatar->size(), devicePixelRatioF()));
    return;
  }
  _avatarImageName.clear();
  // The picture is scaled to cover the square, not to fit in it. At a pixel ratio of 2, a 200 by
  // 100 picture becomes 256 by 128, and the centred label shows its middle 128 by 128.
  QPixmap shown = QPixmap::fromImage(picture.scaled(_avatar->size() * devicePixelRatioF(),
                                                    Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
  // Without the ratio, 128 pixels would count as 128 points and overflow the label of 64.
  shown.setDevicePixelRatio(devicePixelRatioF());
  _avatar->setPixmap(shown);
}

void ObjectListCell::showSyncInfo() {
  const auto object = _objectData.lock();
  if (!object) return;
  const QString text = ServerCommunicationManager::shared()->syncStateText(object);
  // The text is captured by value, so the alert can be built later even if the row has been reused
  // or the object has gone.
  enqueueSequencedAlert(QStringLiteral("ServerSyncInfo"), [text] { return makeSyncInfoAlert(text); });
  scheduleNextSequencedAlert();
}

std::shared_ptr<SequencedAlert> ObjectListCell::makeSyncInfoAlert(const QString& text) {
  auto alert = SequencedAlert::alertControllerWithTitle(
      localizedString(QStringLiteral("syncInfoAlertTitle"), QStringLiteral("ObjectDataView")), text,
      SequencedAlert::Style::alert);
  alert->addAction(SequencedAlert::Action::create(localizedString(QStringLiteral("ok"), QStringLiteral("Localizable")),
                                                  SequencedAlert::Action::Style::defaultStyle, {}));
  return alert;
}

void ObjectListCell::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(rect(), _backgroundColor);
  // The base class may open its own painter on this widget, and Qt allows only one active at a
  // time. The background comes first so that the base class paints over it.
  painter.end();
  TableViewCell::paintEvent(event);
}
