#pragma once

#include "model/ChangeScope.h"
#include "model/ConsistencyState.h"

#include <QString>
#include <QStringList>

#include <functional>

class TaggableData;

// An item that can tell whether its data is complete enough to be published. Checks may have side effects
// (local copies of inherited sub-items are made on the way), but the state is the same with or without a report.
class ConsistencyCheckProtocol {
 public:
  // Fixes the issue on the checked item, which it holds; empty where no mechanical fix exists.
  using Repair = std::function<void()>;

  struct Issue {
    ConsistencyState state = ConsistencyState::ok;
    QString message;
    Repair repair;
    // The item the issue is about. Two items may give the same message; this tells their issues apart when
    // the check runs again. Its repair holds the item, so the address stays its own while the repair lives.
    const TaggableData* item = nullptr;
  };
  // Empty when the caller only wants the state.
  using IssueCallback = std::function<void(const Issue& issue)>;

  static inline const QString internalProblemMessage = QStringLiteral("Internal problem");

  virtual ~ConsistencyCheckProtocol() = default;

  // Any scope other than the three cases answers ok without checking.
  virtual ConsistencyState checkConsistency(ChangeScope scope, const IssueCallback& report) = 0;

  // The default check of a tagged item's own data: a missing creation time, then a missing "CreatorId", each an
  // error with its repair. Local objects, activators and media entries use it as their own-data part.
  static ConsistencyState checkTaggedItem(TaggableData& item, const IssueCallback& report);
  // Stores the current time as the item's own creation time, as a user's edit.
  static void setCreationTimeRepair(TaggableData& item);
  // Sets "CreatorId" to the current user's id when it runs; absent while nobody is logged in.
  static void setCreatorRepair(TaggableData& item);

  // The text of the key in the table "TaggableData" used as a format with the arguments.
  static QString issueMessage(const QString& formatKey, const QStringList& arguments);
  // The same with the item's overview text as the one argument.
  static QString issueMessage(const QString& formatKey, const TaggableData& item);
  // Hands the issue to the callback when there is one; answers the worse of the running state and the issue's.
  static ConsistencyState reportIssue(const IssueCallback& report, ConsistencyState running, Issue issue);
};
