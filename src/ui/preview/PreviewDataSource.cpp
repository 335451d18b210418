/*
 * Feeds the home preview's table with the sections of the presented object and keeps them in step
 * with settings, filter and downloads. presentObject starts afresh: it builds the sections in the
 * shared model, reloads the table and picks a main spoken text. A change of the object or the
 * filter goes through rebuildSections, which saves the player and the selection, builds again and
 * puts them back. Download callbacks hop to the main queue, where the arrivals of one turn are
 * gathered and either rebuild the sections or touch just the children. The model owns the
 * sections; the data source holds the player and children sections weakly.
 */
#include "ui/preview/PreviewDataSource.h"

#include "core/Localization.h"
#include "model/MediaContainerData.h"
#include "model/MediaEntryData.h"
#include "model/ObjectLocalData.h"
#include "model/WorldLocalData.h"
#include "model/WorldQueries.h"
#include "platform/app/MainQueue.h"
#include "platform/app/SharedInstance.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "playback/AudioDataManager.h"
#include "playback/MainPreviewManager.h"
#include "playback/MainPreviewManagerDelegate.h"
#include "server/DownloadsManager.h"
#include "settings/SettingsManager.h"
#include "ui/components/SmartCell.h"
#include "ui/objects/ObjectChildrenCell.h"
#include "ui/preview/ObjectAvatarsCell.h"
#include "ui/preview/ObjectExternalLinkCell.h"
#include "ui/preview/ObjectPlayerCell.h"
#include "ui/preview/ObjectPlayerCellData.h"
#include "ui/preview/ObjectSoundtrackCell.h"
#include "ui/preview/ObjectTextCell.h"
#include "ui/preview/ParentObjectCell.h"
#include "ui/preview/PreviewMainHeader.h"
#include "ui/preview/PreviewSectionHeader.h"
#include "ui/preview/RelatedObjectCell.h"

#include <QScrollBar>
#include <QUuid>

#include <algorithm>

namespace {

using SectionType = PreviewDataModel::SectionType;
using MediaType = MediaEntryData::MediaType;

const QString independentLanguage = QStringLiteral("independent");

QString spacerIdentifier() { return QStringLiteral("PreviewSpacerCell"); }

// Each identifier has to be registered in setUpTable, or cellForRow asks the table for a cell it
// does not know. A new section type needs a case here and a registration there.
QString cellIdentifier(SectionType type) {
  switch (type) {
    case SectionType::avatar: return SmartCell::identifier<ObjectAvatarsCell>();
    case SectionType::text: return SmartCell::identifier<ObjectTextCell>();
    case SectionType::player: return SmartCell::identifier<ObjectPlayerCell>();
    case SectionType::soundtrack: return SmartCell::identifier<ObjectSoundtrackCell>();
    case SectionType::childrenObject: return SmartCell::identifier<ObjectChildrenCell>();
    case SectionType::parentObject: return SmartCell::identifier<ParentObjectCell>();
    case SectionType::externalLink: return SmartCell::identifier<ObjectExternalLinkCell>();
    case SectionType::relatedObject: return SmartCell::identifier<RelatedObjectCell>();
  }
  return {};
}

// Cuts the tag to the length of an object id, so anything after the id is ignored; a shorter value
// stays whole, and a missing or empty tag means no parent.
std::optional<QString> parentObjectId(const TaggableData& item) {
  const auto value = item.tagValue(ObjectData::parentObjectIdTag);
  if (!value || value->isEmpty()) return std::nullopt;
  return value->left(ObjectData::objectIdLength);
}

bool ignoresLanguage(const MediaEntryData& entry) {
  return entry.tagValue(TaggableData::ignoreLangKey) == TaggableData::trueValue;
}

// A text of no particular language is for everyone, whatever language the guide speaks.
bool speaksTo(const MediaContainerData& container, const QString& mediaId, const QString& languageId) {
  const auto entry = container.mediaEntry(mediaId);
  if (!entry) return false;
  const auto language = container.entryLanguage(mediaId);
  return ignoresLanguage(*entry) || !language || *language == languageId || *language == independentLanguage;
}

// A main text whose file is still on its way stays at the head of the chain, so that play waits for it instead of
// starting what follows it; only a file the downloads gave up leaves it out.
bool isPlayable(const MediaEntryData& entry) {
  if (entry.isContentAvailable()) return true;
  // No file to play means there is nothing to wait for, so the entry is not playable.
  const auto file = DownloadsManager::fileToPlay(entry);
  return file && !DownloadsManager::shared()->hasFailedForGood(file->type, file->id);
}

}  // namespace

