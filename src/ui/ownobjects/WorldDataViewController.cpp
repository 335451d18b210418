/*
 * Runs a screen whose list, map and filter table share one filter and one selection, both held by
 * the view model. Taps, typing and observed changes lead to a reload of the current tab and then a
 * rebuild of the header, in that order, because the header depends on which objects the tab
 * reports as shown. Header actions work on the objects selected at the tap and, where they need an
 * answer, wait for a queued alert. Observers are registered only between appearing and
 * disappearing, so each appearance reloads the screen to catch up.
 */
#include "ui/ownobjects/WorldDataViewController.h"

#include "core/AlertQueue.h"
#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "model/ObjectLocalData.h"
#include "model/WorldLocalData.h"
#include "platform/app/Log.h"
#include "platform/app/MainQueue.h"
#include "platform/ui/AssetCatalog.h"
#include "platform/ui/GlobalColor.h"
#include "platform/ui/GlobalIcon.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TemplateImage.h"
#include "platform/ui/TypeScale.h"
#include "settings/FilteredObjectsManager.h"
#include "ui/components/ServerAlertViewControllers.h"
#include "ui/map/FilterMapViewController.h"
#include "ui/map/ObjectsMapView.h"
#include "ui/objecteditor/ObjectDataTabModel.h"
#include "ui/objecteditor/ObjectEditorTabBase.h"
#include "ui/objecteditor/ObjectTabBarController.h"
#include "ui/ownobjects/FilterView.h"
#include "ui/ownobjects/ObjectsListView.h"
#include "ui/ownobjects/ObjectsTabBar.h"
#include "ui/settings/GeneralFilterDataSource.h"
#include "ui/settings/ObjectViewBase.h"
#include "ui/settings/SelectionManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QString objectDataViewText(const QString& key) { return localizedString(key, QStringLiteral("ObjectDataView")); }
QString localizableText(const char* key) { return localizedString(QString::fromLatin1(key), QStringLiteral("Localizable")); }

}  // namespace

// The wiring needs a shared pointer that already exists, which a constructor cannot supply, so it
// happens here. The closures take a weak pointer: the screen owns the helpers that keep them, and
// a strong one would form a cycle that keeps the screen alive forever.
std::shared_ptr<WorldDataViewController> WorldDataViewController::create() {
  auto screen = std::shared_ptr<WorldDataViewController>(new WorldDataViewController());
  const std::weak_ptr<WorldDataViewController> weak = screen;
  // The object is read when this closure runs, not now: at registration nothing has been opened
  // and objectData() is still null.
  screen->registerSegue(objectEditorSegue, Segue::Kind::push, [weak] {
    const auto self = weak.lock();
    return ObjectTabBarController::create(self ? self->objectData() : nullptr);
  });
  screen->registerSegue(GeneralFilterDataSource::mapSegueIdentifier, Segue::Kind::push,
                        [] { return FilterMapViewController::create(); });
  const auto reload = [weak] {
    if (const auto self = weak.lock()) self->reloadScreen();
  };
  screen->_elements->screen = screen;
  screen->_elements->reloadScreen = reload;
  screen->_adding->editor = std::static_pointer_cast<ListElementSignalDelegate>(screen);
  screen->_adding->reloadScreen = reload;
  return screen;
}

// Built on the first call and shared by every screen made afterwards, so what it holds outlives
// the screen that is closed.
const std::shared_ptr<SelectionManager>& WorldDataViewController::closedProjectsSelectionManager() {
  static const auto manager = SelectionManager::create();
  return manager;
}

// The mode is switched off on the manager itself, not through setMultiSelectionMode, which would
// walk the tab views and rebuild the header of a screen that is half destroyed. Clearing the map
// drops guarded pointers only; it deletes no widget.
WorldDataViewController::~WorldDataViewController() {
  _model.selectionManager()->setMultiSelectionMode(false);
  _objectViewsArray.clear();
  Log::print(QStringLiteral("*** Deinit Objects View Controller ***"));
}

// Null means either that the tab was never built or that Qt has already destroyed its widget,
// since the stored QPointer resets itself. Callers use the null to decide whether to build the tab
// or leave it out.
QWidget* WorldDataViewController::tabView(TabIndex tab) const {
  const auto found = _objectViewsArray.find(tab);
  return found == _objectViewsArray.end() ? nullptr : found->second.data();
}

