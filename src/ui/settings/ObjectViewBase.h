#pragma once

#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>

class FilterData;
class SelectionManager;

// A tab of the own-objects screen: it shows the screen's objects through the screen's filter and shares
// the screen's selection. The screen calls the three operations when its filter, objects or selection mode
// change and when the system is short of memory.
class ObjectViewBase : public QWidget {
  Q_OBJECT

 public:
  explicit ObjectViewBase(QWidget* parent = nullptr) : QWidget(parent) {}

  std::shared_ptr<FilterData> filter;
  std::shared_ptr<SelectionManager> selectionManager;

  virtual void reloadData() {}
  // The objects the tab shows since its last reload.
  virtual QSet<QString> shownObjectIds() const = 0;
  virtual void setMultiSelectionMode(bool /*enabled*/) {}
  virtual void didReceiveMemoryWarning() {}
};
