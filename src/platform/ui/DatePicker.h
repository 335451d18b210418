#pragma once

#include <QDateTimeEdit>

// Picks a date, a time, or both, within optional bounds, with a calendar for the date.
class DatePicker : public QDateTimeEdit {
  Q_OBJECT

 public:
  enum class Mode { date, time, dateAndTime };

  explicit DatePicker(Mode mode = Mode::date, QWidget* parent = nullptr);

  Mode mode() const { return _mode; }

 private:
  Mode _mode;
};
