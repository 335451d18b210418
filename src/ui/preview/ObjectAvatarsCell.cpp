/*
 * Builds one page per usable picture of the section and keeps views and picture requests only for
 * pages near the scroll offset. The offset leads: showPage, drags and resizing set it,
 * scrollViewDidScroll derives the page from it and moves the dots, and the titles and play button
 * read the page back from the dots through currentMediaId. A picture named by the spoken text
 * covers this path while it is displayed. Both kinds of picture arrive through requests whose
 * handlers touch the cell's widgets, so a request has to be dropped before what it writes to.
 */
#include "ui/preview/ObjectAvatarsCell.h"

#include "model/MediaContainerData.h"
#include "model/MediaEntryData.h"
#include "model/ObjectLocalData.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/GlobalIcon.h"
#include "platform/ui/PageIndicator.h"
#include "platform/ui/TypeScale.h"
#include "server/DownloadsManager.h"
#include "settings/SettingsManager.h"
#include "ui/preview/DownloadsListener.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int gradientHeight = 128;
constexpr int playButtonSize = 44;

// Entries of other kinds, or of no known kind, get no page in updatePages.
const QStringList& pictureTypes() {
  static const QStringList types{QStringLiteral("avatar"), QStringLiteral("plan"), QStringLiteral("webLink"),
                                 QStringLiteral("relatedObj"), QStringLiteral("icon")};
  return types;
}

// The entry's own kind, else its master's own kind; none when neither says.
std::optional<QString> ownMediaType(const MediaEntryData& entry) {
  const auto own = entry.tags().find(MediaEntryData::mediaTypeKey);
  if (own != entry.tags().end()) return own->second;
  // The cast gives null for a missing master as well as for one without tags, and both end in no
  // kind.
  if (const auto master = std::dynamic_pointer_cast<TaggableData>(entry.master())) {
    const auto mastersOwn = master->tags().find(MediaEntryData::mediaTypeKey);
    if (mastersOwn != master->tags().end()) return mastersOwn->second;
  }
  return std::nullopt;
}

QLabel* titleLabel(int pixelSize, bool bold) {
  auto* label = new ElidedLabel;
  label->setFont(TypeScale::font(pixelSize, bold));
  // Rows draw their text in the Text role; these lines lie on the dark gradient whatever the row says.
  label->setForegroundRole(QPalette::WindowText);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(palette);
  return label;
}

// The picture fills the area and is cropped at its edges, drawn at the screen's pixel ratio.
QPixmap filling(const QImage& image, const QSize& area, qreal ratio) {
  // Work is done in device pixels. An area of 360 by 240 at ratio 2 needs 720 by 480; a square
  // image of 1000 is scaled to 720 by 720 and loses 120 rows at the top and at the bottom.
  const QSize pixels = area * ratio;
  if (image.isNull() || pixels.isEmpty()) return {};
  const QImage scaled = image.size() == pixels
                            ? image
                            : image.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  QPixmap filled = QPixmap::fromImage(scaled.copy((scaled.width() - pixels.width()) / 2,
                                                  (scaled.height() - pixels.height()) / 2, pixels.width(),
                                                  pixels.height()));
  // Without the ratio, a pixmap made for ratio 2 would be laid out at twice the intended size.
  filled.setDevicePixelRatio(ratio);
  return filled;
}

// The shade rises quickly to where the title begins and deepens below it: white titles read on it at 4.5:1 and
// more over the brightest picture, and the picture's upper part stays clear.
QPixmap gradient() {
  constexpr double titleTop = 0.4;
  constexpr double atTitleTop = 0.6;
  constexpr double atBottom = 0.8;
  // One column is enough, because the label that shows it scales its contents to the full width.
  QImage image(1, gradientHeight, QImage::Format_ARGB32);
  for (int y = 0; y < gradientHeight; ++y) {
    // Dividing by gradientHeight - 1 makes t exactly 1 in the last row. Opacity climbs from 0 to
    // 0.6 (153 of 255) at t = 0.4 and on to 0.8 (204) at the bottom; both branches meet at 0.6, so
    // no edge shows.
    const double t = double(y) / (gradientHeight - 1);
    const double alpha = t < titleTop ? atTitleTop * t / titleTop
                                      : atTitleTop + (atBottom - atTitleTop) * (t - titleTop) / (1 - titleTop);
    image.setPixelColor(0, y, QColor(0, 0, 0, static_cast<int>(std::lround(255 * alpha))));
  }
  return QPixmap::fromImage(image);
}

}  // namespace

