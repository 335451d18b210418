/*
 * Shows the activators of one object as a table with swipe actions, header buttons and a selection
 * mode, and leads on to the editor, the cameras and the QR-code page. ActivatorListModel decides
 * what is listed and allowed; the screen turns that into buttons, menus and alerts. Whenever the
 * object changes, the model's rows are rebuilt first, then the table, then the header, because
 * each step reads the one before. Menu and alert actions run long after they are built, so they
 * hold the screen weakly, and adding checks user, object and rights once more. Activators to edit
 * travel to the editor through _activatorsToEdit.
 */
#include "ui/activators/ActivatorsListViewController.h"

#include "core/AlertQueue.h"
#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "model/ActivatorLocalData.h"
#include "model/ObjectLocalData.h"
#include "platform/app/Log.h"
#include "platform/app/UrlOpener.h"
#include "platform/ui/AssetCatalog.h"
#include "platform/ui/EmptyStateView.h"
#include "platform/ui/GlobalColor.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "sensing/CameraViewInfo.h"
#include "sensing/DevicePositionManager.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"
#include "ui/activators/ActivatorDataViewController.h"
#include "ui/activators/ActivatorListCell.h"
#include "ui/camera/NewCameraViewController.h"
#include "ui/tageditor/ObserverRegistration.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QVBoxLayout>

namespace {

// Both arguments are read as Latin-1, one character per byte, so keys and table names have to stay
// plain literals of that kind.
QString activatorListText(const char* key, const char* table) {
  return localizedString(QString::fromLatin1(key), QString::fromLatin1(table));
}

QString objectDataViewText(const char* key) { return activatorListText(key, "ObjectDataView"); }

}  // namespace

// The screen must be owned by a shared_ptr from the start: selfAsObserver, weakSelf and the
// header's delegate call shared_from_this, which needs an existing owner.
std::shared_ptr<ActivatorsListViewController> ActivatorsListViewController::create() {
  return std::shared_ptr<ActivatorsListViewController>(new ActivatorsListViewController());
}

ActivatorsListViewController::~ActivatorsListViewController() {
  Log::print(QStringLiteral("*** Deinit Activators List ***"));
}

// The aliasing constructor yields a pointer to the Observer base that shares the screen's own
// reference count. A separate shared_ptr built from the raw pointer would delete the screen a
// second time.
std::shared_ptr<Observer> ActivatorsListViewController::selfAsObserver() {
  return std::shared_ptr<Observer>(shared_from_this(), static_cast<Observer*>(this));
}

// Handed to callbacks that may outlive the screen; they lock it first and do nothing when it is
// gone. Not usable in the constructor or destructor, where shared_from_this has no owner to share.
std::weak_ptr<ActivatorsListViewController> ActivatorsListViewController::weakSelf() {
  return std::static_pointer_cast<ActivatorsListViewController>(shared_from_this());
}

bool ActivatorsListViewController::editingEnabled() const { return SettingsManager::shared()->isEditingEnabled(); }

// Read anew at each call, which is how extendableObject notices that the user changed while a menu
// or a camera was open.
std::optional<QString> ActivatorsListViewController::signedInUserId() {
  return SettingsManager::shared()->userData()->userId();
}

QWidget* ActivatorsListViewController::loadView() {
  auto* root = new QWidget;
  _headerView = new HeaderView;
  // Collapsed until setHeaderButtons has at least one button to show.
  _headerView->setFixedHeight(0);
  _headerView->hide();
  auto* table = new TableView;
  // The id has to be registered before the first reload, since cellForRow dequeues by it and casts
  // the result to ActivatorListCell.
  table->registerCell(ActivatorListCell::reuseId, [] { return new ActivatorListCell; });
  table->setEstimatedRowHeight(ActivatorListCell::rowHeight);
  table->setDataSource(this);
  table->setDelegate(this);
  _table = table;
  _emptyView = new EmptyStateView(AssetCatalog::shared()->image(QStringLiteral("activator_icon")),
                                  objectDataViewText("noActivatorsTitle"), objectDataViewText("noActivatorsMessage"));
  auto* body = new QGridLayout;
  body->setContentsMargins(0, 0, 0, 0);
  // Table and empty view share grid cell 0, 0, so the message lies over the table;
  // reloadActivatorsList shows it only while there are no rows.
  body->addWidget(table, 0, 0);
  body->addWidget(_emptyView, 0, 0);
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(_headerView);
  layout->addLayout(body, 1);
  registerSegue(editorSegue, Segue::Kind::push, [] { return ActivatorDataViewController::create(); });
  // Two segues lead to the same camera class. The identifier is what lets prepare set up one for
  // taking a picture and the other for reading a code.
  registerSegue(cameraSegue, Segue::Kind::presentFullScreen, [] { return NewCameraViewController::create(); });
  registerSegue(codeCameraSegue, Segue::Kind::presentFullScreen, [] { return NewCameraViewController::create(); });
  return root;
}

