#pragma once

#include "core/Observable.h"
#include "model/LocationServices.h"
#include "model/TaggableData.h"
#include "platform/ui/IndexPath.h"
#include "ui/map/MapViewControllerDelegate.h"
#include "ui/tageditor/TagChoiceLists.h"
#include "ui/tageditor/TagTableRow.h"
#include "ui/tageditor/TextFieldTableViewCellDelegate.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class FilterData;
class ObjectMapViewController;
class SequencedAlert;
class TaggableDataTableDataSourceDelegate;
class ViewController;

// The tag table of the editing screens, free of widgets: it edits the tags of several items at once
// (objects, media entries, activators, the recording presets). It decides which sections and rows show,
// merges the items' states into them, and writes what a row changes into every edited item. A section shows
// only when every item supports its tag; a switch, flag or target-type row only where all items agree.
class TaggableDataTableDataSource : public Observer,
                                    public MapViewControllerDelegate,
                                    public TextFieldTableViewCellDelegate,
                                    public std::enable_shared_from_this<TaggableDataTableDataSource> {
 public:
  using EditedData = std::vector<std::shared_ptr<TaggableData>>;

  enum class TableSection {
    generalSection,
    objectClassSection,
    userGroupSection,
    descriptionSection,
    multiLangDescriptionSection,
    commentSection,
    parentObjectSection,
    activationRoleSection,
    relatedObjectSection,
    relationTypeSection,
    lectorObjectSection,
    activationObjectSection,
    languageSection,
    datingSection,
    locationSection,
    webLinkSection,
    webLinkTypeSection,
    openingModeSection,
    contentFlagsSection,
    needFlagsSection,
    unlockFlagsSection,
    targetTypeSection,
    pictureSizeSection,
    beaconSection,
    foreignCodeSection,
    prefPrevSpeakSection,
    prefNextSpeakSection,
    preferredAvatarSection
  };

  struct SwitchInfo {
    QString tagId;
    QString description;
    // The state of an item without the tag.
    bool defaultValue = false;
  };

  // One content flag of one user group.
  // Ordered by group, then flag.
  struct FlagKey {
    QString projectId;
    QString flagId;
    bool operator==(const FlagKey&) const = default;
    bool operator<(const FlagKey& other) const {
      return projectId != other.projectId ? projectId < other.projectId : flagId < other.flagId;
    }
  };

  struct LangDescriptionData {
    bool isOpen = false;
    QString title;
  };

  struct Coordinate {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const Coordinate&) const = default;
  };

  // How a write reaches the items: one change batch per item, marked as the user's, or each change on its own.
  enum class WriteMode { userBatch, plain };

  static inline const QString observerId = QStringLiteral("TaggableDataEditor");
  static inline const QString mapSegueIdentifier = QStringLiteral("EditToMapSegue");
  static inline const QString invalidUrlAlertId = QStringLiteral("UrlInvalid");
  static inline const QString locationSectionKey = QStringLiteral("ObjectCoords");
  static inline const QString unlockFlagPrefixKey = QStringLiteral("UnlockFlag_");
  static inline const QString obligatoryValue = QStringLiteral("obligatory");
  // How often one place's name is asked for while the table lives: a name that did not come is asked for again at
  // a later rebuild, up to this.
  static constexpr int maxPlaceNameQuestions = 3;

  // The host screen starts the map segue; the delegate hears of every change. Neither is kept alive.
  static std::shared_ptr<TaggableDataTableDataSource> create(
      std::weak_ptr<ViewController> viewController = {},
      std::weak_ptr<TaggableDataTableDataSourceDelegate> delegate = {});
  ~TaggableDataTableDataSource() override;

  // Whether the items may be edited now: the editing setting is on and the user may edit every item. The
  // recording presets are the user's own preferences and stay editable.
  static bool editingAllowed(const EditedData& items);

  static const std::vector<SwitchInfo>& switchTable();
  static const std::vector<TableSection>& displayOrder();

  const EditedData& editedData() const { return _editedData; }
  // Items that leave the list are no longer observed. Takes effect with the next rebuild.
  void setEditedData(EditedData items);
  // The host's decision, made with editingAllowed().
  bool isEditingEnabled() const { return _isEditingEnabled; }
  void setEditingEnabled(bool enabled) { _isEditingEnabled = enabled; }
  // The host's decision, and the setting and the rights as they are now: every write asks it again.
  bool mayEdit() const;
  // The table reloads its rows when told.
  void setReloadHandler(std::function<void()> handler) { _reloadHandler = std::move(handler); }

  // Rebuilds the sections and merged states from the items, observes them and reloads the table.
  void reloadSections();

  int numberOfSections() const { return static_cast<int>(_displayedSections.size()); }
  TableSection section(int index) const { return _displayedSections.at(static_cast<size_t>(index)); }
  int numberOfRows(int section) const;
  QString titleForHeader(int section) const;
  // The tag a section's header resets; only the location has one.
  std::optional<QString> resetKey(int section) const;
  TagTableRow row(const IndexPath& indexPath) const;

  void didSelectRow(const IndexPath& indexPath);
  void didDeselectRow(const IndexPath& indexPath);
  // A tap: a switch, flag or target-type row turns off when on and on when off, another row is selected.
  // Dimmed rows take no taps; the collapsible row folds even then.
  void tapRow(const IndexPath& indexPath);

  // Writes the tag into every edited item, in item order, where the items may be edited; otherwise nothing is
  // written and a line is logged. Answers whether it was written.
  bool writeTag(const QString& key, const std::optional<QString>& value, WriteMode mode);

  void updateLocationName();
  // The geocoder's answer for a coordinate.
  void locationNameResolved(const std::optional<LocationServices::PlaceTexts>& result, double latitude,
                            double longitude);
  void applyMapLocation(double latitude, double longitude, double radius) override;
  // Hands the location editor this table as its receiver and the place of the first located item.
  void prepareMapEditor(ObjectMapViewController& editor);

  void invalidUrlEntered() override;
  static std::shared_ptr<SequencedAlert> makeInvalidUrlAlert();

  void objectChanged(const std::shared_ptr<Observable>& observable, const QString& observerId, bool fromChild) override;

  const std::vector<TableSection>& displayedSections() const { return _displayedSections; }
  const std::set<QString>& activeSwitches() const { return _activeSwitches; }
  const std::vector<SwitchInfo>& editableSwitches() const { return _editableSwitches; }
  const std::set<FlagKey>& activeContentFlags() const { return _activeContentFlags; }
  const std::vector<FlagKey>& editableContentFlags() const { return _editableContentFlags; }
  const std::vector<QString>& activeBeaconTags() const { return _activeBeaconTags; }
  const QString& locationName() const { return _locationName; }
  const std::optional<LangDescriptionData>& langDescData() const { return _langDescData; }

 private:
  // The flags of one kind that are on and off over the items.
  struct FlagSets {
    std::set<FlagKey> on;
    std::set<FlagKey> off;
  };
  // The coordinate every located item shares (absent when they differ or none is located) and the first
  // address text met on the way.
  struct CommonLocation {
    std::optional<Coordinate> coordinate;
    std::optional<QString> addressText;
  };

  struct Merge;

  TaggableDataTableDataSource(std::weak_ptr<ViewController> viewController,
                              std::weak_ptr<TaggableDataTableDataSourceDelegate> delegate);

  void reloadTable() const;
  void mergeItem(const TaggableData& item, Merge& merge);
  void finishSwitchRows(Merge& merge);
  void finishTargetTypeRows(Merge& merge);
  void collectFlags(const TaggableData& item, FlagSets& content, FlagSets& need, FlagSets& unlock);
  static void finishFlagRows(const FlagSets& sets, std::set<FlagKey>& active, std::vector<FlagKey>& editable,
                             TableSection section, std::set<TableSection>& excluded);
  TagTableRow textRow(const IndexPath& indexPath) const;
  TagTableRow beaconRow(const IndexPath& indexPath) const;
  TagTableRow pickerRow(const IndexPath& indexPath) const;
  using ObjectList = TagChoiceLists::Entries (*)(const TagChoiceLists::Items&, const std::shared_ptr<FilterData>&);
  TagChoiceLists::Entries objectsWhenOpened(TagTableRow& row, const std::shared_ptr<FilterData>& filter,
                                            ObjectList list) const;
  std::optional<FlagKey> flagAt(TableSection section, int row) const;
  template <class Self>
  static auto& activeFlags(Self& self, TableSection section);
  // Sets or clears the flag in the items of its group.
  bool writeFlag(TableSection section, const FlagKey& flag, bool on);
  bool writeInto(const EditedData& items, const QString& key, const std::optional<QString>& value, WriteMode mode);
  CommonLocation commonLocation() const;
  bool isUnnamedPlace(const QString& address) const;

  std::weak_ptr<ViewController> _viewController;
  std::weak_ptr<TaggableDataTableDataSourceDelegate> _delegate;
  std::function<void()> _reloadHandler;
  EditedData _editedData;
  std::vector<TableSection> _displayedSections;
  std::set<QString> _activeSwitches;
  std::vector<SwitchInfo> _editableSwitches;
  std::set<FlagKey> _activeContentFlags;
  std::vector<FlagKey> _editableContentFlags;
  std::set<FlagKey> _activeNeedFlags;
  std::vector<FlagKey> _editableNeedFlags;
  std::set<FlagKey> _activeUnlockFlags;
  std::vector<FlagKey> _editableUnlockFlags;
  std::map<FlagKey, QString> _contentFlagIdToDescrMap;
  std::set<TaggableData::TargetType> _activeTargetTypes;
  std::vector<TaggableData::TargetType> _editableTargetTypes;
  std::vector<QString> _activeBeaconTags;
  QString _locationName;
  std::optional<Coordinate> _locationForName;
  // The place whose name was last asked for, how often, and whether the answer is still on its way: each rebuild
  // of the table would otherwise ask again while it is, and for ever where no name comes.
  struct PlaceNameQuestion {
    Coordinate place;
    int count = 0;
    bool isAnswerDue = false;
  };
  std::optional<PlaceNameQuestion> _placeNameQuestion;
  std::optional<LangDescriptionData> _langDescData;
  const std::shared_ptr<FilterData> _activationObjectFilter;
  const std::shared_ptr<FilterData> _anyObjectFilter;
  bool _isEditingEnabled = false;
};