// Every widget gets a parent here, so Qt deletes them with the view and the QPointer members turn
// null by themselves. The order of the addWidget calls is the order on screen from top to bottom.
QWidget* WorldDataViewController::loadView() {
  auto* view = new QWidget;
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  _searchBar = new QWidget(view);
  auto* searchLayout = new QHBoxLayout(_searchBar);
  searchLayout->setContentsMargins(8, 6, 8, 6);
  _searchField = new QLineEdit(_searchBar);
  _searchField->setPlaceholderText(objectDataViewText(QStringLiteral("searchPlaceholder")));
  _searchField->setClearButtonEnabled(true);
  _searchField->setMinimumHeight(44);
  _searchCancelButton = new QPushButton(localizableText("cancel"), _searchBar);
  _searchCancelButton->setFlat(true);
  _searchCancelButton->setMinimumHeight(44);
  searchLayout->addWidget(_searchField, 1);
  searchLayout->addWidget(_searchCancelButton);
  layout->addWidget(_searchBar);

  _selectionCountLabel = new QLabel(view);
  _selectionCountLabel->setFont(TypeScale::font(TypeScale::caption));
  _selectionCountLabel->setAlignment(Qt::AlignCenter);
  _selectionCountLabel->setContentsMargins(8, 4, 8, 0);
  _selectionCountLabel->hide();
  layout->addWidget(_selectionCountLabel);
  _headerView = new HeaderView(view);
  layout->addWidget(_headerView);
  _objectsView = new QStackedWidget(view);
  // Only the stack has a stretch factor, so it takes the height that the search bar, the count and
  // the header give up when they are hidden.
  layout->addWidget(_objectsView, 1);
  _tabBar = new ObjectsTabBar(view);
  layout->addWidget(_tabBar);

  // Only what the user types changes the filter; the text the screen puts there when the bar opens does not.
  QObject::connect(_searchField, &QLineEdit::textEdited, view, [this](const QString& text) { searchBarTextDidChange(text); });
  QObject::connect(_searchField, &QLineEdit::returnPressed, view, [this] { searchBarSearchButtonClicked(); });
  // Qt emits this on Return and also when the field loses the focus, so a clearFocus() elsewhere
  // in this class can run updateSearchState before it returns.
  QObject::connect(_searchField, &QLineEdit::editingFinished, view, [this] { updateSearchState(); });
  QObject::connect(_searchCancelButton, &QPushButton::clicked, view, [this] { searchBarCancelButtonClicked(); });
  return view;
}

void WorldDataViewController::viewDidLoad() {
  _searchBar->setFixedHeight(0);
  _searchBar->hide();
  // shared_from_this() yields a base class pointer, and the delegate interface is a sibling base
  // that a static cast cannot reach from there. The same holds for the other delegates set up in
  // this class.
  _tabBar->delegate = std::dynamic_pointer_cast<ObjectsTabBarDelegate>(shared_from_this());
  _headerView->setFixedHeight(0);
  _headerView->hide();
  _headerView->setDelegate(std::dynamic_pointer_cast<HeaderViewDelegate>(shared_from_this()));
  setUpTabViews();
  // Called directly because tabSelected ignores the tab that is already current, and _currentTab
  // starts out as the objects tab.
  showTabView(TabIndex::objects);
  updateTitle();
  updateFilterIndicator();
}

// Only the list is built up front; showTabView builds the other two on demand. The list is made
// without a parent, and adding it to the stack is what gives it an owner.
void WorldDataViewController::setUpTabViews() {
  auto* list = new ObjectsListView(FilteredObjectsManager::shared(), closedProjectsSelectionManager());
  list->filter = _model.filter();
  list->selectionManager = _model.selectionManager();
  list->setDelegate(std::dynamic_pointer_cast<ListElementSignalDelegate>(shared_from_this()));
  _objectViewsArray[TabIndex::objects] = list;
  _objectsView->addWidget(list);
}

// The filter table follows every change of the filter, each keystroke of a search among them: a screen opened for its
// list, as most are, neither builds it nor keeps it up to date.
void WorldDataViewController::setUpFilterView() {
  auto* filter = new FilterView(weak_from_this(), _model.filter());
  filter->delegate = std::dynamic_pointer_cast<FilterViewDelegate>(shared_from_this());
  _objectViewsArray[TabIndex::filter] = filter;
  _objectsView->addWidget(filter);
}