// The delegate is set after construction because it needs a shared pointer to the object, which
// the constructor cannot give yet. The instance id is unique, so two data sources alive at once do
// not replace each other's registration.
std::shared_ptr<PreviewDataSource> PreviewDataSource::create(TableView& table) {
  std::shared_ptr<PreviewDataSource> dataSource(new PreviewDataSource(table));
  DownloadsManager::shared()->delegates().setDelegate(dataSource->_instanceId, dataSource);
  return dataSource;
}

PreviewDataSource::PreviewDataSource(TableView& table)
    : _tableView(table), _instanceId(observerId + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()) {
  setUpTable();
}

PreviewDataSource::~PreviewDataSource() {
  // Services already gone have nothing to forget; none is made for it.
  if (const auto downloads = SharedInstance<DownloadsManager>::existing())
    downloads->delegates().setDelegate(_instanceId, nullptr);
  if (const auto settings = SharedInstance<SettingsManager>::existing()) {
    settings->playingFilter()->removeObserver(observerId);
    settings->removeObserver(settingsObserverId);
  }
  if (_presentedObjectData) _presentedObjectData->removeObserver(observerId);
  // Another data source may already serve the table and must stay in place. The table has to
  // outlive this object, since it is read here.
  if (_tableView.dataSource() == this) _tableView.setDataSource(nullptr);
}

void PreviewDataSource::setUpTable() {
  SmartCell::registerCell<ObjectAvatarsCell>(_tableView);
  SmartCell::registerCell<ObjectTextCell>(_tableView);
  SmartCell::registerCell<ObjectPlayerCell>(_tableView);
  SmartCell::registerCell<ObjectSoundtrackCell>(_tableView);
  SmartCell::registerCell<ObjectChildrenCell>(_tableView);
  SmartCell::registerCell<ObjectExternalLinkCell>(_tableView);
  SmartCell::registerCell<RelatedObjectCell>(_tableView);
  SmartCell::registerCell<ParentObjectCell>(_tableView);
  _tableView.registerCell(spacerIdentifier(), [] { return new TableViewCell(); });
  _tableView.registerHeaderFooterView(PreviewSectionHeader::identifier(), [] { return new PreviewSectionHeader(); });
  _tableView.registerHeaderFooterView(PreviewMainHeader::identifier(), [] { return new PreviewMainHeader(); });
  _tableView.setDataSource(this);
}

// Has to run while _presentedObjectData still points to the object observed; afterwards the old
// object could no longer be told to forget the observer.
void PreviewDataSource::stopObserving() {
  const auto settings = SettingsManager::shared();
  settings->playingFilter()->removeObserver(observerId);
  settings->removeObserver(settingsObserverId);
  if (_presentedObjectData) _presentedObjectData->removeObserver(observerId);
}

// The filter and the presented object share observerId, so objectChanged treats a change of either
// the same way; the settings have an id of their own.
void PreviewDataSource::startObserving() {
  if (_presentedObjectData) _presentedObjectData->addObserver(observerId, shared_from_this());
  const auto settings = SettingsManager::shared();
  settings->addObserver(settingsObserverId, shared_from_this());
  settings->playingFilter()->addObserver(observerId, shared_from_this());
}

