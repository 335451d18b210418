/*
 * The constructor makes the inner table as high as its rows and frameless; setUpSubviews then lays
 * it out without margins, so it fills the whole cell.
 */
#include "ui/preview/PreviewMediaEntryCellBase.h"

#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"

#include <QVBoxLayout>

PreviewMediaEntryCellBase::PreviewMediaEntryCellBase(QWidget* parent)
    : PreviewSectionCellBase(parent), _tableView(new TableView(this)) {
  _tableView->setSizesToContent(true);
  _tableView->setFrameShape(QFrame::NoFrame);
}

void PreviewMediaEntryCellBase::setUpSubviews() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_tableView);
}