ObjectAvatarsCell::ObjectAvatarsCell(QWidget* parent)
    : PreviewSectionCellBase(parent),
      _scrollView(new QScrollArea),
      _strip(new QWidget),
      _focusedAvatarView(new QLabel),
      _pageControl(new PageIndicator),
      _majorLabel(titleLabel(20, true)),
      _minorLabel(titleLabel(15, false)),
      _gradientView(new QLabel),
      _altTextView(new QTextEdit),
      _avatarView(new QWidget),
      _playButton(new QPushButton),
      _cellId(QStringLiteral("AvatarsCell_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()) {
  // The order in which the children get their parent is their stacking order: strip, focused
  // picture, gradient, titles, dots, play button. Moving the gradient later would darken the
  // titles.
  _scrollView->setParent(_avatarView);
  _scrollView->setFrameShape(QFrame::NoFrame);
  _scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scrollView->setWidget(_strip);
  // The strip must keep the width placePages gives it, one page width per picture; a resizable
  // widget would be fitted to the viewport instead.
  _scrollView->setWidgetResizable(false);
  _focusedAvatarView->setParent(_avatarView);
  _focusedAvatarView->hide();
  auto* gradientLabel = static_cast<QLabel*>(_gradientView);
  gradientLabel->setParent(_avatarView);
  gradientLabel->setScaledContents(true);
  gradientLabel->setPixmap(gradient());
  _majorLabel->setParent(_avatarView);
  _minorLabel->setParent(_avatarView);
  _majorLabel->hide();
  _minorLabel->hide();
  _pageControl->setParent(_avatarView);
  QPalette dots = _pageControl->palette();
  dots.setColor(QPalette::WindowText, Qt::white);
  _pageControl->setPalette(dots);
  _playButton->setParent(_avatarView);
  _playButton->setIcon(GlobalIcon::playIcon());
  _playButton->setIconSize(QSize(28, 28));
  _playButton->setFlat(true);
  _playButton->setFixedSize(playButtonSize, playButtonSize);
  _playButton->hide();
  _altTextView->setReadOnly(true);
  _altTextView->setAcceptRichText(false);
  _altTextView->setFrameShape(QFrame::NoFrame);
  _altTextView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // This margin is part of the document's size, so heightForWidth counts it without adding it.
  _altTextView->document()->setDocumentMargin(10);
  _altTextView->hide();

  // Mouse events over a scroll area arrive at its viewport, so the drag filter has to sit there
  // and not on the scroll area.
  _scrollView->viewport()->installEventFilter(this);
  // Changes of the offset by a drag, by showPage and by resizeEvent all meet here. Setting the
  // value the bar already has emits nothing, which is why some callers fill pages or update titles
  // themselves.
  connect(_scrollView->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { scrollViewDidScroll(); });
  connect(_pageControl, &PageIndicator::currentPageChanged, this, [this](int page) { showPage(page, true); });
  connect(_playButton, &QPushButton::clicked, this, [this] { openCurrentMedia(); });

  _downloadsListener = DownloadsListener::create(this, _cellId);
  _downloadsListener->setAvatarFileHandler([this](const QString& objectId, const QString&) {
    // Reports about other objects are ignored. One for the object in view rebuilds the pages,
    // because a page's downloading flag and source are only read while building.
    const auto section = cellData();
    if (section && section->object() && section->object()->objectId() == objectId) updatePages();
  });
}

ObjectAvatarsCell::~ObjectAvatarsCell() = default;

void ObjectAvatarsCell::setUpSubviews() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(_avatarView);
  layout->addWidget(_altTextView);
}

int ObjectAvatarsCell::pageWidth() const { return std::max(0, width()); }
int ObjectAvatarsCell::pageHeight() const { return heightForWidth(pageWidth()); }

