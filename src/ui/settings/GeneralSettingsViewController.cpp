/*
 * Shows the settings table and runs the account, group and sandbox dialogs that start from it.
 * Small methods decide on sections, rows and rights, and the table callbacks consult them; rows
 * come from the shared settings, the user data and a snapshot of the group ids taken by
 * reloadGroups. A tap or swipe enqueues an alert, its OK sends a request or applies the change,
 * and a static method handles a request's answer. Closures hold the screen weakly, so an alert or
 * answer that outlives it leaves it alone. While visible, the screen observes the user data and
 * the groups.
 */
#include "ui/settings/GeneralSettingsViewController.h"

#include "core/AlertQueue.h"
#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "model/UserGroupServerData.h"
#include "model/WorldServerData.h"
#include "platform/app/Log.h"
#include "platform/app/UrlOpener.h"
#include "platform/ui/AssetCatalog.h"
#include "platform/ui/GlobalColor.h"
#include "platform/ui/GlobalIcon.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextLength.h"
#include "playback/MainPreviewManager.h"
#include "server/ServerCommunicationManager.h"
#include "server/ServerDataRequest.h"
#include "settings/SettingsManager.h"
#include "ui/components/BrowserViewController.h"
#include "ui/components/EnableCell.h"
#include "ui/components/TextExtensions.h"
#include "ui/settings/FilterHeaderView.h"
#include "ui/settings/GeneralInfoCell.h"
#include "ui/settings/InvitationAddress.h"
#include "ui/tageditor/ObserverRegistration.h"

#include <QLabel>
#include <QPixmap>

namespace {

using Section = GeneralSettingsViewController::Section;

const QString generalSettingsTable = QStringLiteral("Settings");
// The three identifiers are registered for the same cell class; separate names keep the user row,
// with its larger picture and own height, apart from the group rows and the plain ones.
const QString infoCellIdentifier = QStringLiteral("cell");
const QString userCellIdentifier = QStringLiteral("userCell");
const QString groupCellIdentifier = QStringLiteral("groupCell");
const QString generalHeaderIdentifier = QStringLiteral("GeneralSettingsHeader");
// Texts shorter than this do not enable an alert's OK.
constexpr int minimumFieldLength = 5;

// The key doubles as a lookup name, so it must exist in the settings table; texts shared with the
// rest of the program are looked up through generalLocalizableText instead.
QString generalText(const char* key) { return localizedString(QString::fromLatin1(key), generalSettingsTable); }
QString generalLocalizableText(const char* key) { return localizedString(QString::fromLatin1(key), QStringLiteral("Localizable")); }

// Without a handler the button just closes the alert, which is what the alerts that only report
// something use.
std::shared_ptr<SequencedAlert::Action> okAction(SequencedAlert::Action::Handler handler = {}) {
  return SequencedAlert::Action::create(generalLocalizableText("ok"), SequencedAlert::Action::Style::defaultStyle,
                                        std::move(handler));
}

std::shared_ptr<SequencedAlert::Action> cancelAction() {
  return SequencedAlert::Action::create(generalLocalizableText("cancel"), SequencedAlert::Action::Style::cancel, {});
}

// A present user id is the single sign of being signed in; the user row's look, its height and the
// choice between login and logout all rest on it.
bool isSignedIn() { return SettingsManager::shared()->userData()->userId().has_value(); }

// The fields of one alert with two texts and the OK they enable.
struct TwoFieldAlert {
  // The alert owns its fields, so they are held weakly here and go away together with it.
  std::shared_ptr<SequencedAlert> alert;
  std::weak_ptr<SequencedAlert::TextField> first;
  std::weak_ptr<SequencedAlert::TextField> second;
};

// An address typed with a blank after it (autocomplete, a paste) is the address: the server would refuse it as typed.
std::optional<QString> addressText(const std::weak_ptr<SequencedAlert::TextField>& field) {
  // No value means that the field is gone or has no text at all. A text of blanks alone is
  // different: it gives an empty string, which the field checks then have to refuse.
  const auto held = field.lock();
  if (!held || !held->text()) return std::nullopt;
  return held->text()->trimmed();
}

// Unlike an address, this text is passed on exactly as typed: it may be a password, where a blank
// at either end counts.
std::optional<QString> plainText(const std::weak_ptr<SequencedAlert::TextField>& field) {
  const auto held = field.lock();
  return held ? held->text() : std::nullopt;
}

// Whether a field's text lets the OK go; where it does not, the line under the field may say why.
struct FieldVerdict {
  // Refused by default, so a field that no longer exists keeps the OK disabled.
  bool accepted = false;
  QString hint;
};
using FieldCheck = std::function<FieldVerdict(const QString& text)>;

// The limit itself is enough: "abcd" with 4 is refused, "abcde" with 5 is accepted. The hint stays
// empty, so a field that uses this check alone never explains itself.
FieldVerdict longEnough(const QString& text) { return {TextLength::userPerceived(text) >= minimumFieldLength, {}}; }

// The first field takes an e-mail address, read without the blanks around it. The OK runs with both texts; it is
// enabled only while both fields accept their texts (by default, while both are long enough).
TwoFieldAlert makeTwoFieldAlert(const QString& title, const std::function<void(SequencedAlert::TextField&)>& first,
                                const std::function<void(SequencedAlert::TextField&)>& second,
                                const std::function<void(const QString&, const QString&)>& confirmed,
                                const FieldCheck& checkFirst = longEnough, const FieldCheck& checkSecond = longEnough) {
  // Each field is fetched with back() straight after it was added, so the order of these calls
  // matters: the first must be read before the second is appended.
  TwoFieldAlert made{SequencedAlert::alertControllerWithTitle(title, QString(), SequencedAlert::Style::alert), {}, {}};
  made.alert->addTextField(first);
  made.first = made.alert->textFields().back();
  made.alert->addTextField(second);
  made.second = made.alert->textFields().back();
  made.alert->addAction(cancelAction());
  // The closures below end up inside the alert's own fields and action. Capturing those strongly
  // would form a cycle that keeps the alert alive after it closed.
  const auto firstField = made.first;
  const auto secondField = made.second;
  auto ok = okAction([firstField, secondField, confirmed] {
    const auto address = addressText(firstField);
    const auto text = plainText(secondField);
    // Confirming needs both texts, so a field that is gone by now means that nothing is sent.
    if (!address || !text) return;
    confirmed(*address, *text);
  });
  // The check runs on edits only, so the starting state has to be set by hand; without this an
  // untouched alert could be confirmed.
  ok->setEnabled(false);
  const std::weak_ptr<SequencedAlert::Action> weakOk = ok;
  // One check serves both fields, because the OK depends on the two together: editing either one
  // judges both again. The field passed in is therefore ignored.
  const auto verify = [firstField, secondField, weakOk, checkFirst, checkSecond](const SequencedAlert::TextField&) {
    const auto one = firstField.lock();
    const auto two = secondField.lock();
    const auto action = weakOk.lock();
    if (!action) return;
    // The first text is judged in its trimmed form, the same form that is confirmed later, so
    // blanks cannot help a short text over the limit: "abc  " counts as 3 and not as 5.
    const FieldVerdict firstVerdict = one ? checkFirst(addressText(firstField).value_or(QString())) : FieldVerdict{};
    const FieldVerdict secondVerdict = two ? checkSecond(two->text().value_or(QString())) : FieldVerdict{};
    // Hints are written on each edit, also when empty, so that an old complaint disappears once
    // the text is accepted.
    if (one) one->setHint(firstVerdict.hint);
    if (two) two->setHint(secondVerdict.hint);
    action->setEnabled(firstVerdict.accepted && secondVerdict.accepted);
  };
  // Both fields must have been added before this loop, otherwise one of them would not trigger the
  // check.
  for (const auto& field : made.alert->textFields()) field->editingChanged = verify;
  made.alert->addAction(ok);
  return made;
}

// An invitation goes only to what can be an address, and says why it cannot go yet.
FieldVerdict invitationAddress(const QString& text) {
  // Acceptance and hint come from the same answer, so the line under the field cannot contradict
  // the state of the OK.
  const auto problem = InvitationAddress::problem(text);
  return {problem == InvitationAddress::Problem::none, InvitationAddress::hint(problem)};
}

// An untouched or emptied field is refused silently, while a started one gets the hint: "" shows
// nothing, "why" is told that it is too short, and a text of 5 clears the hint.
FieldVerdict invitationReason(const QString& text) {
  FieldVerdict verdict = longEnough(text);
  if (!verdict.accepted && !text.isEmpty()) verdict.hint = generalText("inviteReasonTooShort");
  return verdict;
}

void configureEmailField(SequencedAlert::TextField& field) {
  field.showsClearButton = true;
  field.placeholder = generalText("userEmailPlaceholder");
  field.setText(QString());
}

// The key names the kind of alert and the builder makes it when its turn comes. A builder may
// answer null, which the callers use when their screen has gone in the meantime.
void enqueue(const QString& key, const std::function<std::shared_ptr<SequencedAlert>()>& builder) {
  // Built at once on the main thread, later when asked from another: the builder goes along as a copy.
  enqueueSequencedAlert(key, [builder] { return builder(); });
  scheduleNextSequencedAlert();
}

}  // namespace

