#pragma once

#include "ui/activators/ActivatorListModel.h"
#include "ui/objecteditor/ObjectEditorTabBase.h"
#include "ui/tageditor/TaggableDataTableView.h"

#include <QLabel>
#include <QPointer>
#include <QString>

#include <memory>

class TaggableDataTableDataSource;

// Edits the tags of one or several activators of one of the user's own objects at once, under a strip that
// shows their common kind. Every change goes straight into the activators, and through them into the object,
// so there is nothing to save on leaving.
class ActivatorDataViewController : public ObjectEditorTabBase {
 public:
  static constexpr int previewHeight = 60;

  static std::shared_ptr<ActivatorDataViewController> create();
  ~ActivatorDataViewController() override;

  const ActivatorListModel::Activators& editedData() const { return _editedData; }
  void setEditedData(ActivatorListModel::Activators activators) { _editedData = std::move(activators); }

  QWidget* previewView() const { return _previewView; }
  QLabel* previewLabel() const { return _previewLabel; }
  // The name of the kind's icon in the strip; empty when the activators are of several kinds.
  const QString& previewIconName() const { return _previewIconName; }
  TaggableDataTableView* tagTable() const { return _tagTable; }
  const std::shared_ptr<TaggableDataTableDataSource>& taggableDataSource() const { return _taggableDataSource; }

 protected:
  ActivatorDataViewController() = default;
  QWidget* loadView() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void prepare(const Segue& segue) override;

 private:
  void reloadEditor();
  void setPreviewShown(bool shown);

  ActivatorListModel::Activators _editedData;
  QPointer<QWidget> _previewView;
  QPointer<QLabel> _previewIcon;
  QPointer<QLabel> _previewLabel;
  QPointer<TaggableDataTableView> _tagTable;
  std::shared_ptr<TaggableDataTableDataSource> _taggableDataSource;
  QString _previewIconName;
};
