/*
 * Puts an object's media entries on screen as a two-level table and turns taps, swipes, drags and
 * header buttons into calls on the list model, which decides what is allowed. After an entry is
 * added or deleted, or an order is chosen, reloadMediaList rebuilds the model's list first and the
 * table from it; updateHeaderButtons then derives the buttons from the resulting state. Questions
 * to the user pass through the sequenced alert queue: a method enqueues a function that builds the
 * alert, and the alert's buttons call back through a weak pointer. Playing and recording go to the
 * panel, which reports back through the playRecordView methods. The widgets exist only once
 * loadView has run, so methods that may come earlier check for them.
 */
#include "ui/objecteditor/MediaContainerViewController.h"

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
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "ui/components/ImagePicker.h"
#include "ui/components/PlayRecordView.h"
#include "ui/objecteditor/MediaEntryDataViewController.h"
#include "ui/objecteditor/MediaEntryEditorModel.h"
#include "ui/objecteditor/MediaEntryListCell.h"

#include <QDateTime>
#include <QVBoxLayout>

namespace {

QString mediaTabText(const char* key, const char* table) {
  return localizedString(QString::fromLatin1(key), QString::fromLatin1(table));
}

// A row whose entry is gone shows nothing.
const QString emptyMediaRowId = QStringLiteral("empty");

using MediaAction = SequencedAlert::Action;

}  // namespace

// The tab bar item is set here and not in loadView, so the tab has its title and icon before its
// view is built. The controller must be owned by a shared_ptr from the start, because weakSelf
// relies on it.
std::shared_ptr<MediaContainerViewController> MediaContainerViewController::create() {
  auto controller = std::shared_ptr<MediaContainerViewController>(new MediaContainerViewController());
  controller->setTabBarItem({mediaTabText("tabBarMediaLabel", "ObjectDataView"),
                             AssetCatalog::shared()->image(QStringLiteral("soundtrack_icon"))});
  return controller;
}

MediaContainerViewController::~MediaContainerViewController() { Log::print(QStringLiteral("*** Deinit Recordings ***")); }

// Hands the current object to the model before each use, so the model's weak reference follows a
// change of objectData(). The const table callbacks cannot call this and read _model directly;
// they work with the list as the last reload or edit left it.
MediaListModel& MediaContainerViewController::model() {
  _model.setObject(objectData());
  return _model;
}

// Needs a shared_ptr owner, so it must not be called from the constructor or destructor. Callbacks
// that can outlive a moment on screen hold this weak pointer and do nothing to the screen once it
// is gone.
std::weak_ptr<MediaContainerViewController> MediaContainerViewController::weakSelf() {
  return std::static_pointer_cast<MediaContainerViewController>(shared_from_this());
}

// Builds the widgets in a column: the header, then the table and the empty view with equal
// stretch, of which reloadMediaList shows one at a time. The header starts hidden at height 0 and
// gets its height in setHeaderButtons.
QWidget* MediaContainerViewController::loadView() {
  auto* root = new QWidget;
  _headerView = new HeaderView;
  _headerView->setFixedHeight(0);
  _headerView->hide();
  auto* table = new TableView;
  _table = table;
  // Both reuse ids must be registered before the table asks for cells. cellForRow casts what it
  // gets for the first id to MediaEntryListCell without a check, so this factory has to keep
  // producing that type.
  table->registerCell(MediaEntryListCell::reuseId, [] { return new MediaEntryListCell; });
  table->registerCell(emptyMediaRowId, [] { return new TableViewCell; });
  table->setEstimatedRowHeight(rowHeight);
  table->setDataSource(this);
  table->setDelegate(this);
  _emptyView = new EmptyStateView(AssetCatalog::shared()->image(QStringLiteral("soundtrack_icon")),
                                  mediaTabText("emptyMediaListTitle", "ObjectDataView"), QString());
  _emptyView->hide();
  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(_headerView);
  column->addWidget(table, 1);
  column->addWidget(_emptyView, 1);
  _recordingArea = std::make_unique<RecordingPanelArea>(*root, column, [this] { dismissBlurredView(); });
  // Connects the panel's reports to this screen; without it the playRecordView methods would not
  // be called and the panel would not be shown when playing or editing begins.
  _recordingArea->panel()->model()->setDelegate(as<PlayRecordDelegate>());
  registerSegue(entryEditorSegue, Segue::Kind::push, [] { return MediaEntryDataViewController::create(); });
  const auto weak = weakSelf();
  // The button is a member, so a strong pointer in its handler would make the controller own
  // itself and never be destroyed.
  _selectButton = {mediaTabText("select", "Localizable"), QIcon(),
                   [weak] {
                     if (const auto screen = weak.lock()) screen->toggleSelectionMode();
                   },
                   {}};
  return root;
}