std::shared_ptr<GeneralSettingsViewController> GeneralSettingsViewController::create(
    std::shared_ptr<DataRequestProtocol> request) {
  // The screen must live in a shared pointer from the start, since weakSelf and the observer
  // registration call shared_from_this.
  auto screen = std::shared_ptr<GeneralSettingsViewController>(new GeneralSettingsViewController(std::move(request)));
  screen->registerSegue(browserSegueIdentifier, Segue::Kind::push, [] { return BrowserViewController::create(); });
  return screen;
}

GeneralSettingsViewController::GeneralSettingsViewController(std::shared_ptr<DataRequestProtocol> request)
    : _dataRequest(std::move(request)) {}

GeneralSettingsViewController::~GeneralSettingsViewController() {
  // Also needed here, because a screen can be destroyed without having been told that it
  // disappears; the second call after a normal disappearance finds its registrations already
  // removed.
  stopObserving();
  Log::print(QStringLiteral("*** deinit advanced settings ***"));
}

std::weak_ptr<GeneralSettingsViewController> GeneralSettingsViewController::weakSelf() {
  // shared_from_this returns the base type, hence the cast. It throws when no shared pointer owns
  // the screen, so this must not be called from the constructor or the destructor.
  return std::static_pointer_cast<GeneralSettingsViewController>(shared_from_this());
}

// A request object passed to create is used as it is; otherwise the server one is made on first
// use, so merely opening the settings creates none.
DataRequestProtocol& GeneralSettingsViewController::dataRequest() {
  if (!_dataRequest) _dataRequest = ServerDataRequest::create();
  return *_dataRequest;
}

