#pragma once

#include "ui/objecteditor/ListElementSignalDelegate.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FilterData;
class ObjectLocalData;
class SelectionManager;

// What the list tab of the own-objects screen decides without widgets: which objects it lists and in which
// order, what a tap and a tap on a selected row do to the shared selection, what the rows ask of the screen,
// and which swipe actions a row offers and what they do.
class ObjectsListModel : public ListElementSignalDelegate {
 public:
  enum class SwipeAction {
    edit,
    publish,
    clone,
    showSubObjects,
    favouriteOn,
    favouriteOff,
    revert,
    clear,
    remove,
    analyse
  };
  enum class SwipeStyle { normal, destructive };
  // How an action looks: a title key of the table "ObjectDataView" (empty: no title), an image name of the
  // asset catalog (empty: none) and a background (none: the style's).
  struct SwipeLook {
    QString titleKey;
    QString imageName;
    SwipeStyle style = SwipeStyle::normal;
    std::optional<QColor> background;
  };
  // Told whether the action was carried out; not told at all while its alert waits for an answer.
  using Completion = std::function<void(bool done)>;

  std::shared_ptr<FilterData> filter;
  std::shared_ptr<SelectionManager> selectionManager;
  // The own-objects screen, asked to edit, open and clone.
  std::weak_ptr<ListElementSignalDelegate> delegate;
  // Called when a swipe action changed what the list shows.
  std::function<void()> reloadList;

  // The objects that pass the filter and have been opened on this device, the latest opened first.
  static QStringList orderedObjectIds(const FilterData* filter);
  void reload() { _orderedObjectIds = orderedObjectIds(filter.get()); }
  const QStringList& objectIds() const { return _orderedObjectIds; }
  int rowCount() const { return static_cast<int>(_orderedObjectIds.size()); }
  // The row's object while the local world still holds it.
  std::shared_ptr<ObjectLocalData> objectAt(int row) const;

  // A tap on a row that is not shown selected: outside selection mode only this id stays selected and the
  // object opens. Answers whether the row is to be shown selected afterwards.
  bool selectRow(int row, bool editing);
  // A tap on a row shown selected: its id goes, outside selection mode with the whole selection.
  void deselectRow(int row, bool editing);
  bool isRowSelected(int row) const;
  // Entering or leaving selection mode starts from an empty selection.
  void clearSelection();

  // The relays of the rows' requests: editing keeps the elements the user may edit or extend, cloning needs
  // the creation setting.
  void editElements(const Elements& elements) override;
  void openElements(const Elements& elements) override;
  void cloneElements(const Elements& elements) override;
  void setElementsExpanded(bool expanded, const Elements& elements) override;

  std::vector<SwipeAction> leadingActions(int row) const;
  std::vector<SwipeAction> trailingActions(int row) const;
  static SwipeLook look(SwipeAction action);
  // Runs the action on the object it was offered for, while the list still shows it, wherever its row lies now; each
  // checks again what it needs. A confirmation that takes the object away names it.
  void perform(SwipeAction action, const QString& objectId, const Completion& completion);

  // Whether a local object names this one as its parent.
  static bool hasSubObjects(const QString& objectId);

 private:
  static bool mayEdit(const ObjectLocalData& object);
  std::vector<SwipeAction> leadingActions(const std::shared_ptr<ObjectLocalData>& object) const;
  std::vector<SwipeAction> trailingActions(const std::shared_ptr<ObjectLocalData>& object) const;
  // The listed object of the id while the local world still holds it.
  std::shared_ptr<ObjectLocalData> listedObject(const QString& objectId) const;
  void publish(const std::shared_ptr<ObjectLocalData>& object, const Completion& completion);
  // Asks under the key's title with the message; the body runs on the object once the user agrees.
  void confirm(const char* key, const QString& message, const std::shared_ptr<ObjectLocalData>& object,
               const std::function<void(const std::shared_ptr<ObjectLocalData>&)>& body, const Completion& completion);
  void showSubObjects(const std::shared_ptr<ObjectLocalData>& object, const Completion& completion);
  void analyse(const std::shared_ptr<ObjectLocalData>& object, const Completion& completion);
  void reloadAfterChange();

  QStringList _orderedObjectIds;
};