// The map places a marker for every object the filter lets through: a screen opened for its list, as most are, does
// not pay for them.
void WorldDataViewController::setUpMapView() {
  auto* map = new ObjectsMapView;
  map->filter = _model.filter();
  map->selectionManager = _model.selectionManager();
  map->delegate = std::dynamic_pointer_cast<ObjectsMapViewDelegate>(shared_from_this());
  // The filter and the selection have to be set before this call, which places the markers.
  map->setUp();
  _objectViewsArray[TabIndex::map] = map;
  _objectsView->addWidget(map);
}

// Builds the map or the filter table on the first visit and then brings it to the front. It does
// not change _currentTab: the caller sets that, and must do so before any reload, which works on
// the current tab.
void WorldDataViewController::showTabView(TabIndex tab) {
  if (tab == TabIndex::map && !tabView(tab)) setUpMapView();
  if (tab == TabIndex::filter && !tabView(tab)) setUpFilterView();
  QWidget* shown = tabView(tab);
  if (!shown) return;
  setNavigationButtons(tab);
  _objectsView->setCurrentWidget(shown);
}

void WorldDataViewController::updateTitle() {
  switch (_currentTab) {
    case TabIndex::objects: setTitle(objectDataViewText(QStringLiteral("tabBarObjectIconLabel"))); break;
    case TabIndex::map: setTitle(objectDataViewText(QStringLiteral("tabBarMapIconLabel"))); break;
    case TabIndex::filter: setTitle(objectDataViewText(QStringLiteral("tabBarFilterIconLabel"))); break;
  }
}

// An index that stands for no tab is ignored, and so is a tap on the tab already shown.
void WorldDataViewController::tabSelected(int index) {
  const auto tab = WorldDataViewModel::tabIndex(index);
  if (!tab || *tab == _currentTab) return;
  _currentTab = *tab;
  // A tab made for being shown (the map) has placed its objects as it was made: placing them again would double the
  // wait for the first look at it.
  const bool madeNow = !tabView(*tab);
  // This call creates a missing view, so whether the tab is new has to be found out before it.
  showTabView(*tab);
  // On the first tap on the map the view was missing, so this passes false: the markers stay as
  // placed, and only the shown ids and the header are brought up to date. On the second visit the
  // view exists and the map is reloaded too.
  reloadScreen(!madeNow);
  updateTitle();
}

// Does nothing when the mode is already as asked, so a caller that needs a fresh header in that
// case must reload itself. A real change empties the selection in both directions; an action that
// wants to keep the selection, such as a failed publish, must therefore not call this.
void WorldDataViewController::setMultiSelectionMode(bool on) {
  const auto& selection = _model.selectionManager();
  if (selection->multiSelectionMode() == on) return;
  selection->setMultiSelectionMode(on);
  for (const TabIndex tab : WorldDataViewModel::allTabs) {
    // qobject_cast passes null through, so tabs not built yet are skipped along with views of
    // another kind.
    if (auto* objects = qobject_cast<ObjectViewBase*>(tabView(tab))) objects->setMultiSelectionMode(on);
  }
  if (!selection->selectedIds().isEmpty()) selection->clear();
  updateHeaderButtons();
}

void WorldDataViewController::navBarSelectButtonIsPressed() {
  setMultiSelectionMode(!_model.selectionManager()->multiSelectionMode());
}

