#pragma once

#include "core/Observable.h"
#include "platform/ui/EmptyStateView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "ui/activators/ActivatorListModel.h"
#include "ui/components/HeaderView.h"
#include "ui/components/HeaderViewDelegate.h"
#include "ui/objecteditor/ListElementSignalDelegate.h"
#include "ui/objecteditor/ObjectEditorTabBase.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class SequencedAlert;

// The object editor's activators tab: everything that makes the object start playing, one row each, with
// adding, the object's links and QR codes, and editing, cloning and removing single rows (swipe or context
// menu) or picked ones (selection mode and the header). The decisions live in ActivatorListModel; every
// operation asks the setting and the rights again when it runs.
class ActivatorsListViewController : public ObjectEditorTabBase,
                                     public Observer,
                                     public HeaderViewDelegate,
                                     public ListElementSignalDelegate,
                                     public TableViewDataSource,
                                     public TableViewDelegate {
 public:
  using HeaderAction = ActivatorListModel::HeaderAction;
  using Kind = ActivatorListModel::NewActivatorKind;
  using Activators = ActivatorListModel::Activators;
  using Completion = std::function<void(bool)>;

  static inline const QString observerId = QStringLiteral("ActivatorListEditor");
  static inline const QString accuracyRequestId = QStringLiteral("ActivatorListEditor");
  static inline const QString editorSegue = QStringLiteral("ToActivatorEditSegue");
  static inline const QString cameraSegue = QStringLiteral("ActivatorsToCameraSegue");
  static inline const QString codeCameraSegue = QStringLiteral("ActivatorsToCodeCameraSegue");
  static inline const QString addAlertId = QStringLiteral("AddActivator");
  static inline const QString qrCodeAlertId = QStringLiteral("QrCodeMenu");
  static inline const QString deleteAlertId = QStringLiteral("DeleteActivator");
  static constexpr int headerHeight = 60;

  static std::shared_ptr<ActivatorsListViewController> create();
  ~ActivatorsListViewController() override;

  const ActivatorListModel& model() const { return _model; }
  void reloadActivatorsList();
  void updateHeaderButtons();
  const std::vector<HeaderAction>& headerActions() const { return _headerActions; }
  void toggleSelectionMode();
  // A tap on a row: in selection mode it picks or drops the row.
  void rowTapped(int row);

  void headerButtonPressed(const HeaderView::HeaderButton& button) override;
  void showAddActivatorMenu();
  void showQrCodeMenu();
  void editSelectedActivators();
  void removeSelectedActivators();
  // The row's own actions, as the swipes and the context menu offer them: editing and cloning at the leading
  // edge, removing at the trailing one.
  std::vector<TableRowAction> leadingRowActions(int row);
  std::vector<TableRowAction> trailingRowActions(int row);

  std::shared_ptr<SequencedAlert> makeAddActivatorAlert(const QString& creatorId);
  std::shared_ptr<SequencedAlert> makeQrCodeAlert(const std::shared_ptr<ObjectLocalData>& object);
  // The ids are taken when the removal is asked for: rows that move meanwhile change nothing.
  std::shared_ptr<SequencedAlert> makeDeleteActivatorsAlert(std::vector<QString> activatorIds, Completion completion);
  // Adds an activator of the kind for the user who asked, when that user is still signed in, and opens it.
  void addActivator(Kind kind, const QString& creatorId);
  // Opens the camera for a new trained picture of the object; the picture opens in the editor once stored.
  void takePicture(const QString& creatorId);
  // Opens the camera to read a code; the code becomes a new code activator, opened in the editor.
  void scanCode(const QString& creatorId);
  void addCodeActivator(const QString& creatorId, const QString& code);
  void cloneActivator(const std::shared_ptr<ActivatorLocalData>& activator);
  // Opens those of the activators the user may edit in the activator editor; false when none is left.
  bool editActivators(const Activators& activators);
  void editActivator(const std::shared_ptr<ActivatorLocalData>& activator);
  const Activators& activatorsToEdit() const { return _activatorsToEdit; }

  void editElements(const Elements& elements) override;
  void openElements(const Elements& /*elements*/) override {}
  void cloneElements(const Elements& /*elements*/) override {}
  void setElementsExpanded(bool /*expanded*/, const Elements& /*elements*/) override {}

  void objectDataDidChange() override;
  void objectChanged(const std::shared_ptr<Observable>& observable, const QString& observerId, bool fromChild) override;

  int numberOfRows(TableView& table, int section) const override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;
  std::vector<TableRowAction> trailingActions(TableView& table, const IndexPath& indexPath) override;
  std::vector<TableRowAction> leadingActions(TableView& table, const IndexPath& indexPath) override;

  TableView* table() const { return _table; }
  HeaderView* headerView() const { return _headerView; }
  EmptyStateView* emptyView() const { return _emptyView; }

 protected:
  ActivatorsListViewController() = default;
  QWidget* loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void prepare(const Segue& segue) override;

 private:
  std::shared_ptr<Observer> selfAsObserver();
  std::weak_ptr<ActivatorsListViewController> weakSelf();
  bool editingEnabled() const;
  // The object, when the user who asked is still the one signed in and may extend it.
  std::shared_ptr<ObjectLocalData> extendableObject(const QString& creatorId) const;
  static std::optional<QString> signedInUserId();
  HeaderView::HeaderButton headerButton(HeaderAction action) const;
  void setHeaderButtons(const std::vector<HeaderAction>& actions);
  BarButtonItem selectButton();
  void showSelectButton();
  void refreshPickMarks();
  void confirmRemoval(std::vector<QString> activatorIds, Completion completion);
  void deleteActivators(const std::vector<QString>& activatorIds, const Completion& completion);
  void prepareCamera(const Segue& segue);
  void prepareCodeCamera(const Segue& segue);
  void addAndEdit(Kind kind, const QString& creatorId, const std::optional<QString>& code);
  void showObjectQrCode(const QString& objectId);
  void showPublicQrCode(const QString& publicId);

  ActivatorListModel _model;
  Activators _activatorsToEdit;
  std::vector<HeaderAction> _headerActions;
  QPointer<HeaderView> _headerView;
  QPointer<EmptyStateView> _emptyView;
  bool _headerShown = false;
};