QWidget* GeneralSettingsViewController::loadView() {
  _tableView = new TableView;
  // One factory serves the three identifiers, since the rows differ in how they are filled and not
  // in their class.
  for (const QString& identifier : {infoCellIdentifier, userCellIdentifier, groupCellIdentifier})
    _tableView->registerCell(identifier, [] { return new GeneralInfoCell; });
  _tableView->registerCell(EnableCell::identifier(), [] { return new EnableCell; });
  _tableView->registerHeaderFooterView(generalHeaderIdentifier, [] { return new FilterHeaderView; });
  _tableView->setDataSource(this);
  _tableView->setDelegate(this);
  return _tableView;
}

void GeneralSettingsViewController::viewWillAppear(bool /*animated*/) {
  // Changes made while the screen was not observing are picked up here, before the registrations
  // start to report new ones.
  reloadGroups();
  // The same id is used on both objects, and stopObserving must name that id again to find the
  // registrations.
  const auto self = std::dynamic_pointer_cast<Observer>(shared_from_this());
  SettingsManager::shared()->userData()->addObserver(observerId, self);
  WorldServerData::shared()->groups()->addObserver(observerId, self);
}

void GeneralSettingsViewController::viewWillDisappear(bool /*animated*/) {
  stopObserving();
  // Checks the member instead of calling dataRequest(), which would create a request object just
  // to cancel nothing.
  if (_dataRequest) _dataRequest->cancelRequests();
}

// Hands over the plain this pointer, because the destructor calls it too and shared_from_this no
// longer works there. Passing this along with the id ties the removal to this screen's own
// registration, so that one made by a newer screen under the same id stays.
void GeneralSettingsViewController::stopObserving() {
  ObserverRegistration::removeIfHeldBy(*SettingsManager::shared()->userData(), observerId, this);
  ObserverRegistration::removeIfHeldBy(*WorldServerData::shared()->groups(), observerId, this);
}

// Whichever of the two observed objects changed, the whole table is rebuilt, so the arguments are
// not needed.
void GeneralSettingsViewController::objectChanged(const std::shared_ptr<Observable>& /*observable*/,
                                                 const QString& /*id*/, bool /*fromChild*/) {
  reloadGroups();
}

// The ids are copied so that the row count and the rows built afterwards agree until the next
// reload, even if the user data changes in between. The table is null until loadView has run, and
// then only the ids are refreshed.
void GeneralSettingsViewController::reloadGroups() {
  _subscribedGroupIds = SettingsManager::shared()->userData()->groupIds();
  if (_tableView) _tableView->reloadData();
}

// Decisions

bool GeneralSettingsViewController::hasDeveloperRight() {
  return SettingsManager::shared()->userData()->generalRights().currentUserHasRight(AccessRight::developer);
}

// Sections are numbered from 0, so a count of 4 hides index 4. This removes the developer section
// only as long as it is the last value of Section.
int GeneralSettingsViewController::sectionCount() { return hasDeveloperRight() ? 5 : 4; }

QString GeneralSettingsViewController::sectionTitle(int section) {
  switch (static_cast<Section>(section)) {
    case Section::application: return generalText("tableHeaderApplicationTitle");
    case Section::userProfile: return generalText("tableHeaderUserProfileTitle");
    case Section::general: return generalText("tableHeaderGeneralTitle");
    case Section::accessibility: return generalText("tableHeaderAccessibilityTitle");
    case Section::developer: return QStringLiteral("Developer");
  }
  // Reached by an index that matches no section; it gives an empty title, just as rowCount then
  // gives no rows.
  return QString();
}

// The counts must match the rows that the cell methods build. In the profile section the groups
// follow the fixed rows, so three groups give userProfileBaseRows + 3.
int GeneralSettingsViewController::rowCount(int section) const {
  switch (static_cast<Section>(section)) {
    case Section::application: return 4;
    case Section::userProfile: return userProfileBaseRows + static_cast<int>(_subscribedGroupIds.size());
    case Section::general: return 3;
    case Section::accessibility:
    case Section::developer: return 2;
  }
  return 0;
}

// The signed-in user's row alone is taller, to hold the larger picture; userProfileCell sets the
// same value as the cell's minimum height, which keeps both in step.
int GeneralSettingsViewController::heightOfRow(int section, int row) {
  return section == static_cast<int>(Section::userProfile) && row == 0 && isSignedIn() ? signedInUserRowHeight
                                                                                      : rowHeight;
}

// Inviting takes a known group and the admin right in it. The iterator is compared with end()
// before it is read, as the user may have no rights entry for the group.
bool GeneralSettingsViewController::mayInvite(const QString& groupId) {
  const auto& rights = SettingsManager::shared()->userData()->groupRights();
  const auto entry = rights.find(groupId);
  return !groupId.isEmpty() && (*WorldServerData::shared()->groups())[groupId] && entry != rights.end() &&
         entry->second.currentUserHasRight(AccessRight::admin);
}

// Membership is enough to leave, no particular right is asked. The group must be known as well,
// because leaveGroup reads its name for the alert.
bool GeneralSettingsViewController::mayLeave(const QString& groupId) {
  return !groupId.isEmpty() && (*WorldServerData::shared()->groups())[groupId] &&
         SettingsManager::shared()->userData()->isMemberOf(groupId);
}

// Switches

bool GeneralSettingsViewController::setObjectCreationEnabled(bool on) {
  const auto settings = SettingsManager::shared();
  settings->setObjectCreationEnabled(on);
  return settings->isObjectCreationAllowed();
}

bool GeneralSettingsViewController::setEditingEnabled(bool on) {
  SettingsManager::shared()->setEditingEnabled(on);
  return on;
}

