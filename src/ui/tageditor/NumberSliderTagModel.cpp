/*
 * Reads the items' integer for a slider and turns a chosen integer back into stored text. setup
 * starts from the default, so an absent or unreadable text leaves that shown.
 */
#include "ui/tageditor/NumberSliderTagModel.h"

#include "ui/tageditor/MergedTagValue.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

std::optional<qint64> decimalInteger(const std::optional<QString>& text) {
  static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
  // A text such as "5 px" gives no number.
  if (!text || !pattern.match(*text).hasMatch()) return std::nullopt;
  bool ok = false;
  const qint64 value = text->toLongLong(&ok);
  // Digits too large for 64 bits also count as no number.
  return ok ? std::optional(value) : std::nullopt;
}

}  // namespace

void NumberSliderTagModel::setup(const std::vector<std::shared_ptr<TaggableData>>& items, std::optional<QString> tagId,
                                 qint64 defaultValue, qint64 minimum, qint64 maximum) {
  _tagId = std::move(tagId);
  _defaultValue = defaultValue;
  _minimum = minimum;
  _maximum = maximum;
  _isEnabled = true;
  _shownValue = defaultValue;
  if (!_tagId) return;
  const auto merged = MergedTagValue::firstPresent(items, *_tagId);
  _isEnabled = !merged.differs;
  // Only the shown number is clamped: a stored 150 with bounds 0 and 100 shows as 100, and the
  // stored text stays.
  if (const auto number = decimalInteger(merged.value)) _shownValue = std::clamp(*number, minimum, maximum);
}

qint64 NumberSliderTagModel::valueAt(double position) { return static_cast<qint64>(std::trunc(position)); }

std::optional<QString> NumberSliderTagModel::tagValueFor(qint64 value) const {
  // With a default of 1, choosing 1 gives no text and choosing 3 gives "3".
  if (value == _defaultValue) return std::nullopt;
  return QString::number(value);
}
