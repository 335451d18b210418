#pragma once

#include "core/Observable.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "server/DataRequestStatus.h"
#include "ui/components/BaseViewController.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class DataRequestProtocol;
class SequencedAlert;
class TableView;

// The general tab of the settings: the versions with the licence and the project's pages, who is signed in with
// the user's groups, the switches, and for developers the developer mode and clearing the objects. The user row
// signs in and out, a group row tells about the group and offers an invitation and leaving it, the server
// version row offers the sandbox server.
class GeneralSettingsViewController : public BaseViewController,
                                      public Observer,
                                      private TableViewDataSource,
                                      private TableViewDelegate {
 public:
  enum class Section { application = 0, userProfile = 1, general = 2, accessibility = 3, developer = 4 };

  static inline const QString observerId = QStringLiteral("AdvancedSettingsEditor");
  static inline const QString browserSegueIdentifier = QStringLiteral("ToBrowserSegue");
  static constexpr int userProfileBaseRows = 1;
  static constexpr int signedInUserRowHeight = 128;
  static constexpr int rowHeight = 44;

  // Without a request the screen asks the server link.
  static std::shared_ptr<GeneralSettingsViewController> create(std::shared_ptr<DataRequestProtocol> request = {});
  ~GeneralSettingsViewController() override;

  // What the table shows, decided from the settings, the user and the groups alone.
  static bool hasDeveloperRight();
  static int sectionCount();
  static QString sectionTitle(int section);
  int rowCount(int section) const;
  static int heightOfRow(int section, int row);
  // Invitations need the admin right in the group, leaving it the member right; neither for the empty group id
  // or a group the server world does not hold.
  static bool mayInvite(const QString& groupId);
  static bool mayLeave(const QString& groupId);
  const QStringList& subscribedGroupIds() const { return _subscribedGroupIds; }
  void reloadGroups();

  // The switches: each stores the new state and answers the state the switch must show.
  static bool setObjectCreationEnabled(bool on);
  static bool setEditingEnabled(bool on);
  static bool setAutoplayEnabled(bool on);
  static bool setVisuallyImpairedMode(bool on);
  static bool setHearingImpairedMode(bool on);
  // Kept only for a user with the developer right.
  static bool setDeveloperMode(bool on);

  // The flows behind the rows.
  void userRowTapped();
  void showGroupInfo(const QString& groupId);
  void inviteToGroup(const QString& groupId);
  void leaveGroup(const QString& groupId);
  void changeSandboxMode();
  void clearAllObjectsTapped();
  void openLicenseAgreement();
  void openHomepage();

  // The flows' alerts; each keeps its own fields, so two of them waiting together never read each other's.
  std::shared_ptr<SequencedAlert> makeLoginAlert();
  std::shared_ptr<SequencedAlert> makeLogoutAlert();
  std::shared_ptr<SequencedAlert> makeInviteAlert(const QString& groupId);
  std::shared_ptr<SequencedAlert> makeLeaveGroupAlert(const QString& groupId, const QString& overview);
  static std::shared_ptr<SequencedAlert> makeServerAnswerAlert(const QString& title,
                                                              const std::optional<QString>& message);
  static std::shared_ptr<SequencedAlert> makeSandboxModeAlert();
  static std::shared_ptr<SequencedAlert> makeClearAllObjectsAlert();
  // Switches the server; sandbox is the mode the alert was opened in. Into the sandbox only with the configured code,
  // out of it without one.
  static bool applySandboxCode(bool sandboxWhenAsked, const QString& typedCode);
  // Empties what came from the server; the user's own objects (those with changes the server has not accepted for
  // good) stay.
  static void clearAllObjects();

  // The answers of the flows; the screen, when it is still there, shows the groups anew.
  static void loginFinished(const std::weak_ptr<GeneralSettingsViewController>& screen, DataRequestStatus status,
                            const std::optional<QString>& message);
  static void logoutFinished(const std::weak_ptr<GeneralSettingsViewController>& screen, DataRequestStatus status,
                             const std::optional<QString>& message);
  static void inviteFinished(DataRequestStatus status);
  static void leaveGroupFinished(const std::weak_ptr<GeneralSettingsViewController>& screen, DataRequestStatus status,
                                 const QString& groupId, const QString& overview);

  TableView* tableView() const { return _tableView; }
  // The page the browser opens next.
  const std::optional<QUrl>& browserUrl() const { return _browserUrl; }

  void objectChanged(const std::shared_ptr<Observable>& observable, const QString& id, bool fromChild) override;

  // The table's side, open for the screen's tests.
  int numberOfSections(TableView& table) const override;
  int numberOfRows(TableView& table, int section) const override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  bool hasHeader(TableView& table, int section) const override;
  ReusableView* viewForHeader(TableView& table, int section) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;
  // A group row: inviting at the leading edge, leaving at the trailing edge.
  std::vector<TableRowAction> trailingActions(TableView& table, const IndexPath& indexPath) override;
  std::vector<TableRowAction> leadingActions(TableView& table, const IndexPath& indexPath) override;

 protected:
  explicit GeneralSettingsViewController(std::shared_ptr<DataRequestProtocol> request);
  QWidget* loadView() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void prepare(const Segue& segue) override;

 private:
  std::weak_ptr<GeneralSettingsViewController> weakSelf();
  DataRequestProtocol& dataRequest();
  TableViewCell* applicationCell(TableView& table, const IndexPath& indexPath);
  TableViewCell* userProfileCell(TableView& table, const IndexPath& indexPath);
  TableViewCell* switchCell(TableView& table, const IndexPath& indexPath);
  // The group a row of the user-profile section stands for; none for the user row and other sections.
  std::optional<QString> groupIdOfRow(const IndexPath& indexPath) const;
  void stopObserving();

  QStringList _subscribedGroupIds;
  std::shared_ptr<DataRequestProtocol> _dataRequest;
  // The screen may outlive its view (an answer that comes after the user went back holds it): the table goes with the
  // view.
  QPointer<TableView> _tableView;
  std::optional<QUrl> _browserUrl;
};
