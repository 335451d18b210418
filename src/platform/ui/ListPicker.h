#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

#include <vector>

class QListWidget;
class QPushButton;

// Picks one row of a list, in place of the phone's wheel: a panel with the rows and Done and Cancel
// buttons above them. Done reports the row chosen; Cancel, or a click elsewhere, reports nothing.
class ListPicker : public QWidget {
  Q_OBJECT

 public:
  struct Row {
    QString title;
    QIcon image;
    QString accessibleName;
    // A heading between the rows: drawn grey, it cannot be chosen.
    bool isSelectable = true;
  };
  static constexpr int rowHeight = 30;

  explicit ListPicker(QWidget* parent = nullptr);

  void setRows(const std::vector<Row>& rows);
  int rowCount() const;
  // -1: no row.
  int selectedRow() const;
  void selectRow(int row);
  // Shows the panel below (or, without room, above) the anchor.
  void open(QWidget* anchor);

  QListWidget* list() const { return _list; }
  QPushButton* doneButton() const { return _done; }
  QPushButton* cancelButton() const { return _cancel; }

 signals:
  void done(int row);
  void cancelled();

 private:
  QListWidget* _list;
  QPushButton* _done;
  QPushButton* _cancel;
};
