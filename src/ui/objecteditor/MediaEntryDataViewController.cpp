/*
 * Builds the entry editor screen and keeps its header bar, preview, summary and tag table in step
 * with the entries in _editedData. setEditedData only stores the entries; updateView, also run
 * each time the screen appears, draws them. MediaEntryEditorModel decides which actions the
 * entries permit, and _headerActions remembers that list both to skip needless redraws and to gate
 * perform. Recording and playing go to the panel's model, whose delegate calls open and close the
 * panel here. Pictures take another way: an alert sheet, the image picker, then storePicture,
 * which writes to the object and redraws.
 */
#include "ui/objecteditor/MediaEntryDataViewController.h"

#include "core/AlertQueue.h"
#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "model/MediaContainerLocalData.h"
#include "model/MediaEntryLocalData.h"
#include "model/ObjectLocalData.h"
#include "platform/app/Log.h"
#include "platform/app/UrlOpener.h"
#include "platform/ui/AssetCatalog.h"
#include "platform/ui/GlobalColor.h"
#include "settings/SettingsManager.h"
#include "ui/components/HeaderView.h"
#include "ui/components/ImagePicker.h"
#include "ui/components/PlayRecordView.h"
#include "ui/tageditor/TaggableDataTableDataSource.h"
#include "ui/tageditor/TaggableDataTableView.h"

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

QString dataEditorText(const QString& key) { return localizedString(key, QStringLiteral("DataEditor")); }

constexpr int largePreviewHeight = 180;
constexpr int iconPreviewHeight = 72;

}  // namespace

// The constructor is protected, so std::make_shared could not reach it. The screen has to be owned
// by a shared_ptr before its view loads, because loadView calls shared_from_this.
std::shared_ptr<MediaEntryDataViewController> MediaEntryDataViewController::create() {
  return std::shared_ptr<MediaEntryDataViewController>(new MediaEntryDataViewController());
}

MediaEntryDataViewController::~MediaEntryDataViewController() { Log::print(QStringLiteral("*** Deinit Recordings ***")); }

QWidget* MediaEntryDataViewController::loadView() {
  auto* root = new QWidget;
  _headerView = new HeaderView;
  // The bar starts hidden with no height because setHeaderButtons returns early when the list is
  // unchanged. With no actions, the empty list equals the initial _headerActions and nothing else
  // would collapse the bar.
  _headerView->setFixedHeight(0);
  _headerView->hide();
  _previewIcon = new QLabel;
  _previewIcon->setAlignment(Qt::AlignCenter);
  _previewIcon->setAutoFillBackground(true);
  _descriptionTextView = makeSummaryView(96);
  // The text lines up with the labels of the tag table below.
  _descriptionTextView->document()->setDocumentMargin(16);
  // The second pointer aliases the screen's own ownership: it points at the delegate base but
  // shares the same reference count, so no second owner is created for this object.
  _taggableDataSource = TaggableDataTableDataSource::create(
      shared_from_this(), std::shared_ptr<TaggableDataTableDataSourceDelegate>(
                              shared_from_this(), static_cast<TaggableDataTableDataSourceDelegate*>(this)));
  _tagTable = new TaggableDataTableView(_taggableDataSource);
  auto* layout = new QVBoxLayout;
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(_headerView);
  layout->addWidget(_previewIcon);
  layout->addWidget(_descriptionTextView);
  // Only the table has a stretch factor, so it takes the height that the fixed or smaller widgets
  // above it leave over.
  layout->addWidget(_tagTable, 1);
  _recordingArea = std::make_unique<RecordingPanelArea>(*root, layout, [this] { dismissBlurredView(); });
  _recordingArea->panel()->model()->setDelegate(std::shared_ptr<PlayRecordDelegate>(shared_from_this(), this));
  hideRecordingPanel();
  updateHeaderButtons();
  return root;
}

// The panel is closed before the redraw, and the entries are read afresh, so changes made while
// another screen was in front show up here.
void MediaEntryDataViewController::viewWillAppear(bool animated) {
  ObjectEditorTabBase::viewWillAppear(animated);
  hideRecordingPanel();
  updateView();
}