// Text mode takes the height of the laid-out text, picture mode two thirds of the width, so 360
// gives 240. isHidden tells what was set on the text view itself, so the answer also holds before
// the cell is on screen.
int ObjectAvatarsCell::heightForWidth(int width) const {
  if (!_altTextView->isHidden()) {
    QTextDocument* document = _altTextView->document();
    // Measuring rewraps the very document the text view shows, so its own width is put back
    // afterwards.
    const qreal previous = document->textWidth();
    document->setTextWidth(std::max(1, width));
    const int height = static_cast<int>(std::ceil(document->documentLayout()->documentSize().height()));
    document->setTextWidth(previous);
    return height;
  }
  return width * 2 / 3;
}

QSize ObjectAvatarsCell::sizeHint() const {
  const int width = this->width() > 0 ? this->width() : 360;
  return {width, heightForWidth(width)};
}

std::optional<QString> ObjectAvatarsCell::currentMediaId() const {
  if (_displayedFocusedMediaId) return _displayedFocusedMediaId;
  const int page = _pageControl->currentPage();
  // The dots can name page 0 while there are no pages at all.
  if (page < 0 || page >= _pageMediaIds.size()) return std::nullopt;
  return _pageMediaIds.at(page);
}

void ObjectAvatarsCell::refresh() {
  updatePages();
  updateFocusedAvatar();
  updateAltText();
}

void ObjectAvatarsCell::modelChanged() {
  // The pages depend on the language but not on the spoken text, so they are rebuilt only when the
  // language differs from the one they were built for or none were built yet. The focused picture
  // and the text are brought up to date on each change.
  if (!_displayedLangId || *_displayedLangId != SettingsManager::shared()->currentLanguageId()) updatePages();
  updateFocusedAvatar();
  updateAltText();
}

void ObjectAvatarsCell::updatePages() {
  const auto section = cellData();
  if (!section) return;
  // Read before the ids are cleared, so that the same picture can stay in view across the rebuild.
  const auto kept = currentMediaId();
  clearPages();
  _pageMediaIds.clear();
  const QString languageId = SettingsManager::shared()->currentLanguageId();
  const auto& object = section->object();
  for (const QString& mediaId : section->ids()) {
    const auto entry = object ? object->mediaContainer()->mediaEntry(mediaId) : nullptr;
    if (!entry) continue;
    const auto type = ownMediaType(*entry);
    if (!type || !pictureTypes().contains(*type)) continue;
    const QString fileId = entry->fileId();
    if (fileId.isEmpty() || !entry->isForLanguage(languageId)) continue;
    Page page;
    // Asked for every page, so that the object's pictures come before other files.
    page.isDownloading =
        DownloadsManager::shared()->isDownloadPending(DownloadsManager::EntryType::avatarFile, fileId, true);
    // A page still downloading gets no source, and showPageView gives it a spinner instead.
    if (!page.isDownloading) page.picture = entry->pictureSource();
    _pages.push_back(std::move(page));
    _pageMediaIds.append(mediaId);
  }
  // A picture that moved from index 2 to 1 is followed to 1; one that is gone gives -1, which
  // becomes the first page.
  const int focusedPage = std::max(0, static_cast<int>(kept ? _pageMediaIds.indexOf(*kept) : 0));
  // A single picture needs no dots, so the count is 0 for fewer than two pages.
  _pageControl->setNumberOfPages(_pages.size() < 2 ? 0 : static_cast<int>(_pages.size()));
  if (_pages.size() >= 2) _pageControl->setCurrentPage(focusedPage);
  // The strip needs its new width before showPage scrolls, since a scroll bar clamps its value to
  // its range.
  placePages();
  showPage(_pages.size() >= 2 ? focusedPage : 0, false);
  // Needed even after showPage: if the offset did not change, as when page 0 stays in view, no
  // signal has filled the new pages.
  fillPagesInSight();
  updateLabels();
  updatePlayButton();
  _displayedLangId = languageId;
}

QSize ObjectAvatarsCell::pageSize() const { return {pageWidth(), _avatarView->height()}; }

void ObjectAvatarsCell::placePages() {
  const QSize size = pageSize();
  _strip->resize(size.width() * static_cast<int>(_pages.size()), size.height());
  for (size_t index = 0; index < _pages.size(); ++index) {
    // Pages without a view are skipped here; they get their place when fillPagesInSight brings
    // them in.
    if (_pages[index].view) showPageView(static_cast<int>(index));
  }
}

