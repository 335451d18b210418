/*
 * Joins the titles and text files of the section's entries into one attributed text and shows it
 * in a single text view. updateText picks the entries, attributedText and readTextFile supply each
 * one's part, and fitTextHeight then sizes the view to the result. The height depends on both
 * content and width, so it is worked out again after each change of text and each resize.
 */
#include "ui/preview/ObjectTextCell.h"

#include "core/FileStore.h"
#include "model/MediaContainerData.h"
#include "model/MediaEntryData.h"
#include "model/ObjectLocalData.h"
#include "platform/ui/FittedTextView.h"
#include "settings/SettingsManager.h"
#include "ui/preview/DownloadsListener.h"

#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>

ObjectTextCell::ObjectTextCell(QWidget* parent)
    : PreviewSectionCellBase(parent),
      _textView(new FittedTextView(this)),
      _cellId(QStringLiteral("TextCell_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()) {
  // The space around the text comes from _textPadding alone, which the height calculations count;
  // a document margin would add to it.
  _textView->document()->setDocumentMargin(0);
  _downloadsListener = DownloadsListener::create(this, _cellId);
  _downloadsListener->setTextFileHandler([this](const QString& objectId, const QString& mediaId) {
    const auto section = cellData();
    if (section && section->object() && section->object()->objectId() == objectId && section->ids().contains(mediaId))
      updateText();
  });
}

ObjectTextCell::~ObjectTextCell() = default;

void ObjectTextCell::setUpSubviews() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(_textPadding);
  layout->addWidget(_textView);
}

std::optional<QString> ObjectTextCell::readTextFile(const QString& textFileId) {
  if (textFileId.isEmpty()) return std::nullopt;
  const auto path = MediaEntryData::textFileURL(textFileId);
  if (!path) return std::nullopt;
  const auto bytes = FileStore::read(*path);
  if (!bytes) return std::nullopt;
  // Invalid UTF-8 doesn't fail here: Qt puts replacement characters in its place, so a damaged
  // file still gives a text.
  const QString text = QString::fromUtf8(*bytes);
  if (text.isEmpty()) return std::nullopt;
  return text;
}

std::optional<AttributedText> ObjectTextCell::attributedText(const MediaEntryData& entry) {
  using Attributes = AttributedText::Attributes;
  AttributedText text;
  const auto title = entry.descriptionText(std::nullopt);
  // The blank line after each part keeps it apart from whatever is appended next.
  if (title) text.append(*title + QStringLiteral("\n\n"), Attributes::description);
  const QString textFileId = entry.textFileId();
  if (const auto content = readTextFile(textFileId)) {
    // A text without a title stands in for the title, unless it belongs to a spoken text.
    const bool isSubText = entry.tagValue(MediaEntryData::parentSoundtrackKey).has_value();
    text.append(*content + QStringLiteral("\n\n"), title || isSubText ? Attributes::text : Attributes::description);
  }
  // The id is tested, not the content: an untitled entry whose file can't be read yet gives an
  // empty text, which adds nothing.
  if (!title && textFileId.isEmpty()) return std::nullopt;
  return text;
}

void ObjectTextCell::updateText() {
  const auto section = cellData();
  if (!section) return;
  const QString languageId = SettingsManager::shared()->currentLanguageId();
  _displayedLangId = languageId;
  AttributedText text;
  // Without an object the text stays empty, and filling the view with it replaces what was shown
  // before.
  if (const auto& object = section->object()) {
    for (const QString& mediaId : section->ids()) {
      const auto entry = object->mediaContainer()->mediaEntry(mediaId);
      if (!entry || entry->mediaType() != MediaEntryData::MediaType::textDoc) continue;
      if (!entry->isForLanguage(languageId)) continue;
      if (const auto entryText = attributedText(*entry)) text.append(*entryText);
    }
  }
  text.fill(*_textView->document());
  // Moved only after the fill, which still reads it.
  _currentText = std::move(text);
  fitTextHeight();
}

void ObjectTextCell::modelChanged() {
  if (_displayedLangId != SettingsManager::shared()->currentLanguageId()) updateText();
}

void ObjectTextCell::prepareForReuse() {
  PreviewSectionCellBase::prepareForReuse();
  _textView->clear();
  _currentText.reset();
  fitTextHeight();
}

int ObjectTextCell::heightForWidth(int width) const {
  // With paddings of 10 left and right, a width of 360 leaves 340 for the text; widths of 20 or
  // less are held at 1.
  const int textWidth = std::max(1, width - _textPadding.left() - _textPadding.right());
  return _textView->heightForWidth(textWidth) + _textPadding.top() + _textPadding.bottom();
}

QSize ObjectTextCell::sizeHint() const {
  const int width = this->width() > 0 ? this->width() : 360;
  return {width, heightForWidth(width)};
}

void ObjectTextCell::resizeEvent(QResizeEvent* event) {
  PreviewSectionCellBase::resizeEvent(event);
  // A new width wraps the lines differently. The resize that the new height causes keeps the
  // width, so it settles.
  fitTextHeight();
}

void ObjectTextCell::fitTextHeight() {
  const int width = this->width() > 0 ? this->width() : 360;
  // heightForWidth includes the 30 of vertical padding, which the layout adds itself: a row of 130
  // gives the view 100.
  _textView->setFixedHeight(heightForWidth(width) - _textPadding.top() - _textPadding.bottom());
  updateGeometry();
}