void MediaEntryDataViewController::viewWillDisappear(bool /*animated*/) {
  dismissBlurredView();
  setRightBarButtonItems({});
}

// Gives null when the tab's object is gone and also when its container is of another type. Callers
// treat both cases alike: nothing can be recorded or stored.
std::shared_ptr<MediaContainerLocalData> MediaEntryDataViewController::ownersContainer() const {
  const auto object = objectData();
  if (!object) return nullptr;
  return std::dynamic_pointer_cast<MediaContainerLocalData>(object->mediaContainer());
}

// The copy turns the entries into pointers to their base type, which the data source expects. An
// empty list counts as not editable without asking the data source.
bool MediaEntryDataViewController::editingAllowed() const {
  std::vector<std::shared_ptr<TaggableData>> items(_editedData.begin(), _editedData.end());
  return !items.empty() && TaggableDataTableDataSource::editingAllowed(items);
}

// Does nothing before the view is loaded, since the widgets and the data source do not exist yet;
// viewWillAppear catches up later. The data source gets its entries and the editing flag before
// reloadSections, so the sections are not rebuilt from the previous ones.
void MediaEntryDataViewController::updateView() {
  if (!isViewLoaded()) return;
  _taggableDataSource->setEditedData({_editedData.begin(), _editedData.end()});
  _taggableDataSource->setEditingEnabled(editingAllowed());
  _taggableDataSource->reloadSections();
  updateHeaderButtons();
  updateDescription();
  updateTitleAndPreview();
}

// Each entry adds its overview text in list order. Context lines are added for a single entry
// only, which also guarantees that front() has something to return.
void MediaEntryDataViewController::updateDescription() {
  QStringList overviewLines;
  for (const auto& entry : _editedData)
    overviewLines.append(entry->displayText(TaggableData::DisplayType::overview, std::nullopt));
  const QStringList contextLines =
      _editedData.size() == 1 ? _editedData.front()->contextTexts(std::nullopt, 5) : QStringList();
  showSummary(*_descriptionTextView, overviewLines, contextLines);
}

// The argument is ignored because both calls read _editedData. The tag table is deliberately not
// reloaded from here, as the change comes from that table.
void MediaEntryDataViewController::updateObjectSummary(const std::vector<std::shared_ptr<TaggableData>>& /*editedData*/) {
  updateDescription();
  updateHeaderButtons();
}

// Entries of mixed types, an empty list or a type with no title give no title and icon. The title
// is then set to an empty string and the null icon yields an empty pixmap, which clears what an
// earlier selection left behind.
void MediaEntryDataViewController::updateTitleAndPreview() {
  const auto titleAndIcon = MediaEntryEditorModel::titleAndIcon(_editedData);
  setTitle(titleAndIcon ? localizedString(titleAndIcon->titleKey, QStringLiteral("TaggableData")) : QString());
  _typeIconName = titleAndIcon ? titleAndIcon->iconName : QString();
  const auto picture = MediaEntryEditorModel::previewPicture(_editedData);
  _showsLargePicture = picture.has_value();
  if (picture) {
    _previewIcon->setFixedHeight(largePreviewHeight);
    // The picture is fitted into a box of 360 by 180 with its proportions kept: 720 by 720 becomes
    // 180 by 180, while 1000 by 250 is limited by its width and becomes 360 by 90.
    _previewIcon->setPixmap(QPixmap::fromImage(*picture).scaled(QSize(largePreviewHeight * 2, largePreviewHeight),
                                                                Qt::KeepAspectRatio, Qt::SmoothTransformation));
  } else {
    _previewIcon->setFixedHeight(iconPreviewHeight);
    const QIcon icon = _typeIconName.isEmpty() ? QIcon() : AssetCatalog::shared()->image(_typeIconName);
    _previewIcon->setPixmap(icon.pixmap(48, 48));
  }
}