// The old object is let go before the pointer moves on, the table reloads once the new sections
// stand, and the main text is chosen last because it needs the new player section. Null leaves a
// model without sections and chooses nothing.
void PreviewDataSource::presentObject(const std::shared_ptr<ObjectLocalData>& object, bool play) {
  stopObserving();
  _presentedObjectData = object;
  // A row not bound anew yet may keep the old player alive for a while: it must not start its text when its file comes.
  if (const auto player = _mainPlayerSectionData.lock()) player->leaveText();
  _mainPlayerSectionData.reset();
  _mainChildrenSectionData.reset();
  _previewDataModel->performChanges(false, true, [this] { buildSections(nullptr); });
  startObserving();
  _tableView.reloadData();
  _tableView.verticalScrollBar()->setValue(0);
  chooseMainSpeak(play);
}

void PreviewDataSource::rebuildSections() {
  // This shared pointer keeps the player alive: buildSections empties the model's sections, and
  // the member is just a weak pointer. The values below are copied for the same reason, since
  // reset clears them.
  const auto player = _mainPlayerSectionData.lock();
  const auto selected = _previewDataModel->selectedMainSpeakId();
  const auto speakToPlay = _previewDataModel->speakToPlayId();
  const auto focusedAvatar = _previewDataModel->currentFocusedAvatarId();
  const bool showAltText = _previewDataModel->showAltText();
  _mainChildrenSectionData.reset();
  _previewDataModel->performChanges(false, true, [&] {
    buildSections(player);
    // Kept only while the playing filter still offers it: a switch of the filter or of the visually impaired mode
    // may leave it out though the object holds it.
    if (!selected || !_presentedObjectData || !orderedEntries(MediaType::speak, std::nullopt).contains(*selected))
      return;
    _previewDataModel->setSelectedMainSpeakId(selected);
    _previewDataModel->setSpeakToPlayId(speakToPlay);
    _previewDataModel->setCurrentFocusedAvatarId(focusedAvatar);
    // Restored before updateSpeakAltText, which switches the mode off again if no text is left to
    // show.
    _previewDataModel->setShowAltText(showAltText);
    updateSpeakAltText();
    updatePlayerIds();
  });
  _tableView.reloadData();
  // A main spoken text that the object no longer holds or the filter no longer offers gives way to the best one left,
  // without sound.
  if (!_previewDataModel->selectedMainSpeakId()) chooseMainSpeak(false);
}

std::shared_ptr<PreviewDataModel::CellData> PreviewDataSource::section(int index) const {
  const auto& sections = _previewDataModel->sections();
  if (index < 0 || index >= static_cast<int>(sections.size())) return nullptr;
  return sections[static_cast<size_t>(index)];
}

// The presented object is not checked here, so it has to be set before the call. A main text given
// as parentId asks for the texts that follow it.
QStringList PreviewDataSource::orderedEntries(std::optional<MediaType> kind, std::optional<bool> contentAvailable,
                                              const std::optional<QString>& parentId) const {
  const auto filter = SettingsManager::shared()->playingFilter();
  return _presentedObjectData->mediaContainer()->orderedMediaEntries(kind, filter.get(), parentId, std::nullopt,
                                                                     contentAvailable, std::nullopt);
}

void PreviewDataSource::addSection(SectionType type, const QStringList& ids,
                                   PreviewDataModel::SelectionHandler handler) {
  auto section =
      PreviewDataModel::CellData::create(type, _presentedObjectData, _previewDataModel, true, std::move(handler));
  section->setIds(ids);
  _previewDataModel->appendSection(section);
}