bool GeneralSettingsViewController::setAutoplayEnabled(bool on) {
  SettingsManager::shared()->setAutoplayEnabled(on);
  return on;
}

bool GeneralSettingsViewController::setVisuallyImpairedMode(bool on) {
  SettingsManager::shared()->setVisuallyImpairedMode(on);
  return on;
}

bool GeneralSettingsViewController::setHearingImpairedMode(bool on) {
  SettingsManager::shared()->setHearingImpairedMode(on);
  return on;
}

// Without the right nothing is stored and the answer is false, whatever was asked for.
bool GeneralSettingsViewController::setDeveloperMode(bool on) {
  // A switch in a local file must not hand out what the server did not grant.
  if (!hasDeveloperRight()) return false;
  SettingsManager::shared()->setDeveloperMode(on);
  return on;
}

// The table

int GeneralSettingsViewController::numberOfSections(TableView& /*table*/) const { return sectionCount(); }

int GeneralSettingsViewController::numberOfRows(TableView& /*table*/, int section) const { return rowCount(section); }

bool GeneralSettingsViewController::hasHeader(TableView& /*table*/, int /*section*/) const { return true; }

ReusableView* GeneralSettingsViewController::viewForHeader(TableView& table, int section) {
  auto* header = static_cast<FilterHeaderView*>(table.dequeueReusableHeaderFooterView(generalHeaderIdentifier));
  header->textLabel()->setText(sectionTitle(section));
  return header;
}

TableViewCell* GeneralSettingsViewController::cellForRow(TableView& table, const IndexPath& indexPath) {
  switch (static_cast<Section>(indexPath.section)) {
    case Section::application: return applicationCell(table, indexPath);
    case Section::userProfile: return userProfileCell(table, indexPath);
    case Section::developer:
      // Row 1 of the developer section is a tappable text, not a switch, so it is taken out before
      // the section falls through to switchCell.
      if (indexPath.row == 1) {
        auto* clear = static_cast<GeneralInfoCell*>(table.dequeueReusableCell(infoCellIdentifier, indexPath));
        clear->titleLabel()->setText(QStringLiteral("Clear all objects"));
        clear->setAvatar(QPixmap());
        clear->clickHandler = [weak = weakSelf()](GeneralInfoCell&) {
          if (const auto self = weak.lock()) self->clearAllObjectsTapped();
        };
        return clear;
      }
      return switchCell(table, indexPath);
    default: return switchCell(table, indexPath);
  }
}

TableViewCell* GeneralSettingsViewController::applicationCell(TableView& table, const IndexPath& indexPath) {
  auto* cell = static_cast<GeneralInfoCell*>(table.dequeueReusableCell(infoCellIdentifier, indexPath));
  // Handler and picture are cleared first, because the version rows set no handler and just one
  // row may show a picture; the cases below then add only what they need.
  cell->clickHandler = nullptr;
  cell->setAvatar(QPixmap());
  const auto weak = weakSelf();
  switch (indexPath.row) {
    case 0: cell->titleLabel()->setText(generalText("appVersionFormat").arg(SettingsManager::shared()->appVersion())); break;
    case 1: {
      const auto version = ServerCommunicationManager::shared()->serverVersion();
      // Until the server has told its version, a placeholder text takes its place in the same
      // sentence.
      const QString shown = version.value_or(generalText("serverVersionNotYetKnown"));
      cell->titleLabel()->setText(generalText("serverVersionFormat").arg(shown));
      // The warning picture marks that the app works against the sandbox server. This is also the
      // row whose swipe action changes that mode.
      if (SettingsManager::shared()->isSandboxModeEnabled())
        cell->setAvatar(GlobalIcon::sandboxWarning().pixmap(GeneralInfoCell::avatarSize, GeneralInfoCell::avatarSize));
      break;
    }
    case 2:
      cell->titleLabel()->setText(generalText("showLicenseAgreement"));
      cell->clickHandler = [weak](GeneralInfoCell&) {
        if (const auto self = weak.lock()) self->openLicenseAgreement();
      };
      break;
    default:
      cell->titleLabel()->setText(generalText("openProjectHomepage"));
      cell->clickHandler = [weak](GeneralInfoCell&) {
        if (const auto self = weak.lock()) self->openHomepage();
      };
      break;
  }
  cell->setMinimumHeight(rowHeight);
  return cell;
}