// Gives each identifier from the view model its title, icon and tint. The last return has no test
// of its own: an identifier without a branch gets the look of the show-all button. A new
// identifier therefore needs a branch here and another in headerButtonPressed.
HeaderView::HeaderButton WorldDataViewController::headerButton(const QString& identifier) const {
  const auto asset = [](const char* name) { return AssetCatalog::shared()->image(QString::fromLatin1(name)); };
  const bool destructive =
      identifier == WorldDataViewModel::revertIdentifier || identifier == WorldDataViewModel::removeIdentifier;
  const auto button = [&identifier, destructive](const QString& title, const QIcon& image, const QColor& tint) {
    return HeaderView::HeaderButton{title, image, tint, identifier, destructive};
  };
  const QColor favouriteTint = GlobalColor::darkYellow();
  if (identifier == WorldDataViewModel::editIdentifier)
    return button(localizedString(QStringLiteral("editTitle"), QStringLiteral("DataEditor")), asset("edit_icon"),
                  GlobalColor::orangeColor());
  if (identifier == WorldDataViewModel::sendIdentifier)
    return button(objectDataViewText(QStringLiteral("publishTitle")), asset("send_to_server_icon"), GlobalColor::blueColor());
  if (identifier == WorldDataViewModel::mergeIdentifier)
    return button(objectDataViewText(QStringLiteral("mergeTitle")), asset("merge_icon"), GlobalColor::orangeColor());
  if (identifier == WorldDataViewModel::addObjectIdentifier)
    return button(objectDataViewText(QStringLiteral("addNewTitle")), asset("add_file_icon"), GlobalColor::purpleColor());
  if (identifier == WorldDataViewModel::revertIdentifier)
    return button(objectDataViewText(QStringLiteral("revertTitle")), asset("delete_icon"), GlobalColor::redColor());
  if (identifier == WorldDataViewModel::clearIdentifier)
    return button(objectDataViewText(QStringLiteral("clearTitle")), asset("clear_icon"), GlobalColor::purpleColor());
  if (identifier == WorldDataViewModel::removeIdentifier)
    return button(objectDataViewText(QStringLiteral("removeTitle")), asset("delete_icon"), GlobalColor::redColor());
  if (identifier == WorldDataViewModel::favouriteOnIdentifier)
    return button(objectDataViewText(QStringLiteral("favouriteOnTitle")), GlobalIcon::favouriteOn(), favouriteTint);
  if (identifier == WorldDataViewModel::favouriteOffIdentifier)
    return button(objectDataViewText(QStringLiteral("favouriteOffTitle")), GlobalIcon::favouriteOff(), favouriteTint);
  if (identifier == WorldDataViewModel::showFavouritesIdentifier)
    return button(objectDataViewText(QStringLiteral("showFavouritesTitle")), GlobalIcon::favouriteOn(), favouriteTint);
  return button(objectDataViewText(QStringLiteral("showAllTitle")), asset("filter_icon"), GlobalColor::redColor());
}

void WorldDataViewController::updateHeaderButtons() { updateHeaderButtons(SearchBarOnEmptyHeader::close); }

void WorldDataViewController::updateHeaderButtons(SearchBarOnEmptyHeader searchBar) {
  std::vector<HeaderView::HeaderButton> buttons;
  for (const QString& identifier : _model.headerButtonIdentifiers(_currentTab)) buttons.push_back(headerButton(identifier));
  // Equal buttons are left in place instead of being set again. When they differ, the local vector
  // is moved away, which is why the check for emptiness below asks the header and not the vector.
  if (!HeaderView::sameButtons(buttons, _headerView->dataSource())) _headerView->setDataSource(std::move(buttons));
  if (_headerView->dataSource().empty()) {
    hideHeader(searchBar);
  } else {
    showHeader();
  }
  // Comes last because the count is shown only over a visible header, and that has just been
  // settled above.
  updateSelectionCount();
}

// Above the buttons, the header says how many objects they act on.
void WorldDataViewController::updateSelectionCount() {
  // isHidden() tells whether the header itself was hidden, whereas isVisible() would also be false
  // while the whole screen is not yet showing, as when viewWillAppear runs this.
  const bool counting = _model.selectionManager()->multiSelectionMode() && !_headerView->isHidden();
  if (counting) {
    const QString format = objectDataViewText(QStringLiteral("selectedCountFormat"));
    _selectionCountLabel->setText(format.arg(_model.selectedObjectCount()));
  }
  _selectionCountLabel->setVisible(counting);
}

BarButtonItem WorldDataViewController::selectButton() {
  const bool selecting = _model.selectionManager()->multiSelectionMode();
  return {localizableText(selecting ? "deselect" : "select"), {},
          [weak = weak_from_this()] {
            if (const auto self = std::static_pointer_cast<WorldDataViewController>(weak.lock()))
              self->navBarSelectButtonIsPressed();
          },
          {}};
}

