/*
 * Edits a planned place through a description field above a filter table, both working on the
 * shared plannedPlace. Each appearance hands the place to the table's data source and registers
 * this screen as its observer, so later changes to the place refresh the table through
 * objectChanged. Typed text stays in the field until return is pressed or the screen has left the
 * navigation stack; only then is it written to the place and the delegate told.
 */
#include "ui/settings/PlannedPlaceViewController.h"

#include "core/Localization.h"
#include "platform/ui/NavigationController.h"
#include "settings/PlannedPlaceData.h"
#include "ui/map/FilterMapViewController.h"
#include "ui/settings/GeneralFilterDataSource.h"
#include "ui/settings/GeneralFilterTableView.h"
#include "ui/settings/PlannedPlaceViewControllerDelegate.h"
#include "ui/tageditor/ObserverRegistration.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

std::shared_ptr<PlannedPlaceViewController> PlannedPlaceViewController::create() {
  auto editor = std::shared_ptr<PlannedPlaceViewController>(new PlannedPlaceViewController());
  editor->registerSegue(GeneralFilterDataSource::mapSegueIdentifier, Segue::Kind::push,
                        [] { return FilterMapViewController::create(); });
  return editor;
}

PlannedPlaceViewController::~PlannedPlaceViewController() {
  // The lock yields nothing once the place is gone, and then there is no registration left to take
  // back.
  if (const auto place = _observedPlace.lock()) ObserverRegistration::removeIfHeldBy(*place, observerId, this);
}

QWidget* PlannedPlaceViewController::loadView() {
  auto* view = new QWidget;
  _descriptionLabel = new QLabel(localizedString(QStringLiteral("plannedPlaceDescriptionLabel"), QStringLiteral("Settings")));
  _descriptionText = new QLineEdit;
  _descriptionText->setPlaceholderText(
      localizedString(QStringLiteral("plannedPlaceDescriptionPlaceholder"), QStringLiteral("Settings")));
  _descriptionText->setClearButtonEnabled(true);
  _descriptionText->setMinimumHeight(44);
  _tableDataSource = GeneralFilterDataSource::create(weak_from_this(), true);
  _tableView = new GeneralFilterTableView(_tableDataSource);
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(0, 8, 0, 0);
  layout->setSpacing(4);
  auto* field = new QVBoxLayout;
  field->setContentsMargins(16, 0, 16, 8);
  field->addWidget(_descriptionLabel);
  field->addWidget(_descriptionText);
  layout->addLayout(field);
  layout->addWidget(_tableView, 1);
  return view;
}

void PlannedPlaceViewController::viewDidLoad() { setupTable(); }

void PlannedPlaceViewController::setupTable() {
  // textEdited fires for the user's typing but not for setText, so filling the field in
  // viewWillAppear does not count as unstored text.
  QObject::connect(_descriptionText, &QLineEdit::textEdited, _descriptionText, [this] { _hasUnstoredText = true; });
  QObject::connect(_descriptionText, &QLineEdit::returnPressed, _descriptionText, [this] { textFieldShouldReturn(); });
}

void PlannedPlaceViewController::viewWillAppear(bool /*animated*/) {
  _tableDataSource->setFilter(plannedPlace);
  _tableDataSource->updateSections();
  if (plannedPlace) {
    plannedPlace->addObserver(observerId, std::dynamic_pointer_cast<Observer>(shared_from_this()));
    _observedPlace = plannedPlace;
  }
  // This also runs on the way back from the map, where replacing the text would lose what was
  // typed but not yet stored.
  if (!_hasUnstoredText) _descriptionText->setText(plannedPlace ? plannedPlace->description() : QString());
  _tableView->reloadData();
}

void PlannedPlaceViewController::viewDidDisappear(bool /*animated*/) {
  // Pushing the map hides this screen too, but it is then still in the stack and editing goes on;
  // only a screen taken off the stack finishes.
  if (!isInNavigationStack()) leave();
}

bool PlannedPlaceViewController::isInNavigationStack() const {
  const auto navigation = navigationController();
  if (!navigation) return false;
  const auto& stack = navigation->viewControllers();
  return std::find(stack.begin(), stack.end(), shared_from_this()) != stack.end();
}

void PlannedPlaceViewController::leave() {
  // Unregistering comes before storing, so a change notification from the storing no longer
  // reaches this table. The delegate hears of a changed description first and of the end of
  // editing last.
  if (plannedPlace) ObserverRegistration::removeIfHeldBy(*plannedPlace, observerId, this);
  storeDescription();
  if (const auto listener = delegate.lock()) listener->plannedPlaceEditingFinished();
}

void PlannedPlaceViewController::textFieldShouldReturn() {
  _descriptionText->clearFocus();
  storeDescription();
}

// An empty field falls back to the place's location name, or to defaultDescription without one:
// with the location name "Park" the description becomes "Park". An unchanged text returns before
// marking the place, so leaving right after pressing return does not report the same change twice.
void PlannedPlaceViewController::storeDescription() {
  if (!plannedPlace) return;
  _hasUnstoredText = false;
  QString candidate = _descriptionText ? _descriptionText->text() : QString();
  if (candidate.isEmpty()) candidate = plannedPlace->locationName().value_or(defaultDescription);
  if (candidate == plannedPlace->description()) return;
  plannedPlace->setDescription(candidate);
  plannedPlace->markChanged(false, true);
  if (const auto listener = delegate.lock()) listener->plannedPlaceChanged();
}

void PlannedPlaceViewController::prepare(const Segue& segue) {
  const auto map = std::dynamic_pointer_cast<FilterMapViewController>(segue.destination);
  if (segue.identifier != GeneralFilterDataSource::mapSegueIdentifier || !map) return;
  // The map writes the area it shows straight into the place.
  map->filter = plannedPlace;
}

void PlannedPlaceViewController::objectChanged(const std::shared_ptr<Observable>& /*observable*/,
                                              const QString& /*id*/, bool /*fromChild*/) {
  // The data source exists only once loadView has run; before that there is no table to refresh.
  if (!_tableDataSource) return;
  _tableDataSource->updateContentGroups();
  _tableView->reloadData();
}
