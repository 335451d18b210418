/*
 * Fills the preview's top band with its four buttons and carries out what they ask for. The
 * buttons read from and act on the shared preview manager and settings, and a relay registered
 * with both redraws the whole band through updateHeader. The menu button starts a chain of two
 * alerts: showActionMenu queues the menu with the group's pages and the like and dislike cells,
 * and either cell queues a second alert that asks what the opinion is about. Only an answer there,
 * other than cancel, sends feedback to the server. The object and its selection info are copied
 * along this chain, so the feedback concerns the object the menu was opened for, even if another
 * is presented meanwhile.
 */
#include "ui/preview/PreviewMainHeader.h"

#include "core/AlertQueue.h"
#include "core/CustomAlert.h"
#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "model/ActivatorData.h"
#include "model/ObjectLocalData.h"
#include "model/UserGroupData.h"
#include "model/UserGroupServerData.h"
#include "model/WorldServerData.h"
#include "platform/app/Log.h"
#include "platform/ui/ActionableView.h"
#include "platform/ui/AlertRowView.h"
#include "platform/ui/AssetCatalog.h"
#include "platform/ui/CustomAlertView.h"
#include "platform/ui/FlagLanguageCode.h"
#include "platform/ui/GlobalIcon.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"
#include "ui/preview/PreviewViewController.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPointer>
#include <QToolButton>

namespace {

constexpr int headerIconSize = 28;

QToolButton* makeButton(QWidget* parent, const QIcon& icon, const char* accessibleName) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setIcon(icon);
  button->setIconSize({headerIconSize, headerIconSize});
  button->setAccessibleName(QString::fromLatin1(accessibleName));
  return button;
}

// An object without a group tag is looked up under noGroupId. The result may be null, which
// makeActionMenu checks before it asks for pages.
std::shared_ptr<UserGroupServerData> groupOf(const ObjectLocalData& object) {
  const QString groupId = object.tagValue(ObjectData::userGroupIdTag).value_or(UserGroupData::noGroupId);
  return (*WorldServerData::shared()->groups())[groupId];
}

// A group page comes from the server: only an ordinary web address gets a row.
std::optional<QUrl> pageUrl(const std::optional<QString>& text) {
  // Absent text, and text that isWebAddress turns down after strict parsing, both give nullopt,
  // which addPageRow takes as no row.
  if (!text) return std::nullopt;
  const QUrl url(*text, QUrl::StrictMode);
  if (!PreviewViewController::isWebAddress(url)) return std::nullopt;
  return url;
}

void addPageRow(CustomAlertView& alert, const char* titleKey, const std::optional<QUrl>& url) {
  if (!url) return;
  // The address is copied into the action, since the tap comes long after the caller's optional is
  // gone. The delegate is looked up at the tap, and without one the tap does nothing.
  alert.addContentRow(new AlertRowView(std::vector<ActionableView*>{
      new ActionableView(homeViewText(titleKey), TextStyle::regular(14), true, [url = *url] {
        if (const auto screen = MainPreviewManager::shared()->delegate()) screen->openBrowser(url, false, [](bool) {});
      })}));
}

}  // namespace

// Observables hold their observers weakly through shared pointers; the header is a widget owned by the
// table, so it registers this relay, which dies with it.
class PreviewMainHeader::Relay : public Observer {
 public:
  explicit Relay(PreviewMainHeader* header) : _header(header) {}
  void objectChanged(const std::shared_ptr<Observable>&, const QString&, bool) override {
    // The QPointer turns null once the header is destroyed, so a notification that still reaches
    // the relay then is dropped. Which observable changed does not matter, as updateHeader reads
    // everything afresh.
    if (_header) _header->updateHeader();
  }

 private:
  QPointer<PreviewMainHeader> _header;
};

