/*
 * Turns raw numbers into section types, empties the shared preview state and moves the player from
 * one spoken text to another. A section reaches the model through a weak pointer, so a change made
 * after the model is gone does nothing. The setters alone stay silent; markChanged tells the
 * observers once the fields agree.
 */
#include "ui/preview/PreviewDataModel.h"

#include "model/MediaContainerData.h"
#include "model/MediaEntryData.h"
#include "model/ObjectData.h"
#include "model/ObjectLocalData.h"

#include <QUuid>

std::optional<PreviewDataModel::SectionType> PreviewDataModel::sectionTypeFromRawValue(int value) {
  // Valid values are 0 to 7; -1 or 8 gives no type.
  if (value < 0 || value >= static_cast<int>(allSectionTypes.size())) return std::nullopt;
  return allSectionTypes[static_cast<size_t>(value)];
}

void PreviewDataModel::reset() {
  _selectedMainSpeakId.reset();
  _speakToPlayId.reset();
  _currentFocusedAvatarId.reset();
  _showAltText = false;
  _currentSpeakAltText = {};
  _sections.clear();
  markChanged(false, false);
}

PreviewDataModel::CellData::CellData(SectionType type, std::shared_ptr<ObjectLocalData> object,
                                     const std::shared_ptr<PreviewDataModel>& common, bool isMainSection,
                                     SelectionHandler selectionHandler)
    : _object(std::move(object)),
      _common(common),
      _type(type),
      _isMainSection(isMainSection),
      _sectionId(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()),
      _selectionHandler(std::move(selectionHandler)) {}

void PreviewDataModel::CellData::setSpeakToPlay(const std::optional<QString>& mediaId) {
  const auto model = common();
  if (!model || mediaId == model->speakToPlayId()) return;
  std::shared_ptr<MediaEntryData> entry;
  if (mediaId && _object) entry = _object->mediaContainer()->mediaEntry(*mediaId);
  // The picture goes in before markChanged, so observers find it in step with the id; without an
  // entry the focus is cleared.
  model->setCurrentFocusedAvatarId(entry ? entry->tagValue(MediaEntryData::avatarMediaIdKey) : std::nullopt);
  model->setSpeakToPlayId(mediaId);
  model->markChanged(false, false);
}
