#pragma once

#include "platform/ui/ReusableView.h"
#include "ui/tageditor/TagWriteHandler.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class TaggableData;

// The header above a section of the tag table. A section that edits one tag of all items also has a reset
// button, shown while any item has a value for the tag; the header watches the items to know.
class DataEditorHeaderView : public ReusableView {
  Q_OBJECT

 public:
  static inline const QString observerId = QStringLiteral("TagSectionEditor");

  explicit DataEditorHeaderView(QWidget* parent = nullptr);
  ~DataEditorHeaderView() override;

  void setTitle(const QString& title);
  // The tag the button resets and the items it resets it in; without a key there is no reset.
  void setSection(std::optional<QString> sectionKey, std::vector<std::shared_ptr<TaggableData>> editedData);
  void setWriteHandler(TagWriteHandler handler) { _writeHandler = std::move(handler); }
  // Watches the items under the header's id and shows or hides the button.
  void observeEditedData();
  void updateClearButton();
  void clearButtonIsPressed();
  void prepareForReuse() override;

  const std::optional<QString>& sectionKey() const { return _sectionKey; }
  QLabel* titleLabel() const { return _titleLabel; }
  QPushButton* clearButton() const { return _clearButton; }

 private:
  class ItemsObserver;

  void stopObservingEditedData();

  QLabel* _titleLabel;
  QPushButton* _clearButton;
  std::optional<QString> _sectionKey;
  std::vector<std::shared_ptr<TaggableData>> _editedData;
  std::shared_ptr<ItemsObserver> _observer;
  TagWriteHandler _writeHandler;
};