void MediaContainerViewController::viewWillAppear(bool /*animated*/) {
  // Not the base's table reload: the rows are built once below, from the model reloaded first.
  if (const auto tabBar = tabBarController()) tabBar->setTitle(mediaTabText("tabBarMediaLabel", "ObjectDataView"));
  // The list comes before the buttons, because the model works out the buttons from the list and
  // selection that the reload leaves behind.
  reloadMediaList();
  hideRecordingPanel();
  updateHeaderButtons();
}

// The same update already ran from viewWillAppear, but it leaves the bar alone while the screen is
// not yet visible, so it is repeated once the screen has appeared.
void MediaContainerViewController::viewDidAppear(bool /*animated*/) { updateSelectButton(); }

void MediaContainerViewController::viewWillDisappear(bool /*animated*/) {
  dismissBlurredView();
  if (const auto tabBar = tabBarController()) tabBar->setRightBarButtonItems({});
  // Opening the editor from selection mode also comes through here. That does not disturb the
  // editor, since _mediasToEdit was filled before the segue and does not depend on the selection.
  if (model().isSelectionMode()) leaveSelectionMode();
}

// Passes on the entries that showEntryEditor collected just before it started the segue. Other
// segues and other destination types are left untouched.
void MediaContainerViewController::prepare(const Segue& segue) {
  if (segue.identifier != entryEditorSegue) return;
  if (const auto editor = std::dynamic_pointer_cast<MediaEntryDataViewController>(segue.destination)) {
    editor->setObjectData(objectData());
    editor->setEditedData(_mediasToEdit);
  }
}

// The model is reloaded even without a view, so its list is current when the table is built later.
// With a view, the table's own selection is dropped before the rows are read anew, as its index
// paths may no longer name the same entries.
void MediaContainerViewController::reloadMediaList() {
  model().reload();
  if (!isViewLoaded()) return;
  _table->selectRow(std::nullopt);
  _table->reloadData();
  const bool empty = model().numberOfSections() == 0;
  // The message appears only when the user may add a top-level entry; otherwise the empty view
  // shows its title alone.
  _emptyView->messageLabel()->setText(model().mayAdd(std::nullopt) ? mediaTabText("emptyMediaListMessage", "ObjectDataView")
                                                                   : QString());
  _emptyView->setVisible(empty);
  _table->setVisible(!empty);
}

// The model switches first, because it opens all sections on entry and closes them on leaving. The
// table must then read every row count again: a section with two soundtracks goes from one row to
// three, and back.
void MediaContainerViewController::toggleSelectionMode() {
  const bool on = !model().isSelectionMode();
  model().setSelectionMode(on);
  if (isViewLoaded()) {
    _table->setEditing(on);
    _table->selectRow(std::nullopt);
    _table->reloadData();
  }
  updateHeaderButtons();
}

void MediaContainerViewController::leaveSelectionMode() {
  // The check is needed because toggling outside selection mode would enter it.
  if (model().isSelectionMode()) toggleSelectionMode();
}

void MediaContainerViewController::showEntryEditor(const Entries& entries) {
  const auto container = model().container();
  // The editor opens only on entries the object holds: what is typed into any other would be lost.
  _mediasToEdit.clear();
  for (const auto& entry : entries) {
    // Compares the pointers, not just the ids: an entry whose id now belongs to another instance
    // in the container is dropped. Of three entries with one replaced, the editor gets two; if
    // none is left, or the container is gone, it does not open.
    if (entry && container && container->mediaEntry(entry->mediaId()) == entry) _mediasToEdit.push_back(entry);
  }
  if (!_mediasToEdit.empty()) performSegue(entryEditorSegue);
}

// Header buttons and the select button.