BarButtonItem WorldDataViewController::searchButton() {
  // A search in force shows in the accent, as the filter's count does on its tab.
  const bool searching = _model.filter()->searchText().has_value();
  const QIcon icon = AssetCatalog::shared()->image(QStringLiteral("search_icon"));
  return {QString(),
          searching ? QIcon(TemplateImage::tinted(icon, QSize(24, 24), GlobalColor::accentColor())) : icon,
          [weak = weak_from_this()] {
            if (const auto self = std::static_pointer_cast<WorldDataViewController>(weak.lock())) self->onSearchButton();
          },
          localizableText("search")};
}

BarButtonItem WorldDataViewController::resetAllButton() {
  return {localizedString(QStringLiteral("resetAll"), QStringLiteral("Filter")), {},
          [weak = weak_from_this()] {
            if (const auto self = std::static_pointer_cast<WorldDataViewController>(weak.lock())) self->resetAll();
          },
          {}};
}

// The items are made from the selection mode and the search text of this moment and do not follow
// them later. Whoever changes either must come through here again; showHeader and hideHeader do so
// on every header update.
void WorldDataViewController::setNavigationButtons(TabIndex tab) {
  if (tab == TabIndex::filter) {
    setRightBarButtonItems({resetAllButton()});
  } else {
    setRightBarButtonItems({selectButton(), searchButton()});
  }
}

void WorldDataViewController::showNavigationButtons() {
  if (const auto navigation = navigationController()) navigation->setNavigationBarHidden(false);
  setNavigationButtons(_currentTab);
}

void WorldDataViewController::showHeader() {
  setNavigationButtons(_currentTab);
  _headerView->setFixedHeight(headerHeight);
  _headerView->show();
}

// Closing the bar does not end a search: the filter keeps its text, and onSearchButton puts it
// back into the field.
void WorldDataViewController::hideHeader(SearchBarOnEmptyHeader searchBar) {
  setNavigationButtons(_currentTab);
  if (searchBar == SearchBarOnEmptyHeader::close) {
    // If the field has the focus, this can run updateSearchState from within this call. That path
    // asks to keep the bar, so the nested hideHeader skips this block and the two do not call each
    // other endlessly.
    _searchField->clearFocus();
    _searchBar->hide();
    _searchBar->setFixedHeight(0);
  }
  _headerView->hide();
  _headerView->setFixedHeight(0);
}

// Toggles the bar and leaves the filter alone. With a search for "oak" in force, closing the bar
// here still leaves the list filtered by "oak", and the next opening shows "oak" in the field
// again; the cancel button is what ends the search.
void WorldDataViewController::onSearchButton() {
  const bool show = _searchBar->isHidden();
  _searchBar->setVisible(show);
  _searchBar->setFixedHeight(show ? searchBarHeight : 0);
  if (show) {
    _searchField->setText(_model.filter()->searchText().value_or(QString()));
    _searchField->setFocus();
  } else {
    _searchField->clearFocus();
  }
}

void WorldDataViewController::resetAll() { _model.filter()->resetAll(); }

void WorldDataViewController::reloadCurrentTab(bool reloadsData) {
  auto* objects = qobject_cast<ObjectViewBase*>(tabView(_currentTab));
  if (!objects) return;
  if (reloadsData) objects->reloadData();
  // Passed on even when the reload was skipped, because otherwise the model would go on working
  // with the ids of the tab shown before. It must follow the reload, which can change them.
  _model.setShownObjectIds(objects->shownObjectIds());
}

void WorldDataViewController::reloadScreen(bool reloadsTab) {
  // Also guards calls that come before the view is loaded: there is no tab view then, and the
  // header pointers that updateHeaderButtons uses are still null.
  if (!qobject_cast<ObjectViewBase*>(tabView(_currentTab))) return;
  reloadCurrentTab(reloadsTab);
  updateHeaderButtons();
}

// The missing local copies are made first, so that the reload at the end lists them. Observing
// starts only after that, since this reload already covers whatever the copying changed. Selection
// mode does not survive leaving the screen and coming back.
void WorldDataViewController::viewWillAppear(bool /*animated*/) {
  OwnObjectsElements::copyOwnServerObjects();
  const auto self = std::dynamic_pointer_cast<Observer>(shared_from_this());
  _model.selectionManager()->addObserver(selectionObserverId, self);
  WorldLocalData::shared()->addObserver(worldObserverId, self);
  setMultiSelectionMode(false);
  showNavigationButtons();
  reloadScreen();
}

