#pragma once

#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "ui/components/BaseViewController.h"
#include "ui/settings/PlannedPlaceViewControllerDelegate.h"

#include <QString>

#include <memory>

class PlannedPlaceData;
class SequencedAlert;
class TableView;

// The downloads tab of the settings: the switch that fetches all of the signed-in user's own objects, and the
// planned places, each a filter whose objects are fetched while its time window is open. A place is added from
// the row at the end of the list, opened by a tap or its edit action, and removed after a confirmation.
class DownloadsViewController : public BaseViewController,
                                public PlannedPlaceViewControllerDelegate,
                                private TableViewDataSource,
                                private TableViewDelegate {
 public:
  enum class Section { myContent = 0, plannedPlaces = 1 };

  static inline const QString editSegueIdentifier = QStringLiteral("EditPlannedPlaceSeque");
  static inline const QString missingLocationAlertId = QStringLiteral("PlannedPlaceWithoutLocation");
  // How long a new place's window stays open.
  static constexpr qint64 newPlaceWindowSeconds = 604800;

  static std::shared_ptr<DownloadsViewController> create();

  const std::shared_ptr<PlannedPlaceData>& editedPlannedPlace() const { return _editedPlannedPlace; }
  bool isEditedNewPlace() const { return _isEditedNewPlace; }
  TableView* tableView() const { return _tableView; }

  // A new place: the next seven days, enabled objects of this guide's content type, nothing else chosen.
  static std::shared_ptr<PlannedPlaceData> makeNewPlace();
  // The show-all switch: stored, and the download filters are rebuilt.
  static bool showAllMyObjectsChanged(bool on);
  // Tap on a row (the table's selection, or a test's).
  void selectRow(int section, int row);
  void editPlace(int row);
  // Asks before the place goes; answers the action with true once it went, false when the user kept it.
  void confirmPlannedPlaceRemoval(int row, std::function<void(bool removed)> completion);
  static std::shared_ptr<SequencedAlert> makeMissingLocationAlert();

  void plannedPlaceChanged() override {}
  void plannedPlaceEditingFinished() override;

  // The table's side, open for the screen's tests.
  int numberOfSections(TableView& table) const override;
  int numberOfRows(TableView& table, int section) const override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  bool hasHeader(TableView& table, int section) const override;
  ReusableView* viewForHeader(TableView& table, int section) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;
  // A place row: editing at the leading edge, removing at the trailing edge.
  std::vector<TableRowAction> leadingActions(TableView& table, const IndexPath& indexPath) override;
  std::vector<TableRowAction> trailingActions(TableView& table, const IndexPath& indexPath) override;

 protected:
  DownloadsViewController() = default;
  QWidget* loadView() override;
  void viewWillAppear(bool animated) override;
  void prepare(const Segue& segue) override;

 private:
  void openEditor(std::shared_ptr<PlannedPlaceData> place, bool isNew);
  int placeCount() const;
  bool isPlaceRow(const IndexPath& indexPath) const;
  std::weak_ptr<DownloadsViewController> weakSelf();

  std::shared_ptr<PlannedPlaceData> _editedPlannedPlace;
  bool _isEditedNewPlace = false;
  TableView* _tableView = nullptr;
};
