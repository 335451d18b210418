#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class FilterData;
class ObjectData;

// The payload of "getObjectList": the filter as the server's selection, and the ids of the server objects
// the client holds that match it and that the selection could list ("obligatoryIds"), so that one answer both
// updates and prunes them.
class ObjectListSelection {
 public:
  ObjectListSelection(std::shared_ptr<FilterData> filter, std::optional<int> limit);

  QJsonObject payload() const;
  const QSet<QString>& obligatoryIds() const { return _obligatoryIds; }

  // Degrees of latitude per metre north-south.
  static constexpr double latitudeDegreesPerMetre = 8.993216059187306e-6;

 private:
  static QSet<QString> matchingServerObjectIds(const FilterData& filter);
  // Languages absent: the selection names none.
  static bool isAskedFor(const ObjectData& object, const FilterData& filter,
                         const std::optional<QStringList>& languages);
  // The languages the selection names: those of the filter's languages it enables, a language chosen for one object
  // among them.
  static QStringList enabledLanguages(const FilterData& filter);
  // The box the selection sends for the filter's location area; absent without an area.
  static std::optional<QJsonObject> locationBox(const FilterData& filter);
  // The beacon numbers the selection sends, as decimal texts in ascending order; absent without beacons.
  static std::optional<QStringList> beaconTexts(const FilterData& filter);
  static bool liesInBox(const ObjectData& object, const QJsonObject& box);
  static bool hasFirstBeaconAmong(const ObjectData& object, const QStringList& beaconIds);
  QJsonObject select() const;
  void addOwnCriteria(QJsonObject& select) const;
  void addLocationBox(QJsonObject& select) const;
  void addGroups(QJsonObject& select) const;
  void addContentFlags(QJsonObject& select) const;
  void addObjectIds(QJsonObject& select) const;
  void addLanguages(QJsonObject& select) const;

  std::shared_ptr<FilterData> _filter;
  std::optional<int> _limit;
  QSet<QString> _obligatoryIds;
};
