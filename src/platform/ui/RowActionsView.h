#pragma once

#include "platform/ui/IndexPath.h"
#include "platform/ui/TableRowAction.h"

#include <QWidget>

#include <vector>

class QPushButton;

// The buttons a swipe reveals at the trailing edge of a row. A tap runs the action for the row and closes
// the buttons.
class RowActionsView : public QWidget {
  Q_OBJECT

 public:
  RowActionsView(QWidget* parent = nullptr);

  void show(const IndexPath& indexPath, std::vector<TableRowAction> actions, const QRect& rowRect);
  const IndexPath& indexPath() const { return _indexPath; }
  std::vector<QPushButton*> buttons() const;

 signals:
  void actionTriggered();

 private:
  IndexPath _indexPath;
  std::vector<TableRowAction> _actions;
};
