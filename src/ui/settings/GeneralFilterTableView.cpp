/*
 * Turns the rows that a GeneralFilterDataSource describes into cells, headers and footers, and
 * sends what the user does in them back to it. The constructor registers the view classes under
 * the identifiers used later, then makes the table its own data source and delegate. When a cell
 * is asked for, the row's kind decides how the cell is filled and its identifier decides which
 * class is dequeued, so the two must agree. Handlers left in cells hold the source weakly, and a
 * tap goes either to the date picker or to tapRow.
 */
#include "ui/settings/GeneralFilterTableView.h"

#include "ui/components/FilterSwitchCell.h"
#include "ui/components/ListPickerCell.h"
#include "ui/components/OpenSettingsFooterView.h"
#include "ui/components/RangeSliderCell.h"
#include "ui/components/TextExtensions.h"
#include "ui/settings/FilterDateCell.h"
#include "ui/settings/FilterGroupTitleCell.h"
#include "ui/settings/FilterHeaderView.h"
#include "ui/settings/GeneralFilterDataSource.h"
#include "ui/tageditor/LocationCell.h"
#include "ui/tageditor/TagSelectionCell.h"

#include <QLabel>

namespace {

using RowKind = GeneralFilterDataSource::Row::Kind;

// Two names for one header class: a recycled header that already carries sections and a filter to
// reset stays apart from the headers that show a title alone.
const QString filterHeaderIdentifier = QStringLiteral("FilterHeaderView");
const QString plainHeaderIdentifier = QStringLiteral("PlainFilterHeaderView");

// A lambda without captures, so one template serves the cell classes that can be built without
// arguments; the table takes over the new cell.
template <class Cell>
TableView::CellFactory cellFactory() {
  return [] { return new Cell; };
}

}  // namespace

GeneralFilterTableView::GeneralFilterTableView(std::shared_ptr<GeneralFilterDataSource> dataSource, QWidget* parent)
    : TableView(parent), _source(std::move(dataSource)) {
  registerHeaderFooterView(filterHeaderIdentifier, [] { return new FilterHeaderView; });
  // A header without its reset button.
  registerHeaderFooterView(plainHeaderIdentifier, [] { return new FilterHeaderView; });
  // The identifiers registered from here on must match the ones the source puts into its rows,
  // because cellForRow dequeues by that text and then casts without a check.
  registerHeaderFooterView(OpenSettingsFooterView::identifier(), [] { return new OpenSettingsFooterView; });
  registerCell(QStringLiteral("locationCell"), cellFactory<LocationCell>());
  for (const char* identifier : {"objectClassCell", "languageCell", "groupCell"})
    registerCell(QString::fromLatin1(identifier), cellFactory<TagSelectionCell>());
  registerCell(QStringLiteral("presetCell"), cellFactory<ListPickerCell>());
  registerCell(QStringLiteral("dateCell"), cellFactory<FilterDateCell>());
  registerCell(RangeSliderCell::identifier(), cellFactory<RangeSliderCell>());
  registerCell(QStringLiteral("ownContentCell"), cellFactory<FilterSwitchCell>());
  registerCell(QStringLiteral("groupTitleCell"), cellFactory<FilterGroupTitleCell>());
  registerCell(QStringLiteral("emptyCell"), cellFactory<BaseTableViewCell>());
  // These come after the registrations, so that the views are known by the time the table asks for
  // rows.
  setDataSource(this);
  setDelegate(this);
}

int GeneralFilterTableView::numberOfSections(TableView& /*table*/) const { return _source->numberOfSections(); }

int GeneralFilterTableView::numberOfRows(TableView& /*table*/, int section) const {
  return _source->numberOfRows(section);
}

bool GeneralFilterTableView::hasHeader(TableView& /*table*/, int /*section*/) const { return true; }

// The answer of hasHeaderView picks the identifier and also decides whether sections and filter
// are set. Both uses read the same local value, so a plain header is not given anything to reset.
ReusableView* GeneralFilterTableView::viewForHeader(TableView& /*table*/, int section) {
  const bool withReset = _source->hasHeaderView(section);
  auto* header = static_cast<FilterHeaderView*>(
      dequeueReusableHeaderFooterView(withReset ? filterHeaderIdentifier : plainHeaderIdentifier));
  header->textLabel()->setText(_source->titleForHeader(section));
  if (withReset) {
    header->setSections(_source->headerSections(section));
    header->setFilter(_source->filter());
  }
  return header;
}

// A height of 0 means no footer, so viewForFooter is meant for sections with a positive height,
// which it then fixes on the view.
bool GeneralFilterTableView::hasFooter(TableView& /*table*/, int section) const {
  return _source->footerHeight(section) > 0;
}

ReusableView* GeneralFilterTableView::viewForFooter(TableView& /*table*/, int section) {
  auto* footer = dequeueReusableHeaderFooterView(OpenSettingsFooterView::identifier());
  footer->setFixedHeight(_source->footerHeight(section));
  return footer;
}