TableViewCell* GeneralSettingsViewController::userProfileCell(TableView& table, const IndexPath& indexPath) {
  const auto user = SettingsManager::shared()->userData();
  const auto weak = weakSelf();
  // Row 0 is the user; the group rows start at userProfileBaseRows, which is subtracted below to
  // get the index into the snapshot.
  if (indexPath.row == 0) {
    auto* cell = static_cast<GeneralInfoCell*>(table.dequeueReusableCell(userCellIdentifier, indexPath));
    if (isSignedIn()) {
      cell->titleLabel()->setText(user->email());
      const QPixmap avatar = user->avatar() ? QPixmap::fromImage(*user->avatar())
                                            : AssetCatalog::shared()->image(QStringLiteral("add_user_icon")).pixmap(96, 96);
      cell->setAvatar(avatar.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));
      cell->setAccessibleName(generalText("loggedUserAccFormat").arg(user->nickname()));
    } else {
      cell->titleLabel()->setText(generalText("clickToLogin"));
      cell->setAvatar(QPixmap());
      cell->setAccessibleName(generalText("noLoggedUserAccText"));
    }
    // Set on each fill, because signing in or out changes the height while the row stays the same.
    cell->setMinimumHeight(heightOfRow(indexPath.section, indexPath.row));
    cell->clickHandler = [weak](GeneralInfoCell&) {
      if (const auto self = weak.lock()) self->userRowTapped();
    };
    return cell;
  }
  auto* cell = static_cast<GeneralInfoCell*>(table.dequeueReusableCell(groupCellIdentifier, indexPath));
  // The id comes from the snapshot of reloadGroups, the group itself from the server data, which
  // may not know that id yet.
  const QString groupId = _subscribedGroupIds.value(indexPath.row - userProfileBaseRows);
  const auto group = (*WorldServerData::shared()->groups())[groupId];
  // A group the server has not sent yet shows as an empty row until it arrives.
  cell->titleLabel()->setText(group ? group->nameAndAccessText() : QString());
  cell->setAvatar(QPixmap());
  cell->clickHandler = nullptr;
  // Only a known group can be tapped. The handler keeps the id and not the group, so showGroupInfo
  // looks it up again at the time of the tap.
  if (group) {
    cell->clickHandler = [weak, groupId](GeneralInfoCell&) {
      if (const auto self = weak.lock()) self->showGroupInfo(groupId);
    };
  }
  cell->setMinimumHeight(rowHeight);
  return cell;
}

TableViewCell* GeneralSettingsViewController::switchCell(TableView& table, const IndexPath& indexPath) {
  // Gathers text, state and handler of a row first, so that the cell is dequeued and filled in one
  // place for all the switches.
  struct SwitchRow {
    const char* text;
    bool shown;
    EnableCell::Handler handler;
  };
  // The states are read from the settings on each fill, never from the cell, so a reload corrects
  // a switch whose change was not accepted.
  const auto settings = SettingsManager::shared();
  SwitchRow row{"", false, {}};
  switch (static_cast<Section>(indexPath.section)) {
    case Section::general:
      if (indexPath.row == 0)
        row = {"objectCreationEnabled", settings->isObjectCreationAllowed(), &setObjectCreationEnabled};
      else if (indexPath.row == 1)
        row = {"editingEnabled", settings->isEditingEnabled(), &setEditingEnabled};
      else
        row = {"autoplayEnabled", settings->isAutoplayEnabled(), &setAutoplayEnabled};
      break;
    case Section::accessibility:
      if (indexPath.row == 0)
        row = {"visuallyImpairedMode", settings->isVisuallyImpairedMode(), &setVisuallyImpairedMode};
      else
        row = {"hearingImpairedMode", settings->isHearingImpairedMode(), &setHearingImpairedMode};
      break;
    // The null text marks the one row whose label is not localized. The stored mode counts only
    // together with the right, so the switch shows off for a user who lost the right, even if the
    // setting is still on.
    default: row = {nullptr, settings->isDeveloperMode() && hasDeveloperRight(), &setDeveloperMode}; break;
  }
  auto* cell = static_cast<EnableCell*>(table.dequeueReusableCell(EnableCell::identifier(), indexPath));
  cell->textLabel()->setText(row.text ? generalText(row.text) : QStringLiteral("Developer mode"));
  // Filling the row is not a user's action: without the blocker setChecked would signal a change,
  // and a recycled cell could run the handler of the row it showed before.
  const QSignalBlocker blocker(cell->enableSwitch());
  cell->enableSwitch()->setChecked(row.shown);
  cell->setHandler(row.handler);
  return cell;
}

void GeneralSettingsViewController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  // The highlight is removed before the tap is handled. Switch cells are not a GeneralInfoCell, so
  // the cast gives null for them and a tap on the row beside the switch does nothing.
  table.selectRow(std::nullopt);
  if (auto* cell = dynamic_cast<GeneralInfoCell*>(table.cellForRow(indexPath))) cell->onCellClicked();
}

std::vector<TableRowAction> GeneralSettingsViewController::trailingActions(TableView& /*table*/,
                                                                         const IndexPath& indexPath) {
  const auto weak = weakSelf();
  if (indexPath.section == static_cast<int>(Section::application) && indexPath.row == 1) {
    // Offered to everybody: the access code is what lets one in.
    return {{generalText("changeSandbox"), TableRowAction::Style::normal, [weak](const IndexPath&) {
               if (const auto self = weak.lock()) self->changeSandboxMode();
             }}};
  }
  // No id means a row outside the groups. The right to leave is asked here to decide on the offer,
  // and again in leaveGroup, since it may change while the action is open.
  const auto groupId = groupIdOfRow(indexPath);
  if (!groupId || !mayLeave(*groupId)) return {};
  return {{generalText("leaveGroup"), TableRowAction::Style::destructive, [weak, id = *groupId](const IndexPath&) {
             if (const auto self = weak.lock()) self->leaveGroup(id);
           }}};
}

std::vector<TableRowAction> GeneralSettingsViewController::leadingActions(TableView& /*table*/,
                                                                        const IndexPath& indexPath) {
  // Mirrors the trailing side: the same row lookup, but with the stricter condition for inviting,
  // so a plain member sees the leave action and no invitation.
  const auto groupId = groupIdOfRow(indexPath);
  if (!groupId || !mayInvite(*groupId)) return {};
  return {{generalText("inviteToGroup"), TableRowAction::Style::normal,
           [weak = weakSelf(), id = *groupId](const IndexPath&) {
             if (const auto self = weak.lock()) self->inviteToGroup(id);
           },
           GlobalColor::tealColor()}};
}