// The identifier serves twice: as the localization key for the label and as the name that
// headerButtonPressed maps back to an action. A new action needs the same identifier in both
// places.
HeaderView::HeaderButton MediaEntryDataViewController::headerButton(Action action) const {
  const auto button = [](const char* identifier, const char* image, QColor tint) {
    const QString id = QString::fromLatin1(identifier);
    return HeaderView::HeaderButton{dataEditorText(id), AssetCatalog::shared()->image(QString::fromLatin1(image)),
                                    tint, id};
  };
  // Recording stands first in the bar; all of them show in the accent.
  const QColor tint = GlobalColor::blueColor();
  switch (action) {
    case Action::record: return button("record", "mic_icon", GlobalColor::purpleColor());
    case Action::read: return button("read", "text_to_speech_icon", tint);
    case Action::play: return button("play", "soundtrack_icon", tint);
    case Action::changeImage: return button("changeImage", "avatar_icon", tint);
    case Action::openLink: return button("openLink", "link_icon", tint);
  }
  return {};
}

// Without an owning container the model drops recording and changing the picture, but can still
// list read, play and openLink.
void MediaEntryDataViewController::updateHeaderButtons() {
  const auto actions = MediaEntryEditorModel::headerActions(_editedData, SettingsManager::shared()->isEditingEnabled(),
                                                            ownersContainer() != nullptr);
  setHeaderButtons(actions);
}

void MediaEntryDataViewController::setHeaderButtons(const std::vector<Action>& actions) {
  if (actions == _headerActions) return;
  _headerActions = actions;
  std::vector<HeaderView::HeaderButton> buttons;
  for (const Action action : actions) buttons.push_back(headerButton(action));
  _headerView->setDataSource(std::move(buttons));
  // The bar gets a weak pointer, so it does not keep the screen alive. The temporary shared_ptr
  // may vanish at once, because the weak pointer depends on the screen's shared reference count.
  _headerView->setDelegate(std::weak_ptr<HeaderViewDelegate>(
      std::shared_ptr<HeaderViewDelegate>(shared_from_this(), static_cast<HeaderViewDelegate*>(this))));
  _headerView->setVisible(!actions.empty());
  _headerView->setFixedHeight(actions.empty() ? 0 : headerHeight);
}

// A button with no identifier, or with one not in the table, is ignored. The identifiers differ,
// so at most one action runs.
void MediaEntryDataViewController::headerButtonPressed(const HeaderView::HeaderButton& button) {
  if (!button.identifier) return;
  static const std::pair<const char*, Action> identifiers[] = {{"record", Action::record},
                                                               {"read", Action::read},
                                                               {"play", Action::play},
                                                               {"changeImage", Action::changeImage},
                                                               {"openLink", Action::openLink}};
  for (const auto& [identifier, action] : identifiers) {
    if (*button.identifier == QLatin1String(identifier)) perform(action);
  }
}

void MediaEntryDataViewController::perform(Action action) {
  // An action that the bar does not offer at present is refused, also when perform is called
  // directly and not through a button.
  if (std::find(_headerActions.begin(), _headerActions.end(), action) == _headerActions.end()) return;
  // Links are opened before the container is looked up, because that needs only the entries' tags
  // and works without the object.
  if (action == Action::openLink) return openLink();
  const auto container = ownersContainer();
  if (!container || _editedData.empty()) {
    Log::print(QStringLiteral("Media entry editor: the object is gone, nothing is stored"));
    return;
  }
  // The first entry is enough here: record, read and play are offered for exactly one entry, and
  // changeImage works on the whole list later.
  const auto& entry = _editedData.front();
  const auto model = _recordingArea->panel()->model();
  switch (action) {
    case Action::record:
      model->setup(container, entry->mediaType(), entry->mediaId(), entry->parentSoundtrackId());
      return;
    case Action::read: model->playMediaEntry(container, entry->mediaType(), entry->mediaId(), true, false); return;
    case Action::play: model->playMediaEntry(container, entry->mediaType(), entry->mediaId(), false, true); return;
    case Action::changeImage:
      // The queue builds the sheet at once, while this screen is here.
      enqueueSequencedAlert(changeImageAlertId, [this] { return makeChangeImageAlert(); });
      scheduleNextSequencedAlert();
      return;
    case Action::openLink: return;
  }
}