void ActivatorsListViewController::viewDidLoad() {
  if (const auto object = objectData()) object->addObserver(observerId, selfAsObserver());
  reloadActivatorsList();
}

void ActivatorsListViewController::objectDataDidChange() {
  // Done before the check for a loaded view, so that an object set early is observed too.
  if (const auto object = objectData()) object->addObserver(observerId, selfAsObserver());
  if (!isViewLoaded()) return;
  reloadActivatorsList();
  updateHeaderButtons();
}

void ActivatorsListViewController::objectChanged(const std::shared_ptr<Observable>& /*observable*/,
                                                 const QString& /*observerId*/, bool /*fromChild*/) {
  // Before the view is loaded there is nothing to refresh, and viewDidLoad builds the rows from
  // the object as it is by then.
  if (!isViewLoaded()) return;
  reloadActivatorsList();
  // A picked activator that left the list is no longer picked.
  updateHeaderButtons();
}

void ActivatorsListViewController::viewWillAppear(bool /*animated*/) {
  // Not the base's table reload: the rows are built once below, from the model reloaded first.
  if (const auto tabBar = tabBarController()) tabBar->setTitle(objectDataViewText("tabBarActivatorsLabel"));
  reloadActivatorsList();
  // New places start where the device is: the position should be as good as it gets while the tab shows.
  DevicePositionManager::shared()->setAccuracyRequest(accuracyRequestId, true, false);
  // Comes after the reload, because the picks are resolved against the current rows. It also
  // brings back the Select button that viewWillDisappear took away.
  updateHeaderButtons();
}

// A showSelectButton call made while the screen is still appearing may stop at its visibility
// check, so it is repeated once the screen has appeared.
void ActivatorsListViewController::viewDidAppear(bool /*animated*/) { showSelectButton(); }

void ActivatorsListViewController::viewWillDisappear(bool /*animated*/) {
  // Withdraws the request made in viewWillAppear; the id has to be the same for the two to match.
  DevicePositionManager::shared()->setAccuracyRequest(accuracyRequestId, false, false);
  // The bar belongs to all tabs, so this screen's button must not stay behind on it.
  if (const auto tabBar = tabBarController()) tabBar->setRightBarButtonItems({});
  // The picks end with the visit. Activators already on their way to the editor are not affected,
  // as _activatorsToEdit is a list of its own. The header is left as it is until viewWillAppear
  // rebuilds it.
  if (_model.isSelecting()) {
    _model.setSelecting(false);
    refreshPickMarks();
  }
}

void ActivatorsListViewController::reloadActivatorsList() {
  // The model goes first because the table asks numberOfRows and cellForRow, which read its rows.
  // Without a table only the model is brought up to date.
  _model.reload(objectData());
  if (!_table) return;
  _table->reloadData();
  _emptyView->setVisible(_model.rows().empty());
}

// Header and selection mode

HeaderView::HeaderButton ActivatorsListViewController::headerButton(HeaderAction action) const {
  // The identifier made here is the only link back to the action: headerButtonPressed turns it
  // into a HeaderAction again. The last field is true for remove alone.
  const auto button = [action](const QString& title, const char* image, const QColor& tint) {
    return HeaderView::HeaderButton{title, AssetCatalog::shared()->image(QString::fromLatin1(image)), tint,
                                    ActivatorListModel::identifier(action), action == HeaderAction::remove};
  };
  switch (action) {
    case HeaderAction::add: return button(objectDataViewText("addNewTitle"), "add_file_icon", GlobalColor::purpleColor());
    case HeaderAction::showQrMenu:
      return button(objectDataViewText("qrCodeMenu"), "qrcode_icon", GlobalColor::blueColor());
    case HeaderAction::edit:
      return button(activatorListText("editTitle", "DataEditor"), "edit_icon", GlobalColor::orangeColor());
    case HeaderAction::remove:
      return button(activatorListText("toRemove", "Localizable"), "delete_icon", GlobalColor::redColor());
  }
  // Each of the four actions returns above; this line is reached only by a value outside the enum.
  return {};
}