void PreviewDataSource::buildSections(const std::shared_ptr<ObjectPlayerCellData>& keptPlayer) {
  _previewDataModel->reset();
  _mainPlayerSectionData.reset();
  if (!_presentedObjectData) return;

  // The handler holds the data source weakly: the data source holds the model, the model its
  // sections and a section its handler, so a shared pointer here would close a ring.
  const auto openEntry = [weak = weak_from_this()](const QString& mediaId) {
    if (const auto dataSource = weak.lock()) dataSource->openMediaEntry(mediaId);
    return false;
  };
  const auto focusObject = [](bool allowAutoPlay) {
    return [allowAutoPlay](const QString& objectId) {
      MainPreviewManager::SelectedObjectInfo info{objectId,     std::nullopt, true, allowAutoPlay, true,
                                                  QDateTime::currentDateTimeUtc()};
      return MainPreviewManager::shared()->focusChosen(info);
    };
  };

  addSection(SectionType::avatar, pictureIds(), openEntry);
  if (const auto texts = orderedEntries(MediaType::textDoc, std::nullopt); !texts.isEmpty())
    addSection(SectionType::text, texts, nullptr);

  const auto speaks = orderedEntries(MediaType::speak, std::nullopt);
  if (!speaks.isEmpty()) {
    // The same player goes on across rebuilds, so that the chain it plays is not cut off.
    auto player = keptPlayer ? keptPlayer : ObjectPlayerCellData::create(_presentedObjectData, _previewDataModel, true);
    player->setObject(_presentedObjectData);
    // A kept player would otherwise go on with the ids from before the change; updatePlayerIds
    // fills them once a main text is set.
    player->setIds({});
    _previewDataModel->appendSection(player);
    _mainPlayerSectionData = player;
    // One spoken text leaves nothing to choose from, so the list of soundtracks starts at two.
    if (speaks.size() >= 2) addSection(SectionType::soundtrack, speaks, openEntry);
  }

  // Added even without children, with isActive false hiding its rows, so that takeInChildren has a
  // section to fill when a first child arrives.
  addSection(SectionType::childrenObject, {}, focusObject(true));
  _mainChildrenSectionData = _previewDataModel->sections().back();
  updateChildren();

  if (const auto links = orderedEntries(MediaType::webLink, true); !links.isEmpty())
    addSection(SectionType::externalLink, links, openEntry);
  if (const auto parents = parentIds(); !parents.isEmpty())
    addSection(SectionType::parentObject, parents, focusObject(false));
  if (const auto related = orderedEntries(MediaType::relatedObj, true); !related.isEmpty())
    addSection(SectionType::relatedObject, related, openEntry);
}

QStringList PreviewDataSource::pictureIds() const {
  static const QStringList pictureTypes{"avatar", "plan", "webLink", "relatedObj", "icon"};
  const auto container = _presentedObjectData->mediaContainer();
  QStringList ids;
  for (const auto& mediaId : orderedEntries(std::nullopt, std::nullopt)) {
    const auto entry = container->mediaEntry(mediaId);
    const auto type = entry ? entry->tagValue(MediaEntryData::mediaTypeKey) : std::nullopt;
    if (type && pictureTypes.contains(*type)) ids.append(mediaId);
  }
  return ids;
}

// Climbs from the presented object to its parents, nearest first. Ends at a missing parent, at an
// id met before, at maxParents rows or at the exclusive spot, which is still listed itself. With
// parents A, B, C and the spot at B the result is A, B; with A and B naming each other it is A, B
// as well, since A comes up a second time.
QStringList PreviewDataSource::parentIds() const {
  const auto spot = MainPreviewManager::shared()->exclusiveSpotInfo();
  const auto spotId = spot ? std::optional(spot->objectId) : std::nullopt;
  if (spotId == _presentedObjectData->objectId()) return {};
  const auto firstId = parentObjectId(*_presentedObjectData);
  std::shared_ptr<ObjectData> parent = firstId ? findObjectInWorlds(*firstId) : nullptr;
  QStringList ids;
  while (parent) {
    if (ids.contains(parent->objectId()) || ids.size() >= maxParents) break;
    ids.append(parent->objectId());
    if (spotId == parent->objectId()) break;
    const auto nextId = parentObjectId(*parent);
    parent = nextId ? WorldLocalData::shared()->findOrCreateShownObject(*nextId) : nullptr;
  }
  return ids;
}

// Compares the sort text alone. The sort in updateChildren and the binary search in takeInChildren
// must use this same order, or an arriving child would land in a wrong place.
bool PreviewDataSource::childComesBefore(const std::pair<QString, QString>& a, const std::pair<QString, QString>& b) {
  return a.second < b.second;
}