// The source builds the row afresh on each call, so its entries can be moved into the cell. The
// static_casts below rely on the row's identifier having been registered for the class that its
// kind expects.
TableViewCell* GeneralFilterTableView::cellForRow(TableView& /*table*/, const IndexPath& indexPath) {
  auto row = _source->row(indexPath);
  // An empty row gets its identifier here, so the source need not supply one for it.
  TableViewCell* cell =
      dequeueReusableCell(row.kind == RowKind::empty ? QStringLiteral("emptyCell") : row.reuseIdentifier, indexPath);
  // Cells can outlive the source's other owners, and a strong pointer in their handlers would keep
  // it alive; a handler that finds it gone does nothing.
  const std::weak_ptr<GeneralFilterDataSource> source = _source;
  const auto& filter = _source->filter();
  switch (row.kind) {
    case RowKind::date: {
      auto* date = static_cast<FilterDateCell*>(cell);
      date->filter = filter;
      date->date = row.date;
      date->textLabel()->setText(row.text);
      date->detailTextLabel()->setText(row.detailText);
      // A date row must carry its dateField, since it is dereferenced here. The field is copied
      // into the handler, because the row itself ends with this call. The result of setFilterDate
      // is not needed: it tells the user itself when it refuses a date.
      date->setFunction = [source, field = *row.dateField](const std::optional<QDateTime>& picked) {
        if (const auto target = source.lock()) target->setFilterDate(picked, field);
      };
      break;
    }
    // The detail is joined only when there is one: text "A" with detail "B" shows "A · B", while
    // an empty detail shows just "A", without a dangling separator.
    case RowKind::location:
      static_cast<LocationCell*>(cell)->setLocationName(
          row.detailText.isEmpty() ? row.text : row.text + QStringLiteral(" · ") + row.detailText);
      break;
    // Two sets of entries are handed over: the ready ones, which name the current value, and the
    // maker that builds the full list once the picker opens.
    case RowKind::parentPicker:
      static_cast<ListPickerCell*>(cell)->setEntries(
          row.selectedValue, std::move(row.entries),
          [source](const std::optional<QString>& value) {
            if (const auto target = source.lock()) target->setParentObject(value);
          },
          std::move(row.entriesWhenOpened));
      break;
    case RowKind::presetPicker:
      // The handler keeps the group it was made for, whatever the list holds by the time it is called.
      static_cast<ListPickerCell*>(cell)->setEntries(
          row.selectedValue, std::move(row.entries),
          [source, group = *row.group](const std::optional<QString>& value) {
            if (const auto target = source.lock()) target->setGroupPreset(value, group);
          });
      break;
    case RowKind::check: {
      auto* check = static_cast<TagSelectionCell*>(cell);
      check->setup(row.text, row.isChecked);
      // The name is set after setup, and only when the row brings one, so that an empty text does
      // not replace the name the cell has.
      if (!row.accessibleName.isEmpty()) check->setAccessibleName(row.accessibleName);
      break;
    }
    case RowKind::groupTitle: static_cast<FilterGroupTitleCell*>(cell)->textLabel()->setText(row.text); break;
    case RowKind::slider: {
      auto* slider = static_cast<RangeSliderCell*>(cell);
      // A bound the filter does not set falls back to the end of the scale: a minimum of 30
      // without a maximum gives 30 to 200. The filter is dereferenced here, so it must be set
      // before a slider row is shown.
      const double lower = filter->minRecordingDuration().value_or(0);
      const double upper = filter->maxRecordingDuration().value_or(GeneralFilterDataSource::maximumRecordingDuration);
      slider->minLabel()->setText(TextExtensions::durationText(lower));
      slider->maxLabel()->setText(TextExtensions::durationText(upper));
      slider->setFilter(filter);
      slider->setup(lower, upper, GeneralFilterDataSource::maximumRecordingDuration, 0);
      break;
    }
    case RowKind::creators: static_cast<FilterSwitchCell*>(cell)->setFilter(filter); break;
    case RowKind::empty: break;
  }
  return cell;
}

void GeneralFilterTableView::didSelectRow(TableView& /*table*/, const IndexPath& indexPath) {
  // Selection carries no meaning in this table, as a check row shows its state in its cell, so the
  // highlight is dropped at once.
  selectRow(std::nullopt);
  // The qualified call asks the base table for the cell on screen; the two-argument override would
  // dequeue and fill another one. A missing cell makes the cast give null, and the tap then goes
  // on to the source.
  if (auto* date = dynamic_cast<FilterDateCell*>(TableView::cellForRow(indexPath))) {
    date->openPicker();
    return;
  }
  // The source changes the filter, and the table is not reloaded here: that is left to the host,
  // which hears of the change from the filter.
  _source->tapRow(indexPath);
}
