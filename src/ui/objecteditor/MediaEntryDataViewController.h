#pragma once

#include "ui/components/HeaderViewDelegate.h"
#include "ui/components/PlayRecordDelegate.h"
#include "ui/objecteditor/MediaEntryEditorModel.h"
#include "ui/objecteditor/ObjectEditorTabBase.h"
#include "ui/components/HeaderView.h"
#include "ui/components/PlayRecordView.h"
#include "ui/components/RecordingPanelArea.h"
#include "ui/tageditor/TaggableDataTableDataSourceDelegate.h"
#include "ui/tageditor/TaggableDataTableView.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

#include <memory>
#include <optional>
#include <vector>

class HeaderView;
class ImagePicker;
class MediaContainerLocalData;
class MediaEntryLocalData;
class PlayRecordView;
class QLabel;
class QPushButton;
class QTextEdit;
class SequencedAlert;
class TaggableDataTableDataSource;
class TaggableDataTableView;

// Edits one or several media entries of one of the user's own objects: their tags, and through the header
// buttons their recording, their spoken text, their picture and their link. Recordings and pictures go into
// the edited object itself; once that object is gone, nothing is recorded or stored any more.
class MediaEntryDataViewController : public ObjectEditorTabBase,
                                     public HeaderViewDelegate,
                                     public PlayRecordDelegate,
                                     public TaggableDataTableDataSourceDelegate {
 public:
  static inline const QString changeImageAlertId = QStringLiteral("EditAvatar");
  static constexpr int headerHeight = 60;
  static constexpr int hiddenPanelHeight = RecordingPanelArea::hiddenHeight;
  static constexpr int playingPanelHeight = RecordingPanelArea::playingHeight;
  static constexpr int editingPanelHeight = RecordingPanelArea::editingHeight;
  using Action = MediaEntryEditorModel::Action;

  static std::shared_ptr<MediaEntryDataViewController> create();
  ~MediaEntryDataViewController() override;

  const std::vector<std::shared_ptr<MediaEntryLocalData>>& editedData() const { return _editedData; }
  void setEditedData(std::vector<std::shared_ptr<MediaEntryLocalData>> entries) { _editedData = std::move(entries); }

  void updateView();
  void updateHeaderButtons();
  const std::vector<Action>& headerActions() const { return _headerActions; }
  void headerButtonPressed(const HeaderView::HeaderButton& button) override;
  void perform(Action action);

  // What is typed into the tag table shows at once: a title in the summary above it, an address as the button
  // that opens it.
  void updateObjectSummary(const std::vector<std::shared_ptr<TaggableData>>& editedData) override;

  void playRecordViewDidStartPlaying() override;
  void playRecordViewDidEndPlaying() override;
  void playRecordViewDidBeginEditing() override;
  void playRecordViewDidEndEditing(const std::shared_ptr<MediaEntryLocalData>& entry) override;
  void dismissBlurredView();

  void applyPickedImage(const QImage& picture);
  void removeImage();
  void openLink();

  HeaderView* headerView() const { return _headerView; }
  QLabel* previewIcon() const { return _previewIcon; }
  bool showsLargePicture() const { return _showsLargePicture; }
  const QString& typeIconName() const { return _typeIconName; }
  QTextEdit* descriptionView() const { return _descriptionTextView; }
  TaggableDataTableView* tagTable() const { return _tagTable; }
  const std::shared_ptr<TaggableDataTableDataSource>& taggableDataSource() const { return _taggableDataSource; }
  QWidget* recordingContainer() const { return _recordingArea->container(); }
  PlayRecordView* recordingPanel() const { return _recordingArea->panel(); }
  QPushButton* blurredView() const { return _recordingArea->shade(); }
  ImagePicker* imagePicker() const { return _imagePicker.get(); }

 protected:
  MediaEntryDataViewController() = default;
  QWidget* loadView() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 private:
  std::shared_ptr<MediaContainerLocalData> ownersContainer() const;
  bool editingAllowed() const;
  HeaderView::HeaderButton headerButton(Action action) const;
  void setHeaderButtons(const std::vector<Action>& actions);
  void updateDescription();
  void updateTitleAndPreview();
  void hideRecordingPanel();
  std::shared_ptr<SequencedAlert> makeChangeImageAlert();
  // Stores the picture, or none, in every picture entry inside one change of the object; false when an
  // entry could not take it.
  bool storePicture(const std::optional<QImage>& picture);

  std::vector<std::shared_ptr<MediaEntryLocalData>> _editedData;
  std::vector<Action> _headerActions;
  QPointer<HeaderView> _headerView;
  QPointer<QLabel> _previewIcon;
  QPointer<QTextEdit> _descriptionTextView;
  QPointer<TaggableDataTableView> _tagTable;
  std::unique_ptr<RecordingPanelArea> _recordingArea;
  std::shared_ptr<TaggableDataTableDataSource> _taggableDataSource;
  std::unique_ptr<ImagePicker> _imagePicker;
  bool _showsLargePicture = false;
  QString _typeIconName;
};