void ActivatorsListViewController::updateHeaderButtons() {
  // Call this after the rows, the picks or the mode have changed. Picks whose activator left the
  // rows are absent from selectedActivators and so have no say in what is offered.
  setHeaderButtons(ActivatorListModel::headerActions(_model.isSelecting(), _model.selectedActivators(), objectData(),
                                                     editingEnabled()));
  showSelectButton();
}

// The same buttons in another order are the same header: it is neither rebuilt nor moved.
void ActivatorsListViewController::setHeaderButtons(const std::vector<HeaderAction>& actions) {
  // Without a loaded view there is no header yet; viewWillAppear fills it later.
  if (!_headerView) return;
  std::vector<HeaderView::HeaderButton> buttons;
  for (const HeaderAction action : actions) buttons.push_back(headerButton(action));
  // Both conditions are needed to skip the work. With edit and remove shown and no actions asked
  // for, the first is false and the header collapses below; with add shown and edit asked for, the
  // first holds but the buttons differ, so they are replaced.
  if (_headerShown == !actions.empty() && HeaderView::sameButtons(buttons, _headerView->dataSource())) return;
  _headerActions = actions;
  _headerView->setDataSource(std::move(buttons));
  // The temporary shared_ptr shares the screen's reference count, so the weak pointer made from it
  // stays valid as long as the screen lives, without the header keeping its own screen alive.
  _headerView->setDelegate(std::weak_ptr<HeaderViewDelegate>(
      std::shared_ptr<HeaderViewDelegate>(shared_from_this(), static_cast<HeaderViewDelegate*>(this))));
  _headerShown = !actions.empty();
  _headerView->setVisible(_headerShown);
  _headerView->setFixedHeight(_headerShown ? headerHeight : 0);
}

BarButtonItem ActivatorsListViewController::selectButton() {
  const auto weak = weakSelf();
  // The title names what the tap will do, not the present mode. The button therefore has to be
  // made anew after each switch, which toggleSelectionMode does through updateHeaderButtons.
  const QString title = activatorListText(_model.isSelecting() ? "deselect" : "select", "Localizable");
  return {title, {}, [weak] {
            if (const auto screen = weak.lock()) screen->toggleSelectionMode();
          }, title};
}

void ActivatorsListViewController::showSelectButton() {
  const auto tabBar = tabBarController();
  // Object changes reach this screen while another tab is in front. Without this check they would
  // put its Select button in place of that tab's own.
  if (!tabBar || tabBar->selectedViewController().get() != this || !isVisible()) return;
  tabBar->setRightBarButtonItems({selectButton()});
}

void ActivatorsListViewController::toggleSelectionMode() {
  _model.setSelecting(!_model.isSelecting());
  // Rows offer no swipe actions in selection mode, so actions already swiped open are closed with
  // the switch.
  if (_table) _table->hideActions();
  refreshPickMarks();
  updateHeaderButtons();
}

void ActivatorsListViewController::refreshPickMarks() {
  if (!_table) return;
  // Marks are changed in place, without a table reload. Only visible cells need it, since
  // cellForRow sets the mark of a row that scrolls in later.
  for (const IndexPath& path : _table->visibleRows()) {
    auto* cell = qobject_cast<ActivatorListCell*>(_table->cellForRow(path));
    if (!cell) continue;
    const auto activator = _model.activatorAt(path.row);
    // Three states: no mark outside selection mode or when the activator is gone, otherwise true
    // for a picked row and false for one that could be picked.
    cell->setPickMark(_model.isSelecting() && activator
                          ? std::optional<bool>(_model.isSelected(activator->activatorId()))
                          : std::nullopt);
  }
}

