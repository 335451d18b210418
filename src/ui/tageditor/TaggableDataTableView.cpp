/*
 * Turns the rows that the tag table's data source describes into reusable cells and section
 * headers, and routes what the user changes in them back to that source. The constructor registers
 * a factory for each cell identifier, hangs a reload callback on the source and then becomes the
 * table's own delegate and data source. Cells and headers write through handlers that end in
 * writeTag, while taps go to tapRow. When the source calls for a reload, the rows are rebuilt and
 * the keyboard focus is put back on the text field that edits the same tag in the same section.
 */
#include "ui/tageditor/TaggableDataTableView.h"

#include "ui/components/CollapsableCell.h"
#include "ui/tageditor/DataEditorHeaderView.h"
#include "ui/tageditor/ListPickerTagCell.h"
#include "ui/tageditor/LocationCell.h"
#include "ui/tageditor/NumberSliderTagCell.h"
#include "ui/tageditor/TagSelectionCell.h"
#include "ui/tageditor/TaggableDataTableDataSource.h"
#include "ui/tageditor/TagWriteHandler.h"
#include "ui/tageditor/TextFieldTagCell.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

using RowKind = TagTableRow::Kind;
using WriteMode = TaggableDataTableDataSource::WriteMode;

const QString headerIdentifier = QStringLiteral("DataEditorHeaderView");
// Stands in for the row's own reuse identifier when its kind is empty.
const QString emptyIdentifier = QStringLiteral("emptyCell");

template <class Cell>
TableView::CellFactory factory() {
  return [] { return new Cell; };
}

// Builds the callback through which a cell or header writes its tag. It holds the source weakly,
// so a cell kept for reuse does not keep the source alive. It answers false when the source is
// gone, when there is no key, or when writeTag refuses.
TagWriteHandler writer(const std::shared_ptr<TaggableDataTableDataSource>& source, const std::optional<QString>& key,
                       WriteMode mode) {
  return [weakSource = std::weak_ptr(source), key, mode](const std::optional<QString>& value) {
    const auto target = weakSource.lock();
    return target && key && target->writeTag(*key, value, mode);
  };
}

}  // namespace

TaggableDataTableView::TaggableDataTableView(std::shared_ptr<TaggableDataTableDataSource> dataSource, QWidget* parent)
    : TableView(parent), _source(std::move(dataSource)) {
  registerHeaderFooterView(headerIdentifier, [] { return new DataEditorHeaderView; });
  registerCell(QStringLiteral("textFieldCell"), factory<TextFieldTagCell>());
  registerCell(QStringLiteral("intSliderCell"), factory<NumberSliderTagCell>());
  // These identifiers share one cell class. The static casts in cellForRow rely on each identifier
  // being registered with the class that the row's kind expects.
  for (const char* identifier :
       {"objectClassCell", "projectCell", "parentObjectCell", "languageCell", "prefPrevSpeak", "preferedAvatar"})
    registerCell(QString::fromLatin1(identifier), factory<ListPickerTagCell>());
  registerCell(QStringLiteral("collapsableCell"), factory<CollapsableCell>());
  registerCell(QStringLiteral("locationCell"), factory<LocationCell>());
  registerCell(QStringLiteral("tagsCell"), factory<TagSelectionCell>());
  registerCell(QStringLiteral("switchCell"), factory<TagSelectionCell>());
  registerCell(emptyIdentifier, factory<BaseTableViewCell>());
  // The source is shared and may outlive this widget; the QPointer turns the callback into a no-op
  // once the view is destroyed.
  _source->setReloadHandler([view = QPointer(this)] {
    if (view) view->reloadKeepingFocus();
  });
  setDelegate(this);
  setDataSource(this);
  _shownSections = _source->displayedSections();
}

int TaggableDataTableView::numberOfSections(TableView& /*table*/) const { return _source->numberOfSections(); }

int TaggableDataTableView::numberOfRows(TableView& /*table*/, int section) const {
  return _source->numberOfRows(section);
}

bool TaggableDataTableView::hasHeader(TableView& /*table*/, int /*section*/) const { return true; }

ReusableView* TaggableDataTableView::viewForHeader(TableView& /*table*/, int section) {
  auto* header = static_cast<DataEditorHeaderView*>(dequeueReusableHeaderFooterView(headerIdentifier));
  const auto key = _source->resetKey(section);
  header->setTitle(_source->titleForHeader(section));
  header->setSection(key, _source->editedData());
  // Set on each dequeue because a reused header may come from another section. Without a reset key
  // the handler writes nothing and answers false.
  header->setWriteHandler(writer(_source, key, WriteMode::userBatch));
  header->observeEditedData();
  header->clearButton()->setEnabled(_source->mayEdit());
  return header;
}

