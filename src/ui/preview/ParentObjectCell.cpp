/*
 * Shows the ids of a section as a frameless table inside a row of the preview. Binding a section
 * leads to updateParents, which looks the ids up in the worlds, makes row models in the current
 * language and hands them to the data source. The table reads its rows from there, so the items
 * are set before it reloads.
 */
#include "ui/preview/ParentObjectCell.h"

#include "model/WorldQueries.h"
#include "platform/ui/TableView.h"
#include "settings/SettingsManager.h"
#include "ui/objects/ObjectTileViewModel.h"
#include "ui/preview/ParentObjectDataSource.h"

#include <QVBoxLayout>

ParentObjectCell::ParentObjectCell(QWidget* parent) : PreviewSectionCellBase(parent), _tableView(new TableView(this)) {
  _tableView->setFrameShape(QFrame::NoFrame);
}

ParentObjectCell::~ParentObjectCell() = default;

void ParentObjectCell::initializeCell() {
  _datasource = std::make_unique<ParentObjectDataSource>(*_tableView, ParentObjectDataSource::Items{{}},
                                                         std::weak_ptr<ParentObjectTableViewCellDelegate>());
}

void ParentObjectCell::setUpSubviews() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_tableView);
}

void ParentObjectCell::updateParents() {
  const auto section = cellData();
  if (!section || !_datasource) return;
  const QString languageId = SettingsManager::shared()->currentLanguageId();
  std::vector<ParentItemViewModel> rows;
  for (const QString& objectId : section->ids()) {
    const auto parent = findObjectInWorlds(objectId);
    // An id that no world holds gives no row, so the list can be shorter than the ids.
    if (!parent) continue;
    rows.push_back({ObjectTileViewModel::objectTitle(*parent, languageId), objectId, section->selectionHandler()});
  }
  _datasource->setItems(ParentObjectDataSource::Items{std::move(rows)});
  _tableView->reloadData();
  _tableView->layoutRows();
  updateGeometry();
}