void ActivatorsListViewController::rowTapped(int row) {
  // Outside selection mode a tap has no effect; editing one activator is reached by swiping its
  // row.
  if (!_model.isSelecting()) return;
  const auto activator = _model.activatorAt(row);
  if (!activator) return;
  _model.toggleSelected(activator->activatorId());
  refreshPickMarks();
  // Every pick can change the header, because edit and remove depend on all the selected
  // activators together.
  updateHeaderButtons();
}

void ActivatorsListViewController::headerButtonPressed(const HeaderView::HeaderButton& button) {
  // A button without an identifier, or with one the model does not know, is ignored.
  const auto action = button.identifier ? ActivatorListModel::headerAction(*button.identifier) : std::nullopt;
  if (!action) return;
  switch (*action) {
    case HeaderAction::add: return showAddActivatorMenu();
    case HeaderAction::showQrMenu: return showQrCodeMenu();
    case HeaderAction::edit:
      editSelectedActivators();
      return updateHeaderButtons();
    // Only asks for confirmation, so the header is not updated here; the completion passed on by
    // removeSelectedActivators does that once the answer is in.
    case HeaderAction::remove: return removeSelectedActivators();
  }
}

// Table

int ActivatorsListViewController::numberOfRows(TableView& /*table*/, int /*section*/) const {
  return static_cast<int>(_model.rows().size());
}

TableViewCell* ActivatorsListViewController::cellForRow(TableView& table, const IndexPath& indexPath) {
  auto* cell = qobject_cast<ActivatorListCell*>(table.dequeueReusableCell(ActivatorListCell::reuseId, indexPath));
  const auto activator = _model.activatorAt(indexPath.row);
  cell->setActivatorData(activator);
  // Set on every use, even to none: a reused cell may still carry the mark of the row it showed
  // before.
  cell->setPickMark(_model.isSelecting() && activator ? std::optional<bool>(_model.isSelected(activator->activatorId()))
                                                      : std::nullopt);
  return cell;
}

void ActivatorsListViewController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  // The rows carry their own pick marks; the table's single selection would only tint one of them.
  table.selectRow(std::nullopt);
  rowTapped(indexPath.row);
}

std::vector<TableRowAction> ActivatorsListViewController::trailingActions(TableView& /*table*/,
                                                                         const IndexPath& indexPath) {
  return trailingRowActions(indexPath.row);
}

std::vector<TableRowAction> ActivatorsListViewController::leadingActions(TableView& /*table*/,
                                                                        const IndexPath& indexPath) {
  return leadingRowActions(indexPath.row);
}

// A row in selection mode is picked, not swiped.
std::vector<TableRowAction> ActivatorsListViewController::leadingRowActions(int row) {
  const auto activator = _model.activatorAt(row);
  // The model holds activators weakly, so a row can outlive its activator until the next reload;
  // such a row offers nothing.
  if (!activator || _model.isSelecting()) return {};
  const auto weak = weakSelf();
  const std::weak_ptr<ActivatorLocalData> weakActivator = activator;
  // Builds a handler from a member function. It ignores the index path and acts on the activator
  // captured here, so a list rebuilt while the swipe is open cannot direct the action at whatever
  // has moved into that row.
  const auto run = [weak, weakActivator](void (ActivatorsListViewController::*action)(
                       const std::shared_ptr<ActivatorLocalData>&)) {
    return [weak, weakActivator, action](const IndexPath&) {
      const auto screen = weak.lock();
      const auto shown = weakActivator.lock();
      if (screen && shown) (screen.get()->*action)(shown);
    };
  };
  std::vector<TableRowAction> actions;
  for (const auto action : ActivatorListModel::leadingSwipeActions(*activator, objectData(), editingEnabled())) {
    // Everything other than edit becomes the clone button, so a further leading action in the
    // model needs a branch of its own here.
    if (action == ActivatorListModel::SwipeAction::edit)
      actions.push_back({activatorListText("editTitle", "DataEditor"), TableRowAction::Style::normal,
                         run(&ActivatorsListViewController::editActivator), GlobalColor::orangeColor()});
    else
      actions.push_back({objectDataViewText("cloneTitle"), TableRowAction::Style::normal,
                         run(&ActivatorsListViewController::cloneActivator), GlobalColor::grayColor()});
  }
  return actions;
}

