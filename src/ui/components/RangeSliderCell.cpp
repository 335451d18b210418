#include "ui/components/RangeSliderCell.h"

#include "model/FilterData.h"
#include "platform/ui/RangeSlider.h"
#include "ui/components/TextExtensions.h"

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
  // The labels follow the thumbs while they move.
  _minLabel->setText(TextExtensions::durationText(_rangeSlider->lowerValue()));
  _maxLabel->setText(TextExtensions::durationText(_rangeSlider->upperValue()));
  if (!_filter) return;
  // The upper thumb at the end of the range stands for no upper limit: writing the end would leave out
  // every longer recording, which nobody asked for.
  const double upper = _rangeSlider->upperValue();
  const std::optional<double> longest = upper < _rangeSlider->maximumValue() ? std::optional(upper) : std::nullopt;
  // One batch, so that the filter's observers hear of each step once.
  _filter->performChanges(true, true, [this, longest] {
    _filter->setMinRecordingDuration(_rangeSlider->lowerValue());
    _filter->setMaxRecordingDuration(longest);
  });
}
