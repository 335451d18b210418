#pragma once

#include "model/LocationArea.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class FilterData;
class ObjectData;

// The payload of "getObjectList": the filter as the server's selection, and the ids of the server objects
// the client holds that match it and that the selection could list ("obligatoryIds"), so that one answer both
// updates and prunes them.
class ObjectListSelection {
 public:
  // The selections that together ask for what the filter matches: one, or one for each side of ±180 where the
  // box around the filter's area crosses it, since the server compares longitudes as plain numbers.
  static std::vector<ObjectListSelection> forFilter(const std::shared_ptr<FilterData>& filter,
                                                    std::optional<int> limit);

  QJsonObject payload() const;
  const QSet<QString>& obligatoryIds() const { return _obligatoryIds; }
  // The "limit" the server is sent; absent when it is sent none.
  std::optional<int> askedLimit() const;

  // Degrees of latitude per metre north-south.
  static constexpr double latitudeDegreesPerMetre = 8.993216059187306e-6;

 private:
  ObjectListSelection(std::shared_ptr<FilterData> filter, std::optional<int> limit, std::optional<QJsonObject> box);

  static QSet<QString> matchingServerObjectIds(const FilterData& filter, const std::optional<QJsonObject>& box);
  // Languages absent: the selection names none.
  static bool isAskedFor(const ObjectData& object, const FilterData& filter,
                         const std::optional<QStringList>& languages);
  // The languages the selection names: those of the filter's languages it enables, a language chosen for one object
  // among them.
  static QStringList enabledLanguages(const FilterData& filter);
  // The boxes the selections send for the filter's location area, each within -180 to 180 degrees of longitude;
  // none without an area.
  static std::vector<QJsonObject> locationBoxes(const FilterData& filter);
  // The beacon numbers the selection sends, as decimal texts in ascending order; absent without beacons.
  static std::optional<QStringList> beaconTexts(const FilterData& filter);
  // A box's bounds as numbers, read once for all the objects.
  struct Bounds {
    double minLatitude;
    double maxLatitude;
    double minLongitude;
    double maxLongitude;
  };
  static Bounds boundsOf(const QJsonObject& box);
  // The points by which the server places the object: its own, else those of its activators; none when it has none.
  static std::vector<LocationArea> serverPoints(const ObjectData& object);
  // The server points of the held objects in id order, read anew only when the objects changed: the lists of one run
  // share them.
  static const std::vector<std::vector<LocationArea>>& heldServerPoints(
      const std::vector<std::shared_ptr<ObjectData>>& objects);
  static bool liesInBox(const std::vector<LocationArea>& points, const Bounds& bounds);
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
  std::optional<QJsonObject> _box;
  QSet<QString> _obligatoryIds;
};