// The section is compared first, as rows of other sections have the same numbers. The fixed rows
// of the profile section are no groups either and give no value.
std::optional<QString> GeneralSettingsViewController::groupIdOfRow(const IndexPath& indexPath) const {
  if (indexPath.section != static_cast<int>(Section::userProfile) || indexPath.row < userProfileBaseRows)
    return std::nullopt;
  return _subscribedGroupIds.value(indexPath.row - userProfileBaseRows);
}

// Pages

void GeneralSettingsViewController::openLicenseAgreement() {
  const QUrl url(localizedString(QStringLiteral("eulaUrl"), QStringLiteral("Localizable")));
  // Must be stored before the segue, because prepare copies it into the browser. An unusable
  // address clears the previous one, and the page still opens, just without an address.
  _browserUrl = url.isValid() && !url.isEmpty() ? std::optional<QUrl>(url) : std::nullopt;
  performSegue(browserSegueIdentifier);
}

// The project's pages are read best in the desktop's own browser, beside the guide.
void GeneralSettingsViewController::openHomepage() {
  const QUrl url(localizedString(QStringLiteral("homepageUrl"), QStringLiteral("Localizable")));
  // Nothing happens when the localized text gives no usable address; QUrl counts an empty address
  // as not valid, too.
  if (url.isValid() && !url.isEmpty()) UrlOpener::shared()->openExternally(url);
}

void GeneralSettingsViewController::prepare(const Segue& segue) {
  // Other segues pass through here as well and are left alone; the cast covers a destination of
  // another type.
  if (segue.identifier != browserSegueIdentifier) return;
  if (const auto browser = std::dynamic_pointer_cast<BrowserViewController>(segue.destination))
    browser->currentUrl = _browserUrl;
}

// Signing in and out

void GeneralSettingsViewController::userRowTapped() {
  const auto weak = weakSelf();
  // The state is read at the tap, and the alert is built when the queue reaches it. A null from
  // the builder means that the screen closed in between.
  if (isSignedIn()) {
    enqueue(QStringLiteral("Logout"), [weak] { return weak.lock() ? weak.lock()->makeLogoutAlert() : nullptr; });
  } else {
    enqueue(QStringLiteral("UserLogin"), [weak] { return weak.lock() ? weak.lock()->makeLoginAlert() : nullptr; });
  }
}

std::shared_ptr<SequencedAlert> GeneralSettingsViewController::makeLoginAlert() {
  // Both fields use the default check, so the OK needs at least 5 characters in the address as
  // well as in the password.
  const auto weak = weakSelf();
  return makeTwoFieldAlert(
             generalText("userLoginAlertLabel"), configureEmailField,
             [](SequencedAlert::TextField& field) {
               field.showsClearButton = true;
               field.isSecureTextEntry = true;
               field.placeholder = generalText("passwordPlaceholder");
               field.setText(QString());
             },
             [weak](const QString& email, const QString& password) {
               // The alert may still be open after the screen has gone; without the screen there
               // is no request object to send with, so the confirmation is dropped.
               const auto self = weak.lock();
               if (!self) return;
               // The server's protocol takes the password's digest; neither is logged or kept.
               self->dataRequest().userLogin(
                   std::nullopt, email, TextExtensions::md5(password),
                   [weak](DataRequestStatus status, std::optional<QString> message, std::optional<QString>,
                          std::optional<QString>) { loginFinished(weak, status, message); });
             })
      .alert;
}

// The answers of the account flows come up to five seconds after the request, and by then the user may have left the
// settings: they are told wherever they are, and only a screen still there shows the new groups.
void GeneralSettingsViewController::loginFinished(const std::weak_ptr<GeneralSettingsViewController>& screen,
                                                  DataRequestStatus status, const std::optional<QString>& message) {
  // The alert takes only the message along, not the screen, so a failure is reported even if the
  // settings are closed by then.
  if (status != DataRequestStatus::success) {
    enqueue(QStringLiteral("LoginFailed"),
            [message] { return makeServerAnswerAlert(generalText("loginErrorAlertLabel"), message); });
  }
  // Reached after a failure too; the reload then shows the user data as it stands.
  if (const auto self = screen.lock()) self->reloadGroups();
}

std::shared_ptr<SequencedAlert> GeneralSettingsViewController::makeServerAnswerAlert(
    const QString& title, const std::optional<QString>& message) {
  // A server that gives no reason leaves the text empty, and the title alone has to say what
  // happened.
  auto alert = SequencedAlert::alertControllerWithTitle(title, message.value_or(QString()), SequencedAlert::Style::alert);
  alert->addAction(okAction());
  return alert;
}

std::shared_ptr<SequencedAlert> GeneralSettingsViewController::makeLogoutAlert() {
  auto alert = SequencedAlert::alertControllerWithTitle(generalText("userLogoutAlertLabel"),
                                                        generalText("userLogoutMessage"), SequencedAlert::Style::alert);
  alert->addAction(cancelAction());
  // The weak pointer is taken while the alert is built, and locked only when OK is pressed.
  alert->addAction(okAction([weak = weakSelf()] {
    const auto self = weak.lock();
    if (!self) return;
    self->dataRequest().userLogout(
        [weak](DataRequestStatus status, std::optional<QString> message) { logoutFinished(weak, status, message); });
  }));
  return alert;
}

// Works as loginFinished does: a failure is announced independently of the screen, and the reload
// follows for either answer if the screen is still there.
void GeneralSettingsViewController::logoutFinished(const std::weak_ptr<GeneralSettingsViewController>& screen,
                                                   DataRequestStatus status, const std::optional<QString>& message) {
  if (status != DataRequestStatus::success) {
    enqueue(QStringLiteral("LogoutFailed"), [message] {
      return makeServerAnswerAlert(localizedString(QStringLiteral("serverMessage"), QStringLiteral("SyncFlagState")),
                                   message);
    });
  }
  if (const auto self = screen.lock()) self->reloadGroups();
}

