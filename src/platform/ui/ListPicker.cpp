/*
 * Shows a popup list and reports a row only once it is confirmed. The owner fills it with setRows,
 * may preselect with selectRow, then calls open. Done, or activating a row, hides the panel and
 * emits the current row; Cancel hides it and emits cancelled. A click outside closes the popup
 * through Qt, with neither signal.
 */
#include "platform/ui/ListPicker.h"

#include "platform/ui/TypeScale.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr int visibleRows = 6;
constexpr int rowFontSize = 20;

}  // namespace

ListPicker::ListPicker(QWidget* parent)
    : QWidget(parent, Qt::Popup),
      _list(new QListWidget),
      _done(new QPushButton(tr("Done"))),
      _cancel(new QPushButton(tr("Cancel"))) {
  setObjectName(QStringLiteral("listPicker"));
  setAutoFillBackground(true);
  _cancel->setFlat(true);
  _done->setFlat(true);
  _done->setDefault(true);
  _list->setFont(TypeScale::font(rowFontSize));
  _list->setUniformItemSizes(true);
  auto* bar = new QHBoxLayout;
  bar->addWidget(_cancel);
  bar->addStretch();
  bar->addWidget(_done);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(bar);
  layout->addWidget(_list);
  connect(_done, &QPushButton::clicked, this, [this] {
    const int row = selectedRow();
    // Hidden before the signal, so a slot that opens the panel again is not undone by a later
    // hide. The row may be -1 when nothing is chosen.
    hide();
    emit done(row);
  });
  connect(_cancel, &QPushButton::clicked, this, [this] {
    hide();
    emit cancelled();
  });
  connect(_list, &QListWidget::itemActivated, _done, &QPushButton::click);
}

void ListPicker::setRows(const std::vector<Row>& rows) {
  _list->clear();
  QStringList titles;
  titles.reserve(static_cast<qsizetype>(rows.size()));
  for (const Row& row : rows) titles.append(row.title);
  _list->addItems(titles);
  for (int index = 0; index < _list->count(); ++index) {
    const Row& row = rows[static_cast<size_t>(index)];
    QListWidgetItem* item = _list->item(index);
    item->setSizeHint(QSize(0, rowHeight));
    if (!row.image.isNull()) item->setIcon(row.image);
    if (!row.accessibleName.isEmpty()) item->setData(Qt::AccessibleTextRole, row.accessibleName);
    if (!row.isSelectable) {
      item->setFlags(Qt::ItemIsEnabled);
      item->setForeground(_list->palette().brush(QPalette::Disabled, QPalette::Text));
    }
  }
}

int ListPicker::rowCount() const { return _list->count(); }

int ListPicker::selectedRow() const { return _list->currentRow(); }

void ListPicker::selectRow(int row) {
  if (row < 0 || row >= _list->count()) {
    // A row out of range, -1 included, leaves nothing chosen, and selectedRow then gives -1.
    _list->setCurrentRow(-1);
    _list->clearSelection();
    return;
  }
  _list->setCurrentRow(row);
}

void ListPicker::open(QWidget* anchor) {
  // Three rows give 30 * 3 + 56 = 146. Ten are capped at six, giving 236, and the list scrolls; an
  // empty list keeps one row's height.
  const int height = rowHeight * std::min(visibleRows, std::max(1, rowCount())) + 56;
  resize(anchor->width(), height);
  QPoint position = anchor->mapToGlobal(QPoint(0, anchor->height()));
  if (const QScreen* screen = anchor->screen(); screen && position.y() + height > screen->geometry().bottom()) {
    position = anchor->mapToGlobal(QPoint(0, -height));
  }
  move(position);
  show();
  _list->setFocus();
}
