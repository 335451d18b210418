#pragma once

#include "server/DataRequestProtocol.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

class FilterData;

// Reads the answer of "getObjectList": the listed objects within the limit and the filter's radius, and
// the pruning of held objects that matched the filter but are no longer listed. askedLimit is the "limit" the server
// was sent: a list that long may have left out what the server holds.
class ObjectListAnswer {
 public:
  using Result = std::pair<DataRequestStatus, DataRequestProtocol::ObjectInfos>;

  ObjectListAnswer(QString name, std::shared_ptr<FilterData> filter, std::optional<int> limit,
                   QSet<QString> obligatoryIds, std::optional<int> askedLimit);

  Result apply(const QJsonArray& items);

 private:
  void readElement(const QJsonValue& element, DataRequestProtocol::ObjectInfos& objects);
  bool isWithinRadius(const QJsonObject& element) const;
  void pruneUnlisted() const;

  QString _name;
  std::shared_ptr<FilterData> _filter;
  std::optional<int> _limit;
  QSet<QString> _obligatoryIds;
  std::optional<int> _askedLimit;
  int _accepted = 0;
};