std::vector<TableRowAction> ActivatorsListViewController::trailingRowActions(int row) {
  const auto activator = _model.activatorAt(row);
  // The model's answer is only tested for being empty: a single remove action is built whatever it
  // holds.
  if (!activator || _model.isSelecting() ||
      ActivatorListModel::trailingSwipeActions(*activator, editingEnabled()).empty())
    return {};
  const auto weak = weakSelf();
  // Captures the id rather than the activator. The object is searched for it only after the user
  // has confirmed, and nothing is kept alive in the meantime.
  return {{activatorListText("toRemove", "Localizable"), TableRowAction::Style::destructive,
           [weak, activatorId = activator->activatorId()](const IndexPath&) {
             if (const auto screen = weak.lock()) screen->confirmRemoval({activatorId}, {});
           },
           GlobalColor::redColor()}};
}

void ActivatorsListViewController::editActivator(const std::shared_ptr<ActivatorLocalData>& activator) {
  editActivators({activator});
}

// Adding

void ActivatorsListViewController::showAddActivatorMenu() {
  const auto userId = signedInUserId();
  const auto object = objectData();
  // Keeps a menu from opening that could add nothing. It does not replace the check in
  // extendableObject, which runs when an entry is chosen.
  if (!userId || !object || !ActivatorListModel::mayExtend(*object, editingEnabled())) return;
  // The queue builds the sheet at once, while this screen is here.
  enqueueSequencedAlert(addAlertId, [this, creatorId = *userId] { return makeAddActivatorAlert(creatorId); });
  scheduleNextSequencedAlert();
}

// Each action carries a copy of the id of the user who opened the menu, so that extendableObject
// can compare it with whoever is signed in when the entry is tapped.
std::shared_ptr<SequencedAlert> ActivatorsListViewController::makeAddActivatorAlert(const QString& creatorId) {
  auto sheet = SequencedAlert::alertControllerWithTitle(QString(), objectDataViewText("addNewObjectAlertSheetMessage"),
                                                        SequencedAlert::Style::actionSheet);
  const auto weak = weakSelf();
  sheet->addAction(SequencedAlert::Action::create(objectDataViewText("addNewPictureActivator"),
                                                  SequencedAlert::Action::Style::defaultStyle, [weak, creatorId] {
                                                    if (const auto screen = weak.lock()) screen->takePicture(creatorId);
                                                  }));
  sheet->addAction(SequencedAlert::Action::create(objectDataViewText("addScannedCodeActivator"),
                                                  SequencedAlert::Action::Style::defaultStyle, [weak, creatorId] {
                                                    if (const auto screen = weak.lock()) screen->scanCode(creatorId);
                                                  }));
  // These five kinds need no camera and differ only in title and kind, so they share addActivator.
  // Picture and scanned code above open a camera first.
  const std::pair<const char*, Kind> kinds[] = {{"addNewBeaconActivator", Kind::beacon},
                                                {"addNewCodeActivator", Kind::code},
                                                {"addNewLocationActivator", Kind::location},
                                                {"addNewDirectionActivator", Kind::direction},
                                                {"addDriveThruActivator", Kind::driveThru}};
  for (const auto& [key, kind] : kinds) {
    sheet->addAction(SequencedAlert::Action::create(objectDataViewText(key), SequencedAlert::Action::Style::defaultStyle,
                                                    [weak, kind, creatorId] {
                                                      if (const auto screen = weak.lock())
                                                        screen->addActivator(kind, creatorId);
                                                    }));
  }
  sheet->addAction(SequencedAlert::Action::create(activatorListText("dismiss", "Localizable"),
                                                  SequencedAlert::Action::Style::cancel, {}));
  return sheet;
}

// Returns the object only if it is there, the creator is still the signed-in user and the rights
// allow adding; otherwise null. An empty optional differs from any id, so with nobody signed in
// the comparison fails as it does for another user.
std::shared_ptr<ObjectLocalData> ActivatorsListViewController::extendableObject(const QString& creatorId) const {
  const auto object = objectData();
  if (!object) return nullptr;
  // Content belongs to whoever made it: a user who signed out or changed while the menu was open adds nothing.
  if (signedInUserId() != creatorId) {
    Log::print(QStringLiteral("Activators: the user who asked for the activator is no longer signed in"));
    return nullptr;
  }
  if (!ActivatorListModel::mayExtend(*object, editingEnabled())) {
    Log::print(QStringLiteral("Activators: no activator added, the object may not be extended"));
    return nullptr;
  }
  return object;
}

