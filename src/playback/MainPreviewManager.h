#pragma once

#include "core/ObservableObject.h"
#include "model/ObjectData.h"
#include "server/DataRequestStatus.h"
#include "playback/MainPreviewManagerDelegate.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

class CustomAlert;
class SequencedAlert;
class UserServerData;
class DataRequestProtocol;
class ObjectLocalData;
class UserGroupServerData;
struct LanguageSelectionLists;

// Decides which object the home preview shows. Every road to an object (the camera, a scanned code, a list,
// the back and home buttons, the server's root object, the last object of the previous run) ends in focus:
// the selection waits until the object and its group are known and a preview screen is there, passes the
// group subscription and the playing filter, the lock and the activation roles, and is then put on screen.
// Main thread only, except the exclusive spot, which the recognition reads on the capture queue.
class MainPreviewManager : public ObservableObject, public Observer {
 public:
  struct SelectedObjectInfo {
    QString objectId;
    std::optional<QString> activatorId;
    // The user chose the object: no activation roles, no usage counting, the preview keeps its sheet.
    bool isManualMode = false;
    bool allowAutoPlay = false;
    // Presenting it puts the selection it replaces into the back history.
    bool useForBack = false;
    QDateTime focusTime;
    // The visitor's scan brought it: a code, a link or a picture the scan screen found for the first time since Scan
    // was pressed. A scan of the object on screen presents it again, to be heard; sensing it again changes nothing.
    bool isScan = false;
  };
  using Continuation = std::function<void(bool goOn)>;

  static inline const QString focusedDownloadKey = QStringLiteral("HPM_Focused");
  static inline const QString exclusiveDownloadKey = QStringLiteral("HPM_Exclusive");
  static inline const QString objectLockedAlertId = QStringLiteral("ObjectLocked");
  static inline const QString exclusiveRequestAlertId = QStringLiteral("ExclusiveRequest");
  static inline const QString presetSelectionAlertPrefix = QStringLiteral("PresetSelection");
  static inline const QString joinGroupAlreadyMemberAlertId = QStringLiteral("JoinGroupAlreadyMember");
  static inline const QString joinGroupAlertId = QStringLiteral("JoinGroup");
  static inline const QString joinGroupSentAlertId = QStringLiteral("JoinGroupSent");
  static inline const QString joinGroupFailedAlertId = QStringLiteral("JoinGroupFailed");
  static inline const QString languageSelectionAlertId = QStringLiteral("LangSelection");
  static inline const QString requestSandboxAlertId = QStringLiteral("RequestSandbox");
  static inline const QString objectUnavailableAlertId = QStringLiteral("ObjectUnavailable");

  // Made on first use; it focuses the object shown last, else the server's root object.
  static std::shared_ptr<MainPreviewManager> shared();
  // Without data requests the server link's are used.
  static std::shared_ptr<MainPreviewManager> create(std::shared_ptr<DataRequestProtocol> dataRequest = nullptr);
  ~MainPreviewManager() override = default;

  // The signed-in user changed: the object on screen shows its drafts to their author alone.
  void objectChanged(const std::shared_ptr<Observable>& observable, const QString& observerId,
                     bool fromChild) override;

  std::shared_ptr<MainPreviewManagerDelegate> delegate() const { return _delegate.lock(); }
  void setDelegate(const std::shared_ptr<MainPreviewManagerDelegate>& delegate) { _delegate = delegate; }

  // Focus and presentation

  // Stops the audio unless sensing brings the object on screen again, keeps the selection pending, tries to present
  // it and has the object fetched first. Always true. What waits after failed downloads keeps its wait: a sensed focus
  // (the camera's aim, a code in view, a beacon) may waver between objects, and each new ask for one whose request
  // ends the connection would take the connection down again. A selection whose object or group the server refused
  // is no longer pending; a scan tells the visitor so.
  bool focus(const SelectedObjectInfo& info);
  // The visitor chose the object (a tile, a related object, back, home): whatever of it and of its group waits after
  // failed downloads is asked for at once, then it is focused. The visitor is told when it cannot come.
  bool focusChosen(const SelectedObjectInfo& info);
  // True when the pending selection went on to the group subscription step.
  bool presentFocusedObject();
  bool canGoBack(bool ignoreExclusiveSpot) const;
  void goBack(bool ignoreExclusiveSpot);
  // Callers run it inside a change batch of the manager.
  void goToRootObject(bool evenIfFocusPending, bool clearHistory);
  // The server's root object, as a start shows it: only while nothing is on screen or on its way there.
  void focusRootObject(const QString& rootObjectId);
  bool isScannerEnabled() const;
  bool requiresHeadset() const;
  bool activationRequiresHeadset(const SelectedObjectInfo& info) const;
  // The languages the object on screen speaks; the member none stands for entries that ignore the language.
  std::set<std::optional<QString>> presentedObjectLanguages() const;

