#include "platform/ui/DatePicker.h"

DatePicker::DatePicker(Mode mode, QWidget* parent) : QDateTimeEdit(parent), _mode(mode) {
  switch (mode) {
    case Mode::date: setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat)); break;
    case Mode::time: setDisplayFormat(QLocale().timeFormat(QLocale::ShortFormat)); break;
    case Mode::dateAndTime: setDisplayFormat(QLocale().dateTimeFormat(QLocale::ShortFormat)); break;
  }
  setCalendarPopup(mode != Mode::time);
  setDateTime(QDateTime::currentDateTime());
}

void DatePicker::setShownDateTime(const QDateTime& value) {
  const Sections shown = displayedSections();
  const int unit = shown & MSecSection     ? 1
                   : shown & SecondSection ? 1000
                   : shown & MinuteSection ? 60 * 1000
                   : shown & HourSection   ? 3600 * 1000
                                           : 24 * 3600 * 1000;
  const int msecs = value.time().msecsSinceStartOfDay();
  QDateTime shownValue = value;
  shownValue.setTime(QTime::fromMSecsSinceStartOfDay(msecs - msecs % unit));
  setDateTime(shownValue);
}
