#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class ActivatorData;
class ActivatorLocalData;
class ApproxLocation;
class ObjectLocalData;

// The decisions of the activators tab, free of widgets: which rows it lists and in which order, which header
// buttons and swipe actions it offers, what adding, cloning and removing do to the object, and the object's
// web links. Every operation that changes the object checks the editing setting and the rights itself, since
// a hidden button is no check.
class ActivatorListModel {
 public:
  // One row: the activator is held weakly, the object's activator table owns it.
  struct ListEntry {
    QString activatorId;
    std::weak_ptr<ActivatorLocalData> activatorData;
  };
  using Entries = std::vector<ListEntry>;
  using Activators = std::vector<std::shared_ptr<ActivatorLocalData>>;

  enum class HeaderAction { add, showQrMenu, edit, remove };
  enum class SwipeAction { edit, clone, remove };
  enum class NewActivatorKind { beacon, code, location, direction, driveThru };

  // The object's own activators and its master's, each once; a master's activator the object lacks gets its
  // local copy. Removal markers are left out. Oldest first, then by id, so that rows keep their places from
  // one rebuild to the next.
  static Entries entries(const std::shared_ptr<ObjectLocalData>& object);
  // The live activators of the entries with these ids, in the order of the ids.
  static Activators activators(const Entries& entries, const std::vector<QString>& activatorIds);

  static QString identifier(HeaderAction action);
  static std::optional<HeaderAction> headerAction(const QString& identifier);
  // With activators selected: edit and remove as every one of them allows; else add (when the object may be
  // extended) and the QR-code menu.
  static std::vector<HeaderAction> headerActions(bool selecting, const Activators& selected,
                                                 const std::shared_ptr<ObjectLocalData>& object, bool editingEnabled);
  static std::vector<SwipeAction> leadingSwipeActions(const ActivatorData& activator,
                                                      const std::shared_ptr<ObjectLocalData>& object,
                                                      bool editingEnabled);
  static std::vector<SwipeAction> trailingSwipeActions(const ActivatorData& activator, bool editingEnabled);

  static bool mayEdit(const ActivatorData& activator, bool editingEnabled);
  static bool mayRemove(const ActivatorData& activator, bool editingEnabled);
  static bool mayExtend(const ObjectLocalData& object, bool editingEnabled);
  // Those the current user may open in the activator editor, in the given order.
  static Activators editable(const Activators& activators, bool editingEnabled);

  // A new activator of the kind, made by the creator, without storing it anywhere. The positioned kinds take
  // the device's place with a radius of 5 m when it is known; a beacon starts as number 1, whichever beacon is
  // near: the user sets the number of the beacon it stands for in the editor.
  static std::shared_ptr<ActivatorLocalData> makeActivator(NewActivatorKind kind, const QString& creatorId,
                                                           const std::shared_ptr<const ApproxLocation>& position);
  // Stores the new activator in the object; none when the user may not extend it.
  static std::shared_ptr<ActivatorLocalData> addActivator(ObjectLocalData& object, NewActivatorKind kind,
                                                          const QString& creatorId,
                                                          const std::shared_ptr<const ApproxLocation>& position,
                                                          bool editingEnabled);
  // Copies under new ids, made by the creator, in one change batch of the object; the copies made.
  static Activators cloneActivators(ObjectLocalData& object, const Activators& activators, const QString& creatorId,
                                    bool editingEnabled);
  // Removes the activators with these ids that the user may remove; how many went.
  static int removeActivators(ObjectLocalData& object, const std::vector<QString>& activatorIds,
                              bool editingEnabled);

  // The asset that stands for the activator's kind; a missing or unknown kind is a trained picture when the
  // activator has one, else a code.
  static QString iconName(const ActivatorData& activator);
  // The icon of the kind all the activators share; none when they are of several kinds or there are none.
  static std::optional<QString> commonIconName(const Activators& activators);

  // The tab's rows, rebuilt from the object.
  void reload(const std::shared_ptr<ObjectLocalData>& object);
  const Entries& rows() const { return _rows; }
  std::shared_ptr<ActivatorLocalData> activatorAt(int row) const;
  // In selection mode a tap picks or drops a row. The picks are kept by id in the order they were made, so
  // that a rebuild of the rows changes none of them; leaving selection mode drops them all.
  bool isSelecting() const { return _selecting; }
  void setSelecting(bool selecting);
  void toggleSelected(const QString& activatorId);
  bool isSelected(const QString& activatorId) const;
  const std::vector<QString>& selectedIds() const { return _selectedIds; }
  Activators selectedActivators() const { return activators(_rows, _selectedIds); }

  // The object's public short id; an empty one counts as none.
  static std::optional<QString> publicId(const ObjectLocalData& object);
  // The links on the admin web host and the public code server. Ids are percent-encoded, so that a value
  // from the server cannot lead the browser to another page.
  static QString objectLink(const QString& serverAddress, const QString& objectId);
  static QString publicLink(const QString& publicCodeServerPrefix, const QString& publicId);
  static QString qrCodePage(const QString& serverAddress, const QString& id);

 private:
  Entries _rows;
  bool _selecting = false;
  std::vector<QString> _selectedIds;
};