// Gives no text for an object that has no place in the list: one with another parent, or with a
// filter score of 0 or less. A missing score does not shut it out.
std::optional<QString> PreviewDataSource::childSortText(const ObjectData& object) const {
  if (parentObjectId(object) != _presentedObjectData->objectId()) return std::nullopt;
  const auto score = object.filterScore(*SettingsManager::shared()->playingFilter(), true).score;
  if (score && *score <= 0) return std::nullopt;
  return object.displayText(TaggableData::DisplayType::sorting, SettingsManager::shared()->currentLanguageId());
}

void PreviewDataSource::updateChildren() {
  const auto children = _mainChildrenSectionData.lock();
  // Cleared before the check, so no children of an earlier object stay behind when the section is
  // gone.
  _children.clear();
  if (!_presentedObjectData || !children) return;
  forEachObjectInWorlds(false, [&](const std::shared_ptr<ObjectData>& object) {
    if (auto sortText = childSortText(*object)) _children.emplace_back(object->objectId(), std::move(*sortText));
  });
  std::stable_sort(_children.begin(), _children.end(), childComesBefore);
  showChildren(children);
}

void PreviewDataSource::showChildren(const std::shared_ptr<PreviewDataModel::CellData>& children) {
  QStringList ids;
  ids.reserve(static_cast<qsizetype>(_children.size()));
  for (const auto& [objectId, sortText] : _children) ids.append(objectId);
  children->setIds(ids);
  children->setActive(!ids.isEmpty());
  children->markChanged(false, false);
}

// Each child that arrives finds its place among those listed; the other sections and the table stay as they are but
// for the section's rows, which come and go with its first and last child.
void PreviewDataSource::takeInChildren(const QSet<QString>& arrivedIds) {
  const auto children = _mainChildrenSectionData.lock();
  if (!children) return;
  bool changed = false;
  for (const auto& objectId : arrivedIds) {
    const auto listed = std::find_if(_children.begin(), _children.end(),
                                     [&objectId](const auto& child) { return child.first == objectId; });
    if (listed != _children.end()) {
      // Taken out first because the new copy may have another title, parent or score. From Arch,
      // Bridge, Church, a Bridge renamed Dome leaves and comes back after Church; one moved to
      // another parent stays out.
      _children.erase(listed);
      changed = true;
    }
    const auto object = findObjectInWorlds(objectId);
    auto sortText = object ? childSortText(*object) : std::nullopt;
    if (!sortText) continue;
    std::pair<QString, QString> child{objectId, std::move(*sortText)};
    _children.insert(std::upper_bound(_children.begin(), _children.end(), child, childComesBefore), std::move(child));
    changed = true;
  }
  if (!changed) return;
  const bool wasActive = children->isActive();
  showChildren(children);
  if (children->isActive() != wasActive) _tableView.reloadData();
}

void PreviewDataSource::chooseMainSpeak(bool play) {
  if (!_presentedObjectData) return;
  const auto container = _presentedObjectData->mediaContainer();
  const QString& languageId = SettingsManager::shared()->currentLanguageId();
  // The visitor's choice stands while it speaks the guide's language: choosing a text of another language switches the
  // guide to it, and the switch must not take the chosen text away for the first of that language.
  if (const auto selected = _previewDataModel->selectedMainSpeakId(); selected && speaksTo(*container, *selected, languageId))
    return;
  // Takes the first text in the filter's order that speaks the guide's language. With German,
  // French and English texts and an English guide the third is chosen; with no match the selection
  // stays as it was.
  for (const auto& mediaId : orderedEntries(MediaType::speak, std::nullopt)) {
    if (!speaksTo(*container, mediaId, languageId)) continue;
    // The presentation starts it, not the visitor: a presentation that the camera's aim brought about leaves the
    // waits of failed downloads as they are.
    _previewDataModel->performChanges(false, true, [&] { selectMainSpeakBody(mediaId, play, false); });
    return;
  }
}

