/*
 * Stands in for the server's request interface without any network. Requests for single objects,
 * users, groups and files are stored in calls with a function that ends them, and a test finds one
 * through pending and completes it with the status it wants. Lists, revisions, pending messages,
 * login, logout and group membership are answered before the call returns, from fields the test
 * sets beforehand or with a fixed status.
 */
#pragma once

#include "server/DataRequestProtocol.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

// Records what is asked and keeps the completions, so that a test decides when and how each request ends.
class FakeDataRequest : public DataRequestProtocol {
 public:
  // One stored request. The id is that of the thing asked for: an object, user or group, or the
  // file or activator id for file requests.
  struct Call {
    QString event;
    QString id;
    // Hides the differing completion signatures behind a single status; the other arguments are
    // fixed when the request is stored. An empty function marks a call that pending no longer
    // finds.
    std::function<void(DataRequestStatus)> complete;
  };

  // Lists are answered at once with what the test set for the list's name; other names fail.
  void getObjectList(const QString& name, const std::shared_ptr<FilterData>&, std::optional<int>,
                     ObjectListCompletion completion) override {
    listNames.append(name);
    const auto answer = lists.find(name);
    if (answer == lists.end()) {
      completion(DataRequestStatus::failed, std::nullopt, {});
      return;
    }
    completion(DataRequestStatus::success, std::nullopt, answer->second);
  }
  void getRevisionNumber(const QSet<QString>& objectIds, const QSet<QString>& groupIds, const QSet<QString>& userIds,
                         RevisionCompletion completion) override {
    // Sets are kept in the order objects, groups, users, and each call overwrites the last, so
    // only the latest question can be checked.
    askedRevisions = {objectIds, groupIds, userIds};
    completion(DataRequestStatus::success, std::nullopt, objectRevisions, groupRevisions, userRevisions);
  }
  void getPendingMessageIds(const UserData&, MessageIdsCompletion completion) override {
    completion(DataRequestStatus::nothingToDo, std::nullopt, {});
  }
  void objectData(const QString& objectId, ObjectCompletion completion) override {
    // Completing with success still hands over no object data, only the id; a test that needs the
    // object known has to put it into the world itself.
    calls.push_back({"objectData", objectId, [objectId, completion](DataRequestStatus status) {
                       completion(status, objectId, std::nullopt);
                     }});
  }
  void getSightImage(const QString&, const QString& activatorId, Completion completion) override {
    record("getSightImage", activatorId, completion);
  }
  void getMediaData(const QString&, const QString&, MediaEntryData::MediaType, const QString& fileId,
                    Completion completion) override {
    record("getMediaData", fileId, completion);
  }
  void getTextData(const QString&, const QString&, const QString& textFileId, Completion completion) override {
    record("getTextData", textFileId, completion);
  }
  void userLogin(const std::optional<QString>&, const std::optional<QString>&, const QString&,
                 UserCompletion completion) override {
    completion(DataRequestStatus::failed, std::nullopt, std::nullopt, std::nullopt);
  }
  void userLogout(Completion completion) override { completion(DataRequestStatus::failed, std::nullopt); }
  void requestUserStatus(const QString& userId, UserCompletion completion) override {
    calls.push_back({"requestUserStatus", userId, [completion](DataRequestStatus status) {
                       completion(status, std::nullopt, std::nullopt, std::nullopt);
                     }});
  }
  void getGroupData(const QString& groupId, GroupCompletion completion) override {
    // The group pointer is null whatever the status, success included.
    calls.push_back({"getGroupData", groupId,
                     [completion](DataRequestStatus status) { completion(status, std::nullopt, nullptr); }});
  }
  void joinGroup(const QString&, const QString&, Completion completion) override {
    completion(DataRequestStatus::failed, std::nullopt);
  }
  void inviteToGroup(const QString&, const QString&, bool, const QString&, Completion completion) override {
    completion(DataRequestStatus::failed, std::nullopt);
  }
  void leaveGroup(const QString&, Completion completion) override { completion(DataRequestStatus::failed, std::nullopt); }
  // Stored calls stay in place, so a test can still complete a request after it was cancelled.
  void cancelRequests() override {}

  QStringList ids() const {
    QStringList result;
    for (const auto& call : calls) result.append(call.id);
    return result;
  }

  // Keeps the order of asking and repeats an id that was asked for more than once, which lets a
  // test notice duplicate requests.
  QStringList calledIds(const QString& event) const {
    QStringList result;
    for (const auto& call : calls) {
      if (call.event == event) result.append(call.id);
    }
    return result;
  }

  // The request for the id that still waits for its answer, of the event when one is named; null when none does.
  Call* pending(const QString& id, const QString& event = QString()) {
    const auto call = std::find_if(calls.begin(), calls.end(), [&](const Call& c) {
      // A call counts as waiting as long as its function is set. Running complete does not clear
      // it, so a test that wants the next request for the same id must empty the function itself;
      // otherwise the oldest match is returned again.
      return c.id == id && c.complete && (event.isEmpty() || c.event == event);
    });
    // The pointer leads into the calls vector and is good only until the next request is stored,
    // which may move the elements.
    return call == calls.end() ? nullptr : &*call;
  }

  std::vector<Call> calls;
  std::map<QString, ObjectInfos> lists;
  QStringList listNames;
  Revisions objectRevisions;
  Revisions groupRevisions;
  Revisions userRevisions;
  std::array<QSet<QString>, 3> askedRevisions;

 private:
  void record(const QString& event, const QString& id, const Completion& completion) {
    calls.push_back({event, id, [completion](DataRequestStatus status) { completion(status, std::nullopt); }});
  }
};
