#pragma once

#include "ui/components/BaseViewController.h"
#include "ui/map/Map.h"

#include <QPointer>
#include <QPushButton>

#include <memory>

class FilterData;

// Where the objects of a filter lie, with the filter's area as the circle in the map's middle. Moving the
// map chooses the area: it is written into the presenter's own filter, so the presenter finds it there.
class FilterMapViewController : public BaseViewController {
 public:
  static std::shared_ptr<FilterMapViewController> create();
  ~FilterMapViewController() override;

  // Set by the presenter before the view loads: its own instance, not a copy.
  std::shared_ptr<FilterData> filter;

  // Every live local object with a place, whether it passes the filter or not; gathered once.
  void showPlaces();
  void userLocationButtonIsPressed();

  Map* map() const { return _map; }
  QPushButton* userLocationButton() const { return _userLocationButton; }

 protected:
  FilterMapViewController() = default;
  QWidget* loadView() override;
  void viewDidLoad() override;

 private:
  QPointer<Map> _map;
  QPointer<QPushButton> _userLocationButton;
};