// An id the object does not hold is turned away here, since the body reads the entry without a
// check.
void PreviewDataSource::selectMainSpeak(const QString& mediaId, bool play) {
  if (!_presentedObjectData || !_presentedObjectData->mediaContainer()->mediaEntry(mediaId)) return;
  _previewDataModel->performChanges(false, true, [&] { selectMainSpeakBody(mediaId, play, true); });
}

void PreviewDataSource::selectMainSpeakBody(const QString& mediaId, bool play, bool atVisitorsRequest) {
  // Set before the language switch below: the settings tell this object too, and chooseMainSpeak
  // then finds a selection in the new language and leaves it alone.
  _previewDataModel->setSelectedMainSpeakId(mediaId);
  // Cleared so that setSpeakToPlay does not take the text for the one already on and return early
  // when the same one is chosen again.
  _previewDataModel->setSpeakToPlayId(std::nullopt);
  const auto entry = _presentedObjectData->mediaContainer()->mediaEntry(mediaId);
  const auto language = entry->tagValue(TaggableData::languageKey);
  const auto settings = SettingsManager::shared();
  if (language && !ignoresLanguage(*entry) && *language != independentLanguage &&
      *language != settings->currentLanguageId()) {
    // Choosing a text in another language switches the whole guide to that language.
    settings->setCurrentLanguageId(*language);
    settings->markChanged(false, false);
  }
  AudioDataManager::shared()->stop();
  updateSpeakAltText();
  const auto player = _mainPlayerSectionData.lock();
  if (!player) return;
  player->leaveText();
  updatePlayerIds();
  if (!play) return;
  player->setSpeakToPlay(player->nextSpeakId());
  if (atVisitorsRequest) player->askForFileToPlay();
  player->playMainSpeak(true);
}

// Builds the chain as the main text followed by the texts below it. A main text m with a and b
// below it gives m, a, b, or just a, b when the file of m has failed for good.
void PreviewDataSource::updatePlayerIds() {
  const auto player = _mainPlayerSectionData.lock();
  const auto selected = _previewDataModel->selectedMainSpeakId();
  if (!player || !selected) return;
  auto ids = orderedEntries(MediaType::speak, std::nullopt, selected);
  if (const auto entry = _presentedObjectData->mediaContainer()->mediaEntry(*selected); entry && isPlayable(*entry))
    ids.prepend(*selected);
  player->setIds(ids);
  player->markChanged(false, false);
}

// Joins the text of the main entry with those of its followers in the guide's language. Followers
// count when their content is here and they have a text file; a title without one adds nothing.
// The main entry's title goes in regardless, but does not by itself count as text.
void PreviewDataSource::updateSpeakAltText() {
  AttributedText text;
  bool hasText = false;
  const auto selected = _previewDataModel->selectedMainSpeakId();
  if (_presentedObjectData && selected) {
    const auto container = _presentedObjectData->mediaContainer();
    if (const auto entry = container->mediaEntry(*selected)) {
      auto [entryText, flag] = speakAltText(*entry);
      text.append(entryText);
      hasText = flag;
    }
    const QString& languageId = SettingsManager::shared()->currentLanguageId();
    for (const auto& mediaId : orderedEntries(MediaType::speak, true, selected)) {
      const auto entry = container->mediaEntry(mediaId);
      if (!entry) continue;
      const auto language = entry->tagValue(TaggableData::languageKey);
      if (!ignoresLanguage(*entry) && language && *language != languageId && *language != independentLanguage)
        continue;
      auto [entryText, flag] = speakAltText(*entry);
      if (!flag) continue;
      text.append(entryText);
      hasText = true;
    }
  }
  if (hasText) {
    _previewDataModel->setCurrentSpeakAltText(text);
  } else {
    _previewDataModel->setCurrentSpeakAltText({});
    // With nothing to read the text mode is left, so the preview does not stay on an empty text.
    _previewDataModel->setShowAltText(false);
  }
  _previewDataModel->markChanged(false, false);
}

