/*
 * Lays out the tabs as cells of a collection view without scroll bars and reports taps to a
 * delegate. The tapped index is kept here, and both a reload and a tap draw the selection from it.
 * The filter count is read only while cells are built, so a new number shows after the collection
 * view reloads.
 */
#include "ui/ownobjects/ObjectsTabBar.h"

#include "platform/ui/CollectionView.h"
#include "ui/ownobjects/ObjectsTabBarDelegate.h"

#include <QVBoxLayout>

ObjectsTabBar::ObjectsTabBar(QWidget* parent) : QWidget(parent), _collectionView(new CollectionView) {
  auto layout = std::make_unique<FlowLayout>();
  // The cells share the full width between them, so any gap would leave too little room for all of
  // them on one line.
  layout->minimumInteritemSpacing = 0;
  layout->minimumLineSpacing = 0;
  _collectionView->setCollectionLayout(std::move(layout));
  _collectionView->registerCell(cellId, [] { return new ObjectsTabBarCell; });
  _collectionView->setFrameShape(QFrame::NoFrame);
  _collectionView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _collectionView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _collectionView->viewport()->setAutoFillBackground(false);
  _collectionView->setDataSource(this);
  _collectionView->setDelegate(this);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  // Adding the collection view to the layout makes this widget its parent, and so its owner.
  box->addWidget(_collectionView);
  setFixedHeight(barHeight);
}

int ObjectsTabBar::numberOfItems(CollectionView& /*collection*/, int /*section*/) const { return numberOfCells; }

CollectionViewCell* ObjectsTabBar::cellForItem(CollectionView& collection, const IndexPath& indexPath) {
  auto* cell = static_cast<ObjectsTabBarCell*>(collection.dequeueReusableCell(cellId, indexPath));
  const auto type = tabItems.at(size_t(indexPath.row));
  cell->setType(type);
  // Every reload shows the tapped tab selected again.
  cell->setSelected(indexPath.row == _highlightedTab);
  cell->configure();
  // The badge number is set before updateBadge draws it. Cells are reused, so tabs other than the
  // filter are given none explicitly.
  cell->setBadgeNumber(type == ObjectsTabBarCell::TabBarType::filter ? std::optional<int>(numberOfFitersEnabled)
                                                                      : std::nullopt);
  cell->updateBadge();
  return cell;
}

void ObjectsTabBar::didSelectItem(CollectionView& collection, const IndexPath& indexPath) {
  // The index is stored before the delegate hears of the tap, so a reload started from there
  // already draws the new tab. A second tap on the same tab is reported too.
  _highlightedTab = indexPath.row;
  for (const IndexPath& shown : collection.visibleItems()) {
    if (auto* cell = static_cast<ObjectsTabBarCell*>(collection.cellForItem(shown))) {
      cell->setSelected(shown.row == _highlightedTab);
    }
  }
  if (const auto listener = delegate.lock()) listener->tabSelected(indexPath.row);
}

std::optional<QSize> ObjectsTabBar::sizeForItem(CollectionView& collection, const IndexPath& /*indexPath*/) {
  // Integer division rounds down: a viewport 320 wide gives three cells of 106 and leaves 2 pixels
  // over.
  return QSize(collection.viewport()->width() / numberOfCells, collection.viewport()->height());
}
