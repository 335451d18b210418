#pragma once

#include "platform/ui/TableView.h"

// A table that lies in a cell or a stack and takes exactly the height of its rows instead of scrolling.
class ContentSizedTableView : public TableView {
  Q_OBJECT

 public:
  explicit ContentSizedTableView(QWidget* parent = nullptr) : TableView(parent) { setSizesToContent(true); }
};