// The flag tells whether the entry names a text file, not whether it could be read: a file still
// on its way gives true with at most the title, and spokenFileArrived brings the text in later.
std::pair<AttributedText, bool> PreviewDataSource::speakAltText(const MediaEntryData& entry) const {
  using Attributes = AttributedText::Attributes;
  AttributedText text;
  const auto title = entry.descriptionText(SettingsManager::shared()->currentLanguageId());
  if (title) text.append(*title + "\n\n", Attributes::description);
  if (entry.textFileId().isEmpty()) return {text, false};
  if (const auto content = ObjectTextCell::readTextFile(entry.textFileId())) {
    // Under a title, or in a text that follows a main one, the content takes the plain text style;
    // standing alone, it takes the description's style.
    const bool subordinate = title || entry.tagValue(MediaEntryData::parentSoundtrackKey);
    text.append(*content + "\n\n", subordinate ? Attributes::text : Attributes::description);
  }
  return {text, true};
}

void PreviewDataSource::openMediaEntry(const QString& mediaId) const {
  if (const auto screen = MainPreviewManager::shared()->delegate()) screen->openMediaEntry(_presentedObjectData, mediaId);
}

std::optional<QString> PreviewDataSource::sectionHeaderTitle(SectionType type) {
  const auto text = [](const char* key) { return localizedString(QString::fromLatin1(key), "HomeView"); };
  switch (type) {
    case SectionType::soundtrack: return text("previewSoundtracksHeader");
    case SectionType::childrenObject: return text("previewContentsHeader");
    case SectionType::externalLink: return text("previewExtLinksHeader");
    case SectionType::relatedObject: return text("previewRelatedObjectsHeader");
    default: return std::nullopt;
  }
}

int PreviewDataSource::headerHeight(int index) const {
  if (index == 0) return mainHeaderHeight;
  const auto shown = section(index);
  if (!shown) return spacerHeight;
  if (shown->isActive() && sectionHeaderTitle(shown->type())) return titleHeaderHeight;
  return 0;
}

// One more than the model holds: with five sections the sixth has no data, so it gets no rows and
// a header of spacerHeight as closing space. An empty model leaves index 0 alone, which gets the
// main header.
int PreviewDataSource::numberOfSections(TableView&) const {
  return static_cast<int>(_previewDataModel->sections().size()) + 1;
}

int PreviewDataSource::numberOfRows(TableView&, int index) const {
  const auto shown = section(index);
  if (!shown || !shown->isActive()) return 0;
  const bool isLast = index == static_cast<int>(_previewDataModel->sections().size()) - 1;
  // The second row is a spacer below the children; at the end of the list the extra section
  // already gives the space.
  if (!isLast && shown->type() == SectionType::childrenObject) return 2;
  return 1;
}

TableViewCell* PreviewDataSource::cellForRow(TableView& table, const IndexPath& indexPath) {
  const auto shown = section(indexPath.section);
  if (indexPath.row != 0 || !shown) return table.dequeueReusableCell(spacerIdentifier(), indexPath);
  auto* cell = static_cast<PreviewSectionCellBase*>(table.dequeueReusableCell(cellIdentifier(shown->type()), indexPath));
  cell->bind(shown);
  return cell;
}

bool PreviewDataSource::hasHeader(TableView&, int index) const { return headerHeight(index) > 0; }

ReusableView* PreviewDataSource::viewForHeader(TableView& table, int index) {
  if (index == 0) {
    auto* header = table.dequeueReusableHeaderFooterView(PreviewMainHeader::identifier());
    header->setFixedHeight(mainHeaderHeight);
    return header;
  }
  auto* header = static_cast<PreviewSectionHeader*>(table.dequeueReusableHeaderFooterView(PreviewSectionHeader::identifier()));
  const auto shown = section(index);
  header->setTitle(shown ? sectionHeaderTitle(shown->type()) : std::nullopt, headerHeight(index));
  return header;
}

// A changed setting, such as the language, at most changes the main text and starts no sound; a
// change of the object or the filter can alter which sections exist.
void PreviewDataSource::objectChanged(const std::shared_ptr<Observable>&, const QString& id, bool) {
  if (id == settingsObserverId)
    chooseMainSpeak(false);
  else
    rebuildSections();
}

