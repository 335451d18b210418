#pragma once

#include "model/FilterData.h"
#include "model/UserGroupData.h"
#include "platform/ui/IndexPath.h"
#include "settings/SettingsManager.h"
#include "ui/components/ListPickerModel.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class SequencedAlert;
class ViewController;

// The filter table of every filter editor (the own objects' filter, a planned place, the playing filter), free
// of widgets: one section per criterion the edited filter supports, in one fixed order, and every change written
// straight into the filter. The host reloads its table when the filter reports the change.
class GeneralFilterDataSource : public std::enable_shared_from_this<GeneralFilterDataSource> {
 public:
  using FilterType = FilterData::FilterType;

  struct PresetInfo {
    QString presetId;
    QString description;
  };

  // One user group of the content and groups sections.
  struct ContentGroupInfo {
    // The empty text while the group is off; none while it is on without a preset the group knows.
    std::optional<QString> presetId;
    std::vector<UserGroupData::ContentFlagData> flags;
    std::vector<PresetInfo> presets;
    // Empty for the objects without a group.
    QString groupId;
    QString description;
  };

  // The bounds a date row edits.
  enum class DateField { minActivation, maxActivation, minAccessing, maxAccessing, minCreation, maxCreation };

  struct Row {
    enum class Kind { date, location, parentPicker, check, groupTitle, presetPicker, slider, creators, empty };
    Kind kind = Kind::empty;
    QString reuseIdentifier;
    QString text;
    QString detailText;
    QString accessibleName;
    // A check row that is on.
    bool isChecked = false;
    std::optional<DateField> dateField;
    std::optional<QDateTime> date;
    std::vector<ListPickerModel::SelectionEntry> entries;
    // A list of every object is made when its picker opens; the entries above only name the current value.
    ListPickerModel::EntriesMaker entriesWhenOpened;
    std::optional<QString> selectedValue;
    // The group a preset row chooses for.
    std::optional<ContentGroupInfo> group;
  };

  static inline const QString mapSegueIdentifier = QStringLiteral("ToMapFilterSegue");
  static inline const QString invertedRangeAlertId = QStringLiteral("FilterDateRangeInverted");
  static constexpr double maximumRecordingDuration = 200;
  static constexpr int languageFooterHeight = 50;

  static const std::vector<FilterType>& sectionOrder();

  // The host performs the map segue; it is not kept alive.
  static std::shared_ptr<GeneralFilterDataSource> create(std::weak_ptr<ViewController> viewController,
                                                         bool isPlanningMode);

  const std::shared_ptr<FilterData>& filter() const { return _filter; }
  void setFilter(std::shared_ptr<FilterData> filter) { _filter = std::move(filter); }
  bool isPlanningMode() const { return _isPlanningMode; }
  // The visitor's languages and those the filter enables beyond them.
  const std::vector<SettingsManager::LanguageInfo>& allPreferredLanguages() const { return _allPreferredLanguages; }
  const std::vector<ContentGroupInfo>& allContentFlags() const { return _allContentFlags; }
  const std::vector<FilterType>& displayedSections() const { return _displayedSections; }

  void updateSections();
  // The groups, and the languages the filter now enables beyond those listed.
  void updateContentGroups();

  int numberOfSections() const { return static_cast<int>(_displayedSections.size()); }
  FilterType section(int index) const { return _displayedSections.at(static_cast<size_t>(index)); }
  int numberOfRows(int section) const;
  QString titleForHeader(int section) const;
  // In planning mode the time and place sections keep their plain title: their bounds cannot be cleared there.
  bool hasHeaderView(int section) const;
  // The criteria a section header resets.
  std::vector<FilterType> headerSections(int section) const;
  int footerHeight(int section) const;
  Row row(const IndexPath& indexPath) const;
  bool canEditRow(const IndexPath& indexPath) const;

  // A tap: a check row that is on is switched off, one that is off on; the location row opens the map.
  void tapRow(const IndexPath& indexPath);
  void didSelectRow(const IndexPath& indexPath);
  void didDeselectRow(const IndexPath& indexPath);

  // Answers false, and tells the user, when the bound would end up on the wrong side of the other one.
  bool setFilterDate(const std::optional<QDateTime>& date, DateField field);
  void setParentObject(const std::optional<QString>& value);
  void setGroupPreset(const std::optional<QString>& value, const ContentGroupInfo& group);

  // "1.5 kilometers", "250.0 meters": the shortest form of the number, always with a fraction.
  static QString radiusText(double radius);
  // Unicode order: by code point, so that characters beyond the basic plane sort after all others.
  static bool codePointLess(const QString& left, const QString& right);
  static std::shared_ptr<SequencedAlert> makeInvertedRangeAlert();

 private:
  GeneralFilterDataSource(std::weak_ptr<ViewController> viewController, bool isPlanningMode);

  void appendContentGroupInfo(const UserGroupData& group, const FilterData& filter,
                              std::vector<ContentGroupInfo>& list) const;
  bool isGroupOn(const QString& groupId) const;
  void updateLanguages();
  // Whether a check row's criterion is on.
  bool isOn(FilterType kind, int row) const;
  // Whether another row of the same section is still on.
  bool hasOtherRowOn(FilterType kind, int row) const;
  void openMap() const;
  void markFilterChanged() const;
  Row dateRow(FilterType section, int row) const;
  Row locationRow() const;
  Row parentRow() const;
  std::vector<ListPickerModel::SelectionEntry> parentEntries() const;
  Row languageRow(int row) const;
  Row objectClassRow(int row) const;
  Row contentRow(int row) const;
  Row groupRow(int row) const;
  QString objectClassValue(int row) const;
  std::optional<QDateTime> dateValue(DateField field) const;

  std::shared_ptr<FilterData> _filter;
  std::vector<FilterType> _displayedSections;
  std::weak_ptr<ViewController> _vc;
  const bool _isPlanningMode;
  std::vector<SettingsManager::LanguageInfo> _allPreferredLanguages;
  std::vector<ContentGroupInfo> _allContentFlags;
};
