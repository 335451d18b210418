/*
 * Ties each cell or header class to one reuse identifier, used both when a table or collection is
 * given the factory and when a widget is asked back. Because both sides compute the identifier
 * from the type, they cannot drift apart. A class has to be registered with the same view before
 * it is dequeued from it.
 */
#pragma once

#include "platform/ui/CollectionView.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ReusableView.h"
#include "platform/ui/TableView.h"
#include "ui/components/BaseCollectionViewCell.h"
#include "ui/components/DequableTableViewCell.h"

#include <QString>

#include <type_traits>

// Registration and dequeuing by cell type: a type's reuse identifier is its own class name unless it
// names another (a static identifier()). A dequeued widget of another class is a programming error
// that stops the process.
namespace SmartCell {

template <class Cell>
QString identifier() {
  if constexpr (requires { Cell::identifier(); }) {
    return Cell::identifier();
  } else {
    // The class needs its own Q_OBJECT: without it the name is that of its base, and two cell
    // types would share one identifier.
    return QString::fromLatin1(Cell::staticMetaObject.className());
  }
}

template <class Cell>
Cell* make() {
  auto* cell = new Cell;
  // Decided at compile time; setUp runs once the constructor has finished, and other cell types
  // need not have it.
  if constexpr (std::is_base_of_v<DequableTableViewCell, Cell> || std::is_base_of_v<BaseCollectionViewCell, Cell>) {
    cell->setUp();
  }
  return cell;
}

template <class Cell>
void registerCell(TableView& table) {
  table.registerCell(identifier<Cell>(), [] { return make<Cell>(); });
}

template <class Header>
void registerHeader(TableView& table) {
  // Headers are simply constructed, with no setUp call.
  table.registerHeaderFooterView(identifier<Header>(), [] { return new Header; });
}

template <class Cell>
void registerCell(CollectionView& collection) {
  collection.registerCell(identifier<Cell>(), [] { return make<Cell>(); });
}

template <class Cell>
Cell* dequeueCell(TableView& table, const IndexPath& indexPath) {
  auto* cell = dynamic_cast<Cell*>(table.dequeueReusableCell(identifier<Cell>(), indexPath));
  // A null widget fails the cast too, so it ends here as well.
  if (!cell) qFatal("Attempt to dequeue wrong cell type: %s", qPrintable(identifier<Cell>()));
  return cell;
}

template <class Header>
Header* dequeueHeader(TableView& table) {
  auto* header = dynamic_cast<Header*>(table.dequeueReusableHeaderFooterView(identifier<Header>()));
  if (!header) qFatal("Attempt to dequeue wrong header type: %s", qPrintable(identifier<Header>()));
  return header;
}

template <class Cell>
Cell* dequeueCell(CollectionView& collection, const IndexPath& indexPath) {
  auto* cell = dynamic_cast<Cell*>(collection.dequeueReusableCell(identifier<Cell>(), indexPath));
  if (!cell) qFatal("Attempt to dequeue wrong cell type: %s", qPrintable(identifier<Cell>()));
  return cell;
}

}  // namespace SmartCell