  // Locked objects and exclusive spot

  // Reached through an activator, only that activator may unlock the object; reached otherwise, the first of
  // the near activators (in the order given) that unlocks it.
  static bool isUnlockedByNearActivator(ObjectData& object, const std::optional<QString>& activatorId,
                                        const QStringList& nearActivatorIds);
  // Whether the object needs unlocking and nothing unlocks it: neither an earlier unlocking nor the activator
  // it was reached through (without one: an activator near by). Developer mode is the caller's to weigh.
  bool isLocked(ObjectLocalData& object, const std::optional<QString>& activatorId) const;
  // Tells that the object is locked, with the hints that unlock it; an admin may open it from there.
  void showObjectLockedAlert(const std::shared_ptr<ObjectLocalData>& object, const SelectedObjectInfo& info);
  static bool isInPlayingFilter(const ObjectData& object);

  // Callers run it inside a change batch of the manager, and only while a spot is in force.
  void leaveExclusiveSpot();

  // Group subscription

  // Lets the object go on at once when the user may see the group's content, else asks in a sheet.
  void checkGroupSubscription(const std::shared_ptr<UserGroupServerData>& group,
                              const std::shared_ptr<ObjectLocalData>& object, const SelectedObjectInfo& info);
  // The object's group; none while it is not known yet.
  static std::shared_ptr<UserGroupServerData> userGroup(const ObjectData& object);
  // Whether the user sees the group's content without being asked: a member, a quiet group, or one the
  // user has subscribed to under its present terms.
  static bool isGroupSubscribed(const UserGroupServerData& group);
  // Asks in a sheet whether the user wants the group's content; the continuation hears the answer.
  void askGroupSubscription(const std::shared_ptr<UserGroupServerData>& group, const Continuation& continuation);

  // Language selection

  // Offers the languages of the object on screen; noCommonLanguages: none of them is the current language.
  void showLanguageSelection(bool noCommonLanguages);

  const std::optional<SelectedObjectInfo>& focusedObjectInfo() const { return _focusedObjectInfo; }
  const std::optional<SelectedObjectInfo>& presentedObjectInfo() const { return _presentedObjectInfo; }
  std::shared_ptr<ObjectLocalData> presentedObjectData() const { return _presentedObjectData.lock(); }
  const std::vector<SelectedObjectInfo>& prevObjectInfos() const { return _prevObjectInfos; }
  std::optional<SelectedObjectInfo> exclusiveSpotInfo() const;
  void setExclusiveSpotInfo(std::optional<SelectedObjectInfo> info);

  // Scanned codes

  // True when the code belongs to the server mode in use; otherwise the user is told once and false.
  bool checkCodeServerMode(bool isSandboxCode);
  // Once the change messages on their way are answered: forgets what came from the other server (the user's own
  // objects stay), keeps the new mode at once, connects to the server of the mode and rebuilds the activators.
  // Callers have checked the access code.
  static void switchServerMode(bool isSandboxMode);
  // The server was switched: the selection on its way, the back history and the exclusive spot belong to the server
  // left. The object on screen stays until another comes, but it is no way back.
  void forgetServer();
  // Carries out an "activate", "play", "login" or "join" link of the configured admin hosts.
  virtual void handleCommandCode(const QString& line);
  // Asks the server for the object that carries a code no local object knows; offers to make one if none.
  virtual void requestObjectForCode(const QString& code);

 protected:
  explicit MainPreviewManager(std::shared_ptr<DataRequestProtocol> dataRequest);

 private:
  std::weak_ptr<MainPreviewManager> weakSelf();
  bool isPresented(const QString& objectId) const;
  void focusFirstObject();
  // Kept by the server link once a server approved the connection.
  static std::optional<QString> knownRootObjectId();
  static bool isSameSelection(const std::optional<SelectedObjectInfo>& held, const SelectedObjectInfo& info);
  // isVisitorsChoice: the visitor is told when the object cannot come.
  bool focus(const SelectedObjectInfo& info, bool isVisitorsChoice);
  // The object or its group will not come in this run.
  void focusedObjectUnavailable(const SelectedObjectInfo& info, bool isVisitorsChoice);
  static SelectedObjectInfo selection(const QString& objectId, const std::optional<QString>& activatorId,
                                      bool isManualMode, bool allowAutoPlay, bool useForBack, bool isScan = false);
  static void activateIfInPlayingFilter(bool goOn, const std::weak_ptr<MainPreviewManager>& manager,
                                        const std::shared_ptr<ObjectLocalData>& object, const SelectedObjectInfo& info);
  // A chain that ended without showing its object no longer holds the focus, so the home button works. True when the
  // selection was still pending.
  bool dropPendingFocus(const SelectedObjectInfo& info);
  void activate(const std::shared_ptr<ObjectLocalData>& object, const SelectedObjectInfo& info);
  // marksUnlocked is false for a locked object that only developer mode let through.
  void present(const std::shared_ptr<ObjectLocalData>& object, const SelectedObjectInfo& info,
               bool marksUnlocked = true);
  void countUsage(const ObjectLocalData& object, const SelectedObjectInfo& info) const;
  static void trainFocusFirst();
  void checkPresentedLanguage();

