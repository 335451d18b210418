#pragma once

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/EmptyStateView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "ui/components/HeaderView.h"
#include "ui/components/HeaderViewDelegate.h"
#include "ui/components/PlayRecordDelegate.h"
#include "ui/components/RecordingPanelArea.h"
#include "ui/medialist/MediaListModel.h"
#include "ui/objecteditor/ListElementSignalDelegate.h"
#include "ui/objecteditor/ObjectEditorTabBase.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ImagePicker;
class PlayRecordView;
class QPushButton;
class SequencedAlert;

// The object editor's media tab: the object's entries as a list of sections, each top-level entry with its
// soundtracks below it. From here entries are added (the recording panel at the foot of the screen makes
// recordings and texts), opened in the entry editor, played, ordered, cloned and removed. What the list shows
// and what each action may do is decided by MediaListModel; this screen draws it and asks the user.
class MediaContainerViewController : public ObjectEditorTabBase,
                                     public TableViewDataSource,
                                     public TableViewDelegate,
                                     public ListElementSignalDelegate,
                                     public HeaderViewDelegate,
                                     public PlayRecordDelegate {
 public:
  using Entries = MediaListModel::Entries;
  using HeaderButton = MediaListModel::HeaderButton;
  using RowAction = MediaListModel::RowAction;
  using Completion = std::function<void(bool)>;

  static inline const QString entryEditorSegue = QStringLiteral("RecordingsToSpeekSegue");
  static inline const QString addMediaAlertId = QStringLiteral("AddNewMedia");
  static inline const QString addAvatarAlertId = QStringLiteral("AddAvatar");
  static inline const QString deleteAlertId = QStringLiteral("DeleteMedia");
  static inline const QString orderAlertId = QStringLiteral("OderMedia");
  static constexpr int rowHeight = 60;
  static constexpr int headerHeight = 60;

  static std::shared_ptr<MediaContainerViewController> create();
  ~MediaContainerViewController() override;

  // The decisions, always about the object the tab holds now.
  MediaListModel& model();
  void reloadMediaList();
  void toggleSelectionMode();
  // Opens the entry editor on those entries that are still in the edited object.
  void showEntryEditor(const Entries& entries);
  const Entries& mediasToEdit() const { return _mediasToEdit; }

  void updateHeaderButtons();
  const std::vector<HeaderButton>& headerButtons() const { return _headerButtons; }
  void headerButtonPressed(const HeaderView::HeaderButton& button) override;
  void press(HeaderButton button);

  // The alerts, queued once while pending.
  void queueAddMediaAlert(const std::optional<QString>& parentId);
  void queueDeleteAlert(const std::vector<IndexPath>& indexPaths, Completion completion);
  void queueOrderAlert();
  // A new entry of the kind under the parent; the editor opens on it once the object took it.
  void addNewEntry(MediaListModel::MediaType kind, const std::optional<QString>& parentId,
                   const std::optional<QImage>& picture = std::nullopt);
  // What a row's swipe action does; completion(false) closes the row without a change.
  void performRowAction(RowAction action, const IndexPath& indexPath, Completion completion);

  // TableViewDataSource
  int numberOfSections(TableView& table) const override;
  int numberOfRows(TableView& table, int section) const override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  bool canMoveRow(TableView& table, const IndexPath& indexPath) const override;
  void moveRow(TableView& table, const IndexPath& from, const IndexPath& to) override;
  // TableViewDelegate
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;
  std::vector<TableRowAction> leadingActions(TableView& table, const IndexPath& indexPath) override;
  std::vector<TableRowAction> trailingActions(TableView& table, const IndexPath& indexPath) override;
  // ListElementSignalDelegate
  void editElements(const Elements& elements) override;
  void openElements(const Elements& elements) override;
  void cloneElements(const Elements& /*elements*/) override {}
  void setElementsExpanded(bool expanded, const Elements& elements) override;
  // PlayRecordDelegate
  void playRecordViewDidStartPlaying() override;
  void playRecordViewDidEndPlaying() override;
  void playRecordViewDidBeginEditing() override;
  void playRecordViewDidEndEditing(const std::shared_ptr<MediaEntryLocalData>& entry) override;
  void dismissBlurredView();

  TableView* table() const { return _table; }
  HeaderView* headerView() const { return _headerView; }
  EmptyStateView* emptyView() const { return _emptyView; }
  QWidget* recordingContainer() const { return _recordingArea->container(); }
  PlayRecordView* recordingPanel() const { return _recordingArea->panel(); }
  QPushButton* blurredView() const { return _recordingArea->shade(); }
  ImagePicker* imagePicker() const { return _imagePicker.get(); }
  const BarButtonItem& selectButton() const { return _selectButton; }

 protected:
  MediaContainerViewController() = default;
  QWidget* loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void prepare(const Segue& segue) override;

 private:
  template <class Interface>
  std::shared_ptr<Interface> as() {
    return std::shared_ptr<Interface>(shared_from_this(), static_cast<Interface*>(this));
  }
  std::weak_ptr<MediaContainerViewController> weakSelf();
  static HeaderView::HeaderButton headerButton(HeaderButton button);
  TableRowAction rowAction(RowAction action);
  void setHeaderButtons(const std::vector<HeaderButton>& buttons);
  void updateSelectButton();
  void leaveSelectionMode();
  void playEntry(const MediaEntryLocalData& entry);
  void hideRecordingPanel();
  std::shared_ptr<SequencedAlert> makeAddMediaAlert(const std::optional<QString>& parentId);
  std::shared_ptr<SequencedAlert> makeAddAvatarAlert(const std::optional<QString>& parentId);
  std::shared_ptr<SequencedAlert> makeDeleteAlert(const QStringList& mediaIds, const Completion& completion);
  std::shared_ptr<SequencedAlert> makeOrderAlert(const Entries& entries);
  void setupRecording(MediaListModel::MediaType kind, const std::optional<QString>& parentId);
  void deleteEntries(const QStringList& mediaIds, const Completion& completion);
  void orderEntries(const Entries& entries, MediaListModel::OrderRule rule);

  MediaListModel _model;
  Entries _mediasToEdit;
  std::vector<HeaderButton> _headerButtons;
  bool _headerButtonsShown = false;
  BarButtonItem _selectButton;
  QPointer<HeaderView> _headerView;
  QPointer<EmptyStateView> _emptyView;
  std::unique_ptr<RecordingPanelArea> _recordingArea;
  std::unique_ptr<ImagePicker> _imagePicker;
};