HeaderView::HeaderButton MediaContainerViewController::headerButton(HeaderButton button) {
  // The identifier is what headerButtonPressed later translates back into the enum value, so each
  // one given here must also stand in the table there. A button missing from that table would show
  // but do nothing when pressed.
  const auto make = [button](const char* identifier, const char* titleKey, const char* table, const char* image,
                             QColor tint) {
    return HeaderView::HeaderButton{mediaTabText(titleKey, table), AssetCatalog::shared()->image(QString::fromLatin1(image)),
                                    tint, QString::fromLatin1(identifier), button == HeaderButton::remove};
  };
  switch (button) {
    case HeaderButton::edit: return make("edit", "editTitle", "DataEditor", "edit_icon", GlobalColor::orangeColor());
    case HeaderButton::addEntry:
      return make("addEntry", "addNewTitle", "ObjectDataView", "add_file_icon", GlobalColor::purpleColor());
    case HeaderButton::remove: return make("delete", "toRemove", "Localizable", "delete_icon", GlobalColor::redColor());
    case HeaderButton::play: return make("play", "play", "Localizable", "play_icon", GlobalColor::blueColor());
    case HeaderButton::order: return make("order", "order", "Localizable", "list_icon", GlobalColor::orangeColor());
  }
  return {};
}

void MediaContainerViewController::updateHeaderButtons() {
  setHeaderButtons(model().headerButtons());
  updateSelectButton();
}

void MediaContainerViewController::setHeaderButtons(const std::vector<HeaderButton>& buttons) {
  // An unchanged set of buttons is not rebuilt. The extra flag lets the first call through even
  // for an empty list, which would otherwise equal the still empty _headerButtons and leave the
  // header without its delegate.
  if (!isViewLoaded() || (_headerButtonsShown && buttons == _headerButtons)) return;
  _headerButtons = buttons;
  _headerButtonsShown = true;
  std::vector<HeaderView::HeaderButton> shown;
  for (const HeaderButton button : buttons) shown.push_back(headerButton(button));
  _headerView->setDataSource(std::move(shown));
  _headerView->setDelegate(as<HeaderViewDelegate>());
  _headerView->setVisible(!buttons.empty());
  _headerView->setFixedHeight(buttons.empty() ? 0 : headerHeight);
}

// The title is kept up to date at all times, but the bar is touched only while this is the
// selected and visible tab. The bar is shared by the tabs, and writing to it at other times would
// replace another screen's buttons.
void MediaContainerViewController::updateSelectButton() {
  _selectButton.title = mediaTabText(model().isSelectionMode() ? "deselect" : "select", "Localizable");
  const auto tabBar = tabBarController();
  if (tabBar && tabBar->selectedViewController().get() == this && isVisible())
    tabBar->setRightBarButtonItems({_selectButton});
}

void MediaContainerViewController::headerButtonPressed(const HeaderView::HeaderButton& button) {
  static const std::pair<const char*, HeaderButton> identifiers[] = {{"addEntry", HeaderButton::addEntry},
                                                                     {"edit", HeaderButton::edit},
                                                                     {"delete", HeaderButton::remove},
                                                                     {"play", HeaderButton::play},
                                                                     {"order", HeaderButton::order}};
  // A button without an identifier, or with one not in the table, is ignored.
  if (!button.identifier) return;
  for (const auto& [identifier, meant] : identifiers) {
    if (*button.identifier == QLatin1String(identifier)) press(meant);
  }
}

void MediaContainerViewController::press(HeaderButton button) {
  switch (button) {
    case HeaderButton::addEntry: queueAddMediaAlert(std::nullopt); return;
    case HeaderButton::edit:
      // Selected entries that the user may not edit are left out, so the editor may open on fewer
      // entries than are selected.
      if (model().isSelectionMode()) showEntryEditor(MediaListModel::editableEntries(model().selectedMediaEntries()));
      updateHeaderButtons();
      return;
    case HeaderButton::remove: {
      const auto weak = weakSelf();
      // Answering no leaves selection mode and the selected rows as they are, so the user can
      // correct the choice and try again. Only an actual removal ends the mode.
      queueDeleteAlert(model().selectedRows(), [weak](bool deleted) {
        const auto screen = weak.lock();
        if (!screen || !deleted) return;
        screen->leaveSelectionMode();
        screen->updateHeaderButtons();
      });
      return;
    }
    case HeaderButton::play: {
      const auto selected = model().selectedMediaEntries();
      // Plays one entry, the first in order of selection and not in order of rows: with the third
      // row selected before the first, the third is played.
      if (!selected.empty()) playEntry(*selected.front());
      return;
    }
    case HeaderButton::order:
      if (model().isSelectionMode()) queueOrderAlert();
      updateHeaderButtons();
      return;
  }
}

