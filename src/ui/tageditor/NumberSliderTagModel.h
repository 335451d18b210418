#pragma once

#include <QString>

#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

class TaggableData;

// What an integer slider row of the tag table shows and writes. Values are stored as decimal integer texts;
// the tag's default is shown where no value is stored and never written: choosing it removes the value.
class NumberSliderTagModel {
 public:
  void setup(const std::vector<std::shared_ptr<TaggableData>>& items, std::optional<QString> tagId, qint64 defaultValue,
             qint64 minimum, qint64 maximum);

  const std::optional<QString>& tagId() const { return _tagId; }
  // Items holding different values cannot be moved together.
  bool isEnabled() const { return _isEnabled; }
  qint64 shownValue() const { return _shownValue; }
  qint64 minimum() const { return _minimum; }
  qint64 maximum() const { return _maximum; }

  // A slider position counts towards zero.
  static qint64 valueAt(double position);
  // The text stored for a value.
  std::optional<QString> tagValueFor(qint64 value) const;

 private:
  std::optional<QString> _tagId;
  qint64 _defaultValue = 1;
  qint64 _minimum = 0;
  qint64 _maximum = 0;
  bool _isEnabled = true;
  qint64 _shownValue = 1;
};
