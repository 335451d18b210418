#pragma once

#include "model/FilterData.h"
#include "model/WorldLocalData.h"
#include "server/ServerCommunicationManager.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class ObjectLocalData;
class SelectionManager;

// The decisions of the own-objects screen, free of widgets: which header buttons the selection and the filter
// offer, which of the selected objects each action takes, and the actions themselves on the local world. The
// screen asks the user first and brings its views up to date afterwards.
class WorldDataViewModel {
 public:
  enum class TabIndex { objects = 0, map = 1, filter = 2 };
  static std::optional<TabIndex> tabIndex(int rawValue);
  static constexpr TabIndex allTabs[] = {TabIndex::objects, TabIndex::map, TabIndex::filter};

  // The screen's filter: it offers for editing only what makes sense for the user's own objects.
  class TableFilter : public FilterData {
   public:
    static std::shared_ptr<TableFilter> create();
    bool supportsFilterType(FilterType kind) const override;

   private:
    TableFilter() : FilterData(GroupDefaultMode::enabled, LanguageDefaultMode::enabled) {}
  };

  using Objects = std::vector<std::shared_ptr<ObjectLocalData>>;

  static inline const QString editIdentifier = QStringLiteral("edit");
  static inline const QString sendIdentifier = QStringLiteral("send");
  static inline const QString mergeIdentifier = QStringLiteral("merge");
  static inline const QString addObjectIdentifier = QStringLiteral("addObject");
  static inline const QString revertIdentifier = QStringLiteral("revert");
  static inline const QString clearIdentifier = QStringLiteral("clear");
  static inline const QString removeIdentifier = QStringLiteral("remove");
  static inline const QString favouriteOnIdentifier = QStringLiteral("favouriteOn");
  static inline const QString favouriteOffIdentifier = QStringLiteral("favouriteOff");
  static inline const QString showFavouritesIdentifier = QStringLiteral("showFavourites");
  static inline const QString showAllIdentifier = QStringLiteral("showAll");
  // The download priority of an object whose files a merge or clone waits for, followed by its id.
  static inline const QString filesToCopyKey = QStringLiteral("FilesToCopy:");

  WorldDataViewModel();

  const std::shared_ptr<FilterData>& filter() const { return _filter; }
  const std::shared_ptr<SelectionManager>& selectionManager() const { return _selectionManager; }

  // The objects the current tab shows. The header and its actions reach only the selected ones among them, never an
  // object that a search or the filter hides; until a tab has shown its objects, every selected object counts.
  void setShownObjectIds(QSet<QString> objectIds) { _shownObjectIds = std::move(objectIds); }
  // The identifiers of the header buttons, in the order they are appended; empty hides the header.
  QStringList headerButtonIdentifiers(TabIndex currentTab) const;
  // The live local objects whose ids are selected and shown, in the world's order.
  Objects collectSelectedObjects() const;
  // How many objects the header's actions reach.
  int selectedObjectCount() const { return static_cast<int>(collectSelectedObjects().size()); }
  // The kinds of criteria the filter holds itself; the tab bar's badge. Roles, target types and beacons do
  // not count.
  static int numberOfFiltersEnabled(const FilterData& filter);

  // The editing setting and the edit or extend right: what publishing and reverting an object need.
  static bool mayChange(const ObjectLocalData& object);
  static bool mayRemove(const ObjectLocalData& object);
  // 2 while a message of the object is being sent, else 1 while it has changes to send, else 0.
  static int syncState(const std::shared_ptr<ObjectLocalData>& object);

  // What each action takes of the objects of a tap: never an object whose messages are being sent.
  static Objects objectsToPublish(const Objects& objects);
  static Objects objectsToRevert(const Objects& objects);
  // What clearing all objects takes too: local copies whose changes the server has accepted for good.
  static Objects objectsToClear(const Objects& objects);
  static Objects objectsToRemove(const Objects& objects);

  static ServerCommunicationManager::CommitResult publishObjects(const Objects& objects, const QString& comment);
  // The files the merge would copy are fetched first when one is missing, and nothing is merged meanwhile. Answers
  // why objects were left as they were, if any were.
  static std::optional<WorldLocalData::MergeRefusal> mergeObjects(const Objects& objects);
  // What the author is told of a merge that left objects as they were: the same words wherever it was refused.
  static QString mergeRefusalText(const WorldLocalData::MergeRefusal& refusal);
  // The objects whose content a merge of these objects copies into its target.
  static Objects mergeSources(const Objects& objects);
  // Those of the objects that lack a file a merge or clone would copy: all of each is fetched ahead of everything
  // else, while the others no longer are.
  static Objects awaitFilesToCopy(const Objects& objects);
  // What the author is told of a merge or clone that waits for files: the format's key, the objects lacking them.
  static QString filesMissingText(const QString& formatKey, const Objects& objects);
  static void clearObjects(const Objects& objects);
  static void removeObjects(const Objects& objects);
  static void revertObjects(const Objects& objects);
  static void setFavourite(const Objects& objects, bool isFavourite);

  void showFavourites();
  // Every criterion goes, the search text too.
  void showAll();
  // An empty text ends the search.
  void setSearchText(const QString& text);

 private:
  struct SelectionCounts {
    int selected = 0;
    int editable = 0;
    int pending = 0;
    int removable = 0;
    int favourite = 0;
  };
  SelectionCounts countSelectedObjects() const;
  // The objects' names, quoted, one after the other.
  static QString objectNames(const Objects& objects);
  static QString conflictText(const WorldLocalData::MergeRefusal& refusal);
  QSet<QString> selectedShownIds() const;

  std::shared_ptr<FilterData> _filter;
  std::shared_ptr<SelectionManager> _selectionManager;
  std::optional<QSet<QString>> _shownObjectIds;
};