void WorldDataViewController::prepare(const Segue& segue) {
  const auto map = std::dynamic_pointer_cast<FilterMapViewController>(segue.destination);
  // Other segues pass through untouched; the object editor gets its object from the closure
  // registered in create().
  if (segue.identifier != GeneralFilterDataSource::mapSegueIdentifier || !map) return;
  // The map writes the area it shows straight into this screen's filter.
  map->filter = _model.filter();
}

void WorldDataViewController::viewWillDisappear(bool /*animated*/) {
  // The search ends here, while the screen is whole: ended by the focus moving on as the screen hides, its header
  // would be rebuilt under the widget taking the focus.
  _searchField->clearFocus();
  // From here on changes go unnoticed until viewWillAppear registers again and reloads.
  _model.selectionManager()->removeObserver(selectionObserverId);
  WorldLocalData::shared()->removeObserver(worldObserverId);
}

// Gathers the notifications of one turn into a single reaction on the main queue. If the selection
// and then the world change, two closures are queued with both ids in the set: the first finds the
// world id, reloads once, header included, and lowers the flag; the second sees the flag down and
// returns. Changes reported from a child are ignored.
void WorldDataViewController::objectChanged(const std::shared_ptr<Observable>& /*observable*/, const QString& observerId,
                                            bool fromChild) {
  if (fromChild) return;
  _pendingObserverIds.insert(observerId);
  _isInUpdate = true;
  MainQueue::async([weak = weak_from_this()] {
    const auto self = std::static_pointer_cast<WorldDataViewController>(weak.lock());
    if (!self || !self->_isInUpdate) return;
    // The flag and the ids are reset before the reaction, so a change that the reaction itself
    // causes queues a new round instead of being swallowed.
    self->_isInUpdate = false;
    const bool worldChanged = self->_pendingObserverIds.contains(worldObserverId);
    self->_pendingObserverIds.clear();
    if (worldChanged) {
      self->reloadScreen();
    } else {
      self->updateHeaderButtons();
    }
  });
}

void WorldDataViewController::didReceiveMemoryWarning() {
  for (const TabIndex tab : WorldDataViewModel::allTabs) {
    if (auto* objects = qobject_cast<ObjectViewBase*>(tabView(tab))) objects->didReceiveMemoryWarning();
  }
}

// Header actions

void WorldDataViewController::headerButtonPressed(const HeaderView::HeaderButton& button) {
  // Taken once, at the tap: an alert may be answered much later, and its action then works on this
  // list and not on whatever is selected by then.
  const Objects selected = _model.collectSelectedObjects();
  // A button without an identifier becomes an empty string, which is compared like any other
  // identifier below.
  const QString identifier = button.identifier.value_or(QString());
  if (identifier == WorldDataViewModel::editIdentifier) {
    editElements(Elements(selected.begin(), selected.end()));
  } else if (identifier == WorldDataViewModel::sendIdentifier) {
    publishObjects(selected);
  } else if (identifier == WorldDataViewModel::mergeIdentifier) {
    enqueueSequencedAlert(mergeAlertId, [weak = weak_from_this(), selected] {
      const auto self = std::static_pointer_cast<WorldDataViewController>(weak.lock());
      return self ? self->makeMergeAlert(selected) : nullptr;
    });
    scheduleNextSequencedAlert();
  } else if (identifier == WorldDataViewModel::addObjectIdentifier) {
    _adding->offerAddObject();
  } else if (identifier == WorldDataViewModel::clearIdentifier) {
    clearObjects(selected);
  } else if (identifier == WorldDataViewModel::removeIdentifier) {
    removeObjects(selected);
  } else if (identifier == WorldDataViewModel::revertIdentifier) {
    revertObjects(selected);
  } else if (identifier == WorldDataViewModel::favouriteOnIdentifier ||
             identifier == WorldDataViewModel::favouriteOffIdentifier) {
    WorldDataViewModel::setFavourite(selected, identifier == WorldDataViewModel::favouriteOnIdentifier);
    reloadScreen();
    setMultiSelectionMode(false);
  } else if (identifier == WorldDataViewModel::showFavouritesIdentifier) {
    _model.showFavourites();
    reloadScreen();
  } else if (identifier == WorldDataViewModel::showAllIdentifier) {
    // The search text has to go as well as the other filter settings. clearSearch reloads by
    // itself, but showAll changes the filter once more, hence the second reload.
    clearSearch();
    _model.showAll();
    reloadScreen();
  }
}

