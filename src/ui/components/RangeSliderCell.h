#pragma once

#include "ui/components/BaseTableViewCell.h"

#include <memory>
#include <optional>

class FilterData;
class QLabel;
class RangeSlider;

// The recording-duration row of a filter: a range slider whose moves write the filter's shortest and
// longest duration (none while the upper thumb stands at the end), with the two durations beside it.
class RangeSliderCell : public BaseTableViewCell {
  Q_OBJECT

 public:
  static QString identifier() { return QStringLiteral("sliderCell"); }

  explicit RangeSliderCell(QWidget* parent = nullptr);

  void setFilter(std::shared_ptr<FilterData> filter) { _filter = std::move(filter); }
  // The range and the thumbs; absent values put a thumb at its end.
  void setup(std::optional<double> lower, std::optional<double> upper, double maximum, double minimum);

  QLabel* minLabel() const { return _minLabel; }
  QLabel* maxLabel() const { return _maxLabel; }
  RangeSlider* rangeSlider() const { return _rangeSlider; }
  bool areSubviewsUpdated() const { return _areSubviewsUpdated; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rangeSliderValueChanged();

  QLabel* _minLabel;
  QLabel* _maxLabel;
  RangeSlider* _rangeSlider;
  std::shared_ptr<FilterData> _filter;
  bool _areSubviewsUpdated = false;
};
