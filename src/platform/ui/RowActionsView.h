#pragma once

#include "platform/ui/IndexPath.h"
#include "platform/ui/TableRowAction.h"

#include <QWidget>

#include <vector>

class QPushButton;

// The buttons a swipe reveals at the trailing or the leading edge of a row. A tap runs the action for the
// row and closes the buttons. They stay within the row, however narrow it is or becomes.
class RowActionsView : public QWidget {
  Q_OBJECT

 public:
  enum class Edge { trailing, leading };

  RowActionsView(QWidget* parent = nullptr);

  void show(const IndexPath& indexPath, std::vector<TableRowAction> actions, const QRect& rowRect,
            Edge edge = Edge::trailing);
  // Lays the buttons out again over the row where it now lies, at its current width.
  void place(const QRect& rowRect);
  const IndexPath& indexPath() const { return _indexPath; }
  Edge edge() const { return _edge; }
  std::vector<QPushButton*> buttons() const;

 signals:
  void actionTriggered();

 private:
  IndexPath _indexPath;
  Edge _edge = Edge::trailing;
  std::vector<TableRowAction> _actions;
};
