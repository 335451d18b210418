#pragma once

#include "core/CodingContext.h"
#include "core/FilterConformity.h"
#include "core/FilterConformityProtocol.h"
#include "core/HierarchicalObject.h"
#include "model/AccessRightsProtocol.h"
#include "model/ConsistencyCheckProtocol.h"
#include "model/MediaEntryData.h"

#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

class FilterData;

// The media entries of one object by media id. The local and server variants know which entry class
// they hold, so only they can be read from JSON.
class MediaContainerData : public HierarchicalObject,
                           public CurrentUserRightsProtocol,
                           public FilterConformityProtocol {
 public:
  using MediaType = MediaEntryData::MediaType;
  using ReplacedFile = MediaEntryData::ReplacedFile;
  // A key without entry marks an entry deleted locally whose deletion the server has not yet received.
  using MediaEntries = std::map<QString, std::shared_ptr<MediaEntryData>>;

  // One selected entry while the entries are put in order.
  struct OrderElement {
    QString mediaId;
    int mediaPrio = 0;
    qint64 filledCriterias = 0;
    double score = 0.0;
    QString prevSpeekId;
    QString nextSpeekId;
  };

  // Longest texts a user may type for a main spoken text and for a soundtrack.
  static constexpr int maxSpeakTextLength = 900;
  static constexpr int maxSoundtrackTextLength = 900;

  static std::shared_ptr<MediaContainerData> create() {
    return std::shared_ptr<MediaContainerData>(new MediaContainerData());
  }

  const MediaEntries& mediaEntryTable() const { return _mediaEntries; }
  const std::map<MediaType, int>& madiaTypePriorMap() const { return _madiaTypePriorMap; }

  // The ids of the entries of a kind (every kind when absent); markers never count.
  virtual std::set<QString> mediaEntries(std::optional<MediaType> kind, bool excludeSoundtracks) const;
  // Absent for a missing key and for a marker.
  virtual std::shared_ptr<MediaEntryData> mediaEntry(const QString& mediaId) const;
  // Replaces an entry of the same id; those of its files the new entry does not use go with the next file of the
  // object (replaceFiles).
  virtual void addMediaEntry(const std::shared_ptr<MediaEntryData>& entry);
  // The entry's files go with the next file of the object; answers false when the id is unknown.
  virtual bool removeMediaEntry(const QString& mediaId);

  // Files that the entries named until they replaced them or left the container: the object's file on disk names them
  // until it is written again, so they go only then (deleteReplacedFiles); a write that failed hands them back.
  void replaceFiles(std::vector<ReplacedFile> files);
  // Those held here and those the entries replaced.
  std::vector<ReplacedFile> takeReplacedFiles();
  // The object's file has been written: each file goes unless an entry names it again or another object uses it.
  void deleteReplacedFiles(const std::vector<ReplacedFile>& files) const;
  // The object went with its file: each file goes unless another object uses it.
  void deleteUnusedFiles(const std::vector<ReplacedFile>& files) const;
  // The parent soundtrack's language unless that one is language-independent, else the entry's own.
  virtual std::optional<QString> entryLanguage(const QString& mediaId) const;
  // Without parentId only top-level entries, with it only the soundtracks of that entry. Without a filter
  // every entry fits alike.
  virtual QStringList orderedMediaEntries(std::optional<MediaType> kind, const FilterData* filter,
                                          const std::optional<QString>& parentId, std::optional<double> minScore,
                                          std::optional<bool> contentAvailable, std::optional<bool> autoPlay) const;
  // One ordering tag of an entry ("PrefPrevSpeakId" or "PrefNextSpeakId") and the value it is to have.
  struct OrderLink {
    QString mediaId;
    QString key;
    std::optional<QString> value;
  };
  // The ordering tags among the entries under the parent (top level when absent) that must change so that their
  // showing order without a filter reads back as the given one, found for the fewest rearrangements a reading makes
  // for it and written on as many entries as that takes; tags that read the same already stay. A reading moves each
  // entry that does not keep its sorted place among the others, the first one with them, at least once, and makes
  // ten rearrangements at most. Absent when the ids are not those entries', or when the order needs more.
  std::optional<std::vector<OrderLink>> linksForOrder(const QStringList& order,
                                                      const std::optional<QString>& parentId) const;
  // Plays the recording, else speaks the text; answers whether the audio manager started.
  virtual bool playMedia(const QString& mediaId, bool headsetOnly, bool skipUsageCount, bool allowText,
                         bool allowFile);

  // Checks each entry of the kind (every kind when absent), markers skipped, with the per-entry check; answers the
  // worst of the running state and what the entries report.
  ConsistencyState checkEntriesConsistency(std::optional<MediaType> kind, bool excludeSoundtracks,
                                           const ConsistencyCheckProtocol::IssueCallback& report,
                                           ConsistencyState state);

  // Adds the languages of the selected entries; "independent" is no language here.
  void collectLanguages(std::optional<MediaType> kind, bool excludeSoundtracks,
                        std::set<std::optional<QString>>& languages, bool& ignoresLanguage) const;
  // The best rating of any entry; no match when no entry scores above 0.
  FilterConformity filterConformity(const FilterData& filter) const override;

  std::shared_ptr<const AccessRightsProtocol> currentUserRights() const override;
  std::optional<QString> childPathComponents(const HierarchicalObject& child) const override;
  std::shared_ptr<HierarchicalObject> child(const QString& pathComponent) const override;

  // Reads "mediaEntries", else the legacy "soundtracks"; throws DecodingError and leaves the container as
  // it was. The base cannot tell which entry class to read and stops the process.
  virtual void decode(const QJsonObject& json, const CodingContext& context);
  // Writes "mediaEntries" into the given object, the owner's own object when the owner writes it.
  virtual void encode(QJsonObject& json, const CodingContext& context) const;

  bool operator==(const MediaContainerData& other) const;

 protected:
  using EntryFactory = std::function<std::shared_ptr<MediaEntryData>()>;

  MediaContainerData() = default;

  MediaEntries& mutableMediaEntryTable() { return _mediaEntries; }
  // An entry that cannot check itself is an internal problem; the local container adds its own rules first.
  virtual void checkEntryConsistency(const std::shared_ptr<MediaEntryData>& entry,
                                     const ConsistencyCheckProtocol::IssueCallback& report, ConsistencyState& state);
  // Removes the files except those spared; the server's variant spares those the user's objects name as well.
  virtual void removeFiles(const std::vector<ReplacedFile>& files, const QSet<QString>& spared) const;
  // What the variants' decode runs with their own entry class.
  void decodeEntries(const QJsonObject& json, const CodingContext& context, const EntryFactory& makeEntry);

 private:
  static MediaEntries readEntries(const QJsonObject& json, const QString& key, const CodingContext& context,
                                  const EntryFactory& makeEntry);
  // The entries that pass the conditions, rated and sorted, before their links are followed.
  std::vector<OrderElement> sortedElements(std::optional<MediaType> kind, const FilterData* filter,
                                           const std::optional<QString>& parentId, std::optional<double> minScore,
                                           std::optional<bool> contentAvailable, std::optional<bool> autoPlay) const;
  std::optional<OrderElement> orderElement(const QString& mediaId, const MediaEntryData& entry,
                                           const FilterData* filter, std::optional<double> minScore) const;
  int mediaPrio(MediaType type) const;

  MediaEntries _mediaEntries;
  std::vector<ReplacedFile> _replacedFiles;
  const std::map<MediaType, int> _madiaTypePriorMap{
      {MediaType::avatar, 0},     {MediaType::textDoc, 1}, {MediaType::speak, 2}, {MediaType::plan, 3},
      {MediaType::relatedObj, 4}, {MediaType::webLink, 5}, {MediaType::icon, 6}};
};
