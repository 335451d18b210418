#include "ui/components/RangeSliderCell.h"

#include "platform/ui/RangeSlider.h"
#include "settings/FilterData.h"

#include <QHBoxLayout>
#include <QLabel>

RangeSliderCell::RangeSliderCell(QWidget* parent)
    : BaseTableViewCell(parent), _minLabel(new QLabel), _maxLabel(new QLabel), _rangeSlider(new RangeSlider) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 8, 16, 8);
  layout->addWidget(_minLabel);
  layout->addWidget(_rangeSlider, 1);
  layout->addWidget(_maxLabel);
  connect(_rangeSlider, &RangeSlider::valueChanged, this, &RangeSliderCell::rangeSliderValueChanged);
}

void RangeSliderCell::setup(std::optional<double> lower, std::optional<double> upper, double maximum, double minimum) {
  _rangeSlider->setMinimumValue(minimum);
  _rangeSlider->setMaximumValue(maximum);
  // The upper value first: the lower one may not pass it.
  _rangeSlider->setUpperValue(upper.value_or(maximum));
  _rangeSlider->setLowerValue(lower.value_or(minimum));
}

void RangeSliderCell::resizeEvent(QResizeEvent* event) {
  BaseTableViewCell::resizeEvent(event);
  if (_areSubviewsUpdated) return;
  _rangeSlider->updateLayerFrames();
  _areSubviewsUpdated = true;
}

void RangeSliderCell::rangeSliderValueChanged() {
  if (!_filter) return;
  _filter->setMinRecordingDuration(_rangeSlider->lowerValue());
  _filter->setMaxRecordingDuration(_rangeSlider->upperValue());
  _filter->markChanged(false, true);
}