// The pages that overlap the strip's window, and one on either side so that a drag uncovers a picture already there.
void ObjectAvatarsCell::fillPagesInSight() {
  const int width = pageWidth();
  const int count = static_cast<int>(_pages.size());
  if (width <= 0 || _avatarView->height() <= 0 || count == 0) return;
  const int offset = _scrollView->horizontalScrollBar()->value();
  // With a width of 360 and an offset of 540, pages 1 and 2 overlap the window. first becomes 540
  // / 360 - 1 = 0 and last becomes 899 / 360 + 1 = 3, so pages 0 to 3 are kept and the rest
  // released.
  const int first = std::max(0, offset / width - 1);
  const int last = std::min(count - 1, (offset + width - 1) / width + 1);
  for (int index = 0; index < count; ++index) {
    if (index >= first && index <= last)
      showPageView(index);
    else
      releasePage(_pages[static_cast<size_t>(index)]);
  }
}

// May be called again for a page already shown: the view is made once, the geometry is set each
// time, and a picture is requested only when the size in device pixels differs from the last one
// asked for.
void ObjectAvatarsCell::showPageView(int index) {
  Page& page = _pages[static_cast<size_t>(index)];
  const QSize size = pageSize();
  if (!page.view) {
    page.view = new QLabel(_strip);
    if (page.isDownloading) {
      auto* spinner = new ActivityIndicator(page.view);
      auto* pageLayout = new QVBoxLayout(page.view);
      pageLayout->addWidget(spinner, 0, Qt::AlignCenter);
      spinner->startAnimating();
    }
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    page.view->show();
  }
  page.view->setGeometry(QRect(QPoint(index * size.width(), 0), size));
  const qreal ratio = devicePixelRatioF();
  const QSize covered = size * ratio;
  // requestedSize is what keeps scrolling from repeating the request with each pixel. releasePage
  // resets it, so a page that comes back asks again for its new view.
  if (!page.picture || covered.isEmpty() || covered == page.requestedSize) return;
  page.requestedSize = covered;
  // The page holds the request: a page that leaves sight drops it, and its handler with it.
  page.request = ScaledPictureCache::shared()->request(*page.picture, covered, [view = page.view, size, ratio](
                                                                                   const QImage& picture) {
    view->setPixmap(filling(picture, size, ratio));
  });
}

void ObjectAvatarsCell::releasePage(Page& page) {
  // The request goes before the view, because its handler holds a plain pointer to that view. A
  // page without a view passes through unchanged, as deleting null does nothing.
  page.request.reset();
  page.requestedSize = QSize();
  delete page.view;
  page.view = nullptr;
}

void ObjectAvatarsCell::clearPages() {
  for (Page& page : _pages) releasePage(page);
  _pages.clear();
}

void ObjectAvatarsCell::showPage(int page, bool /*animated*/) {
  // A changed offset runs scrollViewDidScroll before this call returns, and that moves the dots.
  // The titles and the button read the page from the dots, so they are updated after it.
  _scrollView->horizontalScrollBar()->setValue(page * pageWidth());
  updateLabels();
  updatePlayButton();
}

// A width of 0 has no pages to count; the first page stands then.
void ObjectAvatarsCell::scrollViewDidScroll() {
  fillPagesInSight();
  const int width = pageWidth();
  // The page covering more than half of the window counts as current: at a width of 360, an offset
  // of 170 is page 0 and 190 is page 1.
  const int page = width > 0 ? static_cast<int>(std::lround(
                                   static_cast<double>(_scrollView->horizontalScrollBar()->value()) / width))
                             : 0;
  // During a drag most offsets stay on the same page, and the titles need no work then.
  if (page == _pageControl->currentPage()) return;
  _pageControl->setCurrentPage(page);
  updateLabels();
  updatePlayButton();
}

// The picture shows once it is decoded; the strip stays meanwhile, and comes back when there is none.
void ObjectAvatarsCell::updateFocusedAvatar() {
  const auto section = cellData();
  const auto model = section ? section->common() : nullptr;
  const auto focusedId = model ? model->currentFocusedAvatarId() : std::nullopt;
  const auto entry = focusedId && section->object() ? section->object()->mediaContainer()->mediaEntry(*focusedId) : nullptr;
  _focusedSource = entry ? entry->pictureSource() : std::nullopt;
  // Id and source are set together or not at all; a named picture without a source counts as none.
  _focusedMediaId = _focusedSource ? focusedId : std::nullopt;
  if (!_focusedSource) {
    // Dropping the request keeps a picture still on its way from covering the strip later, and
    // clearing the key lets the same picture be requested again.
    _focusedRequest.reset();
    _focusedKey.clear();
    showFocusedAvatar(std::nullopt, {});
    return;
  }
  requestFocusedAvatar();
}