// The table.

int MediaContainerViewController::numberOfSections(TableView& /*table*/) const { return _model.numberOfSections(); }

int MediaContainerViewController::numberOfRows(TableView& /*table*/, int section) const {
  return _model.numberOfRows(section);
}

TableViewCell* MediaContainerViewController::cellForRow(TableView& table, const IndexPath& indexPath) {
  const auto entry = model().entry(indexPath);
  const auto object = objectData();
  // The list holds its entries weakly, so a row can outlive its entry until the next reload. Such
  // a row still needs a cell, and gets the plain one.
  if (!entry || !object) return table.dequeueReusableCell(emptyMediaRowId, indexPath);
  auto* cell = static_cast<MediaEntryListCell*>(table.dequeueReusableCell(MediaEntryListCell::reuseId, indexPath));
  const bool selecting = model().isSelectionMode();
  cell->configure(object, entry, !selecting, model().expandedState(indexPath), MediaListModel::level(indexPath));
  // Cells are reused, so delegate, selection mark and height are set on each request and not only
  // when a cell is created.
  cell->setDelegate(as<ListElementSignalDelegate>());
  cell->setShowsSelection(selecting);
  cell->setSelected(model().isSelected(indexPath));
  cell->setMinimumHeight(rowHeight);
  return cell;
}

bool MediaContainerViewController::canMoveRow(TableView& /*table*/, const IndexPath& indexPath) const {
  // Rows can be dragged in selection mode only, matching the table's editing state that
  // toggleSelectionMode sets; a row whose entry is gone stays put.
  return _model.isSelectionMode() && _model.entry(indexPath) != nullptr;
}

void MediaContainerViewController::moveRow(TableView& /*table*/, const IndexPath& from, const IndexPath& to) {
  // A refused move passes without a message. Only an order that the links cannot express is
  // explained to the user, since the row was otherwise allowed to move.
  if (model().moveRow(from, to) == MediaListModel::MoveResult::beyondLinks)
    queueNotice(mediaTabText("mediaNotMovedText", "ObjectDataView"));
  updateHeaderButtons();
}

void MediaContainerViewController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  // The table's own highlight is cleared at once, because the selection is kept in the model and
  // drawn by the cell.
  table.selectRow(std::nullopt);
  if (!model().isSelectionMode()) {
    // A tap on a row opens its entry, as a tap on the row's content does.
    if (const auto entry = model().entry(indexPath)) openElements({entry});
    return;
  }
  model().setSelected(indexPath, !model().isSelected(indexPath));
  // The table may have no cell for the row at this moment; cellForRow then sets the mark from the
  // model when it makes one.
  if (auto* cell = table.cellForRow(indexPath)) cell->setSelected(model().isSelected(indexPath));
  updateHeaderButtons();
}

// One handler serves every action and receives the row when it is pressed. The swipe buttons are
// hidden only by the completion, which for a removal arrives after the user has answered the
// question.
TableRowAction MediaContainerViewController::rowAction(RowAction action) {
  const auto weak = weakSelf();
  auto handler = [weak, action](const IndexPath& row) {
    const auto screen = weak.lock();
    if (!screen) return;
    // The completion may wait in the delete alert for a long time, so it gets a weak pointer of
    // its own and does not keep the screen alive meanwhile.
    const std::weak_ptr<MediaContainerViewController> again = screen;
    screen->performRowAction(action, row, [again](bool /*done*/) {
      if (const auto shown = again.lock(); shown && shown->_table) shown->_table->hideActions();
    });
  };
  const auto make = [&](const char* key, const char* table, QColor background) {
    return TableRowAction{mediaTabText(key, table), TableRowAction::Style::normal, handler, background};
  };
  switch (action) {
    case RowAction::edit: return make("editTitle", "DataEditor", GlobalColor::orangeColor());
    case RowAction::clone: return make("cloneTitle", "ObjectDataView", GlobalColor::grayColor());
    case RowAction::setMainAvatar: return make("setMainAvatarTitle", "ObjectDataView", GlobalColor::lightOrange());
    case RowAction::add: return make("add", "Localizable", GlobalColor::magentaColor());
    case RowAction::remove:
      return TableRowAction{mediaTabText("toRemove", "Localizable"), TableRowAction::Style::destructive, handler,
                            GlobalColor::redColor()};
  }
  return {};
}