void ActivatorsListViewController::takePicture(const QString& creatorId) {
  // The object serves only as a yes or no here, so that nobody takes a picture that cannot be
  // kept; prepareCamera fetches it again for the camera.
  if (extendableObject(creatorId)) performSegue(cameraSegue);
}

void ActivatorsListViewController::scanCode(const QString& creatorId) {
  // Nothing is added yet. The code comes back through prepareCodeCamera to addCodeActivator, where
  // the same checks are made again, since user and rights may change while the camera is open.
  if (extendableObject(creatorId)) performSegue(codeCameraSegue);
}

void ActivatorsListViewController::addActivator(Kind kind, const QString& creatorId) {
  addAndEdit(kind, creatorId, std::nullopt);
}

void ActivatorsListViewController::addCodeActivator(const QString& creatorId, const QString& code) {
  addAndEdit(Kind::code, creatorId, code);
}

void ActivatorsListViewController::addAndEdit(Kind kind, const QString& creatorId, const std::optional<QString>& code) {
  const auto object = extendableObject(creatorId);
  if (!object) return;
  // There may be no camera view yet. The position is then null, and the activator is made without
  // the device's place.
  const auto pose = DevicePositionManager::shared()->lastCameraView();
  // Filled inside the change batch and read right after it, which relies on performChanges running
  // its function before it returns.
  std::shared_ptr<ActivatorLocalData> added;
  // The code goes in with the activator: one change of the object.
  object->performChanges(true, false, [&] {
    added = ActivatorListModel::addActivator(*object, kind, creatorId, pose ? pose->location : nullptr,
                                             editingEnabled());
    // Only a scanned code arrives with a value; the kinds chosen from the menu pass none and keep
    // what the model gave them.
    if (added && code) added->setTagValue(ActivatorData::foreignCodeKey, *code);
  });
  if (!added) {
    Log::print(QStringLiteral("Activators: no activator added, the object may not be extended"));
    return;
  }
  reloadActivatorsList();
  updateHeaderButtons();
  // Goes through the same filter as any other edit, so the activator stays in the list even if the
  // editor does not open for it.
  editActivators({added});
}

// QR-code menu

void ActivatorsListViewController::showQrCodeMenu() {
  // Needs neither a signed-in user nor editing rights, because the menu only reads the object.
  const auto object = objectData();
  if (!object) return;
  // The object is captured itself, so the sheet describes the one shown when the menu was asked
  // for.
  enqueueSequencedAlert(qrCodeAlertId, [this, object] { return makeQrCodeAlert(object); });
  scheduleNextSequencedAlert();
}

std::shared_ptr<SequencedAlert> ActivatorsListViewController::makeQrCodeAlert(
    const std::shared_ptr<ObjectLocalData>& object) {
  const auto server = ServerCommunicationManager::shared();
  const QString objectId = object->objectId();
  const QString objectLink = ActivatorListModel::objectLink(server->serverAddress(), objectId);
  // Decides the shape of the sheet. With a public id the format takes three values, in the order
  // object link, public id, public link, and four actions are offered; without one it takes the
  // object link alone and offers two. Translations have to number their places in that order.
  const auto publicId = ActivatorListModel::publicId(*object);
  // One pass over the format, so that a "%" in a value is not taken for a place of the next one.
  const QString message =
      publicId ? objectDataViewText("qrCodePublicTitleFormat")
                     .arg(objectLink, *publicId,
                          ActivatorListModel::publicLink(server->publicCodeServerPrefix(), *publicId))
               : objectDataViewText("qrCodeNoPublicTitleFormat").arg(objectLink);
  auto sheet = SequencedAlert::alertControllerWithTitle(QString(), message, SequencedAlert::Style::actionSheet);
  const auto weak = weakSelf();
  // Capturing by reference is fine for this helper, as it is used only until the function returns.
  // The handlers passed to it run later and must capture by value.
  const auto add = [&](const char* key, SequencedAlert::Action::Handler handler) {
    sheet->addAction(SequencedAlert::Action::create(objectDataViewText(key), SequencedAlert::Action::Style::defaultStyle,
                                                    std::move(handler)));
  };
  add("showObjectQrCode", [weak, objectId] {
    if (const auto screen = weak.lock()) screen->showObjectQrCode(objectId);
  });
  // Copies exactly the link shown in the message. It needs nothing from the screen, so it works
  // even after the screen is gone.
  add("copyObjectLink", [objectLink] { QGuiApplication::clipboard()->setText(objectLink); });
  if (publicId) {
    add("showPublicQrCode", [weak, id = *publicId] {
      if (const auto screen = weak.lock()) screen->showPublicQrCode(id);
    });
    // The public server may have changed with the sandbox switch since the menu was built.
    add("copyPublicLink", [id = *publicId] {
      QGuiApplication::clipboard()->setText(
          ActivatorListModel::publicLink(ServerCommunicationManager::shared()->publicCodeServerPrefix(), id));
    });
  }
  sheet->addAction(SequencedAlert::Action::create(activatorListText("dismiss", "Localizable"),
                                                  SequencedAlert::Action::Style::cancel, {}));
  return sheet;
}

