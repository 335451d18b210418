/*
 * Leads the user from a choice of what to add, through a prompt for a description, to a new object
 * in the local world. offerAddObject checks the prerequisites and queues the sheet, the chosen
 * action queues the prompt, and the prompt's answer goes to the add method for that kind. Those
 * methods share createObject, which stores the object, reloads the screen and opens the editor;
 * the two place kinds then attach an activator. Sheet and prompt hold this object weakly, so an
 * answer that comes after it is gone has no effect.
 */
#include "ui/ownobjects/OwnObjectsAdding.h"

#include "core/AlertQueue.h"
#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "model/ActivatorLocalData.h"
#include "model/ApproxLocation.h"
#include "model/LocationArea.h"
#include "model/ObjectLocalData.h"
#include "model/UserServerData.h"
#include "model/WorldLocalData.h"
#include "platform/ui/TextLength.h"
#include "sensing/CameraViewInfo.h"
#include "sensing/DevicePositionManager.h"
#include "settings/SettingsManager.h"
#include "ui/objecteditor/ListElementSignalDelegate.h"
#include "ui/objecteditor/ObjectEditorTabBase.h"

#include <cmath>

namespace {

QString addingText(const QString& key) { return localizedString(key, QStringLiteral("ObjectDataView")); }
QString addingGeneralText(const char* key) {
  return localizedString(QString::fromLatin1(key), QStringLiteral("Localizable"));
}

}  // namespace

// The defaults ask the position manager anew at each call, so every use gets the current reading.
// Both functions can be replaced, and an empty one counts as no beacon or no location.
OwnObjectsAdding::OwnObjectsAdding()
    : strongestBeacon([] { return DevicePositionManager::shared()->currentStrongnesSpotBeaconNumber(); }),
      cameraLocation([]() -> std::shared_ptr<const ApproxLocation> {
        const auto view = DevicePositionManager::shared()->lastCameraView();
        return view ? view->location : nullptr;
      }) {}

// Sign-in is tested before the group, so a user who lacks both is told about signing in first.
std::optional<QString> OwnObjectsAdding::missingPrerequisiteKey() {
  const auto settings = SettingsManager::shared();
  const auto userId = settings->userData()->userId();
  if (!userId || userId->isEmpty()) return QStringLiteral("addNeedsSignIn");
  if (!settings->defaultGroupIdForNewObjects()) return QStringLiteral("addNeedsGroup");
  return std::nullopt;
}

void OwnObjectsAdding::offerAddObject() {
  if (const auto missing = missingPrerequisiteKey()) {
    ObjectEditorTabBase::queueNotice(addingText(*missing));
    return;
  }
  // The queue gets a builder, not a finished sheet, so beacon and location are read when the sheet
  // is made. The builder holds this object strongly, which keeps it alive until the queue lets the
  // builder go.
  enqueueSequencedAlert(sheetAlertId, [self = shared_from_this()] { return self->makeAddObjectSheet(); });
  scheduleNextSequencedAlert();
}

// The limit itself is excluded: 9.9 metres is precise, 10.0 is not. An unknown accuracy, given as
// NaN, is never precise.
bool OwnObjectsAdding::isPrecise(const ApproxLocation& location) {
  return !std::isnan(location.horizontalAccuracy) && location.horizontalAccuracy < preciseAccuracy;
}

