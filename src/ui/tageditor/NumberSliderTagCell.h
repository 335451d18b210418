#pragma once

#include "ui/components/BaseTableViewCell.h"
#include "ui/tageditor/TagWriteHandler.h"
#include "ui/tageditor/NumberSliderTagModel.h"

#include <functional>

class QLabel;
class QSlider;

// The tag table's row for an integer between two bounds, edited with a slider. The value label follows the
// thumb; the value is handed on when the thumb is let go, so that a drag is not redrawn under the finger.
class NumberSliderTagCell : public BaseTableViewCell {
  Q_OBJECT

 public:
  explicit NumberSliderTagCell(QWidget* parent = nullptr);

  void setWriteHandler(TagWriteHandler handler) { _writeHandler = std::move(handler); }
  void setup(const std::vector<std::shared_ptr<TaggableData>>& items, std::optional<QString> tagId, qint64 defaultValue,
             qint64 minimum, qint64 maximum);
  void prepareForReuse() override;

  const NumberSliderTagModel& model() const { return _model; }
  QLabel* titleLabel() const { return _titleLabel; }
  QLabel* valueLabel() const { return _valueLabel; }
  QSlider* numberSlider() const { return _numberSlider; }

 private:
  void showValue(qint64 value);
  void onSliderValueChanged(int position);

  NumberSliderTagModel _model;
  TagWriteHandler _writeHandler;
  QLabel* _titleLabel;
  QLabel* _valueLabel;
  QSlider* _numberSlider;
};
