/*
 * Shows the own-content switch and the planned places in a two-section table. The list itself
 * lives in SettingsManager and is read afresh for each count and cell, with one extra row after
 * the last place for adding. Editing runs from openEditor through the segue and prepare to the
 * editor, and comes back in plannedPlaceEditingFinished. Removal waits for the answer to a queued
 * alert, so it looks the place up again before erasing it.
 */
#include "ui/settings/DownloadsViewController.h"

#include "core/AlertQueue.h"
#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "model/TaggableData.h"
#include "platform/ui/AssetCatalog.h"
#include "platform/ui/GlobalColor.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "server/DownloadsManager.h"
#include "settings/PlannedPlaceData.h"
#include "settings/SettingsManager.h"
#include "ui/components/EnableCell.h"
#include "ui/components/ServerAlertViewControllers.h"
#include "ui/settings/FilterHeaderView.h"
#include "ui/settings/GeneralInfoCell.h"
#include "ui/settings/PlannedPlaceViewController.h"

#include <QLabel>

#include <algorithm>

namespace {

const QString downloadsSettingsTable = QStringLiteral("Settings");
const QString placeCellIdentifier = QStringLiteral("cell");
const QString downloadsHeaderIdentifier = QStringLiteral("DownloadsHeader");

QString downloadsText(const char* key) { return localizedString(QString::fromLatin1(key), downloadsSettingsTable); }

}  // namespace

// The constructor is protected, so std::make_shared cannot reach it. Creating the screen here also
// makes sure a shared_ptr owns it, which shared_from_this needs in weakSelf and prepare.
std::shared_ptr<DownloadsViewController> DownloadsViewController::create() {
  auto screen = std::shared_ptr<DownloadsViewController>(new DownloadsViewController());
  screen->registerSegue(editSegueIdentifier, Segue::Kind::push, [] { return PlannedPlaceViewController::create(); });
  return screen;
}

QWidget* DownloadsViewController::loadView() {
  _tableView = new TableView;
  // The factories must produce the types that cellForRow and viewForHeader cast to under the same
  // identifiers, because those static casts are unchecked.
  _tableView->registerCell(placeCellIdentifier, [] { return new GeneralInfoCell; });
  _tableView->registerCell(EnableCell::identifier(), [] { return new EnableCell; });
  _tableView->registerHeaderFooterView(downloadsHeaderIdentifier, [] { return new FilterHeaderView; });
  _tableView->setDataSource(this);
  _tableView->setDelegate(this);
  return _tableView;
}

// Switch and places are stored outside the screen and may have changed while it was away.
void DownloadsViewController::viewWillAppear(bool /*animated*/) { _tableView->reloadData(); }

std::weak_ptr<DownloadsViewController> DownloadsViewController::weakSelf() {
  return std::static_pointer_cast<DownloadsViewController>(shared_from_this());
}

int DownloadsViewController::placeCount() const {
  return static_cast<int>(SettingsManager::shared()->plannedPlaces().size());
}

int DownloadsViewController::numberOfSections(TableView& /*table*/) const { return 2; }

int DownloadsViewController::numberOfRows(TableView& /*table*/, int section) const {
  if (section == static_cast<int>(Section::myContent)) return 1;
  // The extra row adds a place: with three places, rows 0 to 2 show them and row 3 is the add row.
  if (section == static_cast<int>(Section::plannedPlaces)) return placeCount() + 1;
  return 0;
}

bool DownloadsViewController::hasHeader(TableView& /*table*/, int /*section*/) const { return true; }

ReusableView* DownloadsViewController::viewForHeader(TableView& table, int section) {
  auto* header = static_cast<FilterHeaderView*>(table.dequeueReusableHeaderFooterView(downloadsHeaderIdentifier));
  header->textLabel()->setText(downloadsText(section == 0 ? "myContentSectionTitle" : "plannedPlacesSectionTitle"));
  return header;
}

