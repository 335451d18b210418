#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class FilterData;
class FilterViewDelegate;
class GeneralFilterDataSource;
class GeneralFilterTableView;
class Observer;
class ViewController;

// The filter tab of the own-objects screen: the filter table over the screen's own filter. It follows the
// filter itself and tells the screen after each change, so that the tab bar's count and the header follow.
class FilterView : public QWidget {
  Q_OBJECT

 public:
  static inline const QString observerId = QStringLiteral("FilterEditor");

  // The host performs the map segue of the location row; it is not kept alive.
  FilterView(std::weak_ptr<ViewController> viewController, std::shared_ptr<FilterData> filterData,
             QWidget* parent = nullptr);
  ~FilterView() override;

  std::weak_ptr<FilterViewDelegate> delegate;

  const std::shared_ptr<FilterData>& filterData() const { return _filterData; }
  const std::shared_ptr<GeneralFilterDataSource>& tableDataSource() const { return _tableDataSource; }
  GeneralFilterTableView* table() const { return _table; }

 private:
  void setUp();
  void filterDidChange();

  std::shared_ptr<FilterData> _filterData;
  std::weak_ptr<ViewController> _vc;
  std::shared_ptr<GeneralFilterDataSource> _tableDataSource;
  GeneralFilterTableView* _table = nullptr;
  // Every change of the filter, also one that came from a child, is shown again.
  std::shared_ptr<Observer> _observer;
};
