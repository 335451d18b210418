#pragma once

#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "ui/components/ObjectsTabBarCell.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class CollectionView;
class ObjectsTabBarDelegate;

// The three tabs of the own-objects screen, side by side in equal widths. The filter tab carries a badge with
// the number of criteria the screen's filter holds; the screen writes the number and reloads.
class ObjectsTabBar : public QWidget, public CollectionViewDataSource, public CollectionViewDelegate {
  Q_OBJECT

 public:
  static inline const QString cellId = QStringLiteral("cell");
  static constexpr int barHeight = 56;

  explicit ObjectsTabBar(QWidget* parent = nullptr);

  int numberOfFitersEnabled = 0;
  std::weak_ptr<ObjectsTabBarDelegate> delegate;
  const std::vector<ObjectsTabBarCell::TabBarType> tabItems = {
      ObjectsTabBarCell::TabBarType::list, ObjectsTabBarCell::TabBarType::map, ObjectsTabBarCell::TabBarType::filter};
  const int numberOfCells = static_cast<int>(tabItems.size());

  int highlightedTab() const { return _highlightedTab; }
  CollectionView* collectionView() const { return _collectionView; }

  int numberOfItems(CollectionView& collection, int section) const override;
  CollectionViewCell* cellForItem(CollectionView& collection, const IndexPath& indexPath) override;
  void didSelectItem(CollectionView& collection, const IndexPath& indexPath) override;
  std::optional<QSize> sizeForItem(CollectionView& collection, const IndexPath& indexPath) override;

 private:
  int _highlightedTab = 0;
  CollectionView* _collectionView;
};