TableViewCell* DownloadsViewController::cellForRow(TableView& table, const IndexPath& indexPath) {
  if (indexPath.section == static_cast<int>(Section::myContent)) {
    auto* cell = static_cast<EnableCell*>(table.dequeueReusableCell(EnableCell::identifier(), indexPath));
    cell->textLabel()->setText(downloadsText("showAllMyObjectsTitle"));
    // Setting the switch from the stored value must not look like the user flipping it, so its
    // signals are held back until this method returns.
    const QSignalBlocker blocker(cell->enableSwitch());
    cell->enableSwitch()->setChecked(SettingsManager::shared()->isShowMyObjectsEnabled());
    cell->setHandler(&DownloadsViewController::showAllMyObjectsChanged);
    return cell;
  }
  auto* cell = static_cast<GeneralInfoCell*>(table.dequeueReusableCell(placeCellIdentifier, indexPath));
  const auto& places = SettingsManager::shared()->plannedPlaces();
  if (indexPath.row < placeCount()) {
    cell->titleLabel()->setText(places[static_cast<size_t>(indexPath.row)]->description());
    // Cells are reused, so an icon left over from the add row has to be cleared.
    cell->setAvatar(QPixmap());
  } else {
    cell->titleLabel()->setText(downloadsText("addNewPlannedPlace"));
    cell->setAvatar(AssetCatalog::shared()->image(QStringLiteral("add_file_icon")).pixmap(24, 24));
  }
  return cell;
}

bool DownloadsViewController::showAllMyObjectsChanged(bool on) {
  // Stored before the lists are updated. The result is read back from the settings, so the caller
  // learns the stored state and not just the requested one.
  SettingsManager::shared()->setShowMyObjectsEnabled(on);
  DownloadsManager::shared()->updateObjectLists();
  return SettingsManager::shared()->isShowMyObjectsEnabled();
}

void DownloadsViewController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  selectRow(indexPath.section, indexPath.row);
  table.selectRow(std::nullopt);
}

void DownloadsViewController::selectRow(int section, int row) {
  // The switch row opens nothing, as its switch has a handler of its own.
  if (section != static_cast<int>(Section::plannedPlaces) || row < 0) return;
  if (row < placeCount()) {
    editPlace(row);
  } else {
    // The new place is not in the settings yet; plannedPlaceEditingFinished adds it once it has a
    // location.
    openEditor(makeNewPlace(), true);
  }
}

std::shared_ptr<PlannedPlaceData> DownloadsViewController::makeNewPlace() {
  auto place = PlannedPlaceData::create();
  place->setTargetTypes({TaggableData::rawValue(TaggableData::TargetType::ios)});
  place->setEnabledOnly(true);
  // One reading of the clock serves both bounds, so the window is exactly 604800 seconds, 7 times
  // 86400. In UTC a daylight saving change cannot alter that.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  place->setMinActivationTime(now);
  place->setMaxActivationTime(now.addSecs(newPlaceWindowSeconds));
  return place;
}

void DownloadsViewController::editPlace(int row) {
  const auto& places = SettingsManager::shared()->plannedPlaces();
  // Checked again because the edit action passes a row that may have gone since the action was
  // built.
  if (row < 0 || row >= placeCount()) return;
  openEditor(places[static_cast<size_t>(row)], false);
}

void DownloadsViewController::openEditor(std::shared_ptr<PlannedPlaceData> place, bool isNew) {
  // Both fields must be set before the segue starts, since prepare reads the place from here and
  // the end of editing reads the flag.
  _editedPlannedPlace = std::move(place);
  _isEditedNewPlace = isNew;
  performSegue(editSegueIdentifier);
}

void DownloadsViewController::prepare(const Segue& segue) {
  const auto editor = std::dynamic_pointer_cast<PlannedPlaceViewController>(segue.destination);
  if (segue.identifier != editSegueIdentifier || !editor) return;
  // The editor receives the place itself, not a copy made here.
  editor->plannedPlace = _editedPlannedPlace;
  editor->delegate = std::dynamic_pointer_cast<PlannedPlaceViewControllerDelegate>(shared_from_this());
}

std::vector<TableRowAction> DownloadsViewController::leadingActions(TableView& /*table*/, const IndexPath& indexPath) {
  if (!isPlaceRow(indexPath)) return {};
  // The action holds the screen weakly, so it neither keeps it alive nor calls it after its
  // destruction.
  return {{localizedString(QStringLiteral("editTitle"), QStringLiteral("ObjectDataView")), TableRowAction::Style::normal,
           [weak = weakSelf()](const IndexPath& path) {
             if (const auto screen = weak.lock()) screen->editPlace(path.row);
           },
           GlobalColor::orangeColor()}};
}

