#pragma once

#include "ui/tageditor/ListPickerTagModel.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class FilterData;
class ObjectData;
class TaggableData;

// The choices of the tag table's list rows, in the order the wheel shows them: which values are offered,
// which only name what an item already holds (disabled), and the headings between them.
class TagChoiceLists {
 public:
  using Entries = std::vector<ListPickerTagModel::SelectionEntry>;
  using Items = std::vector<std::shared_ptr<TaggableData>>;

  // No value: the tag is removed.
  static ListPickerTagModel::SelectionEntry undefinedEntry();
  // "undefined", then the values, named by their texts in the tag table's strings.
  static Entries enumeration(const QStringList& values);
  static Entries objectClasses();
  // The user's groups that the items may move to, then every other known group to name a current value.
  static Entries groups(const Items& items);
  // Containers of the edited objects' groups as suggestions, then every other object; an object under an
  // edited one, or not held locally, cannot become the parent.
  static Entries parentObjects(const Items& items, const std::shared_ptr<FilterData>& filter);
  static Entries objects(const Items& items, const std::shared_ptr<FilterData>& filter);
  // What a row of either list above shows until it opens: "undefined" and the objects the items' values of the key
  // name, as those lists would name them, found without walking every object.
  static Entries namedObjects(const Items& items, const QString& key, const std::shared_ptr<FilterData>& filter);
  static Entries lectorVisibility();
  static Entries languages(const Items& items);
  // The other entries of a single media entry's container and soundtrack; none for anything else.
  static std::optional<Entries> neighbouringTexts(const Items& items);
  // The pictures of the one container all edited media entries share; none otherwise.
  static std::optional<Entries> pictures(const Items& items);

  static QStringList editedObjectIds(const Items& items);

 private:
  static ListPickerTagModel::SelectionEntry objectEntry(const ObjectData& object);
  static ListPickerTagModel::SelectionEntry heading(const QString& key);
};
