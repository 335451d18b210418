#pragma once

#include "core/Observable.h"
#include "platform/ui/TableViewDataSource.h"
#include "model/MediaEntryData.h"
#include "server/DownloadsManagerDelegate.h"
#include "ui/preview/AttributedText.h"
#include "ui/preview/PreviewDataModel.h"

#include <functional>

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class ObjectData;
class ObjectLocalData;
class ObjectPlayerCellData;

// Turns the object the home preview presents into the sections of its table, picks the object's main
// spoken text for the visitor's language and keeps all of it current when the object, the settings, the
// playing filter or downloads change. Main thread only; download reports are handed over to it.
class PreviewDataSource : public TableViewDataSource,
                          public Observer,
                          public DownloadsManagerDelegate,
                          public std::enable_shared_from_this<PreviewDataSource> {
 public:
  static inline const QString observerId = QStringLiteral("PrevievData");
  static inline const QString settingsObserverId = QStringLiteral("SettingsPrevievData");
  static constexpr int mainHeaderHeight = 50;
  static constexpr int titleHeaderHeight = 40;
  static constexpr int spacerHeight = 20;
  static constexpr int maxParents = 3;

  // Registers the preview's cells at the table, drives it and joins the download delegates.
  static std::shared_ptr<PreviewDataSource> create(TableView& table);
  ~PreviewDataSource() override;
  PreviewDataSource(const PreviewDataSource&) = delete;
  PreviewDataSource& operator=(const PreviewDataSource&) = delete;

  const std::shared_ptr<PreviewDataModel>& previewDataModel() const { return _previewDataModel; }
  const std::shared_ptr<ObjectLocalData>& presentedObjectData() const { return _presentedObjectData; }
  std::shared_ptr<ObjectPlayerCellData> mainPlayerSectionData() const { return _mainPlayerSectionData.lock(); }
  std::shared_ptr<PreviewDataModel::CellData> mainChildrenSectionData() const {
    return _mainChildrenSectionData.lock();
  }

  void presentObject(const std::shared_ptr<ObjectLocalData>& object, bool play);
  // The visitor chooses the main spoken text; to play it, its file is asked for at once where it waits after failed
  // downloads.
  void selectMainSpeak(const QString& mediaId, bool play);
  // Builds the sections again for the same object. The main spoken text, the text the player is on and the
  // player itself survive, so a rebuild never interrupts what is being listened to.
  void rebuildSections();
  void stopObserving();

  // The localised title above a section, absent for sections without one.
  static std::optional<QString> sectionHeaderTitle(PreviewDataModel::SectionType type);
  int headerHeight(int section) const;

  int numberOfSections(TableView& table) const override;
  int numberOfRows(TableView& table, int section) const override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  bool hasHeader(TableView& table, int section) const override;
  ReusableView* viewForHeader(TableView& table, int section) override;

  void objectChanged(const std::shared_ptr<Observable>& observable, const QString& id, bool fromChild) override;

  void objectDownloaded(const QString& objectId) override;
  void avatarFileDownloaded(const QString&, const QString&, const QString&) override {}
  void sightFileDownloaded(const QString&, const QString&, const QString&) override {}
  void soundtrackFileDownloaded(const QString& objectId, const QString& mediaId, const QString&) override;
  void textFileDownloaded(const QString& objectId, const QString& mediaId, const QString&) override;
  void userGroupDownloaded(const QString& groupId) override;
  void userDownloaded(const QString&) override {}

 private:
  explicit PreviewDataSource(TableView& table);
  void setUpTable();
  void startObserving();

  std::shared_ptr<PreviewDataModel::CellData> section(int index) const;
  void buildSections(const std::shared_ptr<ObjectPlayerCellData>& keptPlayer);
  void addSection(PreviewDataModel::SectionType type, const QStringList& ids, PreviewDataModel::SelectionHandler handler);
  QStringList orderedEntries(std::optional<MediaEntryData::MediaType> kind, std::optional<bool> contentAvailable,
                             const std::optional<QString>& parentId = std::nullopt) const;
  QStringList pictureIds() const;
  QStringList parentIds() const;
  void updateChildren();
  static bool childComesBefore(const std::pair<QString, QString>& a, const std::pair<QString, QString>& b);
  // The sort text of an object that the children section lists; absent for one it does not.
  std::optional<QString> childSortText(const ObjectData& object) const;
  void showChildren(const std::shared_ptr<PreviewDataModel::CellData>& children);

  void chooseMainSpeak(bool play);
  void selectMainSpeakBody(const QString& mediaId, bool play, bool atVisitorsRequest);
  void updatePlayerIds();
  void updateSpeakAltText();
  // The text of a spoken entry for the text mode; the flag tells whether the entry has a text at all.
  std::pair<AttributedText, bool> speakAltText(const MediaEntryData& entry) const;

  void openMediaEntry(const QString& mediaId) const;
  void spokenFileArrived(const QString& objectId, const QString& mediaId);
  void noteArrival(const QString& objectId);
  void scheduleArrivals();
  // Takes in what arrived since the last turn of the event loop: the presented object or a group rebuilds the sections,
  // children change the children section alone.
  void takeInArrivals();
  void takeInChildren(const QSet<QString>& arrivedIds);
  // Runs on the main queue while the data source lives.
  void later(std::function<void(PreviewDataSource&)> body);

  TableView& _tableView;
  std::shared_ptr<ObjectLocalData> _presentedObjectData;
  const std::shared_ptr<PreviewDataModel> _previewDataModel = PreviewDataModel::create();
  std::weak_ptr<ObjectPlayerCellData> _mainPlayerSectionData;
  std::weak_ptr<PreviewDataModel::CellData> _mainChildrenSectionData;
  // The children section's objects with their sort texts, in its order.
  std::vector<std::pair<QString, QString>> _children;
  QSet<QString> _arrivedObjectIds;
  bool _isGroupArrived = false;
  bool _areArrivalsScheduled = false;
  const QString _instanceId;
};
