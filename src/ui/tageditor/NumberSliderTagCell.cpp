/*
 * Shows an integer tag as a title, a number and a slider, and hands a new value to the write
 * handler. setup takes the state from the model and puts it into the widgets without setting off a
 * write. After that a drag only changes the label, and the slider's value change does the writing;
 * if the write is refused, the row goes back to the model's value.
 */
#include "ui/tageditor/NumberSliderTagCell.h"

#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

NumberSliderTagCell::NumberSliderTagCell(QWidget* parent)
    : BaseTableViewCell(parent), _titleLabel(new QLabel), _valueLabel(new QLabel), _numberSlider(new QSlider) {
  _titleLabel->setTextFormat(Qt::PlainText);
  _titleLabel->setWordWrap(true);
  _valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  _numberSlider->setOrientation(Qt::Horizontal);
  // With tracking off, valueChanged waits for the release of the thumb, while sliderMoved still
  // reports the drag.
  _numberSlider->setTracking(false);
  _numberSlider->setMinimumHeight(44);
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(16, 8, 16, 4);
  layout->setVerticalSpacing(0);
  layout->addWidget(_titleLabel, 0, 0);
  layout->addWidget(_valueLabel, 0, 1);
  layout->addWidget(_numberSlider, 1, 0, 1, 2);
  layout->setColumnStretch(0, 1);
  connect(_numberSlider, &QSlider::sliderMoved, this, [this](int position) { showValue(position); });
  connect(_numberSlider, &QSlider::valueChanged, this, &NumberSliderTagCell::onSliderValueChanged);
}

void NumberSliderTagCell::setup(const std::vector<std::shared_ptr<TaggableData>>& items, std::optional<QString> tagId,
                                qint64 defaultValue, qint64 minimum, qint64 maximum) {
  _model.setup(items, std::move(tagId), defaultValue, minimum, maximum);
  if (!_model.tagId()) return;
  // Items that differ keep the row still, also where the table lets the user edit.
  const bool enabled = _model.isEnabled() && isContentEnabled();
  _titleLabel->setEnabled(enabled);
  _valueLabel->setEnabled(enabled);
  _numberSlider->setEnabled(enabled);
  // setRange and setValue can both emit valueChanged, which would write a value the user did not
  // choose.
  const QSignalBlocker quiet(_numberSlider);
  // The range goes first, because the slider forces a value into the range it has at that moment.
  _numberSlider->setRange(static_cast<int>(minimum), static_cast<int>(maximum));
  _numberSlider->setValue(static_cast<int>(_model.shownValue()));
  showValue(_model.shownValue());
}

void NumberSliderTagCell::prepareForReuse() { _writeHandler = nullptr; }

void NumberSliderTagCell::showValue(qint64 value) {
  _valueLabel->setText(QString::number(value));
  // The title is read at this moment, so a title set later is spoken only after the next value is
  // shown.
  _numberSlider->setAccessibleName(_titleLabel->text() + QLatin1Char(' ') + QString::number(value));
}

void NumberSliderTagCell::onSliderValueChanged(int position) {
  const qint64 value = NumberSliderTagModel::valueAt(position);
  showValue(value);
  if (!_model.tagId()) return;
  if (!_writeHandler || !_writeHandler(_model.tagValueFor(value))) {
    const QSignalBlocker quiet(_numberSlider);
    // The model keeps the value from the last setup, which makes it the one to return to. The
    // blocker stops this step from calling the handler again.
    _numberSlider->setValue(static_cast<int>(_model.shownValue()));
    showValue(_model.shownValue());
  }
}