std::vector<TableRowAction> MediaContainerViewController::leadingActions(TableView& /*table*/,
                                                                        const IndexPath& indexPath) {
  std::vector<TableRowAction> actions;
  for (const RowAction action : model().leadingActions(indexPath)) actions.push_back(rowAction(action));
  return actions;
}

std::vector<TableRowAction> MediaContainerViewController::trailingActions(TableView& /*table*/,
                                                                         const IndexPath& indexPath) {
  std::vector<TableRowAction> actions;
  for (const RowAction action : model().trailingActions(indexPath)) actions.push_back(rowAction(action));
  return actions;
}

// The completion is called without a check and must not be empty. It gets false when the entry is
// gone; for a removal it gets the outcome from the alert, and for the other actions true once the
// action was started, whatever came of it.
void MediaContainerViewController::performRowAction(RowAction action, const IndexPath& indexPath, Completion completion) {
  const auto entry = model().entry(indexPath);
  if (!entry) return completion(false);
  switch (action) {
    case RowAction::edit: showEntryEditor(MediaListModel::editableEntries({entry})); break;
    case RowAction::clone: model().cloneEntry(entry); break;
    case RowAction::setMainAvatar: model().setMainAvatar(entry); break;
    case RowAction::add: queueAddMediaAlert(entry->mediaId()); break;
    // Returns so that completion(true) below does not run as well; the alert takes over the duty
    // to answer.
    case RowAction::remove: return queueDeleteAlert({indexPath}, std::move(completion));
  }
  completion(true);
}

// What the rows ask for.

void MediaContainerViewController::editElements(const Elements& elements) {
  // In selection mode a tap means selecting, so requests from the row's content are dropped here
  // and in the two methods below.
  if (model().isSelectionMode()) return;
  Entries entries;
  for (const auto& element : elements) {
    if (auto entry = std::dynamic_pointer_cast<MediaEntryLocalData>(element)) entries.push_back(std::move(entry));
  }
  showEntryEditor(MediaListModel::editableEntries(entries));
}

void MediaContainerViewController::openElements(const Elements& elements) {
  if (model().isSelectionMode() || elements.empty() || !model().container()) return;
  // Only the first element is opened, and only if it is a media entry.
  const auto entry = std::dynamic_pointer_cast<MediaEntryLocalData>(elements.front());
  if (!entry) return;
  switch (MediaListModel::openAction(*entry)) {
    case MediaListModel::OpenAction::nothing: return;
    case MediaListModel::OpenAction::openLink:
      // An entry may yield several links, and each is handed to the system; with none, the loop
      // does nothing.
      for (const QUrl& url : MediaEntryEditorModel::openableLinks({entry})) UrlOpener::shared()->openExternally(url);
      return;
    case MediaListModel::OpenAction::play: playEntry(*entry); return;
  }
}

void MediaContainerViewController::setElementsExpanded(bool expanded, const Elements& elements) {
  if (model().isSelectionMode()) return;
  for (const auto& element : elements) {
    if (const auto entry = std::dynamic_pointer_cast<MediaEntryData>(element)) model().setExpanded(entry->mediaId(), expanded);
  }
  // Opening or closing a section changes its number of rows, so the table has to read the counts
  // again.
  if (_table) _table->reloadData();
}

// The recording panel.

void MediaContainerViewController::playEntry(const MediaEntryLocalData& entry) {
  if (const auto container = model().container())
    _recordingArea->panel()->model()->playMediaEntry(container, entry.mediaType(), entry.mediaId(), true, true);
}

void MediaContainerViewController::setupRecording(MediaListModel::MediaType kind, const std::optional<QString>& parentId) {
  // The right to add is checked here again because the choice comes from an alert that may have
  // been waiting while the object or the rights changed. The check also comes before the container
  // is handed to the panel.
  if (!model().mayAdd(parentId)) {
    queueNotice(mediaTabText("mediaNotAdded", "ObjectDataView"));
    return;
  }
  _recordingArea->panel()->model()->setup(model().container(), kind, std::nullopt, parentId);
}

void MediaContainerViewController::playRecordViewDidStartPlaying() {
  _recordingArea->show(*this, true);
}

