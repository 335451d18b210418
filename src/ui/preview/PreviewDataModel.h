#pragma once

#include "core/ObservableObject.h"
#include "ui/preview/AttributedText.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ObjectLocalData;

// What the sections of the home preview share: the main spoken text of the presented object, the spoken
// text the player is on, the picture to bring into view, the text mode and its text, and the sections in
// display order. The preview's data source fills it; the section cells watch it. Main thread only.
class PreviewDataModel : public ObservableObject {
 public:
  enum class SectionType { avatar, text, player, soundtrack, childrenObject, parentObject, externalLink, relatedObject };
  static constexpr std::array<SectionType, 8> allSectionTypes{
      SectionType::avatar,         SectionType::text,         SectionType::player,       SectionType::soundtrack,
      SectionType::childrenObject, SectionType::parentObject, SectionType::externalLink, SectionType::relatedObject};
  static int rawValue(SectionType type) { return static_cast<int>(type); }
  static std::optional<SectionType> sectionTypeFromRawValue(int value);

  // Gets the id of the item the user picked in the section (a media id or an object id).
  using SelectionHandler = std::function<bool(const QString& id)>;

  // One section of the preview. It knows its model without owning it: the model owns its sections, and
  // a section that owned its model too would keep both alive for good once the preview goes.
  class CellData : public ObservableObject {
   public:
    static std::shared_ptr<CellData> create(SectionType type, std::shared_ptr<ObjectLocalData> object,
                                            const std::shared_ptr<PreviewDataModel>& common, bool isMainSection,
                                            SelectionHandler selectionHandler) {
      return std::shared_ptr<CellData>(
          new CellData(type, std::move(object), common, isMainSection, std::move(selectionHandler)));
    }

    const std::shared_ptr<ObjectLocalData>& object() const { return _object; }
    void setObject(std::shared_ptr<ObjectLocalData> object) { _object = std::move(object); }
    std::shared_ptr<PreviewDataModel> common() const { return _common.lock(); }
    SectionType type() const { return _type; }
    bool isMainSection() const { return _isMainSection; }
    bool isActive() const { return _isActive; }
    void setActive(bool active) { _isActive = active; }
    const QString& sectionId() const { return _sectionId; }
    const SelectionHandler& selectionHandler() const { return _selectionHandler; }
    const QStringList& ids() const { return _ids; }
    void setIds(QStringList ids) { _ids = std::move(ids); }

    // Makes the spoken text the one the player is on, with the picture its entry names; the same id again
    // changes nothing and tells nobody. An id the object does not hold is kept all the same.
    void setSpeakToPlay(const std::optional<QString>& mediaId);

   protected:
    CellData(SectionType type, std::shared_ptr<ObjectLocalData> object, const std::shared_ptr<PreviewDataModel>& common,
             bool isMainSection, SelectionHandler selectionHandler);

   private:
    std::shared_ptr<ObjectLocalData> _object;
    std::weak_ptr<PreviewDataModel> _common;
    const SectionType _type;
    const bool _isMainSection;
    bool _isActive = true;
    const QString _sectionId;
    const SelectionHandler _selectionHandler;
    QStringList _ids;
  };

  static std::shared_ptr<PreviewDataModel> create() { return std::shared_ptr<PreviewDataModel>(new PreviewDataModel()); }

  const std::optional<QString>& selectedMainSpeakId() const { return _selectedMainSpeakId; }
  void setSelectedMainSpeakId(std::optional<QString> id) { _selectedMainSpeakId = std::move(id); }
  const std::optional<QString>& speakToPlayId() const { return _speakToPlayId; }
  void setSpeakToPlayId(std::optional<QString> id) { _speakToPlayId = std::move(id); }
  const std::optional<QString>& currentFocusedAvatarId() const { return _currentFocusedAvatarId; }
  void setCurrentFocusedAvatarId(std::optional<QString> id) { _currentFocusedAvatarId = std::move(id); }
  bool showAltText() const { return _showAltText; }
  void setShowAltText(bool show) { _showAltText = show; }
  const AttributedText& currentSpeakAltText() const { return _currentSpeakAltText; }
  void setCurrentSpeakAltText(AttributedText text) { _currentSpeakAltText = std::move(text); }
  const std::vector<std::shared_ptr<CellData>>& sections() const { return _sections; }
  void setSections(std::vector<std::shared_ptr<CellData>> sections) { _sections = std::move(sections); }
  void appendSection(std::shared_ptr<CellData> section) { _sections.push_back(std::move(section)); }

  // Back to a model without sections or selection, and tells the observers.
  void reset();

 protected:
  PreviewDataModel() = default;

 private:
  std::optional<QString> _selectedMainSpeakId;
  std::optional<QString> _speakToPlayId;
  std::optional<QString> _currentFocusedAvatarId;
  bool _showAltText = false;
  AttributedText _currentSpeakAltText;
  std::vector<std::shared_ptr<CellData>> _sections;
};