TableViewCell* TaggableDataTableView::cellForRow(TableView& /*table*/, const IndexPath& indexPath) {
  const TagTableRow row = _source->row(indexPath);
  TableViewCell* cell =
      dequeueReusableCell(row.kind == RowKind::empty ? emptyIdentifier : row.reuseIdentifier, indexPath);
  // The collapsible row is singled out because it still folds when editing is not allowed, as in
  // tapRow.
  cell->setContentEnabled(_source->mayEdit(), row.kind == RowKind::collapsible);
  const auto& items = _source->editedData();
  switch (row.kind) {
    case RowKind::selection: static_cast<TagSelectionCell*>(cell)->setup(row.title, row.isOn); break;
    case RowKind::text: {
      auto* text = static_cast<TextFieldTagCell*>(cell);
      text->setPlaceholder(row.placeholder);
      text->setTextPrefix(row.textPrefix);
      if (row.reportsInvalidUrl) text->setDelegate(_source);
      text->setWriteHandler(writer(_source, row.tagId, WriteMode::userBatch));
      text->setup(items, row.tagId, row.textType);
      break;
    }
    case RowKind::collapsible: {
      auto* collapsable = static_cast<CollapsableCell*>(cell);
      collapsable->setOpen(row.isOn);
      collapsable->textLabel()->setText(row.title);
      break;
    }
    case RowKind::slider: {
      auto* slider = static_cast<NumberSliderTagCell*>(cell);
      slider->titleLabel()->setText(row.title);
      // Plain mode passes on each slider change by itself, where the text and picker rows write
      // one user batch per item.
      slider->setWriteHandler(writer(_source, row.tagId, WriteMode::plain));
      slider->setup(items, row.tagId, row.defaultValue, row.minimum, row.maximum);
      break;
    }
    case RowKind::location: static_cast<LocationCell*>(cell)->setLocationName(row.title); break;
    case RowKind::picker: {
      auto* picker = static_cast<ListPickerTagCell*>(cell);
      if (row.unknownDisplayText) picker->setUnknownDisplayText(*row.unknownDisplayText);
      picker->setWriteHandler(writer(_source, row.tagId, WriteMode::userBatch));
      picker->setup(items, row.tagId, std::move(row.entries), std::move(row.entriesWhenOpened));
      break;
    }
    case RowKind::empty: break;
  }
  return cell;
}

void TaggableDataTableView::didSelectRow(TableView& /*table*/, const IndexPath& indexPath) {
  _source->tapRow(indexPath);
}

void TaggableDataTableView::reloadKeepingFocus() {
  // Must come before reloadData, since it needs the old cells and the old _shownSections. If
  // comment was section 2 and the description above it disappears, index 2 is still read as
  // comment here, and the loop below finds the field again at section 1.
  const std::optional<Field> focused = focusedField();
  reloadData();
  _shownSections = _source->displayedSections();
  if (!focused) return;
  // The rebuild may have moved the field's row: it is found by what it edits, not by its old place.
  for (const IndexPath& indexPath : visibleRows()) {
    // Qualified because this class's own cellForRow, which configures a cell, hides the base
    // lookup by index path. Rows of other cell types give null and are skipped. If no visible row
    // matches, the focus is not restored.
    auto* cell = dynamic_cast<TextFieldTagCell*>(TableView::cellForRow(indexPath));
    if (cell && _source->section(indexPath.section) == focused->section && cell->model().tagId() == focused->tagId) {
      cell->textField()->setFocus();
      return;
    }
  }
}

// Answers only for a visible text field row of this table; focus in another kind of cell or
// outside the table gives nullopt.
std::optional<TaggableDataTableView::Field> TaggableDataTableView::focusedField() const {
  const QWidget* focused = QApplication::focusWidget();
  if (!focused) return std::nullopt;
  for (const IndexPath& indexPath : visibleRows()) {
    const auto* cell = dynamic_cast<const TextFieldTagCell*>(TableView::cellForRow(indexPath));
    // The source may already hold its new sections when the reload callback runs, so the old index
    // is looked up in the list saved at the last reload. The bounds check covers an index beyond
    // that list.
    if (cell && cell->isAncestorOf(focused) && indexPath.section < static_cast<int>(_shownSections.size()))
      return Field{_shownSections[static_cast<size_t>(indexPath.section)], cell->model().tagId()};
  }
  return std::nullopt;
}
