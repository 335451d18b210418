#pragma once

#include "platform/ui/TableViewDataSource.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class ObjectAvatarsCell;
class ObjectLocalData;
class ObjectPlayerCell;
class TableView;

// One local object laid out in a table of fixed sections, the kinds of content the preview shows. The view
// presents what it is given; the owner decides which media and objects go into each section.
class ObjectShowView : public QWidget, public TableViewDataSource {
  Q_OBJECT

 public:
  enum class Section {
    avatar,
    text,
    player,
    soundtrack,
    childrenObject,
    linkedObject,
    parentObject,
    externalLink,
    relatedObject
  };
  static const std::vector<Section>& allSections();
  static std::optional<Section> sectionFromRawValue(int rawValue);

  // What the sections show: media ids of the object's entries, except for the child and related objects,
  // which are object ids.
  struct Content {
    bool hasSpeakAltText = false;
    QString currentTextDoc;
    std::optional<QString> currentLangId;
    QStringList avatarIds;
    QStringList mainSpeakIds;
    QStringList childrenObjectIds;
    QStringList linkedObjectIds;
    QStringList parentObjectIds;
    QStringList externalLinkIds;
    QStringList relatedObjectIds;
  };

  static inline const QString avatarsCellId = QStringLiteral("avatars");
  static inline const QString playerCellId = QStringLiteral("player");

  explicit ObjectShowView(QWidget* parent = nullptr);
  ~ObjectShowView() override;

  void setObjectData(const std::shared_ptr<ObjectLocalData>& object);
  const std::shared_ptr<ObjectLocalData>& objectData() const { return _objectData; }
  void setContent(Content content);
  const Content& content() const { return _content; }

  TableView* table() const { return _table; }
  ObjectAvatarsCell* mainAvatarsCell() const;
  ObjectPlayerCell* mainPlayerCell() const;
  std::optional<QString> headerTitle(int section) const;

  int numberOfSections(TableView& table) const override;
  int numberOfRows(TableView& table, int section) const override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  bool hasHeader(TableView& table, int section) const override;
  ReusableView* viewForHeader(TableView& table, int section) override;

 private:
  const QStringList* entryIds(Section section) const;
  void showEntry(TableViewCell& cell, Section section, int row) const;
  void showRelatedObject(TableViewCell& cell, int row) const;

  TableView* _table;
  std::shared_ptr<ObjectLocalData> _objectData;
  Content _content;
  QPointer<ObjectAvatarsCell> _mainAvatarsCell;
  QPointer<ObjectPlayerCell> _mainPlayerCell;
};
