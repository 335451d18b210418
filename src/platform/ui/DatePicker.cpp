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
