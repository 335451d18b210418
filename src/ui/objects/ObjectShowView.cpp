/*
 * Feeds a table of nine fixed sections from one object and the Content given for it. Setting
 * either one reloads the table, which then asks back for rows, headers and cells. A section with
 * nothing to show stays in place with zero rows, so section numbers do not shift. Rows for media
 * entries are looked up in the object's media container, those for related objects in the worlds.
 * The avatar and player cells are remembered, so that the owner can reach them.
 */
#include "ui/objects/ObjectShowView.h"

#include "model/MediaContainerData.h"
#include "model/MediaEntryLocalData.h"
#include "model/ObjectLocalData.h"
#include "model/TaggableData.h"
#include "model/WorldQueries.h"
#include "platform/ui/AssetCatalog.h"
#include "platform/ui/TableView.h"
#include "ui/objects/ObjectShowCell.h"
#include "ui/preview/ObjectAvatarsCell.h"
#include "ui/preview/ObjectPlayerCell.h"
#include "ui/preview/PreviewSectionHeader.h"

#include <QVBoxLayout>

namespace {

constexpr int headerHeight = 30;

}  // namespace

const std::vector<ObjectShowView::Section>& ObjectShowView::allSections() {
  // The order must stay that of the enum, because sectionFromRawValue uses the number as an index
  // into this list.
  static const std::vector<Section> sections{Section::avatar,       Section::text,         Section::player,
                                             Section::soundtrack,   Section::childrenObject, Section::linkedObject,
                                             Section::parentObject, Section::externalLink, Section::relatedObject};
  return sections;
}

std::optional<ObjectShowView::Section> ObjectShowView::sectionFromRawValue(int rawValue) {
  // Accepts 0 to 8. Negative numbers are refused before the conversion to size_t, which would turn
  // them into huge indexes.
  if (rawValue < 0 || rawValue >= int(allSections().size())) return std::nullopt;
  return allSections()[size_t(rawValue)];
}

ObjectShowView::ObjectShowView(QWidget* parent) : QWidget(parent), _table(new TableView(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_table);
  _table->registerCell(avatarsCellId, [] { return new ObjectAvatarsCell; });
  _table->registerCell(playerCellId, [] { return new ObjectPlayerCell; });
  _table->registerCell(ObjectShowCell::identifier(), [] { return new ObjectShowCell; });
  _table->registerHeaderFooterView(PreviewSectionHeader::identifier(), [] { return new PreviewSectionHeader; });
  // Set last, so that whatever the table asks for is already registered.
  _table->setDataSource(this);
}

// The table asks its data source while it goes, so it must stop asking before this view is gone.
ObjectShowView::~ObjectShowView() { _table->setDataSource(nullptr); }

void ObjectShowView::setObjectData(const std::shared_ptr<ObjectLocalData>& object) {
  // The content is left as it was, so a different object needs its own setContent as well.
  _objectData = object;
  _table->reloadData();
}

void ObjectShowView::setContent(Content content) {
  _content = std::move(content);
  _table->reloadData();
}

// Null until the table has asked for an avatar row with an object set, and again once that cell is
// deleted.
ObjectAvatarsCell* ObjectShowView::mainAvatarsCell() const { return _mainAvatarsCell; }

// Null under the same conditions as mainAvatarsCell, but for the player row.
ObjectPlayerCell* ObjectShowView::mainPlayerCell() const { return _mainPlayerCell; }

int ObjectShowView::numberOfSections(TableView&) const { return int(allSections().size()); }

int ObjectShowView::numberOfRows(TableView&, int index) const {
  const auto section = sectionFromRawValue(index);
  if (!section) return 0;
  // Children are paired with rounding up: 3 ids give (3 + 1) / 2 = 2 rows, and none give 1 / 2 =
  // 0.
  switch (*section) {
    // Alternative text alone is enough for the row, even without a picture.
    case Section::avatar: return _content.hasSpeakAltText || !_content.avatarIds.isEmpty() ? 1 : 0;
    case Section::text: return _content.currentTextDoc.isEmpty() ? 0 : 1;
    case Section::player: return _content.mainSpeakIds.isEmpty() ? 0 : 1;
    // A single track has just the player row. From two on, each track gets a row: 1 id gives 0
    // rows, 3 ids give 3.
    case Section::soundtrack: return _content.mainSpeakIds.size() >= 2 ? int(_content.mainSpeakIds.size()) : 0;
    // Two children share a row.
    case Section::childrenObject: return int(_content.childrenObjectIds.size() + 1) / 2;
    case Section::linkedObject: return int(_content.linkedObjectIds.size());
    case Section::parentObject: return int(_content.parentObjectIds.size());
    case Section::externalLink: return int(_content.externalLinkIds.size());
    case Section::relatedObject: return int(_content.relatedObjectIds.size());
  }
  return 0;
}

