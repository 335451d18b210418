#pragma once

#include <QDateTimeEdit>

// Picks a date, a time, or both, within optional bounds, with a calendar for the date.
class DatePicker : public QDateTimeEdit {
  Q_OBJECT

 public:
  enum class Mode { date, time, dateAndTime };

  explicit DatePicker(Mode mode = Mode::date, QWidget* parent = nullptr);

  Mode mode() const { return _mode; }
  // Shows the value without the parts the picker leaves out (the seconds of the moment a bound was made), so
  // that what it gives back is what the user saw and set: a time picked as 9:00 is 9:00 to the millisecond.
  void setShownDateTime(const QDateTime& value);

 private:
  Mode _mode;
};