// The model belongs to the main thread, so callbacks do their work there. A data source gone
// before its turn comes drops the work; the lock keeps it alive while the body runs.
void PreviewDataSource::later(std::function<void(PreviewDataSource&)> body) {
  MainQueue::async([weak = weak_from_this(), body = std::move(body)] {
    if (const auto dataSource = weak.lock()) body(*dataSource);
  });
}

void PreviewDataSource::objectDownloaded(const QString& objectId) {
  later([objectId](PreviewDataSource& self) { self.noteArrival(objectId); });
}

// A city's download brings objects many times a second: what came in one turn of the event loop is taken in at once.
void PreviewDataSource::noteArrival(const QString& objectId) {
  _arrivedObjectIds.insert(objectId);
  scheduleArrivals();
}

void PreviewDataSource::scheduleArrivals() {
  // exchange returns the old flag: the first arrival of a turn gets false and schedules, the next
  // hundred get true and leave.
  if (std::exchange(_areArrivalsScheduled, true)) return;
  later([](PreviewDataSource& self) { self.takeInArrivals(); });
}

void PreviewDataSource::takeInArrivals() {
  // Lowered first, so an arrival during the work below schedules a turn of its own instead of
  // waiting unnoticed in the set.
  _areArrivalsScheduled = false;
  const auto arrived = std::exchange(_arrivedObjectIds, {});
  const bool isGroupArrived = std::exchange(_isGroupArrived, false);
  if (!_presentedObjectData) return;
  const QString presentedId = _presentedObjectData->objectId();
  if (arrived.contains(presentedId)) {
    const auto object = WorldLocalData::shared()->findOrCreateShownObject(presentedId);
    // A fresh copy of the object being listened to: the same object shown again, without a pause.
    if (object && object != _presentedObjectData) {
      // The observer moves with the pointer: it is taken off the old copy and put on the new one.
      // rebuildSections then hands the new copy to the kept player.
      stopObserving();
      _presentedObjectData = object;
      startObserving();
    }
  }
  // Nothing kept from a group arrival tells which objects it touched, so it rebuilds the sections
  // even when the presented object did not come.
  if (arrived.contains(presentedId) || isGroupArrived)
    rebuildSections();
  else
    takeInChildren(arrived);
}

void PreviewDataSource::soundtrackFileDownloaded(const QString& objectId, const QString& mediaId, const QString&) {
  later([objectId, mediaId](PreviewDataSource& self) { self.spokenFileArrived(objectId, mediaId); });
}

void PreviewDataSource::textFileDownloaded(const QString& objectId, const QString& mediaId, const QString&) {
  later([objectId, mediaId](PreviewDataSource& self) { self.spokenFileArrived(objectId, mediaId); });
}

// The text of a spoken text chosen before its file had come cannot be read, nor its length shown: once the file is here,
// the text mode and the player take it in. Nothing starts playing.
void PreviewDataSource::spokenFileArrived(const QString& objectId, const QString& mediaId) {
  if (!_presentedObjectData || _presentedObjectData->objectId() != objectId) return;
  const auto selected = _previewDataModel->selectedMainSpeakId();
  if (!selected) return;
  const auto entry = _presentedObjectData->mediaContainer()->mediaEntry(mediaId);
  // Lets through the main text and the texts that name it as their parent. With m selected, files
  // of m or of its follower a count, while a file of another main text n is ignored.
  if (mediaId != *selected && (!entry || entry->tagValue(MediaEntryData::parentSoundtrackKey) != *selected)) return;
  _previewDataModel->performChanges(false, true, [this] {
    updateSpeakAltText();
    updatePlayerIds();
  });
}

void PreviewDataSource::userGroupDownloaded(const QString&) {
  // Raised on the main queue, where takeInArrivals reads it, and scheduled with the object
  // arrivals, so a group and objects of one turn cost one rebuild.
  later([](PreviewDataSource& self) {
    self._isGroupArrived = true;
    self.scheduleArrivals();
  });
}
