/*
 * Checks that a tagged item has a creation time and a creator, and builds the reports for what is
 * missing. Each missing value gets its text from issueMessage, goes out through reportIssue and
 * carries a repair that the receiver can run later. The two checks are independent, so one item
 * can yield both issues, and the worst state is the answer.
 */
#include "model/ConsistencyCheckProtocol.h"

#include "core/Localization.h"
#include "model/TaggableData.h"
#include "model/UserServerData.h"
#include "model/UserSettingsDelegate.h"

#include <QDateTime>

#include <utility>

namespace {

const QString issueTable = QStringLiteral("TaggableData");

// The repairs keep this pointer so that the item still exists when they run. shared_from_this
// needs an item that is already owned by a shared_ptr.
std::shared_ptr<TaggableData> sharedItem(TaggableData& item) {
  return std::static_pointer_cast<TaggableData>(item.shared_from_this());
}

}  // namespace

ConsistencyState ConsistencyCheckProtocol::checkTaggedItem(TaggableData& item, const IssueCallback& report) {
  auto state = ConsistencyState::ok;
  if (!item.creationTime()) {
    auto held = sharedItem(item);
    state = reportIssue(report, state,
                        {ConsistencyState::error, issueMessage(QStringLiteral("consistCreationTimeNotSetFormat"), item),
                         [held] { setCreationTimeRepair(*held); }, &item});
  }
  if (!item.tagValue(TaggableData::creatorIdKey)) {
    auto held = sharedItem(item);
    state = reportIssue(report, state,
                        {ConsistencyState::error, issueMessage(QStringLiteral("consistCreatorNotSetFormat"), item),
                         [held] { setCreatorRepair(*held); }, &item});
  }
  return state;
}

void ConsistencyCheckProtocol::setCreationTimeRepair(TaggableData& item) {
  // The qualified name calls TaggableData's own version even if a subclass overrides it, so the
  // time lands on this item itself.
  item.TaggableData::setCreationTime(QDateTime::currentDateTimeUtc());
  // Announced as the user's edit, so that the owning object's file is written again and screens refresh.
  item.markChanged(false, true);
}

void ConsistencyCheckProtocol::setCreatorRepair(TaggableData& item) {
  item.setTagValue(TaggableData::creatorIdKey, UserSettingsDelegate::registered()->userData()->userId());
}

QString ConsistencyCheckProtocol::issueMessage(const QString& formatKey, const QStringList& arguments) {
  // One pass, so that a "%2" inside an item's text is not taken for a placeholder.
  const QString format = localizedString(formatKey, issueTable);
  QString message;
  for (qsizetype i = 0; i < format.size(); ++i) {
    // With one argument, "%1" gives number 1 and is replaced, while "%2" and a "%" at the very end
    // are copied as they stand.
    const int number = i + 1 < format.size() && format[i] == '%' ? format[i + 1].digitValue() : -1;
    if (number >= 1 && number <= arguments.size()) {
      message += arguments[number - 1];
      ++i;
    } else {
      message += format[i];
    }
  }
  return message;
}

QString ConsistencyCheckProtocol::issueMessage(const QString& formatKey, const TaggableData& item) {
  return issueMessage(formatKey, {item.displayText(TaggableData::DisplayType::overview, std::nullopt)});
}

ConsistencyState ConsistencyCheckProtocol::reportIssue(const IssueCallback& report, ConsistencyState running,
                                                       Issue issue) {
  const auto state = worstOf(running, issue.state);
  if (report) report(std::move(issue));
  return state;
}