PreviewMainHeader::PreviewMainHeader(QWidget* parent)
    : ReusableView(parent),
      _backButton(makeButton(this, QIcon::fromTheme(QStringLiteral("go-previous")), "Back")),
      _languageButton(makeButton(this, QIcon(), "Language")),
      _favouriteButton(makeButton(this, QIcon(), "Favourite")),
      _actionButton(makeButton(this, QIcon::fromTheme(QStringLiteral("application-menu")), "More")),
      _observer(std::make_shared<Relay>(this)) {
  _languageButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Flags are wider than high: 28 * 3 / 4 gives an icon box of 28 by 21.
  _languageButton->setIconSize({headerIconSize, headerIconSize * 3 / 4});
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 0, 8, 0);
  layout->addWidget(_backButton);
  layout->addWidget(_languageButton);
  layout->addStretch(1);
  layout->addWidget(_favouriteButton);
  layout->addWidget(_actionButton);

  connect(_backButton, &QToolButton::clicked, this, [this] { onBackButtonClicked(); });
  connect(_languageButton, &QToolButton::clicked, this, [this] { onLanguageButtonClicked(); });
  connect(_favouriteButton, &QToolButton::clicked, this, [this] { onFavoriteActionClicked(); });
  connect(_actionButton, &QToolButton::clicked, this, [this] { onActionButtonClicked(); });

  // Fills the buttons first, since registering is not relied on to deliver a first notification.
  updateHeader();
  const auto settings = SettingsManager::shared();
  const auto manager = MainPreviewManager::shared();
  settings->addObserver(observerId, _observer);
  manager->addObserver(observerId, _observer);
  // Kept weakly, so the header does not prolong the life of either one, and the destructor
  // unregisters from these same instances.
  _observedSettings = settings;
  _observedManager = manager;
}

// An observed object that has already gone fails to lock and needs no removal.
PreviewMainHeader::~PreviewMainHeader() {
  if (const auto manager = _observedManager.lock()) manager->removeObserver(observerId);
  if (const auto settings = _observedSettings.lock()) settings->removeObserver(observerId);
}

void PreviewMainHeader::updateHeader() {
  const QString languageId = SettingsManager::shared()->currentLanguageId();
  _languageButton->setText(homeViewText("selectedLanguageFormat").arg(SettingsManager::languageName(languageId)));
  _languageButton->setIcon(languageFlagImage(languageId));
  const auto manager = MainPreviewManager::shared();
  const auto object = manager->presentedObjectData();
  // With nothing presented the favourite button has an empty icon, and a click on it returns early
  // in onFavoriteActionClicked.
  _favouriteButton->setIcon(!object ? QIcon() : object->isFavourite() ? GlobalIcon::favouriteOn()
                                                                      : GlobalIcon::favouriteOff());
  // Asks with the same argument that onBackButtonClicked passes to goBack, so the enabled state
  // answers for the very step a click takes.
  _backButton->setEnabled(manager->canGoBack(false));
}

void PreviewMainHeader::onBackButtonClicked() { MainPreviewManager::shared()->goBack(false); }

void PreviewMainHeader::onLanguageButtonClicked() { MainPreviewManager::shared()->showLanguageSelection(false); }

void PreviewMainHeader::onFavoriteActionClicked() {
  const auto object = MainPreviewManager::shared()->presentedObjectData();
  if (!object) return;
  object->setFavourite(!object->isFavourite());
  // The header observes the settings and the manager, not the object itself, so it redraws the
  // mark on its own.
  updateHeader();
}

void PreviewMainHeader::showActionMenu() {
  const auto manager = MainPreviewManager::shared();
  const auto info = manager->presentedObjectInfo();
  // The object as it is shown, which for another author's draft is the published one.
  const auto object = manager->presentedObjectData();
  // The menu needs the selection info as well as the object, because the info may name the
  // activator that makeReasonAlert offers for feedback. A disabled object gets no menu.
  if (!info || !object || !object->isEnabled()) return;
  const QString title = object->displayText(TaggableData::DisplayType::publicDisplay, std::nullopt);
  const QStringList contextTexts = object->contextTexts(std::nullopt, 1);
  // The alert is built when its turn in the queue comes, so the builder owns copies of all it
  // needs. Title and context are thus the texts from the moment of the click.
  enqueueCustomAlert(actionMenuAlertId,
                     [title, contextTexts, object, info = *info] { return makeActionMenu(title, contextTexts, object, info); });
  scheduleNextCustomAlert();
}

