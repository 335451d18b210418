#pragma once

#include "model/MediaEntryData.h"
#include "platform/ui/IndexPath.h"

#include <QDateTime>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class MediaContainerLocalData;
class MediaEntryLocalData;
class ObjectLocalData;

// The decisions of the object editor's media tab, free of widgets: the two-level list of the object's entries
// (a section per top-level entry, its soundtracks as rows below it), the selection, which header buttons and
// row actions apply, and the editing operations themselves. Every operation works on the edited object and
// checks the editing setting and the user's rights itself, so that a stale button cannot change anything;
// once the object is gone nothing is changed at all.
class MediaListModel {
 public:
  using MediaType = MediaEntryData::MediaType;
  using Entries = std::vector<std::shared_ptr<MediaEntryLocalData>>;
  enum class EntryType { parent, child };

  struct ListEntry {
    QString mediaId;
    EntryType type = EntryType::parent;
    std::weak_ptr<MediaEntryLocalData> entryData;
    std::vector<std::shared_ptr<ListEntry>> subs;
    bool isOpen = false;
  };

  enum class HeaderButton { edit, addEntry, remove, play, order };
  enum class RowAction { edit, clone, setMainAvatar, add, remove };
  enum class OrderRule { byCreationTime, asSelected };
  // What tapping an entry does.
  enum class OpenAction { nothing, openLink, play };

  void setObject(const std::shared_ptr<ObjectLocalData>& object) { _object = object; }
  std::shared_ptr<ObjectLocalData> object() const { return _object.lock(); }
  std::shared_ptr<MediaContainerLocalData> container() const;

  // Rebuilds the list from the container in its showing order; every section closed, nothing selected.
  void reload();
  const std::vector<std::shared_ptr<ListEntry>>& mediaList() const { return _mediaList; }
  int numberOfSections() const { return static_cast<int>(_mediaList.size()); }
  int numberOfRows(int section) const;
  std::shared_ptr<ListEntry> node(const IndexPath& indexPath) const;
  std::shared_ptr<MediaEntryLocalData> entry(const IndexPath& indexPath) const;
  // Absent for a row without children, whose cell shows no arrow.
  std::optional<bool> expandedState(const IndexPath& indexPath) const;
  static int level(const IndexPath& indexPath) { return indexPath.row == 0 ? 0 : 1; }

  // Selection mode opens every section; leaving it closes them and forgets the selection.
  bool isSelectionMode() const { return _selectionMode; }
  void setSelectionMode(bool on);
  void setSelected(const IndexPath& indexPath, bool selected);
  bool isSelected(const IndexPath& indexPath) const;
  // In the order the rows were selected.
  const std::vector<IndexPath>& selectedRows() const { return _selectedRows; }
  Entries selectedMediaEntries() const;
  // Ignored in selection mode, where every section stays open.
  void setExpanded(const QString& mediaId, bool open);

  std::vector<HeaderButton> headerButtons() const;
  std::vector<RowAction> leadingActions(const IndexPath& indexPath) const;
  std::vector<RowAction> trailingActions(const IndexPath& indexPath) const;

  // Those of the entries the user may edit now.
  static Entries editableEntries(const Entries& entries);
  static OpenAction openAction(const MediaEntryData& entry);

  // The ids of the rows' entries, which still name them after the list changed.
  QStringList mediaIds(const std::vector<IndexPath>& indexPaths) const;
  // Removes the entries, each top-level entry together with its soundtracks, in one change of the object; an
  // entry that is gone or that the user may not remove stays. Answers whether anything was removed.
  bool deleteEntries(const QStringList& mediaIds);
  // Links the entries one after the other, in one change of the container; false when the user may not
  // edit them or they do not share one parent.
  bool orderEntries(Entries entries, OrderRule rule, const QDateTime& now);
  // Drag and drop: the dragged row goes to the place of the other, among the rows of its own parent. The links that
  // place needs are written, and the rows follow the order read back. beyondLinks: no links give that order within
  // what one reading follows, and nothing changed.
  enum class MoveResult { moved, refused, beyondLinks };
  MoveResult moveRow(const IndexPath& from, const IndexPath& to);
  // The copy when the container accepted it, under the source's parent.
  std::shared_ptr<MediaEntryLocalData> cloneEntry(const std::shared_ptr<MediaEntryLocalData>& source);
  bool setMainAvatar(const std::shared_ptr<MediaEntryLocalData>& entry);
  // A new entry of the kind, with the picture for a picture kind; absent, and nothing left behind, when the
  // container refused it.
  std::shared_ptr<MediaEntryLocalData> addNewEntry(MediaType kind, const std::optional<QString>& parentId,
                                                   const std::optional<QImage>& picture = std::nullopt);
  bool mayAdd(const std::optional<QString>& parentId) const;

 private:
  static bool editingEnabled();
  static bool spoken(const MediaEntryData& entry);
  bool mayRemoveWithChildren(const MediaEntryLocalData& entry) const;
  bool mayClone(const MediaEntryLocalData& entry) const;
  bool offersMainAvatar(const MediaEntryLocalData& entry) const;
  QString mainAvatarId() const;
  // The ids of the entries under the parent (top level when absent) in showing order.
  QStringList orderedIds(const std::optional<QString>& parentId) const;
  void chainEntries(const Entries& entries);
  void removeListEntry(const QString& mediaId);

  std::weak_ptr<ObjectLocalData> _object;
  std::vector<std::shared_ptr<ListEntry>> _mediaList;
  std::vector<IndexPath> _selectedRows;
  bool _selectionMode = false;
};