// The plain object and the cancel action are always offered. The beacon place appears only when a
// beacon is heard, and the geo place only when the camera's location is precise.
std::shared_ptr<SequencedAlert> OwnObjectsAdding::makeAddObjectSheet() {
  auto sheet = SequencedAlert::alertControllerWithTitle(QString(), addingText("addNewObjectAlertSheetMessage"),
                                                        SequencedAlert::Style::actionSheet);
  using Style = SequencedAlert::Action::Style;
  const std::weak_ptr<OwnObjectsAdding> weak = weak_from_this();
  sheet->addAction(SequencedAlert::Action::create(addingText("addNewObject"), Style::defaultStyle, [weak] {
    if (const auto self = weak.lock()) self->requestDescription(Kind::plainObject, std::nullopt, nullptr);
  }));
  if (const auto beacon = strongestBeacon ? strongestBeacon() : std::nullopt) {
    sheet->addAction(SequencedAlert::Action::create(addingText("addNewBeaconPlace"), Style::defaultStyle,
                                                    [weak, number = *beacon] {
                                                      if (const auto self = weak.lock())
                                                        self->requestDescription(Kind::beaconPlace, number, nullptr);
                                                    }));
  }
  const auto location = cameraLocation ? cameraLocation() : nullptr;
  if (location && isPrecise(*location)) {
    // The place is where the camera was when the sheet came up, wherever the device is moved meanwhile.
    const std::shared_ptr<const ApproxLocation> captured = ApproxLocation::create(*location);
    sheet->addAction(SequencedAlert::Action::create(addingText("addNewGeoPlace"), Style::defaultStyle,
                                                    [weak, captured] {
                                                      if (const auto self = weak.lock())
                                                        self->requestDescription(Kind::geoPlace, std::nullopt, captured);
                                                    }));
  }
  sheet->addAction(SequencedAlert::Action::create(addingGeneralText("dismiss"), Style::cancel, {}));
  return sheet;
}

// Carries the kind and its data through the prompt, so that they are still at hand when the user
// answers. The beacon number matters only for a beacon place and the location only for a geo
// place; without a location, a geo place is not created.
void OwnObjectsAdding::requestDescription(Kind kind, std::optional<int> beaconNumber,
                                          std::shared_ptr<const ApproxLocation> location) {
  const std::weak_ptr<OwnObjectsAdding> weak = weak_from_this();
  enqueueSequencedAlert(descriptionAlertId, [weak, kind, beaconNumber, location] {
    return makeRequestDescriptionAlert([weak, kind, beaconNumber, location](bool confirmed, std::optional<QString> text) {
      const auto self = weak.lock();
      if (!self) return;
      switch (kind) {
        case Kind::plainObject: self->addPlainObject(confirmed, text); break;
        case Kind::beaconPlace: self->addBeaconPlace(confirmed, text, beaconNumber.value_or(0)); break;
        case Kind::geoPlace:
          if (location) self->addGeoPlace(confirmed, text, *location);
          break;
      }
    });
  });
  scheduleNextSequencedAlert();
}

// Calls the completion with true and the field's text on add, or with false and no text on cancel.
std::shared_ptr<SequencedAlert> OwnObjectsAdding::makeRequestDescriptionAlert(const DescriptionCompletion& completion) {
  auto alert = SequencedAlert::alertControllerWithTitle(QString(), addingText("requestDescriptionAlertMessage"),
                                                        SequencedAlert::Style::alert);
  using Style = SequencedAlert::Action::Style;
  // The alert will own this action, so a strong pointer back to the alert would form a cycle and
  // neither would be freed.
  const std::weak_ptr<SequencedAlert> weakAlert = alert;
  const auto add = SequencedAlert::Action::create(addingGeneralText("add"), Style::defaultStyle, [completion, weakAlert] {
    const auto held = weakAlert.lock();
    completion(true, held && !held->textFields().empty() ? held->textFields().front()->text() : std::nullopt);
  });
  // The field starts empty, so the action starts disabled; editingChanged turns it on and off as
  // the text grows and shrinks. With a minimum of five, "Door" leaves it off and "Doors" turns it
  // on.
  add->setEnabled(false);
  // The field enables the action of its own prompt, never that of another one.
  const std::weak_ptr<SequencedAlert::Action> weakAdd = add;
  alert->addTextField([weakAdd](SequencedAlert::TextField& field) {
    field.showsClearButton = true;
    field.placeholder = addingText("requestDescriptionAlertTextFieldPlaceholder");
    field.setText(QString());
    field.editingChanged = [weakAdd](const SequencedAlert::TextField& sender) {
      if (const auto action = weakAdd.lock())
        action->setEnabled(TextLength::userPerceived(sender.text().value_or(QString())) >= shortestDescription);
    };
  });
  alert->addAction(SequencedAlert::Action::create(addingGeneralText("cancel"), Style::cancel,
                                                  [completion] { completion(false, std::nullopt); }));
  // Until this line only the local variable owns the action; the field's handler refers to it
  // weakly.
  alert->addAction(add);
  return alert;
}