  std::shared_ptr<CustomAlert> makeObjectLockedAlert(const QString& message,
                                                     const std::vector<ObjectData::UnlockHint>& hints,
                                                     const std::shared_ptr<ObjectLocalData>& object,
                                                     const SelectedObjectInfo& info);
  void navigateToUnlockHint(double latitude, double longitude, double radius);
  void requestExclusiveSpot(const std::shared_ptr<ObjectLocalData>& object, const SelectedObjectInfo& info,
                            const std::shared_ptr<MainPreviewManagerDelegate>& screen, bool marksUnlocked);
  std::shared_ptr<CustomAlert> makeExclusiveRequestAlert(const std::shared_ptr<ObjectLocalData>& object,
                                                         const SelectedObjectInfo& info,
                                                         const std::shared_ptr<MainPreviewManagerDelegate>& screen,
                                                         bool marksUnlocked);
  void enterExclusiveSpot(const SelectedObjectInfo& info, const std::shared_ptr<MainPreviewManagerDelegate>& screen,
                          const std::shared_ptr<ObjectLocalData>& object, bool marksUnlocked);

  std::shared_ptr<CustomAlert> makeGroupSubscriptionAlert(bool needsConfirmation,
                                                          const std::shared_ptr<UserGroupServerData>& group,
                                                          const std::optional<QString>& licenseUrl,
                                                          const QString& licenseId, const Continuation& continuation);
  void openGroupLicense(const std::shared_ptr<UserGroupServerData>& group, const QUrl& licenseUrl,
                        const QString& licenseId, bool needsConfirmation, const Continuation& continuation);
  static void selectGroupPreset(const std::shared_ptr<UserGroupServerData>& group, const QString& presetId,
                                const QString& licenseId, const Continuation& continuation);
  static void enableGroupSubscription(const std::shared_ptr<UserGroupServerData>& group, const QString& licenseId,
                                      const Continuation& continuation);
  static void disableGroupSubscription(const std::shared_ptr<UserGroupServerData>& group, const QString& licenseId,
                                       const Continuation& continuation);

  std::shared_ptr<CustomAlert> makeLanguageSelectionAlert(bool noCommonLanguages, const LanguageSelectionLists& lists,
                                                          const std::set<std::optional<QString>>& objectLanguages);
  static void setCurrentLanguage(const QString& languageId);
  static void selectLanguage(const QString& languageId);
  static void selectAlternativeLanguage(const std::set<std::optional<QString>>& objectLanguages,
                                        const QString& languageId);

  static std::shared_ptr<SequencedAlert> makeSandboxModeAlert(bool isSandboxCode);
  static std::shared_ptr<SequencedAlert> makeObjectUnavailableAlert();
  void handleLoginCode(const QString& argument);
  void showQrLoginRequest(const QString& email, const QString& passwordHash,
                          const std::shared_ptr<UserServerData>& user);
  static void handleLoginResult(DataRequestStatus status, const std::optional<QString>& message,
                                const std::shared_ptr<UserServerData>& user);
  void handleJoinCode(const QString& groupId);
  void showNoObjectForCodeAlert(const QString& code);
  void createOwnObjectForCode(const QString& userId, const QString& code);

  void showAlreadyMemberAlert(const std::shared_ptr<UserGroupServerData>& group);
  void showJoinGroupRequest(const std::shared_ptr<UserGroupServerData>& group);
  void sendJoinRequest(const std::shared_ptr<UserGroupServerData>& group, const QString& reason);
  static void handleJoinResult(DataRequestStatus status, const std::optional<QString>& message);

  std::weak_ptr<MainPreviewManagerDelegate> _delegate;
  const std::shared_ptr<DataRequestProtocol> _dataRequest;
  std::optional<SelectedObjectInfo> _focusedObjectInfo;
  // The last object of the previous run, while its focus is the start's.
  std::optional<SelectedObjectInfo> _startSelection;
  std::optional<SelectedObjectInfo> _exclusiveSpotInfo;
  mutable std::mutex _exclusiveSpotMutex;
  std::optional<SelectedObjectInfo> _presentedObjectInfo;
  std::weak_ptr<ObjectLocalData> _presentedObjectData;
  std::vector<SelectedObjectInfo> _prevObjectInfos;
};
