/*
 * Draws one row for a media entry and keeps it in step with its data. configure() registers the
 * row as observer of the object and the entry, and a change reported by either comes back through
 * updateView(), which refreshes the picture first and the texts after it. The picture path is
 * guarded by _pictureKey, so an update with an unchanged source starts no new request. Object,
 * entry and delegate are held weakly and locked where they are needed. Taps are passed to the
 * delegate, and the row leaves its own state alone.
 */
#include "ui/objecteditor/MediaEntryListCell.h"

#include "core/Localization.h"
#include "core/Observable.h"
#include "model/MediaEntryLocalData.h"
#include "model/ObjectLocalData.h"
#include "platform/ui/AssetCatalog.h"
#include "platform/ui/GlobalColor.h"
#include "platform/ui/TypeScale.h"
#include "ui/objecteditor/ListElementSignalDelegate.h"
#include "ui/objecteditor/MediaEntryEditorModel.h"
#include "ui/components/RefreshObserver.h"
#include "ui/tageditor/ObserverRegistration.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

namespace {

// Side of the square picture and of the arrow button, in device-independent pixels.
constexpr int mediaRowAvatarSide = 44;

}  // namespace

MediaEntryListCell::MediaEntryListCell(QWidget* parent)
    : TableViewCell(parent),
      _view(new QWidget),
      _descriptionLabel(new QLabel),
      _typeLabel(new QLabel),
      _avatarView(new QLabel),
      _arrowButton(new QToolButton),
      _observerId(QStringLiteral("ListCell-") + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      _observer(std::make_shared<RefreshObserver<MediaEntryListCell>>(this, &MediaEntryListCell::updateView)) {
  setReuseIdentifier(reuseId);
  setShowsSelection(false);
  _avatarView->setFixedSize(mediaRowAvatarSide, mediaRowAvatarSide);
  _avatarView->setAlignment(Qt::AlignCenter);
  // Descriptions are data: with the label's automatic format, a text that looks like markup would
  // be rendered as rich text.
  _descriptionLabel->setTextFormat(Qt::PlainText);
  _typeLabel->setTextFormat(Qt::PlainText);
  _descriptionLabel->setFont(TypeScale::font(TypeScale::body));
  _typeLabel->setFont(TypeScale::font(TypeScale::caption));
  // An ignored width hint lets a long text be cut at the row's width, where its full length would
  // otherwise widen the row.
  _descriptionLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  _typeLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  _arrowButton->setAutoRaise(true);
  _arrowButton->setFixedSize(mediaRowAvatarSide, mediaRowAvatarSide);
  _arrowButton->setIconSize(QSize(20, 20));
  connect(_arrowButton, &QToolButton::clicked, this, [this] { requestToggle(); });
  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(2);
  texts->addWidget(_descriptionLabel);
  texts->addWidget(_typeLabel);
  auto* content = new QHBoxLayout(_view);
  content->setContentsMargins(0, 0, 0, 0);
  content->setSpacing(12);
  content->addWidget(_avatarView);
  content->addLayout(texts, 1);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(baseIndent, 6, 8, 6);
  layout->addWidget(_view, 1);
  layout->addWidget(_arrowButton);
  _view->installEventFilter(this);
  // 44 for the picture plus the layout's margins of 6 above and 6 below makes 56.
  setMinimumHeight(mediaRowAvatarSide + 12);
}

MediaEntryListCell::~MediaEntryListCell() { stopObserving(); }

// Gives up the registrations under _observerId if this row's observer still holds them. It finds
// its subjects through the weak pointers, so it has to run before these are reassigned or reset; a
// subject that is already gone needs no removal.
void MediaEntryListCell::stopObserving() {
  if (const auto object = _objectData.lock()) ObserverRegistration::removeIfHeldBy(*object, _observerId, _observer.get());
  if (const auto entry = _mediaEntryData.lock()) ObserverRegistration::removeIfHeldBy(*entry, _observerId, _observer.get());
}

void MediaEntryListCell::configure(const std::shared_ptr<ObjectLocalData>& object,
                                   const std::shared_ptr<MediaEntryLocalData>& entry, bool enabled,
                                   std::optional<bool> expanded, int level) {
  // The former subjects are left first, as the row may be configured again without
  // prepareForReuse() and their pointers are overwritten next.
  stopObserving();
  _objectData = object;
  _mediaEntryData = entry;
  if (object) object->addObserver(_observerId, _observer);
  if (entry) entry->addObserver(_observerId, _observer);
  // The arrow needs children to fold and a list that is not being edited; *expanded is read only
  // in that case, since it may be absent.
  const bool showsArrow = expanded.has_value() && enabled;
  _arrowImageName = showsArrow ? QString::fromLatin1(*expanded ? "close_arrow" : "open_arrow") : QString();
  _arrowButton->setIcon(showsArrow ? AssetCatalog::shared()->image(_arrowImageName) : QIcon());
  _arrowButton->setVisible(showsArrow);
  _isExpanded = expanded;
  // Level 2 gives 2 * 20 + 5 = 45, and the layout's left margin becomes 56.
  _leftIndent = level * indentPerLevel + baseIndent;
  if (auto* row = qobject_cast<QHBoxLayout*>(layout())) row->setContentsMargins(_leftIndent + 11, 6, 8, 6);
  // While the list is being edited, mouse events go past the content area to the row beneath, so
  // eventFilter() sees no release and the entry does not open.
  _view->setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
  updateView();
}

void MediaEntryListCell::prepareForReuse() {
  // Comes before the resets, because the subjects are found through the pointers cleared below.
  stopObserving();
  _isExpanded.reset();
  _objectData.reset();
  _mediaEntryData.reset();
}

void MediaEntryListCell::setSelected(bool selected) {
  TableViewCell::setSelected(selected);
  // The table selects every row it fills: decoding the picture again here would double the cost of a reload.
  updateTexts();
}

void MediaEntryListCell::updateView() {
  updatePicture();
  updateTexts();
}

// The picture comes from the shared cache at row size, decoded off the main thread; the kind's icon stands in until it
// is there, and stays where there is none.
void MediaEntryListCell::updatePicture() {
  const auto entry = _mediaEntryData.lock();
  const auto source = entry ? entry->pictureSource() : std::nullopt;
  const QString iconName = entry ? MediaEntryEditorModel::iconName(entry->mediaType()) : QString();
  // The prefix keeps icon keys non-empty: without an entry the key is still "icon ", which differs
  // from a cleared key, so the first update draws.
  const QString key = source ? source->key : QStringLiteral("icon ") + iconName;
  if (key == _pictureKey) return;
  // Stored before the request, so that a callback that clears it after an empty result is not
  // overwritten.
  _pictureKey = key;
  _pictureRequest.reset();
  showIcon(iconName);
  if (!source) return;
  // The cache is asked in device pixels: at a ratio of 2 the side is 88.
  const QSize side = QSize(mediaRowAvatarSide, mediaRowAvatarSide) * devicePixelRatioF();
  _pictureRequest = ScaledPictureCache::shared()->request(*source, side, [this](const QImage& picture) {
    if (!picture.isNull()) {
      showPicture(picture);
      return;
    }
    // A file still on its way is looked for again at the row's next update.
    _pictureKey.clear();
  });
}

// An empty name, as for a row without an entry, clears the label.
void MediaEntryListCell::showIcon(const QString& iconName) {
  _shownIconName = iconName;
  _avatarView->setPixmap(iconName.isEmpty() ? QPixmap() : AssetCatalog::shared()->image(iconName).pixmap(32, 32));
}

void MediaEntryListCell::showPicture(const QImage& picture) {
  const qreal ratio = devicePixelRatioF();
  // Fills the square and keeps the proportions: a 400 by 300 picture at ratio 1 becomes about 58
  // by 44, and the centred label cuts off the sides.
  QPixmap shown = QPixmap::fromImage(picture).scaled(QSize(mediaRowAvatarSide, mediaRowAvatarSide) * ratio,
                                                     Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  // Without the ratio, 88 device pixels would count as 88 logical ones and overflow the label of
  // 44.
  shown.setDevicePixelRatio(ratio);
  _shownIconName.clear();
  _avatarView->setPixmap(shown);
}

void MediaEntryListCell::updateTexts() {
  // Both colours start from their defaults on each run, so a reused row, or one whose entry is no
  // longer the avatar, drops the former highlight.
  _descriptionColor = GlobalColor::grayColor();
  _backgroundColor = palette().color(QPalette::Base);
  QString description;
  QString typeTitle;
  if (const auto entry = _mediaEntryData.lock()) {
    description = entry->displayText(TaggableData::DisplayType::overview, std::nullopt);
    const auto type = entry->mediaType();
    const auto key = MediaEntryEditorModel::titleKey(type);
    typeTitle = key ? localizedString(*key, QStringLiteral("TaggableData")) : QString();
    if (entry->lacksOwnFile())
      typeTitle = localizedString(QStringLiteral("entryFileMissingFormat"), QStringLiteral("ObjectDataView")).arg(typeTitle);
    if (type == MediaEntryData::MediaType::avatar) {
      if (const auto object = _objectData.lock()) {
        // An object without the tag counts as naming the default id, so an avatar entry with that
        // id is highlighted too.
        const QString avatarId =
            object->tagValue(ObjectData::avatarMediaIdTag).value_or(ObjectData::defaultAvatarMediaId);
        if (avatarId == entry->mediaId()) _backgroundColor = GlobalColor::favouriteBkColor();
      }
    }
    if (entry->isEnabled()) _descriptionColor = palette().color(QPalette::WindowText);
  }
  _descriptionLabel->setText(description);
  _typeLabel->setText(typeTitle);
  QPalette labelPalette = _descriptionLabel->palette();
  labelPalette.setColor(QPalette::WindowText, _descriptionColor);
  _descriptionLabel->setPalette(labelPalette);
  // The background is drawn in paintEvent(), so a change of colour alone has to ask for a repaint.
  update();
}

void MediaEntryListCell::contentTapped() {
  const auto entry = _mediaEntryData.lock();
  const auto delegate = _delegate.lock();
  if (entry && delegate) delegate->openElements({entry});
}

// Asks for the opposite of the state last given to configure(); _isExpanded itself stays until the
// row is configured again.
void MediaEntryListCell::requestToggle() {
  const auto entry = _mediaEntryData.lock();
  const auto delegate = _delegate.lock();
  if (entry && _isExpanded && delegate) delegate->setElementsExpanded(!*_isExpanded, {entry});
}

bool MediaEntryListCell::eventFilter(QObject* watched, QEvent* event) {
  // A plain QWidget has no click signal, so the release is caught here and consumed.
  if (watched == _view && event->type() == QEvent::MouseButtonRelease) {
    contentTapped();
    return true;
  }
  return TableViewCell::eventFilter(watched, event);
}

void MediaEntryListCell::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(rect(), _backgroundColor);
  // Ended before the base class paints, since two painters may not be active on one device at the
  // same time.
  painter.end();
  TableViewCell::paintEvent(event);
}