// Groups

void GeneralSettingsViewController::showGroupInfo(const QString& groupId) {
  const auto group = (*WorldServerData::shared()->groups())[groupId];
  // Nothing is shown for a group that vanished since the tap, nor for one without a comment,
  // because the comment is the main part of the text.
  if (!group) return;
  const auto comment = group->tagValue(QStringLiteral("Comment"));
  if (!comment) return;
  QStringList lines;
  const auto& rights = SettingsManager::shared()->userData()->groupRights();
  // A user without an entry for the group still gets the information, with an empty list of
  // rights.
  if (const auto entry = rights.find(groupId); entry != rights.end()) {
    // The order of this table is the order of the lines shown: a user with the read and admin
    // rights sees admin first, then read.
    const std::pair<AccessRight, const char*> rightLines[] = {
        {AccessRight::admin, "adminRight"},   {AccessRight::read, "readRight"},
        {AccessRight::create, "createRight"}, {AccessRight::remove, "removeRight"},
        {AccessRight::edit, "editRight"},     {AccessRight::extend, "extendRight"},
        {AccessRight::cooperative, "cooperativeRight"}, {AccessRight::member, "memberRight"}};
    for (const auto& [right, key] : rightLines) {
      if (entry->second.currentUserHasRight(right)) lines.append(generalText(key));
    }
  }
  const QString title = group->nameAndAccessText();
  // Both texts go into a single arg call, which replaces the places in one pass. With two chained
  // calls, a "%2" typed in the comment would itself be replaced by the rights.
  const QString message = generalText("groupInfoFormat").arg(*comment, lines.join(QLatin1Char('\n')));
  enqueue(QStringLiteral("ShowGroupInfo"), [title, message] { return makeServerAnswerAlert(title, message); });
}

void GeneralSettingsViewController::inviteToGroup(const QString& groupId) {
  // Asked again, because the swipe action was built earlier and the right may have been withdrawn
  // since.
  if (!mayInvite(groupId)) return;
  const auto weak = weakSelf();
  enqueue(QStringLiteral("InviteUser"),
          [weak, groupId] { return weak.lock() ? weak.lock()->makeInviteAlert(groupId) : nullptr; });
}

std::shared_ptr<SequencedAlert> GeneralSettingsViewController::makeInviteAlert(const QString& groupId) {
  const auto weak = weakSelf();
  return makeTwoFieldAlert(
             generalText("inviteToGroupAlertLabel"), configureEmailField,
             [](SequencedAlert::TextField& field) {
               // The reason is ordinary text and stays readable while typed, unlike the password
               // in the login alert.
               field.placeholder = generalText("inviteToGroupReasonPlaceholder");
               field.setText(QString());
             },
             [weak, groupId](const QString& email, const QString& reason) {
               // The group id was copied when the alert was made, so the invitation goes to the
               // group that was swiped, even if the rows have moved since.
               const auto self = weak.lock();
               if (!self) return;
               // The answer's handler captures nothing from the screen, so the result can be
               // reported without it.
               self->dataRequest().inviteToGroup(groupId, InvitationAddress::address(email), false, reason,
                                                 [](DataRequestStatus status, std::optional<QString>) {
                                                   inviteFinished(status);
                                                 });
             },
             invitationAddress, invitationReason)
      .alert;
}

// A refusal's own words reach the user through the server link; this alert says what did not happen.
void GeneralSettingsViewController::inviteFinished(DataRequestStatus status) {
  // One flag picks both the alert's key and its title. The two outcomes have different keys, which
  // keeps them apart in the queue.
  const bool sent = status == DataRequestStatus::success;
  enqueue(sent ? QStringLiteral("InviteSent") : QStringLiteral("InviteFailed"), [sent] {
    return makeServerAnswerAlert(generalText(sent ? "inviteToGroupSentLabel" : "inviteToGroupFailedLabel"),
                                 std::nullopt);
  });
}

void GeneralSettingsViewController::leaveGroup(const QString& groupId) {
  // This check also guards the next line, which dereferences the group: mayLeave is true only for
  // a group the server data knows.
  if (!mayLeave(groupId)) return;
  // The name is read now and carried through the question, the request and the answer, so the
  // final message can name the group even if its data is gone by then.
  const QString overview = (*WorldServerData::shared()->groups())[groupId]->nameAndAccessText();
  const auto weak = weakSelf();
  enqueue(QStringLiteral("LeaveGroup"), [weak, groupId, overview] {
    return weak.lock() ? weak.lock()->makeLeaveGroupAlert(groupId, overview) : nullptr;
  });
}

std::shared_ptr<SequencedAlert> GeneralSettingsViewController::makeLeaveGroupAlert(const QString& groupId,
                                                                                  const QString& overview) {
  auto alert =
      SequencedAlert::alertControllerWithTitle(generalText("leaveGroupAlertLabel"), overview, SequencedAlert::Style::alert);
  alert->addAction(cancelAction());
  // Nothing changes locally when OK is pressed; the rights are touched only after the server has
  // agreed, in leaveGroupFinished.
  alert->addAction(okAction([weak = weakSelf(), groupId, overview] {
    const auto self = weak.lock();
    if (!self) return;
    self->dataRequest().leaveGroup(groupId, [weak, groupId, overview](DataRequestStatus status, std::optional<QString>) {
      leaveGroupFinished(weak, status, groupId, overview);
    });
  }));
  return alert;
}