void MediaContainerViewController::playRecordViewDidEndPlaying() { dismissBlurredView(); }

void MediaContainerViewController::playRecordViewDidBeginEditing() {
  _recordingArea->show(*this, false);
}

// Called with the finished entry, or with null when there is none to edit. The list is rebuilt
// before the editor opens, so the entry is already in its place when the user returns.
void MediaContainerViewController::playRecordViewDidEndEditing(const std::shared_ptr<MediaEntryLocalData>& entry) {
  dismissBlurredView();
  reloadMediaList();
  if (entry) showEntryEditor({entry});
}

void MediaContainerViewController::hideRecordingPanel() {
  if (_recordingArea) _recordingArea->hide(*this);
}

void MediaContainerViewController::dismissBlurredView() {
  if (_recordingArea) _recordingArea->hideShade();
  hideRecordingPanel();
}

// Adding.

void MediaContainerViewController::queueAddMediaAlert(const std::optional<QString>& parentId) {
  if (model().container()) {
    // An absent parent id adds at the top level, as the header button does; the row action passes
    // its entry's id, and the new entry goes below it.
    enqueueSequencedAlert(addMediaAlertId, [this, parentId] { return makeAddMediaAlert(parentId); });
  }
  scheduleNextSequencedAlert();
}

std::shared_ptr<SequencedAlert> MediaContainerViewController::makeAddMediaAlert(const std::optional<QString>& parentId) {
  using Type = MediaListModel::MediaType;
  auto alert = SequencedAlert::alertControllerWithTitle(mediaTabText("addMediaEntryTitle", "DataEditor"), QString(),
                                                        SequencedAlert::Style::alert);
  const auto weak = weakSelf();
  // This helper takes its surroundings by reference and is used only while the alert is being
  // built. The inner handler runs after this function has returned and therefore copies the weak
  // pointer and the action.
  const auto add = [&](const char* key, std::function<void(MediaContainerViewController&)> action) {
    alert->addAction(MediaAction::create(mediaTabText(key, "TaggableData"), MediaAction::Style::defaultStyle,
                                         [weak, action] {
                                           if (const auto screen = weak.lock()) action(*screen);
                                         }));
  };
  add("recordingDataTitle", [parentId](auto& screen) { screen.setupRecording(Type::speak, parentId); });
  add("textDocDataTitle", [parentId](auto& screen) { screen.setupRecording(Type::textDoc, parentId); });
  // A picture must be chosen before the entry can be created, so this choice queues a second
  // alert. Recordings and text documents go to the panel instead, while links and related objects
  // are created at once and filled in by the editor.
  add("avatarDataTitle", [parentId](auto& screen) {
    enqueueSequencedAlert(addAvatarAlertId, [&screen, parentId] { return screen.makeAddAvatarAlert(parentId); });
    scheduleNextSequencedAlert();
  });
  add("webLinkDataTitle", [parentId](auto& screen) { screen.addNewEntry(Type::webLink, parentId); });
  add("relatedObjectDataTitle", [parentId](auto& screen) { screen.addNewEntry(Type::relatedObj, parentId); });
  alert->addAction(MediaAction::create(mediaTabText("cancel", "Localizable"), MediaAction::Style::cancel, {}));
  return alert;
}

std::shared_ptr<SequencedAlert> MediaContainerViewController::makeAddAvatarAlert(const std::optional<QString>& parentId) {
  auto sheet = SequencedAlert::alertControllerWithTitle(QString(), mediaTabText("addAvatarImageTitle", "DataEditor"),
                                                        SequencedAlert::Style::actionSheet);
  const auto weak = weakSelf();
  // The picker is kept in a member because it has to outlive this function until a picture
  // arrives. Building a new sheet destroys the picker of the previous one.
  _imagePicker = std::make_unique<ImagePicker>(weak, *sheet, [weak, parentId](const QImage& picture) {
    if (const auto screen = weak.lock()) screen->addNewEntry(MediaListModel::MediaType::avatar, parentId, picture);
  });
  sheet->addAction(MediaAction::create(mediaTabText("cancel", "Localizable"), MediaAction::Style::cancel, {}));
  return sheet;
}

