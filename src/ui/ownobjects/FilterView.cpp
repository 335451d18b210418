/*
 * Shows the filter table for one shared filter and keeps the two in step. setUp builds the data
 * source, puts the table over it and registers the observer under a fixed id. From then on, a
 * change reported by the filter leads to filterDidChange, which rebuilds the content groups,
 * reloads the table and only then tells the delegate.
 */
#include "ui/ownobjects/FilterView.h"

#include "core/Observable.h"
#include "model/FilterData.h"
#include "platform/app/Log.h"
#include "ui/components/RefreshObserver.h"
#include "ui/ownobjects/FilterViewDelegate.h"
#include "ui/settings/GeneralFilterDataSource.h"
#include "ui/settings/GeneralFilterTableView.h"
#include "ui/tageditor/ObserverRegistration.h"

#include <QVBoxLayout>

FilterView::FilterView(std::weak_ptr<ViewController> viewController, std::shared_ptr<FilterData> filterData,
                       QWidget* parent)
    : QWidget(parent),
      _filterData(std::move(filterData)),
      _vc(std::move(viewController)),
      _observer(std::make_shared<RefreshObserver<FilterView>>(this, &FilterView::filterDidChange)) {
  setUp();
}

FilterView::~FilterView() {
  // The id is the same for every FilterView, so the observer goes along to tell this view's entry
  // from one that another view put under it.
  if (_filterData) ObserverRegistration::removeIfHeldBy(*_filterData, observerId, _observer.get());
  Log::print(QStringLiteral("*** Deinit FilterView ***"));
}

void FilterView::setUp() {
  _tableDataSource = GeneralFilterDataSource::create(_vc, false);
  _table = new GeneralFilterTableView(_tableDataSource);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_table);
  if (_filterData) _filterData->addObserver(observerId, _observer);
  _tableDataSource->setFilter(_filterData);
  _tableDataSource->updateSections();
  _table->reloadData();
}

void FilterView::filterDidChange() {
  // A group switched on or off elsewhere changes the content rows too, not only the checks.
  _tableDataSource->updateContentGroups();
  _table->reloadData();
  if (const auto listener = delegate.lock()) listener->filterChanged();
}