void ActivatorsListViewController::showObjectQrCode(const QString& objectId) {
  // Strict parsing rejects a malformed address instead of repairing it, and an invalid result
  // opens nothing.
  const QUrl url(ActivatorListModel::qrCodePage(ServerCommunicationManager::shared()->serverAddress(), objectId),
                 QUrl::StrictMode);
  if (url.isValid()) UrlOpener::shared()->openExternally(url);
}

// The page on the admin host takes either kind of id, so the public one follows the same path;
// publicLink is used only for the text and for copying.
void ActivatorsListViewController::showPublicQrCode(const QString& publicId) { showObjectQrCode(publicId); }

// Editing, cloning and removing

bool ActivatorsListViewController::editActivators(const Activators& activators) {
  // Kept in a member because prepare receives nothing but the segue. Of three activators of which
  // the user may edit two, the editor gets those two; if none is left, no segue is performed and
  // the result is false.
  _activatorsToEdit = ActivatorListModel::editable(activators, editingEnabled());
  if (_activatorsToEdit.empty()) return false;
  return performSegue(editorSegue);
}

void ActivatorsListViewController::editSelectedActivators() {
  if (!_model.isSelecting()) return;
  // The activators go to the editor in the order they were picked, not in the order of the rows.
  editActivators(_model.selectedActivators());
}

void ActivatorsListViewController::editElements(const Elements& elements) {
  Activators activators;
  for (const auto& element : elements) {
    // Elements of another type are skipped without notice; the activators among them keep their
    // order.
    if (auto activator = std::dynamic_pointer_cast<ActivatorLocalData>(element)) activators.push_back(std::move(activator));
  }
  editActivators(activators);
}

void ActivatorsListViewController::prepare(const Segue& segue) {
  if (segue.identifier == cameraSegue) return prepareCamera(segue);
  if (segue.identifier == codeCameraSegue) return prepareCodeCamera(segue);
  if (segue.identifier != editorSegue) return;
  const auto editor = std::dynamic_pointer_cast<ActivatorDataViewController>(segue.destination);
  if (!editor) return;
  const auto object = objectData();
  // The editor is given an object in any case: a newly created one stands in when the screen has
  // none.
  editor->setObjectData(object ? object : ObjectLocalData::create());
  editor->setEditedData(_activatorsToEdit);
}

void ActivatorsListViewController::prepareCamera(const Segue& segue) {
  const auto camera = std::dynamic_pointer_cast<NewCameraViewController>(segue.destination);
  const auto object = objectData();
  if (!camera || !object) return;
  const auto weak = weakSelf();
  // Unlike a scanned code, the picture's activator is not added to the object here; the callback
  // only refreshes the rows and opens the editor. A null activator or one of another type ends it
  // without effect.
  camera->setPictureTarget(object->objectId(), [weak](const std::shared_ptr<ActivatorData>& activator) {
    const auto screen = weak.lock();
    const auto added = std::dynamic_pointer_cast<ActivatorLocalData>(activator);
    if (!screen || !added) return;
    screen->reloadActivatorsList();
    screen->editActivators({added});
  });
}