void MediaContainerViewController::addNewEntry(MediaListModel::MediaType kind, const std::optional<QString>& parentId,
                                               const std::optional<QImage>& picture) {
  // The list and buttons are refreshed whether or not the container took the entry. After a
  // refusal a notice follows; otherwise the editor opens on the new entry.
  const auto entry = model().addNewEntry(kind, parentId, picture);
  reloadMediaList();
  updateHeaderButtons();
  if (!entry) {
    queueNotice(mediaTabText("mediaNotAdded", "ObjectDataView"));
    return;
  }
  showEntryEditor({entry});
}

// Deleting and ordering.

void MediaContainerViewController::queueDeleteAlert(const std::vector<IndexPath>& indexPaths, Completion completion) {
  // With no rows the completion is not called, so a caller that depends on an answer must pass at
  // least one row, as performRowAction does.
  if (indexPaths.empty()) return;
  if (AlertQueue::sequenced().isPending(deleteAlertId)) {
    // The confirmation on screen answers for the rows it was asked about; this request ends here.
    if (completion) completion(false);
  } else {
    // The question names the entries: rows may move while it waits for its answer.
    enqueueSequencedAlert(deleteAlertId, [this, mediaIds = model().mediaIds(indexPaths), completion] {
      return makeDeleteAlert(mediaIds, completion);
    });
  }
  scheduleNextSequencedAlert();
}

// Each of the two answers ends in one call of the completion, if there is one: false for no, the
// model's result for yes, and false for yes when the screen no longer exists.
std::shared_ptr<SequencedAlert> MediaContainerViewController::makeDeleteAlert(const QStringList& mediaIds,
                                                                              const Completion& completion) {
  auto alert = SequencedAlert::alertControllerWithTitle(mediaTabText("warning", "Localizable"),
                                                        mediaTabText("deleteSelectedEntriesAlertMessage", "TaggableData"),
                                                        SequencedAlert::Style::alert);
  const auto weak = weakSelf();
  alert->addAction(MediaAction::create(mediaTabText("no", "Localizable"), MediaAction::Style::cancel, [completion] {
    if (completion) completion(false);
  }));
  alert->addAction(MediaAction::create(mediaTabText("yes", "Localizable"), MediaAction::Style::defaultStyle,
                                       [weak, mediaIds, completion] {
                                         if (const auto screen = weak.lock()) screen->deleteEntries(mediaIds, completion);
                                         else if (completion) completion(false);
                                       }));
  return alert;
}

void MediaContainerViewController::deleteEntries(const QStringList& mediaIds, const Completion& completion) {
  const bool deleted = model().deleteEntries(mediaIds);
  // Reloads before reporting, so the completion acts on a table that no longer has the removed
  // rows.
  reloadMediaList();
  if (completion) completion(deleted);
}

void MediaContainerViewController::queueOrderAlert() {
  // Takes the entries in their order of selection while the question is being asked. The rule that
  // follows the selection uses this copy, so a later change of the selected rows does not affect
  // it.
  const auto entries = model().selectedMediaEntries();
  enqueueSequencedAlert(orderAlertId, [this, entries] { return makeOrderAlert(entries); });
  scheduleNextSequencedAlert();
}

std::shared_ptr<SequencedAlert> MediaContainerViewController::makeOrderAlert(const Entries& entries) {
  using Rule = MediaListModel::OrderRule;
  auto sheet = SequencedAlert::alertControllerWithTitle(mediaTabText("orderSelectedEntriesAlertMessage", "TaggableData"),
                                                        QString(), SequencedAlert::Style::actionSheet);
  const auto weak = weakSelf();
  for (const auto& [key, rule] : {std::pair{"orderByCreationTime", Rule::byCreationTime},
                                  std::pair{"orderAsSelected", Rule::asSelected}}) {
    sheet->addAction(MediaAction::create(mediaTabText(key, "TaggableData"), MediaAction::Style::defaultStyle,
                                         [weak, entries, rule = rule] {
                                           if (const auto screen = weak.lock()) screen->orderEntries(entries, rule);
                                         }));
  }
  sheet->addAction(MediaAction::create(mediaTabText("dismiss", "Localizable"), MediaAction::Style::cancel, {}));
  return sheet;
}

void MediaContainerViewController::orderEntries(const Entries& entries, MediaListModel::OrderRule rule) {
  model().orderEntries(entries, rule, QDateTime::currentDateTimeUtc());
  leaveSelectionMode();
  reloadMediaList();
  updateHeaderButtons();
}