void WorldDataViewController::publishObjects(const Objects& objects) {
  const Objects kept = WorldDataViewModel::objectsToPublish(objects);
  enqueueSequencedAlert(sendAlertId, [weak = weak_from_this(), kept] {
    return ServerAlertViewControllers::shared()->publishAlert([weak, kept](bool confirmed, std::optional<QString> comment) {
      const auto self = std::static_pointer_cast<WorldDataViewController>(weak.lock());
      // Declining, or confirming without a comment, leaves the selection and the screen as they
      // are. Nothing is published once the screen is gone, unlike the actions that go through
      // confirm.
      if (!self || !confirmed || !comment) return;
      // A failed run keeps the selection, so that the user can try the same objects again.
      if (WorldDataViewModel::publishObjects(kept, *comment) == ServerCommunicationManager::CommitResult::failed) {
        self->showPublishFailure(ObjectDataTabModel::publishFailedText(kept));
      } else {
        self->setMultiSelectionMode(false);
      }
      // Runs after a failure too; reloading does not leave selection mode.
      self->reloadScreen();
    });
  });
  scheduleNextSequencedAlert();
}

void WorldDataViewController::showPublishFailure(const QString& message) {
  // The closure holds the message alone, so the alert can be built without the screen.
  enqueueSequencedAlert(publishFailedAlertId, [message] {
    auto alert = SequencedAlert::alertControllerWithTitle(objectDataViewText(QStringLiteral("publishFailedTitle")),
                                                          message, SequencedAlert::Style::alert);
    alert->addAction(SequencedAlert::Action::create(localizableText("ok"), SequencedAlert::Action::Style::defaultStyle, {}));
    return alert;
  });
  scheduleNextSequencedAlert();
}

std::shared_ptr<SequencedAlert> WorldDataViewController::makeMergeAlert(const Objects& objects) {
  auto alert = SequencedAlert::alertControllerWithTitle(
      localizableText("attention"), objectDataViewText(QStringLiteral("mergeAlertMessage")), SequencedAlert::Style::alert);
  alert->addAction(SequencedAlert::Action::create(localizableText("cancel"), SequencedAlert::Action::Style::cancel, {}));
  alert->addAction(SequencedAlert::Action::create(
      objectDataViewText(QStringLiteral("mergeTitle")), SequencedAlert::Action::Style::defaultStyle,
      [weak = weak_from_this(), objects] {
        // The merge does not need the screen to be alive; only the clean-up after it does. There
        // are three outcomes: success leaves selection mode and reloads, missing files give a
        // notice and keep everything, and any other refusal gives a notice but still leaves
        // selection mode.
        const auto refusal = WorldDataViewModel::mergeObjects(objects);
        if (refusal) ObjectEditorTabBase::queueNotice(WorldDataViewModel::mergeRefusalText(*refusal));
        // The selection stays, so that the same merge is one tap away once the files are here.
        if (refusal && refusal->reason == WorldLocalData::MergeRefusal::Reason::filesMissing) return;
        if (const auto self = std::static_pointer_cast<WorldDataViewController>(weak.lock())) {
          self->setMultiSelectionMode(false);
          self->reloadScreen();
        }
      }));
  return alert;
}

// The alert's id includes the title and the message, so questions with different texts, such as
// clearing and removing, do not share one. The action runs before the check for the screen and so
// takes place even if the screen has gone; a refusal changes nothing and keeps the selection.
void WorldDataViewController::confirm(const QString& titleKey, const QString& messageKey, std::function<void()> action) {
  const QString title = objectDataViewText(titleKey);
  const QString message = objectDataViewText(messageKey);
  enqueueSequencedAlert(QStringLiteral("Message") + title + message, [weak = weak_from_this(), title, message, action] {
    return ServerAlertViewControllers::shared()->confirmationAlert(title, message, [weak, action](bool confirmed) {
      if (!confirmed) return;
      action();
      if (const auto self = std::static_pointer_cast<WorldDataViewController>(weak.lock())) {
        self->setMultiSelectionMode(false);
        self->reloadScreen();
      }
    });
  });
  scheduleNextSequencedAlert();
}