// The flag distinguishes the panel's two uses: true for playback here, false when
// playRecordViewDidBeginEditing opens it.
void MediaEntryDataViewController::playRecordViewDidStartPlaying() {
  _recordingArea->show(*this, true);
}

void MediaEntryDataViewController::playRecordViewDidEndPlaying() {
  dismissBlurredView();
}

void MediaEntryDataViewController::playRecordViewDidBeginEditing() {
  _recordingArea->show(*this, false);
}

void MediaEntryDataViewController::playRecordViewDidEndEditing(const std::shared_ptr<MediaEntryLocalData>& /*entry*/) {
  dismissBlurredView();
}

// The area exists only once loadView has made it, so an earlier call has nothing to hide.
void MediaEntryDataViewController::hideRecordingPanel() {
  if (_recordingArea) _recordingArea->hide(*this);
}

// The buttons are refreshed last because the panel may have changed the entry: once it has its
// first audio file, for example, play can join the bar.
void MediaEntryDataViewController::dismissBlurredView() {
  if (_recordingArea) _recordingArea->hideShade();
  hideRecordingPanel();
  updateHeaderButtons();
}

std::shared_ptr<SequencedAlert> MediaEntryDataViewController::makeChangeImageAlert() {
  auto sheet = SequencedAlert::alertControllerWithTitle(QString(), dataEditorText(QStringLiteral("editAvatarImageTitle")),
                                                        SequencedAlert::Style::actionSheet);
  const auto weak = std::weak_ptr(std::static_pointer_cast<MediaEntryDataViewController>(shared_from_this()));
  // The picker is kept in a member because its callback comes after this function has returned.
  // The callbacks hold the screen weakly, so a choice made after the screen is gone does nothing.
  _imagePicker = std::make_unique<ImagePicker>(weak, *sheet, [weak](const QImage& picture) {
    if (const auto screen = weak.lock()) screen->applyPickedImage(picture);
  });
  using Style = SequencedAlert::Action::Style;
  const QString table = QStringLiteral("Localizable");
  if (MediaEntryEditorModel::offersImageRemoval(_editedData)) {
    sheet->addAction(SequencedAlert::Action::create(localizedString(QStringLiteral("toRemove"), table),
                                                    Style::destructive, [weak] {
                                                      if (const auto screen = weak.lock()) screen->removeImage();
                                                    }));
  }
  sheet->addAction(SequencedAlert::Action::create(localizedString(QStringLiteral("cancel"), table), Style::cancel, {}));
  return sheet;
}

bool MediaEntryDataViewController::storePicture(const std::optional<QImage>& picture) {
  const auto object = objectData();
  // The actions are worked out again before they are checked, since the object or the rights may
  // have changed while the picker was open.
  updateHeaderButtons();
  const bool allowed = std::find(_headerActions.begin(), _headerActions.end(), Action::changeImage) != _headerActions.end();
  if (!object || !allowed) {
    Log::print(QStringLiteral("Media entry editor: the picture is not stored, the object is gone or may not be edited"));
    return false;
  }
  bool stored = true;
  // The block captures stored by reference and the result is read right afterwards, so it must run
  // before performChanges returns. A refusal does not stop the loop: if the second of three
  // picture entries refuses, the other two are still tried and the result is false. Entries that
  // hold no image are passed over and do not count as failures.
  object->performChanges(false, false, [&] {
    for (const auto& entry : _editedData) {
      if (MediaEntryEditorModel::holdsImage(*entry) && !entry->setAvatarImage(picture)) stored = false;
    }
  });
  updateView();
  return stored;
}

void MediaEntryDataViewController::applyPickedImage(const QImage& picture) {
  if (storePicture(picture)) return;
  queueNotice(dataEditorText(QStringLiteral("pictureNotStored")));
}

// Takes the same path as a new picture, including the check of the rights, with nullopt meaning no
// picture.
void MediaEntryDataViewController::removeImage() { storePicture(std::nullopt); }

void MediaEntryDataViewController::openLink() {
  for (const QUrl& url : MediaEntryEditorModel::openableLinks(_editedData)) UrlOpener::shared()->openExternally(url);
}