void ActivatorsListViewController::prepareCodeCamera(const Segue& segue) {
  const auto camera = std::dynamic_pointer_cast<NewCameraViewController>(segue.destination);
  const auto userId = signedInUserId();
  if (!camera || !userId) return;
  const auto weak = weakSelf();
  // The creator is fixed when the camera opens. If someone else is signed in when the code
  // arrives, extendableObject refuses and nothing is added.
  camera->setCodeTarget([weak, creatorId = *userId](const QString& code) {
    if (const auto screen = weak.lock()) screen->addCodeActivator(creatorId, code);
  });
}

void ActivatorsListViewController::cloneActivator(const std::shared_ptr<ActivatorLocalData>& activator) {
  const auto object = objectData();
  const auto userId = signedInUserId();
  if (!object || !userId) return;
  // An empty result means that no copy was made, which is logged and not shown to the user.
  if (ActivatorListModel::cloneActivators(*object, {activator}, *userId, editingEnabled()).empty())
    Log::print(QStringLiteral("Activators: nothing cloned, the object may not be extended"));
}

void ActivatorsListViewController::removeSelectedActivators() {
  // A copy, so the ids the user confirms are those picked at the press, even if the picks change
  // while the alert is open.
  const auto ids = _model.selectedIds();
  if (ids.empty()) return;
  const auto weak = weakSelf();
  confirmRemoval(ids, [weak](bool removed) {
    const auto screen = weak.lock();
    // After a "no" the selection stays, so the user can correct it and try again.
    if (!screen || !removed) return;
    screen->updateHeaderButtons();
    // toggleSelectionMode is a switch. If selection mode already ended while the alert was open,
    // as in viewWillDisappear, an unchecked call would turn it on again.
    if (screen->_model.isSelecting()) screen->toggleSelectionMode();
  });
}

void ActivatorsListViewController::confirmRemoval(std::vector<QString> activatorIds, Completion completion) {
  // The ids and the completion are moved into the queued function, which owns them until the alert
  // is built; the caller's vector may be gone by then.
  enqueueSequencedAlert(deleteAlertId, [this, activatorIds = std::move(activatorIds), completion = std::move(completion)] {
    return makeDeleteActivatorsAlert(activatorIds, completion);
  });
  scheduleNextSequencedAlert();
}

// "No" reports false at once; "yes" leaves the report to deleteActivators. The completion may be
// empty, as it is for a swipe, and is tested before each call.
std::shared_ptr<SequencedAlert> ActivatorsListViewController::makeDeleteActivatorsAlert(std::vector<QString> activatorIds,
                                                                                         Completion completion) {
  auto alert = SequencedAlert::alertControllerWithTitle(
      activatorListText("warning", "Localizable"), activatorListText("deleteSelectedEntriesAlertMessage", "TaggableData"),
      SequencedAlert::Style::alert);
  const auto weak = weakSelf();
  alert->addAction(SequencedAlert::Action::create(activatorListText("no", "Localizable"),
                                                  SequencedAlert::Action::Style::cancel, [completion] {
                                                    if (completion) completion(false);
                                                  }));
  alert->addAction(SequencedAlert::Action::create(
      activatorListText("yes", "Localizable"), SequencedAlert::Action::Style::defaultStyle,
      [weak, activatorIds = std::move(activatorIds), completion] {
        if (const auto screen = weak.lock()) screen->deleteActivators(activatorIds, completion);
      }));
  return alert;
}

void ActivatorsListViewController::deleteActivators(const std::vector<QString>& activatorIds,
                                                    const Completion& completion) {
  const auto object = objectData();
  if (!object) {
    // Rows that only left the list would show as removed what still exists.
    Log::print(QStringLiteral("Activators: the object is gone, nothing is removed"));
    if (completion) completion(false);
    return;
  }
  // The model checks the rights for each id and returns how many went. With three ids of which one
  // may not be removed, the result is 2, the log says 2 of 3, and the completion still gets true:
  // it tells that the removal was carried out, not that everything went.
  const int removed = ActivatorListModel::removeActivators(*object, activatorIds, editingEnabled());
  if (removed < static_cast<int>(activatorIds.size()))
    Log::print(QStringLiteral("Activators: %1 of %2 removed, the others may not be removed")
                   .arg(removed)
                   .arg(activatorIds.size()));
  // Comes before the completion, which updates the header and has to find the removed activators
  // gone from the rows.
  reloadActivatorsList();
  if (completion) completion(true);
}
