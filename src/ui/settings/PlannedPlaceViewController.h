#pragma once

#include "core/Observable.h"
#include "ui/components/BaseViewController.h"

#include <QString>

#include <memory>

class GeneralFilterDataSource;
class GeneralFilterTableView;
class PlannedPlaceData;
class PlannedPlaceViewControllerDelegate;
class QLabel;
class QLineEdit;

// Edits one planned place: its description in a field, its criteria in a filter table. Its place is chosen on
// the map, which any tap on the location row opens. On leaving the navigation stack the editor stores the
// description and tells its delegate.
class PlannedPlaceViewController : public BaseViewController, public Observer {
 public:
  static inline const QString observerId = QStringLiteral("PlaingFilterEditor");
  // Without a typed text nor a place name.
  static inline const QString defaultDescription = QStringLiteral("New place");

  static std::shared_ptr<PlannedPlaceViewController> create();
  ~PlannedPlaceViewController() override;

  std::shared_ptr<PlannedPlaceData> plannedPlace;
  std::weak_ptr<PlannedPlaceViewControllerDelegate> delegate;

  QLabel* descriptionLabel() const { return _descriptionLabel; }
  QLineEdit* descriptionText() const { return _descriptionText; }
  GeneralFilterTableView* tableView() const { return _tableView; }
  const std::shared_ptr<GeneralFilterDataSource>& tableDataSource() const { return _tableDataSource; }

  // The return key: the description is stored and the editor stays open.
  void textFieldShouldReturn();
  void storeDescription();

  void objectChanged(const std::shared_ptr<Observable>& observable, const QString& id, bool fromChild) override;

 protected:
  PlannedPlaceViewController() = default;
  QWidget* loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void prepare(const Segue& segue) override;

 private:
  void setupTable();
  bool isInNavigationStack() const;
  void leave();

  QLabel* _descriptionLabel = nullptr;
  QLineEdit* _descriptionText = nullptr;
  GeneralFilterTableView* _tableView = nullptr;
  std::shared_ptr<GeneralFilterDataSource> _tableDataSource;
  // Typed since the description was last stored: an appearance (back from the map) must not undo it.
  bool _hasUnstoredText = false;
  std::weak_ptr<PlannedPlaceData> _observedPlace;
};