void OwnObjectsAdding::addPlainObject(bool confirmed, const std::optional<QString>& text) {
  if (!confirmed || !text) return;
  createObject(*text, ObjectData::ObjectClass::undefined);
}

// The object comes first, because the activator takes its creator from it; if no object could be
// created, no activator is made either.
void OwnObjectsAdding::addBeaconPlace(bool confirmed, const std::optional<QString>& text, int beaconNumber) {
  if (!confirmed || !text) return;
  const auto object = createObject(*text, ObjectData::ObjectClass::place);
  if (!object) return;
  const auto activator = ActivatorLocalData::initBeaconActivator(beaconNumber);
  activator->setTagValue(TaggableData::creatorIdKey, object->tagValue(TaggableData::creatorIdKey));
  // Only a precise fix places the beacon: a rough one could put it far from where it hangs.
  const auto location = cameraLocation ? cameraLocation() : nullptr;
  if (location && isPrecise(*location)) {
    activator->setTagValue(ObjectLocalData::objectCoordsTag,
                           LocationArea{location->latitude, location->longitude, beaconPlaceRadius}.tagText());
  }
  addActivator(*object, activator);
}

// Uses the location handed in and doesn't ask the camera again, so walking on while typing doesn't
// move the place.
void OwnObjectsAdding::addGeoPlace(bool confirmed, const std::optional<QString>& text, const ApproxLocation& location) {
  if (!confirmed || !text) return;
  const auto object = createObject(*text, ObjectData::ObjectClass::place);
  if (!object) return;
  const auto activator =
      ActivatorLocalData::initLocationActivator(location.latitude, location.longitude, geoPlaceRadius, false);
  activator->setTagValue(TaggableData::creatorIdKey, object->tagValue(TaggableData::creatorIdKey));
  addActivator(*object, activator);
}

void OwnObjectsAdding::addActivator(ObjectLocalData& object, const std::shared_ptr<ActivatorLocalData>& activator) {
  object.addNewActivator(activator);
}

std::shared_ptr<ObjectLocalData> OwnObjectsAdding::createObject(const QString& description,
                                                               ObjectData::ObjectClass objectClass) {
  const auto settings = SettingsManager::shared();
  const auto userId = settings->userData()->userId();
  const auto groupId = settings->defaultGroupIdForNewObjects();
  // The prerequisites are tested again, since sign-in or the default group may have changed while
  // the prompt was open.
  if (!userId || userId->isEmpty() || !groupId) return nullptr;
  const auto object = ObjectLocalData::create(objectClass);
  // The presets are copied first, so that the creator, description and group set below win over
  // the same tags in the presets.
  object->copyTags(*settings->recordingPresets());
  object->setTagValue(TaggableData::creatorIdKey, *userId);
  object->setTagValue(TaggableData::descriptionKey, description);
  object->setTagValue(ObjectData::userGroupIdTag, *groupId);
  const auto world = WorldLocalData::shared();
  // The object enters the world only once its tags are set, so nothing that reads the world finds
  // it half filled.
  world->performChanges(true, false, [&] { world->addObject(object); });
  // The screen reloads after the world change, so the rebuilt list can take in the new object
  // before the editor opens over it. Both the callback and the editor are optional.
  if (reloadScreen) reloadScreen();
  if (const auto screen = editor.lock()) screen->editElements({object});
  return object;
}