// The selection is narrowed to the objects this action applies to before the question is asked,
// and the closure keeps that copy until the answer. removeObjects and revertObjects follow the
// same pattern, each with its own choice of objects.
void WorldDataViewController::clearObjects(const Objects& objects) {
  const Objects kept = WorldDataViewModel::objectsToClear(objects);
  confirm(QStringLiteral("clearAlertTitle"), QStringLiteral("clearAlertMessage"),
          [kept] { WorldDataViewModel::clearObjects(kept); });
}

void WorldDataViewController::removeObjects(const Objects& objects) {
  const Objects kept = WorldDataViewModel::objectsToRemove(objects);
  confirm(QStringLiteral("removeAlertTitle"), QStringLiteral("removeAlertMessage"),
          [kept] { WorldDataViewModel::removeObjects(kept); });
}

void WorldDataViewController::revertObjects(const Objects& objects) {
  const Objects kept = WorldDataViewModel::objectsToRevert(objects);
  confirm(QStringLiteral("revertAlertTitle"), QStringLiteral("revertAlertMessage"),
          [kept] { WorldDataViewModel::revertObjects(kept); });
}

// Search

void WorldDataViewController::searchBarTextDidChange(const QString& text) {
  // The model must have the new text before the update, which reloads the tab and the header from
  // it.
  _model.setSearchText(text);
  updateSearchState();
}

// Return ends the typing and not the search: the text stays in the filter and the bar stays open.
void WorldDataViewController::searchBarSearchButtonClicked() { _searchField->clearFocus(); }

void WorldDataViewController::searchBarCancelButtonClicked() { clearSearch(); }

// The model is reset first because clearFocus() below can run updateSearchState halfway through,
// and that must no longer find the old text. Clearing the field does not do it for us: a change
// made by code emits no textEdited.
void WorldDataViewController::clearSearch() {
  _model.setSearchText(QString());
  _searchField->clear();
  _searchBar->setFixedHeight(0);
  _searchField->clearFocus();
  _searchBar->hide();
  updateSearchState();
}

void WorldDataViewController::updateSearchState() {
  setNavigationButtons(_currentTab);
  // reloadScreen would not do here: it updates the header in the mode that closes the search bar
  // when no buttons are left, and so could shut the bar while the user is typing in it.
  reloadCurrentTab();
  // The header acts on the selected objects the list shows, which the reload has only now learnt.
  updateHeaderButtons(SearchBarOnEmptyHeader::keep);
  updateFilterIndicator();
}

void WorldDataViewController::updateFilterIndicator() {
  // Set before the reload below, so that the tab bar redraws with the new number.
  _tabBar->numberOfFitersEnabled = WorldDataViewModel::numberOfFiltersEnabled(*_model.filter());
  _tabBar->collectionView()->reloadData();
}

// Reloads no tab. After a change made in the filter table, the list catches up when its tab is
// chosen, because tabSelected reloads a view that already exists.
void WorldDataViewController::filterChanged() {
  updateFilterIndicator();
  // Each keystroke of a search changes the filter; the bar it is typed into stays open, even over an empty
  // header (selection mode with nothing picked).
  updateHeaderButtons(SearchBarOnEmptyHeader::keep);
}

// Opening

void WorldDataViewController::editElements(const Elements& elements) { _elements->editElements(elements); }

void WorldDataViewController::openElements(const Elements& elements) {
  // Copied at each opening because the opener sets this public member only after create() has
  // wired the helper.
  _elements->selectObjectDelegate = selectObjectDelegate;
  _elements->openElements(elements);
}

void WorldDataViewController::cloneElements(const Elements& elements) { _elements->cloneElements(elements); }

void WorldDataViewController::setElementsExpanded(bool expanded, const Elements& elements) {
  _elements->setElementsExpanded(expanded, elements);
}

// Elements that are not an ObservableObject are dropped and the rest keep their order. Given a
// foreign element, then A and B, openElements receives A and B, with A first.
void WorldDataViewController::openObjects(const std::vector<std::shared_ptr<Observable>>& elements) {
  Elements objects;
  for (const auto& element : elements)
    if (auto observable = std::dynamic_pointer_cast<ObservableObject>(element)) objects.push_back(std::move(observable));
  openElements(objects);
}