void GeneralSettingsViewController::leaveGroupFinished(const std::weak_ptr<GeneralSettingsViewController>& screen,
                                                       DataRequestStatus status, const QString& groupId,
                                                       const QString& overview) {
  if (status != DataRequestStatus::success) {
    enqueue(QStringLiteral("LeaveFailed"),
            [overview] { return makeServerAnswerAlert(generalText("leaveGroupFailedLabel"), overview); });
    // Unlike the login and logout answers, a failure ends here: the user is still a member, so the
    // rights and the row must stay.
    return;
  }
  enqueue(QStringLiteral("LeaveSent"),
          [overview] { return makeServerAnswerAlert(generalText("leaveGroupFinishedLabel"), overview); });
  // The row goes at once, before the server sends the user's new rights.
  const auto user = SettingsManager::shared()->userData();
  // Works on a copy and hands the whole set back through the setter, so the user data takes the
  // change in one step. Erasing an id that is already missing changes nothing. This happens even
  // when the screen is gone, because the rights belong to the user and not to the screen.
  auto rights = user->groupRights();
  rights.erase(groupId);
  user->setGroupRights(std::move(rights));
  // Comes after the rights are set, so that the reload already reads the new list of groups.
  if (const auto self = screen.lock()) self->reloadGroups();
}

// Developer flows

void GeneralSettingsViewController::changeSandboxMode() {
  // Needs no screen: building the alert and applying the code are static, so the switch works even
  // if the settings close first.
  enqueue(QStringLiteral("ChangeSandboxMode"), [] { return makeSandboxModeAlert(); });
}

// The code is asked only on the way into the sandbox: a sandbox mode stored by a run that had the code must not strand
// a later run without it on the test server.
std::shared_ptr<SequencedAlert> GeneralSettingsViewController::makeSandboxModeAlert() {
  auto alert = SequencedAlert::alertControllerWithTitle(generalLocalizableText("warning"), generalText("sandboxModeAlertMessage"),
                                                        SequencedAlert::Style::alert);
  alert->addAction(cancelAction());
  // The mode is remembered from the moment the alert is built and decides both whether a code is
  // asked and which way OK switches, so the action matches what the user was shown.
  const bool sandboxWhenAsked = SettingsManager::shared()->isSandboxModeEnabled();
  std::weak_ptr<SequencedAlert::TextField> codeField;
  // Leaving the sandbox shows no field; codeField then stays empty and the handler takes the
  // branch that does not read it.
  if (!sandboxWhenAsked) {
    alert->addTextField([](SequencedAlert::TextField& field) {
      field.placeholder = generalText("changeSandboxCodePlaceholder");
      field.isSecureTextEntry = true;
      field.setText(QString());
    });
    codeField = alert->textFields().back();
  }
  alert->addAction(okAction([sandboxWhenAsked, codeField] {
    if (sandboxWhenAsked) {
      // The empty code is not looked at on the way out.
      applySandboxCode(true, QString());
    } else if (const auto field = codeField.lock()) {
      applySandboxCode(false, field->text().value_or(QString()));
    }
  }));
  return alert;
}

// Answers whether the mode was switched. Outside the sandbox, an empty or wrong code gives false
// and leaves the server as it is; inside, the code is ignored and the answer is true.
bool GeneralSettingsViewController::applySandboxCode(bool sandboxWhenAsked, const QString& typedCode) {
  if (!sandboxWhenAsked) {
    if (typedCode.isEmpty()) return false;
    if (!SettingsManager::acceptsSandboxAccessCode(typedCode)) {
      // Logs the refusal but not the typed text.
      Log::print(QStringLiteral("Server mode not switched: the access code does not match"));
      return false;
    }
  }
  // Turns to the opposite of the remembered mode: asked in the sandbox (true) it switches to
  // false, asked outside with a matching code it switches to true.
  MainPreviewManager::switchServerMode(!sandboxWhenAsked);
  return true;
}

void GeneralSettingsViewController::clearAllObjectsTapped() {
  // The tap only asks; clearing waits for the OK of this alert, as the data is removed without a
  // way back here.
  enqueue(QStringLiteral("ClearAllObjects"), [] { return makeClearAllObjectsAlert(); });
}

std::shared_ptr<SequencedAlert> GeneralSettingsViewController::makeClearAllObjectsAlert() {
  auto alert = SequencedAlert::alertControllerWithTitle(QStringLiteral("Warning!"),
                                                        QStringLiteral("Do you want to remove all local data?"),
                                                        SequencedAlert::Style::alert);
  alert->addAction(cancelAction());
  alert->addAction(okAction([] { clearAllObjects(); }));
  return alert;
}

void GeneralSettingsViewController::clearAllObjects() {
  const auto preview = MainPreviewManager::shared();
  // An exclusive spot is left before the data is cleared, so that the preview is not left showing
  // an object that is about to go.
  if (preview->exclusiveSpotInfo()) preview->performChanges(false, false, [&preview] { preview->leaveExclusiveSpot(); });
  const auto serverWorld = WorldServerData::shared();
  serverWorld->setGlobalTags({});
  SettingsManager::shared()->noteChange();
  // Removing the groups empties the lookup that the group rows use: ids still in the snapshot then
  // find no group and show as empty rows until the server sends them again.
  serverWorld->groups()->removeAll();
  ServerCommunicationManager::shared()->clearObjects();
}