std::shared_ptr<CustomAlert> PreviewMainHeader::makeActionMenu(const QString& title, const QStringList& contextTexts,
                                                               const std::shared_ptr<ObjectLocalData>& object,
                                                               const MainPreviewManager::SelectedObjectInfo& info) {
  // At most one context text was asked for; it becomes the message, and an empty list leaves the
  // alert without one.
  auto* alert = new CustomAlertView(AlertStyle::alert, title,
                                    contextTexts.isEmpty() ? std::nullopt : std::optional(contextTexts.first()));
  if (const auto group = groupOf(*object)) {
    const auto languageId = SettingsManager::shared()->currentLanguageId();
    addPageRow(*alert, "subscribeGroupHomepage", pageUrl(group->projectUrl(languageId)));
    addPageRow(*alert, "subscribeGroupLicense", pageUrl(group->licenseUrl(languageId)));
  }
  // The outer lambda captures by reference because it is used only within this function. The
  // action inside outlives the call and therefore captures by value.
  const auto feedbackCell = [&](const char* image, Feedback feedback) {
    return new ActionableView(AssetCatalog::shared()->image(QString::fromLatin1(image)), true,
                              [feedback, title, object, info] { queueReasonAlert(feedback, title, object, info); });
  };
  auto* feedback = new AlertRowView(
      std::vector<ActionableView*>{feedbackCell("like_icon", Feedback::like), feedbackCell("dislike_icon", Feedback::dislike)});
  feedback->setMinimumHeight(feedbackRowHeight);
  alert->addContentRow(feedback);
  auto* cancel =
      new ActionableView(localizedString(QStringLiteral("cancel"), "Localizable"), TextStyle::bold(14), true, nullptr);
  alert->addContentRow(new AlertRowView(std::vector<ActionableView*>{cancel}));
  // The cell has no action of its own; it is also named as the alert's cancel action.
  alert->setCancelAction(cancel);
  return CustomAlert::create(alert);
}

void PreviewMainHeader::queueReasonAlert(Feedback feedback, const QString& title,
                                         const std::shared_ptr<ObjectLocalData>& object,
                                         const MainPreviewManager::SelectedObjectInfo& info) {
  // Like and dislike have separate ids. This alert goes to the sequenced queue, not the custom one
  // that holds the menu, so it needs that queue's own scheduling call below.
  enqueueSequencedAlert(feedback == Feedback::like ? likeMenuAlertId : dislikeMenuAlertId,
                        [feedback, title, object, info] { return makeReasonAlert(feedback, title, object, info); });
  scheduleNextSequencedAlert();
}

std::shared_ptr<SequencedAlert> PreviewMainHeader::makeReasonAlert(Feedback feedback, const QString& title,
                                                                   const std::shared_ptr<ObjectLocalData>& object,
                                                                   const MainPreviewManager::SelectedObjectInfo& info) {
  using Action = SequencedAlert::Action;
  const bool like = feedback == Feedback::like;
  auto alert = SequencedAlert::alertControllerWithTitle(
      title, homeViewText(like ? "likeReasonHeader" : "dislikeReasonHeader"), SequencedAlert::Style::alert);
  alert->setTintColor(like ? QColor(0, 128, 0) : QColor(128, 0, 0));
  // Makes the action for one button. The shared pointer moves into it, which keeps the item alive
  // until the alert lets go of the action; the base type lets activator and object share this
  // code.
  const auto record = [like](std::shared_ptr<HierarchicalObject> item) {
    return [item = std::move(item), like] { ServerCommunicationManager::shared()->recordUserFeedback(*item, like); };
  };
  // The recognition choice needs an activator id that the object can resolve. With one the alert
  // has three buttons: recognition, description and cancel; without it, the last two.
  if (const auto activator = info.activatorId ? object->findActivator(*info.activatorId) : nullptr) {
    alert->addAction(Action::create(homeViewText(like ? "likeRecognition" : "dislikeRecognition"),
                                    Action::Style::defaultStyle, record(activator)));
  }
  alert->addAction(Action::create(homeViewText(like ? "likeDescription" : "dislikeDescription"),
                                  Action::Style::defaultStyle, record(object)));
  alert->addAction(Action::create(localizedString(QStringLiteral("cancel"), "Localizable"), Action::Style::cancel, nullptr));
  return alert;
}