void ObjectAvatarsCell::requestFocusedAvatar() {
  const qreal ratio = devicePixelRatioF();
  const QSize covered = _avatarView->size() * ratio;
  if (!_focusedSource || !_focusedMediaId || covered.isEmpty()) return;
  // The key joins the source and the size in device pixels, such as "... @720x480" for 360 by 240
  // at ratio 2. Model changes and resizes both come here, and an equal key means this very picture
  // was already asked for.
  const QString key = QStringLiteral("%1 @%2x%3").arg(_focusedSource->key).arg(covered.width()).arg(covered.height());
  if (key == _focusedKey) return;
  _focusedKey = key;
  _focusedRequest = ScaledPictureCache::shared()->request(
      *_focusedSource, covered, [this, mediaId = *_focusedMediaId](const QImage& picture) {
        if (picture.isNull()) {
          // Asked again at the next change, when its file may be here.
          _focusedKey.clear();
          showFocusedAvatar(std::nullopt, {});
        } else {
          showFocusedAvatar(mediaId, picture);
        }
      });
}

void ObjectAvatarsCell::showFocusedAvatar(const std::optional<QString>& mediaId, const QImage& picture) {
  // Kept as received, so that resizeEvent can fit it to new bounds at once while a picture of the
  // new size is requested.
  _focusedImage = mediaId ? picture : QImage();
  if (mediaId) {
    _focusedAvatarView->setPixmap(filling(picture, _avatarView->size(), devicePixelRatioF()));
    _focusedAvatarView->show();
    _scrollView->hide();
    _pageControl->hide();
  } else {
    _focusedAvatarView->clear();
    _focusedAvatarView->hide();
    _scrollView->show();
    _pageControl->show();
  }
  // currentMediaId prefers this id, so it must be set before the titles and the play button are
  // updated.
  _displayedFocusedMediaId = mediaId;
  updateLabels();
  updatePlayButton();
}

void ObjectAvatarsCell::updateAltText() {
  const auto section = cellData();
  const auto model = section ? section->common() : nullptr;
  if (model && section->isMainSection())
    model->currentSpeakAltText().fill(*_altTextView->document());
  else
    _altTextView->clear();
  // Exactly one of the two views is shown, and heightForWidth chooses its formula by the text
  // view's state.
  const bool textMode = model && model->showAltText();
  _avatarView->setVisible(!textMode);
  _altTextView->setVisible(textMode);
  // The two modes have different heights, so the surrounding layout has to ask again.
  updateGeometry();
}

void ObjectAvatarsCell::updateLabels() {
  const auto section = cellData();
  QStringList lines;
  if (section && section->object()) {
    const QString languageId = SettingsManager::shared()->currentLanguageId();
    const auto mediaId = currentMediaId();
    const auto entry = mediaId ? section->object()->mediaContainer()->mediaEntry(*mediaId) : nullptr;
    // With no entry in view, the titles fall back to the object's own texts.
    lines = entry ? entry->displayTexts(languageId, 2) : section->object()->displayTexts(languageId, 2);
  }
  // value gives an empty string for a missing line, so a short list needs no check here.
  _majorLabel->setText(lines.value(0));
  _majorLabel->setVisible(lines.size() >= 1);
  _minorLabel->setText(lines.value(1));
  _minorLabel->setVisible(lines.size() >= 2);
}

void ObjectAvatarsCell::updatePlayButton() {
  const auto section = cellData();
  const auto mediaId = currentMediaId();
  const auto entry = section && section->object() && mediaId ? section->object()->mediaContainer()->mediaEntry(*mediaId)
                                                             : nullptr;
  const auto type = entry ? entry->tagValue(MediaEntryData::mediaTypeKey) : std::nullopt;
  // An empty type equals neither string, so the button is hidden when there is no entry or no
  // kind.
  _playButton->setVisible(type == QStringLiteral("webLink") || type == QStringLiteral("relatedObj"));
}

void ObjectAvatarsCell::openCurrentMedia() {
  const auto mediaId = currentMediaId();
  const auto section = cellData();
  if (mediaId && section && section->selectionHandler()) section->selectionHandler()(*mediaId);
}

