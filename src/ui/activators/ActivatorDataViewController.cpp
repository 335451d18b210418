/*
 * Builds a page with an icon strip above a tag table, and refills both from the edited activators
 * at each appearance. loadView has to run first, because it makes the widgets and the data source
 * that the other methods use. Setting the activators only stores them; they reach the table when
 * viewWillAppear calls reloadEditor. The same data source later fills the map editor, when prepare
 * sees the segue that leads there.
 */
#include "ui/activators/ActivatorDataViewController.h"

#include "core/Localization.h"
#include "model/ActivatorLocalData.h"
#include "platform/app/Log.h"
#include "platform/ui/AssetCatalog.h"
#include "ui/map/ObjectMapViewController.h"
#include "ui/tageditor/TaggableDataTableDataSource.h"
#include "ui/tageditor/TaggableDataTableView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The label around the icon is 8 larger, so 48, which fits the strip's height of 60 without
// vertical margins.
constexpr int activatorPreviewIconSide = 40;

}  // namespace

// The constructor is protected, so std::make_shared could not reach it. A shared owner is
// required, since loadView calls shared_from_this.
std::shared_ptr<ActivatorDataViewController> ActivatorDataViewController::create() {
  return std::shared_ptr<ActivatorDataViewController>(new ActivatorDataViewController());
}

ActivatorDataViewController::~ActivatorDataViewController() { Log::print(QStringLiteral("*** Deinit Recordings ***")); }

QWidget* ActivatorDataViewController::loadView() {
  auto* root = new QWidget;
  _previewView = new QWidget;
  // A plain child widget would otherwise let the root's background show through instead of the
  // Base colour.
  _previewView->setAutoFillBackground(true);
  _previewView->setBackgroundRole(QPalette::Base);
  _previewIcon = new QLabel;
  _previewIcon->setFixedSize(activatorPreviewIconSide + 8, activatorPreviewIconSide + 8);
  _previewIcon->setAlignment(Qt::AlignCenter);
  _previewLabel = new QLabel;
  _previewLabel->setTextFormat(Qt::PlainText);
  _previewLabel->setAlignment(Qt::AlignCenter);
  auto* strip = new QHBoxLayout(_previewView);
  strip->setContentsMargins(16, 0, 16, 0);
  // Equal stretches at both ends keep whatever the strip shows in the middle.
  strip->addStretch(1);
  strip->addWidget(_previewIcon);
  strip->addWidget(_previewLabel);
  strip->addStretch(1);
  // The data source comes before the table, which takes it in its constructor.
  _taggableDataSource = TaggableDataTableDataSource::create(shared_from_this());
  _tagTable = new TaggableDataTableView(_taggableDataSource);
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(_previewView);
  layout->addWidget(_tagTable, 1);
  registerSegue(TaggableDataTableDataSource::mapSegueIdentifier, Segue::Kind::push,
                [] { return ObjectMapViewController::create(); });
  // The strip stays collapsed until reloadEditor has something to put in it.
  setPreviewShown(false);
  return root;
}

void ActivatorDataViewController::viewWillAppear(bool animated) {
  ObjectEditorTabBase::viewWillAppear(animated);
  setTitle(localizedString(QStringLiteral("activatorDataTitle"), QStringLiteral("TaggableData")));
  reloadEditor();
}

void ActivatorDataViewController::viewWillDisappear(bool /*animated*/) {
  setPreviewShown(false);
  setRightBarButtonItems({});
}

void ActivatorDataViewController::setPreviewShown(bool shown) {
  _previewView->setVisible(shown);
  _previewView->setFixedHeight(shown ? previewHeight : 0);
}

// Each appearance reads the activators anew, so that what the map editor chose shows on the way back.
void ActivatorDataViewController::reloadEditor() {
  const TaggableDataTableDataSource::EditedData items(_editedData.begin(), _editedData.end());
  _taggableDataSource->setEditedData(items);
  // The list hands over only activators the user may edit; the setting and the rights are asked again here,
  // since they may have changed on the way.
  _taggableDataSource->setEditingEnabled(!items.empty() && TaggableDataTableDataSource::editingAllowed(items));
  // Rebuilt only after the activators and the editing permission are both set, so the sections are
  // made from the current pair.
  _taggableDataSource->reloadSections();
  setPreviewShown(true);
  // Two code activators give "qrcode_icon" and an empty label; a code and a location give no icon,
  // and the label carries the text for several kinds instead.
  const auto iconName = ActivatorListModel::commonIconName(_editedData);
  _previewIconName = iconName.value_or(QString());
  _previewIcon->setVisible(iconName.has_value());
  _previewIcon->setPixmap(iconName ? AssetCatalog::shared()->image(*iconName).pixmap(activatorPreviewIconSide,
                                                                                      activatorPreviewIconSide)
                                   : QPixmap());
  _previewLabel->setText(iconName ? QString()
                                  : localizedString(QStringLiteral("multipleDescriptions"), QStringLiteral("TaggableData")));
}

// Ignores other segues, and any that comes before loadView has made the data source. The map page
// is filled here, before it is shown, and only if the destination really is one.
void ActivatorDataViewController::prepare(const Segue& segue) {
  if (segue.identifier != TaggableDataTableDataSource::mapSegueIdentifier || !_taggableDataSource) return;
  if (const auto editor = std::dynamic_pointer_cast<ObjectMapViewController>(segue.destination))
    _taggableDataSource->prepareMapEditor(*editor);
}