std::vector<TableRowAction> DownloadsViewController::trailingActions(TableView& /*table*/, const IndexPath& indexPath) {
  if (!isPlaceRow(indexPath)) return {};
  // The empty callback is there because confirmPlannedPlaceRemoval calls its completion without
  // testing it.
  return {{localizedString(QStringLiteral("removeTitle"), QStringLiteral("ObjectDataView")),
           TableRowAction::Style::destructive, [weak = weakSelf()](const IndexPath& path) {
             if (const auto screen = weak.lock()) screen->confirmPlannedPlaceRemoval(path.row, [](bool) {});
           }}};
}

// Leaves out the add row, which therefore gets neither an edit nor a remove action.
bool DownloadsViewController::isPlaceRow(const IndexPath& indexPath) const {
  return indexPath.section == static_cast<int>(Section::plannedPlaces) && indexPath.row >= 0 &&
         indexPath.row < placeCount();
}

// A row out of range or a question already waiting answers false at once; otherwise the completion
// runs when the user has answered.
void DownloadsViewController::confirmPlannedPlaceRemoval(int row, std::function<void(bool removed)> completion) {
  if (row < 0 || row >= placeCount()) {
    completion(false);
    return;
  }
  // The place itself is remembered, not its row: the list may change before the user answers.
  const std::weak_ptr<PlannedPlaceData> place = SettingsManager::shared()->plannedPlaces()[static_cast<size_t>(row)];
  const QString title = downloadsText("removePlannedPlaceAlertTitle");
  const QString message = downloadsText("removePlannedPlaceAlertMessage");
  // The key holds no part of the place, so only one removal question can wait at a time, even when
  // the second request is for another row.
  const QString key = QStringLiteral("Message") + title + message;
  if (AlertQueue::sequenced().isPending(key)) {
    completion(false);
    scheduleNextSequencedAlert();
    return;
  }
  const std::weak_ptr<ViewController> weakSelf = weak_from_this();
  // Asked from another thread, the alert is built after this call has returned: it keeps copies.
  enqueueSequencedAlert(key, [title, message, place, weakSelf, completion] {
    return ServerAlertViewControllers::shared()->confirmationAlert(title, message, [place, weakSelf, completion](bool ok) {
      // The list is fetched and searched anew, so a place that has moved from row 2 to row 1 in
      // the meantime is still the one erased.
      auto& places = SettingsManager::shared()->plannedPlaces();
      const auto held = place.lock();
      const auto found = std::find(places.begin(), places.end(), held);
      // Needs a yes, a place that still exists and one that is still listed. Testing held also
      // rules out a match on a null pointer.
      const bool removed = ok && held && found != places.end();
      if (removed) {
        places.erase(found);
        SettingsManager::shared()->noteChange();
      }
      // The screen may be gone by now. The removal and the completion do not depend on it; only
      // the reload does.
      if (const auto screen = std::static_pointer_cast<DownloadsViewController>(weakSelf.lock()); screen && screen->_tableView)
        screen->_tableView->reloadData();
      completion(removed);
    });
  });
  scheduleNextSequencedAlert();
}

void DownloadsViewController::plannedPlaceEditingFinished() {
  // The place edited, or the one added below.
  SettingsManager::shared()->noteChange();
  // An existing place is already in the list, so only a new one is handled here.
  if (_editedPlannedPlace && _isEditedNewPlace) {
    if (_editedPlannedPlace->locationArea()) {
      SettingsManager::shared()->plannedPlaces().push_back(_editedPlannedPlace);
    } else {
      // What the user typed and chose is lost: say why, instead of dropping it silently.
      enqueueSequencedAlert(missingLocationAlertId, [] { return makeMissingLocationAlert(); });
      scheduleNextSequencedAlert();
    }
    // Cleared whether or not the place was accepted, so a second call cannot add it twice.
    _isEditedNewPlace = false;
    _editedPlannedPlace.reset();
  }
  // The table is null until loadView has run.
  if (_tableView) _tableView->reloadData();
}

// Static, so the queued builder captures nothing and works without the screen.
std::shared_ptr<SequencedAlert> DownloadsViewController::makeMissingLocationAlert() {
  auto alert = SequencedAlert::alertControllerWithTitle(downloadsText("plannedPlaceWithoutLocationTitle"),
                                                        downloadsText("plannedPlaceWithoutLocationMessage"),
                                                        SequencedAlert::Style::alert);
  alert->addAction(SequencedAlert::Action::create(localizedString(QStringLiteral("ok"), QStringLiteral("Localizable")),
                                                  SequencedAlert::Action::Style::defaultStyle, {}));
  return alert;
}