void ObjectAvatarsCell::prepareForReuse() {
  PreviewSectionCellBase::prepareForReuse();
  _pageMediaIds.clear();
  _displayedFocusedMediaId.reset();
  // Without a language on record, the next modelChanged rebuilds the pages whatever the current
  // language is.
  _displayedLangId.reset();
  _pageControl->setNumberOfPages(0);
  _pageControl->setCurrentPage(0);
  clearPages();
  _focusedMediaId.reset();
  _focusedSource.reset();
  _focusedKey.clear();
  _focusedRequest.reset();
  _avatarView->show();
  _altTextView->hide();
  _majorLabel->clear();
  _majorLabel->hide();
  _minorLabel->clear();
  _minorLabel->hide();
}

bool ObjectAvatarsCell::eventFilter(QObject* watched, QEvent* event) {
  if (watched != _scrollView->viewport()) return PreviewSectionCellBase::eventFilter(watched, event);
  QScrollBar* bar = _scrollView->horizontalScrollBar();
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      _dragStart = static_cast<QMouseEvent*>(event)->position().toPoint();
      // The whole drag is measured from this page, not from the one the dots reach on the way.
      _dragStartPage = _pageControl->currentPage();
      return true;
    case QEvent::MouseMove:
      if (!_dragStart) return false;
      // The strip follows the pointer: from page 1 at a width of 360, moving 100 to the left gives
      // 360 + 100 = 460. The scroll bar clamps the value at both ends.
      bar->setValue(_dragStartPage * pageWidth() - (static_cast<QMouseEvent*>(event)->position().toPoint().x() - _dragStart->x()));
      return true;
    case QEvent::MouseButtonRelease: {
      if (!_dragStart) return false;
      const int moved = static_cast<QMouseEvent*>(event)->position().toPoint().x() - _dragStart->x();
      _dragStart.reset();
      // A fifth of a page is enough to turn it, as a flick would.
      const int step = std::abs(moved) * 5 >= pageWidth() && moved != 0 ? (moved < 0 ? 1 : -1) : 0;
      // Stays at 0 without pages, since clamp needs an upper bound no lower than its lower one.
      const int last = std::max(0, static_cast<int>(_pages.size()) - 1);
      showPage(std::clamp(_dragStartPage + step, 0, last), true);
      return true;
    }
    default:
      return false;
  }
}

void ObjectAvatarsCell::resizeEvent(QResizeEvent* event) {
  PreviewSectionCellBase::resizeEvent(event);
  const QSize area(width(), heightForWidth(width()));
  // Comes before placePages and requestFocusedAvatar, which both read this view's height.
  _avatarView->setFixedHeight(width() * 2 / 3);
  const QRect bounds(QPoint(0, 0), QSize(area.width(), width() * 2 / 3));
  _scrollView->setGeometry(bounds);
  _focusedAvatarView->setGeometry(bounds);
  _focusedAvatarView->setPixmap(filling(_focusedImage, bounds.size(), devicePixelRatioF()));
  _gradientView->setGeometry(0, bounds.height() - gradientHeight, bounds.width(), gradientHeight);
  const QSize dots = _pageControl->sizeHint();
  _pageControl->setGeometry((bounds.width() - dots.width()) / 2, bounds.height() - dots.height() - 4, dots.width(),
                            dots.height());
  // The titles end before the play button's place even while it is hidden: at a width of 360 they
  // stop at 300 and the button starts at 308.
  const int textRight = bounds.width() - playButtonSize - 16;
  _minorLabel->setGeometry(12, bounds.height() - 24 - dots.height(), textRight - 12, 20);
  _majorLabel->setGeometry(12, bounds.height() - 52 - dots.height(), textRight - 12, 26);
  _playButton->move(bounds.width() - playButtonSize - 8, bounds.height() - playButtonSize - 8);
  placePages();
  // The offset is in pixels, so it has to be worked out again from the page: page 2 lies at 720
  // for a width of 360 but at 800 for 400.
  const int page = _pageControl->numberOfPages() > 0 ? _pageControl->currentPage() : 0;
  _scrollView->horizontalScrollBar()->setValue(page * pageWidth());
  fillPagesInSight();
  requestFocusedAvatar();
}