// Three sections can have a title, and only while they have ids. hasHeader relies on this, so an
// empty section gets no header.
std::optional<QString> ObjectShowView::headerTitle(int index) const {
  const auto section = sectionFromRawValue(index);
  if (!section) return std::nullopt;
  switch (*section) {
    case Section::childrenObject:
      if (!_content.childrenObjectIds.isEmpty()) return QStringLiteral("Contents");
      break;
    case Section::externalLink:
      if (!_content.externalLinkIds.isEmpty()) return QStringLiteral("Learn more about this");
      break;
    case Section::relatedObject:
      if (!_content.relatedObjectIds.isEmpty()) return QStringLiteral("Maybe also interesting");
      break;
    default: break;
  }
  return std::nullopt;
}

bool ObjectShowView::hasHeader(TableView&, int section) const { return headerTitle(section).has_value(); }

ReusableView* ObjectShowView::viewForHeader(TableView& table, int section) {
  // The cast holds because the constructor registers this identifier with a PreviewSectionHeader;
  // the two must change together.
  auto* header = static_cast<PreviewSectionHeader*>(table.dequeueReusableHeaderFooterView(PreviewSectionHeader::identifier()));
  header->setTitle(headerTitle(section), headerHeight);
  return header;
}

TableViewCell* ObjectShowView::cellForRow(TableView& table, const IndexPath& indexPath) {
  const auto section = sectionFromRawValue(indexPath.section);
  // An empty optional equals no section, so an unknown index falls through to the plain cell
  // below.
  if (_objectData && section == Section::avatar) {
    auto* cell = table.dequeueReusableCell(avatarsCellId, indexPath);
    // The cell is returned unfilled; the owner gets at it through mainAvatarsCell. The QPointer
    // does not keep it alive.
    _mainAvatarsCell = qobject_cast<ObjectAvatarsCell*>(cell);
    return cell;
  }
  if (_objectData && section == Section::player) {
    auto* cell = table.dequeueReusableCell(playerCellId, indexPath);
    // Like the avatar cell, it is remembered for the owner and not filled here.
    _mainPlayerCell = qobject_cast<ObjectPlayerCell*>(cell);
    return cell;
  }
  // The cast relies on the factory registered under this identifier in the constructor.
  auto* cell = static_cast<ObjectShowCell*>(table.dequeueReusableCell(ObjectShowCell::identifier(), indexPath));
  // The table needs a cell in any case, so without an object the row stays blank.
  if (!_objectData || !section) return cell;
  switch (*section) {
    case Section::text: cell->setDocument(_content.currentTextDoc); break;
    case Section::soundtrack:
    case Section::linkedObject:
    case Section::parentObject:
    case Section::externalLink: showEntry(*cell, *section, indexPath.row); break;
    case Section::relatedObject: showRelatedObject(*cell, indexPath.row); break;
    default: break;
  }
  return cell;
}

// Gives the list that a row number of the section indexes, or null for a section that showEntry
// does not fill. It must match the list numberOfRows counts for that section.
const QStringList* ObjectShowView::entryIds(Section section) const {
  switch (section) {
    case Section::soundtrack: return &_content.mainSpeakIds;
    case Section::linkedObject: return &_content.linkedObjectIds;
    case Section::parentObject: return &_content.parentObjectIds;
    case Section::externalLink: return &_content.externalLinkIds;
    default: return nullptr;
  }
}

// Needs _objectData to be set, which cellForRow checks before calling. Whenever the entry cannot
// be found, the cell keeps the blank state it came with.
void ObjectShowView::showEntry(TableViewCell& tableCell, Section section, int row) const {
  auto& cell = static_cast<ObjectShowCell&>(tableCell);
  const QStringList* ids = entryIds(section);
  if (!ids || row >= ids->size() || !_objectData->mediaContainer()) return;
  // An entry of another type becomes null in the cast and leaves the row blank.
  const auto entry =
      std::dynamic_pointer_cast<MediaEntryLocalData>(_objectData->mediaContainer()->mediaEntry(ids->at(row)));
  if (!entry) return;
  const auto text = entry->descriptionText(std::nullopt);
  // An entry without a description of its own borrows the object's, asked for with the entry's
  // language tag; if that is missing too, the text is empty.
  cell.setText(text ? *text : _objectData->descriptionText(entry->tagValue(TaggableData::languageKey)).value_or(QString()));
  // Linked objects and external links share the last picture.
  const QString image = section == Section::soundtrack     ? QStringLiteral("play_icon")
                        : section == Section::parentObject ? QStringLiteral("goToParent")
                                                           : QStringLiteral("goToChild");
  cell.setImage(AssetCatalog::shared()->image(image));
}

void ObjectShowView::showRelatedObject(TableViewCell& tableCell, int row) const {
  auto& cell = static_cast<ObjectShowCell&>(tableCell);
  if (row >= _content.relatedObjectIds.size()) return;
  // These are object ids, not media ids, so they are looked up in the worlds and not in the
  // object's media container. An object not found leaves the row blank.
  const auto object = findObjectInWorlds(_content.relatedObjectIds.at(row));
  if (!object) return;
  // Uses the language of the content, where showEntry goes by the entry's own tag. Without a
  // description the row still shows its picture.
  cell.setText(object->descriptionText(_content.currentLangId).value_or(QString()));
  cell.setImage(AssetCatalog::shared()->image(QStringLiteral("goToParent")));
}
